#pragma once
// 3-vectors, axis-aligned boxes stored as eight corners, and small numeric helpers.

#include <cstdint>

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    Vector3& AddInPlace(const Vector3& other);
    Vector3& SubtractInPlace(const Vector3& other);
    Vector3& ScaleInPlace(float s);
    // Multiplies by the float reciprocal of s; s = 0 gives infinities.
    Vector3& DivideInPlace(float s);

    Vector3 Add(const Vector3& other) const;
    Vector3 Subtract(const Vector3& other) const;
    Vector3 Negate() const;
    Vector3 MultiplyByScalar(float s) const;
    Vector3 Divide(float s) const;
    float Length() const;
    // Exact comparison of the three components.
    bool Equals(const Vector3& other) const;

    Vector3 operator+(const Vector3& other) const { return Add(other); }
    Vector3 operator-(const Vector3& other) const { return Subtract(other); }
    Vector3 operator-() const { return Negate(); }
    Vector3 operator*(float s) const { return MultiplyByScalar(s); }
    Vector3 operator/(float s) const { return Divide(s); }
    Vector3& operator+=(const Vector3& other) { return AddInPlace(other); }
    Vector3& operator-=(const Vector3& other) { return SubtractInPlace(other); }
    Vector3& operator*=(float s) { return ScaleInPlace(s); }
    Vector3& operator/=(float s) { return DivideInPlace(s); }
};
static_assert(sizeof(Vector3) == 12, "Vector3 is three packed floats");

Vector3 MultiplyScalarVector3(float s, Vector3 v);
inline Vector3 operator*(float s, const Vector3& v) {
    return MultiplyScalarVector3(s, v);
}

float VectorLengthSquared(Vector3 v);
float VectorLength(Vector3 v);
// The unit vector; the zero vector when the length is not above 0.00001 (or is NaN).
Vector3 NormalizeVector(Vector3 v);
Vector3 CrossProduct(Vector3 a, Vector3 b);
float DotProduct(Vector3 a, Vector3 b);
// Angle of the direction (x, y) from the +x axis in radians, in [0, 2*pi); z counts in the length.
// 0 for a vector not longer than 0.00001.
float DirectionAngle(Vector3 v);

// The nearer whole value; halves go up (2.5 gives 3, -2.5 gives -2).
float RoundToNearest(float x);
// Roots of x^3 + a*x^2 + b*x + c = 0. Returns 3 with three real roots; otherwise roots[0] is the
// real root, roots[1] the real part and roots[2] the imaginary part of the other two, and the
// result is 2 when that imaginary part is below 0.00001, else 1. -1 for a null output.
int32_t SolveCubic(double* roots, double a, double b, double c);

// Axis-aligned box as its eight corners; corner 0 is the minimum, corner 6 the maximum:
//   0 (min,min,min) 1 (min,min,max) 2 (max,min,max) 3 (max,min,min)
//   4 (min,max,min) 5 (min,max,max) 6 (max,max,max) 7 (max,max,min)
struct BoundingBox {
    Vector3 corners[8] = {};

    void Clear();
    // Grows the box to hold the eight points; the current corners take part. Null changes nothing.
    void MergeCorners(const Vector3* points);
    // Writes all eight corners from the minimum and maximum.
    void SetMinMax(Vector3 min, Vector3 max);
    const Vector3& Min() const { return corners[0]; }
    const Vector3& Max() const { return corners[6]; }
};
