/*
 * Checks the D3DX math functions against values worked out by hand and against each other, for
 * example a quaternion turned into a matrix versus the matrix built directly. Vectors are rows
 * multiplied from the left, so in a product the left matrix acts first and translation sits in the
 * fourth row. Small helpers wrap the pointer-based calls so that results can be used by value, and
 * the Near helpers compare within a tolerance and print both sides. Exact comparison is kept for
 * results that should carry no rounding, for untouched outputs and for two routes that must agree
 * bit for bit. The projection tests share one fixture with a viewport and three matrices.
 */
#include "base/math/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <ostream>

#include "base/math/d3dx_print.h"

namespace d3dx_math_test {

namespace {

// Absolute, not relative: it applies to each component whatever its size, so tests with more
// rounding pass a wider value.
constexpr float kTol = 1e-5f;
constexpr float kHalfPi = D3DX_PI / 2.0f;

::testing::AssertionResult VecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want,
                                   float tol = kTol) {
    // A NaN component makes its comparison false, so it ends in the failure below.
    if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol &&
        std::abs(got.z - want.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(got) << " is not " << ::testing::PrintToString(want);
}

::testing::AssertionResult MatNear(const D3DXMATRIX& got, const D3DXMATRIX& want,
                                   float tol = kTol) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Written as a negated <= so that NaN counts as a mismatch; a plain > would let it
            // pass. The failure message names the element counting from 1, so i = 3, j = 0 prints
            // _41.
            if (!(std::abs(got.m[i][j] - want.m[i][j]) <= tol)) {
                return ::testing::AssertionFailure()
                       << ::testing::PrintToString(got) << " is not "
                       << ::testing::PrintToString(want) << " at _" << i + 1 << j + 1;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Address of a temporary, alive until the end of the full expression.
template <typename T>
const T* P(const T& v) {
    // The D3DX calls take pointers, and & cannot be applied to a temporary directly. Use the
    // result only inside the same expression; storing it would leave a dangling pointer.
    return &v;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    // The call returns its output pointer, so dereferencing it copies the local matrix before it
    // goes out of scope.
    return *D3DXMatrixIdentity(&m);
}

D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    // Treats v as a point with w = 1 and divides the result by the transformed w, so projective
    // matrices work too.
    return *D3DXVec3TransformCoord(&r, &v, &m);
}

// A general affine matrix: scale, turn about a slanted axis, then move.
D3DXMATRIX SampleAffine() {
    D3DXMATRIX s, r, t;
    const D3DXVECTOR3 axis(1.0f, 2.0f, -0.5f);
    D3DXMatrixScaling(&s, 2.0f, 0.5f, 3.0f);
    D3DXMatrixRotationAxis(&r, &axis, 0.7f);
    D3DXMatrixTranslation(&t, 4.0f, -1.0f, 2.5f);
    // Translation comes last, so the fourth row is exactly (4, -1, 2.5, 1), unscaled and unturned.
    return s * r * t;
}

TEST(MatrixLayout, NamedElementsAndRowsShareStorage) {
    // The sixteen values fill the matrix row by row: _23 is m[1][2], flat index 1 * 4 + 2 = 6,
    // which holds 7.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m._23, 7.0f);
    EXPECT_EQ(m.m[1][2], 7.0f);
    EXPECT_EQ(m(3, 0), 13.0f);
    const float* f = m;
    EXPECT_EQ(f[4], 5.0f);
    EXPECT_EQ(f[15], 16.0f);
    m.m[3][1] = -1.0f;
    EXPECT_EQ(m._42, -1.0f);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 7.0f, 8.0f, 9.0f);
    // The offsets stand in the fourth row and the fourth column stays clear, as row vectors need.
    EXPECT_EQ(t._41, 7.0f);
    EXPECT_EQ(t._42, 8.0f);
    EXPECT_EQ(t._43, 9.0f);
    EXPECT_EQ(t._14, 0.0f);
}

TEST(MatrixProduct, LeftFactorAppliesFirst) {
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 1.0f, 0.0f, 0.0f);
    D3DXMatrixScaling(&s, 2.0f, 2.0f, 2.0f);
    const D3DXVECTOR3 v(1.0f, 0.0f, 0.0f);
    // Moving first gives (1 + 1) * 2 = 4; scaling first gives 1 * 2 + 1 = 3.
    EXPECT_TRUE(VecNear(Coord(v, t * s), {4.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VecNear(Coord(v, s * t), {3.0f, 0.0f, 0.0f}));

    D3DXMATRIX product;
    EXPECT_EQ(D3DXMatrixMultiply(&product, &t, &s), &product);
    EXPECT_EQ(product, t * s);
    // The output may be an input.
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(t, product);
}

TEST(MatrixRotation, TurnsClockwiseLookingDownTheAxis) {
    struct Case {
        // The three axis functions share one signature, so a plain function pointer covers them
        // all.
        D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
        D3DXVECTOR3 from, to;
    };
    const Case cases[] = {
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        c.rotate(&m, kHalfPi);
        EXPECT_TRUE(VecNear(Coord(c.from, m), c.to));
        // Turning back by the negative angle must restore the start, which also pins down the sign
        // convention.
        c.rotate(&m, -kHalfPi);
        EXPECT_TRUE(VecNear(Coord(c.to, m), c.from));
    }
}

TEST(MatrixRotation, AxisRotationMatchesTheAxisMatrices) {
    const float angle = 0.83f;
    D3DXMATRIX want, got;
    // Lengths 3, 0.5 and 1 show that the axis is normalized and does not scale the result.
    const D3DXVECTOR3 x(3.0f, 0.0f, 0.0f), y(0.0f, 0.5f, 0.0f), z(0.0f, 0.0f, 1.0f);
    // The two calls write to different matrices, so the order in which the arguments are evaluated
    // does not matter.
    EXPECT_TRUE(
        MatNear(*D3DXMatrixRotationAxis(&got, &x, angle), *D3DXMatrixRotationX(&want, angle)));
    EXPECT_TRUE(
        MatNear(*D3DXMatrixRotationAxis(&got, &y, angle), *D3DXMatrixRotationY(&want, angle)));
    EXPECT_TRUE(
        MatNear(*D3DXMatrixRotationAxis(&got, &z, angle), *D3DXMatrixRotationZ(&want, angle)));

    // A slanted axis stays where it is; a perpendicular vector turns by the angle.
    const D3DXVECTOR3 axis(1.0f, 1.0f, 0.0f);
    D3DXMatrixRotationAxis(&got, &axis, kHalfPi);
    EXPECT_TRUE(VecNear(Coord(axis, got), axis));
    const D3DXVECTOR3 side(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 turned = Coord(side, got);
    EXPECT_NEAR(D3DXVec3Dot(&turned, &side), 0.0f, kTol);
    EXPECT_NEAR(D3DXVec3Length(&turned), 1.0f, kTol);
}

TEST(MatrixRotation, ZeroAxisGivesTheIdentity) {
    const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
    D3DXMATRIX m;
    // The angle is not zero on purpose: using it with a zero axis would leave cos(1), about 0.54,
    // on the diagonal instead of 1.
    D3DXMatrixRotationAxis(&m, &none, 1.0f);
    EXPECT_EQ(m, Identity());
}

TEST(MatrixRotation, YawPitchRollRollsThenPitchesThenYaws) {
    D3DXMATRIX r, p, y, got;
    D3DXMatrixRotationZ(&r, 0.3f);
    D3DXMatrixRotationX(&p, -0.4f);
    D3DXMatrixRotationY(&y, 1.1f);
    // Arguments come as yaw, pitch, roll, while the matrices apply in the opposite order: roll
    // about z, pitch about x, yaw about y.
    D3DXMatrixRotationYawPitchRoll(&got, 1.1f, -0.4f, 0.3f);
    EXPECT_TRUE(MatNear(got, r * p * y));
}

TEST(MatrixInverse, RoundTripsAndReportsTheDeterminant) {
    const D3DXMATRIX m = SampleAffine();
    D3DXMATRIX inv;
    float det = 0.0f;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_NEAR(det, 3.0f, 1e-4f);  // scale 2 * 0.5 * 3; rotations keep volume
    // Both orders are checked, as an inverse has to work from either side.
    EXPECT_TRUE(MatNear(m * inv, Identity()));
    EXPECT_TRUE(MatNear(inv * m, Identity()));

    // A projective matrix (nonzero fourth column) too.
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, 0.9f, 1.5f, 0.5f, 50.0f);
    const D3DXMATRIX pm = m * proj;
    // The determinant pointer is optional and may be null.
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &pm), nullptr);
    EXPECT_TRUE(MatNear(pm * inv, Identity(), 1e-4f));
    // In place.
    D3DXMATRIX same = pm;
    // Input and output are the same object here, so the function must not overwrite elements that
    // it still has to read.
    D3DXMatrixInverse(&same, nullptr, &same);
    EXPECT_TRUE(MatNear(same, inv));
}

TEST(MatrixInverse, SingularMatrixGivesNullAndLeavesTheOutput) {
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1.0f, 0.0f, 1.0f);
    D3DXMATRIX out(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2);
    const D3DXMATRIX before = out;
    // Starts at a nonzero value so that the 0 expected below proves the determinant is written
    // even when the inverse fails.
    float det = 5.0f;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, before);
    EXPECT_EQ(D3DXMatrixDeterminant(&flat), 0.0f);
}

TEST(MatrixTranspose, SwapsRowsAndColumns) {
    const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(t, D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    D3DXMATRIX mt;
    D3DXMatrixMultiplyTranspose(&mt, &m, &t);
    D3DXMATRIX want;
    EXPECT_EQ(mt, *D3DXMatrixTranspose(&want, P(m * t)));
}

TEST(CameraMatrix, LookAtFromBehindTheOriginIsAMove) {
    const D3DXVECTOR3 eye(0.0f, 0.0f, -5.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    // The camera sits 5 behind the origin, so the origin lands at z = 5 in view space, which is
    // the fourth row's third value.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    EXPECT_TRUE(MatNear(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)));
}

TEST(CameraMatrix, LookAtAlongXPutsPlusZOnTheLeft) {
    // The up vector has length 3; the view axes must still come out with unit length.
    const D3DXVECTOR3 eye(2.0f, 0.0f, 0.0f), at(3.0f, 0.0f, 0.0f), up(0.0f, 3.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // x axis = up x z = (0, 0, -1), y axis = (0, 1, 0), z axis = (1, 0, 0).
    EXPECT_TRUE(MatNear(view, D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -2, 1)));
    // Relative to the eye this point is (1, 0, 0), one unit along the view direction, so it
    // becomes z = 1. The next one is (0, 0, 1) from the eye, and its dot product with the x axis
    // (0, 0, -1) gives -1.
    EXPECT_TRUE(VecNear(Coord({3.0f, 0.0f, 0.0f}, view), {0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(VecNear(Coord({2.0f, 0.0f, 1.0f}, view), {-1.0f, 0.0f, 0.0f}));
}

TEST(CameraMatrix, PerspectiveFovMapsNearAndFarToZeroAndOne) {
    D3DXMATRIX p;
    const float zn = 1.0f, zf = 11.0f;
    // The field of view is vertical: _22 = 1 / tan(45 degrees) = 1, and _11 is that divided by the
    // aspect ratio 2. For depth, _33 = 11 / (11 - 1) = 1.1.
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2.0f, zn, zf);
    EXPECT_NEAR(p._11, 0.5f, kTol);
    EXPECT_NEAR(p._22, 1.0f, kTol);
    EXPECT_NEAR(p._33, 1.1f, kTol);
    // Copies view-space z into w, so that the later division by w shrinks distant points.
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_NEAR(p._43, -zn * zf / (zf - zn), kTol);
    EXPECT_EQ(p._44, 0.0f);
    EXPECT_EQ(p._12, 0.0f);
    EXPECT_EQ(p._41, 0.0f);

    // At z = 1 the depth is (1.1 - 1.1) / 1 = 0, and at z = 11 it is (12.1 - 1.1) / 11 = 1.
    EXPECT_TRUE(VecNear(Coord({0.0f, 0.0f, zn}, p), {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VecNear(Coord({0.0f, 0.0f, zf}, p), {0.0f, 0.0f, 1.0f}));
    // 45 degrees up at any depth is the top edge.
    EXPECT_TRUE(VecNear(Coord({0.0f, 4.0f, 4.0f}, p), {0.0f, 1.0f, 1.1f - 1.1f / 4.0f}));
}

TEST(CameraMatrix, OrthoMapsTheBoxToClipSpace) {
    D3DXMATRIX o;
    D3DXMatrixOrthoLH(&o, 8.0f, 4.0f, 1.0f, 3.0f);
    // The box is 8 wide and 4 high around the axis, so x = 4 and y = -2 lie on its edges, and z =
    // 1 is the near plane.
    EXPECT_TRUE(VecNear(Coord({4.0f, -2.0f, 1.0f}, o), {1.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(VecNear(Coord({0.0f, 0.0f, 3.0f}, o), {0.0f, 0.0f, 1.0f}));

    // Argument order is left, right, bottom, top, near, far. The centre of this box, (20, 1), maps
    // to x = y = 0.
    D3DXMatrixOrthoOffCenterLH(&o, 10.0f, 30.0f, -4.0f, 6.0f, 2.0f, 4.0f);
    EXPECT_TRUE(VecNear(Coord({10.0f, -4.0f, 2.0f}, o), {-1.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(VecNear(Coord({30.0f, 6.0f, 4.0f}, o), {1.0f, 1.0f, 1.0f}));
}

TEST(VectorTransform, CoordDividesNormalIgnoresTranslation) {
    D3DXMATRIX m = SampleAffine();
    m._14 = 0.0f;
    m._44 = 2.0f;  // w of every point doubles
    const D3DXVECTOR3 v(1.0f, -2.0f, 0.5f);
    D3DXVECTOR4 full;
    D3DXVec3Transform(&full, &v, &m);
    const D3DXVECTOR3 c = Coord(v, m);
    EXPECT_NEAR(full.w, 2.0f, kTol);
    // Coord has to equal the full four-component result divided by its w of 2.
    EXPECT_TRUE(VecNear(c, {full.x / 2.0f, full.y / 2.0f, full.z / 2.0f}));

    D3DXVECTOR3 n;
    D3DXVec3TransformNormal(&n, &v, &m);
    // A normal is transformed with w = 0, so it equals the full result less the fourth row, with
    // no division.
    EXPECT_TRUE(VecNear(n, {full.x - m._41, full.y - m._42, full.z - m._43}));

    D3DXVECTOR4 v4(1.0f, -2.0f, 0.5f, 1.0f), r4;
    D3DXVec4Transform(&r4, &v4, &m);
    // A four-component vector with w = 1 takes the same sums as the three-component call, so the
    // match is exact.
    EXPECT_EQ(r4, full);

    const D3DXVECTOR2 v2(3.0f, 4.0f);
    D3DXVECTOR4 r2;
    // A two-component vector is taken as z = 0, w = 1.
    D3DXVec2Transform(&r2, &v2, &m);
    D3DXVECTOR3 v23(3.0f, 4.0f, 0.0f);
    D3DXVec3Transform(&full, &v23, &m);
    EXPECT_EQ(r2, full);
}

TEST(VectorTransform, PointAtInfinityGivesZeros) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, 1.0f, 1.0f, 1.0f, 10.0f);
    // With this matrix w equals z, which is 0 here. The result is zero in all components instead
    // of infinities from the division.
    EXPECT_EQ(Coord({1.0f, 1.0f, 0.0f}, p), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(VectorTransform, ArraysFollowTheirStrides) {
    // The position starts after one float and is followed by two more, so a wrong stride or start
    // would read or overwrite the 9s and 7s.
    struct Vertex {
        float pad;
        D3DXVECTOR3 pos;
        float tail[2];
    };
    Vertex in[3] = {{9, {1, 0, 0}, {7, 7}}, {9, {0, 1, 0}, {7, 7}}, {9, {0, 0, 1}, {7, 7}}};
    D3DXVECTOR3 out[3];
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1.0f, 2.0f, 3.0f);
    // Strides are in bytes and separate for output and input: packed vectors are written while
    // whole vertices are stepped over. The third point (0, 0, 1) moves by (1, 2, 3) to (1, 2, 4).
    D3DXVec3TransformCoordArray(out, sizeof(D3DXVECTOR3), &in[0].pos, sizeof(Vertex), &t, 3);
    EXPECT_TRUE(VecNear(out[0], {2, 2, 3}));
    EXPECT_TRUE(VecNear(out[2], {1, 2, 4}));
    EXPECT_EQ(in[1].tail[0], 7.0f);

    // Runs in place over the vertex array. The matrix only translates, so directions stay as they
    // were and the padding between them must survive.
    D3DXVec3TransformNormalArray(&in[0].pos, sizeof(Vertex), &in[0].pos, sizeof(Vertex), &t, 3);
    EXPECT_TRUE(VecNear(in[1].pos, {0, 1, 0}));
    EXPECT_EQ(in[1].pad, 9.0f);

    D3DXVECTOR2 pts[2] = {{0, 0}, {1, 1}};
    // Two-dimensional points take the x and y offsets of the matrix, so (1, 1) becomes (2, 3).
    D3DXVec2TransformCoordArray(pts, sizeof(D3DXVECTOR2), pts, sizeof(D3DXVECTOR2), &t, 2);
    EXPECT_EQ(pts[1], D3DXVECTOR2(2, 3));
}

TEST(VectorArithmetic, BasicsFollowTheFormulas) {
    const D3DXVECTOR3 a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 c;
    EXPECT_EQ(*D3DXVec3Cross(&c, &a, &b), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    const D3DXVECTOR3 v(3.0f, 4.0f, 12.0f);
    // 9 + 16 + 144 = 169, a perfect square, so both length checks can be exact.
    EXPECT_EQ(D3DXVec3Length(&v), 13.0f);
    EXPECT_EQ(D3DXVec3LengthSq(&v), 169.0f);
    D3DXVECTOR3 n;
    EXPECT_TRUE(VecNear(*D3DXVec3Normalize(&n, &v), v / 13.0f));
    const D3DXVECTOR3 zero;
    // A zero vector has no direction; it comes back as zero rather than NaN from dividing by its
    // length.
    EXPECT_EQ(*D3DXVec3Normalize(&n, &zero), zero);
    EXPECT_EQ(*D3DXVec3Lerp(&n, &a, &v, 0.5f), D3DXVECTOR3(2.0f, 2.0f, 6.0f));
    // Minimum and maximum work per component, so the result need not be either input.
    EXPECT_EQ(*D3DXVec3Minimize(&n, &a, &b), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(*D3DXVec3Maximize(&n, &a, &b), D3DXVECTOR3(1.0f, 1.0f, 0.0f));

    const D3DXVECTOR2 p(1.0f, 0.0f), q(0.0f, 1.0f);
    // The value is p.x * q.y - p.y * q.x = 1, positive when q lies counterclockwise from p;
    // swapping the arguments flips the sign.
    EXPECT_GT(D3DXVec2CCW(&p, &q), 0.0f);
    EXPECT_LT(D3DXVec2CCW(&q, &p), 0.0f);
    D3DXVECTOR2 r;
    EXPECT_EQ(*D3DXVec2Normalize(&r, P(D3DXVECTOR2(0.0f, -5.0f))), D3DXVECTOR2(0.0f, -1.0f));
    EXPECT_EQ(*D3DXVec2Lerp(&r, &p, &q, 0.25f), D3DXVECTOR2(0.75f, 0.25f));
    EXPECT_EQ(D3DXVec2Dot(&p, &q), 0.0f);
}

// Shared setup for the projection tests. The viewport has an offset and unequal sides, and the
// camera looks at an angle, so a dropped offset or swapped matrix changes the results.
class ProjectTest : public ::testing::Test {
protected:
    ProjectTest() {
        // Field order is X, Y, width, height, then the minimum and maximum depth.
        viewport = {10, 20, 200, 100, 0.0f, 1.0f};
        const D3DXVECTOR3 eye(1.0f, 2.0f, -6.0f), at(0.0f, 0.5f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 2.0f, 0.5f, 100.0f);
        D3DXMatrixTranslation(&world, 0.25f, 0.0f, -0.5f);
    }
    D3DVIEWPORT9 viewport{};
    D3DXMATRIX projection, view, world;
};

TEST_F(ProjectTest, ClipCentreLandsOnTheViewportCentreWithYDown) {
    D3DVIEWPORT9 vp{10, 20, 200, 100, 0.25f, 0.75f};
    const D3DXMATRIX id = Identity();
    D3DXVECTOR3 s;
    // x = 10 + 200 / 2 = 110, y = 20 + 100 / 2 = 70, and depth 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
    D3DXVec3Project(&s, P(D3DXVECTOR3(0.0f, 0.0f, 0.5f)), &vp, &id, &id, &id);
    EXPECT_TRUE(VecNear(s, {110.0f, 70.0f, 0.5f}));
    // Null matrices count as identity. Clip position (-1, 1) is the top left corner of the
    // viewport, since screen y grows downwards, and depth 1 becomes 0.75.
    D3DXVec3Project(&s, P(D3DXVECTOR3(-1.0f, 1.0f, 1.0f)), &vp, nullptr, nullptr, nullptr);
    EXPECT_TRUE(VecNear(s, {10.0f, 20.0f, 0.75f}));
}

TEST_F(ProjectTest, UnprojectUndoesProject) {
    const D3DXVECTOR3 points[] = {{0, 0, 0}, {1.5f, -0.5f, 3.0f}, {-2.0f, 1.0f, 10.0f}};
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 s, back;
        D3DXVec3Project(&s, &p, &viewport, &projection, &view, &world);
        ASSERT_NE(D3DXVec3Unproject(&back, &s, &viewport, &projection, &view, &world), nullptr);
        // A wider tolerance is used because projected depth crowds towards 1 with distance, so a
        // small rounding error on screen grows when it is undone.
        EXPECT_TRUE(VecNear(back, p, 1e-3f));
    }
}

TEST_F(ProjectTest, ArraysMatchSingleCallsAndTakeACombinedMatrix) {
    const D3DXVECTOR3 in[2] = {{1.5f, -0.5f, 3.0f}, {-2.0f, 1.0f, 10.0f}};
    D3DXVECTOR3 screen[2], back[2];
    D3DXVec3ProjectArray(screen, sizeof(D3DXVECTOR3), in, sizeof(D3DXVECTOR3), &viewport,
                         &projection, &view, &world, 2);
    D3DXVECTOR3 one;
    D3DXVec3Project(&one, &in[1], &viewport, &projection, &view, &world);
    // Exact equality: the array call must take the same arithmetic path as the single call.
    EXPECT_EQ(screen[1], one);

    // Projection and view left out, the whole chain passed as the world.
    const D3DXMATRIX combined = world * view * projection;
    // The combined matrix has to be multiplied in the order world, view, projection. The screen
    // points were made with three separate matrices, so this also shows that both forms agree.
    ASSERT_NE(D3DXVec3UnprojectArray(back, sizeof(D3DXVECTOR3), screen, sizeof(D3DXVECTOR3),
                                     &viewport, nullptr, nullptr, &combined, 2),
              nullptr);
    EXPECT_TRUE(VecNear(back[0], in[0], 1e-3f));
    EXPECT_TRUE(VecNear(back[1], in[1], 1e-3f));
}

TEST_F(ProjectTest, SingularChainCannotBeUnprojected) {
    D3DXMATRIX flat;
    // A z scale of 0 flattens the world, so the product of all three matrices has no inverse. The
    // call returns null and leaves the output at its starting 7s.
    D3DXMatrixScaling(&flat, 1.0f, 1.0f, 0.0f);
    D3DXVECTOR3 out(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(
        D3DXVec3Unproject(&out, P(D3DXVECTOR3(1, 2, 0)), &viewport, &projection, &view, &flat),
        nullptr);
    EXPECT_EQ(out, D3DXVECTOR3(7.0f, 7.0f, 7.0f));
}

TEST_F(ProjectTest, EmptyViewportGivesFiniteResults) {
    // Width, height and depth range are all zero, and undoing the viewport would normally divide
    // by each. The call must still succeed without producing infinity or NaN.
    const D3DVIEWPORT9 empty{0, 0, 0, 0, 0.5f, 0.5f};
    D3DXVECTOR3 out;
    ASSERT_NE(
        D3DXVec3Unproject(&out, P(D3DXVECTOR3(3, 4, 0.5f)), &empty, &projection, &view, &world),
        nullptr);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
}

// ---------------------------------------------------------------------------

D3DXMATRIX FromQuaternion(const D3DXQUATERNION& q) {
    // q and -q describe the same rotation and give the same matrix, which is why tests compare
    // rotations through this helper rather than by quaternion components.
    D3DXMATRIX m;
    return *D3DXMatrixRotationQuaternion(&m, &q);
}

TEST(Quaternion, AxisRotationMatchesTheMatrix) {
    const D3DXVECTOR3 axis(0.3f, -1.0f, 2.0f);
    D3DXQUATERNION q;
    // The axis is not of unit length, yet the quaternion must be, so the call has to normalize the
    // axis.
    D3DXQuaternionRotationAxis(&q, &axis, 1.2f);
    EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, kTol);
    D3DXMATRIX m;
    EXPECT_TRUE(MatNear(FromQuaternion(q), *D3DXMatrixRotationAxis(&m, &axis, 1.2f)));
}

TEST(Quaternion, MultiplyAppliesTheFirstArgumentFirst) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXQUATERNION qx, qy, both;
    D3DXQuaternionRotationAxis(&qx, &x, 0.5f);
    D3DXQuaternionRotationAxis(&qy, &y, 1.3f);
    // The argument order matches matrix products: first qx, then qy. This is the reverse of the
    // textbook Hamilton product, where the right factor acts first.
    D3DXQuaternionMultiply(&both, &qx, &qy);
    EXPECT_TRUE(MatNear(FromQuaternion(both), FromQuaternion(qx) * FromQuaternion(qy)));
    EXPECT_EQ(qx * qy, both);
    D3DXQUATERNION acc = qx;
    acc *= qy;
    EXPECT_EQ(acc, both);
}

TEST(Quaternion, FromMatrixRoundTripsInEveryBranch) {
    // Small turns take the trace branch; half turns about x, y and z each take
    // the branch of their own largest diagonal element.
    const struct {
        D3DXVECTOR3 axis;
        // The trace of a rotation is 1 + 2 * cos(angle): about 2.84 for 0.4 but -1 for a half
        // turn, where w is near 0. The last two axes have two equal leading components, so their
        // largest diagonal elements nearly tie.
        float angle;
    } cases[] = {{{1, 2, 3}, 0.4f},    {{1, 0, 0}, D3DX_PI}, {{0, 1, 0}, D3DX_PI},
                 {{0, 0, 1}, D3DX_PI}, {{1, 1, 0.2f}, 3.0f}, {{-0.2f, 1, 1}, 2.9f}};
    for (const auto& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &c.axis, c.angle);
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, kTol);
        EXPECT_TRUE(MatNear(FromQuaternion(q), m));
    }
}

TEST(Quaternion, YawPitchRollMatchesTheMatrix) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.7f, -1.2f, 2.0f);
    D3DXMATRIX m;
    EXPECT_TRUE(MatNear(FromQuaternion(q), *D3DXMatrixRotationYawPitchRoll(&m, 0.7f, -1.2f, 2.0f)));
}

TEST(Quaternion, SlerpTakesTheShorterArc) {
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXQUATERNION a, b, mid, want;
    D3DXQuaternionRotationAxis(&a, &y, 0.2f);
    D3DXQuaternionRotationAxis(&b, &y, 1.0f);
    D3DXQuaternionRotationAxis(&want, &y, 0.6f);
    // Halfway between turns of 0.2 and 1.0 about the same axis is 0.6.
    D3DXQuaternionSlerp(&mid, &a, &b, 0.5f);
    EXPECT_TRUE(MatNear(FromQuaternion(mid), FromQuaternion(want)));

    // -b is the same rotation; the result must not swing the long way round.
    const D3DXQUATERNION neg_b = -b;
    // The dot product of a and -b is negative, and one end must be negated before blending to stay
    // on the short arc.
    D3DXQuaternionSlerp(&mid, &a, &neg_b, 0.5f);
    EXPECT_TRUE(MatNear(FromQuaternion(mid), FromQuaternion(want)));

    D3DXQuaternionSlerp(&mid, &a, &b, 0.0f);
    EXPECT_TRUE(MatNear(FromQuaternion(mid), FromQuaternion(a)));
    D3DXQuaternionSlerp(&mid, &a, &a, 0.3f);  // equal ends: no division by sin(0)
    EXPECT_TRUE(MatNear(FromQuaternion(mid), FromQuaternion(a)));
}

TEST(Quaternion, ZeroAxisAndZeroLengthStayHarmless) {
    D3DXQUATERNION q, id;
    D3DXQuaternionIdentity(&id);
    // Expects exactly the identity; using the angle with a zero axis would leave w = cos(0.5),
    // about 0.88.
    EXPECT_EQ(*D3DXQuaternionRotationAxis(&q, P(D3DXVECTOR3(0, 0, 0)), 1.0f), id);
    EXPECT_EQ(*D3DXQuaternionNormalize(&q, P(D3DXQUATERNION())), D3DXQUATERNION());
    D3DXQUATERNION c;
    // Conjugation negates x, y and z and keeps w.
    EXPECT_EQ(*D3DXQuaternionConjugate(&c, P(D3DXQUATERNION(1, 2, 3, 4))),
              D3DXQUATERNION(-1, -2, -3, 4));
}

TEST(MatrixParts, DecomposeUndoesScaleRotateTranslate) {
    const D3DXVECTOR3 axis(0.5f, 1.0f, -1.0f);
    D3DXQUATERNION rot;
    D3DXQuaternionRotationAxis(&rot, &axis, 2.0f);
    const D3DXVECTOR3 scale(2.0f, 0.5f, 3.0f), move(4.0f, -1.0f, 2.5f);
    D3DXMATRIX m;
    // Null arguments leave their part out. The parts used here apply as scale, then rotation, then
    // translation.
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &rot, &move);

    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    ASSERT_EQ(D3DXMatrixDecompose(&s, &r, &t, &m), S_OK);
    // All scales are positive, so the split is unambiguous; negating two of them could be hidden
    // in a different rotation.
    EXPECT_TRUE(VecNear(s, scale));
    EXPECT_TRUE(VecNear(t, move));
    EXPECT_TRUE(MatNear(FromQuaternion(r), FromQuaternion(rot)));
}

TEST(MatrixParts, DecomposeRefusesAZeroScale) {
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1.0f, 0.0f, 2.0f);
    flat._41 = 5.0f;
    D3DXVECTOR3 s, t;
    // Starts with 9s so that the identity expected below proves the rotation is overwritten on
    // failure.
    D3DXQUATERNION r(9, 9, 9, 9), id;
    EXPECT_EQ(D3DXMatrixDecompose(&s, &r, &t, &flat), D3DERR_INVALIDCALL);
    EXPECT_EQ(r, *D3DXQuaternionIdentity(&id));
    EXPECT_EQ(D3DXMatrixDecompose(nullptr, &r, &t, &flat), D3DERR_INVALIDCALL);
}

TEST(MatrixParts, TransformationScalesAndTurnsAboutTheirCentres) {
    // Scaling by 2 about (1, 0, 0) keeps that point and doubles distances from it.
    const D3DXVECTOR3 sc(1, 0, 0), s(2, 2, 2);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &sc, nullptr, &s, nullptr, nullptr, nullptr);
    EXPECT_TRUE(VecNear(Coord(sc, m), sc));
    // The distance from the centre goes from 2 - 1 = 1 to 2, so x ends at 1 + 2 = 3.
    EXPECT_TRUE(VecNear(Coord({2, 0, 0}, m), {3, 0, 0}));

    // A quarter turn about y around (0, 0, 1), then a move up by 1.
    const D3DXVECTOR3 rc(0, 0, 1), up(0, 1, 0);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &up, kHalfPi);
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &rc, &q, &up);
    // Relative to the centre the point is (0, 0, 1). The turn makes it (1, 0, 0), adding the
    // centre back gives (1, 0, 1), and the move lifts it to (1, 1, 1).
    EXPECT_TRUE(VecNear(Coord({0, 0, 2}, m), {1, 1, 1}));

    // Scaling along axes turned by 90 degrees about z: x scale acts on y.
    D3DXQUATERNION sr;
    const D3DXVECTOR3 z(0, 0, 1), sx(3, 1, 1);
    D3DXQuaternionRotationAxis(&sr, &z, kHalfPi);
    // The point is turned back by 90 degrees to (1, -1, 1), scaled to (3, -1, 1), then turned
    // forward again to (1, 3, 1).
    D3DXMatrixTransformation(&m, nullptr, &sr, &sx, nullptr, nullptr, nullptr);
    EXPECT_TRUE(VecNear(Coord({1, 1, 1}, m), {1, 3, 1}));

    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(m, Identity());
}

// ---------------------------------------------------------------------------

TEST(Plane, FromPointsFacesTheSideThatSeesThemClockwise) {
    const D3DXVECTOR3 a(0, 0, 2), b(0, 1, 2), c(1, 0, 2);
    D3DXPLANE p;
    // The normal is (b - a) x (c - a) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and d = -(normal . a)
    // = 2. Swapping two points would flip the plane.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_NEAR(p.a, 0.0f, kTol);
    EXPECT_NEAR(p.b, 0.0f, kTol);
    EXPECT_NEAR(p.c, -1.0f, kTol);
    EXPECT_NEAR(p.d, 2.0f, kTol);
    // The viewer at the origin looking along +z sees a, b, c clockwise.
    EXPECT_GT(D3DXPlaneDotCoord(&p, P(D3DXVECTOR3(0, 0, 0))), 0.0f);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, P(D3DXVECTOR3(5, -3, 2))), 0.0f, kTol);
}

TEST(Plane, FromPointNormalKeepsTheNormalsLength) {
    D3DXPLANE p;
    // d = -(0 * 0 + 3 * 2 + 0 * 0) = -6, with the normal kept at length 2.
    D3DXPlaneFromPointNormal(&p, P(D3DXVECTOR3(0, 3, 0)), P(D3DXVECTOR3(0, 2, 0)));
    EXPECT_EQ(p, D3DXPLANE(0, 2, 0, -6));
    // Divides d along with the normal, so the plane stays in place: -6 / 2 = -3. Input and output
    // may be the same.
    D3DXPlaneNormalize(&p, &p);
    EXPECT_EQ(p, D3DXPLANE(0, 1, 0, -3));
    EXPECT_EQ(D3DXPlaneDotNormal(&p, P(D3DXVECTOR3(1, 2, 3))), 2.0f);
    const D3DXVECTOR4 v(1, 5, 1, 2);
    // The full dot product uses the vector's w with d: 5 * 1 + 2 * -3 = -1. D3DXPlaneDotNormal
    // above leaves d out.
    EXPECT_EQ(D3DXPlaneDot(&p, &v), -1.0f);
    // With a zero normal there is no length to divide by, and the result is a zero plane; even d
    // is cleared.
    D3DXPlaneNormalize(&p, P(D3DXPLANE(0, 0, 0, 4)));
    EXPECT_EQ(p, D3DXPLANE());
}

TEST(Plane, IntersectLineUsesTheWholeLine) {
    D3DXPLANE floor;
    D3DXPlaneFromPointNormal(&floor, P(D3DXVECTOR3(0, 0, 0)), P(D3DXVECTOR3(0, 1, 0)));
    D3DXVECTOR3 hit;
    // y falls from 4 to 2 over one step, so it reaches 0 after two steps: (1, 4, 1) + 2 * (1, -2,
    // 2) = (3, 0, 5).
    ASSERT_NE(
        D3DXPlaneIntersectLine(&hit, &floor, P(D3DXVECTOR3(1, 4, 1)), P(D3DXVECTOR3(2, 2, 3))),
        nullptr);
    EXPECT_TRUE(VecNear(hit, {3, 0, 5}));  // beyond the second point
    D3DXVECTOR3 untouched(7, 7, 7);
    // Both points have y = 1, so the line runs parallel to the floor: the call returns null and
    // writes nothing.
    EXPECT_EQ(D3DXPlaneIntersectLine(&untouched, &floor, P(D3DXVECTOR3(0, 1, 0)),
                                     P(D3DXVECTOR3(5, 1, 5))),
              nullptr);
    EXPECT_EQ(untouched, D3DXVECTOR3(7, 7, 7));
}

TEST(Geometry, RayHitsTriangleFromEitherSide) {
    const D3DXVECTOR3 p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    float u = -1, v = -1, dist = -1;
    const D3DXVECTOR3 pos(1, 2, -3), dir(0, 0, 2);
    // u and v weigh the edges from p0 to p1 and p2: 1 / 4 and 2 / 4. The distance to the plane is
    // 3 and dir has length 2, giving 1.5.
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &dir, &u, &v, &dist));
    EXPECT_NEAR(u, 0.25f, kTol);
    EXPECT_NEAR(v, 0.5f, kTol);
    EXPECT_NEAR(dist, 1.5f, kTol);  // in units of dir's length

    const D3DXVECTOR3 back_pos(1, 2, 3), back_dir(0, 0, -1);
    // This ray meets the other face, so there is no culling by winding.
    EXPECT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &back_pos, &back_dir, &u, &v, &dist));
    EXPECT_NEAR(dist, 3.0f, kTol);
}

TEST(Geometry, RayMissesOutsideBehindAndAlongTheTriangle) {
    const D3DXVECTOR3 p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    float u, v, dist;
    const D3DXVECTOR3 ahead(0, 0, 1);
    // Here u = v = 0.75, and their sum passes 1, so the point lies beyond the slanted edge. The
    // next ray starts past the triangle and would need a negative distance.
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, P(D3DXVECTOR3(3, 3, -1)), &ahead, &u, &v, &dist));
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, P(D3DXVECTOR3(1, 1, 1)), &ahead, &u, &v, &dist));
    // The ray crosses the triangle's area but lies in its plane, which counts as a miss.
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, P(D3DXVECTOR3(-1, 1, 0)), P(D3DXVECTOR3(1, 0, 0)),
                                  &u, &v, &dist));
}

TEST(Geometry, RayAgainstABoxMeetsItAheadOnlyFromOutsideOrInside) {
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    const struct {
        D3DXVECTOR3 pos, dir;
        // The expected result. Box faces count as part of the box, and a zero direction reduces
        // the probe to asking whether the start lies inside. NaN in the direction must give false.
        bool hit;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true},       // straight through
        {{0, 0, -5}, {0, 0, -1}, false},     // the box behind the start
        {{0, 0, 0}, {1, 2, 3}, true},        // from inside
        {{2, 0, -5}, {0, 0, 1}, false},      // beside it, parallel
        {{1, 1, -5}, {0, 0, 1}, true},       // along an edge
        {{-5, -5, 0}, {1, 1, 0}, true},      // diagonal in one plane
        {{-5, -4, 0}, {1, 0.4f, 0}, false},  // passing a corner
        {{0, 0, 3}, {0, 0, 0}, false},       // no direction, outside
        {{0.5f, 0, 0}, {0, 0, 0}, true},     // no direction, inside
        {{0, 0, -5}, {0, std::nanf(""), 1}, false},
    };
    for (const auto& c : cases) {
        // The cases share one source line, so the message prints the position and direction to
        // tell which one failed.
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.pos, &c.dir), c.hit)
            << c.pos.x << "," << c.pos.y << "," << c.pos.z << " dir " << c.dir.x << "," << c.dir.y
            << "," << c.dir.z;
    }
}

TEST(Geometry, BoundingVolumesOfStridedPositions) {
    struct Vertex {
        D3DXVECTOR3 pos;
        std::uint32_t colour;
    };
    const Vertex verts[] = {{{-1, 0, 0}, 0}, {{3, 0, 0}, 0}, {{1, 2, -4}, 0}, {{1, -2, 4}, 0}};
    D3DXVECTOR3 centre;
    float radius = 0;
    // The centre is the mean of the points, x = (-1 + 3 + 1 + 1) / 4 = 1. The farthest point (1,
    // 2, -4) is sqrt(4 + 16) away and sets the radius.
    ASSERT_EQ(D3DXComputeBoundingSphere(&verts[0].pos, 4, sizeof(Vertex), &centre, &radius), S_OK);
    EXPECT_TRUE(VecNear(centre, {1, 0, 0}));
    EXPECT_NEAR(radius, std::sqrt(20.0f), kTol);

    D3DXVECTOR3 lo, hi;
    ASSERT_EQ(D3DXComputeBoundingBox(&verts[0].pos, 4, sizeof(Vertex), &lo, &hi), S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, -4));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 2, 4));

    // No points means no centre or radius, so a count of zero is an error, as is a null position
    // pointer in the next call.
    EXPECT_EQ(D3DXComputeBoundingSphere(&verts[0].pos, 0, sizeof(Vertex), &centre, &radius),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 4, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
}

TEST(Colour, PackedValuesConvertBothWays) {
    // Packed as alpha, red, green, blue from the highest byte down: 80, FF, 40, 00, each divided
    // by 255.
    const D3DXCOLOR c(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(static_cast<std::uint32_t>(c), 0x80FF4000u);

    // Out-of-range channels clamp; NaN counts as 0; halves round up.
    const D3DXCOLOR wild(2.0f, -1.0f, std::nanf(""), 0.5f);
    // Alpha 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex; red clamps to FF and the other
    // two become 0.
    EXPECT_EQ(static_cast<std::uint32_t>(wild), 0x80FF0000u);

    const D3DXCOLOR sum = D3DXCOLOR(0.25f, 0.5f, 0.0f, 1.0f) * 2.0f;
    // Arithmetic scales alpha as well and does not clamp, so 2 survives here; clamping happens on
    // packing.
    EXPECT_EQ(sum, D3DXCOLOR(0.5f, 1.0f, 0.0f, 2.0f));
    const D3DCOLORVALUE raw = sum;
    EXPECT_EQ(raw.g, 1.0f);
}

}  // namespace

}  // namespace d3dx_math_test
