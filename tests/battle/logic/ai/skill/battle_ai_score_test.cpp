// The skill use of computer-controlled units on the kit's score scenarios:
// the candidate list, the skill loop and the act, against values worked out
// by hand from the rules.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/score_scenarios.h"
#include "battle/logic/ai/skill/ai_score.h"
#include "battle/system.h"
#include "battle/unit/state/logic_access.h"
#include "battle/unit/state/logic_state.h"
#include "battle/unit/unit.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"

namespace battle_ai_score {

namespace logic = tavrin::battle::logic;

class ScoreLoop : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btSkill", battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
    }
    void TearDown() override { tavrin::info::invalidate_tables(); }

    file_testing::FileTree tree_;
};

TEST_F(ScoreLoop, TheEnemyStrikesThePlayerWestOfIt) {
    battle_kit::score_battle_t battle(*battle_kit::find_score_scenario("front"));
    logic::score_trace_t trace;
    const std::int32_t result = battle.run(&trace);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(battle.unit(0)->dir, 6);
}

}  // namespace battle_ai_score
