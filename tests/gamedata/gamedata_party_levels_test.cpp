// The level and experience record: setting levels and experience under a
// cap, the clamp to a level's range, the best level and the result kinds,
// and the level table lookups.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "gamedata/sections/level_exp.h"
#include "gamedata/tables/tables.h"
#include "gamedata_party_util.h"

namespace gamedata_party_levels_test {

namespace {

using namespace gamedata_party_test;
using data::level_exp_t;
using info::level_result_t;

class PartyLevels : public PartyTest {};

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST_F(PartyLevels, SetLevelFollowsTheCapTheClampAndTheBestLevel) {
    struct Case {
        level_exp_t before;
        std::int32_t level;
        std::int32_t cap;
        bool reset;
        level_exp_t after;
        level_result_t result;
    };
    const Case cases[] = {
        // A level of 0 or less: level 1, experience 0, the best level kept.
        {{5, 7, 900}, 0, 100, false, {1, 7, 0}, {-1, 7, 7}},
        {{5, 7, 900}, -3, 100, true, {1, 7, 0}, {-1, 7, 7}},
        // Above the cap: the cap, the experience clamped up, a new best.
        {{1, 1, 0}, 150, 100, false, {100, 100, T(100)}, {2, 1, 100}},
        // A rise below the best level.
        {{3, 9, T(3)}, 5, 100, false, {5, 9, T(5)}, {1, 9, 9}},
        // A fall clamps the experience down to the top of the level.
        {{9, 9, T(9) + 5}, 4, 100, false, {4, 9, T(5) - 1}, {-1, 9, 9}},
        // The same level: an out-of-range experience stays without reset...
        {{4, 4, 5}, 4, 100, false, {4, 4, 5}, {0, 0, 0}},
        // ... and becomes T(level) with it.
        {{4, 4, 5}, 4, 100, true, {4, 4, T(4)}, {0, 0, 0}},
        {{4, 4, T(4) + 7}, 4, 100, true, {4, 4, T(4)}, {0, 0, 0}},
        // A best level below the level after the reset to level 1.
        {{5, 0, 9}, 0, 100, false, {1, 1, 0}, {2, 0, 1}},
        // Beyond the level table: T is unreachable, the experience goes there.
        {{1, 1, 0}, 200, 32767, false, {200, 200, kMax}, {2, 1, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " cap " << c.cap << " reset " << c.reset);
        level_exp_t record = c.before;
        EXPECT_EQ(record.set_level(c.level, c.cap, c.reset), c.result);
        EXPECT_EQ(record, c.after);
    }
}

TEST_F(PartyLevels, ClampExpFitsTheLevelRangeAndReturnsTheOldExperience) {
    level_exp_t record{10, 3, 5};
    EXPECT_EQ(record.clamp_exp(false), 5);
    EXPECT_EQ(record, (level_exp_t{10, 10, T(10)}));
    record.experience = T(11) + 100;
    EXPECT_EQ(record.clamp_exp(false), T(11) + 100);
    EXPECT_EQ(record.experience, T(11) - 1);
    // The last row's next level is beyond the table: only 2147483646 bounds it.
    record = {150, 150, kMax};
    record.clamp_exp(false);
    EXPECT_EQ(record.experience, kMax - 1);
}

TEST_F(PartyLevels, ClampExpAtTheLargestLevelTreatsTheNextLevelAsUnreachable) {
    // A cap cell of 2147483647 lets a record reach that level; its next level
    // would overflow.
    level_exp_t record{1, 1, 0};
    EXPECT_EQ(record.set_level(kMax, kMax, false), (level_result_t{2, 1, kMax}));
    EXPECT_EQ(record, (level_exp_t{kMax, kMax, kMax}));
    record.experience = 17;
    EXPECT_EQ(record.clamp_exp(false), 17);
    EXPECT_EQ(record.experience, kMax);
}

TEST_F(PartyLevels, SetExpDerivesTheLevelAndKeepsAccumulatingAtTheCap) {
    struct Case {
        level_exp_t before;
        std::int32_t exp;
        level_exp_t after;
        std::int32_t kind;
    };
    const Case cases[] = {
        // A negative experience is 0; at level 1 it stays 0...
        {{1, 1, 5}, -5, {1, 1, 0}, 0},
        // ... and a fall to level 1 clamps it to that level's range.
        {{3, 3, T(3)}, -5, {1, 3, T(1)}, -1},
        {{1, 1, 0}, T(7) + 3, {7, 7, T(7) + 3}, 2},
        // The same level: the experience stays exactly as given.
        {{7, 7, T(7)}, T(8) - 1, {7, 7, T(8) - 1}, 0},
        // Beyond the cap's range below the cap: cap level, T(cap + 1) - 1.
        {{50, 50, T(50)}, T(120), {100, 100, T(101) - 1}, 2},
        // At the cap: the experience is kept.
        {{100, 100, T(100)}, T(120), {100, 100, T(120)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exp);
        level_exp_t record = c.before;
        EXPECT_EQ(record.set_exp(c.exp, 100).kind, c.kind);
        EXPECT_EQ(record, c.after);
    }
}

TEST_F(PartyLevels, AddExpAddsToTheExperienceWithoutWrapping) {
    level_exp_t record{3, 3, T(3)};
    EXPECT_EQ(record.add_exp(T(5) - T(3), 100), (level_result_t{2, 3, 5}));
    EXPECT_EQ(record, (level_exp_t{5, 5, T(5)}));
    EXPECT_EQ(record.add_exp(-2 * T(5), 100).kind, -1);
    EXPECT_EQ(record, (level_exp_t{1, 5, T(1)}));
    record = {150, 150, kMax - 1};
    record.add_exp(kMax, 32767);
    EXPECT_EQ(record.experience, kMax);
}

TEST_F(PartyLevels, AssignCopiesWithoutClampingAndReportsTheKind) {
    struct Case {
        level_exp_t before;
        level_exp_t other;
        level_result_t result;
    };
    const Case cases[] = {
        {{3, 5, 0}, {4, 8, 1}, {2, 5, 8}},
        {{3, 5, 0}, {4, 5, 1}, {1, 5, 5}},
        {{3, 5, 0}, {2, 4, 1}, {-1, 5, 4}},
        {{3, 5, 0}, {3, 5, 99999}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        level_exp_t record = c.before;
        EXPECT_EQ(record.assign(c.other), c.result);
        EXPECT_EQ(record, c.other);
    }
}

TEST_F(PartyLevels, AtLevelStartsFromLevelOneUnderTheCap32767) {
    EXPECT_EQ(level_exp_t::at_level(12), (level_exp_t{12, 12, T(12)}));
    EXPECT_EQ(level_exp_t::at_level(0), (level_exp_t{1, 1, 0}));
    EXPECT_EQ(level_exp_t::at_level(40000).level, 32767);
}

TEST_F(PartyLevels, LevelForExpIsTheUpperBoundMinusOneAndAtLeastOne) {
    struct Case {
        std::int32_t exp;
        std::int32_t level;
    };
    const Case cases[] = {{-10, 1},  {0, 1},      {T(1), 1},     {T(2) - 1, 1},
                          {T(2), 2}, {T(99), 99}, {T(150), 150}, {kMax, 150}};
    for (const Case& c : cases) {
        EXPECT_EQ(info::level_for_exp(c.exp), c.level) << c.exp;
    }
}

TEST_F(PartyLevels, LevelForExpWithoutALevelTableIsOne) {
    tree_.Remove("data/btLevel.dat");
    info::invalidate_tables();
    EXPECT_EQ(info::level_for_exp(5000), 1);
    EXPECT_EQ(info::exp_for_level(1), kMax);
}

TEST_F(PartyLevels, LevelCapsByKindReadCells6And8) {
    EXPECT_EQ(data::max_level_of_kind(0), 100);
    EXPECT_EQ(data::max_level_of_kind(1), 100);
    EXPECT_EQ(data::max_level_of_kind(2), 32767);
    set_cells({{6, 60}, {8, 80}});
    EXPECT_EQ(data::max_level_of_kind(0), 60);
    EXPECT_EQ(data::max_level_of_kind(2), 32767);
    EXPECT_EQ(data::max_level_of_kind(3), 80);
}

}  // namespace

}  // namespace gamedata_party_levels_test
