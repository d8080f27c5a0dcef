// The view scope of the player's perception on the kit's two-room floor:
// when the scope opens, stays and ends, which perception pass runs, and
// the orders and suborders of the two ready-made forms and of the turn
// driver's slot.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/step/battle_rules_logic_step_install.h"
#include "battle/rules/logic/step/scoped_step.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"

namespace battle_scope {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
using step_board::cell;
using step_board::classes_of;
using step_board::lines_of;

// What a scoped step handed to its two handlers.
struct scope_trace_t {
    // Stays empty when a step opens no scope, which is how the tests tell a kept scope from a new
    // one; {2} means that one scope was opened with radius 2.
    std::vector<std::int32_t> entered;  // the ids enter got
    // These copies share ownership, so a scope lives at least as long as its trace, even after the
    // player's state has let go of it.
    std::vector<std::shared_ptr<std::uint32_t>> tokens;
    // A count of released tokens: the scope itself, a unit's hide marker and the exclamation of
    // its reappearance each add one.
    std::size_t revealed = 0;
    std::set<std::int32_t> visible;
    std::size_t hidden = 0;
};

// Every test starts with the player in the corridor and the enemy in room 0. A test then runs
// steps either through step(), which captures what the two handlers receive, or through a
// ready-made form whose recorded text it compares. The state behind pc() carries over from step to
// step, so the order of the steps within a test matters.
class Scope : public ::testing::Test {
protected:
    // The members are initialised in the order of their declaration: the board must exist before
    // it can place units, and the player before its sight is read.
    Scope() : player_(board_.player(6, 1)), enemy_(board_.enemy(2, 2)), sight_(player_->sight()) {}

    // The cell is passed on as given and the footprint is left alone, so a test that means the
    // player to have moved calls stand() first.
    scope_trace_t step(std::int32_t at, unit::sight_t sight, bool keyed = false,
                       bool force = false) {
        scope_trace_t trace;
        logic::scoped_step(
            *player_, at, sight, keyed, force,
            [&trace](unit::player_unit_t&, std::int32_t id,
                     const std::shared_ptr<std::uint32_t>& token, bool) {
                trace.entered.push_back(id);
                trace.tokens.push_back(token);
            },
            [&trace](logic::scoped_t&& s) {
                trace.revealed = s.revealed.size();
                trace.visible = s.visible_serials;
                trace.hidden = s.hidden.size();
            });
        return trace;
    }
    // The far edges are one past the unit: size 1 at (4, 1) gives {4, 1, 5, 2}. The scope state is
    // not touched, so a scope that was open stays open until the next step decides on it.
    void stand(std::int32_t x, std::int32_t y) {
        player_->footprint = {x, y, x + player_->size, y + player_->size};
    }
    logic::pc_t& pc() { return *logic::pc_of(*player_); }
    std::int32_t enemy_serial() const { return static_cast<std::int32_t>(enemy_->serial); }
    std::string key() const { return std::to_string(player_->serial); }

    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
    unit::sight_t sight_;
};

// The other tests rest on these values: radius 2 is the id they expect from enter, and a limited
// sight is what lets a room end the scope.
TEST_F(Scope, TheKitPlayerHasALimitedSightOfTwo) {
    ASSERT_EQ(sight_.radius, 2);
    ASSERT_FALSE(sight_.unlimited);
}

TEST_F(Scope, EnteringARoomFromTheCorridorEndsTheScopeAndRecordsTheRoomInOneStep) {
    // Corridor (6, 1): the scope opens with the radius and the sight pass
    // hides the enemy (4 cells away). Every record of a pass sets the
    // marker-dirty flag, so the (empty) marks are shown too.
    act::order_list_t corridor;
    logic::run_scoped_step(corridor, *player_, cell(6, 1), sight_, false, false);
    ASSERT_NE(pc().scope, nullptr);
    EXPECT_EQ(*pc().scope, 2u);
    const std::string k = key();
    const std::string e = std::to_string(enemy_serial());
    EXPECT_EQ(
        lines_of(corridor),
        (std::vector<std::string>{
            "scope_t key=" + k + " keys=[] A=0 B=1 mode=0 scope_id=2 scope=live flag=0",
            "hides_t key=" + k + " keys=[] A=0 B=1 mode=0 entries=[{live 0 " + e + "}] flag=0",
            "marker_blind_t key=" + k + " keys=[] A=0 B=1 mode=0 unlimited=0",
            "marker_t key=" + k + " keys=[] A=0 B=1 mode=0 units=[]"}));

    // Room 0 at (4, 1): the token is released by the discard, with the
    // enemy's hide marker taken back and the exclamation of its
    // reappearance; the room pass marks the enemy.
    stand(4, 1);
    // A weak reference, because a shared one would itself keep the scope alive and the expiry
    // check at the end could not succeed.
    const std::weak_ptr<std::uint32_t> token = pc().scope;
    act::order_list_t room;
    logic::run_scoped_step(room, *player_, cell(4, 1), sight_, false, false);
    EXPECT_EQ(pc().scope, nullptr);
    EXPECT_EQ(lines_of(room),
              (std::vector<std::string>{
                  "discard_t key=" + k + " keys=[] A=1 B=0 mode=0 tokens=[live,live,live]",
                  "marker_t key=" + k + " keys=[] A=0 B=1 mode=0 units=[" + e + "]"}));
    // Recorded orders can keep tokens alive after the player's state has dropped them, so both
    // lists are emptied before the expiry is checked.
    room.clear();
    corridor.clear();
    EXPECT_TRUE(token.expired()) << "the discard held the last reference to the scope";
}

// The enemy at (2, 2) shares room 0 with the player at (3, 1), so its absence from the visible set
// in the first case means that no room pass ran, not that it was out of reach.
TEST_F(Scope, InARoomWithoutAScopeTheRoomIsPerceivedOnlyWhenKeyedOrForced) {
    stand(3, 1);
    struct room_case_t {
        bool keyed;
        bool force;
        bool perceived;
    };
    for (const room_case_t c : {room_case_t{false, false, false}, room_case_t{true, false, true},
                                room_case_t{false, true, true}}) {
        // The three cases share one player. None of them opens a scope, so each starts from the
        // same condition, a room without a scope.
        const scope_trace_t trace = step(cell(3, 1), sight_, c.keyed, c.force);
        EXPECT_TRUE(trace.entered.empty());
        EXPECT_EQ(trace.visible.contains(enemy_serial()), c.perceived)
            << "keyed " << c.keyed << " force " << c.force;
        EXPECT_EQ(pc().scope, nullptr);
    }
}

TEST_F(Scope, AnUnlimitedSightKeepsTheScopeOnEnteringARoom) {
    // The radius equals the player's own, so the unlimited flag is the one difference from the
    // sight that ends its scope on entering a room.
    const unit::sight_t unlimited{2, true};
    const scope_trace_t corridor = step(cell(6, 1), unlimited);
    ASSERT_EQ(corridor.entered, std::vector<std::int32_t>{2});
    stand(3, 1);
    const scope_trace_t room = step(cell(3, 1), unlimited);
    EXPECT_TRUE(room.entered.empty());
    EXPECT_EQ(room.revealed, 2u) << "the enemy's hide marker and its exclamation, not the scope";
    // The pointers are compared, not the radius, so a scope that was closed and reopened with the
    // same radius would not pass.
    EXPECT_EQ(pc().scope, corridor.tokens.front());
    // The sight pass ran: the enemy at (2, 2) is within 2 of (3, 1).
    EXPECT_TRUE(room.visible.contains(enemy_serial()));
}

TEST_F(Scope, ARadiusChangeEndsTheScopeAndOpensANewOneInTheSameStep) {
    const scope_trace_t first = step(cell(6, 1), sight_);
    ASSERT_EQ(first.entered, std::vector<std::int32_t>{2});
    const std::weak_ptr<std::uint32_t> old_token = first.tokens.front();
    // A move within the corridor with the same radius keeps the scope: nothing is entered. The
    // next step stays on this cell, so the radius, 2 to 3, is all that changes.
    const scope_trace_t same = step(cell(7, 1), sight_);
    EXPECT_TRUE(same.entered.empty());
    const scope_trace_t wider = step(cell(7, 1), unit::sight_t{3, false});
    EXPECT_EQ(wider.entered, std::vector<std::int32_t>{3});
    // At least the old scope's token must be handed back; other tokens may come with it, so the
    // count is a lower bound.
    EXPECT_GE(wider.revealed, 1u);
    ASSERT_NE(pc().scope, nullptr);
    EXPECT_EQ(*pc().scope, 3u);
    // The trace of the first step still owns the old token, so lock() gives the real old pointer.
    // Had it expired, lock() would be null and the comparison would hold for any open scope.
    EXPECT_NE(pc().scope, old_token.lock());
}

TEST_F(Scope, ACellOutsideTheFloorCountsAsACorridorCell) {
    // One index below the floor, 70, which is the first cell of row 5 at width 14, and one far
    // beyond.
    for (const std::int32_t outside : {-1, 14 * 5, 100000}) {
        // The scope left by the previous index has the same radius and would simply be kept,
        // leaving entered empty, so it is dropped to make each index open its own.
        pc().scope.reset();
        const scope_trace_t trace = step(outside, sight_);
        EXPECT_EQ(trace.entered, std::vector<std::int32_t>{2}) << outside;
        EXPECT_EQ(logic::room_of_cell_index(board_.system(), outside), -1);
    }
}

TEST_F(Scope, TheActFormRecordsTheScopeAndTheViewAsSuborders) {
    act::action_t action(*player_, step_board::step_skill(), {});
    // With keyed set the scope suborder carries flag=1, where the unkeyed order form above gave
    // flag=0. The marker is recorded although no unit is marked, as in that form.
    logic::run_scoped_step_act(action, *player_, cell(6, 1), sight_, true, false);
    const std::string e = std::to_string(enemy_serial());
    EXPECT_EQ(
        step_board::sublines_of(action),
        (std::vector<std::string>{
            "  scope_so unit=2 scope=live flag=1",
            "  hides_so<5> moment=5 entries=[{" + e + " 0 live}] hold_in=1 hold_out=0 mode=-1",
            "  marker_blind_so blind=0", "  marker_so units=[] early=0"}));
}

TEST_F(Scope, TheDriverSlotRunsTheGroupStepAfterReinforcements) {
    tavrin::battle::battle_hooks_t hooks;
    logic::install_step_hooks(hooks);
    ASSERT_TRUE(hooks.view_scope);
    stand(3, 1);
    act::order_list_t orders;
    tavrin::battle::view_scope_request_t request;
    // The request holds a plain pointer, so the order list has to outlive the call.
    request.orders = &orders;
    request.cell = cell(3, 1);
    request.sight_radius = 2;
    request.redo = true;
    request.viewers = {77};
    // Mode 2 is the limited sight and comes out as unlimited=0.
    request.blindness_mode = 2;
    hooks.view_scope(board_.system(), *player_, request);
    // In a room without a scope, forced: the room pass; the group
    // builder keys no unit and targets the viewers.
    EXPECT_EQ(lines_of(orders),
              (std::vector<std::string>{"marker_blind_t key=0 keys=[77] A=0 B=1 mode=0 unlimited=0",
                                        "marker_t key=0 keys=[77] A=0 B=1 mode=0 units=[" +
                                            std::to_string(enemy_serial()) + "]"}));
}

}  // namespace
}  // namespace battle_scope
