#pragma once
// The flight of a found or picked item from a screen point to its panel cell: a take-off pulse
// with a golden glow, a curved path (a cubic Hermite curve whose tangents are bent 30 to 60
// degrees to either side) that sheds sparkles, and a rest in the cell with an arrival flash.
// The item shows its 2D picture and, optionally, its 3D model kept 29 pixels in radius on the
// screen and turned towards the camera. Owners advance it with the cell's current position and
// delete it when it is done.

#include <cstdint>
#include <memory>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}

// The cubic Hermite point between p0 and p1 with tangents m0 and m1, t clamped to [0, 1].
// Null when an argument is null.
Vector3* HermiteInterpolate(Vector3* out, const Vector3* p0, const Vector3* p1, const Vector3* m0,
                            const Vector3* m1, float t);

class FlyAnimation {
  public:
    // The item's size on the screen in pixels: the model's radius and the unit of the glows.
    static constexpr float kItemSize = 29.0f;

    FlyAnimation(int32_t picture, int32_t model, float startX, float startY, float startZ, float targetX,
                 float targetY, float targetZ);
    virtual ~FlyAnimation();
    FlyAnimation& operator=(const FlyAnimation&) = delete;

    // An exact copy: random values, tangents, progress and matrix included.
    std::unique_ptr<FlyAnimation> Clone() const;
    void Clear() {}
    // Advances towards the given (possibly moved) target. Always 0.
    int32_t Update(float dt, float targetX, float targetY, float targetZ);
    // Recomputes ModelMatrix for the current point. Always 0.
    int32_t UpdateTargetTransform();
    // 0, or kStatusFail for a null device.
    int32_t Draw(float alpha, gfx::Device* device);

    float Phase = 0.0f;
    float FlashAlpha = 1.0f;
    float SparkleAccumulator = 0.0f;
    float SparkleRate = 25.0f;
    int32_t Done = 0;
    Vector3 StartTangent;
    Vector3 EndTangent;
    Vector3 Start;
    Vector3 Target;
    Vector3 Current;
    int32_t Picture = -1;
    int32_t Model = -1;
    float AngleX = 0.0f;
    float AngleY = 0.0f;
    float AngleZ = 0.0f;
    // 0..1 travelling, 1..2 resting in the cell, 2 at the end.
    float Progress = 0.0f;
    float Speed = 1.0f;
    float GlowLevel = 0.0f;
    float Pulse = 0.0f;
    float PulseSpeed = 3.0f;
    int32_t PulseCount = 1;
    Matrix4 ModelMatrix;

  private:
    FlyAnimation(const FlyAnimation&) = default;
    void EmitSparkles(float dt);
    void DrawModel(float alpha, float glow, gfx::Device* device);
};
