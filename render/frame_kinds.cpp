/*
 * Implements the scene node kinds that are not plain meshes. Path nodes look up the mesh for an
 * index or time and, only when its kind is 1, read a point or a length from it as a PathMesh.
 * Helper nodes compute their world matrix, call an optional draw callback and render their
 * children; the four Render entry points differ only in the Pass they build. Camera nodes compute
 * their world matrix, publish the camera record from it, then pass the matrix to their children.
 * The key-frame nodes stretch the animation length to their key counts.
 */
#include "render/frame_kinds.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "render/camera.h"

// ---- PathFrame --------------------------------------------------------------------------------

PathFrame::PathFrame(const char* name) : SceneFrame(name) { type = kPath; }

namespace {

PathMesh* AsPath(Mesh* mesh) {
    return mesh != nullptr && mesh->GetKind() == 1 ? static_cast<PathMesh*>(mesh) : nullptr;
}

// The test !(length >= 0) rejects negative lengths and NaN alike, and lengths at or past the
// largest uint32 value saturate instead of overflowing the cast; 12.9 gives 12.
uint32_t TruncatedLength(PathMesh* path) {
    if (path == nullptr) return 0;
    const float length = path->GetLength();
    if (!(length >= 0.0f)) return 0;
    if (length >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(length);
}

}  // namespace

// A null out returns null; without a path mesh at that index the zero vector is written and out
// returned.
Vector3* PathFrame::GetPathPointAtIndex(Vector3* out, int32_t index, float fraction) const {
    if (out == nullptr) return nullptr;
    if (PathMesh* path = AsPath(Meshes().GetAtIndex(index))) return path->GetPointAt(out, fraction);
    *out = Vector3();
    return out;
}

Vector3* PathFrame::GetPathPointAtTime(Vector3* out, float t, float fraction) const {
    if (out == nullptr) return nullptr;
    if (PathMesh* path = AsPath(Meshes().GetAtTime(t))) return path->GetPointAt(out, fraction);
    *out = Vector3();
    return out;
}

uint32_t PathFrame::GetPathLengthAtIndex(int32_t index) const { return TruncatedLength(AsPath(Meshes().GetAtIndex(index))); }
uint32_t PathFrame::GetPathLengthAtTime(float t) const { return TruncatedLength(AsPath(Meshes().GetAtTime(t))); }

// ---- HelperFrame ------------------------------------------------------------------------------

HelperFrame::HelperFrame(const char* name) : SceneFrame(name) { type = kHelper; }

int32_t HelperFrame::InitDeviceObjects() { return Children().InitDeviceObjects(); }
int32_t HelperFrame::InvalidateDeviceObjects() { return Children().InvalidateDeviceObjects(); }
int32_t HelperFrame::RestoreDeviceObjects() { return Children().RestoreDeviceObjects(); }

int32_t HelperFrame::RenderHelper(const Pass& pass, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                  int32_t renderPass, int32_t twoSided) {
    // Checked before ComputeWorld, so a missing device leaves the world matrix unchanged and
    // renders no children.
    if (device == nullptr) return kStatusFail;
    ComputeWorld(pass, parent);
    // Unfaded passes give the callback a factor of 1; children are rendered whether or not a
    // callback is set, and their status is the result.
    if (drawCallback != nullptr) drawCallback(this, device, pass.faded ? pass.factor : 1.0f, renderPass, twoSided);
    return RenderChildren(pass, reserved, device, renderPass, twoSided);
}

int32_t HelperFrame::RenderAtTimeFaded(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                       float factor, int32_t pass, int32_t twoSided) {
    // A timed pass at t with the fade factor; the index slot is unused.
    return RenderHelper(Pass{true, t, 0, true, factor}, reserved, device, parent, pass, twoSided);
}

int32_t HelperFrame::RenderAtIndexFaded(int32_t index, int32_t reserved, gfx::Device* device,
                                        const Matrix4* parent, float factor, int32_t pass, int32_t twoSided) {
    return RenderHelper(Pass{false, 0.0f, index, true, factor}, reserved, device, parent, pass, twoSided);
}

int32_t HelperFrame::RenderAtTime(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                  int32_t pass, int32_t twoSided) {
    return RenderHelper(Pass{true, t, 0, false, 1.0f}, reserved, device, parent, pass, twoSided);
}

int32_t HelperFrame::RenderAtIndex(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                   int32_t pass, int32_t twoSided) {
    return RenderHelper(Pass{false, 0.0f, index, false, 1.0f}, reserved, device, parent, pass, twoSided);
}

// ---- CameraFrame ------------------------------------------------------------------------------

CameraFrame::CameraFrame(const char* name) : HelperFrame(name) { type = kCamera; }

void CameraFrame::PublishRecord() const {
    // Maps a local point through the node's world matrix; the w of the result is dropped.
    auto transform = [this](const Vector3& p) {
        Vector4 v;
        Vec3Transform(&v, &p, &world);
        return Vector3(v.x, v.y, v.z);
    };
    CameraRecord record;
    record.recordId = GetId();
    record.eye = transform(Vector3(0.0f, 0.0f, 0.0f));
    record.lookAt = transform(Vector3(0.0f, 0.0f, -1.0f));
    // Subtracting the transformed eye removes the translation, so up is a direction while eye and
    // lookAt are transformed points.
    record.up = transform(Vector3(0.0f, 1.0f, 0.0f)) - record.eye;
    g_Application->GetCamera().SetRecord(&record);
}

int32_t CameraFrame::UpdateTransformsAtTime(float t, int32_t a, int32_t b, const Matrix4* parent) {
    // The world matrix must be current before PublishRecord reads it, and children receive it as
    // their parent.
    ComputeWorld(Pass{true, t, 0}, parent);
    PublishRecord();
    return Children().UpdateTransformsAtTime(t, a, b, &world);
}

int32_t CameraFrame::UpdateTransformsAtIndex(int32_t index, int32_t a, int32_t b, const Matrix4* parent) {
    ComputeWorld(Pass{false, 0.0f, index}, parent);
    PublishRecord();
    return Children().UpdateTransformsAtIndex(index, a, b, &world);
}

// ---- Key frames -------------------------------------------------------------------------------

VectorTrackFrame::VectorTrackFrame(const char* name) : HelperFrame(name) { type = kVectorTrack; }

VectorTrackFrame::~VectorTrackFrame() { keys.Clear(); }

int32_t VectorTrackFrame::Clear() {
    keys.Clear();
    return SceneFrame::Clear();
}

int32_t VectorTrackFrame::GetAnimationLength() const {
    // Example: 30 frames from meshes and matrices and 45 keys give 45.
    return std::max(SceneFrame::GetAnimationLength(), keys.GetCount());
}

DualVectorTrackFrame::DualVectorTrackFrame(const char* name) : VectorTrackFrame(name) { type = kDualVectorTrack; }

DualVectorTrackFrame::~DualVectorTrackFrame() { secondKeys.Clear(); }

int32_t DualVectorTrackFrame::Clear() {
    secondKeys.Clear();
    return VectorTrackFrame::Clear();
}

// The base already counts the first key list, so this is the largest of all three sources.
int32_t DualVectorTrackFrame::GetAnimationLength() const {
    return std::max(VectorTrackFrame::GetAnimationLength(), secondKeys.GetCount());
}
