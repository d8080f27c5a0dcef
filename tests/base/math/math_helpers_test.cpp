/*
 * Checks the scalar and D3DX geometry helpers against values worked out by hand, mostly as tables
 * whose rows go through one call and one comparison. Vector results are compared within a
 * tolerance by VecNear, which prints both sides on failure, while bit-level rules use exact
 * equality. The geometry helpers write through pointers, so several tests fill the outputs with
 * odd values first to prove they were written. The picking tests share a camera that is built
 * afresh for each of them. The parabola fit has its own namespace and a parameterised suite with
 * named cases.
 */
#include "base/math/math_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "base/math/d3dx_print.h"

namespace math_helpers_test {

namespace {

constexpr float kTol = 1e-5f;
constexpr double kPi = std::numbers::pi;

::testing::AssertionResult VecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want,
                                   float tol = kTol) {
    // A NaN component fails its comparison with the tolerance, so a NaN result is reported as a
    // mismatch and cannot slip through.
    if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol &&
        std::abs(got.z - want.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(got) << " is not " << ::testing::PrintToString(want);
}

// Address of a temporary, alive until the end of the full expression.
template <typename T>
const T* P(const T& v) {
    return &v;
}

// The normalising call returns its output pointer, which is dereferenced and copied out before the
// local n goes away.
D3DXVECTOR3 Unit(float x, float y, float z) {
    const D3DXVECTOR3 v(x, y, z);
    D3DXVECTOR3 n;
    return *D3DXVec3Normalize(&n, &v);
}

// Only the upper 3x3 part of the matrix acts on v. Any translation is ignored, which is right for
// directions.
D3DXVECTOR3 Normal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    return *D3DXVec3TransformNormal(&r, &v, &m);
}

// ---------------------------------------------------------------------------

TEST(Ease, HandValuesOfTheCurves) {
    // The wanted values can be checked by hand. Curve 16 agrees with (2^(8t) - 1) / 255, which is
    // 15 / 255 at 0.5, and curve 17 with 1 - 2^(-8t), which is 0.75 at 0.25. Curve 22 at 0.5 is
    // about -0.088. Number 31 gives 1 whatever t is, and the numbers 0, 32, 40 and -2 hand t back
    // unchanged, even outside 0 to 1.
    const struct {
        int curve;
        double t, want;
    } cases[] = {
        {4, 0.5, 0.25},          {1, 1.0 / 3.0, 0.5},
        {5, 0.5, 0.75},          {6, 0.25, 0.125},
        {6, 0.75, 0.875},        {8, 0.5, 0.875},
        {16, 0.5, 15.0 / 255.0}, {17, 0.25, 0.75},
        {19, 0.75, 0.5},         {20, 0.25, 0.5},
        {21, 1.0, 1.0},          {22, 0.5, (2.70158 * 0.5 - 1.70158) * 0.25},  // dips below 0 first
        {28, 1.0, 1.0},          {31, 0.0, 1.0},
        {31, 0.3, 1.0},          {31, -7.0, 1.0},
        {0, 0.3, 0.3},           {40, 0.3, 0.3},
        {-2, 1.7, 1.7},          {32, -0.5, -0.5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(tavrin::ease(c.curve, c.t), c.want, 1e-12)
            << "curve " << c.curve << " at " << c.t;
    }
}

TEST(Ease, CurvesRunFromZeroToOne) {
    // 17 and 18 approach their ends only asymptotically.
    for (int curve = 1; curve <= 30; ++curve) {
        if (curve == 17 || curve == 18) {
            continue;
        }
        EXPECT_NEAR(tavrin::ease(curve, 0.0), 0.0, 1e-9) << "curve " << curve;
        EXPECT_NEAR(tavrin::ease(curve, 1.0), 1.0, 1e-9) << "curve " << curve;
    }
    // The two skipped curves miss their ends by 2^-8 and 2^-11, far more than the loop's 1e-9, so
    // the size of each gap is pinned here.
    EXPECT_NEAR(tavrin::ease(17, 1.0), 1.0 - 1.0 / 256.0, 1e-12);
    EXPECT_NEAR(tavrin::ease(18, 0.0), 1.0 / 2048.0, 1e-12);
}

TEST(Ease, InOutCurvesPassTheMiddleAtOneHalf) {
    // Curve 18 belongs in this list although it misses its ends, because its middle still meets
    // 0.5.
    for (int curve : {3, 6, 9, 12, 15, 18, 24, 27, 30}) {
        EXPECT_NEAR(tavrin::ease(curve, 0.5), 0.5, 1e-9) << "curve " << curve;
    }
}

// The argument is not clamped to 0 to 1. At 2 curve 19 takes the root of 1 - 2, and at -1 curve 20
// takes the root of -1, and the NaN reaches the caller.
TEST(Ease, SquareRootOfANegativeIsNotANumber) {
    EXPECT_TRUE(std::isnan(tavrin::ease(19, 2.0)));
    EXPECT_TRUE(std::isnan(tavrin::ease(20, -1.0)));
}

// ---------------------------------------------------------------------------

TEST(BandCurve, RemapMovesTheValueInsideItsBand) {
    // The value moves the same way whatever the level is, and only the returned flag depends on
    // it: 0.15 becomes 0.175 at levels 1 and 0 but counts only at level 1. An inner value is
    // scaled from its band's start: 0.4 lies 0.1 above 0.3, so it becomes 0.299 + 0.1 / 0.15 *
    // 0.176, about 0.416. The edge 0.3 itself still belongs to the band below and gives 0.325. The
    // middle around 0.5 is left as it is, and 1.0 ends slightly above one at 1.001.
    const struct {
        double x;
        int level;
        double want;
        bool counts;
    } cases[] = {
        {0.15, 1, 0.175, true},
        {0.15, 0, 0.175, false},
        {0.0, 1, 0.0, true},
        {1.0, 1, 1.001, true},
        {0.85, 1, 0.825, true},
        {0.3, 2, 0.325, true},
        {0.3, 1, 0.325, false},
        {0.7, 2, 0.675, true},
        {0.4, 3, 0.299 + 0.1 / 0.15 * 0.176, false},
        {0.45, 9, 0.475, false},
        {0.6, 9, 0.525 + 0.05 / 0.15 * 0.176, false},
        {0.5, 2, 0.5, false},
        {0.5, 3, 0.5, true},
        {0.46, 3, 0.46, true},
    };
    for (const auto& c : cases) {
        // The helper overwrites its argument, so it works on a copy and the failure message can
        // still show the input.
        double x = c.x;
        EXPECT_EQ(tavrin::band_curve_t::remap(x, c.level), c.counts)
            << c.x << " at level " << c.level;
        EXPECT_NEAR(x, c.want, 1e-12) << c.x << " at level " << c.level;
    }
}

TEST(BandCurve, RemapKeepsTheExactConstantsOfTheRule) {
    double x = 0.9;
    tavrin::band_curve_t::remap(x, 1);
    // Equality is exact on purpose. Shortening the constants to 0.15 and 0.176 could change the
    // last bits of the result, which the 1e-12 tolerance of the table test would not notice.
    EXPECT_EQ(x, (0.9 - 0.85) / 0.15000000000000002 * 0.17599999999999993 + 0.825);
    x = 0.5;
    tavrin::band_curve_t::remap(x, 3);
    EXPECT_EQ(x, 0.5);
}

TEST(BandCurve, DirectionDecidesByBandAndInvert) {
    // At or beyond the ends the sign is fixed: x <= 0 gives -1 and x >= 1 gives 1, whatever the
    // level and the invert flag. Between them the result is 0 unless x lies in a band that counts
    // at the level. The plain curve then answers 1 for the upper side only and the inverted one -1
    // for the lower side only. At level 3 the midpoint 0.5 gives 1 plain and -1 inverted.
    const struct {
        bool invert;
        int level;
        double x;
        int want;
    } cases[] = {
        {false, 0, 0.0, -1}, {true, 3, 0.0, -1},  {false, 0, -2.0, -1}, {false, 0, 1.0, 1},
        {true, 3, 1.0, 1},   {true, 0, 5.0, 1},   {false, 0, 0.1, 0},   {false, 1, 0.1, 0},
        {true, 1, 0.1, -1},  {false, 1, 0.9, 1},  {true, 1, 0.9, 0},    {false, 2, 0.25, 0},
        {true, 2, 0.25, -1}, {false, 2, 0.75, 1}, {false, 3, 0.4, 0},   {false, 3, 0.6, 0},
        {false, 2, 0.5, 0},  {false, 3, 0.5, 1},  {true, 3, 0.5, -1},
    };
    for (const auto& c : cases) {
        const tavrin::band_curve_t curve{c.invert, c.level};
        EXPECT_EQ(curve.direction(c.x), c.want)
            << c.x << " at level " << c.level << (c.invert ? " inverted" : "");
    }
}

// ---------------------------------------------------------------------------

TEST(NextFloatUp, StepsOneRepresentableValue) {
    using lim = std::numeric_limits<float>;
    EXPECT_EQ(tavrin::next_float_up(1.0f), 1.0000001192092896f);
    // Both zeros must step to the smallest positive value. Adding one to the bit pattern of -0.0
    // would instead give the smallest negative one.
    EXPECT_EQ(tavrin::next_float_up(-0.0f), lim::denorm_min());
    EXPECT_EQ(tavrin::next_float_up(0.0f), lim::denorm_min());
    EXPECT_EQ(tavrin::next_float_up(-1.0f), std::nextafter(-1.0f, 0.0f));
    // The largest finite value steps to infinity, and infinity stays put, because the next bit
    // pattern after it is a NaN.
    EXPECT_EQ(tavrin::next_float_up(lim::max()), lim::infinity());
    EXPECT_EQ(tavrin::next_float_up(-lim::infinity()), -lim::max());
    EXPECT_EQ(tavrin::next_float_up(lim::infinity()), lim::infinity());
    EXPECT_TRUE(std::isnan(tavrin::next_float_up(lim::quiet_NaN())));
    // The step up from the smallest negative value lands on -0.0. Equality treats both zeros
    // alike, so the sign bit is checked separately.
    const float below_zero = tavrin::next_float_up(-lim::denorm_min());
    EXPECT_EQ(below_zero, 0.0f);
    EXPECT_TRUE(std::signbit(below_zero));
}

TEST(NextDown, StepsOneRepresentableDoubleDown) {
    using lim = std::numeric_limits<double>;
    EXPECT_EQ(tavrin::next_down(1.0), std::nextafter(1.0, 0.0));
    EXPECT_EQ(tavrin::next_down(-1.0), std::nextafter(-1.0, -2.0));
    // Mirrors the upward step: both zeros go to the smallest negative value, and negative infinity
    // is where the steps end.
    EXPECT_EQ(tavrin::next_down(0.0), -lim::denorm_min());
    EXPECT_EQ(tavrin::next_down(-0.0), -lim::denorm_min());
    EXPECT_EQ(tavrin::next_down(lim::infinity()), lim::max());
    EXPECT_EQ(tavrin::next_down(-lim::infinity()), -lim::infinity());
    EXPECT_EQ(tavrin::next_down(-lim::max()), -lim::infinity());
    EXPECT_TRUE(std::isnan(tavrin::next_down(lim::quiet_NaN())));
    // Coming down from the smallest positive value gives +0.0, the opposite sign to the upward
    // case.
    const double above_zero = tavrin::next_down(lim::denorm_min());
    EXPECT_EQ(above_zero, 0.0);
    EXPECT_FALSE(std::signbit(above_zero));
}

// ---------------------------------------------------------------------------

TEST(Orbit, PlacesThePointAtDistanceThenTiltsThenTurns) {
    // The first angle turns about Y and the second tilts about X. The row with both at a quarter
    // turn fixes the order: the tilt takes (0, 0, 2) to (0, -2, 0), which the turn about Y leaves
    // alone. Turning first would end at (2, 0, 0).
    const float half_pi = static_cast<float>(kPi / 2.0);
    const struct {
        float first, second, distance;
        D3DXVECTOR3 want;
    } cases[] = {
        {0.0f, 0.0f, 5.0f, {0, 0, 5}},     {half_pi, 0.0f, 1.0f, {1, 0, 0}},
        {0.0f, half_pi, 2.0f, {0, -2, 0}}, {half_pi, half_pi, 2.0f, {0, -2, 0}},
        {1.0f, 0.5f, 0.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 p;
        EXPECT_EQ(OrbitPosition(&p, c.first, c.second, c.distance), &p);
        EXPECT_TRUE(VecNear(p, c.want)) << c.first << ", " << c.second << ", " << c.distance;
    }
}

TEST(Orbit, MatrixIsTranslationTimesTiltTimesTurn) {
    D3DXMATRIX t, x, y, m;
    D3DXMatrixTranslation(&t, 0.0f, 0.0f, 3.0f);
    D3DXMatrixRotationX(&x, 0.4f);
    D3DXMatrixRotationY(&y, -1.1f);
    OrbitMatrix(&m, -1.1f, 0.4f, 3.0f);
    // D3DX multiplies row vectors from the left, so the leftmost factor acts first. The comparison
    // is exact, so the helper has to form the same product as this line, down to the rounding.
    EXPECT_EQ(m, t * x * y);

    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    OrbitMatrix(&m, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m, id);
}

// ---------------------------------------------------------------------------

TEST(AxisAngleBetween, GivesTheCrossProductAndTheTurnWithFallbacksForParallelDirections) {
    // The axis is the raw cross product and is not normalised, as the last row shows with length
    // 0.8. There the dot product is -0.6, so the turn is more than a quarter, and the arcsine
    // 0.927 has to be taken from pi to give 2.214.
    const struct {
        float a[3], b[3];
        float axis[3];
        float angle;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1.5707964f},    // a quarter turn
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.5707964f},    //
        {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, 0.0f},         // (a.z, 0, -a.x) is 0: (-a.y, a.x, 0)
        {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, 3.1415927f},  // opposite: a half turn
        {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, 0.0f},          // (a.z, 0, -a.x)
        {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, 3.1415927f},   //
        {{0, 1, 0}, {0, -0.6f, 0.8f}, {0.8f, 0, 0}, 3.1415927f - std::asin(0.8f)},
    };
    for (const auto& c : cases) {
        // Values no row expects, so an output left unwritten makes the comparison fail.
        float axis[3] = {9, 9, 9};
        float angle = -1.0f;
        EXPECT_EQ(AxisAngleBetween(c.a, c.b, axis, &angle), axis);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(axis[i], c.axis[i], 1e-6f) << i;
        EXPECT_NEAR(angle, c.angle, 1e-6f);
    }
}

TEST(RotateFromTo, SameDirectionsGiveTheIdentity) {
    // With both pairs already aligned the result must equal the identity exactly, without any
    // rounding left over from a turn of zero.
    const D3DXVECTOR3 a = Unit(1, 2, 3), c = Unit(0, 1, 0);
    D3DXMATRIX m, id;
    RotateFromTo(&m, &a, &a, &c, &c);
    EXPECT_EQ(m, *D3DXMatrixIdentity(&id));
}

TEST(RotateFromTo, TurnsTheFirstPairThenTheSecond) {
    // Frames of two perpendicular directions: after the first turn the
    // second one spins about b, so b stays put.
    const struct {
        // The matrix has to take a to b and c to d.
        D3DXVECTOR3 a, b, c, d;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {Unit(1, 1, 0), Unit(-1, 0, -1), Unit(1, -1, 0), Unit(-1, 0, 1)},
        {{0, 0, 1}, Unit(-3, -1, -4), {0, 1, 0}, Unit(-1, 3, 0)},  // more than 90 degrees
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        // A spin about b keeps the angle to b. Since c starts perpendicular to a, the turned c can
        // reach d only if d is perpendicular to b, so a bad table row is caught here and not
        // blamed on the helper.
        ASSERT_NEAR(D3DXVec3Dot(&c.b, &c.d), 0.0f, kTol);
        D3DXMATRIX m;
        RotateFromTo(&m, &c.a, &c.b, &c.c, &c.d);
        // The angle is an arcsine: near a quarter turn one float step of |a x b|
        // moves it by up to ~3.5e-4 radians.
        EXPECT_TRUE(VecNear(Normal(c.a, m), c.b, 1e-3f));
        EXPECT_TRUE(VecNear(Normal(c.c, m), c.d, 1e-3f));
    }
}

TEST(RotateFromTo, OppositeDirectionsTurnByPiAboutAPerpendicular) {
    const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, Unit(1, -2, 0.5f)};
    for (const D3DXVECTOR3& a : axes) {
        // The cross product of a and -a is zero and names no axis, so the helper has to find a
        // perpendicular one by other means.
        const D3DXVECTOR3 b = -a;
        D3DXMATRIX m;
        RotateFromTo(&m, &a, &b, &a, &b);  // the turned a is b: no second turn
        EXPECT_TRUE(VecNear(Normal(a, m), b, 1e-4f)) << ::testing::PrintToString(a);
        // A reflection would also send a to -a, but its determinant is -1. Requiring +1 proves a
        // real rotation.
        EXPECT_NEAR(D3DXMatrixDeterminant(&m), 1.0f, 1e-4f);
    }
}

TEST(RotateFromTo, NearlyPerpendicularDirectionsStayFinite) {
    // |a x b| of unit vectors can round to just above 1.
    for (int i = 0; i < 200; ++i) {
        // The 200 steps of 0.031 radians cover almost a full circle, up to 6.169, so that many
        // different roundings of the cross product are met.
        const float t = 0.031f * static_cast<float>(i);
        const D3DXVECTOR3 a = Unit(std::cos(t), std::sin(t), 0.3f);
        D3DXVECTOR3 b;
        D3DXVec3Cross(&b, &a, P(D3DXVECTOR3(0, 0, 1)));
        D3DXVec3Normalize(&b, &b);
        D3DXMATRIX m;
        RotateFromTo(&m, &a, &b, &a, &b);
        // An arcsine of a value above 1 is NaN and would spread through the matrix. The assertion
        // stops at the first such angle and prints it.
        ASSERT_TRUE(std::isfinite(m._11) && std::isfinite(m._22) && std::isfinite(m._33)) << t;
        EXPECT_TRUE(VecNear(Normal(a, m), b, 1e-3f)) << t;
    }
}

// ---------------------------------------------------------------------------

TEST(ProjectOntoPlane, KeepsThePerpendicularPartOrFallsBackToAnAxis) {
    // The result has unit length: (3, 4, 0) loses its part along Y, leaving (3, 0, 0), which
    // becomes (1, 0, 0). A v that is zero or parallel to n leaves nothing to normalise, hence the
    // fallback. In the last row the Y axis minus its part along n is (0, 0.5, -0.5), and
    // normalising gives Unit(0, 1, -1).
    const struct {
        D3DXVECTOR3 n, v, want;
    } cases[] = {
        {{0, 1, 0}, {3, 4, 0}, {1, 0, 0}},
        {{0, 0, 1}, {0, -2, 5}, {0, -1, 0}},
        {{1, 0, 0}, {5, 0, 0}, {0, 1, 0}},  // parallel: projected Y axis
        {{0, 0, 1}, {0, 0, -2}, {0, 1, 0}},
        {{0, 1, 0}, {0, 3, 0}, {0, 0, 1}},  // n is the Y axis: projected Z axis
        {{0, -1, 0}, {0, 0, 0}, {0, 0, 1}},
        {Unit(0, 1, 1), Unit(0, 1, 1) * 3.0f, Unit(0, 1, -1)},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 p;
        EXPECT_EQ(ProjectOntoPlane(&p, &c.n, &c.v), &p);
        EXPECT_TRUE(VecNear(p, c.want)) << ::testing::PrintToString(c.v);
    }
}

// ---------------------------------------------------------------------------

class PickRayTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so changes to the camera do not carry over.
    PickRayTest() {
        camera.back_buffer_width = 200;
        camera.back_buffer_height = 100;
        // A 90 degree vertical field of view with aspect 2 makes the projection scales 0.5 and 1.
        // The view edges at depth 1 are therefore at x = 2 and y = 1, which gives the whole
        // numbers in the corner table. The near plane is at depth 1 as well.
        D3DXMatrixPerspectiveFovLH(&camera.projection, static_cast<float>(kPi / 2.0), 2.0f, 1.0f,
                                   100.0f);
        D3DXMatrixIdentity(&camera.view);
        D3DXMatrixIdentity(&camera.world);
    }
    PickCamera camera;
};

TEST_F(PickRayTest, CornersAndCentreOfAnUnmovedCamera) {
    const struct {
        int x, y;
        D3DXVECTOR3 dir;
    } cases[] = {
        {100, 50, {0, 0, 1}},
        {0, 0, {-2, 1, 1}},      // top left: left and up
        {200, 100, {2, -1, 1}},  // bottom right
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 origin(9, 9, 9), dir;
        // The direction is not normalised: its z stays 1 in camera space, so the corner rays are
        // longer than the central one.
        EXPECT_EQ(UnprojectPoint(&origin, &dir, c.x, c.y, nullptr, camera), 1);
        EXPECT_TRUE(VecNear(origin, {0, 0, 0}));
        EXPECT_TRUE(VecNear(dir, c.dir)) << c.x << ", " << c.y;
    }
}

TEST_F(PickRayTest, RayFollowsTheCameraAndMatchesUnproject) {
    const D3DXVECTOR3 eye(3, 4, -5), at(1, 0, 2), up(0, 1, 0);
    D3DXMatrixLookAtLH(&camera.view, &eye, &at, &up);
    // The ray is given in the space before the world transform, so moving the world by +1 in x
    // moves the expected eye by -1.
    D3DXMatrixTranslation(&camera.world, 1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 origin, dir;
    UnprojectPoint(&origin, &dir, 30, 70, nullptr, camera);
    EXPECT_TRUE(VecNear(origin, eye - D3DXVECTOR3(1, 0, 0), 1e-4f));

    // The same ray through the near and far planes.
    const D3DVIEWPORT9 vp{0, 0, 200, 100, 0.0f, 1.0f};
    D3DXVECTOR3 near_p, far_p;
    D3DXVec3Unproject(&near_p, P(D3DXVECTOR3(30, 70, 0)), &vp, &camera.projection, &camera.view,
                      &camera.world);
    D3DXVec3Unproject(&far_p, P(D3DXVECTOR3(30, 70, 1)), &vp, &camera.projection, &camera.view,
                      &camera.world);
    // The two directions have different lengths, so both are normalised before they are compared.
    D3DXVECTOR3 want = far_p - near_p, got = dir;
    D3DXVec3Normalize(&want, &want);
    D3DXVec3Normalize(&got, &got);
    EXPECT_TRUE(VecNear(got, want, 1e-4f));
    // Its view-space depth per unit is 1: the near point is dir away from the eye.
    EXPECT_TRUE(VecNear(origin + dir, near_p, 1e-3f));
}

TEST_F(PickRayTest, RectangleSizesTheDivisorsButDoesNotOffsetThePixel) {
    // The rectangle is 100 wide and starts at x = 100. Pixel 50 is its centre only when counted
    // from the rectangle's own edge: 2 * 50 / 100 - 1 = 0. Subtracting the left edge as well would
    // swing the ray to the left.
    RECT half{100, 0, 200, 100};
    D3DXVECTOR3 origin, dir;
    UnprojectPoint(&origin, &dir, 50, 50, &half, camera);
    EXPECT_TRUE(VecNear(dir, {0, 0, 1}));

    // 22 * (15 / 22) truncates to 14 in double precision: pixel 7 is the centre.
    camera.back_buffer_width = 22;
    camera.back_buffer_height = 22;
    RECT odd{0, 0, 15, 15};
    UnprojectPoint(&origin, &dir, 7, 7, &odd, camera);
    // With a divisor of 14, pixel 7 gives 2 * 7 / 14 - 1, exactly 0. A divisor of 15 would give
    // about -0.067, so the exact comparison shows that the size was truncated.
    EXPECT_EQ(dir.x, 0.0f);
    EXPECT_EQ(dir.y, 0.0f);
}

TEST_F(PickRayTest, DegenerateInputsGiveAFiniteRay) {
    // Several faults are combined: no back buffer width, a world matrix without an inverse, a zero
    // projection scale and a rectangle of negative size. The ray falls back to straight ahead from
    // the origin, and the return value is still 1, so it does not mark such input.
    camera.back_buffer_width = 0;
    D3DXMatrixScaling(&camera.world, 0.0f, 1.0f, 1.0f);  // singular
    camera.projection._22 = 0.0f;
    RECT inverted{50, 50, 10, 10};
    D3DXVECTOR3 origin, dir;
    EXPECT_EQ(UnprojectPoint(&origin, &dir, 5, 5, &inverted, camera), 1);
    EXPECT_TRUE(VecNear(origin, {0, 0, 0}));
    EXPECT_TRUE(VecNear(dir, {0, 0, 1}));
}

// ---------------------------------------------------------------------------

TEST(PointInTriangleXZ, UsesXAndZOnly) {
    // The corners have different heights and the first point lies at y = 100, so any use of Y
    // would spoil the results. Points on a corner or an edge count as inside.
    const D3DXVECTOR3 a(0, 5, 0), b(4, -3, 0), c(0, 0, 4);
    const struct {
        D3DXVECTOR3 p;
        bool inside;
    } cases[] = {
        {{1, 100, 1}, true}, {{0, 0, 0}, true},  // a corner
        {{2, 0, 2}, true},                       // on the long edge
        {{3, 0, 3}, false},  {{-0.1f, 0, 1}, false}, {{1, 0, -0.1f}, false},
    };
    for (const auto& cs : cases) {
        EXPECT_EQ(PointInTriangleXZ(&cs.p, &a, &b, &c), cs.inside)
            << ::testing::PrintToString(cs.p);
        // Swapping two corners reverses the winding, which must not change the answer.
        EXPECT_EQ(PointInTriangleXZ(&cs.p, &a, &c, &b), cs.inside)
            << "other winding " << ::testing::PrintToString(cs.p);
    }
}

TEST(PointInTriangleXZ, FlatTriangleContainsNothing) {
    // Seen from above, all corners lie on the line x = z although c is higher. Even p, which
    // coincides with b, is reported as outside.
    const D3DXVECTOR3 a(0, 0, 0), b(1, 0, 1), c(2, 5, 2), p(1, 0, 1);
    EXPECT_FALSE(PointInTriangleXZ(&p, &a, &b, &c));
}

// ---------------------------------------------------------------------------

TEST(ClosestPointsOfSegments, SkewLinesMeetAtTheirCommonPerpendicular) {
    const D3DXVECTOR3 p0(-1, 0, 0), p1(1, 0, 0), q0(0, 1, 1), q1(0, 1, 3);
    D3DXVECTOR3 on_p, on_q;
    float s = 0, t = 0;
    EXPECT_EQ(ClosestPointsOfSegments(&on_p, &on_q, &s, &t, &p0, &p1, &q0, &q1), 1);
    EXPECT_NEAR(s, 0.5f, kTol);
    EXPECT_NEAR(t, -0.5f, kTol);  // beyond q0: parameters are not limited
    EXPECT_TRUE(VecNear(on_p, {0, 0, 0}));
    EXPECT_TRUE(VecNear(on_q, {0, 1, 0}));
}

TEST(ClosestPointsOfSegments, ParallelLinesGiveTheNearestPointsToEachStart) {
    const D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), q0(2, 1, 0), q1(4, 1, 0);
    D3DXVECTOR3 on_p, on_q;
    float s = 0, t = 0;
    // The return value 0 tells parallel lines from the skew ones, which give 1. Each start is
    // projected onto the other line: q0 lands at s = 2, and p0 at t = -1 because 2 + 2 * (-1) = 0.
    // The two points are therefore not a closest pair: they lie further apart than the distance of
    // 1 between the lines.
    EXPECT_EQ(ClosestPointsOfSegments(&on_p, &on_q, &s, &t, &p0, &p1, &q0, &q1), 0);
    EXPECT_NEAR(s, 2.0f, kTol);
    EXPECT_NEAR(t, -1.0f, kTol);
    EXPECT_TRUE(VecNear(on_p, {2, 0, 0}));
    EXPECT_TRUE(VecNear(on_q, {0, 1, 0}));
}

TEST(ClosestPointsOfSegments, PointLikeSegmentTakesParameterZero) {
    // Passing p0 as both ends gives a segment of no length, which has no direction to divide by.
    // Its parameter becomes 0, and the other one is still found by projection: x = 1 is halfway
    // along 0 to 2.
    const D3DXVECTOR3 p0(1, 1, 1), q0(0, 0, 0), q1(2, 0, 0);
    D3DXVECTOR3 on_p, on_q;
    float s = 9, t = 9;
    EXPECT_EQ(ClosestPointsOfSegments(&on_p, &on_q, &s, &t, &p0, &p0, &q0, &q1), 0);
    EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(t, 0.5f, kTol);
    EXPECT_TRUE(VecNear(on_p, p0));
    EXPECT_TRUE(VecNear(on_q, {1, 0, 0}));

    EXPECT_EQ(ClosestPointsOfSegments(&on_p, &on_q, &s, &t, &p0, &p0, &q0, &q0), 0);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
}

// ---------------------------------------------------------------------------

TEST(WrapAngle2Pi, HeadingInTheXZPlane) {
    // The angle runs from +X towards +Z and ignores Y, as the row with height 7 shows. Negative
    // angles are raised by the float value of 2 pi widened to double, so -Z gives 6.28318548 -
    // 1.57079637 = 4.71238911.
    const struct {
        D3DXVECTOR3 v;
        double want;
    } cases[] = {
        {{1, 0, 0}, 0.0},
        {{0, 7, 1}, 1.5707963705062866},  // pi / 2 as a float
        {{-1, 0, 0}, 3.1415927410125732},
        {{0, 0, -1}, 4.71238911151886},
        {{1, 0, -1e-30f}, 0.0},  // just below zero wraps onto 2 pi, then to 0
        {{0, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        const double a = WrapAngle2Pi(&c.v);
        EXPECT_NEAR(a, c.want, 1e-12) << ::testing::PrintToString(c.v);
        EXPECT_GE(a, 0.0);
        // The upper bound is the float 2 pi as a double and is itself excluded.
        EXPECT_LT(a, 6.2831854820251465);
    }
    EXPECT_NEAR(WrapAngle2Pi(P(D3DXVECTOR3(0, 0, -1))), 4.712389, 1e-6);
}

}  // namespace

}  // namespace math_helpers_test

namespace fit_quadratic_test {

// One row of the parameterised suite: three points and the shift the fit is expected to add to the
// abscissas.
struct fit_case_t {
    const char* name;
    float x[3];
    float y[3];
    float shift;
};

// GoogleTest prints parameters through this operator, so a failure shows the case name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const fit_case_t& c) {
    return os << c.name;
}

class FitQuadraticPasses : public ::testing::TestWithParam<fit_case_t> {};

TEST_P(FitQuadraticPasses, ThroughAllThreePointsWithTheShiftRule) {
    const fit_case_t& c = GetParam();
    const tavrin::quadratic_fit_t fit =
        tavrin::fit_quadratic(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2]);
    EXPECT_EQ(fit.shift, c.shift);
    for (int i = 0; i < 3; ++i) {
        // The curve is evaluated at the original abscissa, since at() applies the shift itself.
        EXPECT_NEAR(fit.at(c.x[i]), c.y[i], 1e-4f) << "point " << i;
    }
}

// The lambda at the end supplies the test names, which GoogleTest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitQuadraticPasses,
    ::testing::Values(
        // x0 = 0 needs one shift; the third abscissa is never tested.
        fit_case_t{"first_at_zero", {0.0f, 1.0f, 2.0f}, {0.0f, 1.0f, 4.0f}, 1.0f},
        fit_case_t{"third_at_zero", {1.0f, 2.0f, 0.0f}, {3.0f, -1.0f, 2.0f}, 0.0f},
        // The first shift makes x1 + shift zero, so a second one follows.
        fit_case_t{"second_after_first", {0.0f, -1.0f, 3.0f}, {1.0f, 2.0f, 0.5f}, 2.0f},
        fit_case_t{"negative_zero", {-0.0f, 0.5f, 1.0f}, {2.0f, 5.0f, 2.0f}, 1.0f},
        // A throw from height 2 to 2 rising 3 at mid-flight.
        fit_case_t{"throw_arch", {0.0f, 0.5f, 1.0f}, {2.0f, 5.0f, 2.0f}, 1.0f},
        fit_case_t{"straight_line", {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, 0.0f}),
    [](const ::testing::TestParamInfo<fit_case_t>& info) { return std::string(info.param.name); });

TEST(FitQuadratic, ExactCoefficientsOfASquare) {
    // y = x^2 through x = 0, 1, 2 is (u - 1)^2 = u^2 - 2u + 1 with shift 1.
    const tavrin::quadratic_fit_t fit = tavrin::fit_quadratic(0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f);
    EXPECT_FLOAT_EQ(fit.a, 1.0f);
    EXPECT_FLOAT_EQ(fit.b, -2.0f);
    EXPECT_FLOAT_EQ(fit.c, 1.0f);
    // The shift gives u = 4 here, and 16 - 8 + 1 = 9, so the curve also holds outside the fitted
    // points.
    EXPECT_FLOAT_EQ(fit.at(3.0f), 9.0f);
}

TEST(FitQuadratic, EqualHeightsRiseExactlyByTheArch) {
    // Start and end at 4.5, 2.5 above at the middle: the apex is the middle
    // (to single-precision rounding of the elimination).
    const tavrin::quadratic_fit_t fit = tavrin::fit_quadratic(0.0f, 4.5f, 0.5f, 7.0f, 1.0f, 4.5f);
    EXPECT_NEAR(fit.at(0.5f), 7.0f, 1e-5f);
    // A quarter of the way along is half the distance from the apex to the end, where a parabola
    // has lost a quarter of its rise: 4.5 + 1.875 = 6.375.
    EXPECT_NEAR(fit.at(0.25f), 4.5f + 2.5f * 0.75f, 1e-5f);
    EXPECT_NEAR(fit.at(0.25f), fit.at(0.75f), 1e-5f);
    EXPECT_LT(fit.at(0.25f), fit.at(0.5f));
}

TEST(FitQuadratic, RefusedPivotGivesTheFlatCurve) {
    struct refused_t {
        float x0, x1, x2;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The rows cover equal neighbouring abscissas, a NaN and an infinity. None can be solved, so
    // the curve becomes constant at the first ordinate, 3, rather than passing on a division by
    // zero or a NaN.
    for (const refused_t& r : {refused_t{1.0f, 1.0f, 2.0f}, refused_t{1.0f, 2.0f, 2.0f},
                               refused_t{kNaN, 1.0f, 2.0f}, refused_t{1.0f, kInf, 2.0f}}) {
        const tavrin::quadratic_fit_t fit =
            tavrin::fit_quadratic(r.x0, 3.0f, r.x1, 5.0f, r.x2, 7.0f);
        EXPECT_EQ(fit.a, 0.0f) << r.x0 << " " << r.x1 << " " << r.x2;
        EXPECT_EQ(fit.b, 0.0f) << r.x0 << " " << r.x1 << " " << r.x2;
        EXPECT_EQ(fit.c, 3.0f) << r.x0 << " " << r.x1 << " " << r.x2;
        EXPECT_EQ(fit.at(10.0f), 3.0f);
    }
}

}  // namespace fit_quadratic_test
