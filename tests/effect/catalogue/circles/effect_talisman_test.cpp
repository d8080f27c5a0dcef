// The talisman seal: its element colours, its two phases with and without
// the burst, and the factory's one to three seals with their closing
// sounds.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/circles/circles_fixture.h"
#include "effect/runtime/tracks.h"

namespace talisman_test {

using namespace tavrin::effect;

// Spawns seals into the fixture's runtime and reads back the billboards they leave, picked out by
// texture key and in the order they were made. A billboard's negative time is the wait before it
// starts, so phases that follow one another are all present right after the spawn and can be
// checked without stepping. SpawnTalismanSeal returns the moment its second phase begins, and the
// factory test expects the closing sounds at that same moment for the last seal.
class Talisman : public circles_testing::circles_test {};

// The seven element colours; any other element is white.
TEST_F(Talisman, ElementsOutsideOneToSevenAreWhite) {
    struct row_t {
        std::int32_t element;
        std::uint32_t colour;
    };
    // Besides the seven elements, 0, 8 and -1 probe just outside both ends of the range.
    for (const row_t row : {row_t{1, 0xFFFA5A32u}, row_t{2, 0xFF5A5AFFu}, row_t{3, 0xFF6EDC6Eu},
                            row_t{4, 0xFFF0F032u}, row_t{5, 0xFF7832F0u}, row_t{6, 0xFFFAA032u},
                            row_t{7, 0xFF64B4FAu}, row_t{0, 0xFFFFFFFFu}, row_t{8, 0xFFFFFFFFu},
                            row_t{-1, 0xFFFFFFFFu}})
        EXPECT_EQ(TalismanElement(row.element), row.colour) << row.element;
    SpawnTalismanSeal(runtime, kOrigin, 8, 1.0f, false, 0.0);
    for (CBillboard* b : keyed("fuda"))
        EXPECT_EQ(b->base.colour, 0xFFFFFFFFu);
}

// Without the burst: the spin-in `delay` late, then the drop-away.
TEST_F(Talisman, WithoutBurstItSpinsInAndDropsAway) {
    const double d = 0.25;
    // The result is the delay plus the 0.7 s spin-in, here 0.25 + 0.7 = 0.95.
    EXPECT_DOUBLE_EQ(SpawnTalismanSeal(runtime, kOrigin, 3, 2.0f, false, d), d + 0.7);
    const std::vector<CBillboard*> seals = keyed("fuda");
    ASSERT_EQ(seals.size(), 2u);
    const CBillboard& spin = *seals[0];
    EXPECT_EQ(spin.category, 2);
    EXPECT_EQ(spin.depth_test, 0);
    EXPECT_EQ(spin.lifetime, 0.7);
    EXPECT_DOUBLE_EQ(spin.time, -d);
    EXPECT_EQ(spin.base.colour, 0xFF6EDC6Eu);
    // At scale 2 the seal starts at 3 by 6 and its size track leads to 1 by 2, keeping it twice as
    // tall as wide.
    EXPECT_FLOAT_EQ(spin.base.size[0], 3.0f);
    EXPECT_FLOAT_EQ(spin.base.size[1], 6.0f);
    // From 2.75π to the track's -π/4 is 3π, one and a half turns.
    EXPECT_FLOAT_EQ(spin.base.rotation, 8.639379501342773f);
    EXPECT_EQ(spin.size_track.function, TrackLerp2);
    EXPECT_FLOAT_EQ(spin.size_track.first[0], 1.0f);
    EXPECT_FLOAT_EQ(spin.size_track.first[1], 2.0f);
    EXPECT_FLOAT_EQ(spin.rotation_track.first[0], -0.7853981852531433f);
    EXPECT_FLOAT_EQ(spin.alpha_track.first[0], 0.1f);
    EXPECT_FLOAT_EQ(spin.alpha_track.second[0], 1.0f);
    const CBillboard& drop = *seals[1];
    EXPECT_EQ(drop.lifetime, 0.8);
    // The drop waits 0.95 s, exactly when the spin-in's 0.25 s wait and 0.7 s life are over, so
    // the two phases neither overlap nor leave a gap.
    EXPECT_DOUBLE_EQ(drop.time, -0.7 - d);
    // It takes over at the angle where the spin-in ended; any other start would show as a jump.
    EXPECT_FLOAT_EQ(drop.base.rotation, -0.7853981852531433f);
    EXPECT_EQ(drop.position_track.function, TrackLerp3);
    EXPECT_FLOAT_EQ(drop.position_track.first[1], -3.0f);
    EXPECT_FLOAT_EQ(drop.rotation_track.first[0], -1.5707963705062866f);
    EXPECT_FLOAT_EQ(drop.alpha_track.first[0], 0.0f);
    EXPECT_FLOAT_EQ(drop.alpha_track.second[0], 0.7f);
    EXPECT_TRUE(keyed("cross_01").empty());
}

// With the burst: the spin-in, then a hold, a swell at half alpha and two
// "cross_01" flashes 0.08 s apart.
TEST_F(Talisman, WithBurstItHoldsSwellsAndFlashesTwice) {
    const double d = 0.16;
    // The burst doesn't alter the returned time: 0.16 + 0.7 = 0.86.
    EXPECT_DOUBLE_EQ(SpawnTalismanSeal(runtime, kOrigin, 1, 1.0f, true, d), d + 0.7);
    const std::vector<CBillboard*> seals = keyed("fuda");
    ASSERT_EQ(seals.size(), 3u);
    EXPECT_EQ(seals[1]->lifetime, 0.7);
    EXPECT_DOUBLE_EQ(seals[1]->time, -0.7 - d);
    EXPECT_EQ(seals[1]->base.colour, 0xFFFA5A32u);
    EXPECT_NE(seals[1]->size_track.function, TrackLerp2);
    // Only the alpha byte differs from the element colour: 0xFF becomes 0x80.
    EXPECT_EQ(seals[2]->base.colour, 0x80FA5A32u);
    EXPECT_EQ(seals[2]->size_track.function, TrackLerp2);
    EXPECT_FLOAT_EQ(seals[2]->size_track.first[0], 0.7f);
    EXPECT_FLOAT_EQ(seals[2]->size_track.first[1], 1.4f);
    const std::vector<CBillboard*> flashes = keyed("cross_01");
    ASSERT_EQ(flashes.size(), 2u);
    for (int j = 0; j < 2; ++j) {
        const CBillboard& f = *flashes[static_cast<std::size_t>(j)];
        // The first flash waits 0.86 s, together with the hold, and the second 0.94 s.
        EXPECT_DOUBLE_EQ(f.time, -0.7 - d - 0.08 * j);
        EXPECT_EQ(f.category, 5);
        EXPECT_EQ(f.lifetime, 0.4);
        EXPECT_EQ(f.base.colour, 0x80FA5A32u);
        EXPECT_FLOAT_EQ(f.size_track.first[0], 3.0f);
    }
}

// 662 to 664: one to three seals 0.08 s apart, "ef037" at once and the
// closing sounds when the last seal's second phase starts.
TEST_F(Talisman, TheSealNumbersCloseWhenTheLastSealStrikes) {
    struct row_t {
        std::int32_t number;
        float p1;
        std::size_t seals;
        double strike;
    };
    // The strike is 0.7 + 0.08 × (seals - 1), so three seals give 0.86; a nonzero p1 selects the
    // burst.
    const row_t rows[] = {{662, 1.0f, 1, 0.7}, {663, 1.0f, 2, 0.78}, {664, 1.0f, 3, 0.86},
                          {662, 0.0f, 1, 0.7}, {663, 0.0f, 2, 0.78}, {664, 0.0f, 3, 0.86}};
    for (const row_t& row : rows) {
        heard.clear();
        tavrin::effect::EffectRequest request = request_of(row.number, 1.0f);
        request.variant = 2;
        request.set_param1(row.p1);
        EffectHandle handle = SpawnEffect(runtime, request);
        EXPECT_FALSE(handle);
        const bool burst = row.p1 != 0.0f;
        // Counted before any step, since waiting billboards already exist: 664 with the burst
        // makes 9 seals and 6 flashes.
        EXPECT_EQ(keyed("fuda").size(), row.seals * (burst ? 3u : 2u)) << row.number;
        EXPECT_EQ(keyed("cross_01").size(), burst ? row.seals * 2u : 0u) << row.number;
        // The alpha is masked off because the burst's swell has 0x80 where other phases have 0xFF.
        for (CBillboard* b : keyed("fuda"))
            EXPECT_EQ(b->base.colour & 0x00FFFFFFu, 0x5A5AFFu);
        // A first step of 0 and 69 of 1/60 s reach 1.15 s, past the latest strike at 0.86 s.
        for (int i = 0; i < 70; ++i)
            step(i == 0 ? 0.0 : 1.0 / 60.0);
        // This must stop the test when nothing was heard, as heard[0] and begin() + 1 below need
        // an element.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].key, u"ef037");
        EXPECT_EQ(heard[0].delay, 0.0);
        std::vector<circles_testing::heard_t> closing(heard.begin() + 1, heard.end());
        if (burst) {
            // The closing sounds come once per request, however many seals it makes.
            ASSERT_EQ(closing.size(), 2u) << row.number;
            EXPECT_EQ(closing[0].key, u"ef906");
            EXPECT_EQ(closing[0].percent, 90);
            EXPECT_EQ(closing[1].key, u"ef014");
            EXPECT_EQ(closing[1].percent, 100);
        } else {
            ASSERT_EQ(closing.size(), 1u) << row.number;
            EXPECT_EQ(closing[0].key, u"se023");
            EXPECT_EQ(closing[0].percent, 100);
        }
        for (const circles_testing::heard_t& h : closing)
            EXPECT_DOUBLE_EQ(h.delay, row.strike) << row.number;
        // Without this, the next row's counts would include this row's billboards.
        ClearAllEffects(runtime);
    }
}

}  // namespace talisman_test
