/*
 * Builds 4x4 transforms in row-major float arrays and applies them to points. MatrixMultiply is
 * the one combining step: the Matrix4 members wrap it, and Vec3Project chains world, view and
 * projection through it before mapping the point with Vec3TransformCoord. The two look-at builders
 * differ only in the z direction they pass to a shared helper, which depends on Vec3Normalize and
 * CrossVector3. No state is kept between calls.
 */
#include "core/matrix.h"

#include <cmath>

namespace {

// Tolerance for "already 1", compared with the squared length in Vec3Normalize and with w in
// Vec3TransformCoord, so near-unit values skip a square root or a division.
constexpr float kUnitEpsilon = 0.00001f;
// Squared length at or below which Vec3Normalize returns the zero vector instead of dividing by a
// near-zero length.
constexpr float kZeroLengthSquared = 1e-10f;

// Copies the sixteen values in order, so the initializer lists below read row by row and their
// fourth group of four is row 3.
void SetRows(Matrix4* out, const float (&values)[16]) {
    for (int i = 0; i < 16; ++i) {
        out->m[i] = values[i];
    }
}

}  // namespace

Vector4& Vector4::DivideInPlace(float s) {
    // One division and four multiplications; an s of 0 gives an infinite reciprocal, not an error.
    const float inverse = 1.0f / s;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    w *= inverse;
    return *this;
}

Matrix4 Matrix4::Multiply(const Matrix4& other) const {
    Matrix4 result;
    MatrixMultiply(&result, this, &other);
    return result;
}

Matrix4& Matrix4::MultiplyInPlace(const Matrix4& other) {
    // Passing this as both output and left input works because MatrixMultiply forms the product in
    // a local first.
    MatrixMultiply(this, this, &other);
    return *this;
}

Matrix4* MatrixIdentity(Matrix4* out) {
    if (out == nullptr) {
        return nullptr;
    }
    SetRows(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return out;
}

Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return nullptr;
    }
    // Formed in a local, so every aliasing of out with a and b reads the inputs as they were.
    float product[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of a dotted with column j of b. Example: a = translation (1, 2, 3) and b =
            // scaling by 2 give row 3 = (1, 2, 3, 1) x b = (2, 4, 6, 1), so the translation is
            // applied first and then scaled.
            product[4 * i + j] = a->At(i, 0) * b->At(0, j) + a->At(i, 1) * b->At(1, j) +
                                 a->At(i, 2) * b->At(2, j) + a->At(i, 3) * b->At(3, j);
        }
    }
    SetRows(out, product);
    return out;
}

Matrix4* MatrixInverse(Matrix4* out, float* determinant, const Matrix4* m) {
    if (out == nullptr || m == nullptr) {
        return nullptr;
    }
    const float* a = m->m;
    // Adjugate (transposed cofactor matrix), built entirely before anything is written.
    float inv[16];
    // Each entry is a signed 3x3 minor; inv[0], inv[4], inv[8] and inv[12] are the cofactors of
    // a[0] to a[3], which the determinant below reuses.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along row 0. Example: scaling (2, 4, 8) gives the inv diagonal 32, 16, 8, 64 and
    // det 64, so the inverse diagonal is 0.5, 0.25, 0.125, 1.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (determinant != nullptr) {
        *determinant = det;
    }
    // A zero determinant gives an infinite reciprocal, and a tiny one can overflow to infinity;
    // either way null is returned before out is touched.
    const float reciprocal = 1.0f / det;
    if (!std::isfinite(reciprocal)) {
        return nullptr;
    }
    for (int i = 0; i < 16; ++i) {
        out->m[i] = inv[i] * reciprocal;
    }
    return out;
}

Matrix4* MatrixScaling(Matrix4* out, float sx, float sy, float sz) {
    if (out == nullptr) {
        return nullptr;
    }
    SetRows(out, {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1});
    return out;
}

Matrix4* MatrixTranslation(Matrix4* out, float x, float y, float z) {
    if (out == nullptr) {
        return nullptr;
    }
    // Translation sits in row 3 because points are row vectors with w = 1: (px, py, pz, 1) x M
    // adds (x, y, z).
    SetRows(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
    return out;
}

Matrix4* MatrixRotationX(Matrix4* out, float angle) {
    if (out == nullptr) {
        return nullptr;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // At angle pi/2, c = 0 and s = 1, so row 1 is (0, 0, 1, 0) and the y axis (0, 1, 0) maps to
    // (0, 0, 1).
    SetRows(out, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
    return out;
}

Matrix4* MatrixRotationY(Matrix4* out, float angle) {
    if (out == nullptr) {
        return nullptr;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetRows(out, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
    return out;
}

Matrix4* MatrixRotationZ(Matrix4* out, float angle) {
    if (out == nullptr) {
        return nullptr;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    SetRows(out, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return out;
}

Matrix4* MatrixPerspectiveFovRH(Matrix4* out, float fovY, float aspect, float zNear, float zFar) {
    if (out == nullptr) {
        return nullptr;
    }
    // h is the cotangent of half the field of view, so the view's top and bottom edges land on
    // plus and minus 1; a fovY of pi/2 gives h = 1, and w divides it by the aspect ratio for x.
    const float h = std::cos(fovY / 2.0f) / std::sin(fovY / 2.0f);
    const float w = h / aspect;
    const float depth = zNear - zFar;
    // With w' = -z, view depth -zNear maps to 0 and -zFar to 1 after the divide: at z = -zNear, z'
    // = (-zNear * zFar + zNear * zFar) / depth = 0; at z = -zFar, z' = zFar and w' = zFar.
    SetRows(out, {w, 0, 0, 0, 0, h, 0, 0, 0, 0, zFar / depth, -1, 0, 0, zNear * zFar / depth, 0});
    return out;
}

namespace {

// The view matrix from its z axis (already pointing as the handedness wants).
void LookAtFromAxis(Matrix4* out, const Vector3& eye, const Vector3& zDirection, const Vector3& up) {
    Vector3 zAxis;
    Vec3Normalize(&zAxis, &zDirection);
    Vector3 xAxis;
    // x = up cross z, then normalized; when up is parallel to the view direction the cross product
    // is zero and Vec3Normalize keeps it zero.
    CrossVector3(&xAxis, &up, &zAxis);
    Vec3Normalize(&xAxis, &xAxis);
    Vector3 yAxis;
    // z and x are unit length and perpendicular, so their cross product is already unit length.
    CrossVector3(&yAxis, &zAxis, &xAxis);
    // The axes fill the columns, so the 3x3 part is the transpose of the camera orientation; row 3
    // makes eye x M = (0, 0, 0, 1), putting the eye at the origin.
    SetRows(out, {xAxis.x, yAxis.x, zAxis.x, 0,  //
                  xAxis.y, yAxis.y, zAxis.y, 0,  //
                  xAxis.z, yAxis.z, zAxis.z, 0,  //
                  -DotProduct(xAxis, eye), -DotProduct(yAxis, eye), -DotProduct(zAxis, eye), 1});
}

}  // namespace

Matrix4* MatrixLookAtRH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    if (out == nullptr || eye == nullptr || at == nullptr || up == nullptr) {
        return nullptr;
    }
    // z = eye - at points from the target back to the eye, so the camera looks along -z.
    LookAtFromAxis(out, *eye, eye->Subtract(*at), *up);
    return out;
}

Matrix4* MatrixLookAtLH(Matrix4* out, const Vector3* eye, const Vector3* at, const Vector3* up) {
    if (out == nullptr || eye == nullptr || at == nullptr || up == nullptr) {
        return nullptr;
    }
    // z = at - eye points toward the target, so the camera looks along +z.
    LookAtFromAxis(out, *eye, at->Subtract(*eye), *up);
    return out;
}

Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix4* m) {
    if (out == nullptr || v == nullptr || m == nullptr) {
        return nullptr;
    }
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    const float* e = m->m;
    *out = {x * e[0] + y * e[4] + z * e[8] + e[12], x * e[1] + y * e[5] + z * e[9] + e[13],
            x * e[2] + y * e[6] + z * e[10] + e[14], x * e[3] + y * e[7] + z * e[11] + e[15]};
    return out;
}

Vector3* Vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m) {
    if (out == nullptr || v == nullptr || m == nullptr) {
        return nullptr;
    }
    Vector4 h;
    Vec3Transform(&h, v, m);
    Vector3 result(h.x, h.y, h.z);
    // The division is skipped when w is within kUnitEpsilon of 1, as a last column of (0, 0, 0, 1)
    // gives; a perspective w of 5 turns (10, 5, 2.5) into (2, 1, 0.5).
    const float wOffset = h.w - 1.0f;
    if (!(wOffset >= -kUnitEpsilon && wOffset <= kUnitEpsilon)) {
        result.ScaleInPlace(1.0f / h.w);
    }
    *out = result;
    return out;
}

Vector3* Vec3Normalize(Vector3* out, const Vector3* v) {
    if (out == nullptr || v == nullptr) {
        return nullptr;
    }
    // q is the squared length, so the unit and zero tests need no square root. Example: (3, 4, 0)
    // has q = 25 and is scaled by 1/5 to (0.6, 0.8, 0).
    const float q = v->x * v->x + v->y * v->y + v->z * v->z;
    const float offset = q - 1.0f;
    if (offset >= -kUnitEpsilon && offset <= kUnitEpsilon) {
        if (out != v) {
            *out = *v;
        }
    } else if (q <= kZeroLengthSquared) {
        *out = {};
    } else {
        *out = v->MultiplyByScalar(1.0f / std::sqrt(q));
    }
    return out;
}

Vector3* CrossVector3(Vector3* out, const Vector3* a, const Vector3* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return nullptr;
    }
    *out = CrossProduct(*a, *b);
    return out;
}

Vector3* Vec3Project(Vector3* out, const Vector3* v, const Viewport* viewport, const Matrix4* projection,
                     const Matrix4* view, const Matrix4* world) {
    if (out == nullptr || v == nullptr) {
        return nullptr;
    }
    Matrix4 combined;
    // Starting from identity lets any null matrix drop out of the chain.
    MatrixIdentity(&combined);
    if (world != nullptr) {
        combined = *world;
    }
    if (view != nullptr) {
        // Multiplied in world, view, projection order, as row vectors need; reusing combined as
        // the output is allowed by MatrixMultiply.
        MatrixMultiply(&combined, &combined, view);
    }
    if (projection != nullptr) {
        MatrixMultiply(&combined, &combined, projection);
    }
    Vector3 p;
    Vec3TransformCoord(&p, v, &combined);
    if (viewport != nullptr) {
        // Maps x and y from -1..1 to pixels, flipping y so +1 lands on row Y, and z from 0..1 to
        // MinZ..MaxZ. Example: Width 640, X 0 and p.x = 0 give 320.
        const auto width = static_cast<float>(viewport->Width);
        const auto height = static_cast<float>(viewport->Height);
        p.x = (p.x + 1.0f) * width * 0.5f + static_cast<float>(viewport->X);
        p.y = (1.0f - p.y) * height * 0.5f + static_cast<float>(viewport->Y);
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}
