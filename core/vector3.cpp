/*
 * Implements the vector arithmetic, the free vector helpers, a cubic solver and the eight-corner
 * box. Both divisions multiply by a float reciprocal, Length calls VectorLength, and
 * NormalizeVector and DirectionAngle share the 0.00001 length threshold. BoundingBox keeps its
 * minimum in corner 0 and its maximum in corner 6; MergeCorners reads those two and rewrites all
 * eight through SetMinMax.
 */
#include "core/vector3.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kLengthEpsilon = 0.00001f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

Vector3& Vector3::AddInPlace(const Vector3& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

Vector3& Vector3::SubtractInPlace(const Vector3& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vector3& Vector3::ScaleInPlace(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Vector3& Vector3::DivideInPlace(float s) {
    return ScaleInPlace(1.0f / s);
}

Vector3 Vector3::Add(const Vector3& other) const {
    return {x + other.x, y + other.y, z + other.z};
}

Vector3 Vector3::Subtract(const Vector3& other) const {
    return {x - other.x, y - other.y, z - other.z};
}

Vector3 Vector3::Negate() const {
    return {-x, -y, -z};
}

Vector3 Vector3::MultiplyByScalar(float s) const {
    return {x * s, y * s, z * s};
}

Vector3 Vector3::Divide(float s) const {
    return MultiplyByScalar(1.0f / s);
}

float Vector3::Length() const {
    return VectorLength(*this);
}

bool Vector3::Equals(const Vector3& other) const {
    return x == other.x && y == other.y && z == other.z;
}

Vector3 MultiplyScalarVector3(float s, Vector3 v) {
    return v.MultiplyByScalar(s);
}

float VectorLengthSquared(Vector3 v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float VectorLength(Vector3 v) {
    return std::sqrt(VectorLengthSquared(v));
}

Vector3 NormalizeVector(Vector3 v) {
    const float length = VectorLength(v);
    if (length > kLengthEpsilon) {
        return v.Divide(length);
    }
    return {};
}

Vector3 CrossProduct(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DotProduct(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float DirectionAngle(Vector3 v) {
    const float length = VectorLength(v);
    if (!(length > kLengthEpsilon)) {
        return 0.0f;
    }
    // z enters the length, so (1, 0, 1) gives c of about 0.7071 and the acos branch yields pi/4
    // rather than 0.
    const float c = v.x / length;
    float angle = 0.0f;
    // Example: (1, -1, 0) has c of about 0.7071, acos gives pi/4, and y < 0 turns it into 7*pi/4.
    if (std::fabs(c) >= 0.707f) {
        angle = std::acos(c);
        if (v.y < 0.0f) {
            angle = kTwoPi - angle;
        }
    } else {
        // Example: (-0.5, -1, 0) has c of about -0.447 and s = -0.894; asin gives -1.107 and x < 0
        // makes it pi + 1.107 = 4.249. (0.5, -1, 0) keeps -1.107, and the wrap below adds 2*pi for
        // 5.176.
        float s = std::sqrt(1.0f - c * c);
        if (v.y < 0.0f) {
            s = -s;
        }
        angle = std::asin(s);
        if (v.x < 0.0f) {
            angle = kPi - angle;
        }
        if (angle < 0.0f) {
            angle += kTwoPi;
        }
    }
    return angle;
}

float RoundToNearest(float x) {
    const float lo = std::floor(x);
    const float hi = std::ceil(x);
    return (hi - x <= x - lo) ? hi : lo;
}

int32_t SolveCubic(double* roots, double a, double b, double c) {
    if (roots == nullptr) {
        return -1;
    }
    const double twoPi = static_cast<double>(kTwoPi);
    // q and r are the Q and R of the standard closed-form method; roots are found for the shifted
    // variable and aThird moves them back.
    const double q = (a * a - 3.0 * b) / 9.0;
    const double r = ((2.0 * a * a - 9.0 * b) * a + 27.0 * c) / 54.0;
    const double q3 = q * q * q;
    const double aThird = a / 3.0;
    // r*r < q3 means three real roots, with q3 then positive. Example: a = -6, b = 11, c = -6
    // gives q = 1/3, r = 0, theta = pi/2 and m = -1.1547, and the roots come out as 1, 3 and 2 in
    // that order.
    if (r * r < q3) {
        // Rounding may put the ratio a hair outside [-1, 1]; acos would then give NaN.
        const double ratio = std::clamp(r / std::sqrt(q3), -1.0, 1.0);
        const double theta = std::acos(ratio);
        const double m = -2.0 * std::sqrt(q);
        roots[0] = m * std::cos(theta / 3.0) - aThird;
        roots[1] = m * std::cos((theta + twoPi) / 3.0) - aThird;
        roots[2] = m * std::cos((theta - twoPi) / 3.0) - aThird;
        return 3;
    }
    // r = 0 takes sign -1, so bigA comes out non-negative.
    const double sign = r > 0.0 ? 1.0 : -1.0;
    const double bigA = -sign * std::pow(std::fabs(r) + std::sqrt(r * r - q3), 1.0 / 3.0);
    // bigB is set to 0 near bigA = 0 rather than dividing by it; a = b = c = 0 gives bigA = 0,
    // three zero roots and a result of 2.
    const double bigB = std::fabs(bigA) > 0.00001 ? q / bigA : 0.0;
    roots[0] = (bigA + bigB) - aThird;
    roots[1] = -0.5 * (bigA + bigB) - aThird;
    roots[2] = (std::sqrt(3.0) * 0.5) * std::fabs(bigA - bigB);
    return std::fabs(roots[2]) < 0.00001 ? 2 : 1;
}

void BoundingBox::Clear() {
    for (Vector3& corner : corners) {
        corner = {};
    }
}

void BoundingBox::MergeCorners(const Vector3* points) {
    if (points == nullptr) {
        return;
    }
    Vector3 lo = points[0];
    Vector3 hi = points[0];
    for (int i = 1; i < 8; ++i) {
        lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z)};
        hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z)};
    }
    // After Clear the box is the origin, so merging points within [1, 2] on each axis gives min
    // (0, 0, 0) and max (2, 2, 2).
    const Vector3& oldMin = corners[0];
    const Vector3& oldMax = corners[6];
    lo = {std::min(lo.x, oldMin.x), std::min(lo.y, oldMin.y), std::min(lo.z, oldMin.z)};
    hi = {std::max(hi.x, oldMax.x), std::max(hi.y, oldMax.y), std::max(hi.z, oldMax.z)};
    SetMinMax(lo, hi);
}

void BoundingBox::SetMinMax(Vector3 min, Vector3 max) {
    corners[0] = {min.x, min.y, min.z};
    corners[1] = {min.x, min.y, max.z};
    corners[2] = {max.x, min.y, max.z};
    corners[3] = {max.x, min.y, min.z};
    corners[4] = {min.x, max.y, min.z};
    corners[5] = {min.x, max.y, max.z};
    corners[6] = {max.x, max.y, max.z};
    corners[7] = {max.x, max.y, min.z};
}
