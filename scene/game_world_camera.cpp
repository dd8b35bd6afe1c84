// The world camera: an orbit around a centre turned by pitch and yaw within the current level's
// limits, its script and transition turns and the drag of the HUD's ball; and the magnifier's
// camera on the ray through the cursor.

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "gui/mouse_cursor.h"
#include "render/camera.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/level_screen.h"

namespace {

// Constants are in radians; kPi, kHalfPi, kTwelfthPi and kSixthPi feed the turn-speed formulas
// below.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwelfthPi = 0.2617994f;
constexpr float kSixthPi = 0.5235988f;
// The shortest yaw/pitch distance that still counts as a turn; anything shorter snaps straight to
// the target.
constexpr float kNoTurn = 0.00001f;
constexpr float kDegrees = kPi / 180.0f;

// A vector of length 0.00001 or less comes back unchanged, so a zero vector stays zero instead of
// dividing by zero.
Vector3 Unit(const Vector3& v) {
    const float length = VectorLength(v);
    return length > 0.00001f ? v * (1.0f / length) : v;
}

// Raised to the minimum when below it, then lowered to the maximum when above it.
float Clamp(float value, float low, float high) {
    // If low exceeds high, the result is high, because the upper bound is applied last.
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

// Whether an angle moving at `rate` has reached `target`.
bool Arrived(float angle, float rate, float target) {
    // A zero rate counts as arrived, so an axis that is not moving finishes at once.
    if (rate < 0.0f) return angle <= target;
    if (rate > 0.0f) return angle >= target;
    return true;
}

}  // namespace

float GameWorld::GetCameraDistanceFactor() const {
    // With no application, the factor is the value for a 600-pixel-high window.
    if (g_Application == nullptr) return 0.955f;
    // The factor shrinks by 0.045 for every 168 pixels of window height above 600: 0.955 at 600
    // and 0.91 at 768, so taller windows pull the eye closer.
    return 0.955f - 0.045f * static_cast<float>(g_Application->GetHeight() - 600) / 168.0f;
}

int32_t GameWorld::UpdateCamera() {
    // Yaw turns about the z axis starting from +y, and pitch raises the direction above the xy
    // plane; the result already has unit length.
    const Vector3 v = Unit(Vector3(std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch)));
    eye = orbitCentre + v * (orbitDistance * GetCameraDistanceFactor());
    // The eye looks back along the offset it was placed on, so it always faces orbitCentre.
    viewDirection = v * -1.0f;
    return kStatusOk;
}

Vector3 GameWorld::GetCameraLookAt() const {
    // This is the eye stepped back along the view direction by the same distance, so it equals
    // orbitCentre as of the last UpdateCamera.
    return eye + viewDirection * (orbitDistance * GetCameraDistanceFactor());
}

Vector3 GameWorld::GetMagnifierCameraEye() const {
    // The magnifier eye sits a quarter of the orbit distance back along the cursor ray from the
    // magnified point.
    return magnifierTarget - magnifierDirection * (orbitDistance * GetCameraDistanceFactor() / 4.0f);
}

Vector3 GameWorld::GetMagnifierCameraUp() const {
    return Unit(CrossProduct(magnifierDirection, magnifierSide));
}

// The new angles also become the targets and any running turn is cancelled. Only pitch and yaw are
// clamped, and the eye does not move until UpdateCamera runs.
int32_t GameWorld::SetCameraAngles(float newPitch, float newYaw) {
    if (GetCurrentLevel() == nullptr) return kStatusOk;
    turning = 0;
    targetPitch = pitch = newPitch;
    targetYaw = yaw = newYaw;
    return ClampCameraAngles();
}

int32_t GameWorld::ClampCameraAngles() {
    const Level* level = GetCurrentLevel();
    if (level == nullptr) return kStatusOk;
    // The current level's limits hold yaw and pitch in range; targets are clamped separately, in
    // BeginTurn.
    yaw = Clamp(yaw, level->YawMin, level->YawMax);
    pitch = Clamp(pitch, level->PitchMin, level->PitchMax);
    return kStatusOk;
}

int32_t GameWorld::SetCameraOrbit(float distance, float x, float y, float z) {
    orbitDistance = distance;
    orbitCentre = Vector3(x, y, z);
    return UpdateCamera();
}

int32_t GameWorld::SetCameraToScreen(const LevelScreen* screen, int32_t apply) {
    if (screen == nullptr) return kStatusFail;
    // With apply set to 0, the call only checks that a screen was given.
    if (apply == 0) return kStatusOk;
    pitch = screen->Pitch;
    yaw = screen->Yaw;
    return ClampCameraAngles();
}

int32_t GameWorld::SetCameraToScreen(int32_t screen) {
    const Level* level = GetCurrentLevel();
    // The index must name one of the current level's screens; otherwise the call fails and the
    // camera is left unchanged.
    if (level == nullptr || screen < 0 || static_cast<size_t>(screen) >= level->Screens.size()) return kStatusFail;
    return SetCameraToScreen(level->Screens[static_cast<size_t>(screen)].get(), 1);
}

// Callers check that there is a current level first, because its limits are read here without a
// check. This resets the rate, clamps the targets, and measures the turn as the straight-line
// distance in the yaw/pitch plane.
bool GameWorld::BeginTurn(float newPitch, float newYaw, float* length) {
    const Level* level = GetCurrentLevel();
    turnRate = Vector3();
    turnSpeed = 0.0f;
    turning = 1;
    targetYaw = Clamp(newYaw, level->YawMin, level->YawMax);
    targetPitch = Clamp(newPitch, level->PitchMin, level->PitchMax);
    *length = VectorLength(Vector3(targetYaw - yaw, targetPitch - pitch, 0.0f));
    // A turn too short to animate is finished right here: the angles take the targets and false
    // tells the caller to stop.
    if (*length >= kNoTurn) return true;
    turning = 0;
    pitch = targetPitch;
    yaw = targetYaw;
    return false;
}

int32_t GameWorld::RotateCameraTo(float newPitch, float newYaw) {
    if (GetCurrentLevel() == nullptr) return kStatusOk;
    const float oldPitch = targetPitch;
    const float oldYaw = targetYaw;
    float length = 0.0f;
    if (!BeginTurn(newPitch, newYaw, &length)) return kStatusOk;
    // Speed grows with the square root of the distance. A quarter turn (length pi/2) gives pi
    // rad/s and takes 0.5 s, and the 0.01 floor keeps tiny turns at least 0.1*pi rad/s.
    turnSpeed = kPi * std::sqrt(std::max(0.01f, length / kHalfPi));
    // The rate is split between yaw (x) and pitch (y), so both axes arrive together.
    turnRate = Unit(Vector3(targetYaw - yaw, targetPitch - pitch, 0.0f)) * turnSpeed;
    // The turn sound plays only when the target differs from the previous one, so clicking the
    // view already being turned to is silent; the yaw direction picks which sound.
    if (std::fabs(targetPitch - oldPitch) > kNoTurn || std::fabs(targetYaw - oldYaw) > kNoTurn) {
        PlayNamedSound(targetYaw < yaw ? "camera_turn1" : "camera_turn2", Vector3(400.0f, 300.0f, 0.0f));
    }
    return kStatusOk;
}

int32_t GameWorld::TurnCameraTo(float newPitch, float newYaw, float speed) {
    // A turn already in progress is never replaced by this call.
    if (turning != 0 || GetCurrentLevel() == nullptr) return kStatusOk;
    float length = 0.0f;
    if (!BeginTurn(newPitch, newYaw, &length)) return kStatusOk;
    // Example: speed 1 over a quarter turn gives (pi/12)/(pi/2) = 1/6, which is raised to 1, so
    // the speed is pi/6 rad/s. Only turns shorter than speed*pi/12 are sped up by the square-root
    // term.
    turnSpeed = speed * kSixthPi * std::sqrt(std::max(1.0f, speed * kTwelfthPi / length));
    turnRate = Unit(Vector3(targetYaw - yaw, targetPitch - pitch, 0.0f)) * turnSpeed;
    return kStatusOk;
}

void GameWorld::StepCameraTurn(float dt) {
    // Dragging the ball cancels any scripted or view turn and zeroes both targets.
    if (cameraDragging != 0) {
        turnRate = Vector3();
        turnSpeed = 0.0f;
        turning = 0;
        targetPitch = targetYaw = 0.0f;
        return;
    }
    // Open text balloons freeze a turn in place until they close.
    if (!textBalloons.empty() || turning == 0) return;
    yaw += dt * turnRate.x;
    pitch += dt * turnRate.y;
    const bool yawArrived = Arrived(yaw, turnRate.x, targetYaw);
    const bool pitchArrived = Arrived(pitch, turnRate.y, targetPitch);
    // Each axis snaps onto its target as soon as it reaches or passes it, so it never overshoots.
    if (yawArrived) yaw = targetYaw;
    if (pitchArrived) pitch = targetPitch;
    if (yawArrived && pitchArrived) turning = 0;
}

void GameWorld::DragCamera(int32_t dx, int32_t dy) {
    const Level* level = GetCurrentLevel();
    if (level == nullptr) return;
    // Every 50 pixels of mouse movement turns the camera 30 degrees, within the level's limits;
    // horizontal movement drives yaw and vertical movement drives pitch.
    yaw = Clamp(yaw + 30.0f * kDegrees * static_cast<float>(dx) / 50.0f, level->YawMin, level->YawMax);
    pitch = Clamp(pitch + 30.0f * kDegrees * static_cast<float>(dy) / 50.0f, level->PitchMin, level->PitchMax);
    UpdateCamera();
}

void GameWorld::ResetCameraTurning() {
    turning = 0;
    // The speed is left at 5 while the rate is zero, so nothing moves until a turn starts.
    turnSpeed = 5.0f;
    turnRate = Vector3();
    targetPitch = targetYaw = 0.0f;
}

void GameWorld::StepMagnifierCamera(float dt) {
    // Focus eases toward the goal at a rate that grows with the gap: 1.5 times the gap per second
    // when rising (at least 0.015) and 2.5 times when falling (at least 0.025). For example, a gap
    // of 2 closes at 3 per second on the way up.
    if (magnifierFocus < magnifierFocusGoal) {
        const float step = std::max(0.015f, (magnifierFocusGoal - magnifierFocus) * 1.5f);
        magnifierFocus += step * dt;
        // Clamping to the goal keeps a large dt from overshooting it.
        if (magnifierFocus >= magnifierFocusGoal) magnifierFocus = magnifierFocusGoal;
    } else if (magnifierFocus > magnifierFocusGoal) {
        const float step = std::max(0.025f, (magnifierFocus - magnifierFocusGoal) * 2.5f);
        magnifierFocus -= step * dt;
        if (magnifierFocus <= magnifierFocusGoal) magnifierFocus = magnifierFocusGoal;
    }
    if (g_Application == nullptr) return;
    const MouseCursor& cursor = g_Application->GetMouseCursor();
    Vector3 direction;
    Vector3 start;
    // If no pick ray can be built, the previous magnifier direction and target stay as they were.
    if (g_Application->GetCamera().ComputePickRay(cursor.GetX(), cursor.GetY(), &direction, &start) != kStatusOk) {
        return;
    }
    magnifierDirection = Unit(direction);
    // The side vector is horizontal and at right angles to the ray; the up vector is built from
    // it.
    magnifierSide = CrossProduct(magnifierDirection, Vector3(0.0f, 0.0f, 1.0f)) * -1.0f;
    // The magnified point is never farther along the ray than the orbit eye's distance.
    const float reach = std::min(magnifierFocus, orbitDistance * GetCameraDistanceFactor());
    magnifierTarget = start + magnifierDirection * reach;
    // A point below z = -1 is pulled back to where the ray crosses that plane; a nearly horizontal
    // ray is skipped so the division never blows up.
    if (magnifierTarget.z < -1.0f && std::fabs(magnifierDirection.z) > 0.00001f) {
        const float t = (-1.0f - start.z) / magnifierDirection.z;
        magnifierTarget = start + magnifierDirection * t;
    }
}
