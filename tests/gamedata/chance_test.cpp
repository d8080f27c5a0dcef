// The random decisions: the probability test over both generator kinds,
// the weighted picks, the pick of a configured value, the level-scaled
// chance and the bookkeeping records of the battle's unit decisions.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/common/battle_bookkeeping.h"
#include "gamedata/state/random_helpers.h"
#include "item_generation_test_util.h"

namespace {

using namespace item_generation_test;

// NaN compares false with everything, so it has to end on the "no" side without a special answer,
// while 2.5 counts as certain just like 1.0. Each case starts from fresh generators and keeps
// copies of them. The final comparisons of the whole state would catch even one output taken,
// which matters because an extra draw shifts every later decision made from the same generator.
TEST(Chance, CertainAndImpossibleProbabilitiesDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct case_t {
        double p;
        bool answer;
    };
    for (const case_t& c :
         std::vector<case_t>{{1.0, true}, {2.5, true}, {0.0, false}, {-1.0, false}, {nan, false}}) {
        xorshift_t<64> wide(0x1234567890ull);
        xorshift_t<32> narrow(0x12345u);
        std::array<xorshift_t<32>, 2> pair{xorshift_t<32>(5u), xorshift_t<32>(6u)};
        const auto wide_before = wide;
        const auto narrow_before = narrow;
        const auto pair_before = pair;
        EXPECT_EQ(tavrin::chance(wide, c.p), c.answer) << c.p;
        EXPECT_EQ(tavrin::chance(narrow, c.p), c.answer) << c.p;
        EXPECT_EQ(tavrin::chance_with(narrow, c.p), c.answer) << c.p;
        EXPECT_EQ(tavrin::chance_with_either(pair, c.p, true), c.answer) << c.p;
        EXPECT_EQ(wide, wide_before);
        EXPECT_EQ(narrow, narrow_before);
        EXPECT_EQ(pair, pair_before);
    }
}

// The expected answer comes from drawing uniform_real on a copy in the same state. The comparison
// is strict: with p = 0.5 a draw of exactly 0.5 answers false.
TEST(Chance, OtherProbabilitiesTakeTwoOutputsAndCompareWithTheUniformReal) {
    for (const double p : {0.5, 0.01, 0.99}) {
        for (std::uint64_t seed = 1; seed <= 30; ++seed) {
            xorshift_t<64> wide(seed * 0x9E3779B97F4A7C15ull);
            xorshift_t<64> wide_copy = wide;
            const bool expected_wide = p > wide_copy.uniform_real();
            EXPECT_EQ(tavrin::chance(wide, p), expected_wide);
            // The start state is rebuilt from the seed and moved two outputs on, so this checks
            // the amount consumed independently of the copy's own draw.
            EXPECT_EQ(wide, stepped(xorshift_t<64>(seed * 0x9E3779B97F4A7C15ull), 2));

            // The product is computed in 64 bits and the cast keeps the low 32. The multiplier is
            // odd, so the 30 seeds stay distinct and none becomes 0.
            const auto seed32 = static_cast<std::uint32_t>(seed * 2654435761u);
            xorshift_t<32> narrow(seed32);
            xorshift_t<32> narrow_copy(seed32);
            const bool expected_narrow = p > narrow_copy.uniform_real();
            EXPECT_EQ(tavrin::chance_with(narrow, p), expected_narrow);
            EXPECT_EQ(narrow, narrow_copy);

            // The pair: only the chosen generator advances.
            std::array<xorshift_t<32>, 2> pair{xorshift_t<32>(seed32), xorshift_t<32>(seed32 + 1)};
            xorshift_t<32> second_copy(seed32 + 1);
            const bool expected_second = p > second_copy.uniform_real();
            // With true the second generator decides. The first must still equal a newly seeded
            // one, and the second must have moved by exactly one uniform draw.
            EXPECT_EQ(tavrin::chance_with_either(pair, p, true), expected_second);
            EXPECT_EQ(pair[0], xorshift_t<32>(seed32));
            EXPECT_EQ(pair[1], second_copy);
        }
    }
}

TEST(WeightedPick, WalksTheWeightsInOrder) {
    // The draw of a copy tells r; the walk then picks by the rule.
    const data::weighted_list_t<std::int32_t> list = {{1.0, 10}, {0.0, 20}, {3.0, 30}};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        xorshift_t<64> generator(seed * 0x9E3779B97F4A7C15ull);
        xorshift_t<64> copy = generator;
        // The factor 4.0 is the sum of the weights 1, 0 and 3. For r = 2.5 the first pair leaves
        // 1.5, the zero weight cannot cover that, and the third pair takes it, giving 30. The
        // value 20 is never expected, because r has to exceed 1 to pass the first pair and so
        // something above 0 is left at its turn.
        const double r = copy.uniform_real() * 4.0;
        const std::int32_t expected = r <= 1.0 ? 10 : 30;
        EXPECT_EQ(data::pick_weighted(generator, list), expected) << "r " << r;
        EXPECT_EQ(generator, copy);
    }
}

TEST(WeightedPick, EdgeCases) {
    xorshift_t<64> generator(77u, 88u);
    // A total above the sum of the weights: the walk overshoots -> the last pair.
    const data::weighted_list_t<std::int32_t> small = {{0.001, 1}, {0.001, 2}};
    // The total scales the draw to as much as 1e9 while the weights cover only 0.002, so
    // practically any draw runs past both pairs. The last pair serves as the fallback.
    EXPECT_EQ(data::pick_weighted_with_total(generator, small, 1.0e9), 2);
    // A weight of 0 is chosen when r is 0 at its turn: total 0 gives r = 0.
    const data::weighted_list_t<std::int32_t> zero_first = {{0.0, 5}, {1.0, 6}};
    // The total passed in scales the draw, not the sum of the weights, which is 1.0 here.
    EXPECT_EQ(data::pick_weighted_with_total(generator, zero_first, 0.0), 5);
    // An empty list answers 0 without a draw.
    const xorshift_t<64> before = generator;
    EXPECT_EQ(data::pick_weighted(generator, data::weighted_list_t<std::int32_t>{}), 0);
    EXPECT_EQ(generator, before);
    // A single pair is always chosen.
    EXPECT_EQ(data::pick_weighted(generator, data::weighted_list_t<std::int32_t>{{2.0, 9}}), 9);
    // Values may be references.
    const std::string a = "a";
    const std::string b = "b";
    const data::weighted_list_t<const std::string*> refs = {{0.0, &a}, {1.0, &b}};
    // The comparison is between addresses, not texts. The zero weight in front would win only if r
    // were exactly 0.
    EXPECT_EQ(data::pick_weighted(generator, refs), &b);
}

class ConfiguredPick : public ItemGenerationTest {};

// Weights and values alternate: an even cell holds a weight and the next cell its value. The flag
// selects the group of cells, true for the four entries from 146 and false for the eight from 128.
TEST_F(ConfiguredPick, KeepsThePairsWithAValueAndPicksByWeight) {
    xorshift_t<64> generator(5u, 6u);
    // No cells: 0 without a draw.
    xorshift_t<64> before = generator;
    EXPECT_EQ(data::pick_weighted_config_value(generator, true), 0);
    EXPECT_EQ(data::pick_weighted_config_value(generator, false), 0);
    EXPECT_EQ(generator, before);
    // Values all 0: 0.
    set_cells({{146, 1.0}, {147, 0}, {148, 2.0}, {149, 0}});
    // The weights 1.0 and 2.0 do not help: pairs whose value is 0 are dropped before the draw, so
    // nothing is left to pick and the generator stays put.
    EXPECT_EQ(data::pick_weighted_config_value(generator, true), 0);
    EXPECT_EQ(generator, before);
    // One kept pair (its weight missing counts 0.0; a zero value drops the
    // other): it is the answer, with a draw.
    set_cells({{147, 0}, {146, 5.0}, {151, 42}});
    // Value 42 sits in cell 151 and its weight cell 150 is not given. The total is therefore 0, r
    // is 0, and a weight of 0 covers it. The pair with weight 5.0 is out because its value is 0.
    EXPECT_EQ(data::pick_weighted_config_value(generator, true), 42);
    EXPECT_EQ(generator, stepped(before, 2));
    // The eight-entry cells 128 to 143; the four-entry cells are not read.
    set_cells({{128, 1.0}, {129, 7}, {142, 1.0}, {143, 8}, {146, 1.0}, {147, 99}});
    // The kept pairs are the first and the last of the eight, with weights 1 and 1, so r runs up
    // to 2 and the border lies at 1. An answer of 99 would mean that the wrong group was read.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        xorshift_t<64> g(seed * 0x9E3779B97F4A7C15ull);
        xorshift_t<64> copy = g;
        const std::int32_t expected = copy.uniform_real() * 2.0 <= 1.0 ? 7 : 8;
        EXPECT_EQ(data::pick_weighted_config_value(g, false), expected);
    }
}

class LevelScaledChance : public ItemGenerationTest {};

// The base moves linearly from 12 at level 1 to 6 at level 55, and the chance is 1 / base^(n + 1),
// with n taken as unsigned. Level 28 gives t = 27 / 54 = 0.5, base 9 and chance 1/9. Cells 122 and
// 123 replace the two levels, 124 and 125 the two bases.
TEST_F(LevelScaledChance, UsesTheBaseOfTheLevel) {
    struct case_t {
        std::string name;
        cells_t cells;
        std::int32_t n;
        std::int32_t level;
        double p;
    };
    const std::vector<case_t> cases = {
        {"level 1: 1/12", {}, 0, 1, 1.0 / 12.0},
        {"level 55: 1/6", {}, 0, 55, 1.0 / 6.0},
        {"beyond level 55: clamped to 6", {}, 0, 200, 1.0 / 6.0},
        {"below level 1: clamped to 12", {}, 0, -40, 1.0 / 12.0},
        {"n = 1 squares", {}, 1, 1, 1.0 / 144.0},
        {"n = -1 is unsigned: a tiny chance", {}, -1, 1, 1.0 / std::pow(12.0, 4294967296.0)},
        {"halfway", {}, 0, 28, 1.0 / 9.0},
        {"equal levels: t = 1", {{122, 10}, {123, 10}}, 0, 1, 1.0 / 6.0},
        {"equal bases", {{124, 4.0}, {125, 4.0}}, 0, 30, 1.0 / 4.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        set_cells(c.cells);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            xorshift_t<32> generator(seed * 2654435761u);
            xorshift_t<32> copy = generator;
            // Running the plain test on the copy with p checks both the answer and the draws. For
            // n = -1 the power overflows to infinity, p becomes 0, and neither generator may move.
            EXPECT_EQ(data::level_scaled_chance(c.n, generator, c.level),
                      tavrin::chance(copy, c.p));
            EXPECT_EQ(generator, copy);
        }
    }
}

// A second set replaces the first pair while the count goes on, and a second put under key 7
// overwrites, leaving two entries. The id lookup needs an exact key: 15 lies between 10 and 20 and
// finds nothing.
TEST(BattleBookkeeping, CandidatePairMapAndIdMap) {
    tavrin::battle::logic::candidate_t candidate;
    EXPECT_FALSE(candidate.found);
    EXPECT_EQ(candidate.set(3, 4), 4);
    EXPECT_EQ(candidate.set(5, 6), 6);
    EXPECT_TRUE(candidate.found);
    EXPECT_EQ(candidate.first, 5);
    EXPECT_EQ(candidate.count, 2);

    tavrin::battle::logic::pair_map_t pairs;
    pairs.put(7, {1, 2});
    pairs.put(7, {3, 4});
    pairs.put(8, {5, 6});
    EXPECT_EQ(pairs.entries.size(), 2u);
    EXPECT_EQ(pairs.entries.at(7), std::make_pair(3, 4));

    tavrin::battle::logic::id_map_record_t record;
    record.ids = {{10, 100}, {20, 200}};
    EXPECT_EQ(tavrin::battle::logic::find_in_id_map(record, 20), 200);
    EXPECT_EQ(tavrin::battle::logic::find_in_id_map(record, 15), std::nullopt);
}

}  // namespace
