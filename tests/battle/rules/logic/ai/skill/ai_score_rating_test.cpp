// The option rating of the skill use on the kit's score battle: which rows
// take part, what a code 0 adds, and the rating map it leaves.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/ai/skill/ai_option_rating.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"

namespace battle_ai_score_rating {

namespace logic = tavrin::battle::logic;

tavrin::info::skillinf_t rating_row(std::int32_t kind, std::uint8_t b85, std::uint8_t b86) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, 0x22001001);
    row.set_i32_at(28, kind);
    row.set_u8_at(85, b85);
    row.set_u8_at(86, b86);
    return row;
}

class OptionRating : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btSkill", battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
    }
    void TearDown() override { tavrin::info::invalidate_tables(); }

    file_testing::FileTree tree_;
};

TEST_F(OptionRating, ACodeZeroRaisesTheOptionsValueAndIsKeptInTheMap) {
    // Kind 63 rates every target 0 (its mask is 0, so every side matches):
    // each option gains 1 per target; the row's cache holds the player's
    // code. The row without byte 85 bit 0x10, the row with byte 86 bit 0x20
    // and a kind without a rating function take no part, but the first two
    // still get their (empty) map entry.
    battle_kit::score_battle_t battle(*battle_kit::find_score_scenario("front"));
    const auto player = battle.unit(1);
    const tavrin::info::skillinf_t rated = rating_row(63, 0x10, 0);
    const tavrin::info::skillinf_t off = rating_row(63, 0, 0);
    const tavrin::info::skillinf_t barred = rating_row(63, 0x10, 0x20);
    const tavrin::info::skillinf_t unrated = rating_row(99, 0x10, 0);
    std::vector<logic::skill_option_t> options{{6, 0, {{player, false}}}, {2, 0, {}}};
    logic::rating_map_t ratings;
    EXPECT_TRUE(logic::rate_skill_options(*battle.unit(0), options,
                                          {&off, nullptr, &barred, &unrated, &rated}, ratings));
    EXPECT_EQ(options[0].value, 1);
    EXPECT_EQ(options[1].value, 0);
    EXPECT_EQ(ratings.at(&rated).at(player->serial), 0);
    EXPECT_TRUE(ratings.at(&off).empty());
    EXPECT_TRUE(ratings.at(&barred).empty());
}

TEST_F(OptionRating, NoTakingRowRatesNothing) {
    battle_kit::score_battle_t battle(*battle_kit::find_score_scenario("front"));
    const tavrin::info::skillinf_t off = rating_row(63, 0, 0);
    std::vector<logic::skill_option_t> options{{6, 0, {{battle.unit(1), false}}}};
    logic::rating_map_t ratings;
    EXPECT_FALSE(logic::rate_skill_options(*battle.unit(0), options, {&off}, ratings));
    EXPECT_EQ(options[0].value, 0);
}

TEST(OptionRatingFunctions, KindSixtyThreeRatesZeroAndUnbuiltKindsHaveNone) {
    EXPECT_NE(logic::option_rating_function(63), nullptr);
    EXPECT_NE(logic::option_rating_function(2), nullptr);
    EXPECT_EQ(logic::option_rating_function(93), &logic::scatter_foot_usability);
    EXPECT_EQ(logic::option_rating_function(1), nullptr);
}

}  // namespace battle_ai_score_rating
