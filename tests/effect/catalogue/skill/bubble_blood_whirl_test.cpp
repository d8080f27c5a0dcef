// The poison bubbles, the rising whirl and the blood scatter and drip.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/skill/skill.h"
#include "effect/catalogue/skill/skill_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace bubble_blood_whirl_test {

class BubbleBloodWhirl : public skill_testing::skill_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // M applied to v.
    static D3DXVECTOR3 turned(const efEffect::CBubblePoison& b, const D3DXVECTOR3& v) {
        D3DXVECTOR3 out;
        D3DXVec3TransformNormal(&out, &v, &b.rotation);
        return out;
    }
};

// Up gives the identity; down a half turn about an axis across it; the
// factory's directions lie in the ground plane at the request's angle.
TEST_F(BubbleBloodWhirl, BubbleRotationTurnsUpOntoTheDirection) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    auto* const straight = new efEffect::CBubblePoison(runtime, kAt, up, 0xC832C832u, 1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(straight->rotation.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    auto* const flipped = new efEffect::CBubblePoison(runtime, kAt, down, 0xC832C832u, 1.0f);
    const D3DXVECTOR3 y = turned(*flipped, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(y.y, -1.0f, 1e-6f);
    const D3DXVECTOR3 x = turned(*flipped, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(x.x, 1.0f, 1e-6f);
    EXPECT_EQ(straight->category, 16);
    // The second spray's sounds fall to the repeat guard.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef807z", u"ef703", u"ef061"}));

    EffectRequest request;
    request.number = 579;
    request.rotation[0] = 0.5f;
    request.scale[0] = 3.0f;
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto made = effects_of<efEffect::CBubblePoison>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->colour, 0xC8C86432u);
    EXPECT_EQ(made[0]->reach, 3.0f);
    const D3DXVECTOR3 d = turned(*made[0], D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(d.x, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(d.z, std::cos(0.5f), 1e-6f);
}

// Ten bubbles per 0.1 s for one second: 100 at 60 frames a second, each a
// 0.7 s sheet of 2 x 2 frames in category 2 carrying the colour.
TEST_F(BubbleBloodWhirl, BubblesSprayForOneSecond) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    auto* const spray = new efEffect::CBubblePoison(runtime, kAt, up, 0xC832C832u, 2.0f);
    std::size_t made = 0;
    double t = 0.0;
    for (int i = 0; i < 200 && alive(spray); ++i) {
        step(i == 0 ? 0.0 : 1.0 / 60.0);
        t += i == 0 ? 0.0 : 1.0 / 60.0;
        for (CBillboard* b : fresh("bubble_00")) {
            auto* const sprite = dynamic_cast<CBBSprite*>(b);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->category, 2);
            EXPECT_EQ(sprite->lifetime, 0.7);
            EXPECT_EQ(sprite->base.colour, 0xC832C832u);
            EXPECT_EQ(sprite->sprite.columns, 2u);
            EXPECT_EQ(sprite->sprite.count, 4u);
            EXPECT_GE(sprite->base.size[0], 0.6f);
            EXPECT_LT(sprite->base.size[0], 1.0f);
            ++made;
        }
    }
    EXPECT_EQ(made, 100u);
    EXPECT_NEAR(t, 1.0, 0.02);
}

// D is used as passed: a direction of length 2 doubles the reach along
// it, the ring around it unchanged.
TEST_F(BubbleBloodWhirl, ALongerDirectionReachesFurther) {
    std::vector<float> lifts[2];
    for (int k = 0; k < 2; ++k) {
        ClearAllEffects(runtime);
        runtime.random = effect_testing::kTestSeed;
        const float d[3] = {0.0f, k == 0 ? 1.0f : 2.0f, 0.0f};
        new efEffect::CBubblePoison(runtime, kAt, d, 0xC832C832u, 1.5f);
        step(0.0);
        step(0.1);
        for (CBillboard* b : keyed("bubble_00"))
            lifts[k].push_back(b->position_track.first[1] - kAt[1]);
    }
    ASSERT_EQ(lifts[0].size(), 10u);
    ASSERT_EQ(lifts[1].size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(lifts[1][i], 2.0f * lifts[0][i], 1e-5f) << i;
        EXPECT_GE(lifts[0][i], 0.8f * 1.5f - 1e-5f);
        EXPECT_LT(lifts[0][i], 1.2f * 1.5f + 1e-5f);
    }
}

// Twenty streaks 0.05 s apart spinning half a turn either way, two glows
// and "ef104"; the factory's 141 hands nothing back.
TEST_F(BubbleBloodWhirl, RisingWhirlStreaksAndGlows) {
    EffectRequest request;
    request.number = 141;
    request.position[1] = 4.0f;
    request.scale[0] = 2.0f;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto streaks = keyed("ball_02");
    ASSERT_EQ(streaks.size(), 20u);
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        CBillboard* const s = streaks[i];
        EXPECT_NEAR(s->time, -0.05 * static_cast<double>(i), 1e-12) << i;
        EXPECT_EQ(s->base.position[1], 2.0f);
        EXPECT_EQ(s->base.pivot[1], -1.0f);
        EXPECT_EQ(s->base.size[1], 0.0f);
        EXPECT_EQ(s->rotation_track.first[0], i % 2 != 0 ? 3.1415927f : -3.1415927f);
        EXPECT_EQ(s->size_track.first[1], 10.0f * s->base.size[0]);
        EXPECT_EQ(s->base.colour, 0xC86464C8u);
    }
    const auto glows = keyed("ball_03");
    ASSERT_EQ(glows.size(), 2u);
    EXPECT_EQ(glows[0]->size_track.first[0], 5.0f);
    EXPECT_EQ(glows[1]->size_track.first[1], 20.0f);
    EXPECT_EQ(glows[0]->lifetime, 1.5);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef104"}));
}

// 24 scattered sprites appearing 0.28 to 0.74 s after the call inside a
// ball of 3.8 q, and one large one at once; the sounds.
TEST_F(BubbleBloodWhirl, BloodScatterStartsLate) {
    SpawnBloodScatter(runtime, kAt, 3.0f);
    const auto drops = keyed("blood_00");
    ASSERT_EQ(drops.size(), 25u);
    double earliest = 10.0;
    double latest = -10.0;
    std::size_t at_once = 0;
    for (CBillboard* b : drops) {
        auto* const sprite = dynamic_cast<CBBSprite*>(b);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->sprite.columns, 4u);
        EXPECT_EQ(sprite->sprite.frame_width, 0.25f);
        EXPECT_EQ(sprite->sprite.duration, 0.7);
        if (b->time == 0.0) {
            ++at_once;
            EXPECT_EQ(b->base.size[0], 2.8f);
            continue;
        }
        earliest = std::min(earliest, -b->time);
        latest = std::max(latest, -b->time);
        const float dx = b->base.position[0] - kAt[0];
        const float dy = b->base.position[1] - kAt[1];
        const float dz = b->base.position[2] - kAt[2];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 3.8f + 1e-5f);
        EXPECT_GE(b->base.size[0], 0.5f);
        EXPECT_EQ(b->size_track.first[0], 2.0f * b->base.size[0]);
    }
    EXPECT_EQ(at_once, 1u);
    EXPECT_NEAR(earliest, 0.28, 1e-12);
    EXPECT_NEAR(latest, 0.74, 1e-12);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef098", u"sb022", u"sb023"}));
}

// 26 hands on a third of the scale (divided again inside), 514 the scale;
// 467 the drip.
TEST_F(BubbleBloodWhirl, BloodNumbers) {
    EffectRequest request;
    request.scale[0] = 9.0f;
    for (const auto& [number, large] : {std::pair{26, 2.8f}, std::pair{514, 8.4f}}) {
        ClearAllEffects(runtime);
        request.number = number;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        std::size_t n = 0;
        for (CBillboard* b : keyed("blood_00")) {
            if (b->time == 0.0) {
                EXPECT_NEAR(b->base.size[0], large, 1e-5f) << number;
            }
            ++n;
        }
        EXPECT_EQ(n, 25u) << number;
    }
    ClearAllEffects(runtime);
    sounds.clear();
    request.number = 467;
    request.scale[0] = 3.0f;
    EXPECT_FALSE(SpawnEffect(runtime, request));
    const auto drip = keyed("blood_01");
    ASSERT_EQ(drip.size(), 1u);
    EXPECT_NEAR(drip[0]->base.size[0], 2.8f, 1e-6f);
    EXPECT_NEAR(drip[0]->size_track.first[1], 5.6f, 1e-6f);
    EXPECT_EQ(drip[0]->category, 2);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se089"}));
}

}  // namespace bubble_blood_whirl_test
