// The logic states of units: the newest-first lists, fresh AI states and
// their streams, the resets, the accessors that make states on first use,
// and the positional reader of saved ints.

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/state_board.h"
#include "battle/rules/unit/state/kept_document.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/ascii_floor.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using cells = std::deque<std::int32_t>;

// Checks the logic states of computer-controlled and player units, along with the recency lists
// and the saved-int reader. push_recent runs over a table of lists before and after one push. The
// LogicState fixture makes units on one state board and reaches their states through accessors
// that create them on first use, so whatever a fresh state copies has to be set before that call.
// The learn_floor cases run a state against a small drawn floor, and the last test walks a parsed
// array with a moving cursor.
struct push_case_t {
    const char* what;
    cells before;
    std::int32_t value;
    std::size_t limit;
    cells after;
};

TEST(RecentList, KeepsNewestFirstWithoutRepeats) {
    // The value -1 goes in when the list is empty but is otherwise ignored, and a head of -1 is
    // overwritten. A listed value is taken out before it goes to the front: with limit 5, pushing
    // 5 onto {1, 2, 3, 4, 5} loses nothing, while pushing 9 drops the 5.
    const std::vector<push_case_t> cases = {
        {"empty takes the value", {}, 4, 8, {4}},
        {"empty takes even -1", {}, -1, 8, {-1}},
        {"a listed value moves to the head", {5, 7, 9}, 9, 8, {9, 5, 7}},
        {"the head again changes nothing", {5, 7, 9}, 5, 8, {5, 7, 9}},
        {"-1 changes nothing", {5, 7, 9}, -1, 8, {5, 7, 9}},
        {"a head of -1 is replaced", {-1, 5}, 3, 8, {3, 5}},
        {"cut at 8", {1, 2, 3, 4, 5, 6, 7, 8}, 9, 8, {9, 1, 2, 3, 4, 5, 6, 7}},
        {"cut at 5", {1, 2, 3, 4, 5}, 9, 5, {9, 1, 2, 3, 4}},
        {"a listed value at the cut stays", {1, 2, 3, 4, 5}, 5, 5, {5, 1, 2, 3, 4}},
    };
    for (const push_case_t& c : cases) {
        cells list = c.before;
        logic::push_recent(list, c.value, c.limit);
        EXPECT_EQ(list, c.after) << c.what;
    }
}

class LogicState : public ::testing::Test {
protected:
    // The init record takes the addresses of the fixture's board and row, so a unit from here must
    // not outlive the fixture; the tests keep theirs in locals, which go first.
    std::shared_ptr<battle_kit::test_unit_t> unit_with(unit::side_t side,
                                                       std::uint64_t seed = 0x123456789ABCDEFull) {
        unit::init_record_t init;
        init.system = &board_.state;
        init.serial = 0x20000001;
        init.record = &row_;
        init.seed = seed;
        init.side = side;
        return battle_kit::make_test_unit(init);
    }

    tavrin::info::unitinf_t row_ = battle_kit::unit_row({.id = 100});
    battle_kit::state_board_t board_;
};

TEST_F(LogicState, AFreshAiStateTakesTheUnitsStreamAdvancedByItsIndex) {
    auto made = unit_with({});
    const logic::ai_t& ai = *logic::ai_of(*made);
    for (std::size_t k = 0; k < 4; ++k) {
        // Stepping a copy leaves the unit's own generator alone. Stream 0 equals the unit's state,
        // and stream 3 is that state after three calls of next().
        tavrin::Xorshift::xorshift_t<64> expected = made->seeds;
        for (std::size_t n = 0; n < k; ++n) {
            expected.next();
        }
        EXPECT_EQ(ai.stream[k].state(), expected.state()) << "stream " << k;
    }
    EXPECT_EQ(made->seeds.state(), 0x123456789ABCDEFull) << "the unit's own state does not move";
    EXPECT_FALSE(ai.restoring);
    EXPECT_EQ(ai.extra_stream, nullptr);
    EXPECT_EQ(ai.entry_target, 0xFFFFFFFFu);
    EXPECT_EQ(ai.mark_id, -1);
    EXPECT_EQ(ai.stamp, -32768);
    EXPECT_FALSE(ai.plan_a.is_set());
    EXPECT_EQ(ai.plan_b, (logic::plan_t{0xFFFFFFFFu, -1, 0xFFFFFFFEu}));
    EXPECT_TRUE(ai.side_step.enabled);
    EXPECT_EQ(ai.side_step.passive_kind, 157);
    EXPECT_EQ(ai.side_step.stream_key, 1);
    EXPECT_EQ(ai.back_step.passive_kind, 158);
    EXPECT_EQ(ai.back_step.stream_key, 0);
}

TEST_F(LogicState, TurnCountersStartBeforeTheStepCountersForCompanionsOnly) {
    // A fresh companion state takes these counters less one, 7 - 1 = 6 and 3 - 1 = 2. The foe made
    // later under the same counters still starts at 0.
    board_.game.dungeon2_record.step_counter_a = 7;
    board_.game.dungeon2_record.step_counter_b = 3;
    unit::side_t valet;
    valet.ally = unit::side_t::ally_valet;
    auto companion = unit_with(valet);
    EXPECT_EQ(logic::ai_of(*companion)->turn_a, 6);
    EXPECT_EQ(logic::ai_of(*companion)->turn_b, 2);
    unit::side_t foe;
    foe.foe = 1;
    auto enemy = unit_with(foe);
    EXPECT_EQ(logic::ai_of(*enemy)->turn_a, 0);
    EXPECT_EQ(logic::ai_of(*enemy)->turn_b, 0);
}

TEST_F(LogicState, ResetsClearTheStepFlagsAndKeepTheTurnEndFlag) {
    auto made = unit_with({});
    logic::ai_t& ai = *logic::ai_of(*made);
    ai.moved = ai.flag_b = ai.flag_g = ai.acted = ai.moved_a = ai.moved_b = ai.flag_d = true;
    ai.alerted = ai.flag_f = ai.flag_h = true;
    ai.reset();
    EXPECT_FALSE(ai.moved || ai.flag_g || ai.acted || ai.moved_a || ai.moved_b || ai.flag_d);
    // reset() keeps these four, so code that needs one of them cleared must do so itself.
    EXPECT_TRUE(ai.flag_b && ai.alerted && ai.flag_f && ai.flag_h);
    logic::pc_t& pc = *logic::pc_of(*made);
    pc.moved = pc.flag_b = true;
    pc.reset();
    EXPECT_FALSE(pc.moved);
    EXPECT_TRUE(pc.flag_b);
}

TEST_F(LogicState, AccessorsMakeOneStateThatTheUnitAloneHolds) {
    auto made = unit_with({});
    logic::ai_t* first = logic::ai_of(*made);
    EXPECT_EQ(logic::ai_of(*made), first);
    // The accessor hands out a raw pointer and takes no share, so the state lives as long as the
    // unit's own shared pointer holds it.
    EXPECT_EQ(made->ai.use_count(), 1);
    logic::pc_t* pc = logic::pc_of(*made);
    EXPECT_EQ(logic::pc_of(*made), pc);
    EXPECT_EQ(made->pc.use_count(), 1);
    logic::log_t* plain = logic::plain_log_of(*made);
    EXPECT_EQ(plain, made->log.get());
    // A state a restore installed is the one handed out.
    auto installed = std::make_shared<logic::ai_t>();
    // The assignment drops the last owner of the earlier state, so `first` dangles from here on
    // and must not be used again.
    made->ai = installed;
    EXPECT_EQ(logic::ai_of(*made), installed.get());
}

TEST_F(LogicState, AFreshPlayerStateHoldsItsDefaults) {
    auto made = unit_with({});
    const logic::pc_t& pc = *logic::pc_of(*made);
    EXPECT_FALSE(pc.restoring);
    EXPECT_FALSE(pc.mode_flag);
    EXPECT_EQ(pc.scope, nullptr);
    EXPECT_EQ(pc.sight_mode, 0);
    EXPECT_TRUE(pc.shown_marks.empty());
    EXPECT_EQ(pc.last_cell, -1);
    EXPECT_FALSE(pc.command_flag);
    EXPECT_EQ(pc.command_entry, nullptr);
    EXPECT_EQ(pc.command_id, 0u);
    EXPECT_EQ(pc.owned_set, nullptr);
    EXPECT_EQ(pc.skill_stream, nullptr);
    EXPECT_EQ(pc.standing, 0);
}

TEST(LearnFloor, AddsTheNeighboursInsideAndEveryDoorwayOnce) {
    // Width 10: room 0's doorway is (3,1) = 13, room 1's (6,1) = 16.
    // Two rooms joined by one corridor of 4 cells, (3,1) to (6,1): room 0
    // at x 1..2, room 1 at x 7..8, y 1..2.
    battle_kit::ascii_floor_holder_t floor;
    ASSERT_TRUE(floor.build({
        "##########",
        "#11....22#",
        "#11####22#",
        "##########",
    }));
    // Cells are numbered y x 10 + x, so (2,1) is 12, its north neighbour 2 and its south one 22;
    // the floor has cells 0 to 39, which makes 40 the first outside. Unlike push_recent, new cells
    // go to the back and listed ones stay put: from corner 0, E 1 and S 10 are appended to {11,
    // 99}, while SE 11 is already there.
    const struct {
        const char* what;
        std::int32_t cell;
        cells cells_before;
        cells entries_before;
        cells cells_after;
        cells entries_after;
    } cases[] = {
        // N, NE, E, SE, S, SW, W, NW of (2,1).
        {"all eight, in direction order", 12, {}, {}, {2, 3, 13, 23, 22, 21, 11, 1}, {13, 16}},
        // Only E (1), SE (11) and S (10) of the corner lie inside.
        {"a corner keeps the cells inside", 0, {11, 99}, {16}, {11, 99, 1, 10}, {16, 13}},
        {"a cell outside the floor has no neighbours", 40, {5}, {13, 16}, {5}, {13, 16}},
        {"-1 neither", -1, {}, {}, {}, {13, 16}},
    };
    for (const auto& c : cases) {
        logic::ai_t ai;
        ai.recent_cells = c.cells_before;
        ai.recent_entries = c.entries_before;
        // Set before the call so that the check below proves it is cleared, even for a cell that
        // adds no neighbours.
        ai.entry_target = 13;
        logic::ai_t::learn_floor(ai, floor.impl(), c.cell);
        EXPECT_EQ(ai.recent_cells, c.cells_after) << c.what;
        EXPECT_EQ(ai.recent_entries, c.entries_after) << c.what;
        EXPECT_EQ(ai.entry_target, 0xFFFFFFFFu) << c.what;
    }
}

TEST(SavedInt, ReadsIntsAndGivesTheDefaultAtTheEndOrForOtherValues) {
    auto w = tavrin::tdl::writer_t::open_array();
    w.put_int(-7);
    w.put_string("9");
    w.put_null();
    {
        // The inner scope ends the nested array before the real is written; without it 2.75 would
        // land inside that array and the outer list would have four entries.
        auto nested = w.begin_array();
        w.put_int(1);
    }
    w.put_double(2.75);
    const tavrin::tdl::node_t list = parse_kept(w.finish());
    const tavrin::tdl::node_t* cursor = list.array()->data();
    const tavrin::tdl::node_t* end = cursor + list.array()->size();
    // The cursor is taken by reference and moves one entry per call, decoded or not, so later
    // values keep their positions. The default 5 differs from the 9 in the text and the 1 in the
    // nested array, so a wrongly decoded entry would show.
    EXPECT_EQ(logic::next_saved_int(cursor, end, 5), -7);
    EXPECT_EQ(logic::next_saved_int(cursor, end, 5), 5) << "text does not decode";
    EXPECT_EQ(logic::next_saved_int(cursor, end, 5), 5) << "null holds no int";
    EXPECT_EQ(logic::next_saved_int(cursor, end, 5), 5) << "a container holds no int";
    EXPECT_EQ(logic::next_saved_int(cursor, end, 5), 2) << "reals truncate";
    EXPECT_EQ(cursor, end) << "every entry moved the cursor";
    EXPECT_EQ(logic::next_saved_int(cursor, end, -1), -1);
    EXPECT_EQ(cursor, end) << "the end does not move";
}

}  // namespace
