#pragma once
// 4x4 matrices and the vector operations of the 3D code, in the device layout: row-major, row
// vectors multiplied from the left (p' = p x M), translation in row 3.
//
// Every function takes its output first and returns it; a null output or required input gives null
// and writes nothing. All arithmetic is in 32-bit floats.

#include <cstdint>

#include "core/vector3.h"

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}

    // Multiplies the four components by the float reciprocal of s.
    Vector4& DivideInPlace(float s);
};
static_assert(sizeof(Vector4) == 16, "Vector4 is four packed floats");

struct Matrix4 {
    // Element (row i, column j) is m[4 * i + j].
    float m[16] = {};

    float& At(int row, int column) { return m[4 * row + column]; }
    const float& At(int row, int column) const { return m[4 * row + column]; }

    // this x other.
    Matrix4 Multiply(const Matrix4& other) const;
    // this = this x other.
    Matrix4& MultiplyInPlace(const Matrix4& other);
};
static_assert(sizeof(Matrix4) == 64, "Matrix4 is sixteen packed floats");

// The device viewport record.
struct Viewport {
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 0.0f;
};

Matrix4* MatrixIdentity(Matrix4* out);
// a x b. out may be a, b or both: the result is always the product of the inputs as they were.
Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
// Inverse by cofactors; the determinant is stored when determinant is not null (also on failure).
// Null, with out unchanged, when the determinant has no finite float reciprocal. out may be m.
Matrix4* MatrixInverse(Matrix4* out, float* determinant, const Matrix4* m);
Matrix4* MatrixScaling(Matrix4* out, float sx, float sy, float sz);
Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z);
// A positive angle turns y toward z (about x), z toward x (about y), x toward y (about z).
Matrix4* MatrixRotationX(Matrix4* out, float angle);
Matrix4* MatrixRotationY(Matrix4* out, float angle);
Matrix4* MatrixRotationZ(Matrix4* out, float angle);
// Right-handed perspective projection; fovY is the vertical field of view in radians, aspect is
// width / height. Zero field of view or aspect and equal planes are not guarded.
Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar);
// View matrices; a degenerate input gives zero axes, not a failure.
Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);
Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up);

// (x, y, z, 1) x m, all four components.
Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix4* m);
// (x, y, z, 1) x m divided by w (unless w is within 0.00001 of 1). out may be v.
Vector3* Vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m);
// Unit vector: v itself when its squared length is within 0.00001 of 1, zero when the squared
// length is at most 1e-10. out may be v.
Vector3* Vec3Normalize(Vector3* out, const Vector3* v);
// a x b. out may be a or b.
Vector3* CrossVector3(Vector3* out, const Vector3* a, const Vector3* b);
// The point through world x view x projection (null matrices left out), then into the viewport's
// pixels and depth range when a viewport is given. out may be v.
Vector3* Vec3Project(Vector3* out, const Vector3* v, const Viewport* viewport, const Matrix4* projection,
                     const Matrix4* view, const Matrix4* world);
