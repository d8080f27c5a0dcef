// The paid build-up of valets: the cost table and its configuration cells,
// cumulative prices, the start level, the build-up itself with its
// best-experience scope and its spread to a spoofer family.

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/party/buildup.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "gamedata_party_util.h"

namespace gamedata_party_buildup_test {

namespace {

using namespace gamedata_party_test;
using data::level_exp_t;
using costs_t = std::vector<std::int32_t>;

// Checks the prices and effects of buying valet levels. The tests write configuration cells, which
// also drops the cached cost table, and the next query rebuilds it from the last level down.
// Cumulative lists are running sums over that table. A build-up takes its price from such a list,
// pays it from the money variable, raises the banked experience and the best level, and leaves the
// valet's own level and experience as they were. Cells must be set before the values that depend
// on them are read, because the table and the valet cap are both cached.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class PartyBuildUp : public PartyTest {};

// No cell has a value here, so the defaults apply. Entry k is the price of reaching level k and
// entry 0 costs nothing, which is why 99 levels give 100 entries.
TEST_F(PartyBuildUp, DefaultTableHas100EntriesFromTheLastLevelDown) {
    const costs_t& table = data::buildup_cost_table();
    ASSERT_EQ(table.size(), 100u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[99], 999999);
    EXPECT_EQ(table[98], 1000090);  // ((999999 x 1.0 + 100) / 10 truncated) x 10
    EXPECT_EQ(table[97], 1000190);
}

TEST_F(PartyBuildUp, LevelCostsAndCumulativeCosts) {
    // Cell 11 prices the last level and the others follow downwards as price x cell 12 + cell 13:
    // 1000, then 500 + 100 = 600, 300 + 100 = 400 and 200 + 100 = 300.
    set_cells({{10, 4}, {11, 1000}, {12, 0.5}, {13, 100}});
    EXPECT_EQ(data::buildup_cost_table(), (costs_t{0, 300, 400, 600, 1000}));
    struct LevelCase {
        std::int32_t level;
        std::int32_t cost;
    };
    const LevelCase levels[] = {{-1, 0}, {0, 0}, {1, 300}, {3, 600}, {4, 1000}, {9, 1000}};
    for (const LevelCase& c : levels) {
        EXPECT_EQ(data::buildup_level_cost(c.level), c.cost) << c.level;
    }
    struct Case {
        std::int32_t start;
        std::int32_t end;
        std::int32_t money;
        bool affordable;
        costs_t costs;
    };
    // The first element is the free start level, and element n is the price of n levels: from
    // level 1, 400 and then 400 + 600 = 1000. An end past the table stops at its last level, and a
    // start below 0 counts as 0. With the money limit a price equal to the money still fits, while
    // a debt of -1 drops even the free element.
    const Case cases[] = {
        {0, 4, 0, false, {0, 300, 700, 1300, 2300}},
        {1, 3, 0, false, {0, 400, 1000}},
        {-5, 2, 0, false, {0, 300, 700}},
        {2, 99, 0, false, {0, 600, 1600}},
        {3, 3, 0, false, {}},
        {4, 9, 0, false, {}},
        {0, 4, 700, true, {0, 300, 700}},
        {0, 4, 699, true, {0, 300}},
        {0, 4, -1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " money " << c.money);
        set_money(c.money);
        EXPECT_EQ(data::cumulative_buildup_costs(c.start, c.end, c.affordable), c.costs);
    }
}

TEST_F(PartyBuildUp, ANegativeOrHugeLevelCountIsClamped) {
    // A negative count leaves just entry 0. Level 1 then lies past the table and costs cell 11's
    // 500, but the cumulative list is empty because it has no level to climb to.
    set_cells({{10, -1}, {11, 500}});
    EXPECT_EQ(data::buildup_cost_table(), (costs_t{0}));
    EXPECT_EQ(data::buildup_level_cost(1), 500);
    EXPECT_TRUE(data::cumulative_buildup_costs(0, 10, false).empty());

    // The count is cut to 32767 levels, so the table can't grow to two billion entries. With a
    // step of 0 and the default factor of 1, the price stays 500 all the way down.
    set_cells({{10, kMax}, {11, 500}, {13, 0}});
    const costs_t& table = data::buildup_cost_table();
    ASSERT_EQ(table.size(), 32768u);
    EXPECT_EQ(table[32767], 500);
    EXPECT_EQ(table[1], 500);
    EXPECT_EQ(data::buildup_level_cost(40000), 500);
}

TEST_F(PartyBuildUp, CostsAboveTheRangeSaturateInsteadOfWrapping) {
    // Growth by a fifth for 98 steps from 999999 goes far beyond 32 bits, so the low levels hold
    // the largest value. A wrapped price would be negative and would add money when paid.
    set_cells({{12, 1.2}});
    const costs_t& table = data::buildup_cost_table();
    ASSERT_EQ(table.size(), 100u);
    for (std::size_t k = 1; k < table.size(); ++k) {
        EXPECT_GT(table[k], 0) << k;
    }
    EXPECT_EQ(table[1], kMax);
    const costs_t costs = data::cumulative_buildup_costs(0, 99, false);
    ASSERT_EQ(costs.size(), 100u);
    for (std::size_t k = 1; k < costs.size(); ++k) {
        EXPECT_GE(costs[k], costs[k - 1]) << k;
    }
    EXPECT_EQ(costs.back(), kMax);
    // A saturated price is still paid in full, never credited.
    set_cells({{12, 1.2}, {7, 99}});
    data::get_or_add_valet(110, 2);
    set_money(kMax);
    EXPECT_TRUE(data::build_up_valet(110, 1).done);
    EXPECT_EQ(money(), 0);
}

TEST_F(PartyBuildUp, TheResetEmptiesTheTableAndTheNextUseReadsTheCellsAgain) {
    set_cells({{10, 2}, {11, 50}});
    EXPECT_EQ(data::buildup_cost_table(), (costs_t{0, 150, 50}));
    // The configuration is dropped directly because set_cells would also empty the cost table and
    // hide that the table outlives its cells.
    config::reset();
    tree_.Remove("data/btConfig.dat");
    EXPECT_EQ(data::buildup_cost_table().size(), 3u);  // kept until the reset
    data::reset_buildup_cost_table();
    EXPECT_EQ(data::buildup_cost_table().size(), 100u);
}

TEST_F(PartyBuildUp, StartLevelIsTheLargerOfTheBankedAndTheCurrentLevel) {
    data::get_or_add_valet(110, 2);
    const data::valet_record_t& valet = *data::peek_valet(110);
    EXPECT_EQ(data::valet_buildup_start_level(valet), 2);
    // One point above the threshold of level 30 still counts as level 30, which beats the current
    // level 2. The negative bank further down counts as level 1, so the current level wins there.
    data::saved_state().bexp.get_for_change()[110] = T(30) + 1;
    EXPECT_EQ(data::valet_buildup_start_level(valet), 30);
    data::saved_state().bexp.get_for_change()[110] = -50;
    EXPECT_EQ(data::valet_buildup_start_level(valet), 2);
    // The banked level is capped by the player's cap (cell 6).
    set_cells({{6, 20}});
    data::saved_state().bexp.get_for_change()[110] = T(30);
    EXPECT_EQ(data::valet_buildup_start_level(valet), 20);
}

class PartyBuildUpValet : public PartyTest {
protected:
    // The base set-up has to run first, since it resets the state and writes the unit and level
    // tables that creating the valet reads. The cost table reaches level 20, so the cap of 15 is
    // what ends the cost lists.
    void SetUp() override {
        PartyTest::SetUp();
        // Every level costs 1000; valets reach level 15.
        set_cells({{7, 15}, {10, 20}, {11, 1000}, {13, 0}});
        // Made below its base level 10: level 1, best 10, banked T(10).
        data::get_or_add_valet(100, 1);
    }
};

TEST_F(PartyBuildUpValet, CostListRunsFromTheStartLevelToTheValetCap) {
    // The list starts at the banked level 10, not at the current level 1: five levels up to 15,
    // plus the free first element.
    EXPECT_EQ(data::valet_buildup_costs(100, false), (costs_t{0, 1000, 2000, 3000, 4000, 5000}));
    set_money(2500);
    EXPECT_EQ(data::valet_buildup_costs(100, true), (costs_t{0, 1000, 2000}));
    EXPECT_TRUE(data::valet_buildup_costs(999, false).empty());
    EXPECT_TRUE(data::valet_buildup_costs(0, false).empty());
}

TEST_F(PartyBuildUpValet, RefusalsSpendNothing) {
    // Plenty of money, so that price can't be the reason for the refusals in the loop.
    set_money(100000);
    struct Case {
        std::int32_t id;
        std::int32_t levels;
    };
    // The cost list has 6 elements: 6 levels are refused.
    const Case cases[] = {{0, 1}, {100, 0}, {100, -1}, {999, 1}, {100, 6}, {100, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " by " << c.levels);
        EXPECT_EQ(data::build_up_valet(c.id, c.levels), data::buildup_result_t{});
    }
    // Two levels cost 2000. One coin short must leave the money, the record and the bank
    // untouched.
    set_money(1999);
    EXPECT_FALSE(data::build_up_valet(100, 2).done);
    EXPECT_EQ(money(), 1999);
    EXPECT_EQ(data::peek_valet(100)->level, (level_exp_t{1, 10, T(1)}));
    EXPECT_EQ(data::valet_best_exp(100), T(10));
}

TEST_F(PartyBuildUpValet, BuildUpRaisesTheBankAndBestLevelButNotTheLevel) {
    set_money(2000);
    const data::buildup_result_t result = data::build_up_valet(100, 2);
    EXPECT_TRUE(result.done);
    // Kind 2 reports a new best level, here from 10 to 12.
    EXPECT_EQ(result.result, (info::level_result_t{2, 10, 12}));
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(data::peek_valet(100)->level, (level_exp_t{1, 12, T(1)}));
    EXPECT_EQ(data::valet_best_exp(100), T(12));
    EXPECT_EQ(data::valet_buildup_start_level(*data::peek_valet(100)), 12);
    EXPECT_EQ(data::valet_buildup_costs(100, false), (costs_t{0, 1000, 2000, 3000}));
}

TEST_F(PartyBuildUpValet, TheSurplusAboveTheLevelIsCarried) {
    data::saved_state().bexp.get_for_change()[100] = T(10) + 50;
    set_money(5000);
    EXPECT_TRUE(data::build_up_valet(100, 2).done);
    EXPECT_EQ(data::valet_best_exp(100), T(12) + 50);

    // The whole surplus of level 12 carried to level 13.
    data::saved_state().bexp.get_for_change()[100] = T(13) - 1;
    // The bank is 1689, which is level 12 with a surplus of 249. Level 13 starts at 1690, so the
    // result is 1939, still below level 14 at 1960.
    EXPECT_TRUE(data::build_up_valet(100, 1).done);
    EXPECT_EQ(data::valet_best_exp(100), T(13) + (T(13) - 1 - T(12)));
}

TEST_F(PartyBuildUpValet, ASurplusPassingTheTargetIsClampedToTheTargetsTop) {
    // Level 13 spans a single point, so the surplus of level 12 passes it.
    std::vector<info::levelinf_t> levels(21);
    for (std::int32_t l = 1; l < 21; ++l) {
        levels[static_cast<std::size_t>(l)].set_i32_at(8, l == 14 ? 1301 : 100 * l);
    }
    gamedata_test::write_table(tree_, "btLevel", levels);
    info::invalidate_tables();
    // 1299 is level 12 with a surplus of 99. Carried to level 13 it gives 1399, past the 1301
    // where level 14 starts, so the bank is cut to 1300. The old best is reported as 12, although
    // the record was made with 10, because the banked level counts first.
    data::saved_state().bexp.get_for_change()[100] = 1299;
    set_money(1000);
    const data::buildup_result_t result = data::build_up_valet(100, 1);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(data::valet_best_exp(100), 1300);
    // The best level keeps the passing rise.
    EXPECT_EQ(result.result, (info::level_result_t{2, 12, 14}));
}

TEST_F(PartyBuildUpValet, ReachingTheValetCapResetsTheExperienceToTheCapLevel) {
    data::saved_state().bexp.get_for_change()[100] = T(10) + 50;
    set_money(5000);
    const data::buildup_result_t result = data::build_up_valet(100, 5);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.result, (info::level_result_t{2, 10, 15}));
    // The surplus of 50 is dropped at the cap, unlike below it.
    EXPECT_EQ(data::valet_best_exp(100), T(15));
    EXPECT_TRUE(data::valet_buildup_costs(100, false).empty());
}

TEST_F(PartyBuildUpValet, ASpooferBuildUpSpreadsToItsFamily) {
    data::get_or_add_valet(50, 5);
    data::get_or_add_valet(53, 5);
    data::set_valet_exp(53, T(7));
    data::set_valet_exp(50, T(6));
    data::normalize_valets();
    ASSERT_EQ(data::valet_best_exp(50), T(7));
    // Lowering valet 53 leaves its bank at T(7), because the bank keeps the larger value. The two
    // valets now differ in level but share a bank, so the checks below can tell whether each gets
    // its own level back.
    data::set_valet_exp(53, T(5));
    set_money(3000);
    EXPECT_TRUE(data::build_up_valet(50, 3).done);
    for (const std::int32_t id : {50, 53}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(data::valet_best_exp(id), T(10));
        EXPECT_EQ(data::peek_valet(id)->level.best_level, 10);
    }
    // Each returns to its own level and experience.
    EXPECT_EQ(data::peek_valet(50)->level.level, 7);
    EXPECT_EQ(data::peek_valet(53)->level, (level_exp_t{5, 10, T(5)}));
}

}  // namespace

}  // namespace gamedata_party_buildup_test
