// The smoke spiral: four arms of forty puffs opening to the radius over
// 0.5 s in the camera plane, and the turn that goes the other way when the
// camera frame turns the given direction downward.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/runtime/billboard.h"

using namespace tavrin::effect;

namespace smoke_spiral_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class SmokeSpiral : public burst_testing::burst_test {};

// The fixture's camera looks along +z with y up: the view turns nothing,
// so the arms lie in the x-y plane through P; ring l starts f / 2 + delay
// late at f = l / 40 of the radius.
TEST_F(SmokeSpiral, FortyRingsOfFourPuffsOpenOverHalfASecond) {
    const float radius = 3.0f;
    SpawnSmokeSpiral(runtime, kAt, 2.0f, 0.0f, 0xC8DC4669u, radius, 0.1);
    const std::vector<CBillboard*> puffs = keyed("smoke_00");
    ASSERT_EQ(puffs.size(), 160u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        const CBillboard& b = *puffs[i];
        const float f = static_cast<float>(i / 4) / 40.0f;
        EXPECT_DOUBLE_EQ(b.time, -(f * 0.5 + 0.1)) << i;
        EXPECT_EQ(b.base.position[2], kAt[2]) << i;
        const float dx = b.base.position[0] - kAt[0];
        const float dy = b.base.position[1] - kAt[1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), f * radius, 1e-5f) << i;
        EXPECT_EQ(b.lifetime, 0.3) << i;
        EXPECT_EQ(b.depth_test, 0) << i;
        EXPECT_EQ(b.category, 5) << i;
        EXPECT_EQ(b.base.colour, 0xC8DC4669u) << i;
    }
    // The four arms of a ring are a quarter turn apart.
    const CBillboard& first = *puffs[80];
    const CBillboard& second = *puffs[81];
    const float ax = first.base.position[0] - kAt[0];
    const float ay = first.base.position[1] - kAt[1];
    const float bx = second.base.position[0] - kAt[0];
    const float by = second.base.position[1] - kAt[1];
    EXPECT_NEAR(ax * bx + ay * by, 0.0f, 1e-5f);
}

// Halfway out (ring 20) the first arm has turned a quarter turn: to -x
// while the frame keeps the direction up, to +x once an upside-down camera
// turns it down.
TEST_F(SmokeSpiral, TurnsTheOtherWayWhenTheFrameTurnsTheDirectionDown) {
    const float radius = 4.0f;
    SpawnSmokeSpiral(runtime, kAt, 1.0f, 0.0f, 0xC8DC4669u, radius, 0.0);
    const float upright = keyed("smoke_00").at(80)->base.position[0] - kAt[0];
    EXPECT_NEAR(upright, -2.0f, 1e-5f);
    ClearAllEffects(runtime);
    device.state.up = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    SpawnSmokeSpiral(runtime, kAt, 1.0f, 0.0f, 0xC8DC4669u, radius, 0.0);
    const float turned = keyed("smoke_00").at(80)->base.position[0] - kAt[0];
    EXPECT_NEAR(turned, 2.0f, 1e-5f);
}

// The medium and large spiral balls add their spiral of 1.5 and 2 sizes,
// 0.1 s late; the small one none.
TEST_F(SmokeSpiral, SizedBallsAddTheirSpirals) {
    struct row_t {
        void (*spawn)(runtime_t&, const float*, float, float, float);
        std::size_t puffs;
        float radius;
    };
    for (const row_t& row : std::vector<row_t>{{SpawnSparkBallSmall, 0, 0.0f},
                                               {SpawnSparkBallMedium, 160, 3.0f},
                                               {SpawnSparkBallLarge, 160, 4.0f}}) {
        ClearAllEffects(runtime);
        row.spawn(runtime, kAt, 2.0f, 90.0f, 1.0f);
        const std::vector<CBillboard*> puffs = keyed("smoke_00");
        ASSERT_EQ(puffs.size(), row.puffs);
        if (puffs.empty())
            continue;
        EXPECT_DOUBLE_EQ(puffs[0]->time, -0.1);
        EXPECT_EQ(puffs[0]->base.colour, 0xC8DC4669u);
        const CBillboard& last = *puffs.back();
        const float dx = last.base.position[0] - kAt[0];
        const float dy = last.base.position[1] - kAt[1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 39.0f / 40.0f * row.radius, 1e-4f);
    }
}

}  // namespace smoke_spiral_test
