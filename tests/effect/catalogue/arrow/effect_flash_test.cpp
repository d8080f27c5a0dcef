// The flash helpers: the rise-hold-fall curve, the cross and star flashes,
// the explosion sheets, the eruption and its thrown debris, the floor ring
// and the charge gathering, with the names the rows call them by.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/aliases.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_flash_test {

// Tests that use this fixture spawn into its runtime, then look the billboards up by texture name
// and check their records and tracks. Exact counts therefore hold only if nothing from an earlier
// spawn remains, which is why tests that spawn in rounds clear the runtime between them.
class EffectFlash : public flash_testing::flash_test {
protected:
    // Three different coordinates, so a helper that mixes up axes fails the position checks in
    // ThrownDebrisReplay.
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // Compares exactly, without tolerance: the rise and fall fractions are expected to reach the
    // track unchanged. Only component 0 of the track's two ends is looked at.
    static void expect_envelope(const CBillboard& b, float rise, float fall) {
        EXPECT_EQ(b.alpha_track.function, TrackEnvelope);
        EXPECT_EQ(b.alpha_track.first[0], rise);
        EXPECT_EQ(b.alpha_track.second[0], fall);
    }
};

// The draws of the runtime's generator, replayed on a copy.
struct replay_t {
    // Held by value, so drawing here leaves the runtime's own generator alone. The copy has to be
    // taken before the spawn, and the draws repeated in the order the helper makes them; one draw
    // too many or too few shifts everything after it.
    RandomState128 state;
    float u() { return RandomFloatRange(std::pair{0.0f, 1.0f}, state); }
    double U() { return RandomUnit(state); }
    std::uint32_t x() { return XorShift128Next(state); }
};

}  // namespace effect_flash_test

using namespace effect_flash_test;

TEST(EffectFlashCurve, RiseHoldFall) {
    struct row_t {
        double t;
        float value;
    };
    // The rise is not linear: 0.0375 is a quarter of the way to 0.15 yet expects 0.5, as a square
    // root gives, where a straight line would give 0.25. On the fall, 0.8 is halfway from 0.6 to
    // 1.0 and expects 0.5.
    for (const row_t& row :
         {row_t{0.0, 0.0f}, row_t{0.0375, 0.5f}, row_t{0.15, 1.0f}, row_t{0.4, 1.0f},
          row_t{0.6, 1.0f}, row_t{0.8, 0.5f}, row_t{1.0, 0.0f}})
        EXPECT_NEAR(CurveRiseHoldFall_15_60(row.t), row.value, 1e-6f) << row.t;
    // The corners must be hit exactly, not just within the tolerance above, so the hold begins and
    // ends at full value and the curve closes at a true zero.
    EXPECT_EQ(CurveRiseHoldFall_15_60(0.15), 1.0f);
    EXPECT_EQ(CurveRiseHoldFall_15_60(0.6), 1.0f);
    EXPECT_EQ(CurveRiseHoldFall_15_60(1.0), 0.0f);
}

// The cross grows to its size at half its life and shrinks back; the glow
// takes a third of the colour's alpha (integer division).
TEST_F(EffectFlash, CrossFlashShapes) {
    struct row_t {
        std::uint32_t colour;
        std::uint32_t glow;
    };
    // Worked thirds of the alpha: 255 / 3 = 85 (0x55), 200 / 3 = 66 (0x42) and 2 / 3 = 0, so a
    // very faint colour gives a fully transparent glow. The RGB is carried over unchanged.
    for (const row_t& row : {row_t{0xFF102030u, 0x55102030u}, row_t{0xC8FFFFFFu, 0x42FFFFFFu},
                             row_t{0x02FFFFFFu, 0x00FFFFFFu}}) {
        SpawnCrossFlash(runtime, kAt, row.colour, 1.0, 4.0f, 0.5f, 0.0);
        const std::vector<CBillboard*> cross = keyed("cross_01");
        const std::vector<CBillboard*> glow = keyed("circle_01");
        ASSERT_EQ(cross.size(), 1u);
        ASSERT_EQ(glow.size(), 1u);
        EXPECT_EQ(cross[0]->category, 5);
        EXPECT_EQ(cross[0]->depth_test, 0);
        EXPECT_EQ(cross[0]->base.colour, row.colour);
        EXPECT_EQ(cross[0]->base.rotation, 0.5f);
        EXPECT_EQ(glow[0]->base.colour, row.glow) << std::hex << row.colour;
        EXPECT_EQ(glow[0]->base.rotation, 0.0f);
        // The glow starts at 0.3 of the flash's size (0.3 × 4 = 1.2) and reaches 0.4 of it (1.6)
        // at half life, whereas the cross reaches the full 4.
        EXPECT_EQ(glow[0]->base.size[0], 1.2f);
        expect_envelope(*cross[0], 0.1f, 0.6f);
        expect_envelope(*glow[0], 0.1f, 0.6f);
        at(*cross[0], 0.5);
        at(*glow[0], 0.5);
        EXPECT_FLOAT_EQ(cross[0]->current.size[0], 4.0f);
        EXPECT_FLOAT_EQ(cross[0]->current.size[1], 4.0f);
        EXPECT_FLOAT_EQ(glow[0]->current.size[0], 1.6f);
        // Sampled just short of the end of the life of 1.0, where the cross must already be under
        // 0.5% of its full size.
        at(*cross[0], 0.999);
        EXPECT_LT(cross[0]->current.size[0], 0.02f);
        // Without this the next row would find two crosses and two glows, and the size assertions
        // would stop the test.
        ClearAllEffects(runtime);
    }
}

// A delayed flash waits with a negative time and draws nothing until the
// delay has passed.
TEST_F(EffectFlash, CrossFlashDelay) {
    SpawnCrossFlash(runtime, kAt, 0xC8FFFFFFu, 0.5, 2.0f, 0.0f, 0.3);
    const std::vector<CBillboard*> made = all_billboards();
    ASSERT_EQ(made.size(), 2u);
    for (CBillboard* b : made)
        EXPECT_EQ(b->time, -0.3);
    step(0.0);
    // 0.2 of the 0.3 delay has run, so the time is still about -0.1. The further 0.15 below brings
    // it to about 0.05, past zero but far from the end of the flash's life of 0.5, so the pointers
    // taken before the steps are still used.
    step(0.2);
    for (CBillboard* b : made)
        EXPECT_LT(b->time, 0.0);
    step(0.15);
    for (CBillboard* b : made)
        EXPECT_GE(b->time, 0.0);
}

// Two sheets of 16 frames, one in category 2 and one in 5, each with its
// own envelope, at the start time given.
TEST_F(EffectFlash, ExplosionSprites) {
    for (const bool depth : {false, true}) {
        // The last argument is the start time itself, negative for a late start. SpawnCrossFlash
        // and SpawnThrownDebris instead take a positive delay and negate it, so the sign must not
        // be copied from one call to the other.
        SpawnExplosionSprites(runtime, kAt, depth, 0.7, 3.0f, -0.12);
        const std::vector<CBillboard*> sheets = keyed("explo_16");
        ASSERT_EQ(sheets.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // The frame layout is a member of the sprite kind, not of the plain billboard, so the
            // cast also proves that the right kind was made.
            auto* const sprite = dynamic_cast<CBBSprite*>(sheets[i]);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->category, i == 0 ? 2 : 5);
            EXPECT_EQ(sprite->lifetime, 0.7);
            EXPECT_EQ(sprite->time, -0.12);
            EXPECT_EQ(sprite->depth_test, depth ? 1 : 0);
            EXPECT_EQ(sprite->base.colour, 0xA0FFFFFFu);
            EXPECT_EQ(sprite->base.size[0], 3.0f);
            EXPECT_EQ(sprite->sprite.mode, 2);
            EXPECT_EQ(sprite->sprite.duration, 0.7);
            // A frame is a quarter of the sheet wide because there are 4 columns; 4 columns by 4
            // rows give the 16 frames, starting from frame 0.
            EXPECT_EQ(sprite->sprite.frame_width, 0.25f);
            EXPECT_EQ(sprite->sprite.columns, 4u);
            EXPECT_EQ(sprite->sprite.rows, 4u);
            EXPECT_EQ(sprite->sprite.count, 16u);
            EXPECT_EQ(sprite->sprite.first, 0u);
            // Depends on the order of creation: the category 2 sheet comes first and fades in over
            // 0.2, the category 5 sheet starts at full strength and begins its fade earlier, at
            // 0.5.
            expect_envelope(*sprite, i == 0 ? 0.2f : 0.0f, i == 0 ? 0.7f : 0.5f);
        }
        ClearAllEffects(runtime);
    }
}

// Mode 0: a column, a ground glow, eight sparks (alpha 140..254) and a
// flash; any other mode: sixteen stones in category 2 and a flat explosion.
TEST_F(EffectFlash, EruptionModes) {
    mix_seed();
    EXPECT_TRUE(SpawnEruption(runtime, kAt, 0, true, 1.0, 2.0f, 36.0f));
    const std::vector<CBillboard*> column = keyed("ball_05");
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0]->base.size[0], 4.0f);
    EXPECT_EQ(column[0]->base.pivot[1], 1.0f);
    EXPECT_EQ(column[0]->size_track.first[1], 36.0f);
    EXPECT_EQ(column[0]->base.colour, 0x64C86432u);
    const std::vector<CBillboard*> glow = keyed("circle_02");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0]->lifetime, 2.0);
    EXPECT_EQ(keyed("ball_02").size(), 8u);
    EXPECT_EQ(keyed("circle_10").size(), 1u);
    EXPECT_EQ(keyed("stone_01").size(), 0u);
    EXPECT_TRUE(effects_of<efEffect::CExplode>().empty());
    // Empties the runtime so that the zero count of sparks in the second mode is not spoiled by
    // those of the first.
    ClearAllEffects(runtime);

    EXPECT_TRUE(SpawnEruption(runtime, kAt, 2, false, 1.0, 2.0f, 36.0f));
    EXPECT_EQ(keyed("ball_02").size(), 0u);
    const std::vector<CBillboard*> stones = keyed("stone_01");
    ASSERT_EQ(stones.size(), 16u);
    for (const CBillboard* b : stones) {
        EXPECT_EQ(b->category, 2);
        EXPECT_EQ(b->depth_test, 0);
        // The throw speed handed to the stones is 2.5 × 36 = 90, and the vertical term is minus
        // twice that speed; ThrownDebrisReplay shows the same ratio with 10 and -20.
        EXPECT_EQ(b->position_track.second[1], -180.0f);  // 2 × 2.5 × 36
    }
    const std::vector<efEffect::CExplode*> explode = effects_of<efEffect::CExplode>();
    ASSERT_EQ(explode.size(), 1u);
    EXPECT_EQ(explode[0]->spherical, 0);
    EXPECT_EQ(explode[0]->colour, 0x00C85032u);
    EXPECT_EQ(explode[0]->mask, 0xFFFFFFFFu);
    EXPECT_EQ(explode[0]->startRadius, 2.6f);
    EXPECT_EQ(explode[0]->endRadius, 6.0f);
    EXPECT_EQ(explode[0]->lifetime, 1.0);
}

// The sparks' alpha is 140 + x mod 115: never above 254, over many draws.
TEST_F(EffectFlash, EruptionSparkAlpha) {
    // Both start at the opposite end of the byte's range, so the first spark seen replaces them.
    std::uint32_t highest = 0;
    std::uint32_t lowest = 255;
    // The generator is not reseeded between rounds, so the draws move on: 40 rounds of 8 sparks
    // give 320 alphas. The remainder of a division by 115 is 0 to 114, hence the bounds 140 and
    // 254.
    for (int round = 0; round < 40; ++round) {
        SpawnEruption(runtime, kAt, 0, true, 1.0, 1.0f, 18.0f);
        for (const CBillboard* b : keyed("ball_02")) {
            highest = std::max(highest, b->base.colour >> 24);
            lowest = std::min(lowest, b->base.colour >> 24);
            EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0xC86432u);
        }
        ClearAllEffects(runtime);
    }
    EXPECT_LE(highest, 254u);
    EXPECT_GE(lowest, 140u);
}

// One spark replayed draw by draw.
TEST_F(EffectFlash, EruptionSparkReplay) {
    mix_seed();
    // Taken after the seeding and before the spawn, so the copy stands exactly where the helper
    // begins to draw.
    replay_t r{runtime.random};
    SpawnEruption(runtime, kAt, 0, true, 1.0, 2.0f, 36.0f);
    // Gives a size from 0.2 to 1.0 for the scale of 2. This and the lines below must stay in this
    // order, since each one advances the same state.
    const float s = (0.1f + 0.4f * r.u()) * 2.0f;
    const std::uint32_t alpha = 140u + r.x() % 115u;
    const double life = 0.8 + 0.4 * r.U();
    float d[3];
    // Uses the runtime's own function on the copied state, so however many words a direction
    // takes, the copy moves on by the same amount.
    RandomDirection(d, r.state);
    const float radius = 5.0f - 4.0f * r.u();
    const float m = (r.u() + 1.0f) * 2.0f;
    // Only the sideways parts are multiplied by m; the upward part is a lift of 40 to 80 plus the
    // plain vertical share of the direction. With a draw of 0.5 and a level direction it is (10 +
    // 20) × 2 = 60.
    const float up = (20.0f * r.u() + 20.0f) * 2.0f + radius * d[1];
    const std::vector<CBillboard*> sparks = keyed("ball_02");
    ASSERT_EQ(sparks.size(), 8u);
    // Only the first spark can be compared, as the replay covers one spark's draws. It also relies
    // on the helper spending its very first draws on that spark.
    const CBillboard& first = *sparks[0];
    EXPECT_EQ(first.base.size[0], s);
    EXPECT_EQ(first.base.colour >> 24, alpha);
    EXPECT_EQ(first.lifetime, life);
    EXPECT_EQ(first.position_track.function, TrackBallistic);
    // The products may be rounded differently when the factors are grouped in another order, so
    // these allow a few units in the last place, while the size, alpha and life above must match
    // exactly.
    EXPECT_FLOAT_EQ(first.position_track.first[0], radius * d[0] * m);
    EXPECT_FLOAT_EQ(first.position_track.first[1], up);
    EXPECT_FLOAT_EQ(first.position_track.first[2], radius * d[2] * m);
    EXPECT_EQ(first.position_track.second[1], -30.0f);
}

// A count of 0 or below makes nothing and still reports success.
TEST_F(EffectFlash, ThrownDebrisCounts) {
    for (const std::int32_t count : {0, -3}) {
        // The state is compared afterwards: a call that makes nothing must not use up random words
        // either, or every later effect on the same seed would change.
        const RandomState128 before = runtime.random;
        EXPECT_TRUE(SpawnThrownDebris(runtime, u"stone_01", kAt, 2.0f, 10.0f, 1.0f, 0xFFC86432u, 2,
                                      count, true, 0.0));
        EXPECT_TRUE(all_billboards().empty());
        EXPECT_EQ(runtime.random, before);
    }
    EXPECT_TRUE(SpawnThrownDebris(runtime, u"stone_01", kAt, 2.0f, 10.0f, 1.0f, 0xFFC86432u, 3, 5,
                                  true, 0.25));
    const std::vector<CBillboard*> made = keyed("stone_01");
    ASSERT_EQ(made.size(), 5u);
    for (const CBillboard* b : made) {
        EXPECT_EQ(b->category, 3);
        EXPECT_EQ(b->time, -0.25);
        EXPECT_LE(b->base.colour >> 24, 255u);
        // 0.7 × 255 is 178.5, which the conversion to an integer cuts down to 178, so 178 and not
        // 179 is the lowest alpha.
        EXPECT_GE(b->base.colour >> 24, 178u);  // 0.7 × 255
        EXPECT_EQ(b->base.colour & 0xFFFFFFu, 0xC86432u);
    }
}

// One stone replayed draw by draw: start within the radius, size, turn,
// alpha held to 255, life and the throw.
TEST_F(EffectFlash, ThrownDebrisReplay) {
    mix_seed();
    replay_t r{runtime.random};
    SpawnThrownDebris(runtime, u"stone_01", kAt, 2.0f, 10.0f, 0.5f, 0xFFC86432u, 2, 1, false, 0.0);
    float d[3];
    RandomDirection(d, r.state);
    // Runs from 2.0 down to 0.4, so a stone never starts at the centre itself but at least a fifth
    // of the radius away from it.
    const float radius = 2.0f * (1.0f - 0.8f * r.u());
    const float s = 0.5f * (0.3f + 1.2f * r.u());
    const float rotation = 6.2831855f * r.u();
    // The factor runs from 0.7 to 1.3. A draw of 0.25 gives 0.85 × 255 = 216.75, cut to 216; draws
    // above one half pass 255 and are held there, because up to 331 would not fit the alpha byte.
    const std::uint32_t alpha =
        std::min(255u, static_cast<std::uint32_t>((0.7f + 0.6f * r.u()) * 255.0f));
    const double life = 0.8 + 0.4 * r.U();
    // Two separate draws, and p comes first: p stretches the sideways throw, q the upward speed.
    // Swapping them would still give plausible stones but break the match.
    const float p = 1.0f + r.u();
    const float q = 1.0f + r.u();
    const std::vector<CBillboard*> made = keyed("stone_01");
    ASSERT_EQ(made.size(), 1u);
    const CBillboard& b = *made[0];
    EXPECT_FLOAT_EQ(b.base.position[0], 1.0f + radius * d[0]);
    EXPECT_FLOAT_EQ(b.base.position[1], 2.0f + radius * d[1]);
    EXPECT_FLOAT_EQ(b.base.position[2], 3.0f + radius * d[2]);
    EXPECT_EQ(b.base.size[0], s);
    EXPECT_EQ(b.base.rotation, rotation);
    EXPECT_EQ(b.base.colour >> 24, alpha);
    EXPECT_EQ(b.lifetime, life);
    EXPECT_EQ(b.depth_test, 0);
    EXPECT_FLOAT_EQ(b.position_track.first[0], radius * d[0] * p);
    // The upward throw is q times the speed of 10, so 10 to 20, plus the vertical start offset,
    // which p does not scale.
    EXPECT_FLOAT_EQ(b.position_track.first[1], q * 10.0f + radius * d[1]);
    EXPECT_FLOAT_EQ(b.position_track.first[2], radius * d[2] * p);
    EXPECT_EQ(b.position_track.second[1], -20.0f);
    expect_envelope(b, 0.0f, 0.7f);
}

// The ring lies flat: it does not face the camera and its axis points straight up. Its size runs
// from 2 to 8 over 0.6 s, so at 0.3 s it must be halfway, at 5.
TEST_F(EffectFlash, FloorRing) {
    SpawnFloorRing(runtime, kAt, 0.6, 2.0f, 8.0f, 0x80FFFFFFu, 2);
    const std::vector<CBillboard*> made = keyed("circle_18");
    ASSERT_EQ(made.size(), 1u);
    auto* const ring = dynamic_cast<CPrimitive*>(made[0]);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->category, 2);
    EXPECT_EQ(ring->mode, 0);
    EXPECT_EQ(ring->face_camera, 0);
    EXPECT_EQ(ring->axis[1], 1.0f);
    EXPECT_EQ(ring->depth_test, 1);
    at(*ring, 0.3);
    EXPECT_FLOAT_EQ(ring->current.size[0], 5.0f);
    expect_envelope(*ring, 0.0f, 0.7f);
}

// The star: a cross, two rays at ±45°, a glow at a third of the alpha and a
// late ring at half of it in white; one "ef906".
TEST_F(EffectFlash, StarFlash) {
    SpawnStarFlash(runtime, kAt, 0xC8FF4646u, 2.0f);
    const std::vector<CBillboard*> all = all_billboards();
    ASSERT_EQ(all.size(), 5u);
    for (const CBillboard* b : all) {
        EXPECT_EQ(b->category, 5);
        EXPECT_EQ(b->depth_test, 0);
        // The track's argument is a variant; get_if gives null when it holds something else, so
        // the check below must come before the curve is used. The function pointer itself is
        // compared, so another curve of similar shape would fail.
        const auto* const curve = std::get_if<curve_t>(&b->size_track.argument);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->plain(), &CurveRiseHoldFall_15_60);
    }
    const std::vector<CBillboard*> rays = keyed("shine_00");
    ASSERT_EQ(rays.size(), 2u);
    // A quarter of pi either way, the positive ray first. With the size of 2 a ray is 0.6 by 2.0,
    // long and thin, while the cross is 1.2 times the size, 2.4.
    EXPECT_EQ(rays[0]->base.rotation, 0.7853982f);
    EXPECT_EQ(rays[1]->base.rotation, -0.7853982f);
    EXPECT_EQ(rays[0]->size_track.first[0], 0.6f);
    EXPECT_EQ(rays[0]->size_track.first[1], 2.0f);
    EXPECT_EQ(keyed("cross_01").at(0)->size_track.first[0], 2.4f);
    // The alpha 0xC8 is 200: a third is 66 (0x42) with the red kept, and the ring's half is 100
    // (0x64) with the RGB replaced by white.
    EXPECT_EQ(keyed("circle_01").at(0)->base.colour, 0x42FF4646u);
    const CBillboard& ring = *keyed("ring00").at(0);
    EXPECT_EQ(ring.base.colour, 0x64FFFFFFu);
    EXPECT_EQ(ring.lifetime, 0.9);
    EXPECT_EQ(ring.time, -0.05);
    expect_envelope(ring, 0.3f, 0.6f);
    expect_envelope(*rays[0], 0.1f, 0.6f);
    EXPECT_EQ(volumes, (std::vector<std::pair<std::u16string, std::int32_t>>{{u"ef906", 100}}));
}

TEST_F(EffectFlash, ChargeGatherColours) {
    struct row_t {
        std::int32_t index;
        std::uint32_t colour;
    };
    // Indices outside 0 to 6, here 7 and -1, fall back to the same white as index 0 instead of
    // failing.
    for (const row_t& row : {row_t{0, 0xC8FFFFFFu}, row_t{1, 0x64C85050u}, row_t{2, 0x646464C8u},
                             row_t{3, 0x5064FA14u}, row_t{4, 0x64969632u}, row_t{5, 0x78643296u},
                             row_t{6, 0x64C86432u}, row_t{7, 0xC8FFFFFFu}, row_t{-1, 0xC8FFFFFFu}})
        EXPECT_EQ(ChargeGatherColour(row.index), row.colour) << row.index;
}

// Three pairs of glows 0.06 s apart, three concentrating emitters (white,
// white, the colour) and the two sounds.
TEST_F(EffectFlash, ChargeGather) {
    SpawnChargeGather(runtime, kAt, 3);
    const std::vector<CBillboard*> glows = keyed("circle_04");
    ASSERT_EQ(glows.size(), 6u);
    for (std::size_t i = 0; i < glows.size(); ++i) {
        EXPECT_EQ(glows[i]->base.colour, 0x5064FA14u);
        EXPECT_EQ(glows[i]->lifetime, 0.4);
        // Within a pair the larger glow comes first and the second is half its size.
        EXPECT_EQ(glows[i]->size_track.first[0], i % 2 == 0 ? 26.6f : 13.3f);
        // The integer division turns the six indices into pair numbers 0, 0, 1, 1, 2, 2, so the
        // start times are 0, -0.06 and -0.12. For the first pair the product is -0.0, which
        // compares equal to 0.
        EXPECT_EQ(glows[i]->time, -0.06 * static_cast<int>(i / 2));
    }
    const std::vector<efEffect::CConcentrate*> gather = effects_of<efEffect::CConcentrate>();
    ASSERT_EQ(gather.size(), 3u);
    const std::uint32_t colours[3] = {0x78FFFFFFu, 0x78FFFFFFu, 0x5064FA14u};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gather[i]->colour, colours[i]);
        EXPECT_EQ(gather[i]->length, 63.0f);
        EXPECT_EQ(gather[i]->width, 0.2f);
        EXPECT_EQ(gather[i]->lifetime, 0.15);
        EXPECT_EQ(gather[i]->period, 0.005);
        EXPECT_EQ(gather[i]->category_of_streaks, 5);
    }
    EXPECT_EQ(volumes, (std::vector<std::pair<std::u16string, std::int32_t>>{{u"ef906", 88},
                                                                             {u"ef802", 100}}));
}

// The names the rows call the helpers by make the same things from the
// same draws.
TEST_F(EffectFlash, AliasesTraceTheSame) {
    // Writes one line of text per billboard and then clears the runtime, so it can be called once
    // after each set of spawns and the second set starts from nothing.
    const auto describe = [this] {
        std::vector<std::string> out;
        for (const CBillboard* b : all_billboards()) {
            std::string line = texture_key(*b);
            // to_string prints six decimals, so differences below that do not show in the
            // comparison.
            for (float v : {b->base.position[0], b->base.position[1], b->base.size[0],
                            b->base.rotation, b->position_track.first[1]})
                line += " " + std::to_string(v);
            out.push_back(line + " " + std::to_string(b->base.colour) + " " +
                          std::to_string(b->lifetime));
        }
        ClearAllEffects(runtime);
        return out;
    };
    mix_seed();
    SpawnStarFlash(runtime, kAt, 0xC8FFFFFFu, 2.0f);
    SpawnChargeGather(runtime, kAt, 4);
    SpawnThrownDebris(runtime, u"stone_01", kAt, 2.0f, 10.0f, 0.5f, 0xFFC86432u, 2, 4, false, 0.0);
    SpawnEruption(runtime, kAt, 0, true, 1.0, 2.0f, 36.0f);
    const std::vector<std::string> named = describe();
    // Puts the generator back to the same starting point. The four calls below must also follow
    // the order of the four above, since each starts from the state the one before it left.
    mix_seed();
    SpawnShineCross(runtime, kAt, 0xC8FFFFFFu, 2.0f);
    SpawnConcentrateGlow(runtime, kAt, 4);
    SpawnSparkShower(runtime, u"stone_01", kAt, 2.0f, 10.0f, 0.5f, 0xFFC86432u, 2, 4, false, 0.0);
    SpawnStoneImpact(runtime, kAt, 0, true, 1.0, 2.0f, 36.0f);
    // Two empty lists would compare equal, so this makes sure that there was something to compare.
    EXPECT_FALSE(named.empty());
    EXPECT_EQ(describe(), named);
}

// 24 streaks of the colour's RGB (white for 0), alpha 160..239, each up to
// 0.2 s late; the other name makes the same burst from the same draws.
TEST_F(EffectFlash, SparkStreakBurst) {
    struct row_t {
        std::uint32_t colour;
        std::uint32_t rgb;
    };
    // The second colour's own alpha, 0x80 or 128, lies below the expected 160 to 239, so the test
    // shows that only the RGB is taken from the argument.
    for (const row_t& row : {row_t{0u, 0xFFFFFFu}, row_t{0x80123456u, 0x123456u}}) {
        mix_seed();
        SpawnSparkStreakBurst(runtime, kAt, 2.0f, row.colour);
        const std::vector<CBillboard*> streaks = keyed("spark_ball");
        ASSERT_EQ(streaks.size(), 24u);
        std::vector<std::string> first;
        for (const CBillboard* b : streaks) {
            EXPECT_EQ(b->base.colour & 0xFFFFFFu, row.rgb);
            EXPECT_GE(b->base.colour >> 24, 160u);
            EXPECT_LE(b->base.colour >> 24, 239u);
            EXPECT_LE(b->time, 0.0);
            EXPECT_GE(b->time, -0.2);
            EXPECT_GE(b->lifetime, 0.4);
            EXPECT_LE(b->lifetime, 0.5);
            first.push_back(std::to_string(b->base.colour) + " " + std::to_string(b->time) + " " +
                            std::to_string(b->base.size[1]));
        }
        ClearAllEffects(runtime);
        mix_seed();
        // Takes the colour before the size, the reverse of SpawnSparkStreakBurst. Both are plain
        // numbers, so check the order when changing one call into the other.
        SpawnSparkBallBurst(runtime, kAt, row.colour, 2.0f);
        std::vector<std::string> second;
        for (const CBillboard* b : keyed("spark_ball"))
            second.push_back(std::to_string(b->base.colour) + " " + std::to_string(b->time) + " " +
                             std::to_string(b->base.size[1]));
        EXPECT_EQ(second, first);
        ClearAllEffects(runtime);
    }
}
