/*
 * Builds world matrices that turn effect quads toward the application camera, using its eye, up
 * vector and view direction. When there is no application, fixed defaults stand in for the camera
 * values.
 */
#include "scene/billboard.h"

#include <cmath>

#include "core/application.h"
#include "render/camera.h"

namespace {
Vector3 CameraEye() {
    return g_Application != nullptr ? g_Application->GetCamera().GetEye() : Vector3();
}
}  // namespace

Matrix4 ComposeMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    MatrixMultiply(&out, &a, &b);
    return out;
}

Matrix4 MakeFullBillboard(const Vector3& at) {
    const Vector3 eye = CameraEye();
    Vector3 up(0.0f, 0.0f, 1.0f);
    Vector3 view(0.0f, 1.0f, 0.0f);
    if (g_Application != nullptr) {
        g_Application->GetCamera().GetUpVector(&up);
        g_Application->GetCamera().GetViewDirection(&view);
    }
    // up x view gives the camera's side axis, and crossing it with the direction to the eye gives
    // an up vector perpendicular to that direction, so the look-at basis stays valid at any camera
    // tilt.
    const Vector3 quadUp = CrossProduct(CrossProduct(up, view), eye - at);
    Matrix4 look;
    MatrixLookAtLH(&look, &at, &eye, &quadUp);
    Matrix4 billboard;
    MatrixIdentity(&billboard);
    MatrixInverse(&billboard, nullptr, &look);
    return billboard;
}

void MakeUprightBillboard(const Vector3& at, float tiltFactor, Matrix4* tilt, Matrix4* billboard) {
    const Vector3 eye = CameraEye();
    // The eye is moved to the quad's height, so the look-at turns the quad only about z.
    Vector3 level(eye.x, eye.y, at.z);
    // Seen from straight above or below the eye gives no heading: face back along the view.
    if (VectorLength(level - at) <= 0.00001f) {
        Vector3 view(0.0f, 1.0f, 0.0f);
        if (g_Application != nullptr) g_Application->GetCamera().GetViewDirection(&view);
        Vector3 back(-view.x, -view.y, 0.0f);
        // A vertical view direction has no horizontal part, so -y is used instead.
        if (VectorLength(back) <= 0.00001f) back = Vector3(0.0f, -1.0f, 0.0f);
        level = at + back;
    }
    const Vector3 up(0.0f, 0.0f, 1.0f);
    Matrix4 look;
    MatrixLookAtLH(&look, &at, &level, &up);
    MatrixIdentity(billboard);
    MatrixInverse(billboard, nullptr, &look);
    const Vector3 toEye = eye - at;
    const float distance = VectorLength(toEye);
    float angle = 0.0f;
    if (distance > 0.00001f) {
        // The sine of the elevation is clamped against rounding. Example: an eye 1 up and 1 across
        // gives asin(0.707) = pi/4, and with tiltFactor 0.5 the quad leans pi/8.
        float sine = toEye.z / distance;
        sine = sine > 1.0f ? 1.0f : (sine < -1.0f ? -1.0f : sine);
        angle = std::asin(sine) * tiltFactor;
    }
    MatrixRotationX(tilt, -angle);
}
