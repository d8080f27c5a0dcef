// The wind sonic: its alpha byte, the whirl's gusts, the delayed start and
// sounds, the hit, the two ring phases and the spin form's rings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/catalogue/wind/wind_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"

using namespace tavrin::effect;

namespace effect_wind_sonic_test {

class EffectWindSonic : public wind_testing::wind_test {
protected:
    static constexpr float kAt[3] = {0.0f, 1.0f, 0.0f};

    // Delays of the sounds of `key`.
    std::vector<double> delays_of(const std::u16string& key) const {
        std::vector<double> out;
        for (const auto& [k, delay] : timed) {
            if (k == key)
                out.push_back(delay);
        }
        return out;
    }
};

}  // namespace effect_wind_sonic_test

using namespace effect_wind_sonic_test;

// Alpha 0.5 gives the byte 127 and the gusts 127 × 200 / 255 = 99; the
// rings 127 × 120 / 255 = 59 and 127 × 150 / 255 = 74 (unsigned).
TEST_F(EffectWindSonic, HalfAlphaGivesByteAndGustAlphas) {
    struct row_t {
        float alpha;
        std::uint32_t byte;
        std::uint32_t gust;
    };
    for (const row_t& row : {row_t{0.5f, 127u, 99u}, row_t{1.0f, 255u, 200u}, row_t{0.0f, 0u, 0u},
                             row_t{2.0f, 255u, 200u}, row_t{-1.0f, 0u, 0u},
                             row_t{std::numeric_limits<float>::quiet_NaN(), 0u, 0u}}) {
        auto* sonic = new efEffect::CWindSonic(runtime, kAt, 1.0f, 0, row.alpha, 0.0);
        EXPECT_EQ(sonic->alphaByte, row.byte) << row.alpha;
        step(0.0);
        step(0.02);
        const std::vector<CBillboard*> gusts = keyed("wind_03");
        ASSERT_EQ(gusts.size(), 1u) << row.alpha;
        EXPECT_EQ(gusts[0]->base.colour, (row.gust << 24) | 0x6464C8u) << row.alpha;
        ClearAllEffects(runtime);
    }
    auto* sonic = new efEffect::CWindSonic(runtime, kAt, 1.0f, 0, 0.5f, 0.0);
    run_out(sonic, 0.05);
    const std::vector<CEffectModel*> rings = models();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->base.first_colour, 0x3B64C832u);
    EXPECT_EQ(rings[0]->base.last_colour, 0x4A6464C8u);
}

// Without a delay: 24 gusts, the hit at 0.3 s, rings at 0.4 and 0.6 s,
// where it ends; "ef075b" at 0.01, 0.21 and 0.41 s.
TEST_F(EffectWindSonic, WhirlHitAndTwoRingPhases) {
    auto* sonic = SpawnWindSonic(runtime, kAt, 1.0f);
    EXPECT_FLOAT_EQ(sonic->size, 1.3f);
    EXPECT_EQ(sonic->spinFlag, 0);
    step(0.0);
    double t = 0.0;
    bool hit = false;
    std::uint32_t gusts = 0;
    std::vector<double> rings;
    while (alive(sonic) && t < 2.0) {
        step(0.01);
        t += 0.01;
        if (alive(sonic))
            gusts = sonic->spins;
        if (!hit && alive(sonic) && sonic->phase >= 1) {
            hit = true;
            EXPECT_NEAR(t, 0.3, 0.011);
        }
        for (const auto& [key, delay] : timed) {
            (void)delay;
            if (key == u"ef810")
                rings.push_back(t);
        }
        timed.erase(std::remove_if(timed.begin(), timed.end(),
                                   [](const auto& s) { return s.first == u"ef810"; }),
                    timed.end());
    }
    EXPECT_TRUE(hit);
    EXPECT_FALSE(alive(sonic));
    EXPECT_NEAR(t, 0.6, 0.011);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(rings[0], 0.4, 0.011);
    EXPECT_NEAR(rings[1], 0.6, 0.011);
    EXPECT_EQ(gusts, 24u);
    EXPECT_EQ(delays_of(u"ef075b"), (std::vector<double>{0.01, 0.21, 0.41}));
    EXPECT_TRUE(delays_of(u"ef044").empty());
}

// A delay of 0.2 s: "ef075b" at 0.21, 0.41 and 0.61 s; no gust before
// 0.2 s, then the whirl.
TEST_F(EffectWindSonic, DelayedSonicStartsWhirlingAfterItsDelay) {
    auto* sonic = new efEffect::CWindSonic(runtime, kAt, 1.0f, 0, 1.0f, 0.2);
    EXPECT_EQ(sonic->time, -0.2);
    step(0.0);
    for (int i = 0; i < 19; ++i)
        step(0.01);
    EXPECT_TRUE(keyed("wind_03").empty());
    step(0.03);  // the delay runs out: the first update, with no time
    EXPECT_EQ(sonic->time, 0.0);
    EXPECT_TRUE(keyed("wind_03").empty());
    step(0.02);
    EXPECT_EQ(keyed("wind_03").size(), 1u);
    run_out(sonic, 0.01);
    for (int i = 0; i < 100; ++i)
        step(0.01);
    const std::vector<double> delays = delays_of(u"ef075b");
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_NEAR(delays[0], 0.21, 1e-12);
    EXPECT_NEAR(delays[1], 0.41, 1e-12);
    EXPECT_NEAR(delays[2], 0.61, 1e-12);
}

// The spin form adds the spinning rings in random planes (two per 0.03 s
// after the whirl) and "ef044" with each cylinder ring, and plays "ef933"
// and "ef810" at once; the plain form has neither.
TEST_F(EffectWindSonic, SpinFormAddsRingsAndSound) {
    struct row_t {
        bool spin;
        std::size_t ef044;
    };
    for (const row_t& row : {row_t{false, 0}, row_t{true, 2}}) {
        sounds.clear();
        timed.clear();
        efEffect::CWindSonic* sonic =
            row.spin ? SpawnWindSonicSE(runtime, kAt, 1.0f) : SpawnWindSonic(runtime, kAt, 1.0f);
        if (row.spin) {
            EXPECT_EQ(sonic->spinFlag, 1);
            EXPECT_EQ(sonic->soundFlag, 1);
            // The three delayed "ef075b" start later.
            EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef933", u"ef810"}));
        }
        run_out(sonic, 0.01);
        std::size_t spinning = 0;
        for (CBillboard* b : keyed("wind_00")) {
            auto* p = dynamic_cast<CPrimitive*>(b);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->mode, 1);
            EXPECT_NEAR(std::sqrt(p->axis[0] * p->axis[0] + p->axis[1] * p->axis[1] +
                                  p->axis[2] * p->axis[2]),
                        1.0f, 1e-5);
            ++spinning;
        }
        // 0.3 s to 0.6 s: ten periods of 0.03 s, two rings each.
        EXPECT_EQ(spinning, row.spin ? 20u : 0u);
        EXPECT_EQ(delays_of(u"ef044").size(), row.ef044);
        ClearAllEffects(runtime);
    }
}
