// The shear hits: the one-step CShearHit with its quartered flashes and
// ball spray, and the two spawns around it (ring model, explosions, the
// white streak burst, hit sparks), red and green, as numbers 186 and 465.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/barrage/barrage_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace shear_hit_test {

// Follows a shear hit from its making through its single update, then the spawns that place one
// among other effects. The constructor plays the sounds at once, while the flashes and the spray
// wait for the first update, so only the test that looks at those steps the runtime. The spawn
// tests do not step, which keeps the hit itself registered and its own flashes out of the picture.
// The last test repeats the spawn over many random states to check a range instead of single
// values.
class ShearHit : public barrage_testing::barrage_test {};

struct flash_case_t {
    float uv[4];
    std::uint32_t colour;
    double lifetime;
    std::int32_t category;
    // The loop compares this as it stands, without multiplying by a size, so a hit of another size
    // needs its own numbers.
    float end;  // for size 0.5
};

struct spawn_case_t {
    std::int32_t number;
    std::uint32_t explosion;
    std::uint32_t sparks;
};

}  // namespace shear_hit_test

using namespace shear_hit_test;

TEST_F(ShearHit, PlaysItsFiveSoundsAsItIsMade) {
    // The effect registers itself as it is made, as the alive check in the next test shows, so the
    // pointer is neither kept nor deleted here.
    new efEffect::CShearHit(runtime, kP, 0.5f);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061", u"ef704", u"ef803"}));
}

// Its first step makes the three flashes and the spray, and it is gone.
TEST_F(ShearHit, LivesOneStepAndLeavesThreeFlashesAndASpray) {
    auto* const hit = new efEffect::CShearHit(runtime, kP, 0.5f);
    EXPECT_EQ(hit->category, 16);
    ASSERT_TRUE(alive(hit));
    // Nothing may be there before the step, which shows that the flashes come from the update and
    // not from the constructor.
    EXPECT_TRUE(keyed("recite_0").empty());
    // A step of no length is enough, as the hit acts on its first update whatever the time.
    // Afterwards the pointer is only handed to alive() and not read through, which is why the
    // category is checked earlier.
    step(0.0);
    EXPECT_FALSE(alive(hit));

    const flash_case_t cases[] = {
        {{0.5f, 0.5f, 1.0f, 1.0f}, 0xA0C83232u, 0.4, 5, 3.75f},
        {{0.0f, 0.5f, 0.5f, 1.0f}, 0xA0C83232u, static_cast<double>(0.28f), 5, 6.0f},
        {{0.5f, 0.5f, 1.0f, 1.0f}, 0x3CFFFFFFu, 0.4, 6, 6.0f},
    };
    // The table above must follow the order in which keyed() lists the flashes, because the two
    // are matched by index.
    std::vector<CBillboard*> flashes = keyed("recite_0");
    ASSERT_EQ(flashes.size(), 3u);
    // keyed() lists category 5 before 6, each in slot order.
    for (std::size_t i = 0; i < 3; ++i) {
        const flash_case_t& c = cases[i];
        const CBillboard& f = *flashes[i];
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.base.uv[k], c.uv[k]) << i;
        EXPECT_EQ(f.base.colour, c.colour) << i;
        EXPECT_EQ(f.lifetime, c.lifetime) << i;
        EXPECT_EQ(f.category, c.category) << i;
        EXPECT_EQ(f.base.size[0], 0.0f) << i;
        EXPECT_EQ(f.size_track.function, TrackLerp2) << i;
        // The flash starts at size 0 and the track carries the size it grows to, equal on both
        // axes.
        EXPECT_FLOAT_EQ(f.size_track.first[0], c.end) << i;
        EXPECT_FLOAT_EQ(f.size_track.first[1], c.end) << i;
        EXPECT_EQ(f.alpha_track.first[0], 0.0f) << i;
        EXPECT_EQ(f.alpha_track.second[0], 0.7f) << i;
        EXPECT_EQ(f.depth_test, 0) << i;
    }
    const std::vector<CBillboard*> spray = keyed("ball_03");
    ASSERT_EQ(spray.size(), 24u);
    // Only the low 24 bits are compared; the mask drops the alpha in the top byte.
    for (const CBillboard* b : spray)
        EXPECT_EQ(b->base.colour & 0x00FFFFFFu, 0x00C83232u);
}

// The ring model, two explosions in their argument order, 24 white
// streaks, twelve hit sparks and a shear hit of 0.2 size.
TEST_F(ShearHit, SpawnsSurroundTheHitInTheirColours) {
    const spawn_case_t cases[] = {
        {186, 0x8CC85032u, 0xC8C86432u},
        {465, 0x8C32C832u, 0xC832C832u},
    };
    for (const spawn_case_t& c : cases) {
        ClearAllEffects(runtime);
        sounds.clear();
        EffectHandle handle = SpawnEffect(runtime, request_of(c.number, 2.0f));
        EXPECT_FALSE(handle) << c.number;

        const std::vector<CEffectModel*> ring = models_of("effect06");
        ASSERT_EQ(ring.size(), 1u) << c.number;
        EXPECT_EQ(ring[0]->base.first_colour, 0xFFC86432u);
        EXPECT_EQ(ring[0]->base.last_colour, 0x3C6464C8u);
        EXPECT_EQ(ring[0]->lifetime, 0.5);
        EXPECT_FLOAT_EQ(ring[0]->scale_track.first[0], 3.6f);

        const auto explosions = effects_of<efEffect::CExplode>();
        ASSERT_EQ(explosions.size(), 2u) << c.number;
        // The second explosion starts at the radius where the first ends, 0.6, so together they
        // cover 0 to 1 without a gap. These numbers hold for the request's scale of 2.
        const float starts[2] = {0.0f, 0.6f};
        const float ends[2] = {0.6f, 1.0f};
        for (int i = 0; i < 2; ++i) {
            const efEffect::CExplode& e = *explosions[static_cast<std::size_t>(i)];
            EXPECT_FLOAT_EQ(e.puffSize, 0.6f);
            EXPECT_FLOAT_EQ(e.startRadius, starts[i]);
            EXPECT_FLOAT_EQ(e.endRadius, ends[i]);
            EXPECT_EQ(e.spherical, 1);
            EXPECT_EQ(e.colour, c.explosion) << c.number;
            EXPECT_EQ(e.mask, 1u);
            EXPECT_EQ(e.depth, 0);
            EXPECT_EQ(e.lifetime, 0.4);
        }

        EXPECT_EQ(keyed("spark_ball").size(), 24u) << c.number;
        const std::vector<CBillboard*> sparks = keyed("hit2");
        ASSERT_EQ(sparks.size(), 12u) << c.number;
        for (const CBillboard* b : sparks)
            EXPECT_EQ(b->base.colour & 0x00FFFFFFu, c.sparks & 0x00FFFFFFu) << c.number;

        const auto hits = effects_of<efEffect::CShearHit>();
        ASSERT_EQ(hits.size(), 1u);
        // 0.2 times the request's scale of 2.
        EXPECT_FLOAT_EQ(hits[0]->size, 0.4f);
        EXPECT_EQ(hits[0]->position[2], 6.0f);
        // Exactly the five that the hit's constructor plays, so the pieces around it must add
        // none.
        EXPECT_EQ(sounds.size(), 5u) << "the hit's own";
    }
}

// The streaks are white with an alpha of 160 + (x mod 80), whatever the
// words.
TEST_F(ShearHit, StreakAlphasStayWithin160To239) {
    // Both start at the opposite end of the byte range, so the first streak replaces them.
    std::uint32_t low = 255;
    std::uint32_t high = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        ClearAllEffects(runtime);
        // Each round sets all the random words anew, so a round does not depend on the one before
        // and every run sees the same streaks. The unsigned product wraps: for seed 2 it is
        // 0x3C6EF372.
        runtime.random = RandomState128{seed, 0x9E3779B9u * seed, 3u + seed, 0xC2B2AE35u};
        SpawnShearHit(runtime, kP, 1.0f);
        const std::vector<CBillboard*> streaks = keyed("spark_ball");
        ASSERT_EQ(streaks.size(), 24u);
        for (const CBillboard* b : streaks) {
            const std::uint32_t alpha = b->base.colour >> 24;
            EXPECT_EQ(b->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
            low = std::min(low, alpha);
            high = std::max(high, alpha);
            // A streak may start up to 0.2 s late, but not part way through its life.
            EXPECT_LE(b->time, 0.0);
            EXPECT_GE(b->time, -0.2);
        }
    }
    // x = 0 gives 160, x = 79 gives 239 and x = 80 is back at 160.
    EXPECT_GE(low, 160u);
    EXPECT_LE(high, 239u);
    // A fixed alpha of 200 would pass the two bounds above; these two checks demand values near
    // both ends among the 20 * 24 = 480 streaks.
    EXPECT_LT(low, 180u) << "the range is used";
    EXPECT_GT(high, 220u);
}
