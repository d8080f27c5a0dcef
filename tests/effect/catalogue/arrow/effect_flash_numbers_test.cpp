// The flash numbers through the factory: the star flashes of 177 and
// 560-564, the charge gathering of 407 and 408 by variant, and the
// explosion sheets of 688; none hands an effect back.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/arrow/flash_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace effect_flash_numbers_test {

// Spawns effects by number through SpawnEffect and checks what each number leaves behind:
// billboards, arrows, explosions, volumes and sounds. A test takes a base request from request_of,
// adds the variant, target or parameters its numbers read, spawns, and looks the results up by
// texture key or by type. No update runs between spawn and check, so the values are those at
// creation. Rows of a test share one runtime, so each row has to end with ClearAllEffects or the
// exact counts of the next row would include leftovers.
class EffectFlashNumbers : public flash_testing::flash_test {
protected:
    // The three coordinates differ from each other and the scale is not 1, so a swapped axis or a
    // dropped scale changes the numbers the tests expect. Target, variant and parameters keep
    // their defaults; the caller sets them on the returned copy.
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.scale[0] = 2.0f;
        return request;
    }
};

}  // namespace effect_flash_numbers_test

using namespace effect_flash_numbers_test;

TEST_F(EffectFlashNumbers, StarFlashRows) {
    struct row_t {
        std::int32_t number;
        std::uint32_t colour;
    };
    // Only the colour differs from row to row; the cross size, the billboard count and the single
    // volume must be the same for all six numbers.
    for (const row_t& row :
         {row_t{177, 0xC8FFFFFFu}, row_t{560, 0xC8FF4646u}, row_t{561, 0xC8DCDC28u},
          row_t{562, 0xC8648CFFu}, row_t{563, 0xC8A028FFu}, row_t{564, 0xC8C8C8C8u}}) {
        // Emptied before the spawn so that the count of 1 below belongs to this row alone.
        volumes.clear();
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request_of(row.number))) << row.number;
        const std::vector<CBillboard*> cross = keyed("cross_01");
        ASSERT_EQ(cross.size(), 1u) << row.number;
        EXPECT_EQ(cross[0]->base.colour, row.colour) << row.number;
        EXPECT_EQ(cross[0]->base.position[2], 6.0f);
        EXPECT_EQ(cross[0]->size_track.first[0], 2.4f) << row.number;
        EXPECT_EQ(all_billboards().size(), 5u) << row.number;
        EXPECT_EQ(volumes.size(), 1u) << row.number;
        ClearAllEffects(runtime);
    }
}

// The variant picks the colour; the scale is not read.
TEST_F(EffectFlashNumbers, ChargeGatherRows) {
    for (const std::int32_t number : {407, 408}) {
        for (const std::int32_t variant : {0, 2, 6, 9}) {
            EffectRequest request = request_of(number);
            request.variant = variant;
            EXPECT_FALSE(SpawnEffect(runtime, request));
            const std::vector<efEffect::CConcentrate*> gather =
                effects_of<efEffect::CConcentrate>();
            ASSERT_EQ(gather.size(), 3u);
            // The expected colour comes from ChargeGatherColour itself, so this ties the spawned
            // effect to that function and does not pin the colour values.
            EXPECT_EQ(gather[2]->colour, ChargeGatherColour(variant)) << number << " " << variant;
            const std::vector<CBillboard*> glows = keyed("circle_04");
            ASSERT_EQ(glows.size(), 6u);
            EXPECT_EQ(glows[0]->size_track.first[0], 26.6f);
            ClearAllEffects(runtime);
        }
    }
}

// Twenty pairs of sheets, sheet i at i × 0.04 × s on the ground around the
// point and 0.006 i s late, without the depth test; three explosions and
// three sounds.
TEST_F(EffectFlashNumbers, ExplosionSheetsRow) {
    mix_seed();
    EXPECT_FALSE(SpawnEffect(runtime, request_of(688)));
    const std::vector<CBillboard*> back = billboards(2);
    const std::vector<CBillboard*> front = billboards(5);
    ASSERT_EQ(back.size(), 20u);
    ASSERT_EQ(front.size(), 20u);
    // The index doubles as the sheet number, so both lists must come back in spawn order, with
    // back[i] and front[i] forming one pair.
    for (std::size_t i = 0; i < 20; ++i) {
        const CBillboard& b = *back[i];
        EXPECT_EQ(texture_key(b), "explo_16");
        // A negative start time is the delay: sheet 0 starts at once, sheet 10 at -0.06 and sheet
        // 19 at -0.114.
        EXPECT_EQ(b.time, -0.006 * static_cast<int>(i));
        EXPECT_EQ(b.depth_test, 0);
        EXPECT_EQ(b.lifetime, 0.7);
        EXPECT_EQ(b.base.position[1], 2.0f);
        const float dx = b.base.position[0] - 4.0f;
        const float dz = b.base.position[2] - 6.0f;
        // With s = 2 the radius is 0.08 × i: 0 for the first sheet, 0.8 for sheet 10, 1.52 for
        // sheet 19. Only the distance is checked, so the angle is free.
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.08f * static_cast<float>(i), 1e-4f) << i;
        EXPECT_GE(b.base.size[0], 0.4f);
        EXPECT_LE(b.base.size[0], 0.8f);
        // Compared exactly, because a front sheet shares the size and place of its back sheet; a
        // separate draw for it would break the pair.
        EXPECT_EQ(front[i]->base.size[0], b.base.size[0]);
        EXPECT_EQ(front[i]->base.position[0], b.base.position[0]);
    }
    const std::vector<efEffect::CExplode*> explode = effects_of<efEffect::CExplode>();
    ASSERT_EQ(explode.size(), 3u);
    for (const efEffect::CExplode* e : explode) {
        EXPECT_EQ(e->puffSize, 0.6f);
        EXPECT_EQ(e->startRadius, 0.0f);
        EXPECT_EQ(e->endRadius, 2.0f);
        EXPECT_EQ(e->spherical, 1);
        EXPECT_EQ(e->colour, 0x8CC85032u);
        EXPECT_EQ(e->mask, 1u);
        EXPECT_EQ(e->depth, 0);
        EXPECT_EQ(e->lifetime, 0.7);
    }
    // Compares the whole list, so the order counts and an extra sound fails too.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061"}));
}

// The arrow rows: from P to T in p1 seconds; the hits energy by p2 (70, 71)
// or never, the shots over an arc p2 above the midpoint.
TEST_F(EffectFlashNumbers, ArrowRows) {
    struct row_t {
        std::int32_t number;
        float trail;  // × s
        float streak;
        std::int32_t charge;
        std::int32_t impact;
        std::uint8_t energy;
        float arc;  // the control point's lift
        std::uint8_t leaf;
        std::size_t hits;  // "hit1" bursts at the start
    };
    // Two families: the hits have charge 1 to 3, no impact, a straight path and four start bursts;
    // the shots have charge 0, impact 1 to 3, an arc and no bursts. Trail and streak follow the
    // charge or impact level, and 593 alone sets the leaf flag.
    const std::vector<row_t> rows{
        {69, 0.7f, 0.0f, 1, 0, 1, 0.0f, 0, 4},  {70, 0.7f, 4.0f, 2, 0, 1, 0.0f, 0, 4},
        {238, 0.7f, 4.0f, 2, 0, 0, 0.0f, 0, 4}, {328, 0.7f, 4.0f, 2, 0, 0, 0.0f, 0, 4},
        {71, 2.1f, 6.0f, 3, 0, 1, 0.0f, 0, 4},  {239, 2.1f, 6.0f, 3, 0, 0, 0.0f, 0, 4},
        {329, 2.1f, 6.0f, 3, 0, 0, 0.0f, 0, 4}, {74, 0.2f, 0.0f, 0, 1, 0, 1.5f, 0, 0},
        {225, 0.2f, 0.0f, 0, 1, 0, 1.5f, 0, 0}, {265, 0.2f, 0.0f, 0, 1, 0, 1.5f, 0, 0},
        {324, 0.2f, 0.0f, 0, 1, 0, 1.5f, 0, 0}, {75, 0.3f, 0.0f, 0, 2, 0, 1.5f, 0, 0},
        {226, 0.3f, 0.0f, 0, 2, 0, 1.5f, 0, 0}, {245, 0.3f, 0.0f, 0, 2, 0, 1.5f, 0, 0},
        {266, 0.3f, 0.0f, 0, 2, 0, 1.5f, 0, 0}, {325, 0.3f, 0.0f, 0, 2, 0, 1.5f, 0, 0},
        {271, 0.2f, 0.0f, 0, 1, 1, 1.5f, 0, 0}, {605, 0.2f, 0.0f, 0, 1, 1, 1.5f, 0, 0},
        {272, 0.3f, 0.0f, 0, 2, 1, 1.5f, 0, 0}, {593, 0.3f, 0.0f, 0, 2, 0, 1.5f, 1, 0},
        {76, 0.4f, 3.0f, 0, 3, 0, 1.5f, 0, 0},  {227, 0.4f, 3.0f, 0, 3, 0, 1.5f, 0, 0},
        {267, 0.4f, 3.0f, 0, 3, 0, 1.5f, 0, 0}, {326, 0.4f, 3.0f, 0, 3, 0, 1.5f, 0, 0},
        {379, 0.4f, 3.0f, 0, 3, 0, 1.5f, 0, 0}, {273, 0.4f, 3.0f, 0, 3, 1, 1.5f, 0, 0},
    };
    for (const row_t& row : rows) {
        EffectRequest request = request_of(row.number);
        // Only x differs from the start at (4, 2, 6), so the midpoint is (8, 2, 6) and any height
        // of the control point above 2 is the arc.
        request.target[0] = 12.0f;
        request.target[1] = 2.0f;
        request.target[2] = 6.0f;
        request.set_param1(0.5f);
        // Serves two meanings at once: as a nonzero flag it makes 70 and 71 energy arrows, and as
        // a height it lifts the shots' control point to 2 + 1.5 = 3.5.
        request.param2 = 1.5f;
        EXPECT_TRUE(HasEffectCase(row.number)) << row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request)) << row.number;
        const std::vector<efEffect::CArrow*> arrows = effects_of<efEffect::CArrow>();
        ASSERT_EQ(arrows.size(), 1u) << row.number;
        const efEffect::CArrow& a = *arrows[0];
        // The table holds factors of s, so number 71 expects 2 × 2.1 = 4.2.
        EXPECT_FLOAT_EQ(a.trailWidth, 2.0f * row.trail) << row.number;
        EXPECT_FLOAT_EQ(a.streakWidth, 2.0f * row.streak) << row.number;
        EXPECT_EQ(a.chargeLevel, row.charge) << row.number;
        EXPECT_EQ(a.impactLevel, row.impact) << row.number;
        EXPECT_EQ(a.energy, row.energy) << row.number;
        EXPECT_EQ(a.leafBurst, row.leaf) << row.number;
        // Stays 0 even at impact 3, whereas SpawnArrowShot3 called with true in the arrow test
        // gives 1.
        EXPECT_EQ(a.arrivalBurst, 0) << row.number;
        EXPECT_EQ(a.flightTime, 0.5) << row.number;
        EXPECT_EQ(a.size, 2.0f);
        EXPECT_EQ(a.start[0], 4.0f);
        EXPECT_EQ(a.end[0], 12.0f);
        EXPECT_EQ(a.control[0], 8.0f);
        EXPECT_EQ(a.control[1], 2.0f + row.arc) << row.number;
        EXPECT_EQ(keyed("hit1").size(), row.hits) << row.number;
        ClearAllEffects(runtime);
    }
}
