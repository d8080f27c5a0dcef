// The flame column's pieces, the diamonds of columns and the flame burst
// hit.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/eruption/eruption_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_flamecolumn_test {

class EffectFlameColumn : public eruption_testing::eruption_test {
protected:
    static constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};

    // The flames' cells, (i, j) in grid steps of `step` from the point, in
    // the order they were made, with their start ages.
    struct cell_t {
        int i, j;
        double age;
        bool operator==(const cell_t&) const = default;
    };
    std::vector<cell_t> flame_cells(float step) const {
        std::vector<cell_t> out;
        for (CBillboard* f : keyed("ball_05")) {
            const float di = (f->base.position[0] - kAt[0]) / step;
            const float dj = (f->base.position[2] - kAt[2]) / step;
            out.push_back(
                {static_cast<int>(std::lround(di)), static_cast<int>(std::lround(dj)), f->time});
        }
        return out;
    }
};

}  // namespace effect_flamecolumn_test

using namespace effect_flamecolumn_test;

// Every piece of a column takes the start age, and the column's rings live
// 1.2 L and 1.1 L; eight embers of alpha 140..254 fall at 10.
TEST_F(EffectFlameColumn, AColumnsPiecesShareTheStartAgeAndTheirLifetimes) {
    mix_seed();
    SpawnFlameColumn(runtime, kAt, 1, 2.0f, 4.0f, 0, 0.5, -0.3);
    const std::vector<CBillboard*> flames = keyed("ball_05");
    const std::vector<CBillboard*> rings = keyed("circle_02");
    const std::vector<CBillboard*> glows = keyed("circle_04");
    const std::vector<CBillboard*> embers = keyed("ball_02");
    ASSERT_EQ(flames.size(), 1u);
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_EQ(glows.size(), 1u);
    ASSERT_EQ(embers.size(), 8u);
    EXPECT_EQ(flames[0]->lifetime, 0.5);
    EXPECT_EQ(flames[0]->base.size[0], 4.0f);
    EXPECT_EQ(flames[0]->size_track.first[1], 4.0f);
    EXPECT_EQ(rings[0]->lifetime, 1.2 * 0.5);
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 1.7f * 2.0f);
    EXPECT_EQ(glows[0]->lifetime, 1.1 * 0.5);
    EXPECT_FLOAT_EQ(glows[0]->size_track.first[0], 1.2f * 2.0f);
    std::vector<CBillboard*> all{flames[0], rings[0], glows[0]};
    for (CBillboard* e : embers) {
        const std::uint32_t alpha = e->base.colour >> 24;
        EXPECT_GE(alpha, 140u);
        EXPECT_LE(alpha, 254u);
        EXPECT_GE(e->lifetime, 0.8);
        EXPECT_LT(e->lifetime, 1.2);
        EXPECT_GE(e->base.size[0], 0.1f * 2.0f);
        EXPECT_LT(e->base.size[0], 0.5f * 2.0f);
        EXPECT_EQ(e->position_track.function, TrackBallistic);
        EXPECT_EQ(e->position_track.second[0], 0.0f);
        EXPECT_EQ(e->position_track.second[1], -10.0f);
        EXPECT_EQ(e->position_track.second[2], 0.0f);
        all.push_back(e);
    }
    for (CBillboard* b : all) {
        EXPECT_EQ(b->time, -0.3);
        EXPECT_EQ(b->depth_test, 1);
    }
    // 0.29 s on, every piece is still waiting for its start.
    step(0.29);
    for (CBillboard* b : keyed("ball_05"))
        EXPECT_LT(b->time, 0.0);
    for (CBillboard* b : keyed("ball_02"))
        EXPECT_LT(b->time, 0.0);
}

// Flag 0 gives the orange set, every other value the red one.
TEST_F(EffectFlameColumn, AnyFlagButZeroGivesTheRedSet) {
    struct row_t {
        std::uint8_t flag;
        std::uint32_t flame, ring, ember, glow;
    };
    const row_t rows[] = {{0, 0x64C86432u, 0xFFC89664u, 0xC86432u, 0x64C89664u},
                          {1, 0x64C83232u, 0xFFC85032u, 0xC83232u, 0x64C85032u},
                          {2, 0x64C83232u, 0xFFC85032u, 0xC83232u, 0x64C85032u},
                          {255, 0x64C83232u, 0xFFC85032u, 0xC83232u, 0x64C85032u}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        SpawnFlameColumn(runtime, kAt, 0, 1.0f, 2.0f, row.flag, 0.3, 0.0);
        ASSERT_EQ(keyed("ball_05").size(), 1u);
        EXPECT_EQ(keyed("ball_05")[0]->base.colour, row.flame) << int(row.flag);
        EXPECT_EQ(keyed("circle_02")[0]->base.colour, row.ring) << int(row.flag);
        EXPECT_EQ(keyed("circle_04")[0]->base.colour, row.glow) << int(row.flag);
        for (CBillboard* e : keyed("ball_02"))
            EXPECT_EQ(e->base.colour & 0x00FFFFFFu, row.ember) << int(row.flag);
    }
}

// n = 1: one column at the point; n = 2 and 3: the cross of five and the
// diamond of thirteen, 0.5 s apart, row by row along +z, each row 0.02 s
// later than the one before and row 0 `d` late; below 1 nothing.
TEST_F(EffectFlameColumn, DiamondsGoRowByRowAndRowsStartInTurn) {
    const float s = 2.0f;
    const float step = 0.5f * s;
    SpawnFlameColumnDiamond(runtime, kAt, 1, s, 0.25);
    EXPECT_EQ(flame_cells(step), (std::vector<cell_t>{{0, 0, -0.25}}));
    const CBillboard& one = *keyed("ball_05")[0];
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(one.base.position[k], kAt[k]);
    EXPECT_EQ(one.base.size[0], 2.0f * (4.0f * (s / 10.0f)));
    EXPECT_EQ(one.size_track.first[1], 8.0f * (s / 10.0f));
    EXPECT_EQ(one.lifetime, 0.3);
    EXPECT_EQ(one.depth_test, 0);
    EXPECT_EQ(one.base.colour, 0x64C86432u);

    ClearAllEffects(runtime);
    SpawnFlameColumnDiamond(runtime, kAt, 3, s, 0.0);
    const std::vector<cell_t> cells = flame_cells(step);
    const std::vector<cell_t> expected{
        {0, -2, -(0.02 * -2)}, {-1, -1, -(0.02 * -1)}, {0, -1, -(0.02 * -1)}, {1, -1, -(0.02 * -1)},
        {-2, 0, -0.0},         {-1, 0, -0.0},          {0, 0, -0.0},          {1, 0, -0.0},
        {2, 0, -0.0},          {-1, 1, -0.02},         {0, 1, -0.02},         {1, 1, -0.02},
        {0, 2, -0.04}};
    EXPECT_EQ(cells, expected);
    // The row j = -2 starts 0.04 s advanced.
    EXPECT_EQ(cells.front().age, 0.04);
    EXPECT_EQ(keyed("ball_02").size(), 13u * 8u);

    for (const std::int32_t n : {0, -1, -1000}) {
        ClearAllEffects(runtime);
        SpawnFlameColumnDiamond(runtime, kAt, n, s, 0.0);
        EXPECT_TRUE(all_billboards().empty()) << n;
    }
}

// The burst hit: the diamond of thirteen, a 0.3 s rotating hit of size
// 1.2 s and four sounds; 55 and 381 make it.
TEST_F(EffectFlameColumn, TheBurstHitSpinsOverThirteenColumns) {
    for (const std::int32_t number : {55, 381}) {
        ClearAllEffects(runtime);
        sounds.clear();
        spawn(request_of(number, 3.0f));
        EXPECT_EQ(keyed("ball_05").size(), 13u) << number;
        const auto hits = effects_of<efEffect::CRotateHit>();
        ASSERT_EQ(hits.size(), 1u) << number;
        EXPECT_EQ(hits[0]->colour, 0xC8C85032u);
        EXPECT_EQ(hits[0]->size, 1.2f * 3.0f);
        EXPECT_EQ(hits[0]->lifetime, 0.3);
        EXPECT_EQ(hits[0]->position[0], 4.0f);
        EXPECT_EQ(hits[0]->position[2], 6.0f);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef061", u"ef073", u"ef810"}))
            << number;
    }
}

// 545: two orange columns of width 3 and height 6 at the point, the second
// 0.02 s late.
TEST_F(EffectFlameColumn, NumberFiveFortyFiveMakesTwoColumns) {
    spawn(request_of(545, 5.0f));
    const std::vector<CBillboard*> flames = keyed("ball_05");
    ASSERT_EQ(flames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(flames[i]->time, -(0.02 * static_cast<double>(i)));
        EXPECT_EQ(flames[i]->base.size[0], 6.0f);
        EXPECT_EQ(flames[i]->size_track.first[1], 6.0f);
        EXPECT_EQ(flames[i]->base.colour, 0x64C86432u);
        EXPECT_EQ(flames[i]->depth_test, 0);
        EXPECT_EQ(flames[i]->base.position[0], 4.0f);
    }
    EXPECT_TRUE(sounds.empty());
}
