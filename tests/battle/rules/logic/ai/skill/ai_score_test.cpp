// The skill use of computer-controlled units on the kit's score scenarios:
// the candidate list, the skill loop and the act, against values worked out
// by hand from the rules. The battle: the kit's two-room floor, the enemy
// (unit 0) at (3, 2) facing south (4), the player at (2, 2) west of it;
// "front" skills reach the one cell the user faces, so only facing 6 (west,
// the step {-1, 0}) reaches the player.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/ai/skill/ai_score.h"
#include "battle/rules/logic/ai/skill/ai_score_setup.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "support/log_capture.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"

namespace battle_ai_score {

namespace logic = tavrin::battle::logic;
namespace skill = battle_kit::score_skill;
using battle_kit::score_battle_t;
using battle_kit::score_scenario_t;
using battle_kit::score_unit_t;

const score_unit_t score_enemy{.kind = 'e', .x = 3, .y = 2, .dir = 4};
const score_unit_t score_player{.kind = 'p', .x = 2, .y = 2, .dir = 2, .record = 10};

score_scenario_t scenario_of(std::vector<battle_kit::score_entry_t> skills) {
    return {.name = "test",
            .units = {score_enemy, score_player},
            .skills = std::move(skills),
            .other = 1};
}

std::vector<std::pair<std::int32_t, float>> candidates_of(const logic::score_setup_t& setup) {
    std::vector<std::pair<std::int32_t, float>> out;
    for (const auto& c : setup.candidates) {
        out.emplace_back(c.entry.skill_id(), c.entry.weight());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool has_line(const logic::score_trace_t& trace, const std::string& text) {
    return std::any_of(trace.lines.begin(), trace.lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

std::vector<std::string> lines_starting(const logic::score_trace_t& trace,
                                        const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : trace.lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

std::string hex(std::uint64_t v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

class Score : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btSkill", battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
    }
    void TearDown() override { tavrin::info::invalidate_tables(); }

    static logic::ai_t& ai(score_battle_t& battle) { return *logic::ai_of(*battle.unit(0)); }

    file_testing::FileTree tree_;
};

TEST_F(Score, TheEnemyStrikesThePlayerWestOfIt) {
    // One candidate at rate 100: p = 1 uses it without a draw. The facings
    // are shuffled; only facing 6 holds the player, so one option [6: the
    // player]; player_hits keeps it and aims at the player; the act turns
    // the enemy west.
    score_battle_t battle(*battle_kit::find_score_scenario("front"));
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_EQ(battle.unit(0)->dir, 6);
    EXPECT_TRUE(has_line(trace, "strategy player_hits [6:0:0x20000002]"));
    EXPECT_TRUE(has_line(trace, "choice 6 target 0x20000002"));
    // The attack is no basic skill, lacks byte 76 bit 0 and byte 84 bit
    // 0x20 is set for an enemy that is not of grade 2: last_skill is 0.
    EXPECT_EQ(ai(battle).last_skill, 0u);
}

TEST_F(Score, AnEmptyTableReturnsZeroAndLeavesAllFourStreams) {
    score_battle_t battle(*battle_kit::find_score_scenario("empty"));
    const auto before = ai(battle).stream;
    EXPECT_EQ(battle.run(), 0);
    EXPECT_EQ(ai(battle).stream, before);
    EXPECT_TRUE(battle.orders().empty());
}

TEST_F(Score, ASuccessfulActAdvancesStreamsTwoAndThreeByOneDrawEach) {
    score_battle_t battle(*battle_kit::find_score_scenario("front"));
    auto expected = ai(battle).stream;
    expected[2].next();
    expected[3].next();
    ASSERT_EQ(battle.run(), 1);
    // One target: the pick makes no stream[1] draw.
    EXPECT_EQ(ai(battle).stream, expected);
}

TEST_F(Score, UnlimitedSightOffersBasicSkillsAtTheCurrentFacingOnly) {
    score_battle_t battle(*battle_kit::find_score_scenario("unlimited"));
    logic::score_trace_t trace;
    const logic::score_setup_t setup = battle.prepare(&trace);
    EXPECT_EQ(candidates_of(setup),
              (std::vector<std::pair<std::int32_t, float>>{{skill::basic, 100.0f}}));
    EXPECT_EQ(setup.facings, std::vector<std::int32_t>{4});
    // Locked: no option list, the act direction is the facing (4, south,
    // where nobody stands); the basic skill comes through the fallback and
    // the act goes ahead without targets.
    logic::score_trace_t run;
    EXPECT_EQ(battle.run(&run), 1);
    EXPECT_TRUE(has_line(run, "fallback 0x22001003"));
    EXPECT_TRUE(has_line(run, "locked: act direction 4"));
    EXPECT_EQ(battle.unit(0)->dir, 4);
}

TEST_F(Score, ModeThreeKeepsTheLastSkillWithTwoCandidatesAndDropsItWithThree) {
    score_battle_t two(scenario_of({{skill::front, 100.0f}, {skill::ring, 100.0f}}));
    two.arguments.mode = 3;
    ai(two).last_skill = static_cast<std::uint32_t>(skill::front);
    EXPECT_EQ(candidates_of(two.prepare()).size(), 2u);

    score_battle_t three(
        scenario_of({{skill::front, 100.0f}, {skill::ring, 100.0f}, {skill::front_b, 100.0f}}));
    three.arguments.mode = 3;
    ai(three).last_skill = static_cast<std::uint32_t>(skill::front);
    EXPECT_EQ(candidates_of(three.prepare()),
              (std::vector<std::pair<std::int32_t, float>>{{skill::front_b, 100.0f},
                                                           {skill::ring, 100.0f}}));
}

TEST_F(Score, ARateOfZeroStaysInModeTwoAndIsNeverUsed) {
    score_battle_t kept(scenario_of({{skill::front, 0.0f}}));
    logic::score_trace_t trace;
    EXPECT_EQ(candidates_of(kept.prepare()).size(), 1u);
    // p = 0 fails without a draw: the S3 copy is still stream[3]; the
    // attack is no basic skill, so no fallback: 0.
    const std::uint64_t s3 = ai(kept).stream[3].state();
    EXPECT_EQ(kept.run(&trace), 0);
    EXPECT_TRUE(has_line(trace, "chance 0x22001001 p 0: skipped, s3 " + hex(s3)));

    score_battle_t dropped(scenario_of({{skill::front, 0.0f}}));
    dropped.arguments.mode = 3;
    EXPECT_TRUE(dropped.prepare().candidates.empty());
}

TEST_F(Score, AForcedOpeningSkillIsUsedAtRateZero) {
    // Kind 98 at turn 1: the row names the attack with float 1.0, so the
    // draw on the first S3 copy succeeds without a draw; the forced skill
    // skips the gates and its use chance.
    score_scenario_t s = scenario_of({{skill::front, 0.0f}});
    s.turn = 1;
    s.units[0].passives = {{.kind = 98, .values = {skill::front}, .floats = {1.0f}}};
    score_battle_t battle(s);
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_TRUE(has_line(trace, "forced 0x22001001"));
    EXPECT_TRUE(lines_starting(trace, "chance").empty());
}

TEST_F(Score, AGradeTwoPrioritySkillIsUsedAtRateZero) {
    score_scenario_t s = scenario_of({{skill::front, 100.0f}, {skill::priority, 0.0f}});
    s.units[0].foe = 3;
    score_battle_t battle(s);
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    // The first tier takes the priority skill and rolls no chance.
    EXPECT_EQ(lines_starting(trace, "select").front(), "select 0x22001009");
    EXPECT_TRUE(lines_starting(trace, "chance").empty());
    EXPECT_TRUE(has_line(trace, "act 0x22001009 result 1"));
    // A grade-2 enemy remembers the skill (not basic, byte 76 clear).
    EXPECT_EQ(ai(battle).last_skill, static_cast<std::uint32_t>(skill::priority));
}

TEST_F(Score, ABoxOfFourEmptySlotsVanishes) {
    score_scenario_t s = scenario_of({{skill::empty_box, 80.0f}});
    s.units[0].record = 503;
    score_battle_t battle(s);
    EXPECT_TRUE(battle.prepare().candidates.empty());
}

TEST_F(Score, ABoxSlotOfWeightHalfInABoxOfRateEightyHasRateForty) {
    // Slot 0: front, weight 0.5 -> 80 x 0.5 = 40; slot 1: front_b, a NaN
    // weight keeps the box's 80; slots 2 and 3 are 0.
    score_battle_t battle(*battle_kit::find_score_scenario("box"));
    EXPECT_EQ(candidates_of(battle.prepare()),
              (std::vector<std::pair<std::int32_t, float>>{{skill::front, 40.0f},
                                                           {skill::front_b, 80.0f}}));
}

TEST_F(Score, UseChancesOfOneAndAHalfAndOfZeroMakeNoDraw) {
    for (const float rate : {150.0f, 0.0f}) {
        score_battle_t battle(scenario_of({{skill::front, rate}}));
        const std::uint64_t s3 = ai(battle).stream[3].state();
        logic::score_trace_t trace;
        battle.run(&trace);
        const auto chances = lines_starting(trace, "chance");
        ASSERT_EQ(chances.size(), 1u) << rate;
        EXPECT_NE(chances.front().find("s3 " + hex(s3)), std::string::npos) << chances.front();
    }
}

TEST_F(Score, CooldownRowsRaisingThePercentageToOneFiftyAlwaysUse) {
    // Kind 93, group 0: the first row sets pct to 0; the attack row has no
    // bit 0x02 in its byte 32, so mark A: pct = max(0, 150). p = 150 x 1.0
    // / 100 = 1.5: used without a draw, also for a grade-2 enemy (its
    // weighted pick serves only 0 < p < 1).
    for (const std::uint8_t foe : {1, 3}) {
        score_scenario_t s = scenario_of({{skill::front, 100.0f}});
        s.units[0].foe = foe;
        s.units[0].passives = {{.kind = 93, .values = {0, 150, 0, 0}}};
        score_battle_t battle(s);
        const std::uint64_t s3 = ai(battle).stream[3].state();
        logic::score_trace_t trace;
        EXPECT_EQ(battle.run(&trace), 1) << int(foe);
        EXPECT_TRUE(has_line(trace, "chance 0x22001001 p 1.5: used, s3 " + hex(s3)));
    }
}

TEST_F(Score, KindOneHundredThreeRowsAddTheirFloatTimesTheirCount) {
    // p = 60 / 100 + 0.5 x 1 = 1.1.
    score_scenario_t s = scenario_of({{skill::front, 60.0f}});
    s.units[0].passives = {{.kind = 103, .values = {skill::front}, .floats = {0.5f}}};
    score_battle_t battle(s);
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_TRUE(has_line(trace, "chance 0x22001001 p 1.1: used"));
}

TEST_F(Score, TheSecondTierIsTriedWhenTheFirstFindsNoTarget) {
    // front_b (byte 84 bit 0x10, the own side) is the first tier; nobody of
    // the enemy's side stands next to it, so it yields no option and goes;
    // then front (bit 0x20) acts.
    score_battle_t battle(scenario_of({{skill::front, 100.0f}, {skill::front_b, 100.0f}}));
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_EQ(lines_starting(trace, "select"),
              (std::vector<std::string>{"select 0x22001002", "select 0x22001001"}));
}

TEST_F(Score, EqualTargetCountsKeepTheFacingOrder) {
    // Two companions flank the enemy, west (facing 6) and east (facing 2);
    // the player stands in the other room. Both options hold one target, so
    // the tie-break keeps both in facing order and the first is chosen.
    score_scenario_t s;
    s.name = "flanked";
    s.units = {score_enemy,
               {.kind = 'p', .x = 10, .y = 2, .record = 10},
               {.kind = 'c', .x = 2, .y = 2, .record = 600},
               {.kind = 'c', .x = 4, .y = 2, .record = 600}};
    s.skills = {{skill::front, 100.0f}};
    s.other = 1;
    score_battle_t battle(s);
    const logic::score_setup_t setup = battle.prepare();
    const auto west = std::find(setup.facings.begin(), setup.facings.end(), 6);
    const auto east = std::find(setup.facings.begin(), setup.facings.end(), 2);
    const std::int32_t first = west < east ? 6 : 2;
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_EQ(battle.unit(0)->dir, first);
    EXPECT_TRUE(has_line(trace, "tie-break [" + std::to_string(first)));
}

TEST_F(Score, AHeldTargetUnderUnlimitedSightMakesNoAct) {
    score_scenario_t s = scenario_of({{skill::basic, 100.0f}});
    s.unlimited_sight = true;
    score_battle_t battle(s);
    auto holder = battle.unit(0);
    auto held = battle.unit(1);
    auto hug = std::make_shared<tavrin::battle::unit::hug_t>();
    hug->holder = holder;
    hug->holder_serial = holder->serial;
    hug->held = held;
    hug->held_serial = held->serial;
    holder->hug = hug;
    held->hugged_by = hug;
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 0);
    EXPECT_TRUE(has_line(trace, "locked: act direction -1"));
    EXPECT_TRUE(battle.orders().empty());
}

TEST_F(Score, TheChainStopsAtTheRepeatOfItsFirstSkill) {
    // A names B, B names A again: A acts, B is chained, A's repeat stops
    // the chain with an error line; the result is A's.
    score_battle_t battle(*battle_kit::find_score_scenario("chain"));
    logic::score_trace_t trace;
    testing_support::log_capture log;
    EXPECT_EQ(battle.run(&trace), 1);
    // 0x22001005 = 570429445, 0x22001006 is chained, then A again.
    EXPECT_TRUE(
        log.has("error: score: the follow-up chain of skill 570429445 repeats skill "
                "570429445, stopped"));
    EXPECT_EQ(lines_starting(trace, "chain"),
              (std::vector<std::string>{"chained act 0x22001006 result 1",
                                        "chain stopped at a repeat of 0x22001005"}));
}

TEST_F(Score, AKindNinetyNineRowTurnsTheSelfSkillOnTheUser) {
    // The self skill covers the user's cell and its neighbours, everyone in
    // view: facing 6 finds the player and the enemy itself. With a kind-99
    // row of q = 1.0 the draw succeeds without a draw and every placement
    // keeps the user alone; the foe strategy aims at it.
    score_scenario_t s = scenario_of({{skill::self_ring, 100.0f}});
    s.units[0].passives = {{.kind = 99, .values = {skill::self_ring}, .floats = {1.0f}}};
    score_battle_t battle(s);
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 1);
    EXPECT_TRUE(has_line(trace, "self-targeting drawn"));
    EXPECT_TRUE(has_line(trace, "target 0x20000001"));

    score_battle_t plain(scenario_of({{skill::self_ring, 100.0f}}));
    logic::score_trace_t plain_trace;
    EXPECT_EQ(plain.run(&plain_trace), 1);
    EXPECT_FALSE(has_line(plain_trace, "self-targeting drawn"));
    EXPECT_TRUE(has_line(plain_trace, "target 0x20000002"));
}

TEST_F(Score, ACompanionLeavesItsAttacksWhileThePlayerHoldsMarks) {
    score_scenario_t s;
    s.units = {
        {.kind = 'c', .x = 3, .y = 2, .record = 600}, score_player, {.kind = 'e', .x = 4, .y = 2}};
    s.skills = {{skill::front, 100.0f}, {skill::ring, 100.0f}};
    s.other = 1;
    score_battle_t battle(s);
    EXPECT_EQ(candidates_of(battle.prepare()).size(), 2u);
    auto player = std::dynamic_pointer_cast<tavrin::battle::unit::player_unit_t>(battle.unit(1));
    ASSERT_NE(player, nullptr);
    player->marks.insert(1);
    EXPECT_TRUE(battle.prepare().candidates.empty());
}

TEST_F(Score, UnlimitedSightRestsTheTurnWhenTheActReachesNoOtherUnit) {
    // The act of the "unlimited" scenario faces south, where nobody stands:
    // no per-target record, so the completion callback sets rest_turn to
    // the turn counter (3).
    score_battle_t battle(*battle_kit::find_score_scenario("unlimited"));
    ASSERT_EQ(battle.run(), 1);
    EXPECT_EQ(ai(battle).rest_turn, 3u);
}

TEST_F(Score, ThePlanMarkKeepsThePlanWhoseCellARecordCovered) {
    // A preset facing 6 with plan_aware on and clear_plan off marks the
    // plan: the callback keeps plan_b when its cell lies in the footprint a
    // per-target record took (the player at (2, 2): index 2 x 14 + 2 = 30
    // on the 14-cell-wide floor) and resets it otherwise (index 1 = (1, 0)).
    for (const auto& [cell, kept] :
         std::vector<std::pair<std::uint32_t, bool>>{{30, true}, {1, false}}) {
        score_battle_t battle(scenario_of({{skill::front, 100.0f}}));
        battle.arguments.direction = 6;
        battle.arguments.clear_plan = false;
        ai(battle).plan_b.set(cell, 6, 2);
        ASSERT_EQ(battle.run(), 1) << cell;
        EXPECT_EQ(ai(battle).plan_b.is_set(), kept) << cell;
    }
}

TEST_F(Score, ClearPlanResetsThePlanAfterTheAct) {
    score_battle_t battle(scenario_of({{skill::front, 100.0f}}));
    ai(battle).plan_b.set(30, 6, 2);
    ASSERT_EQ(battle.run(), 1);
    EXPECT_EQ(ai(battle).plan_b, logic::plan_t{});
}

TEST_F(Score, AGradeTwoEnemyDecidesAnOpenChanceThroughItsPickMemory) {
    // p = 0.5 lies strictly between 0 and 1: the weighted pick with memory,
    // made on first use, decides; a grade-1 enemy draws a plain chance.
    score_scenario_t s = scenario_of({{skill::front, 50.0f}});
    s.units[0].foe = 3;
    score_battle_t grade2(s);
    grade2.run();
    EXPECT_NE(ai(grade2).pick_memory, nullptr);

    score_battle_t grade1(scenario_of({{skill::front, 50.0f}}));
    grade1.run();
    EXPECT_EQ(ai(grade1).pick_memory, nullptr);
}

TEST_F(Score, APresetFacingTakesNoOwnSideSkill) {
    // A preset facing locks the call: front_b (type 2 but own-side view,
    // byte 84 bit 0x10) is not taken by the locked tier, which wants bit
    // 0x20, nor by the fallback, which wants a basic skill: nothing is left.
    score_battle_t battle(scenario_of({{skill::front_b, 100.0f}}));
    battle.arguments.direction = 6;
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 0);
    EXPECT_TRUE(has_line(trace, "no candidate left"));
}

TEST_F(Score, TheShortRangeGuardAbandonsALungeWhileTheBasicAttackReaches) {
    // The enemy has no basic-attack record: its bare attack asks the range
    // 0x220000F1, here the eight neighbours, which reach the player next to
    // it; the lunge (byte 80 bit 0x10) is abandoned and no basic skill is
    // left for the fallback.
    score_battle_t battle(scenario_of({{skill::lunge, 100.0f}}));
    logic::rangeinf_t& row =
        battle.system().globals->kept.range_table->rows[logic::range_key(0x220000F1, 1)];
    row.id = 0x220000F1;
    row.size = 1;
    row.offsets = logic::make_offsets(false);
    row.offsets->lists[0] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    row.offsets->lists[1] = row.offsets->lists[0];
    logic::score_trace_t trace;
    EXPECT_EQ(battle.run(&trace), 0);
    EXPECT_TRUE(has_line(trace, "short-range guard: abandoned"));
}

TEST_F(Score, SituationSkillsStayOnlyInTheirSituation) {
    for (const auto& [situation, kept] :
         std::vector<std::pair<std::int32_t, std::size_t>>{{0, 2}, {1, 2}, {2, 1}}) {
        score_battle_t battle(scenario_of({{skill::front, 100.0f}, {skill::situational, 100.0f}}));
        battle.arguments.situation = situation;
        EXPECT_EQ(battle.prepare().candidates.size(), kept) << situation;
    }
}

TEST_F(Score, ASubstitutionRowReplacesItsOldSkill) {
    // Kind 123 with mode float 0 (0 + 0.1 truncates to 0): old front, new
    // ring, the new entry's rate the row's first float (30).
    score_scenario_t s = scenario_of({{skill::front, 100.0f}});
    s.units[0].passives = {
        {.kind = 123, .values = {0, skill::front, skill::ring, 0}, .floats = {30.0f, 0.0f}}};
    score_battle_t battle(s);
    EXPECT_EQ(candidates_of(battle.prepare()),
              (std::vector<std::pair<std::int32_t, float>>{{skill::ring, 30.0f}}));
}

TEST_F(Score, AGradeTwoEnemyOffersALimitedSkillUntilItIsUsed) {
    score_scenario_t s = scenario_of({{skill::front, 100.0f}, {skill::ring, 100.0f}});
    s.units[0].foe = 3;
    s.units[0].passives = {{.kind = 141, .values = {skill::front}}};
    score_battle_t battle(s);
    EXPECT_EQ(candidates_of(battle.prepare()).size(), 2u);
    EXPECT_TRUE(ai(battle).set_enabled);
    ai(battle).seen_set.insert(skill::front);
    EXPECT_EQ(candidates_of(battle.prepare()),
              (std::vector<std::pair<std::int32_t, float>>{{skill::ring, 100.0f}}));
}

TEST_F(Score, NothingWithinReachEndsTheCallOrLeavesTheGradeTwoPrioritySkills) {
    // The player stands in the other room, 7 cells away: beyond the reach
    // of 3, and no listener is nearer.
    score_scenario_t s = scenario_of({{skill::front, 100.0f}, {skill::priority, 100.0f}});
    s.units[1].x = 10;
    score_battle_t grade1(s);
    logic::score_trace_t trace;
    EXPECT_FALSE(grade1.prepare(&trace).proceed);
    EXPECT_TRUE(has_line(trace, "gate: nothing within reach"));

    s.units[0].foe = 3;
    score_battle_t grade2(s);
    const logic::score_setup_t setup = grade2.prepare();
    EXPECT_TRUE(setup.proceed);
    EXPECT_EQ(candidates_of(setup),
              (std::vector<std::pair<std::int32_t, float>>{{skill::priority, 100.0f}}));
}

TEST_F(Score, ACooldownPutsTheBasicSkillsBehind) {
    score_scenario_t s =
        scenario_of({{skill::basic, 100.0f}, {skill::front, 100.0f}, {skill::ring, 100.0f}});
    s.units[0].passives = {{.kind = 93, .values = {0, 100, 100, 100}}};
    score_battle_t battle(s);
    const logic::score_setup_t setup = battle.prepare();
    ASSERT_EQ(setup.candidates.size(), 3u);
    EXPECT_EQ(setup.candidates.back().entry.skill_id(), skill::basic);
}

TEST_F(Score, AGradeTwoEnemyPutsItsStrongSkillsFirst) {
    // Rate at least 100 and no basic bit: front (100) goes before ring (99)
    // and the basic skill (100, but basic), in any order of the others.
    score_scenario_t s =
        scenario_of({{skill::basic, 100.0f}, {skill::ring, 99.0f}, {skill::front, 100.0f}});
    s.units[0].foe = 3;
    score_battle_t battle(s);
    const logic::score_setup_t setup = battle.prepare();
    ASSERT_EQ(setup.candidates.size(), 3u);
    EXPECT_EQ(setup.candidates.front().entry.skill_id(), skill::front);
}

TEST_F(Score, AWarpTriesOnlyItsDirection) {
    // A relocation in force (free, warp flag set) with the warp direction 6:
    // the facing list is [6], the options keep that direction, and the
    // front attack reaches the player west of the enemy. With direction 2
    // nothing stands east: no option, no act.
    for (const auto& [direction, result] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 1}, {2, 0}}) {
        score_battle_t battle(scenario_of({{skill::front, 100.0f}}));
        tavrin::battle::logic::warpable_t relocation(battle.system().game()->dungeon2_for_change());
        relocation.warp = true;
        relocation.destination.dir = direction;
        logic::score_trace_t trace;
        EXPECT_EQ(battle.run_with(relocation, &trace), result) << direction;
        EXPECT_TRUE(has_line(trace, "facings [" + std::to_string(direction) + "]")) << direction;
    }
}

TEST_F(Score, AHeldUnitDoublesTheChanceOfItsClinch) {
    // The player holds the enemy in a live hug (hug state 1): the clinch
    // (byte 87 bit 0x10) at rate 30 has p = 0.3 x 2 = 0.6; the front attack
    // at the same rate keeps 0.3.
    for (const auto& [id, p] : std::vector<std::pair<std::int32_t, std::string>>{
             {skill::clinch, "p 0.6"}, {skill::front, "p 0.3"}}) {
        score_battle_t battle(scenario_of({{id, 30.0f}}));
        auto held = battle.unit(0);
        auto holder = battle.unit(1);
        auto hug = std::make_shared<tavrin::battle::unit::hug_t>();
        hug->holder = holder;
        hug->holder_serial = holder->serial;
        hug->held = held;
        hug->held_serial = held->serial;
        holder->hug = hug;
        held->hugged_by = hug;
        ASSERT_EQ(held->hug_state(), 1);
        logic::score_trace_t trace;
        battle.run(&trace);
        const auto chances = lines_starting(trace, "chance");
        ASSERT_FALSE(chances.empty()) << id;
        EXPECT_NE(chances.front().find(p + ":"), std::string::npos) << chances.front();
    }
}

TEST_F(Score, TwoRunsOfOneScenarioPrintTheSameReport) {
    for (const auto& s : battle_kit::score_scenarios()) {
        const std::string report = battle_kit::run_score_scenario(s.name);
        EXPECT_FALSE(report.empty()) << s.name;
        EXPECT_EQ(battle_kit::run_score_scenario(s.name), report) << s.name;
    }
    EXPECT_EQ(battle_kit::run_score_scenario("no-such"), "");
}

}  // namespace battle_ai_score
