// The maple and sparkle effects: the white sparkle ring.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"

namespace effect_maple_test {

using tavrin::effect::CBillboard;

class EffectMaple : public volley_testing::volley_test {
protected:
    std::vector<CBillboard*> sparks() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(5)) {
            if (b->base.colour == 0x500000FFu)
                out.push_back(b);
        }
        return out;
    }
};

TEST_F(EffectMaple, TheSparkleRingPutsTenSparksOnItsRadius) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    tavrin::effect::SpawnSparkleRingWhite(runtime, P, 2.0f, 0.5f);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    for (CBillboard* b : made) {
        const float dx = b->base.position[0] - P[0];
        const float dz = b->base.position[2] - P[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2.0f, 1e-5f);
        EXPECT_FLOAT_EQ(b->base.position[1], P[1]);
        EXPECT_DOUBLE_EQ(b->lifetime, 1.0);
    }
}

TEST_F(EffectMaple, ARingOfRadiusZeroPutsAllTenSparksOnThePoint) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    tavrin::effect::SpawnSparkleRingWhite(runtime, P, 0.0f, 0.5f);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    for (CBillboard* b : made) {
        EXPECT_FLOAT_EQ(b->base.position[0], P[0]);
        EXPECT_FLOAT_EQ(b->base.position[2], P[2]);
    }
}

TEST_F(EffectMaple, NumberFiveNinetySixTakesItsRadiusFromTheScaleAndItsSparksFromTheFirstValue) {
    tavrin::effect::EffectRequest request = request_of(596, 3.0f);
    request.set_param1(0.25f);
    spawn(request);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    const float dx = made[0]->base.position[0] - 4.0f;
    const float dz = made[0]->base.position[2] - 6.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3.0f, 1e-5f);
}

}  // namespace effect_maple_test
