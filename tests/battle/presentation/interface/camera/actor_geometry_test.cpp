// The angle and matrix helpers the actors share: points on a sphere and the
// angles back, the shared scaling and product matrices, and the 3 x 3 solve.

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/camera/node_matrices.h"
#include "battle/presentation/interface/geometry.h"
#include "device/texture/graphic_scene.h"

namespace actor_geometry_test {

using namespace tavrin::Interface;

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct sphere_case_t {
    float yaw;
    float pitch;
    float distance;
};

const std::vector<sphere_case_t> kSphereCases = {
    {0.0f, 0.0f, 2.5f},  {kPi / 2, 0.0f, 2.5f}, {-kPi / 2, 0.0f, 4.0f}, {kPi / 4, 0.3f, 10.0f},
    {2.0f, -0.7f, 1.5f}, {-2.5f, 1.2f, 100.0f}, {3.0f, -1.4f, 0.25f},   {-0.1f, 0.01f, 7.0f},
};

TEST(SphericalOffset, IsTheOrbitPointOfYawPitchAndDistance) {
    for (const sphere_case_t& c : kSphereCases) {
        const D3DXVECTOR3 p = spherical_offset(c.yaw, c.pitch, c.distance);
        const D3DXVECTOR3 expected(c.distance * std::cos(c.pitch) * std::sin(c.yaw),
                                   -c.distance * std::sin(c.pitch),
                                   c.distance * std::cos(c.pitch) * std::cos(c.yaw));
        ExpectNear(p, expected, 1e-4f * c.distance);
    }
    // A horizontal quarter turn points along +x; straight ahead along +z.
    ExpectNear(spherical_offset(kPi / 2, 0.0f, 2.5f), D3DXVECTOR3(2.5f, 0.0f, 0.0f));
    ExpectNear(spherical_offset(0.0f, 0.0f, 2.5f), D3DXVECTOR3(0.0f, 0.0f, 2.5f));
    // Pitching down by a quarter turn looks straight down the -y axis.
    ExpectNear(spherical_offset(1.0f, kPi / 2, 3.0f), D3DXVECTOR3(0.0f, -3.0f, 0.0f));
    // No distance, no offset, whatever the angles.
    EXPECT_EQ(spherical_offset(1.0f, 0.5f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST(DirectionAngles, UndoSphericalOffset) {
    for (const sphere_case_t& c : kSphereCases) {
        const direction_angles_t a = direction_angles(spherical_offset(c.yaw, c.pitch, c.distance));
        EXPECT_NEAR(a.yaw, c.yaw, 1e-4f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(a.pitch, c.pitch, 1e-4f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(a.length, c.distance, 1e-4f * c.distance);
    }
    const std::vector<D3DXVECTOR3> points = {
        {1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, 0.0f}, {0.0f, -7.0f, -1.0f}, {3.0f, 0.0f, -3.0f}};
    for (const D3DXVECTOR3& v : points) {
        const direction_angles_t a = direction_angles(v);
        ExpectNear(spherical_offset(a.yaw, a.pitch, a.length), v);
    }
}

TEST(DirectionAngles, EdgesOfTheSphere) {
    const direction_angles_t zero = direction_angles(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(zero.length, 0.0f);
    EXPECT_EQ(zero.pitch, 1.5707964f);
    EXPECT_EQ(zero.yaw, 0.0f);
    // Straight down and straight up.
    EXPECT_FLOAT_EQ(direction_angles(D3DXVECTOR3(0.0f, -3.0f, 0.0f)).pitch, kPi / 2);
    EXPECT_FLOAT_EQ(direction_angles(D3DXVECTOR3(0.0f, 3.0f, 0.0f)).pitch, -kPi / 2);
    // A vertical component as long as the rounded length is no NaN.
    for (float y : {1e-3f, 0.1f, 3.3f, 1e7f, 1e-30f}) {
        EXPECT_FALSE(std::isnan(direction_angles(D3DXVECTOR3(0.0f, y, 0.0f)).pitch)) << y;
        EXPECT_FALSE(std::isnan(direction_angles(D3DXVECTOR3(1e-30f, -y, 0.0f)).pitch)) << y;
    }
}

TEST(MatrixHelpers, ScaleMatrixSharesTheIdentityAtOne) {
    EXPECT_EQ(scale_matrix(1.0f, 1.0f), tavrin::graphic::identity_matrix());
    const auto m = scale_matrix(2.0f, 3.0f);
    ASSERT_NE(m, tavrin::graphic::identity_matrix());
    EXPECT_EQ(m->_11, 2.0f);
    EXPECT_EQ(m->_22, 3.0f);
    EXPECT_EQ(m->_33, 1.0f);
    EXPECT_EQ(m->_44, 1.0f);
    EXPECT_EQ(m->_12, 0.0f);
    EXPECT_EQ(m->_41, 0.0f);
    // One factor of 1 is still a new matrix.
    EXPECT_NE(scale_matrix(1.0f, 0.5f), tavrin::graphic::identity_matrix());
}

TEST(MatrixHelpers, ProductSkipsTheSharedIdentity) {
    const auto identity = tavrin::graphic::identity_matrix();
    const auto scale = scale_matrix(2.0f, 1.0f);
    const auto move = tavrin::graphic::translation_matrix(1.0f, 0.0f);
    EXPECT_EQ(matrix_product(scale, identity), scale);
    EXPECT_EQ(matrix_product(identity, move), move);
    EXPECT_EQ(matrix_product(identity, identity), identity);
    // The first factor applies first: scaled, then moved, and the other way.
    const D3DXVECTOR3 one(1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    const auto scale_then_move = matrix_product(scale, move);
    D3DXVec3TransformCoord(&out, &one, scale_then_move.get());
    EXPECT_EQ(out, D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    const auto move_then_scale = matrix_product(move, scale);
    D3DXVec3TransformCoord(&out, &one, move_then_scale.get());
    EXPECT_EQ(out, D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    EXPECT_NE(scale_then_move, scale);
    EXPECT_NE(scale_then_move, move);
}

// The augmented rows [1, x, x^2 | y] of three points, stored by columns.
std::array<double, 12> ParabolaSystem(const std::array<double, 3>& x,
                                      const std::array<double, 3>& y) {
    std::array<double, 12> m{};
    for (int r = 0; r < 3; ++r) {
        m[0 * 3 + r] = 1.0;
        m[1 * 3 + r] = x[r];
        m[2 * 3 + r] = x[r] * x[r];
        m[3 * 3 + r] = y[r];
    }
    return m;
}

TEST(Solve3x3, FitsAParabolaThroughThreePoints) {
    // y = 1 + x^2 through x = 0, 1, 2.
    std::array<double, 12> m = ParabolaSystem({0.0, 1.0, 2.0}, {1.0, 2.0, 5.0});
    ASSERT_TRUE(solve_3x3(m));
    EXPECT_DOUBLE_EQ(m[9], 1.0);
    EXPECT_DOUBLE_EQ(m[10], 0.0);
    EXPECT_DOUBLE_EQ(m[11], 1.0);
    // The first three columns become the identity.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(m[c * 3 + r], r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
    // A throw's arc: y = 2 + 3x - 0.5x^2 through x = 1, 4, 6.
    const auto arc = [](double x) { return 2.0 + 3.0 * x - 0.5 * x * x; };
    m = ParabolaSystem({1.0, 4.0, 6.0}, {arc(1.0), arc(4.0), arc(6.0)});
    ASSERT_TRUE(solve_3x3(m));
    EXPECT_NEAR(m[9], 2.0, 1e-12);
    EXPECT_NEAR(m[10], 3.0, 1e-12);
    EXPECT_NEAR(m[11], -0.5, 1e-12);
}

TEST(Solve3x3, AZeroPivotFailsAndLeavesTheMatrix) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::array<double, 12>> systems = {
        // Two equal abscissas: the second pivot is zero.
        ParabolaSystem({1.0, 1.0, 2.0}, {2.0, 3.0, 5.0}),
        // A zero first pivot.
        {0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 4.0, 5.0, 6.0},
        // A last pivot of zero after elimination.
        ParabolaSystem({0.0, 1.0, 2.0}, {1.0, 2.0, 5.0}),
        // A NaN pivot.
        ParabolaSystem({kNaN, 1.0, 2.0}, {1.0, 2.0, 5.0}),
    };
    for (std::size_t i = 0; i < systems.size(); ++i) {
        std::array<double, 12> m = systems[i];
        if (i == 2)
            m[2 * 3 + 2] = 2.0;  // the x^2 column made a copy of the x column
        const std::array<double, 12> before = m;
        EXPECT_FALSE(solve_3x3(m)) << i;
        for (std::size_t k = 0; k < m.size(); ++k) {
            if (std::isnan(before[k]))
                EXPECT_TRUE(std::isnan(m[k])) << i << " " << k;
            else
                EXPECT_EQ(m[k], before[k]) << i << " " << k;
        }
    }
}

}  // namespace actor_geometry_test
