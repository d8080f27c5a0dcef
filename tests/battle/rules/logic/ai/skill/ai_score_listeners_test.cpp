// The listener searches of the skill use's reach and sight gates, and the
// companion's gate and strategies, on the kit's score battle.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/logic/ai/skill/ai_listener_search.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"

namespace battle_ai_score_listeners {

namespace logic = tavrin::battle::logic;
namespace skill = battle_kit::score_skill;
using rect_t = tavrin::h_rect_t<std::int32_t>;

TEST(ScoreFootprints, WithinReachIsAnOverlapOfTheWidenedFootprints) {
    struct case_t {
        rect_t a;
        rect_t b;
        std::int32_t d;
        bool within;
    };
    const std::vector<case_t> cases{
        {{0, 0, 1, 1}, {1, 0, 2, 1}, 0, false},  // touching: 1 < 1 fails
        {{0, 0, 1, 1}, {1, 0, 2, 1}, 1, true},   // one cell apart: 1 < 2
        {{0, 0, 1, 1}, {3, 3, 4, 4}, 2, false},  // 3 - 2 < 1 fails
        {{0, 0, 1, 1}, {3, 3, 4, 4}, 3, true},
        {{0, 0, 2, 2}, {1, 1, 2, 2}, 0, true},  // overlapping
        // A reach near the int32 end does not wrap.
        {{INT_MAX - 1, 0, INT_MAX, 1}, {0, 0, 1, 1}, INT_MAX, true},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::footprints_within(c.a, c.b, c.d), c.within)
            << c.a.x0 << "," << c.a.y0 << " / " << c.b.x0 << "," << c.b.y0 << " d " << c.d;
    }
}

class ScoreListeners : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btSkill", battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
    }
    void TearDown() override { tavrin::info::invalidate_tables(); }

    file_testing::FileTree tree_;
};

TEST_F(ScoreListeners, TheReachSearchFindsAPartyUnitNearby) {
    // The party chain holds the player (2, 2) and a companion (10, 2); the
    // enemy stands at (3, 2).
    battle_kit::score_scenario_t s{.units = {{.kind = 'e', .x = 3, .y = 2},
                                             {.kind = 'p', .x = 2, .y = 2, .record = 10},
                                             {.kind = 'c', .x = 10, .y = 2, .record = 600}}};
    battle_kit::score_battle_t battle(s);
    const auto& enemy = *battle.unit(0);
    EXPECT_TRUE(logic::listener_within_reach(battle.system(), enemy, 1));
    EXPECT_TRUE(logic::any_listener(battle.system()));
    // The room search: the player shares room 0 with the enemy.
    EXPECT_TRUE(logic::listener_in_view(battle.system(), enemy, 0, logic::view_record_t{2, false}));
    battle.unit(1)->footprint = {12, 3, 13, 4};
    EXPECT_FALSE(logic::listener_within_reach(battle.system(), enemy, 1));
    EXPECT_TRUE(logic::listener_within_reach(battle.system(), enemy, 7));
}

TEST_F(ScoreListeners, ACompanionActsOnlyWithAnEnemyWithinReach) {
    // The companion at (3, 2) with the enemy west of it: foe_hits aims at
    // the enemy (a companion's attack, byte 84 bit 0x20). With the enemy in
    // the other room, beyond the reach of 3, the gate ends the call.
    battle_kit::score_scenario_t s{.units = {{.kind = 'c', .x = 3, .y = 2, .record = 600},
                                             {.kind = 'p', .x = 4, .y = 3, .record = 10},
                                             {.kind = 'e', .x = 2, .y = 2}},
                                   .skills = {{skill::front, 100.0f}},
                                   .other = 1};
    battle_kit::score_battle_t near(s);
    logic::score_trace_t trace;
    EXPECT_EQ(near.run(&trace), 1);
    EXPECT_NE(
        std::find(trace.lines.begin(), trace.lines.end(), "strategy foe_hits [6:0:0x20000003]"),
        trace.lines.end());

    s.units[2].x = 11;
    battle_kit::score_battle_t far(s);
    logic::score_trace_t far_trace;
    EXPECT_EQ(far.run(&far_trace), 0);
    EXPECT_NE(
        std::find(far_trace.lines.begin(), far_trace.lines.end(), "gate: no enemy within reach"),
        far_trace.lines.end());
}

}  // namespace battle_ai_score_listeners
