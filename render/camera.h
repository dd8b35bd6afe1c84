#pragma once
// The application's view of the 3D scene: eye, look-at point and up vector, the right-handed view
// and projection transforms, the view volume for visibility tests, picking rays, projection of
// world points to the screen, and the sound listener that follows the eye.
//
// The view applied comes from the selected camera record (written by the camera nodes of a scene),
// else from the view callback of the pass, else from the default view.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}

// The listener of the 3D sound, which the camera moves to its eye on every Apply: the sound
// system (sound/ registers it with Camera::SetSoundListener).
class SoundListener {
  public:
    virtual ~SoundListener() = default;
    virtual void SetListenerPosition(float x, float y, float z) = 0;
    virtual int32_t SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                           float topZ) = 0;
};

struct CameraRecord {
    int32_t recordId = -1;
    Vector3 lookAt;
    Vector3 eye;
    Vector3 up;
};

class Camera {
public:
    // Fills the record's look-at, eye and up for the given application time.
    using ViewFunction = std::function<void(uint32_t time, CameraRecord* record)>;

    // The view adjuster, when set, is called on every chosen view before it is used.
    explicit Camera(ViewFunction viewCallback = nullptr, ViewFunction viewAdjuster = nullptr);
    virtual ~Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // ---- Records ------------------------------------------------------------------------------
    // Index of the first record with the id; -1 when none or for a negative id.
    int32_t FindRecord(int32_t id) const;
    // Overwrites the record with the same id or appends; returns its index.
    int32_t SetRecord(const CameraRecord* record);
    virtual int32_t ClearRecords();
    // Selects the record at the index (none for an index out of range).
    virtual int32_t SelectRecord(int32_t index);
    virtual int32_t SelectRecordById(int32_t id);
    virtual int32_t SelectNextRecord();
    virtual int32_t SelectPreviousRecord();
    int32_t GetCurrentRecordId() const { return currentRecordId; }
    int32_t GetRecordCount() const { return static_cast<int32_t>(records.size()); }
    const CameraRecord* GetRecord(int32_t index) const;

    // ---- View and projection ------------------------------------------------------------------
    // Chooses the view, moves the sound listener, rebuilds the view matrix and the view-volume
    // planes, and sets the VIEW transform. 0x80004005 without a device (the camera still updates).
    virtual int32_t Apply(uint32_t time, gfx::Device* device);
    // Stores the values, rebuilds the view-volume corners and the projection and sets the
    // PROJECTION transform. 0x80004005 without a device (the camera still updates).
    virtual int32_t SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane,
                                  gfx::Device* device);
    void SetViewCallback(ViewFunction callback) { viewCallback = std::move(callback); }
    // The listener Apply moves (not owned); null moves none.
    void SetSoundListener(SoundListener* listener) { soundListener = listener; }
    SoundListener* GetSoundListener() const { return soundListener; }
    void GetUpVector(Vector3* out) const;
    // lookAt - eye, not normalised.
    void GetViewDirection(Vector3* out) const;

    // ---- Queries ------------------------------------------------------------------------------
    // The picking ray through a back-buffer pixel: direction from the eye to the point on the near
    // plane (not normalised) and, when asked, that point. 0x80004005 for a null direction.
    virtual int32_t ComputePickRay(int32_t x, int32_t y, Vector3* direction, Vector3* point);
    // With transform flag 1 the coordinates are first taken through the current world matrix.
    int32_t IsBoxVisible(const Vector3* corners, int32_t transform) const;
    int32_t IsSphereVisible(float x, float y, float z, float radius, int32_t transform) const;
    int32_t IsPointVisible(float x, float y, float z, int32_t transform) const;
    int32_t IsSphereBeyondNear(float x, float y, float z, float radius, int32_t transform) const;
    float GetFarCornerDistance() const;
    // Screen x, y of the point in a viewport of the size; z 0 when the point lies between the near
    // and far planes, its depth otherwise; (-1000, -1000, 0) when the projection fails.
    Vector3* ProjectToScreen(Vector3* out, float x, float y, float z, int32_t width, int32_t height,
                             int32_t worldFlag) const;

    const Matrix4& GetViewMatrix() const { return viewMatrix; }
    const Matrix4& GetInverseViewMatrix() const { return inverseViewMatrix; }
    const Matrix4& GetProjectionMatrix() const { return projectionMatrix; }
    const Vector3& GetEye() const { return eye; }
    const Vector3& GetLookAt() const { return lookAt; }
    const Vector3& GetUp() const { return up; }
    // Plane k as (a, b, c, d): 0 far, 1 near, 2 top, 3 bottom, 4 left, 5 right; a point p lies
    // outside when a p.x + b p.y + c p.z + d > 0.
    const float* GetFrustumPlane(int32_t k) const { return frustumPlanes[k]; }
    const Vector3& GetFrustumCorner(int32_t k) const { return frustumCorners[k]; }
    float GetNearDistance() const { return nearDistance; }
    float GetFarDistance() const { return farDistance; }
    float GetFieldOfView() const { return fieldOfView; }
    float GetAspectRatio() const { return aspectRatio; }

private:
    void ComputeFrustumCorners();
    void ComputeFrustumPlanes();
    // The current world matrix: the device's WORLD transform, or the application's identity.
    Matrix4 CurrentWorld() const;
    float PlaneValue(int32_t k, const Vector3& p) const;
    // The point, through the world matrix when the flag is set.
    Vector3 TransformPoint(float x, float y, float z, int32_t transform, float* scale) const;

    Matrix4 viewMatrix;
    Matrix4 inverseViewMatrix;
    Matrix4 projectionMatrix;
    Vector3 lookAt{0.0f, 0.0f, 0.0f};
    Vector3 eye{0.0f, 0.0f, -100.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
    float frustumPlanes[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                 {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    Vector3 frustumCorners[8] = {};
    float nearDistance = 2.0f;
    float farDistance = 10000.0f;
    float fieldOfView = 0.7853982f;
    float aspectRatio = 1.3333334f;
    int32_t currentRecordId = -1;
    std::vector<CameraRecord> records;
    int32_t movesListener = 1;
    SoundListener* soundListener = nullptr;
    ViewFunction viewCallback;
    ViewFunction viewAdjuster;
};
