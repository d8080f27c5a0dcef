// The thunder grid: which cells it strikes (square or diamond, rows outer),
// what each cell gets (bolts, ring, thunder ball), how the ring and ball
// grow with the size, the half-size held to the ring table, and the
// strikes' and numbers' sounds.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/squall/squall_fixture.h"

namespace effect_thundergrid_test {

using tavrin::effect::CBillboard;
using tavrin::effect::SpawnThunderGrid;

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class EffectThunderGrid : public squall_testing::squall_test {
protected:
    // The rings of the grid ("circle_11").
    std::vector<CBillboard*> rings() const { return keyed("circle_11"); }
};

struct cells_case {
    std::int32_t n;
    bool diamond;
    std::size_t cells;
};

// n 1 strikes the centre only; n 3 strikes 25 cells, 13 of them as a
// diamond; a half-size of 0 or below strikes none. Two bolts a cell, three
// with the diamond.
TEST_F(EffectThunderGrid, CellsBySizeAndShape) {
    const cells_case cases[] = {{1, false, 1}, {1, true, 1},   {2, false, 9},
                                {2, true, 5},  {3, false, 25}, {3, true, 13},
                                {6, true, 61}, {0, false, 0},  {-3, true, 0}};
    for (const cells_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " diamond " << c.diamond);
        tavrin::effect::ClearAllEffects(runtime);
        SpawnThunderGrid(runtime, kAt, c.n, 1.6f, true, c.diamond, 0.5f, 5.0f, false, 0.0);
        EXPECT_EQ(rings().size(), c.cells);
        EXPECT_EQ(balls().size(), c.cells);
        EXPECT_EQ(bolts().size(), c.cells * (c.diamond ? 3u : 2u));
    }
}

// Cells run rows (z) outer and columns (x) inner, both ascending, spacing
// apart; the diamond leaves out |k| + |m| > n - 1. Each cell's bolts fall
// from 40 above the grid's height to the cell, the first 0.8 h wide and
// the others 0.4 h, through the midpoint, with pointed ends, for 1 s.
TEST_F(EffectThunderGrid, CellsInRowOrderWithTheirBolts) {
    const float h = 2.0f;
    SpawnThunderGrid(runtime, kAt, 3, h, false, true, 0.5f, 5.0f, false, 0.0);
    std::vector<std::array<float, 3>> expected;
    for (int k = -2; k <= 2; ++k) {
        for (int m = -2; m <= 2; ++m) {
            if (std::abs(k) + std::abs(m) > 2)
                continue;
            expected.push_back({kAt[0] + 5.0f * static_cast<float>(m), kAt[1],
                                kAt[2] + 5.0f * static_cast<float>(k)});
        }
    }
    const std::vector<CBillboard*> made = rings();
    const auto volts = bolts();
    ASSERT_EQ(made.size(), expected.size());
    ASSERT_EQ(volts.size(), 3 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(made[i]->base.position[a], expected[i][a]);
        for (std::size_t j = 0; j < 3; ++j) {
            const auto& bolt = *volts[3 * i + j];
            EXPECT_EQ(bolt.start[0], expected[i][0]);
            EXPECT_EQ(bolt.start[1], kAt[1] + 40.0f);
            EXPECT_EQ(bolt.start[2], expected[i][2]);
            EXPECT_EQ(bolt.end[1], kAt[1]);
            EXPECT_EQ(bolt.bend[1], (kAt[1] + 40.0f + kAt[1]) / 2.0f);
            EXPECT_EQ(bolt.width, (j == 0 ? 0.8f : 0.4f) * h);
            EXPECT_EQ(bolt.pointed_ends, 1);
            EXPECT_EQ(bolt.lifetime, 1.0);
            EXPECT_EQ(bolt_key(bolt), "thunder_04");
        }
    }
}

// The ring is 5 h² across, the ball 5 q h²: both grow with the square of
// the size.
TEST_F(EffectThunderGrid, RingAndBallGrowWithTheSquareOfTheSize) {
    for (const float h : {0.5f, 1.0f, 1.6f, 3.0f}) {
        SCOPED_TRACE(h);
        tavrin::effect::ClearAllEffects(runtime);
        SpawnThunderGrid(runtime, kAt, 1, h, true, false, 0.5f, 5.0f, false, 0.0);
        ASSERT_EQ(rings().size(), 1u);
        ASSERT_EQ(balls().size(), 1u);
        EXPECT_EQ(rings()[0]->size_track.first[0], 5.0f * h * h);
        EXPECT_EQ(rings()[0]->lifetime, 0.7);
        EXPECT_EQ(rings()[0]->category, 5);
        EXPECT_EQ(balls()[0]->size, 5.0f * 0.5f * h * h);
        EXPECT_EQ(balls()[0]->width_factor, 0.7f);
        EXPECT_EQ(balls()[0]->lifetime, 1.0);
    }
}

struct colour_case {
    std::int32_t n;
    bool plain;
    std::uint32_t colour;
};

// The ring's alpha falls as the grid grows (180, 128, 96, 64, 48, 32 for n
// 1..6, and 6's past it); plain grids ring blue, the others orange, and
// their bolts and balls take their own texture.
TEST_F(EffectThunderGrid, RingColourByHalfSizeAndPlainness) {
    const colour_case cases[] = {{1, true, 0xB46464C8u},  {2, true, 0x806464C8u},
                                 {3, false, 0x60C86432u}, {4, true, 0x406464C8u},
                                 {5, false, 0x30C86432u}, {6, true, 0x206464C8u},
                                 {9, true, 0x206464C8u}};
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.n);
        tavrin::effect::ClearAllEffects(runtime);
        SpawnThunderGrid(runtime, kAt, c.n, 1.0f, c.plain, true, 0.5f, 5.0f, true, 0.0);
        ASSERT_FALSE(rings().empty());
        for (const CBillboard* r : rings())
            EXPECT_EQ(r->base.colour, c.colour);
        ASSERT_EQ(balls().size(), 1u);
        EXPECT_EQ(balls()[0]->variant, c.plain ? 1 : 0);
        // Plain bolts keep their own texture, which they load as they run.
        for (const auto* bolt : bolts())
            EXPECT_EQ(bolt_key(*bolt) == "thunder_04", !c.plain);
    }
}

// With the centre-only flag only the centre cell gets its thunder ball;
// the delay holds every piece back.
TEST_F(EffectThunderGrid, CentreOnlyBallAndDelay) {
    SpawnThunderGrid(runtime, kAt, 2, 1.0f, true, false, 0.5f, 5.0f, true, 0.4);
    ASSERT_EQ(balls().size(), 1u);
    EXPECT_EQ(balls()[0]->position[0], kAt[0]);
    EXPECT_EQ(balls()[0]->position[2], kAt[2]);
    EXPECT_EQ(balls()[0]->time, -0.4);
    EXPECT_EQ(rings().size(), 9u);
    for (const CBillboard* r : rings())
        EXPECT_EQ(r->time, -0.4);
    for (const auto* bolt : bolts())
        EXPECT_EQ(bolt->time, -0.4);
}

struct number_case {
    std::int32_t number;
    float scale;
    float param1;
    float param2;
    std::size_t cells;
    std::size_t bolts_per_cell;
    float ring_size;
    std::vector<std::u16string> sounds;
    std::vector<std::int32_t> percents;
};

// 51 and 53 strike diamonds of half-size 3 (sizes 1.6 and 2); 52 and 54
// take the half-size from param1 through the checked conversion (9 held to
// 6; -2, NaN and infinity none) and the diamond from param2, their size
// from the scale; 412 and 413 strike diamonds of 2 and 4. The sounds play
// whether or not a cell is struck.
TEST_F(EffectThunderGrid, NumbersStrikeTheirGridsWithTheirSounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::u16string> strike{u"ef153", u"ef931", u"ef930b"};
    const std::vector<std::u16string> loud{u"ef153", u"ef931", u"ef930", u"ef803"};
    const number_case cases[] = {
        {51, 1.0f, 0.0f, 0.0f, 13, 3, 5.0f * 1.6f * 1.6f, strike, {100, 100, 95}},
        {53, 1.0f, 0.0f, 0.0f, 13, 3, 5.0f * 2.0f * 2.0f, loud, {100, 100, 100, 100}},
        {52, 1.5f, 3.0f, 1.0f, 13, 3, 5.0f * 1.5f * 1.5f, strike, {100, 100, 95}},
        {52, 1.5f, 3.7f, 0.0f, 25, 2, 5.0f * 1.5f * 1.5f, strike, {100, 100, 95}},
        {52, 1.0f, 9.0f, 0.0f, 121, 2, 5.0f, strike, {100, 100, 95}},
        {52, 1.0f, -2.0f, 1.0f, 0, 3, 0.0f, strike, {100, 100, 95}},
        {52, 1.0f, nan, 1.0f, 0, 3, 0.0f, strike, {100, 100, 95}},
        {54, 1.0f, inf, 1.0f, 0, 3, 0.0f, loud, {100, 100, 100, 100}},
        {54, 2.0f, 2.0f, 1.0f, 5, 3, 20.0f, loud, {100, 100, 100, 100}},
        {412, 3.0f, 0.0f, 0.0f, 5, 3, 5.0f * 1.6f * 1.6f, {u"ef153", u"ef931"}, {100, 100}},
        {413,
         3.0f,
         0.0f,
         0.0f,
         25,
         3,
         5.0f * 1.6f * 1.6f,
         {u"ef153", u"ef931", u"ef930b", u"ef803"},
         {100, 100, 95, 100}},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " p1 " << c.param1);
        tavrin::effect::ClearAllEffects(runtime);
        sounds.clear();
        percents.clear();
        tavrin::effect::AgeSERepeatGuard(runtime, 1.0);
        tavrin::effect::EffectRequest request = request_of(c.number, c.scale);
        request.set_param1(c.param1);
        request.param2 = c.param2;
        spawn(request);
        EXPECT_EQ(rings().size(), c.cells);
        EXPECT_EQ(bolts().size(), c.cells * c.bolts_per_cell);
        if (!rings().empty()) {
            EXPECT_EQ(rings()[0]->size_track.first[0], c.ring_size);
        }
        for (const auto* bolt : bolts())
            EXPECT_NE(bolt_key(*bolt), "thunder_04");
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(percents, c.percents);
    }
}

}  // namespace effect_thundergrid_test
