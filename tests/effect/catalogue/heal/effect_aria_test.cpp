// The aria aura: its circles' window, its sparks at any alpha, its colours
// by type, its setters and the request form.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_aria_test {

constexpr double kDt = 1.0 / 64.0;

class EffectAria : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // Runs the aura out; the circles and sparks it made.
    void run(efEffect::CAria* aria, std::size_t& circles, std::size_t& sparks) {
        circles = 0;
        sparks = 0;
        for (int i = 0; i < 1000 && alive(aria); ++i) {
            step(i == 0 ? 0.0 : kDt);
            circles += made("circle_17").size();
            sparks += made("spark_ball").size();
        }
    }
};

// Circles every 0.2 s while 0.3 < time < duration - 0.1; three sparks per
// 0.03 s for the whole life; "ef805" at the start; the position 1 nearer in
// z.
TEST_F(EffectAria, CirclesInTheirWindowSparksAllLife) {
    auto* const aria = SpawnAriaByType(runtime, kAt, 1, 2.0f, 1.2);
    EXPECT_EQ(played(u"ef805"), 1u);
    EXPECT_FLOAT_EQ(aria->position[2], 2.0f);
    EXPECT_FLOAT_EQ(aria->size, 1.5f);
    std::size_t circles = 0;
    std::size_t sparks = 0;
    run(aria, circles, sparks);
    // Steps at 0.4, 0.6, 0.8 and 1.0 (0.3 < t < 1.1); sparks up to 1.203125.
    EXPECT_EQ(circles, 4u);
    EXPECT_EQ(sparks, 3u * 40u);
}

// An aura of 0.4 s or less never shows circles.
TEST_F(EffectAria, ShortAuraHasNoCircles) {
    for (double duration : {0.4, 0.3, 0.0}) {
        auto* const aria = SpawnAriaByType(runtime, kAt, 2, 1.0f, duration);
        std::size_t circles = 0;
        std::size_t sparks = 0;
        run(aria, circles, sparks);
        EXPECT_EQ(circles, 0u) << duration;
    }
}

// Alpha 0: the sparks still come, fully transparent; the circles take the
// alpha and the first colour's RGB.
TEST_F(EffectAria, AlphaZeroStillSpawnsTransparentSparks) {
    auto* const aria = SpawnAriaByType(runtime, kAt, 1, 1.0f, 1.0);
    aria->SetParam3(0);
    step(0.0);
    step(0.5);
    const std::vector<CBillboard*> sparks = made("spark_ball");
    ASSERT_EQ(sparks.size(), 3u * 16u);
    for (CBillboard* b : sparks)
        EXPECT_EQ(b->base.colour >> 24, 0u);
    // The frame to 0.5 s passes the marks 0.2 and 0.4: two circles.
    const std::vector<CBillboard*> circles = made("circle_17");
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->base.colour, 0x00FF6446u);
    EXPECT_EQ(circles[0]->depth_test, 0);
    // Full alpha: spark alphas from 160 to 254, in the three colours' RGB.
    aria->SetParam3(255);
    step(0.03);
    const std::vector<CBillboard*> bright = made("spark_ball");
    ASSERT_EQ(bright.size(), 3u);
    const std::uint32_t rgb[3] = {0xFF6446u, 0xC83232u, 0xC86432u};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bright[static_cast<std::size_t>(i)]->base.colour & 0xFFFFFFu, rgb[i]);
        EXPECT_GE(bright[static_cast<std::size_t>(i)]->base.colour >> 24, 160u);
        EXPECT_LE(bright[static_cast<std::size_t>(i)]->base.colour >> 24, 254u);
    }
}

// Types 0 and 8 (any other than 1..7) give white; the table's rows as
// listed.
TEST_F(EffectAria, ColoursByType) {
    struct row_t {
        std::int32_t type;
        std::uint32_t colours[3];
    };
    const row_t rows[] = {
        {0, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},  {8, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {-1, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}, {1, {0xFF6446, 0xC83232, 0xC86432}},
        {4, {0x969632, 0xC89664, 0x3C3C14}},  {7, {0x5FBEFF, 0x6464C8, 0x3232C8}},
    };
    for (const row_t& row : rows) {
        efEffect::CAria* const aria = SpawnAriaByType(runtime, kAt, row.type, 1.0f, 1.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(aria->colours[i], row.colours[i]) << row.type << " " << i;
    }
}

// SetPosition copies without the lowering; the strength scales the sparks;
// the option switches the circles off; an alpha past 255 is held at 255.
TEST_F(EffectAria, SettersHoldItOnAMovingUnit) {
    auto* const aria = SpawnAriaByType(runtime, kAt, 3, 1.0f, 2.0);
    const float moved[3] = {5.0f, 6.0f, 7.0f};
    aria->SetPosition(moved);
    EXPECT_FLOAT_EQ(aria->position[2], 7.0f);
    aria->SetParam1(std::bit_cast<std::uint32_t>(2.0f));
    EXPECT_EQ(aria->strength, 2.0f);
    aria->SetParam3(1000);
    EXPECT_EQ(aria->alpha, 255);
    aria->SetOption1(0, 0);
    EXPECT_EQ(aria->circlesOn, 0);
    std::size_t circles = 0;
    std::size_t sparks = 0;
    run(aria, circles, sparks);
    EXPECT_EQ(circles, 0u);
    for (CBillboard* b : keyed("spark_ball")) {
        EXPECT_FLOAT_EQ(b->base.position[2], 7.0f);
        EXPECT_FLOAT_EQ(b->base.position[0], 5.0f);
    }
}

// From a request: type from p1 truncated, duration p2 or 1.2; a NaN or
// huge type counts as white.
TEST_F(EffectAria, FromRequest) {
    EffectRequest request;
    request.number = 129;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kAt[i];
    request.scale[0] = 2.0f;
    request.set_param1(2.9f);
    efEffect::CAria* aria = SpawnAriaFromRequest(runtime, request);
    EXPECT_EQ(aria->colours[0], 0x6464C8u);
    EXPECT_DOUBLE_EQ(aria->duration, 1.2);
    EXPECT_FLOAT_EQ(aria->size, 1.5f);
    request.param2 = 0.5f;
    for (float p1 : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -3.0f}) {
        request.set_param1(p1);
        aria = SpawnAriaFromRequest(runtime, request);
        EXPECT_EQ(aria->colours[0], 0xFFFFFFu) << p1;
        EXPECT_DOUBLE_EQ(aria->duration, 0.5);
    }
}

}  // namespace effect_aria_test
