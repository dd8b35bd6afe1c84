/*
 * Implements the camera: it keeps camera records, chooses a view on each Apply, builds the view
 * and inverse view matrices, and derives six world-space view-volume planes that the visibility
 * queries test points against. The constructor builds a default view, projection, corners and
 * planes. SetProjection recomputes the eight view-space corners, and Apply turns those corners
 * into planes through the inverse view. The selection is held as a record id rather than an index,
 * so every use resolves it again through FindRecord.
 */
#include "render/camera.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "platform/gfx_device.h"

namespace {

// Copies element by element, reading row r and column c, so nothing depends on how Matrix4 and
// gfx::Matrix lay out their storage.
gfx::Matrix ToDevice(const Matrix4& m) {
    gfx::Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.m[r][c] = m.At(r, c);
    }
    return out;
}

Matrix4 FromDevice(const gfx::Matrix& m) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.At(r, c) = m.m[r][c];
    }
    return out;
}

// Vec3Transform yields four components, and w is discarded here with no divide.
Vector3 TransformXyz(const Vector3& p, const Matrix4& m) {
    Vector4 v;
    Vec3Transform(&v, &p, &m);
    return Vector3(v.x, v.y, v.z);
}

}  // namespace

Camera::Camera(ViewFunction viewCallback, ViewFunction viewAdjuster)
    : viewCallback(std::move(viewCallback)), viewAdjuster(std::move(viewAdjuster)) {
    // The inverse view must exist before ComputeFrustumPlanes runs, and the corners must come
    // before the planes, because the planes are built from both.
    records.reserve(1000);
    MatrixLookAtRH(&viewMatrix, &eye, &lookAt, &up);
    MatrixPerspectiveFovRH(&projectionMatrix, fieldOfView, aspectRatio, nearDistance, farDistance);
    // The queries are usable before the first SetProjection and Apply: start from the default view.
    if (MatrixInverse(&inverseViewMatrix, nullptr, &viewMatrix) == nullptr) MatrixIdentity(&inverseViewMatrix);
    ComputeFrustumCorners();
    ComputeFrustumPlanes();
}

// ---- Records ----------------------------------------------------------------------------------

int32_t Camera::FindRecord(int32_t id) const {
    // A negative id always means none, so the default recordId of -1 never matches a stored
    // record.
    if (id < 0) return -1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].recordId == id) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Camera::SetRecord(const CameraRecord* record) {
    if (record == nullptr) return -1;
    const int32_t index = FindRecord(record->recordId);
    if (index >= 0) {
        records[static_cast<size_t>(index)] = *record;
        return index;
    }
    // A record with a negative id is appended on every call. Selecting it stores -1, which reads
    // as no selection.
    records.push_back(*record);
    return GetRecordCount() - 1;
}

const CameraRecord* Camera::GetRecord(int32_t index) const {
    if (index < 0 || index >= GetRecordCount()) return nullptr;
    return &records[static_cast<size_t>(index)];
}

int32_t Camera::ClearRecords() {
    records.clear();
    return kStatusOk;
}

int32_t Camera::SelectRecord(int32_t index) {
    const CameraRecord* record = GetRecord(index);
    // The id is stored rather than the index. After ClearRecords the id no longer resolves, and
    // Apply then resets it to -1.
    currentRecordId = record != nullptr ? record->recordId : -1;
    return kStatusOk;
}

int32_t Camera::SelectRecordById(int32_t id) { return SelectRecord(FindRecord(id)); }

// Stepping passes through none. With 3 records and index 2 selected, 2+1<3 fails, so the selection
// clears; the next call then picks index 0.
int32_t Camera::SelectNextRecord() {
    int32_t index = -1;
    if (currentRecordId >= 0) {
        const int32_t current = FindRecord(currentRecordId);
        if (current >= 0 && current + 1 < GetRecordCount()) index = current + 1;
    } else if (!records.empty()) {
        index = 0;
    }
    return SelectRecord(index);
}

// The mirror of SelectNextRecord: index 0 steps to none, and none steps to the last record.
int32_t Camera::SelectPreviousRecord() {
    int32_t index = -1;
    if (currentRecordId >= 0) {
        const int32_t current = FindRecord(currentRecordId);
        if (current > 0) index = current - 1;
    } else if (!records.empty()) {
        index = GetRecordCount() - 1;
    }
    return SelectRecord(index);
}

// ---- View and projection ----------------------------------------------------------------------

int32_t Camera::Apply(uint32_t time, gfx::Device* device) {
    const int32_t selected = currentRecordId >= 0 ? FindRecord(currentRecordId) : -1;
    if (selected >= 0) {
        CameraRecord& record = records[static_cast<size_t>(selected)];
        // The adjuster receives a reference to the stored record, so its changes persist into that
        // record for later frames.
        if (viewAdjuster) viewAdjuster(time, &record);
        lookAt = record.lookAt;
        eye = record.eye;
        up = record.up;
    } else {
        // A stale id, for example after ClearRecords, is dropped here.
        currentRecordId = -1;
        if (!viewCallback) {
            lookAt = Vector3(0.0f, 0.0f, 0.0f);
            eye = Vector3(0.0f, 0.0f, -100.0f);
            up = Vector3(0.0f, 1.0f, 0.0f);
        } else {
            // The callback fills a temporary record, so its view is never stored among the
            // records.
            CameraRecord record;
            viewCallback(time, &record);
            if (viewAdjuster) viewAdjuster(time, &record);
            lookAt = record.lookAt;
            eye = record.eye;
            up = record.up;
        }
    }

    if (movesListener != 0 && soundListener != nullptr) {
        soundListener->SetListenerPosition(eye.x, eye.y, eye.z);
        // Front and top are each normalised separately; up is not made perpendicular to front.
        const Vector3 front = NormalizeVector(lookAt - eye);
        const Vector3 top = NormalizeVector(up);
        soundListener->SetListenerOrientation(front.x, front.y, front.z, top.x, top.y, top.z);
    }

    // The planes come from the corners cached by the last SetProjection, so a new projection shows
    // up in the planes only after the next Apply.
    MatrixLookAtRH(&viewMatrix, &eye, &lookAt, &up);
    if (MatrixInverse(&inverseViewMatrix, nullptr, &viewMatrix) == nullptr) {
        // A degenerate view has no inverse; keep the planes of a defined (if useless) frame.
        MatrixIdentity(&inverseViewMatrix);
    }
    ComputeFrustumPlanes();

    // Eye, matrices and planes are already updated before the device check, so a null device only
    // changes the returned status.
    if (device == nullptr) return kStatusFail;
    return device->SetTransform(gfx::TransformType::View, ToDevice(viewMatrix));
}

int32_t Camera::SetProjection(float newFieldOfView, float aspect, float nearPlane, float farPlane,
                              gfx::Device* device) {
    fieldOfView = newFieldOfView;
    aspectRatio = aspect;
    nearDistance = nearPlane;
    farDistance = farPlane;
    // Only the corners are rebuilt here, not the planes.
    ComputeFrustumCorners();
    MatrixPerspectiveFovRH(&projectionMatrix, fieldOfView, aspectRatio, nearDistance, farDistance);
    if (device == nullptr) return kStatusFail;
    return device->SetTransform(gfx::TransformType::Projection, ToDevice(projectionMatrix));
}

void Camera::GetUpVector(Vector3* out) const {
    if (out != nullptr) *out = up;
}

void Camera::GetViewDirection(Vector3* out) const {
    if (out != nullptr) *out = lookAt - eye;
}

// The view looks down -z in right-handed view space. Corners 0 to 3 lie on the far plane and 4 to
// 7 on the near plane. With the defaults (fov 0.785, near 2, far 10000, aspect 1.333): h≈0.414,
// hn≈0.83, wn≈1.10, hf≈4142, wf≈5523.
void Camera::ComputeFrustumCorners() {
    const float h = std::tan(fieldOfView / 2.0f);
    const float hn = h * nearDistance;
    const float hf = h * farDistance;
    const float wn = hn * aspectRatio;
    const float wf = hf * aspectRatio;
    frustumCorners[0] = Vector3(-wf, -hf, -farDistance);
    frustumCorners[1] = Vector3(-wf, hf, -farDistance);
    frustumCorners[2] = Vector3(wf, hf, -farDistance);
    frustumCorners[3] = Vector3(wf, -hf, -farDistance);
    frustumCorners[4] = Vector3(-wn, -hn, -nearDistance);
    frustumCorners[5] = Vector3(-wn, hn, -nearDistance);
    frustumCorners[6] = Vector3(wn, hn, -nearDistance);
    frustumCorners[7] = Vector3(wn, -hn, -nearDistance);
}

void Camera::ComputeFrustumPlanes() {
    Vector3 w[8];
    // The corners are taken to world space, so the planes test world coordinates directly.
    for (int i = 0; i < 8; ++i) w[i] = TransformXyz(frustumCorners[i], inverseViewMatrix);
    struct PlaneSpec {
        int a0, a1, b0, b1, point;
    };
    // Edge a = w[a0] - w[a1], edge b = w[b0] - w[b1], through w[point].
    static constexpr PlaneSpec kPlanes[6] = {
        {1, 0, 3, 0, 0},  // far
        {6, 7, 4, 7, 7},  // near
        {5, 1, 2, 1, 1},  // top
        {0, 4, 7, 4, 3},  // bottom
        {5, 4, 0, 4, 4},  // left
        {2, 3, 7, 3, 3},  // right
    };
    for (int k = 0; k < 6; ++k) {
        const PlaneSpec& p = kPlanes[k];
        // Each edge order gives an outward normal. For the far plane, (w1-w0) runs along +y and
        // (w3-w0) along +x, so the cross product points along -z, away from the eye.
        Vector3 n = CrossProduct(w[p.a0] - w[p.a1], w[p.b0] - w[p.b1]);
        const float length = n.Length();
        // For degenerate edges the zero normal is left as is. d then becomes 0 too, so that plane
        // gives 0 for every point and never rejects anything.
        if (length > 0.00001f) n /= length;
        frustumPlanes[k][0] = n.x;
        frustumPlanes[k][1] = n.y;
        frustumPlanes[k][2] = n.z;
        // Sets d so that the plane passes through the chosen corner.
        frustumPlanes[k][3] = -DotProduct(n, w[p.point]);
    }
}

// ---- Queries ----------------------------------------------------------------------------------

Matrix4 Camera::CurrentWorld() const {
    gfx::Device* device = g_Application != nullptr ? g_Application->GetDevice() : nullptr;
    gfx::Matrix world;
    // Falls back to the application's identity, or to a value-initialised gfx::Matrix when there
    // is no application.
    if (device != nullptr && device->GetTransform(gfx::TransformType::World, &world) >= 0) return FromDevice(world);
    return g_Application != nullptr ? g_Application->GetIdentityMatrix() : FromDevice(gfx::Matrix{});
}

float Camera::PlaneValue(int32_t k, const Vector3& p) const {
    const float* plane = frustumPlanes[k];
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

Vector3 Camera::TransformPoint(float x, float y, float z, int32_t transform, float* scale) const {
    Vector3 p(x, y, z);
    if (scale != nullptr) *scale = 1.0f;
    if (transform == 0) return p;
    const Matrix4 world = CurrentWorld();
    // The scale is the largest absolute diagonal entry of the world matrix, at least 1, and it
    // enlarges radii. A diagonal of (2, 0.5, -3) gives 3; off-diagonal terms are ignored.
    if (scale != nullptr) {
        *scale = std::max({1.0f, std::fabs(world.At(0, 0)), std::fabs(world.At(1, 1)), std::fabs(world.At(2, 2))});
    }
    return TransformXyz(p, world);
}

int32_t Camera::IsBoxVisible(const Vector3* corners, int32_t transform) const {
    // corners must point to eight points.
    if (corners == nullptr) return 0;
    Vector3 points[8];
    if (transform != 0) {
        const Matrix4 world = CurrentWorld();
        for (int i = 0; i < 8; ++i) points[i] = TransformXyz(corners[i], world);
    } else {
        std::copy(corners, corners + 8, points);
    }
    // A box is rejected only when all eight points are strictly outside one and the same plane. A
    // box lying outside across several planes can still report 1.
    for (int k = 0; k < 6; ++k) {
        bool allOutside = true;
        for (const Vector3& p : points) {
            // Written as !(>0), so a NaN plane value counts as inside.
            if (!(PlaneValue(k, p) > 0.0f)) {
                allOutside = false;
                break;
            }
        }
        if (allOutside) return 0;
    }
    return 1;
}

int32_t Camera::IsSphereVisible(float x, float y, float z, float radius, int32_t transform) const {
    float scale = 1.0f;
    const Vector3 centre = TransformPoint(x, y, z, transform, &scale);
    const float r = radius * scale;
    for (int k = 0; k < 6; ++k) {
        // The planes are normalised, so the value is a signed distance. A value of 5 with a scaled
        // radius of 3 rejects the sphere.
        if (PlaneValue(k, centre) > r) return 0;
    }
    return 1;
}

int32_t Camera::IsPointVisible(float x, float y, float z, int32_t transform) const {
    const Vector3 p = TransformPoint(x, y, z, transform, nullptr);
    for (int k = 0; k < 6; ++k) {
        // A point lying exactly on a plane, with value 0, counts as visible.
        if (PlaneValue(k, p) > 0.0f) return 0;
    }
    return 1;
}

int32_t Camera::IsSphereBeyondNear(float x, float y, float z, float radius, int32_t transform) const {
    float scale = 1.0f;
    const Vector3 centre = TransformPoint(x, y, z, transform, &scale);
    const float r = radius * scale;
    // The whole sphere must lie inside the near plane. A near value of -1 with radius 2 fails this
    // test and returns 0.
    if (!(PlaneValue(1, centre) < -r)) return 0;
    for (int k = 0; k < 6; ++k) {
        if (k != 1 && PlaneValue(k, centre) > r) return 0;
    }
    return 1;
}

// Corner 0 is a far corner in view space, so its length is the distance from the eye to a far
// corner; all four far corners are equally far.
float Camera::GetFarCornerDistance() const { return frustumCorners[0].Length(); }

int32_t Camera::ComputePickRay(int32_t x, int32_t y, Vector3* direction, Vector3* point) {
    const float width = g_Application != nullptr ? static_cast<float>(g_Application->GetWidth()) : 0.0f;
    const float height = g_Application != nullptr ? static_cast<float>(g_Application->GetHeight()) : 0.0f;
    // Maps pixels to the range -1..1 with y flipped. With a width of 800, x=400 gives nx=0 and
    // x=800 gives 1.
    const float nx = static_cast<float>(x) / (width / 2.0f) - 1.0f;
    const float ny = 1.0f - static_cast<float>(y) / (height / 2.0f);
    const float hn = std::tan(fieldOfView / 2.0f) * nearDistance;
    const float wn = hn * aspectRatio;
    // The matching point on the near plane in view space, then taken to world space so the ray
    // starts from the world eye.
    const Vector3 onNear(nx * wn, ny * hn, -nearDistance);
    const Vector3 p = TransformXyz(onNear, inverseViewMatrix);
    if (direction == nullptr) return kStatusFail;
    *direction = p - eye;
    if (point != nullptr) *point = p;
    return kStatusOk;
}

Vector3* Camera::ProjectToScreen(Vector3* out, float x, float y, float z, int32_t width, int32_t height,
                                 int32_t worldFlag) const {
    if (out == nullptr) return nullptr;
    *out = Vector3(-1000.0f, -1000.0f, 0.0f);
    Viewport viewport;
    viewport.Width = static_cast<uint32_t>(std::max(width, 0));
    viewport.Height = static_cast<uint32_t>(std::max(height, 0));
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    // worldFlag 0 projects the point as given, using the identity as the world matrix.
    const Matrix4 world = worldFlag != 0 ? CurrentWorld() : g_Application->GetIdentityMatrix();
    const Vector3 point(x, y, z);
    Vector3 screen;
    if (Vec3Project(&screen, &point, &viewport, &projectionMatrix, &viewMatrix, &world) == nullptr) return out;
    *out = screen;
    // Depth is collapsed to 0 inside the near-far range. Outside that range the depth is kept, so
    // callers can tell such points apart.
    if (screen.z >= 0.0f && screen.z <= 1.0f) out->z = 0.0f;
    return out;
}
