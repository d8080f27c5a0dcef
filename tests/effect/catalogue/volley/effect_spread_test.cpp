// The spreading blast: twelve blasts on a cross of step 5, four at once,
// four 0.1 s and four 0.2 s late, and its four sounds.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"

namespace effect_spread_test {

using tavrin::effect::CBillboard;

class EffectSpread : public volley_testing::volley_test {};

TEST_F(EffectSpread, TwelveBlastsSpreadOnACrossInThreeWaves) {
    const float P[3] = {1.0f, 0.5f, -2.0f};
    tavrin::effect::SpawnSpreadingBlast(runtime, P, 2.0f);
    struct wave_t {
        double delay;
        std::vector<std::pair<float, float>> offsets;
    };
    const wave_t waves[] = {
        {0.0, {{5.0f, 0.0f}, {-5.0f, 0.0f}, {0.0f, 5.0f}, {0.0f, -5.0f}}},
        {0.1, {{5.0f, -5.0f}, {-5.0f, 5.0f}, {5.0f, 5.0f}, {-5.0f, -5.0f}}},
        {0.2, {{10.0f, 0.0f}, {-10.0f, 0.0f}, {0.0f, 10.0f}, {0.0f, -10.0f}}},
    };
    // Each blast's impact ring: one "circle_30" at the blast's point.
    for (const wave_t& wave : waves) {
        const std::vector<CBillboard*> rings = keyed_late("circle_30", wave.delay);
        ASSERT_EQ(rings.size(), 4u) << wave.delay;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rings[i]->base.position[0], P[0] + wave.offsets[i].first);
            EXPECT_FLOAT_EQ(rings[i]->base.position[1], P[1]);
            EXPECT_FLOAT_EQ(rings[i]->base.position[2], P[2] + wave.offsets[i].second);
            EXPECT_EQ(rings[i]->base.colour, 0x6EC85032u);  // 0xDCC85032 at half alpha
        }
    }
    EXPECT_EQ(keyed("circle_30").size(), 12u);
    // The flashes' lines, turned by 1.25 pi.
    int lines = 0;
    for (CBillboard* b : keyed("ball_03")) {
        if (b->base.colour == 0xA0C85032u) {
            ++lines;
            EXPECT_FLOAT_EQ(b->base.rotation, 3.926991f);
        }
    }
    EXPECT_EQ(lines, 12);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef044", u"sb001", u"sb022", u"ef703"}));
}

TEST_F(EffectSpread, NumberFourHundredOneSpreadsAtTheRequestsScale) {
    spawn(request_of(401, 3.0f));
    EXPECT_EQ(keyed("circle_30").size(), 12u);
    EXPECT_EQ(heard(u"sb022"), 1);
}

}  // namespace effect_spread_test
