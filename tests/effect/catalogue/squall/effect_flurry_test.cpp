// The petal bursts and the red knife flurry: the flurry's 24 hits 0.03 s
// apart with colours repeating every four, the whirl's glows, whirl blow,
// stacked emitters and sounds, the maple falls, and their numbers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"
#include "effect/runtime/billboard_kinds.h"

namespace effect_flurry_test {

using tavrin::effect::CBillboard;
using tavrin::effect::efEffect::CKnifeSkill;
using tavrin::effect::efEffect::CSakura;

constexpr float kAt[3] = {3.0f, 1.0f, -2.0f};
constexpr std::uint32_t kFlares[4] = {0xF0C86496u, 0xF0643296u, 0xF0C83232u, 0xF0FFFFFFu};
constexpr std::uint32_t kSlashes[4] = {0x96C86496u, 0x96643296u, 0x96C83232u, 0x96FFFFFFu};

class EffectFlurry : public squall_testing::squall_test {
protected:
    std::vector<CSakura*> petals() const { return effects_of<CSakura>(); }
};

// 24 hits 0.03 s apart, the last at 0.69 s, on a circle of 11.2 at 5.6
// above the point: per hit two "hit1" flares (the second 0.05 s later), a
// knife slash of 60 with width 0.7 and a petal emitter 1.6 above the hit
// falling 8, in the colours of hit mod 4; "ef908" per hit.
TEST_F(EffectFlurry, FlurryHitsRepeatTheirColoursEveryFour) {
    tavrin::effect::SpawnSakuraFlurry(runtime, kAt);
    const auto slashes = effects_of<CKnifeSkill>();
    const auto emitters = petals();
    ASSERT_EQ(slashes.size(), 24u);
    ASSERT_EQ(emitters.size(), 24u);
    const std::vector<CBillboard*> flares = keyed("hit1");
    ASSERT_EQ(flares.size(), 48u);
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const double t = 0.03 * static_cast<double>(i);
        const CKnifeSkill& slash = *slashes[i];
        EXPECT_EQ(slash.time, -t);
        EXPECT_EQ(slash.colour, kSlashes[i % 4]);
        EXPECT_EQ(slash.length, 60.0f);
        EXPECT_EQ(slash.widthFactor, 0.7f);
        const float dx = slash.position[0] - kAt[0];
        const float dz = slash.position[2] - kAt[2];
        EXPECT_NEAR(dx * dx + dz * dz, 11.2f * 11.2f, 1e-3f);
        EXPECT_EQ(slash.position[1], kAt[1] + 5.6f);

        const CSakura& fall = *emitters[i];
        EXPECT_EQ(fall.time, -t);
        EXPECT_EQ(fall.colour, kFlares[i % 4]);
        EXPECT_EQ(fall.texture, u"sakura");
        EXPECT_EQ(fall.position[0], slash.position[0]);
        EXPECT_EQ(fall.position[1], slash.position[1] + 1.6f);
        EXPECT_EQ(fall.ground_height, slash.position[1] - 8.0f);
        EXPECT_EQ(fall.spread, 16.0f);
        EXPECT_EQ(fall.limit, 20);
        EXPECT_EQ(fall.petal_size, 0.4f);
        EXPECT_EQ(fall.lifetime, 2.0);
        EXPECT_EQ(fall.layer, 5);
        EXPECT_FALSE(fall.hold);

        for (std::size_t j = 0; j < 2; ++j) {
            const CBillboard& f = *flares[2 * i + j];
            EXPECT_EQ(f.base.colour, kFlares[i % 4]);
            EXPECT_EQ(f.time, -(t + 0.05 * static_cast<double>(j)));
            EXPECT_EQ(f.lifetime, 0.2);
            EXPECT_EQ(f.size_track.first[0], 16.0f);
            EXPECT_EQ(f.depth_test, 0);
            EXPECT_EQ(f.base.position[0], slash.position[0]);
        }
    }
    EXPECT_DOUBLE_EQ(-slashes.back()->time, 0.69);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef908"}));
    const auto waiting = waiting_sounds();
    ASSERT_EQ(waiting.size(), 23u);
    EXPECT_EQ(waiting.back().first, u"ef908");
    EXPECT_DOUBLE_EQ(waiting.back().second, 0.69);
}

// The whirl: two pink glows 0.08 s apart and a white one, a whirl blow of
// 0.9 s, eight cherry emitters 0.9 apart upward and 0.07 s apart, six
// sounds at once and "ef810" again at 0.3 s.
TEST_F(EffectFlurry, WhirlStacksItsEmitters) {
    tavrin::effect::SpawnSakuraWhirl(runtime, kAt);
    const auto pink = primitives("circle_11");
    ASSERT_GE(pink.size(), 2u);
    EXPECT_EQ(pink[0]->base.colour, 0x64C86496u);
    EXPECT_EQ(pink[0]->size_track.first[0], 22.5f);
    EXPECT_EQ(pink[0]->time, 0.0);
    EXPECT_EQ(pink[1]->time, -0.08);
    const auto white = primitives("circle_04");
    ASSERT_FALSE(white.empty());
    EXPECT_EQ(white[0]->size_track.first[0], 45.0f);
    const auto blows = effects_of<tavrin::effect::efEffect::CRotateBlow>();
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_FALSE(blows[0]->blue);
    EXPECT_EQ(blows[0]->duration, 0.9);
    EXPECT_EQ(blows[0]->streakSize, 2.0f);
    EXPECT_EQ(blows[0]->swirlSize, 6.0f);
    const auto emitters = petals();
    ASSERT_EQ(emitters.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const float rise = 0.9f * static_cast<float>(i);
        EXPECT_EQ(emitters[i]->position[1], kAt[1] + rise);
        EXPECT_EQ(emitters[i]->ground_height, kAt[1] + rise - 6.0f);
        EXPECT_EQ(emitters[i]->time, -0.07 * static_cast<double>(i));
        EXPECT_EQ(emitters[i]->petal_size, 0.3996f);
        EXPECT_EQ(emitters[i]->spread, 14.4f);
        EXPECT_EQ(emitters[i]->limit, 40);
        EXPECT_EQ(emitters[i]->colour, 0xF0C86496u);
        EXPECT_EQ(emitters[i]->lifetime, 1.5);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef909", u"ef933", u"ef044", u"ef703", u"ef061",
                                                   u"ef810"}));
    EXPECT_EQ(waiting_sounds(), (std::vector<std::pair<std::u16string, double>>{{u"ef810", 0.3}}));
}

// Four maple emitters at the point: white in categories 3 and 5, then red
// in 3 and 5, leaves of 0.08 s falling s below, spread 2.4 s, all `delay`
// late.
TEST_F(EffectFlurry, MapleFallIsFourEmitters) {
    tavrin::effect::SpawnMapleFall(runtime, kAt, 4.0f, 0.3);
    const auto emitters = petals();
    ASSERT_EQ(emitters.size(), 4u);
    const std::uint32_t colours[4] = {0xC8FFFFFFu, 0xC8FFFFFFu, 0xFFC83232u, 0xFFC83232u};
    const std::int32_t layers[4] = {3, 5, 3, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(emitters[i]->texture, u"maple");
        EXPECT_EQ(emitters[i]->colour, colours[i]);
        EXPECT_EQ(emitters[i]->layer, layers[i]);
        EXPECT_EQ(emitters[i]->petal_size, 0.08f * 4.0f);
        EXPECT_EQ(emitters[i]->spread, 2.4f * 4.0f);
        EXPECT_EQ(emitters[i]->ground_height, kAt[1] - 4.0f);
        EXPECT_EQ(emitters[i]->limit, 30);
        EXPECT_EQ(emitters[i]->time, -0.3);
    }
}

// 594: four maple falls of 4 stacked 0.8 apart, 0.1 s apart, and a smoke
// ball of rate 1.5; 588 and 589 are the whirl and the flurry.
TEST_F(EffectFlurry, PetalNumbers) {
    spawn(request_of(594));
    const auto emitters = petals();
    ASSERT_EQ(emitters.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(emitters[i]->position[1], 2.0f + 0.8f * static_cast<float>(i / 4)) << i;
        EXPECT_EQ(emitters[i]->time, -0.1 * static_cast<double>(i / 4)) << i;
    }
    const auto balls = effects_of<tavrin::effect::efEffect::CSmokeBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->rate, 1.5);

    tavrin::effect::ClearAllEffects(runtime);
    spawn(request_of(588));
    EXPECT_EQ(petals().size(), 8u);
    tavrin::effect::ClearAllEffects(runtime);
    spawn(request_of(589));
    EXPECT_EQ(petals().size(), 24u);
}

// 726 is the knife flurry of 24 red hits of 8 with sparks, 0.03 s apart:
// the same pieces, drawn the same way, as the flurry called directly.
TEST_F(EffectFlurry, SevenTwentySixIsTheRedKnifeFlurry) {
    mix_seed();
    spawn(request_of(726));
    std::vector<std::array<float, 4>> by_number;
    for (const CBillboard* b : all_billboards())
        by_number.push_back({b->base.position[0], b->base.size[0],
                             static_cast<float>(b->base.colour), static_cast<float>(b->time)});
    ASSERT_FALSE(by_number.empty());

    tavrin::effect::ClearAllEffects(runtime);
    mix_seed();
    tavrin::effect::AgeSERepeatGuard(runtime, 1.0);
    tavrin::effect::SpawnKnifeFlurry(runtime, request_of(726).position, 24, 8.0f, true, 0xC8C83232u,
                                     0.03);
    std::vector<std::array<float, 4>> direct;
    for (const CBillboard* b : all_billboards())
        direct.push_back({b->base.position[0], b->base.size[0], static_cast<float>(b->base.colour),
                          static_cast<float>(b->time)});
    EXPECT_EQ(by_number, direct);
}

}  // namespace effect_flurry_test
