// The order builders and the act recording of a collection of view
// changes: what each emits, in which order, with which chaining, and what
// they remember in the player's scope state.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/view/scoped_orders.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/unit/state/logic_state.h"

namespace battle_scoped {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
using step_board::classes_of;
using step_board::lines_of;
using step_board::sublines_of;

// The collections here are made by hand instead of by a perception pass, so each test controls
// exactly what a builder receives. Builders and act recording share the player's state, where
// sight_mode holds the mode last shown and shown_marks the marks new ones are compared with. Tests
// set these two fields first to bring out or hold back the blind and marker orders.
class ScopedOrders : public ::testing::Test {
protected:
    ScopedOrders() : player_(board_.player(2, 1)) {}

    // A collection on the player's scope state with one hidden unit, one
    // discarded token and the marks `marks`.
    logic::scoped_t full(std::set<std::int32_t> marks = {7}) {
        // Each call builds a new collection, so one test can feed several builders without one
        // using up another's input. The hidden entry shares token_ with the fixture, while the
        // revealed token is owned by the collection alone.
        logic::scoped_t s = empty();
        s.hidden.emplace_back(token_, 0.25, 9);
        s.revealed.push_back(std::make_shared<int>(1));
        s.visible_serials = std::move(marks);
        return s;
    }
    logic::scoped_t empty() {
        logic::scoped_t s;
        // The collection points at the player's own state instead of copying it, so what a builder
        // changes there is seen by the next collection of the same test.
        s.scope_state = state();
        return s;
    }
    logic::pc_t* state() { return logic::pc_of(*player_); }
    std::string key() const { return std::to_string(player_->serial); }

    step_board::board_t board_;
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player_;
    std::shared_ptr<std::int32_t> token_ = std::make_shared<std::int32_t>(1);
};

TEST_F(ScopedOrders, AnEmptyRecordYieldsNoOrderAndOnlyClearsTheShownSet) {
    // The stored mode already equals the mode passed below; otherwise the switch would be shown
    // and the list would not be empty.
    state()->sight_mode = 2;
    state()->shown_marks = {4, 5};
    act::order_list_t orders;
    logic::emit_scoped_orders(empty(), orders, *player_, false, 2, false);
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(state()->shown_marks.empty());
    EXPECT_EQ(state()->sight_mode, 2);

    // The act form the same: no suborder.
    state()->shown_marks = {4};
    // The builder has just emptied the shown set, so it was filled again; without that the last
    // check would hold whatever the recording did.
    act::action_t act(*player_, step_board::step_skill(), {});
    logic::scoped_t s = empty();
    logic::record_scoped_result(act, s, 0, 2, false);
    EXPECT_TRUE(act.suborders.empty());
    EXPECT_TRUE(state()->shown_marks.empty());
}

TEST_F(ScopedOrders, ThePlayerBuilderEmitsHidesDiscardBlindAndMarkerInThatOrder) {
    act::order_list_t orders;
    // The last three arguments are the chain flag, the sight mode and force. Mode 1 differs from
    // the stored mode, so the switch is shown, as unlimited=1; mode 2 would read unlimited=0.
    logic::emit_scoped_orders(full(), orders, *player_, false, 1, false);
    // Chain flag false: hides, blind and marker wait in the main container
    // (A=0 B=1); the discard always chains in the stage (A=1 B=0).
    const std::string k = key();
    EXPECT_EQ(lines_of(orders),
              (std::vector<std::string>{
                  "hides_t key=" + k + " keys=[] A=0 B=1 mode=0 entries=[{live 0.25 9}] flag=0",
                  "discard_t key=" + k + " keys=[] A=1 B=0 mode=0 tokens=[live]",
                  "marker_blind_t key=" + k + " keys=[] A=0 B=1 mode=0 unlimited=1",
                  "marker_t key=" + k + " keys=[] A=0 B=1 mode=0 units=[7]"}));
    // The mode is remembered once shown, and later calls are compared with it.
    EXPECT_EQ(state()->sight_mode, 1);
    // The builders never write marks into the shown set.
    EXPECT_TRUE(state()->shown_marks.empty());
}

TEST_F(ScopedOrders, ChainingFollowsTheChainFlagPerBuilderAndOrder) {
    struct chain_case_t {
        const char* name;
        bool npc;
        bool chain;
        std::vector<std::string> flags;  // "A B" per class in order
    };
    // The discard ignores the chain flag in the player's builder but follows it in the NPC's.
    // Chained NPC hides have both flags 0, so they match neither of the player's two patterns. The
    // NPC lists have no marker_blind_t, as that builder emits no sight switch.
    const std::vector<chain_case_t> cases = {
        {"player, chained",
         false,
         true,
         {"hides_t 1 0", "discard_t 1 0", "marker_blind_t 1 0", "marker_t 1 0"}},
        {"player, not chained",
         false,
         false,
         {"hides_t 0 1", "discard_t 1 0", "marker_blind_t 0 1", "marker_t 0 1"}},
        {"npc, chained", true, true, {"hides_t 0 0", "discard_t 1 0", "marker_t 1 0"}},
        {"npc, not chained", true, false, {"hides_t 0 1", "discard_t 0 1", "marker_t 0 1"}},
    };
    for (const chain_case_t& c : cases) {
        // The player's builder stores mode 2, so without this reset the second case would find the
        // mode unchanged and lose its marker_blind_t.
        state()->sight_mode = 0;
        act::order_list_t orders;
        if (c.npc) {
            logic::emit_scoped_orders_npc(full(), orders, *player_, c.chain);
        } else {
            logic::emit_scoped_orders(full(), orders, *player_, c.chain, 2, false);
        }
        std::vector<std::string> got;
        for (const std::string& line : lines_of(orders)) {
            const std::string name = line.substr(0, line.find(' '));
            // In " A=0 B=1" the digit of A is 3 characters after the match and that of B 7 after
            // it. This relies on both flags being one digit and B following A directly.
            const std::size_t a = line.find(" A=");
            got.push_back(name + " " + line.substr(a + 3, 1) + " " + line.substr(a + 7, 1));
        }
        EXPECT_EQ(got, c.flags) << c.name;
    }
}

TEST_F(ScopedOrders, TheSightSwitchIsShownOnlyWhenTheModeChanges) {
    act::order_list_t first;
    logic::emit_scoped_orders(empty(), first, *player_, false, 2, false);
    // The first call stored mode 2, so the same call again has nothing to show.
    act::order_list_t second;
    logic::emit_scoped_orders(empty(), second, *player_, false, 2, false);
    EXPECT_EQ(classes_of(lines_of(first)), std::vector<std::string>{"marker_blind_t"});
    EXPECT_TRUE(second.empty());

    // A computer-controlled unit's step resets the mode without an order;
    // the next player step shows the switch again.
    act::order_list_t npc;
    logic::emit_scoped_orders_npc(empty(), npc, *player_, false);
    EXPECT_TRUE(npc.empty());
    // Mode 0 differs from both 1 and 2, so the next player step with either of them shows its
    // switch.
    EXPECT_EQ(state()->sight_mode, 0);
    act::order_list_t third;
    logic::emit_scoped_orders(empty(), third, *player_, false, 2, false);
    EXPECT_EQ(lines_of(third), std::vector<std::string>{"marker_blind_t key=" + key() +
                                                        " keys=[] A=0 B=1 mode=0 unlimited=0"});
}

TEST_F(ScopedOrders, ForceShowsMarksEqualToTheShownSet) {
    // Setting mode 2 in advance keeps marker_blind_t out of the lists, which leaves the marker as
    // the one order that varies. The shown set stays {7} through the next three calls, as the
    // builders clear it for empty marks but not for equal ones.
    state()->sight_mode = 2;
    state()->shown_marks = {7};
    act::order_list_t plain;
    logic::emit_scoped_orders(full({7}), plain, *player_, false, 2, false);
    EXPECT_EQ(classes_of(lines_of(plain)), (std::vector<std::string>{"hides_t", "discard_t"}));
    act::order_list_t forced;
    logic::emit_scoped_orders(full({7}), forced, *player_, false, 2, true);
    EXPECT_EQ(classes_of(lines_of(forced)),
              (std::vector<std::string>{"hides_t", "discard_t", "marker_t"}));
    // The NPC builder has no force: equal sets show nothing.
    act::order_list_t npc;
    logic::emit_scoped_orders_npc(full({7}), npc, *player_, false);
    EXPECT_EQ(classes_of(lines_of(npc)), (std::vector<std::string>{"hides_t", "discard_t"}));
    // A marker-dirty flag set by the collector shows even an empty set.
    state()->sight_mode = 2;
    // The mode was set to 2 again because the NPC builder above left it at 0, which would have
    // added a marker_blind_t here.
    logic::scoped_t dirty = empty();
    // Without this flag an empty collection yields no order and just clears the shown set.
    dirty.used = true;
    act::order_list_t shown;
    logic::emit_scoped_orders(std::move(dirty), shown, *player_, false, 2, false);
    EXPECT_EQ(lines_of(shown), std::vector<std::string>{"marker_t key=" + key() +
                                                        " keys=[] A=0 B=1 mode=0 units=[]"});
}

TEST_F(ScopedOrders, TheGroupBuilderKeysNoUnitAndTargetsTheGroup) {
    const std::vector<std::int32_t> group = {3, 8};
    act::order_list_t orders;
    // No player is passed; the player's state reaches the builder through the collection's
    // scope_state.
    logic::emit_scoped_orders_group(full(), orders, group, false, 2, true);
    for (const std::string& line : lines_of(orders)) {
        // The spaces at both ends make the match cover whole fields, so a key such as 10 or a
        // longer target list would not pass. An empty dump would skip this loop, which the class
        // list below rules out.
        EXPECT_NE(line.find(" key=0 keys=[3,8] "), std::string::npos) << line;
    }
    EXPECT_EQ(classes_of(lines_of(orders)),
              (std::vector<std::string>{"hides_t", "discard_t", "marker_blind_t", "marker_t"}));
}

TEST_F(ScopedOrders, TheActRecordingTurnsTheCollectionIntoSuborders) {
    act::action_t act(*player_, step_board::step_skill(), {});
    logic::scoped_t s = full({7, 9});
    s.marker_flag = true;
    // Unlike the order builders, which are handed a collection to consume, the recording works on
    // the caller's object and empties it. That is why the collection is a named variable here and
    // can be checked afterwards.
    logic::record_scoped_result(act, s, 1, 1, false);
    EXPECT_EQ(
        sublines_of(act),
        (std::vector<std::string>{"  hides_so<5> moment=5 entries=[{9 0.25 live}] hold_in=1 "
                                  "hold_out=0 mode=-1",
                                  "  discard_objects_t<4> moment=4 objects=[live]",
                                  "  marker_blind_so blind=1", "  marker_so units=[7,9] early=1"}));
    // The collection is left empty for the next step.
    EXPECT_TRUE(s.hidden.empty());
    EXPECT_TRUE(s.revealed.empty());
    EXPECT_TRUE(s.visible_serials.empty());
    EXPECT_FALSE(s.used);
}

TEST_F(ScopedOrders, TheActRecordingRemembersModeZeroWithoutASuborder) {
    state()->sight_mode = 2;
    act::action_t act(*player_, step_board::step_skill(), {});
    logic::scoped_t s = empty();
    // The fourth argument is the sight mode. Mode 0 replaces the stored 2 but has no suborder of
    // its own.
    logic::record_scoped_result(act, s, 0, 0, false);
    EXPECT_TRUE(act.suborders.empty());
    EXPECT_EQ(state()->sight_mode, 0);
    // This shows that the 0 was really stored: against the old 2, mode 2 would count as unchanged
    // and record nothing. The act was still empty, so the dump holds just this call's suborder.
    logic::record_scoped_result(act, s, 0, 2, false);
    EXPECT_EQ(sublines_of(act), std::vector<std::string>{"  marker_blind_so blind=0"});
    // Forced marks equal to the shown set record a marker all the same.
    state()->shown_marks = {7};
    // A new act keeps the earlier blind suborder out of the dump. The stored mode is 2 by now, so
    // passing 2 again adds none and the marker stands alone.
    act::action_t forced(*player_, step_board::step_skill(), {});
    logic::scoped_t marks = empty();
    marks.visible_serials = {7};
    logic::record_scoped_result(forced, marks, 0, 2, true);
    EXPECT_EQ(sublines_of(forced), std::vector<std::string>{"  marker_so units=[7] early=0"});
    logic::scoped_t again = empty();
    again.visible_serials = {7};
    act::action_t unforced(*player_, step_board::step_skill(), {});
    // The shown set is still {7} after the forced recording, so the same marks without force count
    // as already shown.
    logic::record_scoped_result(unforced, again, 0, 2, false);
    EXPECT_TRUE(unforced.suborders.empty());
}

}  // namespace
}  // namespace battle_scoped
