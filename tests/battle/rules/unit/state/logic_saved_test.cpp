// The saved form of the logic states: "pc" and "ai" records written with
// every field set and read back, old and short records, null forms, the
// plan and set rules, and the scramble of the streams after a load.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/fixed_clock.h"
#include "battle/rules/unit/state/kept_document.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

namespace logic = tavrin::battle::logic;
using tavrin::tdl::node_t;
using tavrin::tdl::writer_t;
using stream_t = logic::stream_t;

// A unit's saved record {"pc": ..., "ai": ...} with the states given.
node_t saved_record(const logic::pc_t* pc, const logic::ai_t* ai) {
    writer_t w = writer_t::open_object();
    // Either state may be null: the tests for one kind of controller pass null for the other and
    // expect it to come back as null.
    logic::write_controllers(w, pc, ai);
    return parse_kept(w.finish());
}

// The record of one state alone (the array).
template <class State>
node_t record_of(const State& state) {
    // A state serializes itself as one value into an open writer, so an outer array is opened to
    // hold it. The record is the first element of that array.
    writer_t w = writer_t::open_array();
    state.serialize(w);
    const node_t outer = parse_kept(w.finish());
    return outer.array()->front();
}

// Gives the state a stream has after a number of draws, as the expected value for scrambled
// streams. With 0 draws it is the state passed in.
std::uint64_t advanced(std::uint64_t state, std::uint64_t draws) {
    stream_t s(state);
    s.discard(draws);
    return s.state();
}

// The numbers differ from one another, so a value that is read into the wrong field shows up when
// the fields are compared one by one.
void fill(logic::pc_t& pc) {
    pc.moved = true;
    pc.reason = -4;
    pc.mode_flag = true;
    pc.recent_cells = {12, 11, 10};
    pc.flag_b = true;
    pc.last_cell = 300;
    pc.skill_stream = std::make_shared<stream_t>(0x1111222233334444ull);
    pc.mark_id = 77;
    pc.stamp = 5;
    pc.standing = -1;
}

void fill(logic::ai_t& ai) {
    ai.moved = ai.acted = ai.moved_a = ai.moved_b = ai.flag_b = ai.flag_d = true;
    ai.reason = 3;
    ai.entry_target = 41;
    for (std::size_t k = 0; k < 4; ++k) {
        // The four streams get different states, from 0x0200000000000002 for the first to
        // 0x0500000000000005 for the last, so an exchange of two streams on the way is noticed.
        ai.stream[k] = stream_t(0x0100000000000001ull * (k + 2));
    }
    ai.extra_stream = std::make_unique<stream_t>(0xABCDEF0012345678ull);
    ai.recent_entries = {9, 8};
    ai.recent_cells = {7, 6, 5};
    ai.last_skill = 0x22000010;
    ai.entrance_steps = 99;
    ai.wait_count = 2;
    ai.chase_count = 4;
    ai.wander_count = -6;
    ai.alerted = ai.flag_f = ai.flag_g = ai.flag_h = true;
    ai.summon_count = 13;
    ai.search_count = 8;
    ai.standing = 1;
    // This part is optional and null by default, so it has to be created before its fields are
    // set. Its stream state and value then have to survive the round trip along with its presence.
    ai.step_memory = std::make_unique<logic::ai_t::step_memory_t>();
    ai.step_memory->state = stream_t(0x5555666677778888ull);
    ai.step_memory->value = -9;
    ai.word_p = 3;
    ai.word_r = -1;
    // The top bit is set, so a reader that passed the word through a signed or narrower type could
    // change it.
    ai.word_s = 0xFFFFFFF0u;
    ai.skill_stream = std::make_shared<stream_t>(0x9999AAAABBBBCCCCull);
    ai.turn_a = 21;
    ai.hiding = true;
    ai.word_v = 17;
    ai.special_cells = {33, 34};
    ai.turn_b = 22;
    ai.mark_id = 2;
    ai.stamp = 6;
    ai.remembered_cell = 55;
    ai.word_t = 1;
    ai.word_u = 2;
    // The set below is written just when this switch is on. With it off, the record would hold
    // null and the ids would be lost.
    ai.set_enabled = true;
    ai.seen_set = {0x22000002, 0x22000001};
    ai.step_word = 0x0101;
    ai.last_back_step = 14;
    // A plan has its direction in the middle, and a direction must lie within the eight from 0 to
    // 7 to be read back. The 3 here and the 7 of the second plan are both inside, the 7 at the
    // upper edge.
    ai.plan_a = {10, 3, 20};
    ai.plan_b = {11, 7, 21};
    ai.rest_turn = 19;
}

TEST(SavedLogic, APlayerStateComesBackFieldByField) {
    logic::pc_t pc;
    fill(pc);
    const logic::controllers_t back = logic::restore_controllers(saved_record(&pc, nullptr), 0.0);
    EXPECT_EQ(back.log, nullptr);
    EXPECT_EQ(back.ai, nullptr);
    ASSERT_NE(back.pc, nullptr);
    const logic::pc_t& r = *back.pc;
    // The state is marked as restoring while it is being loaded, and the mark must be off by the
    // time the caller receives it.
    EXPECT_FALSE(r.restoring);
    EXPECT_TRUE(r.moved);
    EXPECT_EQ(r.reason, -4);
    EXPECT_TRUE(r.mode_flag);
    EXPECT_EQ(r.recent_cells, pc.recent_cells);
    EXPECT_TRUE(r.flag_b);
    EXPECT_EQ(r.last_cell, 300);
    ASSERT_NE(r.skill_stream, nullptr);
    // The stream is held by pointer and the restored state owns a new one, so the inner states are
    // compared and not the pointers.
    EXPECT_EQ(r.skill_stream->state(), 0x1111222233334444ull);
    EXPECT_EQ(r.mark_id, 77);
    EXPECT_EQ(r.stamp, 5);
    EXPECT_EQ(r.standing, -1);
}

TEST(SavedLogic, AnAiStateComesBackFieldByFieldAtClockZero) {
    logic::ai_t ai;
    fill(ai);
    // A clock of 0 makes the number of extra draws 0 for the streams, whatever modulus is applied,
    // so their states can be compared with the saved ones directly.
    const logic::controllers_t back = logic::restore_controllers(saved_record(nullptr, &ai), 0.0);
    EXPECT_EQ(back.pc, nullptr);
    ASSERT_NE(back.ai, nullptr);
    const logic::ai_t& r = *back.ai;
    EXPECT_FALSE(r.restoring);
    EXPECT_TRUE(r.moved && r.acted && r.moved_a && r.moved_b && r.flag_b && r.flag_d);
    EXPECT_TRUE(r.alerted && r.flag_f && r.flag_g && r.flag_h && r.hiding && r.set_enabled);
    EXPECT_EQ(r.reason, 3);
    EXPECT_EQ(r.entry_target, 41u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r.stream[k].state(), ai.stream[k].state()) << "stream " << k;
    }
    ASSERT_NE(r.extra_stream, nullptr);
    EXPECT_EQ(r.extra_stream->state(), 0xABCDEF0012345678ull);
    EXPECT_EQ(r.recent_entries, ai.recent_entries);
    EXPECT_EQ(r.recent_cells, ai.recent_cells);
    EXPECT_EQ(r.last_skill, 0x22000010u);
    EXPECT_EQ(r.entrance_steps, 99);
    EXPECT_EQ(r.wait_count, 2);
    EXPECT_EQ(r.chase_count, 4);
    EXPECT_EQ(r.wander_count, -6);
    EXPECT_EQ(r.summon_count, 13);
    EXPECT_EQ(r.search_count, 8);
    EXPECT_EQ(r.standing, 1);
    ASSERT_NE(r.step_memory, nullptr);
    EXPECT_EQ(r.step_memory->state.state(), 0x5555666677778888ull);
    EXPECT_EQ(r.step_memory->value, -9);
    EXPECT_EQ(r.word_p, 3);
    EXPECT_EQ(r.word_r, -1);
    EXPECT_EQ(r.word_s, 0xFFFFFFF0u);
    ASSERT_NE(r.skill_stream, nullptr);
    EXPECT_EQ(r.skill_stream->state(), 0x9999AAAABBBBCCCCull);
    EXPECT_EQ(r.turn_a, 21);
    EXPECT_EQ(r.word_v, 17u);
    EXPECT_EQ(r.special_cells, ai.special_cells);
    EXPECT_EQ(r.turn_b, 22);
    EXPECT_EQ(r.mark_id, 2);
    EXPECT_EQ(r.stamp, 6);
    EXPECT_EQ(r.remembered_cell, 55u);
    EXPECT_EQ(r.word_t, 1u);
    EXPECT_EQ(r.word_u, 2u);
    EXPECT_EQ(r.seen_set, ai.seen_set);
    EXPECT_EQ(r.step_word, 0x0101u);
    EXPECT_EQ(r.last_back_step, 14u);
    EXPECT_EQ(r.plan_a, ai.plan_a);
    EXPECT_EQ(r.plan_b, ai.plan_b);
    EXPECT_EQ(r.rest_turn, 19u);
}

TEST(SavedLogic, ARecordOfAnotherVersionIsDropped) {
    writer_t w = writer_t::open_object();
    w.put_string("pc");
    {
        // The array is closed when this guard leaves its block, which has to happen before the
        // next key is written.
        auto record = w.begin_array();
        // The first element of a record is its version. The second is a valid bool, so the 2 is
        // what makes the reader give up the record.
        w.put_int(2);
        w.put_bool(true);
    }
    w.put_string("ai");
    { auto record = w.begin_array(); }
    const logic::controllers_t back = logic::restore_controllers(parse_kept(w.finish()), 0.0);
    EXPECT_EQ(back.pc, nullptr);
    EXPECT_EQ(back.ai, nullptr) << "an empty record has no version 1";
}

TEST(SavedLogic, AVersionAloneRestoresEveryDefault) {
    writer_t w = writer_t::open_array();
    // Both kinds of record start with the version, so this one-element array can be read as an ai
    // state and as a pc state below.
    w.put_int(1);
    const node_t record = parse_kept(w.finish());
    const std::unique_ptr<logic::ai_t> ai = logic::read_ai(record, 0.0);
    ASSERT_NE(ai, nullptr);
    for (const stream_t& s : ai->stream) {
        // A stream without a saved state gets this fixed value. The clock of 0 keeps the load from
        // moving it, so it can be compared exactly.
        EXPECT_EQ(s.state(), logic::unread_stream_state);
    }
    EXPECT_EQ(ai->extra_stream, nullptr);
    EXPECT_EQ(ai->step_memory, nullptr);
    EXPECT_EQ(ai->entry_target, 0xFFFFFFFFu);
    EXPECT_EQ(ai->mark_id, -1);
    EXPECT_EQ(ai->stamp, -32768);
    EXPECT_FALSE(ai->plan_a.is_set());
    EXPECT_FALSE(ai->plan_b.is_set());
    const std::unique_ptr<logic::pc_t> pc = logic::read_pc(record);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->last_cell, -1);
    EXPECT_EQ(pc->skill_stream, nullptr);
}

TEST(SavedLogic, NullFormsAndSetsAreWrittenByTheirRules) {
    logic::ai_t ai;
    // As signed numbers the set iterates as -2, 3, 5. The record holds unsigned ids in ascending
    // order, where -2 becomes 0xFFFFFFFE and goes last, so writing the set in its own order would
    // fail the third case.
    ai.seen_set = {5, -2, 3};
    const struct {
        const char* what;
        bool enabled;
        bool empty;
        std::vector<std::uint32_t> written;  // empty: null
    } cases[] = {
        {"disabled", false, false, {}},
        {"enabled but empty", true, true, {}},
        {"enabled, ascending unsigned", true, false, {3, 5, 0xFFFFFFFEu}},
    };
    for (const auto& c : cases) {
        // The first case leaves the ids in place and turns the switch off, which shows that a
        // disabled set is written as null even when it has content.
        ai.set_enabled = c.enabled;
        // The second case empties the set, so it is put back at the end of the pass. The third
        // case needs its ids again.
        std::set<std::int32_t> kept = ai.seen_set;
        if (c.empty) {
            ai.seen_set.clear();
        }
        const node_t record = record_of(ai);
        // Elements are found by position, and 44 is the place of the set. A field inserted before
        // it would shift this index, the later ones and the places of values in records already
        // saved.
        const node_t& seen = (*record.array())[44];
        if (c.written.empty()) {
            EXPECT_FALSE(seen.is_array()) << c.what;
        } else {
            ASSERT_TRUE(seen.is_array()) << c.what;
            std::vector<std::uint32_t> got;
            for (const node_t& id : *seen.array()) {
                got.push_back(tavrin::tdl::value_ref_t(id).get_uint(0));
            }
            EXPECT_EQ(got, c.written) << c.what;
        }
        ai.seen_set = kept;
    }
    // Plans: null while neither is set; one set writes both.
    EXPECT_FALSE((*record_of(ai).array())[47].is_array());
    // Only the second plan is set, yet the array then has six elements, three for each plan. The
    // unset first plan is written with its default values so that the second keeps its place.
    ai.plan_b.set(4, 0, 8);
    const node_t with_plan = record_of(ai);
    ASSERT_TRUE((*with_plan.array())[47].is_array());
    EXPECT_EQ((*with_plan.array())[47].array()->size(), 6u);
    // Empty special cells and a missing extra stream are null.
    EXPECT_FALSE((*with_plan.array())[36].is_array());
    EXPECT_EQ(with_plan.array()->size(), 49u);
    // Eleven elements are the version and the ten fields that fill sets for a player state.
    EXPECT_EQ(record_of(logic::pc_t{}).array()->size(), 11u);
}

TEST(SavedLogic, BadPlanValuesAndMistypedElementsKeepTheirDefaults) {
    writer_t w = writer_t::open_array();
    w.put_int(1);         // version
    w.put_string("yes");  // moved: text is no bool
    w.put_string("3");    // reason: nor a number
    // Places 0 to 2 are written above, and the nulls take 3 to 46, so that the array of plans
    // lands at 47 where the reader looks for it. The record ends there, and the last element is
    // simply absent.
    for (int i = 3; i < 47; ++i) {
        w.put_null();
    }
    {
        auto plans = w.begin_array();
        w.put_int(9);  // plan_a direction outside the eight
        w.put_uint(4);
        w.put_uint(5);
        w.put_int(6);  // plan_b direction, then nothing
    }
    const std::unique_ptr<logic::ai_t> ai = logic::read_ai(parse_kept(w.finish()), 0.0);
    ASSERT_NE(ai, nullptr);
    EXPECT_FALSE(ai->moved);
    EXPECT_EQ(ai->reason, 0);
    // The order in the record is direction, third member, first member: 9, 4, 5 becomes {5, -1,
    // 4}. The direction 9 is replaced by -1 on its own, and the two valid numbers beside it are
    // kept.
    EXPECT_EQ(ai->plan_a, (logic::plan_t{5, -1, 4}));
    // The direction 6 was read and the two missing numbers fell back to their defaults, which
    // differ from each other: 0xFFFFFFFF for the first member and 0xFFFFFFFE for the third.
    EXPECT_EQ(ai->plan_b, (logic::plan_t{0xFFFFFFFFu, 6, 0xFFFFFFFEu}));
    EXPECT_EQ(ai->extra_stream, nullptr) << "a null extra stream removes it";
    EXPECT_EQ(ai->stream[0].state(), logic::unread_stream_state);
}

TEST(SavedLogic, StreamsAreScrambledByTheClockAfterALoad) {
    logic::ai_t ai;
    fill(ai);
    const node_t saved = saved_record(nullptr, &ai);
    // 1.3 s: t = 13 tenths; 13 mod 13, 19, 23, 29 and 11.
    battle_kit::fixed_clock_t clock(1.3);
    // No time is passed here, unlike in the other tests, so the load asks the clock that was fixed
    // above.
    const logic::controllers_t back = logic::restore_controllers(saved);
    ASSERT_NE(back.ai, nullptr);
    // The first stream stays where it was because 13 is a whole multiple of its modulus. For the
    // next three the modulus is greater than 13, so the remainder is 13 itself.
    const std::uint64_t draws[4] = {0, 13, 13, 13};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(back.ai->stream[k].state(), advanced(ai.stream[k].state(), draws[k]))
            << "stream " << k;
    }
    // The extra stream has the smallest modulus, so 13 leaves 2 draws.
    EXPECT_EQ(back.ai->extra_stream->state(), advanced(ai.extra_stream->state(), 2));
    EXPECT_EQ(back.ai->skill_stream->state(), ai.skill_stream->state()) << "not scrambled";
}

}  // namespace
