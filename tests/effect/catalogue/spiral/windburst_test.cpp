// The wind swirl bursts: the waves and their layers, the core's doubling
// and turn that hold from a fifth of its life, the outer layers' delay and
// alpha, the white swirl only with a spread, the flat ground form, and the
// numbers 441, 442 and 443.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/catalogue/spiral/spiral_fixture.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace windburst_test {

constexpr float kTurnStart = -1.2566371f;
constexpr float kTurnEnd = -4.0840707f;

class WindBurst : public spiral_testing::spiral_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The swirls in registration order (one category: slot order).
    std::vector<CBillboard*> swirls() const { return keyed("wind_00"); }
};

// Nothing at all for no waves, whatever the spread.
TEST_F(WindBurst, NoWavesMakeNothing) {
    const RandomState128 before = runtime.random;
    for (const std::int32_t n : {0, -3}) {
        SpawnWindBurst(runtime, kAt, 0xC8C85032u, 1.0f, n, 3.2f);
        EXPECT_TRUE(all_billboards().empty()) << n;
        EXPECT_EQ(runtime.effect_count, 0) << n;
    }
    EXPECT_EQ(runtime.random, before);
}

// Wave i: the core at 0.05 i s, its outer and white swirls a hair over 0.12 s later
// (0.12000000178813934); all 0.6 s, category 5, no depth test, at
// the point; no random draws.
TEST_F(WindBurst, WavesOfThreeLayersTheOuterOnes012Late) {
    const float S = 2.0f;
    const float m = 3.2f;
    const RandomState128 before = runtime.random;
    SpawnWindBurst(runtime, kAt, 0xC8C86432u, S, 5, m);
    EXPECT_EQ(runtime.random, before);
    const std::vector<CBillboard*> made = swirls();
    ASSERT_EQ(made.size(), 15u);
    for (std::size_t i = 0; i < 5; ++i) {
        const CBillboard& core = *made[3 * i];
        const CBillboard& outer = *made[3 * i + 1];
        const CBillboard& white = *made[3 * i + 2];
        const double d = 0.05 * static_cast<double>(i);
        EXPECT_EQ(core.time, -d) << i;
        EXPECT_EQ(outer.time, -(d + 0.12000000178813934)) << i;
        EXPECT_EQ(white.time, outer.time) << i;
        for (const CBillboard* b : {&core, &outer, &white}) {
            EXPECT_EQ(dynamic_cast<const CPrimitive*>(b), nullptr);
            EXPECT_EQ(b->category, 5);
            EXPECT_EQ(b->lifetime, 0.6);
            EXPECT_EQ(b->depth_test, 0);
            EXPECT_EQ(b->base.position[0], kAt[0]);
            EXPECT_EQ(b->base.position[1], kAt[1]);
            EXPECT_EQ(b->base.pivot[0], 0.0f);
            EXPECT_EQ(b->base.uv[2], 1.0f);
        }
        EXPECT_EQ(core.base.size[0], S);
        EXPECT_EQ(core.base.rotation, kTurnStart);
        EXPECT_EQ(core.base.colour, 0xC8C86432u);
        EXPECT_EQ(core.alpha_track.first[0], 0.1f);
        EXPECT_EQ(core.alpha_track.second[0], 0.7f);

        EXPECT_EQ(outer.base.size[0], 2.0f * S);
        EXPECT_EQ(outer.base.rotation, kTurnEnd);
        EXPECT_EQ(outer.size_track.function, &TrackLerp2);
        EXPECT_EQ(outer.size_track.first[0], 3.2f * S);
        EXPECT_EQ(outer.alpha_track.first[0], 0.0f);
        EXPECT_EQ(outer.alpha_track.second[0], 0.5f);

        EXPECT_EQ(white.base.colour, 0x50FFFFFFu);
        EXPECT_EQ(white.base.size[0], 2.0f * S);
        EXPECT_EQ(white.base.rotation, kTurnEnd);
        EXPECT_EQ(white.size_track.function, &TrackLerp2);
        EXPECT_EQ(white.size_track.first[0], 2.0f * S * m);
        EXPECT_EQ(white.alpha_track.second[0], 0.5f);
    }
}

// The core doubles and turns by -0.9π within the first 0.12 s of its life,
// then holds both to its end.
TEST_F(WindBurst, TheCoreReachesFullSizeAndAngleAt012AndHolds) {
    const float S = 1.5f;
    SpawnWindBurst(runtime, kAt, 0xC8C85032u, S, 1, 3.2f);
    CBillboard& core = *swirls()[0];
    at(core, 0.0);
    EXPECT_EQ(core.current.size[0], S);
    EXPECT_EQ(core.current.rotation, kTurnStart);
    at(core, 0.06);
    EXPECT_NEAR(core.current.size[0], 1.5f * S, 1e-5);
    EXPECT_NEAR(core.current.rotation, (kTurnStart + kTurnEnd) / 2.0f, 1e-5);
    at(core, 0.12);
    EXPECT_NEAR(core.current.size[0], 2.0f * S, 1e-5);
    EXPECT_NEAR(core.current.rotation, kTurnEnd, 1e-5);
    for (const double age : {0.121, 0.3, 0.59}) {
        at(core, age);
        EXPECT_EQ(core.current.size[0], 2.0f * S) << age;
        EXPECT_EQ(core.current.size[1], 2.0f * S) << age;
        EXPECT_EQ(core.current.rotation, kTurnEnd) << age;
    }
}

// The outer swirl keeps the colour's RGB at 0.4 of its alpha, truncated.
TEST_F(WindBurst, TheOuterSwirlTakesTwoFifthsOfTheAlpha) {
    struct row_t {
        std::uint32_t colour;
        std::uint32_t outer;
    };
    for (const row_t row : {row_t{0xFF123456u, 0x66123456u}, row_t{0xC8C85032u, 0x50C85032u},
                            row_t{0x07ABCDEFu, 0x02ABCDEFu}, row_t{0x00FFFFFFu, 0x00FFFFFFu}}) {
        SpawnWindBurst(runtime, kAt, row.colour, 1.0f, 1, 1.0f);
        const std::vector<CBillboard*> made = swirls();
        ASSERT_EQ(made.size(), 3u);
        EXPECT_EQ(made[1]->base.colour, row.outer) << std::hex << row.colour;
        ClearAllEffects(runtime);
    }
}

// A spread of 0, below 0 or NaN leaves out the white swirl.
TEST_F(WindBurst, WithoutASpreadTwoLayersPerWave) {
    for (const float m : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SpawnWindBurst(runtime, kAt, 0xC8C85032u, 1.0f, 3, m);
        const std::vector<CBillboard*> made = swirls();
        ASSERT_EQ(made.size(), 6u) << m;
        for (const CBillboard* b : made)
            EXPECT_NE(b->base.colour, 0x50FFFFFFu);
        ClearAllEffects(runtime);
    }
}

// The ground form: three waves of quads lying flat (mode 0, upright axis,
// not facing the camera) in the fixed colours.
TEST_F(WindBurst, TheGroundFormLiesFlatInFixedColours) {
    SpawnGroundWindBurst(runtime, kAt, 2.0f, 3.2f);
    const std::vector<CBillboard*> made = swirls();
    ASSERT_EQ(made.size(), 9u);
    const std::uint32_t colours[3] = {0xC8C85032u, 0x50C85032u, 0x50FFFFFFu};
    for (std::size_t k = 0; k < 9; ++k) {
        const auto* p = dynamic_cast<const CPrimitive*>(made[k]);
        ASSERT_NE(p, nullptr) << k;
        EXPECT_EQ(p->mode, 0);
        EXPECT_EQ(p->face_camera, 0);
        EXPECT_EQ(p->axis[0], 0.0f);
        EXPECT_EQ(p->axis[1], 1.0f);
        EXPECT_EQ(p->axis[2], 0.0f);
        EXPECT_EQ(p->depth_test, 0);
        EXPECT_EQ(p->base.colour, colours[k % 3]) << k;
        EXPECT_EQ(p->time, k % 3 == 0 ? -0.05 * static_cast<double>(k / 3)
                                      : -(0.05 * static_cast<double>(k / 3) + 0.12000000178813934));
    }
    EXPECT_EQ(made[0]->size_track.function, &TrackLerp2TwoStage);
    EXPECT_EQ(made[2]->size_track.first[0], 2.0f * 2.0f * 3.2f);
}

// 441: three orange waves and four sounds; 442: two glows 0.08 s apart, a
// white flash of streaks, five waves and six sounds; 443: the ground form.
TEST_F(WindBurst, NumbersMakeTheirWavesAndSounds) {
    struct row_t {
        std::int32_t number;
        std::size_t swirls;
        std::uint32_t core;
        bool flat;
        std::vector<std::u16string> sounds;
    };
    const std::vector<row_t> rows{
        {441, 9, 0xC8C85032u, false, {u"sb021", u"ef908", u"ef909", u"ef044"}},
        {442, 15, 0xC8C86432u, false, {u"sb022", u"ef908", u"ef909", u"ef933", u"ef044", u"ef703"}},
        {443, 9, 0xC8C85032u, true, {u"sb021", u"ef908", u"ef909", u"ef044"}},
    };
    for (const row_t& row : rows) {
        spawn(request_of(row.number, 2.0f));
        const std::vector<CBillboard*> made = swirls();
        ASSERT_EQ(made.size(), row.swirls) << row.number;
        EXPECT_EQ(made[0]->base.colour, row.core) << row.number;
        EXPECT_EQ(made[0]->base.size[0], 2.0f) << row.number;
        EXPECT_EQ(made[0]->base.position[0], 4.0f) << row.number;
        EXPECT_EQ(dynamic_cast<const CPrimitive*>(made[0]) != nullptr, row.flat) << row.number;
        // The white swirl grows to 2 S × 3.2.
        EXPECT_EQ(made[2]->size_track.first[0], 2.0f * 2.0f * 3.2f) << row.number;
        EXPECT_EQ(sounds, row.sounds) << row.number;
        ClearAllEffects(runtime);
        sounds.clear();
    }

    spawn(request_of(442, 2.0f));
    const std::vector<CBillboard*> glows = keyed("circle_04");
    ASSERT_EQ(glows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(glows[i]->time, -0.08 * static_cast<double>(i));
        EXPECT_EQ(glows[i]->lifetime, 0.4);
        EXPECT_EQ(glows[i]->size_track.first[0], 1.9f * 2.0f * 2.0f);
        EXPECT_EQ(glows[i]->base.colour, 0x50FF6446u);
    }
    const std::vector<efEffect::CConcentrate*> flash = effects_of<efEffect::CConcentrate>();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->length, 18.0f);
    EXPECT_EQ(flash[0]->width, 0.2f);
    EXPECT_EQ(flash[0]->colour, 0x78FFFFFFu);
    EXPECT_EQ(flash[0]->lifetime, static_cast<double>(0.15f));
    EXPECT_EQ(flash[0]->period, static_cast<double>(0.005f));
}

}  // namespace windburst_test
