/*
 * Checks the vector and matrix helpers against hand-worked values: Vector3 members and free
 * functions, normalising and rounding thresholds, direction angles, a cubic solver, BoundingBox
 * corner order, and the Matrix4 builders and transforms. A matrix is 16 floats in row order with
 * the translation in the last row, and points are row vectors, so in a product the left factor is
 * applied first. The pointer-taking functions return their output pointer. Several of them accept
 * an output that aliases an input, and they return null without writing when a required pointer is
 * null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTolerance = 1e-4f;

void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Element i is row i / 4, column i % 4, matching the row-major layout that At(row, column) reads.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, float tolerance = kTolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "row " << i / 4 << " column " << i % 4;
    }
}

// Values are copied in row order into m, so the first four numbers form row 0.
Matrix4 MakeMatrix(std::initializer_list<float> values) {
    Matrix4 m;
    std::copy(values.begin(), values.end(), m.m);
    return m;
}

// Straightforward product used as the reference for the aliasing cases.
Matrix4 ReferenceProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // out(i, j) is the sum over k of a(i, k) times b(k, j), with no aliasing possible
                // because out is a local.
                sum += a.At(i, k) * b.At(k, j);
            }
            out.At(i, j) = sum;
        }
    }
    return out;
}

// kA's rows are arithmetic progressions and therefore linearly dependent, so it is singular; kB
// has determinant 16, as the inverse test checks.
const Matrix4 kA = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const Matrix4 kB = MakeMatrix({2, 0, 1, 0, -1, 3, 0, 1, 0, 1, 4, -2, 1, 0, 0, 1});

// ---- Vector3 and the free vector functions ------------------------------------------------

TEST(Vector3, MemberOperations) {
    // The non-InPlace forms return new vectors and leave v alone, which is why v still equals (1,
    // 2, 3) at the Equals check.
    Vector3 v(1, 2, 3);
    const Vector3 w(4, -5, 6);
    ExpectVectorNear(v.Add(w), {5, -3, 9});
    ExpectVectorNear(v.Subtract(w), {-3, 7, -3});
    ExpectVectorNear(v.Negate(), {-1, -2, -3});
    ExpectVectorNear(v.MultiplyByScalar(2), {2, 4, 6});
    ExpectVectorNear(MultiplyScalarVector3(2, v), {2, 4, 6});
    ExpectVectorNear(v.Divide(4), {0.25f, 0.5f, 0.75f});
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Length(), 5.0f);
    EXPECT_TRUE(v.Equals(Vector3(1, 2, 3)));
    // Equals is strict enough that a difference of 0.0001 in one component already makes it false.
    EXPECT_FALSE(v.Equals(Vector3(1, 2, 3.0001f)));

    // The InPlace forms return *this, so they chain: (5, -3, 9) minus (4, -5, 6) is (1, 2, 3),
    // times 2 is (2, 4, 6), divided by 4 is (0.5, 1, 1.5).
    EXPECT_EQ(&v.AddInPlace(w), &v);
    ExpectVectorNear(v, {5, -3, 9});
    v.SubtractInPlace(w).ScaleInPlace(2).DivideInPlace(4);
    ExpectVectorNear(v, {0.5f, 1, 1.5f});
}

TEST(Vector3, DivisionByZeroGivesInfinities) {
    // z is 0 / 0, which is NaN rather than infinite, so only x and y are checked.
    const Vector3 v = Vector3(1, -1, 0).Divide(0);
    EXPECT_TRUE(std::isinf(v.x));
    EXPECT_TRUE(std::isinf(v.y));
}

TEST(Vector3, FreeFunctions) {
    const Vector3 a(1, 0, 0);
    const Vector3 b(0, 1, 0);
    ExpectVectorNear(CrossProduct(a, b), {0, 0, 1});
    // (1, 2, 3) x (4, 5, 6) is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    ExpectVectorNear(CrossProduct(Vector3(1, 2, 3), Vector3(4, 5, 6)), {-3, 6, -3});
    EXPECT_FLOAT_EQ(DotProduct(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_FLOAT_EQ(VectorLengthSquared(Vector3(1, 2, 2)), 9.0f);
    EXPECT_FLOAT_EQ(VectorLength(Vector3(1, 2, 2)), 3.0f);
}

// Lengths up to 1e-5 come out as zero while 2e-5 is normalised, and a NaN component also gives
// zero, which the isnan check confirms.
TEST(NormalizeVector, ShortVectorsBecomeZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vector3 input;
        Vector3 expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},   {{0.000001f, 0, 0}, {0, 0, 0}}, {{0, 0.00001f, 0}, {0, 0, 0}},
        {{nan, 0, 0}, {0, 0, 0}}, {{0, 0.00002f, 0}, {0, 1, 0}},  {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -7}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        const Vector3 result = NormalizeVector(c.input);
        ExpectVectorNear(result, c.expected, 1e-6f);
        EXPECT_FALSE(std::isnan(result.x));
    }
}

// Halves round toward positive infinity: 2.5 gives 3, while -2.5 gives -2 and -0.5 gives 0.
TEST(RoundToNearest, HalvesGoUp) {
    const struct {
        float input;
        float expected;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-2.6f, -3}, {2.4f, 2},   {-0.5f, 0},
                 {0, 0},    {7, 7},      {-7, -7},    {1e9f, 1e9f}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToNearest(c.input), c.expected) << c.input;
    }
}

// Angles run counter-clockwise from +x in the x-y plane; zero and tiny vectors give 0.
TEST(DirectionAngle, Table) {
    const struct {
        Vector3 v;
        float expected;
    } cases[] = {
        {{1, 0, 0}, 0},
        {{0, 1, 0}, kPi / 2},
        {{-1, 0, 0}, kPi},
        {{0, -1, 0}, 3 * kPi / 2},
        {{1, 1, 0}, kPi / 4},
        {{-1, 1, 0}, 3 * kPi / 4},
        {{-1, -1, 0}, 5 * kPi / 4},
        {{1, -1, 0}, 7 * kPi / 4},
        {{1, 2, 0}, std::atan2(2.0f, 1.0f)},
        {{-2, -1, 0}, kPi + std::atan2(1.0f, 2.0f)},
        {{0, 0, 0}, 0},
        {{0.000005f, 0, 0}, 0},
        {{1, 0, 1}, kPi / 4},  // z counts in the length
    };
    // Besides the expected value, each angle must lie in [0, 2 pi), so no negative angles come
    // back.
    for (const auto& c : cases) {
        const float angle = DirectionAngle(c.v);
        EXPECT_NEAR(angle, c.expected, 1e-4f) << c.v.x << ", " << c.v.y << ", " << c.v.z;
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 2 * kPi);
    }
}

// The cubic is x^3 + a x^2 + b x + c = 0; for example, (x-1)(x-2)(x-3) expands to x^3 - 6x^2 + 11x
// - 6, giving a = -6, b = 11, c = -6. With one real root, roots[1] and roots[2] hold the pair's
// real part and imaginary size; with a repeated root, roots[0] is the simple root and roots[1] the
// repeated one.
TEST(SolveCubic, Table) {
    const struct {
        double a, b, c;
        int32_t count;
        std::vector<double> expected;  // the real roots for 3; roots[0..2] as returned otherwise
    } cases[] = {
        {-6, 11, -6, 3, {1, 2, 3}},              // (x-1)(x-2)(x-3)
        {0, -7, 6, 3, {-3, 1, 2}},               // (x+3)(x-1)(x-2)
        {0, 0, -8, 1, {2, -1, std::sqrt(3.0)}},  // one real root, the pair -1 +- i sqrt(3)
        {0, -3, 2, 2, {-2, 1, 0}},               // (x-1)^2 (x+2): the pair coincides
        {0, 0, 0, 2, {0, 0, 0}},                 // triple root
    };
    for (const auto& c : cases) {
        double roots[3] = {};
        ASSERT_EQ(SolveCubic(roots, c.a, c.b, c.c), c.count) << c.a << " " << c.b << " " << c.c;
        std::vector<double> got(roots, roots + 3);
        // Only the three-real-root case is sorted, since the test fixes no order for three roots;
        // the other counts are compared by position.
        if (c.count == 3) {
            std::sort(got.begin(), got.end());
        }
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.a << " " << c.b << " " << c.c << " #" << i;
        }
    }
}

// A null roots array is reported with -1 instead of a root count.
TEST(SolveCubic, NullOutputGivesMinusOne) {
    EXPECT_EQ(SolveCubic(nullptr, -6, 11, -6), -1);
}

// ---- BoundingBox ----------------------------------------------------------------------

void ExpectBox(const BoundingBox& box, const Vector3& lo, const Vector3& hi) {
    // The expected corner order is the lo-y face and then the hi-y face, each walking (lo x, lo
    // z), (lo x, hi z), (hi x, hi z), (hi x, lo z).
    const Vector3 expected[8] = {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                 {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z},
                                 {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(box.corners[i].Equals(expected[i])) << "corner " << i;
    }
}

// A default box has all eight corners at the origin.
TEST(BoundingBox, StartsCleared) {
    ExpectBox(BoundingBox{}, {0, 0, 0}, {0, 0, 0});
}

// The points span x 1 to 2, y 1.125 to 2 and z 1.5 to 2, yet the minimum stays at the origin,
// because the cleared box's own corners take part in the merge.
TEST(BoundingBox, MergeIntoClearedBoxKeepsTheOrigin) {
    BoundingBox box;
    Vector3 points[8];
    for (int i = 0; i < 8; ++i) {
        points[i] = {1.0f + 0.125f * static_cast<float>(i), 2.0f - 0.125f * static_cast<float>(i), 1.5f};
    }
    points[3] = {2, 2, 2};
    box.MergeCorners(points);
    ExpectBox(box, {0, 0, 0}, {2, 2, 2});
}

// Starting from the box from -1 to 1, the points push max x to 5, min y to -3 and min z to -2,
// while z 0.5 lies inside; the corners are then rewritten in ExpectBox's order.
TEST(BoundingBox, MergeGrowsBothWaysAndRewritesCornerOrder) {
    BoundingBox box;
    box.SetMinMax({-1, -1, -1}, {1, 1, 1});
    Vector3 points[8] = {{0, 0, 0}, {5, 0, 0}, {0, -3, 0}, {0, 0, 0.5f},
                         {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  {0, 0, -2}};
    box.MergeCorners(points);
    ExpectBox(box, {-1, -3, -2}, {5, 1, 1});
    EXPECT_TRUE(box.Min().Equals(Vector3(-1, -3, -2)));
    EXPECT_TRUE(box.Max().Equals(Vector3(5, 1, 1)));
}

TEST(BoundingBox, MergeOfNullChangesNothingAndClearResets) {
    BoundingBox box;
    box.SetMinMax({-1, -2, -3}, {4, 5, 6});
    // A null point array leaves the box as it was, and Clear brings it back to the origin.
    box.MergeCorners(nullptr);
    ExpectBox(box, {-1, -2, -3}, {4, 5, 6});
    box.Clear();
    ExpectBox(box, {0, 0, 0}, {0, 0, 0});
}

// ---- Matrix library -------------------------------------------------------------------

TEST(MatrixMultiply, ProductAndEveryAliasing) {
    // Every aliasing of the output with an input must still give the true product, so the result
    // cannot be written element by element straight into an input.
    const Matrix4 expected = ReferenceProduct(kA, kB);

    Matrix4 out;
    EXPECT_EQ(MatrixMultiply(&out, &kA, &kB), &out);
    ExpectMatrixNear(out, expected);

    Matrix4 a = kA;
    EXPECT_EQ(MatrixMultiply(&a, &a, &kB), &a);
    ExpectMatrixNear(a, expected);

    Matrix4 b = kB;
    EXPECT_EQ(MatrixMultiply(&b, &kA, &b), &b);
    ExpectMatrixNear(b, expected);

    Matrix4 both = kA;
    EXPECT_EQ(MatrixMultiply(&both, &both, &both), &both);
    ExpectMatrixNear(both, ReferenceProduct(kA, kA));
}

// Multiply returns a new matrix, while MultiplyInPlace stores the product in m and returns m
// itself.
TEST(MatrixMultiply, MemberForms) {
    ExpectMatrixNear(kA.Multiply(kB), ReferenceProduct(kA, kB));
    Matrix4 m = kA;
    EXPECT_EQ(&m.MultiplyInPlace(kB), &m);
    ExpectMatrixNear(m, ReferenceProduct(kA, kB));
}

// (1, 1, 1) is scaled to (2, 2, 2) and then moved to (12, 2, 2); the other order would give (22,
// 2, 2).
TEST(MatrixMultiply, RowVectorsApplyTheLeftFactorFirst) {
    Matrix4 scale;
    Matrix4 move;
    MatrixScaling(&scale, 2, 2, 2);
    MatrixTranslation(&move, 10, 0, 0);
    const Matrix4 scaleThenMove = scale.Multiply(move);
    Vector3 p(1, 1, 1);
    Vec3TransformCoord(&p, &p, &scaleThenMove);
    ExpectVectorNear(p, {12, 2, 2});
}

// A singular input returns null and sets det to 0 but leaves out untouched, which the zero
// tolerance checks.
TEST(MatrixInverse, SingularMatrixFailsAndLeavesOutputAlone) {
    const Matrix4 zero;
    Matrix4 out = kA;
    float det = 99.0f;
    EXPECT_EQ(MatrixInverse(&out, &det, &zero), nullptr);
    EXPECT_EQ(det, 0.0f);
    ExpectMatrixNear(out, kA, 0.0f);

    // kA has linearly dependent rows.
    det = 99.0f;
    EXPECT_EQ(MatrixInverse(&out, &det, &kA), nullptr);
    // kA's determinant is only near 0 after float rounding, hence the 1e-3 tolerance.
    EXPECT_NEAR(det, 0.0f, 1e-3f);
    ExpectMatrixNear(out, kA, 0.0f);
}

TEST(MatrixInverse, InverseTimesMatrixIsIdentityAlsoInPlace) {
    Matrix4 identity;
    MatrixIdentity(&identity);

    Matrix4 inverse;
    float det = 0.0f;
    // The inverse must work on both sides of kB, and inverting in place with a null det pointer
    // must give the same result.
    ASSERT_EQ(MatrixInverse(&inverse, &det, &kB), &inverse);
    EXPECT_NEAR(det, 16.0f, 1e-4f);
    ExpectMatrixNear(kB.Multiply(inverse), identity);
    ExpectMatrixNear(inverse.Multiply(kB), identity);

    Matrix4 inPlace = kB;
    ASSERT_EQ(MatrixInverse(&inPlace, nullptr, &inPlace), &inPlace);
    ExpectMatrixNear(inPlace, inverse, 1e-6f);
}

// The determinant of the scaling is 2 * 3 * 4 = 24, and its inverse scales by the reciprocals.
TEST(MatrixInverse, DeterminantOfScaling) {
    Matrix4 scale;
    MatrixScaling(&scale, 2, 3, 4);
    Matrix4 inverse;
    float det = 0.0f;
    ASSERT_NE(MatrixInverse(&inverse, &det, &scale), nullptr);
    EXPECT_FLOAT_EQ(det, 24.0f);
    Matrix4 expected;
    MatrixScaling(&expected, 0.5f, 1.0f / 3.0f, 0.25f);
    ExpectMatrixNear(inverse, expected, 1e-6f);
}

TEST(MatrixBuilders, ScalingAndTranslationLayout) {
    Matrix4 m;
    MatrixScaling(&m, 2, 3, 4);
    ExpectMatrixNear(m, MakeMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), 0.0f);
    MatrixTranslation(&m, 5, 6, 7);
    // The translation sits in row 3, elements 12 to 14, as At(3, 0) and At(3, 2) confirm.
    ExpectMatrixNear(m, MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}), 0.0f);
    EXPECT_EQ(m.At(3, 0), 5.0f);
    EXPECT_EQ(m.At(3, 2), 7.0f);
}

TEST(MatrixBuilders, RotationsTurnAxesTheRightWay) {
    Matrix4 rx;
    Matrix4 ry;
    Matrix4 rz;
    // A quarter turn about X takes +y to +z, about Y takes +z to +x, and about Z takes +x to +y;
    // each matrix leaves its own axis fixed.
    MatrixRotationX(&rx, kPi / 2);
    MatrixRotationY(&ry, kPi / 2);
    MatrixRotationZ(&rz, kPi / 2);
    const struct {
        const Matrix4* m;
        Vector3 input;
        Vector3 expected;
    } cases[] = {
        {&rx, {0, 1, 0}, {0, 0, 1}}, {&rx, {0, 0, 1}, {0, -1, 0}}, {&rx, {1, 0, 0}, {1, 0, 0}},
        {&ry, {0, 0, 1}, {1, 0, 0}}, {&ry, {1, 0, 0}, {0, 0, -1}}, {&ry, {0, 1, 0}, {0, 1, 0}},
        {&rz, {1, 0, 0}, {0, 1, 0}}, {&rz, {0, 1, 0}, {-1, 0, 0}}, {&rz, {0, 0, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        Vector3 out;
        Vec3TransformCoord(&out, &c.input, c.m);
        ExpectVectorNear(out, c.expected, 1e-6f);
    }
}

TEST(MatrixBuilders, PerspectiveFovRH) {
    Matrix4 m;
    ASSERT_EQ(MatrixPerspectiveFovRH(&m, kPi / 4, 4.0f / 3.0f, 2.0f, 10000.0f), &m);
    // The y scale is cot(pi / 8) = 2.41421, and the x scale is that over 4/3, which is 1.81066.
    // 10000 / (2 - 10000) is -1.0002 and 2 * 10000 / (2 - 10000) is -2.0004. The -1 copies -z into
    // w.
    ExpectMatrixNear(
        m, MakeMatrix({1.81066f, 0, 0, 0, 0, 2.41421f, 0, 0, 0, 0, -1.0002f, -1, 0, 0, -2.0004f, 0}), 1e-4f);
}

TEST(MatrixBuilders, LookAtRHAndLH) {
    const Vector3 eye(0, 0, -100);
    const Vector3 at(0, 0, 0);
    const Vector3 up(0, 1, 0);
    Matrix4 m;
    ASSERT_EQ(MatrixLookAtRH(&m, &eye, &at, &up), &m);
    // For RH the z axis is eye minus at, (0, 0, -1), and x is up cross z, (-1, 0, 0); the
    // translation row is minus each axis dotted with the eye, so only z gives -(100).
    ExpectMatrixNear(m, MakeMatrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -100, 1}), 1e-6f);

    ASSERT_EQ(MatrixLookAtLH(&m, &eye, &at, &up), &m);
    // For LH the z axis is at minus eye, (0, 0, 1), x becomes (1, 0, 0), and the z translation
    // flips to 100.
    ExpectMatrixNear(m, MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1}), 1e-6f);

    // The eye lands at the view-space origin from any position.
    const Vector3 eye2(3, 7, -5);
    const Vector3 at2(-2, 1, 4);
    MatrixLookAtRH(&m, &eye2, &at2, &up);
    Vector3 p;
    Vec3TransformCoord(&p, &eye2, &m);
    ExpectVectorNear(p, {0, 0, 0});
    Vec3TransformCoord(&p, &at2, &m);
    EXPECT_NEAR(p.x, 0, kTolerance);
    EXPECT_NEAR(p.y, 0, kTolerance);
    EXPECT_LT(p.z, 0.0f);  // right-handed: the target lies along -z
}

TEST(MatrixBuilders, DegenerateLookAtGivesZeroAxes) {
    const Vector3 eye(1, 2, 3);
    const Vector3 up(0, 1, 0);
    Matrix4 m = kA;
    // With eye equal to target the view axis has zero length and normalises to zero, so every axis
    // and the translation are zero and only the last element is 1, overwriting all of kA.
    ASSERT_EQ(MatrixLookAtRH(&m, &eye, &eye, &up), &m);
    ExpectMatrixNear(m, MakeMatrix({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 0.0f);

    const Vector3 above(1, 10, 3);  // up parallel to the view direction
    // With up parallel to the view direction the x axis is a zero cross product and so is y, while
    // the z column stays finite.
    ASSERT_EQ(MatrixLookAtLH(&m, &eye, &above, &up), &m);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m.At(row, 0), 0.0f);
        EXPECT_EQ(m.At(row, 1), 0.0f);
        EXPECT_FALSE(std::isnan(m.At(row, 2)));
    }
}

TEST(Vec3Normalize, Thresholds) {
    const struct {
        Vector3 input;
        Vector3 expected;
    } cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0.000001f, 0, 0}, {0, 0, 0}},            // squared length 1e-12: at most 1e-10
        {{0.00002f, 0, 0}, {1, 0, 0}},             // squared length 4e-10: normalised
        {{1.0000025f, 0, 0}, {1.0000025f, 0, 0}},  // squared length 1.000005: left as it is
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        // out starts at 9s so that the zero results show the function writes every component.
        Vector3 out(9, 9, 9);
        ASSERT_EQ(Vec3Normalize(&out, &c.input), &out);
        ExpectVectorNear(out, c.expected, 1e-7f);
        Vector3 inPlace = c.input;
        ASSERT_EQ(Vec3Normalize(&inPlace, &inPlace), &inPlace);
        ExpectVectorNear(inPlace, c.expected, 1e-7f);
    }
    // Exact equality shows a near-unit vector is returned without any division.
    const Vector3 nearlyUnit(1.0000025f, 0, 0);
    Vector3 out;
    Vec3Normalize(&out, &nearlyUnit);
    EXPECT_EQ(out.x, nearlyUnit.x);
}

TEST(Vec3Transform, AllFourComponents) {
    Matrix4 m;
    MatrixTranslation(&m, 1, 2, 3);
    m.At(2, 3) = 0.5f;  // w picks up half of z
    const Vector3 v(4, 5, 6);
    Vector4 out;
    // w is 6 * 0.5 + 1 = 4 and the translation gives (5, 7, 9); dividing by 4 then gives x 1.25
    // and w 1.
    ASSERT_EQ(Vec3Transform(&out, &v, &m), &out);
    EXPECT_FLOAT_EQ(out.x, 5);
    EXPECT_FLOAT_EQ(out.y, 7);
    EXPECT_FLOAT_EQ(out.z, 9);
    EXPECT_FLOAT_EQ(out.w, 4);
    out.DivideInPlace(4);
    EXPECT_FLOAT_EQ(out.x, 1.25f);
    EXPECT_FLOAT_EQ(out.w, 1);
}

TEST(Vec3TransformCoord, DividesByWOnlyAwayFromOne) {
    Matrix4 m;
    MatrixIdentity(&m);
    m.At(3, 3) = 2.0f;
    Vector3 v(2, 4, 6);
    ASSERT_EQ(Vec3TransformCoord(&v, &v, &m), &v);
    // With w 2 the point (2, 4, 6) is divided down to (1, 2, 3).
    ExpectVectorNear(v, {1, 2, 3}, 0.0f);

    // A w of 1.000005 is treated as 1: no division happens, so the outputs match the inputs
    // exactly.
    m.At(3, 3) = 1.000005f;
    Vector3 out;
    const Vector3 input(2, 4, 6);
    Vec3TransformCoord(&out, &input, &m);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 6.0f);
}

TEST(Vec3Project, WithoutMatricesMapsIntoTheViewport) {
    const Viewport viewport{0, 0, 800, 600, 0.0f, 1.0f};
    const Vector3 v(0, 0, 0.5f);
    Vector3 out;
    ASSERT_EQ(Vec3Project(&out, &v, &viewport, nullptr, nullptr, nullptr), &out);
    // Without matrices, x is X + (1 + v.x) * Width / 2, y is Y + (1 - v.y) * Height / 2, and z
    // maps into [MinZ, MaxZ]. So (0, 0, 0.5) lands at (400, 300, 0.5), and (-1, 1, 1) in the
    // offset viewport lands at (10, 20, 0.5 + 1 * 0.5).
    ExpectVectorNear(out, {400, 300, 0.5f}, 0.0f);

    const Viewport offset{10, 20, 200, 100, 0.5f, 1.0f};
    const Vector3 corner(-1, 1, 1);
    Vec3Project(&out, &corner, &offset, nullptr, nullptr, nullptr);
    ExpectVectorNear(out, {10, 20, 1}, 0.0f);

    // With no viewport either, the point comes back unchanged.
    Vec3Project(&out, &corner, nullptr, nullptr, nullptr, nullptr);
    ExpectVectorNear(out, corner, 0.0f);
}

TEST(Vec3Project, ThroughCameraMatrices) {
    const Vector3 eye(0, 0, -100);
    const Vector3 at(0, 0, 0);
    const Vector3 up(0, 1, 0);
    Matrix4 view;
    Matrix4 projection;
    Matrix4 world;
    MatrixLookAtRH(&view, &eye, &at, &up);
    MatrixPerspectiveFovRH(&projection, kPi / 4, 4.0f / 3.0f, 2.0f, 10000.0f);
    MatrixTranslation(&world, 0, 50, 0);
    const Viewport viewport{0, 0, 800, 600, 0.0f, 1.0f};

    // The world matrix lifts the point by 50, half-way to the top of a 45-degree view at 100.
    const Vector3 origin(0, 0, 0);
    Vector3 out;
    ASSERT_EQ(Vec3Project(&out, &origin, &viewport, &projection, &view, &world), &out);
    // halfHeight is 100 * tan(pi / 8), about 41.42, so the expected y is 300 - 300 * 50 / 41.42,
    // about -62.1.
    const float halfHeight = 100.0f * std::tan(kPi / 8);
    EXPECT_NEAR(out.x, 400.0f, 1e-3f);
    EXPECT_NEAR(out.y, 300.0f - 300.0f * 50.0f / halfHeight, 1e-2f);
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);

    // Without the world matrix the target is the centre of the screen.
    ASSERT_EQ(Vec3Project(&out, &origin, &viewport, &projection, &view, nullptr), &out);
    EXPECT_NEAR(out.x, 400.0f, 1e-3f);
    EXPECT_NEAR(out.y, 300.0f, 1e-3f);
}

// Each call below lacks one required pointer; all must return null, det must keep its 5, and m, v
// and v4 must not be written.
TEST(MatrixLibrary, NullPointersGiveNullAndNoWrite) {
    Matrix4 m;
    MatrixIdentity(&m);
    const Matrix4 before = m;
    Vector3 v(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    float det = 5.0f;
    const Viewport viewport{0, 0, 800, 600, 0.0f, 1.0f};

    EXPECT_EQ(MatrixIdentity(nullptr), nullptr);
    EXPECT_EQ(MatrixMultiply(nullptr, &m, &m), nullptr);
    EXPECT_EQ(MatrixMultiply(&m, nullptr, &before), nullptr);
    EXPECT_EQ(MatrixMultiply(&m, &before, nullptr), nullptr);
    EXPECT_EQ(MatrixInverse(nullptr, &det, &m), nullptr);
    EXPECT_EQ(MatrixInverse(&m, &det, nullptr), nullptr);
    EXPECT_EQ(det, 5.0f);
    EXPECT_EQ(MatrixScaling(nullptr, 1, 2, 3), nullptr);
    EXPECT_EQ(MatrixTranslation(nullptr, 1, 2, 3), nullptr);
    EXPECT_EQ(MatrixRotationX(nullptr, 1), nullptr);
    EXPECT_EQ(MatrixRotationY(nullptr, 1), nullptr);
    EXPECT_EQ(MatrixRotationZ(nullptr, 1), nullptr);
    EXPECT_EQ(MatrixPerspectiveFovRH(nullptr, 1, 1, 1, 2), nullptr);
    EXPECT_EQ(MatrixLookAtRH(nullptr, &v, &v, &v), nullptr);
    EXPECT_EQ(MatrixLookAtRH(&m, nullptr, &v, &v), nullptr);
    EXPECT_EQ(MatrixLookAtRH(&m, &v, nullptr, &v), nullptr);
    EXPECT_EQ(MatrixLookAtRH(&m, &v, &v, nullptr), nullptr);
    EXPECT_EQ(MatrixLookAtLH(nullptr, &v, &v, &v), nullptr);
    EXPECT_EQ(MatrixLookAtLH(&m, &v, nullptr, &v), nullptr);
    EXPECT_EQ(Vec3Transform(nullptr, &v, &m), nullptr);
    EXPECT_EQ(Vec3Transform(&v4, nullptr, &m), nullptr);
    EXPECT_EQ(Vec3Transform(&v4, &v, nullptr), nullptr);
    EXPECT_EQ(Vec3TransformCoord(nullptr, &v, &m), nullptr);
    EXPECT_EQ(Vec3TransformCoord(&v, &v, nullptr), nullptr);
    EXPECT_EQ(Vec3Normalize(nullptr, &v), nullptr);
    EXPECT_EQ(Vec3Normalize(&v, nullptr), nullptr);
    EXPECT_EQ(CrossVector3(nullptr, &v, &v), nullptr);
    EXPECT_EQ(CrossVector3(&v, nullptr, &v), nullptr);
    EXPECT_EQ(Vec3Project(nullptr, &v, &viewport, &m, &m, &m), nullptr);
    EXPECT_EQ(Vec3Project(&v, nullptr, &viewport, &m, &m, &m), nullptr);

    ExpectMatrixNear(m, before, 0.0f);
    ExpectVectorNear(v, {1, 2, 3}, 0.0f);
    EXPECT_EQ(v4.w, 4.0f);
}

TEST(CrossVector3, OutputMayBeAnInput) {
    Vector3 a(1, 2, 3);
    const Vector3 b(4, 5, 6);
    // The product is correct even though the output is also the first input.
    ASSERT_EQ(CrossVector3(&a, &a, &b), &a);
    ExpectVectorNear(a, {-3, 6, -3}, 0.0f);
}

}  // namespace
