// The ice wall: six rows of three lanes of four spikes, the rows along the
// direction and the lanes to its side, the end after 0.8 s and the closing
// sounds by scale.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_ice_wall_test {

class EffectIceWall : public matter_testing::matter_test {
protected:
    // Runs the wall out at 1/64 s; the time of its last live update.
    double run(efEffect::CIce* wall) {
        double last = 0.0;
        for (int i = 0; i < 200 && alive(wall); ++i) {
            tick(i == 0 ? 0.0 : 1.0 / 64.0);
            if (alive(wall))
                last = wall->time;
        }
        return last;
    }
};

constexpr float kWallOrigin[3] = {1.0f, 0.0f, 2.0f};

}  // namespace effect_ice_wall_test

using namespace effect_ice_wall_test;

// Spacing 0: every row on the origin; the upright spike of each lane on
// it, the leaning three 0.7 away along the table's directions.
TEST_F(EffectIceWall, SpacingZeroStacksSeventyTwoSpikesOnTheOrigin) {
    auto* const wall = SpawnIce(runtime, kWallOrigin, 0.0f, 0.5f, 0.0f);
    std::size_t most = 0;
    for (int i = 0; i < 200 && alive(wall); ++i) {
        tick(i == 0 ? 0.0 : 1.0 / 64.0);
        most = std::max(most, spikes().size());
        if (alive(wall)) {
            EXPECT_EQ(wall->rows, std::min(6, static_cast<int>(std::floor(wall->time / 0.01))));
        }
    }
    EXPECT_EQ(most, 72u);
    ClearAllEffects(runtime);
    auto* const again = SpawnIce(runtime, kWallOrigin, 0.0f, 0.5f, 0.0f);
    tick(0.0);
    tick(0.07);
    ASSERT_EQ(again->rows, 6);
    EXPECT_EQ(again->spikes, 54);
    const std::vector<CEffectModel*> s = spikes();
    ASSERT_EQ(s.size(), 72u);
    for (std::size_t k = 0; k < s.size(); ++k) {
        const float dx = s[k]->position[0] - kWallOrigin[0];
        const float dz = s[k]->position[2] - kWallOrigin[2];
        const float away = std::sqrt(dx * dx + dz * dz);
        if (k % 4 == 0) {
            EXPECT_EQ(away, 0.0f) << k;
            EXPECT_EQ(s[k]->axis[1], 1.0f) << k;
        } else {
            EXPECT_NEAR(away, 0.7f, 1e-6f) << k;
            // normalise(2 E + (0, 5, 0)).
            EXPECT_NEAR(s[k]->axis[1], 5.0f / std::sqrt(29.0f), 1e-6f) << k;
        }
        EXPECT_FLOAT_EQ(s[k]->scale_track.first[1], 12.0f);
    }
    // The leaning spikes go round the table: +z, -z, +x, -x, +z, ...
    EXPECT_NEAR(s[1]->position[2] - kWallOrigin[2], 0.7f, 1e-6f);
    EXPECT_NEAR(s[2]->position[2] - kWallOrigin[2], -0.7f, 1e-6f);
    EXPECT_NEAR(s[3]->position[0] - kWallOrigin[0], 0.7f, 1e-6f);
    EXPECT_NEAR(s[5]->position[0] - kWallOrigin[0], -0.7f, 1e-6f);
    for (CBillboard* b : keyed("ball_02")) {
        EXPECT_EQ(b->base.position[0], kWallOrigin[0]);
        EXPECT_EQ(b->base.position[2], kWallOrigin[2]);
    }
}

// Along angle 0 (+z) with spacing 2: row r at z + 2r, the lanes at x, x + 2
// and x - 2 (the side is +x).
TEST_F(EffectIceWall, RowsRunAlongTheDirectionAndLanesToTheSide) {
    auto* const wall = SpawnIce(runtime, kWallOrigin, 0.0f, 0.5f, 2.0f);
    EXPECT_NEAR(wall->side[0], 1.0f, 1e-6f);
    EXPECT_NEAR(wall->side[2], 0.0f, 1e-6f);
    tick(0.0);
    tick(0.015);  // row 1
    const std::vector<CEffectModel*> s = spikes();
    ASSERT_EQ(s.size(), 12u);
    const float lanes[3] = {0.0f, 2.0f, -2.0f};
    for (int g = 0; g < 3; ++g) {
        EXPECT_NEAR(s[static_cast<std::size_t>(4 * g)]->position[0], kWallOrigin[0] + lanes[g],
                    1e-5f);
        EXPECT_NEAR(s[static_cast<std::size_t>(4 * g)]->position[2], kWallOrigin[2] + 2.0f, 1e-5f);
        EXPECT_NEAR(s[static_cast<std::size_t>(4 * g)]->lifetime, 0.8 - 0.015, 1e-12);
    }
}

// "ef806" from scale 0.5 on, "ef803" from 0.7 on; the end in the first
// update after the sixth row from 0.8 s on.
TEST_F(EffectIceWall, ClosingSoundsByScale) {
    struct row_t {
        float scale;
        std::size_t ef806, ef803;
    };
    for (const row_t& r : {row_t{0.4f, 0, 0}, row_t{0.5f, 1, 0}, row_t{0.7f, 1, 1}}) {
        ClearAllEffects(runtime);
        timed.clear();
        auto* const wall = SpawnIce(runtime, kWallOrigin, 0.3f, r.scale, 1.0f);
        const double last = run(wall);
        EXPECT_LT(last, 0.8) << r.scale;
        EXPECT_GE(last + 1.0 / 64.0, 0.8) << r.scale;
        EXPECT_EQ(played(u"ef095"), 1u) << r.scale;
        EXPECT_EQ(played(u"ef806"), r.ef806) << r.scale;
        EXPECT_EQ(played(u"ef803"), r.ef803) << r.scale;
    }
}
