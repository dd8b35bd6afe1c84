// The camera: records, view and projection, the view volume, picking rays and projection.
#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/key_lists.h"
#include "render_env.h"

namespace {

using CameraTest = RenderTest;

// Compares vectors component by component within a tolerance, because the camera's results come
// from floating-point trigonometry.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// By default the record has its eye at the origin, looks along +z and has +y as up. Tests pass
// only the fields they care about.
CameraRecord Record(int32_t id, Vector3 eye = {}, Vector3 lookAt = {0, 0, 1}, Vector3 up = {0, 1, 0}) {
    CameraRecord record;
    record.recordId = id;
    record.eye = eye;
    record.lookAt = lookAt;
    record.up = up;
    return record;
}

// A camera with no record and no callback looks from (0,0,-100) at the origin. Its view direction
// is look-at minus eye, (0,0,100), and is not normalised.
TEST(CameraBasics, NewCameraLooksFromTheDefaultEye) {
    Camera camera;
    Matrix4 expected;
    const Vector3 eye(0, 0, -100), at(0, 0, 0), up(0, 1, 0);
    MatrixLookAtRH(&expected, &eye, &at, &up);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera.GetViewMatrix().m[i], expected.m[i]);
    EXPECT_EQ(camera.GetCurrentRecordId(), -1);
    Vector3 direction;
    camera.GetViewDirection(&direction);
    ExpectNear(direction, Vector3(0, 0, 100));
}

// SelectNextRecord walks the records in insertion order and passes through -1 (no record) after
// the last one before wrapping: 5, 7, 9, -1, 5.
TEST(CameraBasics, RecordSelection) {
    Camera camera;
    for (int32_t id : {5, 7, 9}) {
        const CameraRecord record = Record(id);
        camera.SetRecord(&record);
    }
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        camera.SelectNextRecord();
        seen.push_back(camera.GetCurrentRecordId());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 7, 9, -1, 5}));
    // From no selection, SelectPreviousRecord wraps to the last record (9); from the first record
    // (5), it steps to no selection (-1).
    camera.SelectRecord(-1);
    camera.SelectPreviousRecord();
    EXPECT_EQ(camera.GetCurrentRecordId(), 9);
    camera.SelectPreviousRecord();
    EXPECT_EQ(camera.GetCurrentRecordId(), 7);
    camera.SelectRecordById(5);
    camera.SelectPreviousRecord();
    EXPECT_EQ(camera.GetCurrentRecordId(), -1);
    // An unknown id leaves no record selected, and FindRecord returns -1 for an id that is not
    // present.
    camera.SelectRecordById(42);
    EXPECT_EQ(camera.GetCurrentRecordId(), -1);
    EXPECT_EQ(camera.FindRecord(-3), -1);
}

// SetRecord returns the index of the stored record. An id that is already present is overwritten
// in place.
TEST(CameraBasics, SetRecordReplacesByIdAndAppendsNegativeIds) {
    Camera camera;
    CameraRecord record = Record(7, {1, 2, 3});
    camera.SetRecord(&record);
    record.eye = Vector3(4, 5, 6);
    EXPECT_EQ(camera.SetRecord(&record), 0);
    EXPECT_EQ(camera.GetRecordCount(), 1);
    EXPECT_TRUE(camera.GetRecord(0)->eye.Equals(Vector3(4, 5, 6)));
    // An id of -1 never matches an existing record, so each such call appends a record, at indices
    // 1 and then 2.
    const CameraRecord none = Record(-1);
    EXPECT_EQ(camera.SetRecord(&none), 1);
    EXPECT_EQ(camera.SetRecord(&none), 2);
    camera.SelectRecordById(7);
    camera.ClearRecords();
    EXPECT_EQ(camera.GetRecordCount(), 0);
    EXPECT_EQ(camera.GetCurrentRecordId(), 7);  // the selection stays until the next Apply
    // Apply finds that the selected id no longer exists and falls back to no selection.
    camera.Apply(0, nullptr);
    EXPECT_EQ(camera.GetCurrentRecordId(), -1);
}

// Apply takes the selected record first. If none is selected it uses the view callback, here
// called with time 3, giving eye (3,0,10). With neither it uses the default eye (0,0,-100).
TEST_F(CameraTest, ApplyChoosesRecordThenCallbackThenDefault) {
    Camera camera([](uint32_t time, CameraRecord* r) {
        r->eye = Vector3(static_cast<float>(time), 0, 10);
        r->lookAt = Vector3(0, 0, 0);
        r->up = Vector3(0, 1, 0);
    });
    EXPECT_EQ(camera.Apply(3, device.get()), kStatusOk);
    ExpectNear(camera.GetEye(), Vector3(3, 0, 10));
    const CameraRecord record = Record(4, {0, 5, 0}, {0, 0, 0}, {0, 0, 1});
    camera.SetRecord(&record);
    camera.SelectRecordById(4);
    camera.Apply(3, device.get());
    ExpectNear(camera.GetEye(), Vector3(0, 5, 0));
    ExpectNear(camera.GetUp(), Vector3(0, 0, 1));
    camera.SetViewCallback(nullptr);
    camera.SelectRecord(-1);
    // Without a device Apply returns a failure, but the eye and matrices are still recomputed.
    EXPECT_EQ(camera.Apply(0, nullptr), kStatusFail);  // no device: updated all the same
    ExpectNear(camera.GetEye(), Vector3(0, 0, -100));

    // The VIEW transform reaches the device.
    camera.Apply(0, device.get());
    // The view transform read back from the device matches the camera's view matrix; the
    // translation element m[3][2] is used as the check.
    gfx::Matrix view;
    device->GetTransform(gfx::TransformType::View, &view);
    EXPECT_FLOAT_EQ(view.m[3][2], camera.GetViewMatrix().At(3, 2));

    // The second callback runs after the record has been copied and adjusts the copy, moving the
    // eye's x from 0 to 1.
    Camera adjusted(nullptr, [](uint32_t, CameraRecord* r) { r->eye.x += 1.0f; });
    const CameraRecord second = Record(2, {0, 0, 5}, {0, 0, 0});
    adjusted.SetRecord(&second);
    adjusted.SelectRecordById(2);
    adjusted.Apply(0, nullptr);
    ExpectNear(adjusted.GetEye(), Vector3(1, 0, 5));
}

// Records what the camera tells the sound listener, in order.
class RecordingListener : public SoundListener {
  public:
    // Each override appends a call, so the test can check both the order and the values the camera
    // sends.
    void SetListenerPosition(float x, float y, float z) override { calls.push_back({0, {x, y, z}, {}}); }
    int32_t SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                   float topZ) override {
        calls.push_back({1, {frontX, frontY, frontZ}, {topX, topY, topZ}});
        return 0;
    }
    struct Call {
        int kind;  // 0 position, 1 orientation
        Vector3 first;
        Vector3 second;
    };
    std::vector<Call> calls;
};

// Record 3 looks from (1,2,3) toward (1,2,13), so the front vector is (0,0,10) normalised to
// (0,0,1). The up vector (0,5,0) normalises to (0,1,0).
TEST(CameraBasics, ApplyMovesTheRegisteredListenerToTheEyeAndTheViewDirection) {
    Camera camera;
    const CameraRecord record = Record(3, Vector3(1, 2, 3), Vector3(1, 2, 13), Vector3(0, 5, 0));
    camera.SetRecord(&record);
    camera.SelectRecordById(3);
    camera.Apply(0, nullptr);  // no listener yet: nothing to move

    RecordingListener listener;
    camera.SetSoundListener(&listener);
    EXPECT_EQ(camera.GetSoundListener(), &listener);
    // Each Apply sends the position first and then the orientation, so one Apply adds exactly two
    // calls.
    camera.Apply(0, nullptr);
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].kind, 0) << "the position first";
    ExpectNear(listener.calls[0].first, Vector3(1, 2, 3));
    EXPECT_EQ(listener.calls[1].kind, 1);
    ExpectNear(listener.calls[1].first, Vector3(0, 0, 1));   // look-at minus eye, normalised
    ExpectNear(listener.calls[1].second, Vector3(0, 1, 0));  // the up vector, normalised

    camera.SetSoundListener(nullptr);
    // Once the listener is cleared, Apply sends nothing, so the count stays at 2.
    camera.Apply(0, nullptr);
    EXPECT_EQ(listener.calls.size(), 2u);
}

// SetProjection without a device returns a failure but still computes the view volume. With fov
// π/4 and near 2, the half height is 2·tan(π/8) ≈ 0.8284, and the half width is that times 4/3 ≈
// 1.1046.
TEST(CameraBasics, ProjectionCornersAndPlanes) {
    Camera camera;
    EXPECT_EQ(camera.SetProjection(3.14159265f / 4, 4.0f / 3.0f, 2.0f, 10000.0f, nullptr), kStatusFail);
    const Vector3& corner = camera.GetFrustumCorner(6);
    EXPECT_NEAR(corner.y, 0.8284f, 1e-4);
    EXPECT_NEAR(corner.x, 1.1046f, 1e-4);
    EXPECT_FLOAT_EQ(corner.z, -2.0f);
    // Corner 6 lies on the near plane (z = -2) and corner 0 on the far plane (z = -10000); both
    // sit on -z in view space.
    EXPECT_FLOAT_EQ(camera.GetFrustumCorner(0).z, -10000.0f);

    // Eye at the origin looking down -z with y up (a record selects it).
    CameraRecord record = Record(1, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    camera.SetRecord(&record);
    camera.SelectRecordById(1);
    // With a 90° fov and aspect 1, the volume at depth d spans ±d in x and y. A point at
    // (0,60,-50) is therefore above the top plane.
    camera.SetProjection(3.14159265f / 2, 1.0f, 1.0f, 100.0f, nullptr);
    camera.Apply(0, nullptr);
    struct Case {
        Vector3 point;
        int outsidePlane;  // -1: inside every plane
    };
    // The cases show the plane order: 0 far, 1 near, 2 top, 3 bottom, 4 left, 5 right.
    const Case cases[] = {
        {{0, 0, -50}, -1},  {{0, 0, -150}, 0}, {{0, 0, -0.5f}, 1}, {{0, 60, -50}, 2},
        {{0, -60, -50}, 3}, {{-60, 0, -50}, 4}, {{60, 0, -50}, 5},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            const float* plane = camera.GetFrustumPlane(k);
            // The signed distance is positive outside a plane and at most 0 inside it. A point is
            // visible only when it is inside all six planes.
            const float value = plane[0] * c.point.x + plane[1] * c.point.y + plane[2] * c.point.z + plane[3];
            if (k == c.outsidePlane) {
                EXPECT_GT(value, 0.0f) << "plane " << k;
            } else {
                EXPECT_LE(value, 0.0f) << "plane " << k << " point z " << c.point.z;
            }
        }
        EXPECT_EQ(camera.IsPointVisible(c.point.x, c.point.y, c.point.z, 0), c.outsidePlane < 0 ? 1 : 0);
    }
    // Normals are unit length and point out of the volume.
    for (int k = 0; k < 6; ++k) {
        const float* p = camera.GetFrustumPlane(k);
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-5);
    }
    // At the far depth 100 the corner is at (±100, ±100, -100), so its distance is 100·√3 ≈ 173.2.
    EXPECT_NEAR(camera.GetFarCornerDistance(), std::sqrt(3.0f) * 100.0f, 0.01f);
}

TEST_F(CameraTest, SphereAndBoxVisibility) {
    // This test uses the application's camera, because the world-transform checks read the fixture
    // device's world transform.
    Camera& camera = g_Application->GetCamera();
    CameraRecord record = Record(1, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    camera.SetRecord(&record);
    camera.SelectRecordById(1);
    camera.SetProjection(3.14159265f / 2, 1.0f, 1.0f, 100.0f, nullptr);
    camera.Apply(0, nullptr);

    // Left plane at x = z; a sphere centred at (-55, 0, -50) is 5/sqrt(2) outside it.
    EXPECT_EQ(camera.IsSphereVisible(-55, 0, -50, 3.0f, 0), 0);
    EXPECT_EQ(camera.IsSphereVisible(-55, 0, -50, 4.0f, 0), 1);
    // With the world scaled by 0.5 the radius is not shrunk (s = 1); scaled by 3 it triples.
    struct Case {
        float scale;
        float x, radius;
        int32_t visible;
    };
    // Each centre maps back to (-55,0,-50) through the world scale. At scale 3 the radius becomes
    // 3 (hidden) or 4.2 (visible). At scale 0.5 the radius 4 stays 4 (visible).
    for (const Case& c : {Case{0.5f, -110, 4.0f, 1}, Case{3.0f, -55.0f / 3.0f, 1.0f, 0},
                          Case{3.0f, -55.0f / 3.0f, 1.4f, 1}}) {
        gfx::Matrix world;
        world.m[0][0] = world.m[1][1] = world.m[2][2] = c.scale;
        device->SetTransform(gfx::TransformType::World, world);
        EXPECT_EQ(camera.IsSphereVisible(c.x, 0, -50.0f / c.scale, c.radius, 1), c.visible) << c.scale << " " << c.radius;
    }
    // The world transform is reset to a default-constructed matrix so the unscaled checks below
    // are not affected.
    device->SetTransform(gfx::TransformType::World, gfx::Matrix{});

    BoundingBox box;
    box.SetMinMax(Vector3(-1, -1, -11), Vector3(1, 1, -9));
    // A box is hidden only when all its corners lie outside one plane. The wide box crosses both
    // side planes and so stays visible.
    EXPECT_EQ(camera.IsBoxVisible(box.corners, 0), 1);
    box.SetMinMax(Vector3(-1, -1, 5), Vector3(1, 1, 9));  // behind the eye
    EXPECT_EQ(camera.IsBoxVisible(box.corners, 0), 0);
    box.SetMinMax(Vector3(-200, -1, -50), Vector3(200, 1, -40));  // straddles the side planes
    EXPECT_EQ(camera.IsBoxVisible(box.corners, 0), 1);
    // Through the world transform: moved behind the eye.
    gfx::Matrix moved;
    // A +20 shift in z moves the box from [-11,-9] to [9,11], behind the eye. It is hidden with
    // the world flag set and visible when the world transform is ignored.
    moved.m[3][2] = 20.0f;
    device->SetTransform(gfx::TransformType::World, moved);
    box.SetMinMax(Vector3(-1, -1, -11), Vector3(1, 1, -9));
    EXPECT_EQ(camera.IsBoxVisible(box.corners, 1), 0);
    EXPECT_EQ(camera.IsBoxVisible(box.corners, 0), 1);
    // A sphere beyond the near plane and inside the others.
    EXPECT_EQ(camera.IsSphereBeyondNear(0, 0, -10, 1, 0), 1);
    EXPECT_EQ(camera.IsSphereBeyondNear(0, 0, -1.5f, 1, 0), 0);
}

TEST_F(CameraTest, PickRayThroughTheCentreRunsAlongTheView) {
    // The projection's aspect is taken from the application's size so that the centre pixel maps
    // to the view axis.
    Camera& camera = g_Application->GetCamera();
    camera.SetProjection(0.9f, static_cast<float>(g_Application->GetWidth()) / g_Application->GetHeight(), 2.0f,
                         100.0f, nullptr);
    CameraRecord record = Record(1, {1, 2, 3}, {1, 2, 13}, {0, 1, 0});
    camera.SetRecord(&record);
    camera.SelectRecordById(1);
    camera.Apply(0, nullptr);
    Vector3 direction, point;
    EXPECT_EQ(camera.ComputePickRay(g_Application->GetWidth() / 2, g_Application->GetHeight() / 2, &direction, &point),
              kStatusOk);
    // The centre ray runs along the view, with a length equal to the near distance 2. Its point is
    // eye + direction = (1,2,5), on the near plane.
    ExpectNear(direction, Vector3(0, 0, 2));
    ExpectNear(point, Vector3(1, 2, 5));
    // A null direction pointer makes ComputePickRay fail.
    EXPECT_EQ(camera.ComputePickRay(0, 0, nullptr, &point), kStatusFail);
    // The top-left pixel's ray leans up and to the camera's left (+x here, looking along +z).
    camera.ComputePickRay(0, 0, &direction, nullptr);
    EXPECT_GT(direction.x, 0.0f);
    EXPECT_GT(direction.y, 0.0f);
}

TEST_F(CameraTest, ProjectToScreen) {
    Camera& camera = g_Application->GetCamera();
    // The eye is at (0,0,10) looking at the origin, with near 1 and far 50. The screen is 200 ×
    // 100, so its centre is (100,50).
    camera.SetProjection(1.0f, 1.0f, 1.0f, 50.0f, nullptr);
    CameraRecord record = Record(1, {0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    camera.SetRecord(&record);
    camera.SelectRecordById(1);
    camera.Apply(0, nullptr);
    Vector3 out;
    camera.ProjectToScreen(&out, 0, 0, 0, 200, 100, 0);
    ExpectNear(out, Vector3(100, 50, 0), 1e-3f);
    // Screen y grows downward, so a point above the axis gets y below 50.
    camera.ProjectToScreen(&out, 1, 1, 0, 200, 100, 0);  // right and up on the screen
    EXPECT_GT(out.x, 100.0f);
    EXPECT_LT(out.y, 50.0f);
    // z stays 0 for a point inside the depth range and is non-zero for a point behind the eye or
    // beyond the far plane.
    camera.ProjectToScreen(&out, 0, 0, 20, 200, 100, 0);  // behind the eye
    EXPECT_NE(out.z, 0.0f);
    camera.ProjectToScreen(&out, 0, 0, -100, 200, 100, 0);  // beyond the far plane
    EXPECT_NE(out.z, 0.0f);
    // With the world flag the device's WORLD transform applies.
    gfx::Matrix world;
    // A +1 translation in x, applied with the world flag, has to give the same screen point as
    // projecting (1,0,0) directly.
    world.m[3][0] = 1.0f;
    device->SetTransform(gfx::TransformType::World, world);
    Vector3 shifted;
    camera.ProjectToScreen(&shifted, 0, 0, 0, 200, 100, 1);
    Vector3 direct;
    camera.ProjectToScreen(&direct, 1, 0, 0, 200, 100, 0);
    ExpectNear(shifted, direct, 1e-3f);
}

// ---- Key lists and matrix tracks --------------------------------------------------------------

TEST(KeyLists, IndexAndTimeQueries) {
    // An empty track returns the application's identity matrix instead of null. Add returns the
    // new index.
    MatrixTrack track;
    EXPECT_EQ(track.GetAtTime(0.3f), &g_Application->GetIdentityMatrix());
    for (int i = 0; i < 3; ++i) {
        Matrix4 m;
        MatrixTranslation(&m, static_cast<float>(i), 0, 0);
        EXPECT_EQ(track.Add(&m), i);
    }
    // Out-of-range indices clamp: -5 gives the first matrix (x = 0) and 7 gives the last (x = 2).
    EXPECT_EQ(track.GetAtIndex(-5)->At(3, 0), 0.0f);
    EXPECT_EQ(track.GetAtIndex(7)->At(3, 0), 2.0f);

    FrameKeyList keys;
    // An empty key list returns null for a time query, and adding a null key is rejected with -1.
    EXPECT_EQ(keys.GetAtTime(0.5f), nullptr);
    EXPECT_EQ(keys.Add(nullptr), -1);
    for (int i = 0; i < 10; ++i) {
        auto key = std::make_unique<FrameKey>();
        key->x = static_cast<float>(i);
        keys.Add(std::move(key));
    }
    // Times clamp to the list: 1.5 gives the last key (9), while -0.1 and NaN give the first (0).
    EXPECT_EQ(keys.GetAtTime(1.5f)->x, 9.0f);
    EXPECT_EQ(keys.GetAtTime(-0.1f)->x, 0.0f);
    EXPECT_EQ(keys.GetAtTime(std::nanf(""))->x, 0.0f);
    keys.Clear();
    EXPECT_EQ(keys.GetAtIndex(0), nullptr);

    struct Case {
        float t;
        int32_t index;
    };
    // The index is ⌊t·count⌋ limited to count − 1. With 4 keys: 0.24 → 0.96 → 0, 0.25 → 1, 0.999 →
    // 3.996 → 3, and 1.0 → 4, limited to 3.
    for (const Case& c : {Case{0.0f, 0}, Case{0.24f, 0}, Case{0.25f, 1}, Case{0.5f, 2}, Case{0.999f, 3}, Case{1.0f, 3}}) {
        EXPECT_EQ(FrameIndexAtTime(4, c.t), c.index) << c.t;
    }
}

}  // namespace
