// The companion decision: following the leader's trail, holding beside it,
// walking the trail cells, unstacking, the skill gate and the stamps of
// the extra act. The floor is valet_board::hall_floor (room 0 at x 1-7,
// y 1-4; a corridor from the doorway (8, 2) east to (12, 2), then down to
// (12, 4)). Directions: 0 north (0, -1), then clockwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/logic/ai/valet/valet_decisions.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "gamedata/gamedata_test_util.h"
#include "tlib/info_tables.h"
#include "valet_board.h"

namespace battle_ai_valet {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using valet_board::at;
using valet_board::board_t;
using valet_board::companion_t;

constexpr std::int32_t valet_attack_skill = 710;

std::int32_t decide(board_t& board, companion_t& companion, unit::unit_t* other, std::int32_t phase,
                    bool may_act, std::vector<std::string>* trace = nullptr,
                    std::int32_t situation = 0) {
    return logic::think_valet_traced(board.orders, board.action_out, companion, situation, other,
                                     phase, may_act, true, false, trace);
}

logic::valet_context_t context_of(board_t& board, companion_t& companion, unit::unit_t* other,
                                  std::int32_t phase = 2) {
    return logic::make_valet_context(board.orders, board.action_out, companion, 0, other, phase,
                                     false, true, false);
}

// Keeps the decision from its skill use: moved_b with may_act false.
void no_skills(companion_t& companion) {
    logic::ai_of(companion)->moved_b = true;
}

TEST(ValetFollow, BesideALeaderThatDidNotMoveItTakesNoTrailStep) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    no_skills(*a);
    // The player's trail ends at (4, 1), but it did not move this step.
    board.trail(*player, {{3, 2}, {4, 1}});
    logic::pc_of(*player)->moved = false;

    logic::valet_context_t c = context_of(board, *a, player.get());
    EXPECT_TRUE(c.next_to_leader);
    EXPECT_TRUE(c.stacked.empty());
    EXPECT_EQ(logic::follow_trail(c, *player, false), 0);
    // Holding: nothing else moves it (no attack cells, no stack).
    EXPECT_EQ(decide(board, *a, player.get(), 2, false), 0);
    EXPECT_EQ(at(*a), "4,2");
}

TEST(ValetFollow, ALeaderThatMovedIsFollowedToItsNewestOtherCell) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    no_skills(*a);
    // skip = the player's own cell (3, 2); the newest other cell is (4, 1),
    // inside the companion's footprint grown by one; direction 0.
    board.trail(*player, {{3, 2}, {4, 1}});
    EXPECT_EQ(decide(board, *a, player.get(), 2, false), -1);
    EXPECT_EQ(at(*a), "4,1");
}

TEST(ValetFollow, ATrailCellOutsideTheGrownFootprintOrOffTheFloorIsNotFollowed) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    logic::valet_context_t c = context_of(board, *a, player.get());
    // (7, 4) lies three cells away.
    board.trail(*player, {{3, 2}, {7, 4}});
    EXPECT_EQ(logic::follow_trail(c, *player, false), 0);
    // An unset entry and one beyond the floor are passed over: the target is
    // the next cell, (4, 1).
    board.trail(*player, {{3, 2}, {4, 1}});
    auto& cells = logic::pc_of(*player)->recent_cells;
    cells.insert(cells.begin() + 1, {-1, 100000});
    EXPECT_EQ(logic::follow_trail(c, *player, false), -1);
    EXPECT_EQ(at(*a), "4,1");
}

class ValetHold : public testing::Test {
protected:
    // The companion's basic attack is skill 710 (kind 94), reaching the cell
    // east of it (perception kind 2, line); the floor kind is 3.
    void arm(companion_t& companion, std::uint8_t floor_kind) {
        board_.attack_row(0, {{1, 0}});
        gamedata_test::write_table(board_.battle.tree, "btSkill",
                                   std::vector<tavrin::info::skillinf_t>{unit_data::skill(
                                       valet_attack_skill, area_board::bare_attack_range, 0x60)});
        tavrin::info::skill_table.invalidate();
        board_.rows.give(companion, {{.kind = 94, .value = valet_attack_skill}});
        auto& state = *board_.system().floor_state;
        state.entry_word = static_cast<std::int32_t>(tavrin::battle::with_floor_kind(
            static_cast<std::uint32_t>(state.entry_word), floor_kind));
        board_.system().floor_state_view = &state;
    }

    board_t board_;
};

// The player (3, 2) moved; its trail is (3, 2) then (7, 4), too far to
// follow. The companion (4, 2) is beside it; an enemy stands at (5, 2).
//   With floor kind 3 its attack finds the enemy: step 5 ends before the
//   trail cells, and it stays (the enemy is already in reach, 10.2).
//   With floor kind 0 the trail cells are walked: (3, 2) key 1 + 0 = 1,
//   (7, 4) key 3 + 4 = 7. Approaching (3, 2): the step onto the player's
//   cell cannot be taken, and staying (primary 1, taxicab 1, euclid 1) ties
//   with the diagonals and comes first, so the approach answers true in
//   place: -1 without a move.
TEST_F(ValetHold, InARoomWhereItsAttackReachesItWalksNoTrailCells) {
    auto player = board_.party_player(3, 2);
    auto a = board_.companion(0x30000001, 1, 4, 2);
    board_.enemy(5, 2);
    no_skills(*a);
    arm(*a, 3);
    board_.trail(*player, {{3, 2}, {7, 4}});
    EXPECT_TRUE(logic::valet_can_attack(*a, a->sight()));
    EXPECT_EQ(decide(board_, *a, player.get(), 2, false), 0);
    EXPECT_EQ(at(*a), "4,2");
}

TEST_F(ValetHold, WithoutTheAttackFloorKindTheTrailCellsAreWalked) {
    auto player = board_.party_player(3, 2);
    auto a = board_.companion(0x30000001, 1, 4, 2);
    board_.enemy(5, 2);
    no_skills(*a);
    arm(*a, 0);
    board_.trail(*player, {{3, 2}, {7, 4}});
    EXPECT_FALSE(logic::valet_can_attack(*a, a->sight()));
    EXPECT_EQ(decide(board_, *a, player.get(), 2, false), -1);
    EXPECT_EQ(at(*a), "4,2");
}

// The same walk with the player parked off the floor at the lowest
// coordinates once its trail was laid: each trail cell's distance to the
// player saturates at the 32-bit maximum, and its key (1 + maximum for
// (3, 2), 3 + maximum for (7, 4)) is summed without overflow, so (3, 2)
// still comes first. Its cell is free now: the companion steps west onto
// it.
TEST_F(ValetHold, AParkedLeadersTrailKeysAreSummedWithoutOverflow) {
    auto player = board_.party_player(3, 2);
    auto a = board_.companion(0x30000001, 1, 4, 2);
    no_skills(*a);
    arm(*a, 0);
    board_.trail(*player, {{3, 2}, {7, 4}});
    constexpr std::int32_t parked = std::numeric_limits<std::int32_t>::min();
    player->footprint = {parked, parked, parked + 1, parked + 1};
    EXPECT_EQ(decide(board_, *a, player.get(), 2, false), -1);
    EXPECT_EQ(at(*a), "3,2");
}

TEST(ValetSkills, AFailedSkillUseLeavesNoLaterSkillUse) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    std::vector<std::string> trace;
    // Holding beside a leader that did not move; the skill use finds nothing
    // (no skills), so neither the approach's nor the fallback skill use runs.
    EXPECT_EQ(decide(board, *a, player.get(), 2, true, &trace), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"skill use"});
}

TEST(ValetSkills, TheSkillGateDropsEverySkillUse) {
    struct case_t {
        const char* name;
        bool may_act;
        bool moved_b;
        std::int32_t passive;
        bool block;
    };
    const case_t cases[] = {{"moved without may_act", false, true, 0, false},
                            {"passive 161", true, false, 161, false},
                            {"bogey block", true, false, 0, true}};
    for (const case_t& k : cases) {
        board_t board;
        auto player = board.party_player(3, 2);
        auto a = board.companion(0x30000001, 1, 4, 2);
        logic::ai_of(*a)->moved_b = k.moved_b;
        if (k.passive != 0) {
            board.rows.give(*a, {{.kind = k.passive}});
        }
        board.system().floor_settings.bogey_block = k.block ? 1u : 0u;
        std::vector<std::string> trace;
        EXPECT_EQ(decide(board, *a, player.get(), 2, k.may_act, &trace), 0) << k.name;
        EXPECT_TRUE(trace.empty()) << k.name;
    }
}

// Three companions A, B, C (party order 1, 2, 3) on (4, 3); the player,
// `other`, at (2, 1). The neighbours of (4, 3): d0 (4, 2), d1 (5, 2),
// d2 (5, 3), d3 (5, 4), d4 (4, 4), d5 (3, 4), d6 (3, 3), d7 (3, 2).
// Only (3, 2) lies within one cell of (2, 1).
//   A: before = the player (grown: x 1-3, y 0-2, only (3, 2)), after = B
//      on (4, 3) (grown: every neighbour): d7 scores 3, the others 1.
//   B: before = A, after = C, both on (4, 3): d7 3, the others 2.
//   C: before = B, none after: d7 2, the others 1.
// Each steps to (3, 2); the single best needs no shuffle.
TEST(ValetUnstack, ThreeStackedCompanionsEachMoveTowardsTheMostNeighbours) {
    for (std::size_t which = 0; which < 3; ++which) {
        board_t board;
        auto player = board.party_player(2, 1);
        std::vector<std::shared_ptr<companion_t>> trio{board.companion(0x30000001, 1, 4, 3),
                                                       board.companion(0x30000002, 2, 4, 3),
                                                       board.companion(0x30000003, 3, 4, 3)};
        companion_t& mover = *trio[which];
        no_skills(mover);
        logic::valet_context_t c = context_of(board, mover, player.get());
        EXPECT_EQ(c.stacked.size(), 2u) << which;
        EXPECT_EQ(decide(board, mover, player.get(), 2, false), -1) << which;
        EXPECT_EQ(at(mover), "3,2") << which;
        for (std::size_t k = 0; k < 3; ++k) {
            if (k != which) {
                EXPECT_EQ(at(*trio[k]), "4,3") << which;
            }
        }
    }
}

TEST(ValetUnstack, TheStackListsThePartyInReverseOrderThenOther) {
    board_t board;
    auto player = board.party_player(4, 3);
    auto a = board.companion(0x30000001, 1, 4, 3);
    auto b = board.companion(0x30000002, 2, 4, 3);
    auto c3 = board.companion(0x30000003, 3, 4, 3);
    logic::valet_context_t c = context_of(board, *a, player.get());
    ASSERT_EQ(c.stacked.size(), 3u);
    EXPECT_EQ(c.stacked[0], c3.get());
    EXPECT_EQ(c.stacked[1], b.get());
    EXPECT_EQ(c.stacked[2], player.get());
}

TEST(ValetLeader, InAPassageADiagonalNeighbourIsNotNextToTheLeader) {
    struct case_t {
        std::int32_t leader_x, leader_y, x, y;
        bool next;
    };
    const case_t cases[] = {
        {11, 2, 12, 3, false},  // passage, diagonal
        {11, 2, 12, 2, true},   // passage, beside
        {12, 2, 12, 3, true},   // passage, below
        {3, 2, 4, 3, true},     // room, diagonal
        {3, 2, 5, 3, false},    // room, two cells away
    };
    for (const case_t& k : cases) {
        board_t board;
        auto player = board.party_player(k.leader_x, k.leader_y);
        auto a = board.companion(0x30000001, 1, k.x, k.y);
        logic::valet_context_t c = context_of(board, *a, player.get());
        EXPECT_EQ(c.next_to_leader, k.next) << k.x << "," << k.y;
    }
}

TEST(ValetLeader, WithoutOtherOrAPartyTheCompanionHasNoLeader) {
    board_t board;
    auto a = board.companion(0x30000001, 1, 4, 2);
    logic::valet_context_t c = context_of(board, *a, nullptr);
    EXPECT_EQ(c.leader, nullptr);
    EXPECT_FALSE(c.next_to_leader);
    std::vector<std::string> trace;
    no_skills(*a);
    EXPECT_EQ(decide(board, *a, nullptr, 2, false, &trace), 0);
    EXPECT_EQ(at(*a), "4,2");
}

TEST(ValetLeader, ARememberedCellNotUnderTheLeaderIsDropped) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    logic::ai_of(*a)->remembered_cell = static_cast<std::uint32_t>(board.index(3, 2));
    EXPECT_TRUE(context_of(board, *a, player.get()).remembered_match);
    logic::ai_of(*a)->remembered_cell = static_cast<std::uint32_t>(board.index(5, 2));
    EXPECT_FALSE(context_of(board, *a, player.get()).remembered_match);
    EXPECT_EQ(logic::ai_of(*a)->remembered_cell, 0xFFFFFFFFu);
}

// Phase 3: the member before (B, a companion whose record id 500 is in the
// relocation id map) made its use this step; A's extra act asks the skill
// use once, and not again while turn_b equals the second step counter.
TEST(ValetExtraAct, ThePhase3ActFollowsACompanionOncePerStep) {
    board_t board;
    auto player = board.party_player(2, 2);
    auto b = board.companion(0x30000001, 1, 3, 2);
    auto a = board.companion(0x30000002, 2, 4, 2);
    board.dungeon2().id_list.push_back({area_board::plain_id, 1u});
    board.dungeon2().step_counter_b = 7;
    std::vector<std::string> trace;
    logic::ai_of(*a)->turn_b = 6;
    EXPECT_EQ(decide(board, *a, player.get(), 3, true, &trace), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"skill use"});
    trace.clear();
    logic::ai_of(*a)->turn_b = 7;
    EXPECT_EQ(decide(board, *a, player.get(), 3, true, &trace), 0);
    EXPECT_TRUE(trace.empty());
}

TEST(ValetExtraAct, Phase3AsksNothingBehindThePlayerOrWithoutMayAct) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    board.dungeon2().id_list.push_back({area_board::plain_id, 1u});
    board.dungeon2().step_counter_b = 7;
    std::vector<std::string> trace;
    // The member before is the player.
    EXPECT_EQ(decide(board, *a, player.get(), 3, true, &trace), 0);
    auto a2 = board.companion(0x30000002, 2, 5, 2);
    EXPECT_EQ(decide(board, *a2, player.get(), 3, false, &trace), 0);
    EXPECT_TRUE(trace.empty());
}

TEST(ValetKeep, TheCandidateFarthestFromEveryLiveEnemyIsTaken) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    board.enemy(6, 2);
    logic::valet_context_t c = context_of(board, *a, player.get());
    constexpr float far = std::numeric_limits<float>::max();
    // The enemy's centre is its cell (6, 2). North (4, 1): 2^2 + 1^2 = 5;
    // west (3, 2): 3^2 = 9; staying (4, 2): 4.
    std::vector<logic::keep_candidate_t> candidates{
        {0, far, 4.0f, 1.0f}, {6, far, 3.0f, 2.0f}, {-1, far, 4.0f, 2.0f}};
    EXPECT_TRUE(logic::keep_from_enemies(c, candidates));
    EXPECT_EQ(at(*a), "3,2");
    // Staying farthest ((3, 2): 9 against (5, 2): 1) answers false and
    // moves nothing.
    const std::vector<logic::keep_candidate_t> stay{{0, far, 5.0f, 2.0f}, {-1, far, 3.0f, 2.0f}};
    EXPECT_FALSE(logic::keep_from_enemies(c, stay));
    EXPECT_EQ(at(*a), "3,2");
}

}  // namespace battle_ai_valet

namespace battle_ai_valet {

// Companions facing north with a plain attack at the cell in front and an
// enemy there: the skill use acts, and the stamps take the second dungeon
// record's step counters (5 and 9). B's extra act of phase 3 follows A (a
// companion whose record id 500 is in the relocation id map) once: after
// it B's turn_b equals the second counter and its next phase-3 decision
// asks no skill use.
TEST(ValetStamps, AfterAnActTheStampsEqualTheStepCounters) {
    board_t board;
    valet_board::skilled_t skilled(board);
    auto player = board.party_player(2, 2);
    auto a = board.companion(0x30000001, 1, 3, 2);
    auto b = board.companion(0x30000002, 2, 4, 2);
    board.enemy(3, 1);
    board.enemy(4, 1);
    a->dir = 0;
    b->dir = 0;
    skilled.give(*a, battle_kit::score_skill::front);
    skilled.give(*b, battle_kit::score_skill::front);
    board.dungeon2().step_counter_a = 5;
    board.dungeon2().step_counter_b = 9;
    board.dungeon2().id_list.push_back({area_board::plain_id, 1u});
    std::vector<std::string> trace;
    EXPECT_GT(decide(board, *a, player.get(), 2, true, &trace), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"skill use"});
    EXPECT_EQ(logic::ai_of(*a)->turn_a, 5);
    EXPECT_EQ(logic::ai_of(*a)->turn_b, 9);

    trace.clear();
    EXPECT_GT(decide(board, *b, player.get(), 3, true, &trace), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"skill use"});
    EXPECT_EQ(logic::ai_of(*b)->turn_a, 5);
    EXPECT_EQ(logic::ai_of(*b)->turn_b, 9);
    trace.clear();
    EXPECT_EQ(decide(board, *b, player.get(), 3, true, &trace), 0);
    EXPECT_TRUE(trace.empty());
}

}  // namespace battle_ai_valet

namespace battle_ai_valet {

// Beside a leader (3, 2) that did not move, a companion at (4, 2) with
// passive kind 52 keeps still: only cells touching the leader, or staying.
// The enemy's centre is its cell (6, 1): (3, 1) 3^2 + 0^2 = 9, (4, 1) 4,
// (4, 3) 2^2 + 2^2 = 8, (3, 3) 3^2 + 2^2 = 13, staying 4 + 1 = 5. (3, 3),
// direction 5, is the single farthest.
TEST(ValetMovement, KeepingStillItStepsBesideTheLeaderAwayFromEnemies) {
    board_t board;
    auto player = board.party_player(3, 2);
    auto a = board.companion(0x30000001, 1, 4, 2);
    board.enemy(6, 1);
    no_skills(*a);
    board.rows.give(*a, {{.kind = 52}});
    EXPECT_EQ(decide(board, *a, player.get(), 2, false), -1);
    EXPECT_EQ(at(*a), "3,3");
}

TEST_F(ValetHold, BesideTheLeaderItStepsToACellFromWhichItsAttackFindsATarget) {
    // The attack reaches the cell east of the companion. From (4, 2) it
    // finds nobody at (5, 2); of the cells within one of the leader (3, 2),
    // only (4, 3) (direction 4) reaches the enemy at (5, 3).
    auto player = board_.party_player(3, 2);
    auto a = board_.companion(0x30000001, 1, 4, 2);
    board_.enemy(5, 3);
    no_skills(*a);
    arm(*a, 0);
    EXPECT_EQ(decide(board_, *a, player.get(), 2, false), -1);
    EXPECT_EQ(at(*a), "4,3");
}

// Far from its leader in a room (Chebyshev 4), with no trail to walk, the
// companion closes up by the guarded approach: one step nearer.
TEST(ValetMovement, FarFromItsLeaderInARoomItClosesUp) {
    board_t board;
    auto player = board.party_player(5, 3);
    auto a = board.companion(0x30000001, 1, 1, 1);
    no_skills(*a);
    EXPECT_EQ(decide(board, *a, player.get(), 2, false), -1);
    const std::int32_t dx = std::abs(a->footprint.x0 - 5);
    const std::int32_t dy = std::abs(a->footprint.y0 - 3);
    EXPECT_EQ(std::max(dx, dy), 3);
    // In phase 1 it does not move on its own.
    auto b = board.companion(0x30000002, 2, 1, 4);
    no_skills(*b);
    EXPECT_EQ(decide(board, *b, player.get(), 1, false), 0);
    EXPECT_EQ(at(*b), "1,4");
}

}  // namespace battle_ai_valet

namespace battle_ai_valet {

// The party P (2, 2), A (3, 2), B (5, 2) and C (5, 2), C deciding. B shares
// C's cell; its trail (5, 2), (4, 2): skip = (5, 2), target (4, 2),
// direction 6. With the chain, the members before C are B, A, P (P is no
// companion). Examined from P: A lies beside the target, but from P the
// target (2) is not nearer than A (1); B lies beside it and from A the
// target (1) is nearer than B (2): C side-steps. k = 1: 7 to (4, 1) and 5
// to (4, 3), both 2 from B: 5 (d - k) first, so C goes to (4, 3). Without
// the chain C steps west onto the target.
TEST(ValetFollow, ACompanionSideStepsAMemberAheadThatAlreadyStandsBesideTheTarget) {
    for (const bool chain : {true, false}) {
        board_t board;
        auto player = board.party_player(2, 2);
        auto a = board.companion(0x30000001, 1, 3, 2);
        auto b = board.companion(0x30000002, 2, 5, 2);
        auto c = board.companion(0x30000003, 3, 5, 2);
        board.trail(*b, {{5, 2}, {4, 2}});
        logic::valet_context_t context = context_of(board, *c, player.get());
        EXPECT_EQ(logic::follow_trail(context, *b, chain), -1);
        EXPECT_EQ(at(*c), chain ? "4,3" : "4,2");
    }
}

}  // namespace battle_ai_valet

namespace battle_ai_valet {

// At the corridor's dead end (12, 4) the enemy at (12, 3) stands between
// the companion and its leader (12, 2), and the companion's attack (the
// cell north of it) reaches it: the guarded approach finds no step (the
// only open neighbour is taken) and reports the blocker; with the skill
// permission the companion asks the skill use, without it it does not.
TEST_F(ValetHold, ABlockerInTheCorridorIsMetWithTheSkillUse) {
    auto player = board_.party_player(12, 2);
    auto a = board_.companion(0x30000001, 1, 12, 4);
    board_.enemy(12, 3);
    arm(*a, 0);
    board_.attack_row(0, {{0, -1}});
    for (const bool allow : {false, true}) {
        std::vector<std::string> trace;
        logic::valet_context_t c = context_of(board_, *a, player.get());
        c.trace = &trace;
        logic::approach_leader(c, allow);
        EXPECT_EQ(trace, allow ? std::vector<std::string>{"blocker skill use"}
                               : std::vector<std::string>{});
        EXPECT_EQ(at(*a), "12,4");
    }
}

}  // namespace battle_ai_valet
