// The passive-row visitors: each rule's function object on rows made by the
// kit, through the unit's passive walk where the walk's stop matters and
// directly on a row otherwise.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/act_passive_visitors.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_passive_visitors {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit_ns = tavrin::battle::unit;
namespace info = tavrin::info;
using battle_kit::passive_row_t;
using battle_kit::unset_int;

// No ordered comparison with NaN holds. The rate cases use it to check that such a value neither
// counts as a certain pass nor replaces a stored extreme.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Starts from an all-zero row and writes fields by byte offset: the id at 0, the 32-bit mask at 72
// and one byte at 81. The mask feeds the target-class test and bit 4 of byte 81 feeds the kind-160
// rule, so tests that need neither leave them 0.
info::skillinf_t skill_with(std::int32_t id, std::uint8_t byte_81 = 0, std::uint32_t mask = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_u32_at(72, mask);
    row.set_u8_at(81, byte_81);
    return row;
}

// A unit outside any battle: no common passives, rows only from its own
// table as the kit gives them.
class PassiveVisitors : public testing::Test {
protected:
    std::shared_ptr<battle_kit::test_unit_t> unit_ = battle_kit::make_test_unit(nullptr);
    // Supplies both single rows by `make` and the unit's own table by `give`. Tests keep
    // references and pointers to made rows, so this must live as long as they do.
    battle_kit::passive_rows_t rows_;
};

// ---- Kind 25: the seal mask

TEST_F(PassiveVisitors, KindTwentyFiveSealsByTheBitsOfItsValue) {
    // Bits 3 to 5 of the value clear the same bits of the first permission byte, and bits 8 to 11
    // clear bits 0 to 3 of the second. For 0x0100 that is 0x0F without 0x01, or 0x0E; for 0x0038
    // it is 0x38 without 0x38, or 0.
    struct case_t {
        std::int32_t value;
        bool cannot_move;
        bool items_sealed;
        std::array<std::uint8_t, 2> permissions;       // from {0x38, 0x0F}
        std::array<std::uint8_t, 2> twin_permissions;  // from {0x3A, 0x0F}
    };
    // The twin starts from 0x3A, which has bit 1 as well. Value 0x0002 turns it into 0x38 and
    // leaves the plain form alone, while 0x0038 leaves 0x02 behind.
    const case_t cases[] = {
        {0x0002, true, false, {0x38, 0x0F}, {0x38, 0x0F}},  // the twin also clears bit 1
        {0x0100, false, true, {0x38, 0x0E}, {0x3A, 0x0E}},  // items; bit 8 clears bit 0
        {0x0038, false, false, {0x00, 0x0F}, {0x02, 0x0F}},
        {0x0F00, false, true, {0x38, 0x00}, {0x3A, 0x00}},
        {0x0000, false, false, {0x38, 0x0F}, {0x3A, 0x0F}},
        {0x1001, false, false, {0x38, 0x0F}, {0x3A, 0x0F}},  // bits the rule does not read
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.value);
        const info::passiveinf_t& row = rows_.make({.kind = 25, .value = c.value});
        EXPECT_EQ(logic::make_movement_seal_test()(row), c.cannot_move);
        EXPECT_EQ(logic::make_item_seal_test()(row), c.items_sealed);
        // The visitor clears bits through a reference, so it is given a copy; the shared starting
        // value has to stay whole for the next case.
        auto permissions = logic::skill_permissions;
        EXPECT_FALSE(logic::make_skill_permission_clear(permissions)(row));
        EXPECT_EQ(permissions, c.permissions);
        auto twin = logic::skill_permissions_with_move;
        EXPECT_FALSE(logic::make_skill_permission_clear_with_move(twin)(row));
        EXPECT_EQ(twin, c.twin_permissions);
    }
}

TEST_F(PassiveVisitors, KindTwentyFiveWalksGatherEveryRow) {
    // Neither row alone gives the expected results. The item seal and the cleared bit of the
    // second byte come from the second row, so a walk that ended at the first would fail.
    rows_.give(*unit_, {{.kind = 25, .value = 0x0008}, {.kind = 25, .value = 0x0100}});
    EXPECT_FALSE(unit_->any_passive(25, logic::make_movement_seal_test()));
    EXPECT_TRUE(unit_->any_passive(25, logic::make_item_seal_test()));
    // Starts with a bit that no row has, to show that the collector adds to the mask: 0x10000 with
    // 0x0008 and 0x0100 is 0x10108.
    std::uint32_t mask = 0x10000;
    EXPECT_FALSE(unit_->any_passive(25, logic::make_seal_mask_collector(mask)));
    EXPECT_EQ(mask, 0x10108u);
    auto permissions = logic::skill_permissions;
    EXPECT_FALSE(unit_->any_passive(25, logic::make_skill_permission_clear(permissions)));
    // 0x38 loses bit 3 to the first row and becomes 0x30, and 0x0F loses bit 0 to the second and
    // becomes 0x0E.
    EXPECT_EQ(permissions, (std::array<std::uint8_t, 2>{0x30, 0x0E}));
}

// ---- Kind 121: the record id among the columns

TEST_F(PassiveVisitors, KindOneTwentyOneMatchesTheRecordIdInAnyColumn) {
    // Columns not under test hold 7, which no case searches for, so a match can come only from the
    // column named. The last case has 501 in p1 but value 41, and the value must equal the
    // captured 40 before any column is compared.
    struct case_t {
        const char* name;
        passive_row_t row;
        std::int32_t record_id;
        bool matches;
    };
    // Every case's row has value 40 (the captured id) unless said.
    const case_t cases[] = {
        {"r2 NaN counts as 0",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 7, .r2 = kNaN, .r3 = 7},
         0,
         true},
        {"r1 115.7 has the integer part 115",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 115.7f, .r2 = 7, .r3 = 7},
         115,
         true},
        {"r3 -2.5 has the integer part -2",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 7, .r2 = 7, .r3 = -2.5f},
         -2,
         true},
        {"3e9 lies outside 32 bits: not the saturated end",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 3e9f, .r2 = 7, .r3 = 7},
         2147483647,
         false},
        {"3e9 lies outside 32 bits: not the wrapped value",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 3e9f, .r2 = 7, .r3 = 7},
         -1294967296,
         false},
        {"an unset p counts as 0",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = unset_int, .p3 = 7, .r1 = 7, .r2 = 7, .r3 = 7},
         0,
         true},
        {"p3 names the record",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 501, .r1 = 7, .r2 = 7, .r3 = 7},
         501,
         true},
        {"no column names it",
         {.kind = 121, .value = 40, .p1 = 7, .p2 = 7, .p3 = 7, .r1 = 7, .r2 = 7, .r3 = 7},
         501,
         false},
        {"another value is not looked at",
         {.kind = 121, .value = 41, .p1 = 501, .p2 = 7, .p3 = 7, .r1 = 7, .r2 = 7, .r3 = 7},
         501,
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The match is reported twice, in the captured flag and as the answer. The true answer
        // also ends a walk at the first matching row.
        bool matched = false;
        const bool answer =
            logic::make_record_id_match(40, c.record_id, matched)(rows_.make(c.row));
        EXPECT_EQ(answer, c.matches);
        EXPECT_EQ(matched, c.matches);
    }
}

// ---- Kind 122: the cached chance of the bars

class PassiveVisitorsChanceBar : public PassiveVisitors {
protected:
    // The default AI state: every stream at the unread state.
    logic::ai_t ai_;
    // Receives the values of rows whose p1 is not 0.
    std::set<std::int32_t> first_;
    // Receives the values of rows whose p1 is 0. The rows of one value can fall into both sets,
    // because they share the roll but not p1.
    std::set<std::int32_t> second_;
};

TEST_F(PassiveVisitorsChanceBar, TwoRowsOfOneValueDrawOnce) {
    ai_.step_word = 0x0001;  // byte 0 set: a unit of side byte 0 rolls
    rows_.give(*unit_, {{.kind = 122, .value = 5, .p1 = 1, .r1 = 0.5f},
                        {.kind = 122, .value = 5, .p1 = 0, .r1 = 0.5f}});
    // A copy taken before the walk and advanced by hand. Comparing the two states afterwards
    // counts the draws, since the visitor's stream must have moved by one step and no more.
    auto expected_stream = ai_.stream[2];
    // A draw strictly below r1 succeeds. The test works out the outcome from the stream instead of
    // fixing it, so it holds for whichever way the draw falls.
    const bool succeeds = expected_stream.uniform_real() < 0.5;
    EXPECT_FALSE(unit_->any_passive(122, logic::make_chance_bar(*unit_, ai_, first_, second_)));
    EXPECT_EQ(ai_.stream[2], expected_stream) << "one draw for both rows";
    // The outcome is cached under the row's value as 1 or 0, and failures are stored too. Without
    // the stored 0, a failed first row would make the second one draw again.
    EXPECT_EQ(ai_.id_map, (std::map<std::int32_t, std::int32_t>{{5, succeeds ? 1 : 0}}));
    // Both rows share the one result: on success the first row (p1 1) goes
    // into the first set, the second (p1 0) into the second.
    EXPECT_EQ(first_, succeeds ? std::set<std::int32_t>{5} : std::set<std::int32_t>{});
    EXPECT_EQ(second_, succeeds ? std::set<std::int32_t>{5} : std::set<std::int32_t>{});
}

TEST_F(PassiveVisitorsChanceBar, RowsCountWithoutADrawWhenTheOutcomeIsFixed) {
    // The cases follow the order of the decisions. A clear roll flag counts the row before r1 is
    // read, so even r1 0 counts; next a cached outcome wins over r1, so 0.99 fails and 0.01
    // passes; last, r1 of 1 or more passes and r1 of 0 or NaN fails.
    struct case_t {
        const char* name;
        std::uint32_t step_word;
        // Chooses the byte of `step_word` that holds the roll flag: side byte 0 reads the low byte
        // (0x0001) and side byte 1 the next one (0x0100).
        std::uint8_t ally;
        std::map<std::int32_t, std::int32_t> cached;
        float r1;
        bool counts;
    };
    const case_t cases[] = {
        {"roll flag clear", 0x0000, 0, {}, 0.25f, true},
        {"roll flag clear, r1 0", 0x0000, 0, {}, 0.0f, true},
        {"the other side's flag only", 0x0100, 0, {}, 0.25f, true},
        {"player side reads byte 1, clear", 0x0001, 1, {}, 0.25f, true},
        {"r1 1.0", 0x0001, 0, {}, 1.0f, true},
        {"r1 0.0", 0x0001, 0, {}, 0.0f, false},
        {"r1 NaN", 0x0001, 0, {}, kNaN, false},
        {"cached failure", 0x0001, 0, {{9, 0}}, 0.99f, false},
        {"cached success", 0x0001, 0, {{9, 1}}, 0.01f, true},
        {"player side with byte 1 set, r1 1.0", 0x0100, 1, {}, 1.0f, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, since the visitor writes outcomes into `id_map` and a
        // cached 9 would decide the cases that follow.
        logic::ai_t ai;
        ai.step_word = c.step_word;
        ai.id_map = c.cached;
        // The unit is shared by all the cases, so the side byte has to be written every time, also
        // when it is 0.
        unit_->side.ally = c.ally;
        const auto stream_before = ai.stream[2];
        std::set<std::int32_t> first;
        std::set<std::int32_t> second;
        // A p1 of 3 goes into the first set like a p1 of 1: the rule asks whether it is 0 and not
        // for one particular value.
        const info::passiveinf_t& row = rows_.make({.kind = 122, .value = 9, .p1 = 3, .r1 = c.r1});
        EXPECT_FALSE(logic::make_chance_bar(*unit_, ai, first, second)(row));
        EXPECT_EQ(ai.stream[2], stream_before) << "no draw";
        EXPECT_EQ(first, c.counts ? std::set<std::int32_t>{9} : std::set<std::int32_t>{});
        EXPECT_TRUE(second.empty());
    }
}

TEST_F(PassiveVisitorsChanceBar, APlayerSideUnitRollsOnByteOne) {
    unit_->side.ally = 1;
    ai_.step_word = 0x0100;
    // The player side draws from the same stream, index 2, as the other side; only the flag byte
    // differs.
    auto expected_stream = ai_.stream[2];
    const bool succeeds = expected_stream.uniform_real() < 0.5;
    // The row leaves p1 out, and its value lands in the second set, as with p1 0.
    const info::passiveinf_t& row = rows_.make({.kind = 122, .value = 4, .r1 = 0.5f});
    logic::make_chance_bar(*unit_, ai_, first_, second_)(row);
    EXPECT_EQ(ai_.stream[2], expected_stream);
    EXPECT_EQ(second_, succeeds ? std::set<std::int32_t>{4} : std::set<std::int32_t>{});
    EXPECT_EQ(ai_.id_map.at(4), succeeds ? 1 : 0);
}

// ---- Kinds 112 and 169: the act's motion

TEST_F(PassiveVisitors, KindOneTwelveStopsAndKindOneSixtyNineFollowsItsMotion) {
    const std::int32_t use_id = 0x21000007;
    // The action carries the skill with `use_id`, and the same id is handed to the motion visitor,
    // which compares it with each row's value.
    act::action_t action(*unit_, skill_with(use_id), {});
    // The order of the rows is the test. The first kind-112 row names another skill and is passed
    // over, the second sets motion 300 and ends the walk, and the kind-169 rows are placed so that
    // one link lies before the match and one after it.
    rows_.give(*unit_, {{.kind = 112, .value = 0x21000001, .p1 = 100},
                        {.kind = 112, .value = use_id, .p1 = 300},
                        {.kind = 112, .value = use_id, .p1 = 400},
                        {.kind = 169, .value = 400, .p1 = 600},
                        {.kind = 169, .value = 300, .p1 = 500},
                        {.kind = 169, .value = 500, .p1 = 700}});
    EXPECT_TRUE(unit_->any_passive(112, logic::make_motion_select(action, use_id)));
    EXPECT_EQ(action.motion_id, 300) << "the second matching row is never seen";
    // 400 -> 600 does not match 300; 300 -> 500 matches and stops, so 500 ->
    // 700 is not reached in the same walk.
    EXPECT_TRUE(unit_->any_passive(169, logic::make_motion_follow(action)));
    EXPECT_EQ(action.motion_id, 500);
    // No row has value 1, so the walk runs to its end, answers false and leaves the motion as it
    // was. One walk follows at most one link.
    action.motion_id = 1;
    EXPECT_FALSE(unit_->any_passive(169, logic::make_motion_follow(action)));
    EXPECT_EQ(action.motion_id, 1);
}

// ---- Kind 126: the skill range map

const info::skillinf_t kSkillA = skill_with(0x21000010);
// These records live at file scope because the range map is keyed by their addresses. The expected
// maps name the same objects that the lookup returns, so a copy with an equal id would not match.
const info::skillinf_t kSkillB = skill_with(0x21000011);

// Stands in for the table lookup and returns the addresses of the two records above. The null for
// any other id is what makes the collector pass over a column such as 12345.
const info::skillinf_t* find_test_skill(std::int32_t id) {
    if (id == kSkillA.id()) {
        return &kSkillA;
    }
    if (id == kSkillB.id()) {
        return &kSkillB;
    }
    return nullptr;
}

TEST_F(PassiveVisitors, KindOneTwentySixKeepsTheLargerSignedHalf) {
    // The value packs two halves: the upper 16 bits are the class and the lower 16 the signed
    // range. 0x0003FFFF is class 3 with range -1, which loses to 0x7FFF in either order. The class
    // is not signed, so 0xFFFF0001 gives class 0xFFFF with range 1.
    struct case_t {
        const char* name;
        // One visitor takes these in turn, so a later row meets the ranges left by the earlier
        // ones. An unset parameter ends its row: with p2 unset, the skill in p3 is not read.
        std::vector<passive_row_t> rows;
        logic::skill_range_map_t expected;
    };
    const std::int32_t a = kSkillA.id();
    const std::int32_t b = kSkillB.id();
    const case_t cases[] = {
        {"0x7FFF over 0xFFFF (-1)",
         {{.kind = 126, .value = 0x0003FFFF, .p1 = a, .p2 = unset_int},
          {.kind = 126, .value = 0x00037FFF, .p1 = a, .p2 = unset_int}},
         {{3, {{&kSkillA, 0x7FFF}}}}},
        {"0x7FFF stays over a later 0xFFFF",
         {{.kind = 126, .value = 0x00037FFF, .p1 = a, .p2 = unset_int},
          {.kind = 126, .value = 0x0003FFFF, .p1 = a, .p2 = unset_int}},
         {{3, {{&kSkillA, 0x7FFF}}}}},
        {"an unset p2 ends the row",
         {{.kind = 126, .value = 0x00050002, .p1 = a, .p2 = unset_int, .p3 = b}},
         {{5, {{&kSkillA, 2}}}}},
        {"a p that names no skill is passed over",
         {{.kind = 126,
           .value = static_cast<std::int32_t>(0xFFFF0001u),
           .p1 = 12345,
           .p2 = b,
           .p3 = unset_int}},
         {{0xFFFF, {{&kSkillB, 1}}}}},
        {"classes apart, one skill in both",
         {{.kind = 126, .value = 0x00010004, .p1 = a, .p2 = b, .p3 = unset_int},
          {.kind = 126, .value = 0x00020008, .p1 = a, .p2 = unset_int}},
         {{1, {{&kSkillA, 4}, {&kSkillB, 4}}}, {2, {{&kSkillA, 8}}}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        logic::skill_range_map_t ranges;
        // Made once for each case, because the collector keeps its results in the captured map and
        // larger values must win across rows.
        const auto visitor = logic::make_skill_range_collector(ranges, find_test_skill);
        for (const passive_row_t& row : c.rows) {
            EXPECT_FALSE(visitor(rows_.make(row)));
        }
        EXPECT_EQ(ranges, c.expected);
    }
}

// ---- Kind 140 and the rate extractors

TEST_F(PassiveVisitors, KindOneFortyCollectsByTheChosenColumn) {
    // Columns 0, 1 and 2 stand for r1, r2 and r3. The unchosen rates often say the opposite of the
    // chosen one, so reading the wrong column changes the outcome.
    struct case_t {
        std::int32_t column;
        float r1, r2, r3;
        // -1: decided by one draw below the rate; 0 never; 1 always.
        int outcome;
        // True only for a rate strictly between 0 and 1. A rate of 1 or more, 0 or less, or NaN
        // settles the outcome, and the generator must not move then.
        bool draws;
    };
    const case_t cases[] = {
        {0, 1.0f, 0.0f, 0.0f, 1, false},  {1, 0.0f, 1.0f, 0.0f, 1, false},
        {2, 0.0f, 0.0f, 1.5f, 1, false},  {0, 0.0f, 1.0f, 1.0f, 0, false},
        {1, 1.0f, -0.5f, 1.0f, 0, false}, {2, 1.0f, 1.0f, kNaN, 0, false},
        {3, 1.0f, 1.0f, 1.0f, 0, false},  // no such column
        {1, 0.0f, 0.5f, 0.0f, -1, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "column " << c.column << " rates " << c.r1 << ", " << c.r2 << ", " << c.r3);
        // A fixed seed makes each case repeatable, and a new generator for each keeps a draw in
        // one case from shifting the next.
        tavrin::Xorshift::xorshift_t<64> generator(0x1234567890ABCDEFull);
        auto expected_generator = generator;
        bool collects = c.outcome == 1;
        if (c.draws) {
            collects = expected_generator.uniform_real() < 0.5;
        }
        std::vector<const info::passiveinf_t*> collected;
        const info::passiveinf_t& row =
            rows_.make({.kind = 140, .value = 77, .r1 = c.r1, .r2 = c.r2, .r3 = c.r3});
        EXPECT_FALSE(logic::make_column_chance_collector(collected, c.column, generator)(row));
        // For fixed outcomes the copy was not advanced, so equality means no draw; for the 0.5
        // case it was advanced once, so equality means exactly one.
        EXPECT_EQ(generator, expected_generator);
        EXPECT_EQ(collected.size(), collects ? 1u : 0u);
    }
}

TEST_F(PassiveVisitors, KindOneFiftyFourTakesTheRatesItsModeBitsName) {
    // Mode bit 0 offers r1 and bit 1 offers r2, and the larger of those offered wins over a floor
    // of 0. Mode 0x03 with 0.3 and 0.6 gives 0.6, while -1.0 and -2.0 give 0. Mode 0x04 selects
    // neither column and gives 0.
    struct case_t {
        std::uint8_t mode;
        float r1, r2;
        float rate;
    };
    const case_t cases[] = {
        {0x00, 0.3f, 0.6f, 0.0f}, {0x01, 0.3f, 0.6f, 0.3f}, {0x02, 0.3f, 0.6f, 0.6f},
        {0x03, 0.3f, 0.6f, 0.6f}, {0x03, 0.7f, 0.6f, 0.7f}, {0x03, -1.0f, -2.0f, 0.0f},
        {0x01, kNaN, 0.6f, 0.0f}, {0x04, 0.3f, 0.6f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " r1 " << c.r1);
        const info::passiveinf_t& row = rows_.make({.kind = 154, .r1 = c.r1, .r2 = c.r2});
        // Exact comparison is right here, because the rate is one of the row's own floats or 0 and
        // has been through no arithmetic.
        EXPECT_EQ(logic::make_mode_rate(c.mode)(row), c.rate);
        // Kind 105 adds the same rate.
        double sum = 1.0;
        // The sum starts at 1.0 so that a visitor which overwrote it would be caught. It must also
        // answer false, or a walk would miss the rows after the first.
        EXPECT_FALSE(logic::make_mode_rate_sum(c.mode, sum)(row));
        EXPECT_DOUBLE_EQ(sum, 1.0 + static_cast<double>(c.rate));
    }
    EXPECT_EQ(logic::first_rate()(rows_.make({.r1 = 0.25f, .r2 = 0.75f})), 0.25f);
}

TEST_F(PassiveVisitors, TheChanceCollectorRollsEachRowWithItsReference) {
    // The roll gets the row's link as its reference, except for the middle row: its flag 0x04
    // makes the visitor pass no reference at all.
    rows_.give(*unit_, {{.link = 11, .kind = 60, .r1 = 0.1f},
                        {.link = 12, .kind = 60, .r1 = 0.9f, .flags = 0x04},
                        {.link = 13, .kind = 60, .r1 = 0.5f}});
    std::vector<std::pair<std::optional<std::int32_t>, float>> rolls;
    std::vector<const info::passiveinf_t*> passed;
    // Replaces the random roll with a fixed threshold and records what it was asked. The chances
    // 0.9 and 0.5 pass and 0.1 does not, so the rows with links 12 and 13 are collected.
    const auto roll = [&rolls](std::optional<std::int32_t> reference, float chance) {
        rolls.emplace_back(reference, chance);
        return chance > 0.3f;
    };
    EXPECT_FALSE(
        unit_->any_passive(60, logic::make_chance_collector(passed, logic::first_rate(), roll)));
    // All three rows appear here, including the one that failed, which shows that a pass or a
    // failure does not end the walk.
    const std::vector<std::pair<std::optional<std::int32_t>, float>> expected_rolls = {
        {11, 0.1f}, {std::nullopt, 0.9f}, {13, 0.5f}};
    EXPECT_EQ(rolls, expected_rolls);
    // Fatal on a mismatch, because the next lines index both elements.
    ASSERT_EQ(passed.size(), 2u);
    // `word_2` returns the link, so the row rolled without a reference still has its own link of
    // 12.
    EXPECT_EQ(passed[0]->word_2(), 12);
    EXPECT_EQ(passed[1]->word_2(), 13);
}

// ---- Kind 127: the act's participants

TEST_F(PassiveVisitors, KindOneTwentySevenTestsTheSkillAndTheParticipants) {
    // The acting unit is an enemy (side byte 0); the act names skill 0x21000005.
    unit_->side.foe = 1;
    // The two extra units have serials of their own and differ in side: one has the ally byte set,
    // the other the foe byte, like the acting unit.
    auto player = battle_kit::make_test_unit(nullptr, 0x20000002);
    player->side.ally = 1;
    auto other_enemy = battle_kit::make_test_unit(nullptr, 0x20000003);
    other_enemy->side.foe = 1;
    struct case_t {
        const char* name;
        // Its three low bits select whom the row asks for: an enemy subject, a player subject or
        // the acting unit itself. One subject that fits a set bit is enough, and with no bit set
        // nothing can fit.
        std::int32_t value;
        std::vector<unit_ns::unit_t*> subjects;
        // Names the skill the act must carry. The last case sets all three bits and offers fitting
        // subjects, yet fails because 0x21000006 is not the act's skill.
        std::int32_t p2;
        bool answer;
    };
    const case_t cases[] = {
        {"bit 0: an enemy subject", 0x1, {other_enemy.get()}, 0x21000005, true},
        {"bit 0 without one", 0x1, {player.get()}, 0x21000005, false},
        {"bit 1: a player subject", 0x2, {player.get()}, 0x21000005, true},
        {"bit 1 without one", 0x2, {other_enemy.get(), unit_.get()}, 0x21000005, false},
        {"bit 2: the acting unit", 0x4, {player.get(), unit_.get()}, 0x21000005, true},
        {"bit 2 without it", 0x4, {player.get(), other_enemy.get()}, 0x21000005, false},
        {"no bit selects nothing", 0x0, {player.get(), unit_.get()}, 0x21000005, false},
        {"another skill", 0x7, {player.get(), unit_.get()}, 0x21000006, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Subjects are appended below, so each case needs an action that starts without any.
        act::action_t action(*unit_, skill_with(0x21000005), {});
        for (unit_ns::unit_t* subject : c.subjects) {
            action.subjects.emplace_back(*subject);
        }
        const info::passiveinf_t& row =
            rows_.make({.kind = 127, .value = c.value, .p1 = 1, .p2 = c.p2, .p3 = unset_int});
        EXPECT_EQ(logic::make_participant_test(*unit_, action)(row), c.answer);
    }
}

// ---- Plain gates of the act and the outcome

TEST_F(PassiveVisitors, ValueAndParameterGatesAnswerOnTheirColumn) {
    // Value, p1 and p2 all differ, so a gate that read the wrong column would give the wrong
    // answer. The row is of kind 139 while some gates serve other kinds: they do not look at the
    // kind, which the walk has already selected.
    const info::passiveinf_t& row = rows_.make({.kind = 139, .value = 50, .p1 = 60, .p2 = 3});
    EXPECT_TRUE(logic::make_value_test(50)(row));
    EXPECT_FALSE(logic::make_value_test(60)(row));
    EXPECT_TRUE(logic::make_first_parameter_test(60)(row));  // 116, 130
    EXPECT_FALSE(logic::make_first_parameter_test(50)(row));
    EXPECT_TRUE(logic::make_nonzero_value_test()(row));  // 136
    EXPECT_FALSE(logic::make_nonzero_value_test()(rows_.make({.kind = 136})));

    // The two override visitors store the same p1 and opposite flags: one sets the flag when p2 is
    // not 0, the other when p2 is 0. A negative p2 such as -5 counts as not 0.
    struct case_t {
        std::int32_t p2;
        bool flag_106;
        bool flag_104;
    };
    for (const case_t& c :
         {case_t{0, false, true}, case_t{1, true, false}, case_t{-5, true, false}}) {
        SCOPED_TRACE(c.p2);
        const info::passiveinf_t& outcome =
            rows_.make({.kind = 106, .value = 9, .p1 = 33, .p2 = c.p2});
        std::int32_t out = 0;
        // Starts as the opposite of the expected value, so a visitor that left the flag alone
        // would fail the check.
        bool flag = !c.flag_106;
        EXPECT_TRUE(logic::make_outcome_override(9, out, flag)(outcome));
        EXPECT_EQ(out, 33);
        EXPECT_EQ(flag, c.flag_106);
        flag = !c.flag_104;
        out = 0;
        EXPECT_TRUE(logic::make_outcome_override_cleared(9, out, flag)(outcome));
        EXPECT_EQ(out, 33);
        EXPECT_EQ(flag, c.flag_104);
        // Reset so that the two calls with id 8 can be seen to write nothing. Left at 33, the
        // value from the call before would look the same as a wrong write.
        out = 0;
        EXPECT_FALSE(logic::make_outcome_override(8, out, flag)(outcome));
        EXPECT_FALSE(logic::make_outcome_override_cleared(8, out, flag)(outcome));
        EXPECT_EQ(out, 0) << "another id leaves the captures";
    }
}

TEST_F(PassiveVisitors, ForwardersAndHandlersPassTheRowOn) {
    const info::passiveinf_t& row = rows_.make({.kind = 59, .value = 3000});
    std::vector<std::int32_t> seen;
    // Records each call and answers true only for 3000, so the test sees both that the row arrived
    // and that the forwarder returned the inner answer.
    const auto inner = [&seen](const info::passiveinf_t& r) {
        seen.push_back(r.parameter(0));
        return r.parameter(0) == 3000;
    };
    EXPECT_TRUE(logic::make_forwarder(inner)(row));
    EXPECT_FALSE(logic::make_forwarder(nullptr)(row)) << "no visitor answers false";
    // The handler returns nothing, so its wrapper answers false and the walk goes on. The sign is
    // turned around to tell this call from the forwarder's in `seen`.
    EXPECT_FALSE(logic::make_row_handler(
        [&seen](const info::passiveinf_t& r) { seen.push_back(-r.parameter(0)); })(row));
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3000, -3000}));
}

TEST_F(PassiveVisitors, TheCallerKindListTakesTheValuesOfMatchingRows) {
    rows_.give(*unit_, {{.kind = 170, .value = 4, .p1 = 2},
                        {.kind = 170, .value = 5, .p1 = 3},
                        {.kind = 170, .value = 6, .p1 = 2}});
    std::vector<std::int32_t> values;
    // Rows are chosen by p1 and their values collected in row order. The match on the first row
    // must not end the walk, or the 6 of the third would be lost.
    EXPECT_FALSE(unit_->any_passive(170, logic::make_values_for(2, values)));
    EXPECT_EQ(values, (std::vector<std::int32_t>{4, 6}));
}

// ---- The target-class test: kinds 160 and 45

TEST_F(PassiveVisitors, TheLeastTargetClassTestNeedsARecordAndMatchesItsMask) {
    // An all-zero record has none of the properties a mask can ask for, so the results below
    // depend on the mask alone.
    const info::unitinf_t record{};
    // Knows the single id 500; the null for 501 is the case of a missing record.
    const auto find = [&record](std::int32_t id) { return id == 500 ? &record : nullptr; };
    const logic::target_class_test_t test = logic::least_target_class_test(find);
    // A mask selecting nothing matches; a mask asking for a property present
    // (bit 0 with bit 1) fails on a bare record; one asking for none matches.
    EXPECT_TRUE(test(skill_with(1, 0, 0x00), 500));
    EXPECT_FALSE(test(skill_with(1, 0, 0x03), 500));
    EXPECT_TRUE(test(skill_with(1, 0, 0x02), 500));
    EXPECT_FALSE(test(skill_with(1, 0, 0x00), 501)) << "no record: no match";
    // The mask is 0, which matched above with a lookup in place. Without a lookup function no
    // record can be found, and the test answers false instead of calling it.
    EXPECT_FALSE(logic::least_target_class_test(nullptr)(skill_with(1), 500));
}

TEST_F(PassiveVisitors, KindOneSixtyExcludesFailuresAndFlaggedPasses) {
    // The test passes for the even ids.
    const logic::target_class_test_t even = [](const info::skillinf_t&, std::int32_t id) {
        return id % 2 == 0;
    };
    // The id in p1 is excluded in two cases: the value fails the class test, or it passes while
    // bit 4 is set both in the value and in byte 81 of the skill record. Either bit alone changes
    // nothing.
    struct case_t {
        std::int32_t value;
        std::uint8_t byte_81;
        bool excluded;
    };
    const case_t cases[] = {
        {3, 0x00, true},      // fails
        {4, 0x00, false},     // passes
        {0x14, 0x00, false},  // passes with value bit 4, record bit 4 clear
        {0x14, 0x10, true},   // passes with both bits 4
        {0x04, 0x10, false},  // record bit only
        {0x13, 0x10, true},   // fails anyway
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.value);
        const info::skillinf_t record = skill_with(1, c.byte_81);
        std::set<std::int32_t> excluded;
        // The answer is false for exclusions too, because a walk has to gather the excluded ids of
        // all its rows.
        EXPECT_FALSE(logic::make_class_exclusions(
            record, even, excluded)(rows_.make({.kind = 160, .value = c.value, .p1 = 90})));
        EXPECT_EQ(excluded, c.excluded ? std::set<std::int32_t>{90} : std::set<std::int32_t>{});
    }
}

TEST_F(PassiveVisitors, KindFortyFiveTestsPOneOrValueAndStopsAtAFailure) {
    const logic::target_class_test_t even = [](const info::skillinf_t&, std::int32_t id) {
        return id % 2 == 0;
    };
    const info::skillinf_t record = skill_with(1);
    // The value fails the even test and p1 passes it, so the answer alone tells which of the two
    // columns was read.
    const info::passiveinf_t& row = rows_.make({.kind = 45, .value = 3, .p1 = 4});
    bool failed = false;
    // The third argument chooses the column: false tests p1 and true tests the value. A pass
    // answers false and leaves `failed` as it was, so earlier rows cannot be undone by later ones.
    EXPECT_FALSE(logic::make_class_failure(record, even, false, failed)(row));
    EXPECT_FALSE(failed) << "p1 4 passes";
    EXPECT_TRUE(logic::make_class_failure(record, even, true, failed)(row));
    EXPECT_TRUE(failed) << "value 3 fails";
}

// ---- Presence, drop and level rules

TEST_F(PassiveVisitors, KindsSevenAndSixSplitTheSignedRates) {
    // Each sign has a larger and a smaller rate in a different order: -0.75 must replace the
    // earlier -0.25, and 0.5 must stand against the later 0.25. The NaN belongs to neither side.
    rows_.give(*unit_, {{.kind = 7, .r2 = -0.25f},
                        {.kind = 7, .r2 = 0.5f},
                        {.kind = 7, .r2 = -0.75f},
                        {.kind = 7, .r2 = 0.25f},
                        {.kind = 7, .r2 = kNaN}});
    // Both extremes start at 0, so a side without a rate of its sign reads as 0.
    float negative = 0.0f;
    float positive = 0.0f;
    EXPECT_FALSE(unit_->any_passive(7, logic::make_signed_rate_split(negative, positive)));
    EXPECT_EQ(negative, -0.75f);
    EXPECT_EQ(positive, 0.5f);

    // A row counts when p1 is unset or names the record, here 44, and its value fits the mask:
    // value 1 needs bit 0 and value 3 needs bit 1. Value 2 fits neither, so it fails even with
    // mask 0x3.
    struct case_t {
        std::int32_t value;
        std::int32_t p1;
        std::uint32_t mask;
        bool counts;
    };
    const case_t cases[] = {
        {1, unset_int, 0x1, true}, {1, 44, 0x1, true},        {1, 45, 0x1, false},
        {1, 44, 0x2, false},       {3, 44, 0x2, true},        {3, 44, 0x1, false},
        {2, 44, 0x3, false},       {3, unset_int, 0x3, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.p1 << " " << c.mask);
        float low = 0.0f;
        float high = 0.0f;
        EXPECT_FALSE(logic::make_signed_rate_split_for(44, c.mask, low, high)(
            rows_.make({.kind = 6, .value = c.value, .p1 = c.p1, .r2 = -0.5f})));
        // The row's single rate is -0.5, so it can only reach the negative side, and the positive
        // one stays 0 in every case.
        EXPECT_EQ(low, c.counts ? -0.5f : 0.0f);
        EXPECT_EQ(high, 0.0f);
    }
}

TEST_F(PassiveVisitors, KindNineteenAddsScaledAmountsOnItsChance) {
    // `any_value` lets rows with a value other than 0 count, and `scale` multiplies the rate by p2
    // percent before the chance is judged. With r2 2.0, a p2 of 50 gives a certain pass and a p2
    // of 0 gives none.
    struct case_t {
        const char* name;
        bool any_value;
        bool scale;
        passive_row_t row;
        double added;
    };
    // factor 50: an amount adds p1 x 50 / 100.
    const case_t cases[] = {
        {"rate 1.0", false, false, {.kind = 19, .value = 0, .p1 = 40, .r2 = 1.0f}, 20.0},
        {"value not 0", false, false, {.kind = 19, .value = 2, .p1 = 40, .r2 = 1.0f}, 0.0},
        {"value not 0 with the flag",
         true,
         false,
         {.kind = 19, .value = 2, .p1 = 40, .r2 = 1.0f},
         20.0},
        // 2.0 x 50% = 1.0: passes without a draw.
        {"scaled to 1.0", false, true, {.kind = 19, .p1 = 40, .p2 = 50, .r2 = 2.0f}, 20.0},
        {"scaled to 0", false, true, {.kind = 19, .p1 = 40, .p2 = 0, .r2 = 2.0f}, 0.0},
        {"rate 0", false, false, {.kind = 19, .p1 = 40, .r2 = 0.0f}, 0.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        tavrin::Xorshift::xorshift_t<64> generator(77);
        const auto before = generator;
        double sum = 1.0;
        // The second argument picks the rate column: 1 reads r2 here, and 0 reads r1 in the call
        // after the loop.
        EXPECT_FALSE(logic::make_scaled_chance_sum(c.any_value, 1, c.scale, 50.0, generator,
                                                   sum)(rows_.make(c.row)));
        EXPECT_DOUBLE_EQ(sum, 1.0 + c.added);
        EXPECT_EQ(generator, before) << "fixed outcomes draw nothing";
    }
    tavrin::Xorshift::xorshift_t<64> generator(77);
    // The drawn case: a copy is advanced once to foresee the result, and equality afterwards
    // proves a single draw. With factor 100 a pass adds 8 x 100 / 100 = 8.
    auto expected = generator;
    const bool passes = expected.uniform_real() < 0.5;
    double sum = 0.0;
    logic::make_scaled_chance_sum(false, 0, false, 100.0, generator,
                                  sum)(rows_.make({.kind = 19, .p1 = 8, .r1 = 0.5f}));
    EXPECT_EQ(generator, expected);
    EXPECT_DOUBLE_EQ(sum, passes ? 8.0 : 0.0);
}

TEST_F(PassiveVisitors, KindThreeAddsTheColumnForItsRecord) {
    // A row counts when its value is the record id 700, or when its value is unset and the flag is
    // given. A counted 0.5 lets the walk go on, while 1.0 and 2.0 answer true and end it.
    struct case_t {
        std::int32_t value;
        bool flagged;
        float r3;
        bool counts;
        bool answer;
    };
    const case_t cases[] = {
        {700, false, 0.5f, true, false},        {700, false, 1.0f, true, true},
        {701, false, 1.0f, false, false},       {unset_int, true, 2.0f, true, true},
        {unset_int, false, 2.0f, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.flagged);
        // Starts at 0 for each case, since the visitor adds to it and a remainder from the case
        // before would change the total.
        double sum = 0.0;
        // Column index 2 selects r3, the one rate the row sets.
        EXPECT_EQ(logic::make_record_rate_sum(700, c.flagged, 2, sum)(
                      rows_.make({.kind = 3, .value = c.value, .r3 = c.r3})),
                  c.answer);
        EXPECT_DOUBLE_EQ(sum, c.counts ? static_cast<double>(c.r3) : 0.0);
    }
}

TEST_F(PassiveVisitors, AccumulatorsGatherEveryRow) {
    // One table feeds six accumulators, so each must ignore what is not its own: a second record
    // id, a negative rate, a repeated value and a value of 0.
    rows_.give(*unit_, {{.kind = 111, .value = 700, .p1 = 2147483647, .r1 = 0.5f},
                        {.kind = 111, .value = 700, .p1 = 5, .r1 = 2.5f},
                        {.kind = 111, .value = 701, .p1 = 100, .r1 = -1.0f},
                        {.kind = 111, .value = 0, .r1 = 1.0f}});
    // Needs 64 bits: 2147483647 + 5 is past the largest 32-bit number. The 100 of record 701 must
    // stay out of the sum.
    std::int64_t sum = 0;
    EXPECT_FALSE(unit_->any_passive(111, logic::make_record_amount_sum(700, sum)));
    EXPECT_EQ(sum, 2147483652) << "summed past 32 bits";
    float best = 0.0f;
    EXPECT_FALSE(unit_->any_passive(111, logic::make_largest_rate(best)));
    EXPECT_EQ(best, 2.5f);
    // Starts below the smallest rate in the table, so the result has to come from a row and not
    // from the start value.
    double best_double = -10.0;
    EXPECT_FALSE(unit_->any_passive(111, logic::make_largest_rate_double(best_double)));
    EXPECT_EQ(best_double, 2.5);
    std::vector<std::int32_t> values;
    // The vector keeps duplicates and row order and leaves out the 0. The set built after it drops
    // the second 700 but keeps the 0.
    EXPECT_FALSE(unit_->any_passive(111, logic::make_nonzero_values(values)));
    EXPECT_EQ(values, (std::vector<std::int32_t>{700, 700, 701}));
    std::set<std::int32_t> value_set;
    EXPECT_FALSE(unit_->any_passive(111, logic::make_value_set_collector(value_set)));  // 141
    EXPECT_EQ(value_set, (std::set<std::int32_t>{0, 700, 701}));
    // The 5 shows that the mark is added to what the set holds. Four rows mark the same group,
    // which a set stores once.
    std::set<std::int32_t> groups{5};
    EXPECT_FALSE(unit_->any_passive(111, logic::make_event_group_mark(groups)));  // 134
    EXPECT_EQ(groups, (std::set<std::int32_t>{5, logic::event_group}));
}

TEST_F(PassiveVisitors, KindFourteenCapsTheRunningAmountInSixtyFourBits) {
    // Each row offers min(p1, p2 - running), and only a positive amount counts. In the second case
    // the first row gives min(-10, -5 + 10) = -10, so it adds nothing and the running amount is
    // still -10 when the second row comes.
    struct case_t {
        const char* name;
        std::int32_t running_from;
        std::vector<passive_row_t> rows;
        std::int32_t running, total, minimum;
    };
    // Start: running B as given, total T 0, minimum M 1000.
    const case_t cases[] = {
        // 10 (B 10); min(20, 25 - 10) = 15 (B 25); min(5, 25 - 25) = 0: none.
        {"capped by p2",
         0,
         {{.kind = 14, .value = 9, .p1 = 10, .p2 = 100},
          {.kind = 14, .value = 4, .p1 = 20, .p2 = 25},
          {.kind = 14, .value = 6, .p1 = 5, .p2 = 25}},
         25,
         25,
         4},
        // p2 - B = 2147483647 - (-10) would wrap in 32 bits; in 64 the
        // amount is p1 = 2147483647, and B = -10 + that stays in range.
        {"p2 - B past 32 bits",
         -10,
         {{.kind = 14, .value = 0, .p1 = -10, .p2 = -5},
          {.kind = 14, .value = 0, .p1 = 2147483647, .p2 = 2147483647}},
         2147483637,
         2147483647,
         0},
        // Two full amounts: the total saturates instead of wrapping.
        {"the total saturates",
         0,
         {{.kind = 14, .value = 1, .p1 = 2147483647, .p2 = 2147483647},
          {.kind = 14, .value = 1, .p1 = 2147483647, .p2 = 2147483647}},
         2147483647,
         2147483647,
         1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t running = c.running_from;
        std::int32_t total = 0;
        // Starts above all the row values, so it ends as the smallest value of a counted row: 4
        // out of 9 and 4 in the first case.
        std::int32_t minimum = 1000;
        // One visitor for all the rows of a case, as it carries the running amount between them
        // through its captured references.
        const auto visitor = logic::make_capped_amount(running, total, minimum);
        for (const passive_row_t& row : c.rows) {
            EXPECT_FALSE(visitor(rows_.make(row)));
        }
        EXPECT_EQ(running, c.running);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(minimum, c.minimum);
    }
}

TEST_F(PassiveVisitors, ConditionVisitorsApplyFoundConditionsAndReportAHold) {
    info::conditioninf_t holds{};
    holds.set_i32_at(0, 0x24000050);
    info::conditioninf_t resisted{};
    resisted.set_i32_at(0, 0x24000051);
    // Returns the addresses of the two local conditions, and null for any other id, which is the
    // case of a row naming an unknown condition.
    const auto find = [&](std::int32_t id) -> const info::conditioninf_t* {
        return id == holds.id() ? &holds : id == resisted.id() ? &resisted : nullptr;
    };
    std::vector<std::int32_t> applied;
    // Compares addresses, so only the very object that `find` returned as `holds` takes hold. The
    // other condition is recorded as applied but reported as not held.
    const auto apply = [&applied, &holds](const info::conditioninf_t& condition) {
        applied.push_back(condition.id());
        return &condition == &holds;
    };
    // A hold raises mode 0 to 2 and leaves mode 1 as it is. Without a hold the mode does not
    // change, whether the condition was resisted or not found.
    struct case_t {
        std::int32_t value;
        std::int32_t mode_before;
        bool took_hold;
        std::int32_t mode_after;
    };
    const case_t cases[] = {
        {0x24000050, 0, true, 2},
        {0x24000050, 1, true, 1},
        {0x24000051, 0, false, 0},
        {0x24000052, 0, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.value);
        applied.clear();
        const info::passiveinf_t& row = rows_.make({.kind = 120, .value = c.value});
        std::int32_t mode = c.mode_before;
        bool took = false;
        EXPECT_FALSE(logic::make_hug_condition(find, apply, mode, took)(row));
        EXPECT_EQ(took, c.took_hold);
        EXPECT_EQ(mode, c.mode_after);
        // Checked before the second visitor runs, since that one applies the condition again and
        // appends to the same list. A resisted condition still counts as applied; an unknown id
        // does not.
        EXPECT_EQ(applied.size(), find(c.value) != nullptr ? 1u : 0u);

        // A live handle for the release visitor, which must drop it when the condition takes hold
        // and keep it otherwise.
        auto handle = std::make_shared<std::int32_t>(0);
        took = false;
        EXPECT_FALSE(logic::make_condition_release(find, apply, took, handle)(row));  // 114
        EXPECT_EQ(took, c.took_hold);
        EXPECT_EQ(handle == nullptr, c.took_hold);
    }
}

TEST_F(PassiveVisitors, KindFiftyTwoAsksForValueZeroOrSomethingToDrop) {
    // Declared outside the loop because the init record of each enemy points to it.
    const info::unitinf_t record = battle_kit::unit_row({.id = 500, .bases = {10, 1, 1, 1}});
    // Value 0 answers true at once. Otherwise the unit must have something to drop: a carried item
    // while foe bit 1 is clear, or money that is both present and above 0. The foe bit does not
    // hold back money.
    struct case_t {
        const char* name;
        std::int32_t value;
        std::uint8_t foe;
        bool carries;
        bool has_money;
        std::int32_t money;
        bool answer;
    };
    const case_t cases[] = {
        {"value 0", 0, 0x02, false, false, 0, true},
        {"nothing to drop", 1, 0x01, false, false, 0, false},
        {"a carried item", 1, 0x01, true, false, 0, true},
        {"a carried item with foe bit 1", 1, 0x02, true, false, 0, false},
        {"money present and positive", 1, 0x02, false, true, 5, true},
        {"money present, 0", 1, 0x01, false, true, 0, false},
        {"money not present", 1, 0x01, false, false, 5, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        unit_ns::enemy_init_record_t init;
        init.serial = 0x20000010;
        init.record = &record;
        init.side.foe = c.foe;
        auto enemy = tavrin::battle::make_enemy_unit(init);
        unit_ns::enemy_state_t& state = enemy->change();
        if (c.carries) {
            tavrin::data::item_t item;
            item.id = 0x0B000001;
            state.carried.push_front(item);
        }
        // The amount counts only together with this flag: the last case has 5 in `money` and still
        // answers false.
        state.has_money = c.has_money;
        state.money = c.money;
        EXPECT_EQ(logic::make_enemy_carry_test(*enemy)(rows_.make({.kind = 52, .value = c.value})),
                  c.answer);
    }
}

// ---- Group rules

TEST_F(PassiveVisitors, GroupTestsReadTheUnitsGroups) {
    constexpr std::int32_t held = 0x24000060;
    constexpr std::int32_t lacked = 0x24000061;
    unit_->grant_group(held);
    // The two rules read the same columns differently. The presence test wants p1 to be its id 5,
    // and the unit's hold on the group in value to agree with p2. The sum wants the group in value
    // held, or value 0, and the group in p1 not held; it ignores p2.
    struct case_t {
        passive_row_t row;
        bool presence;  // the AI group test with id 5
        bool counts;    // passive_value's sum takes r1
    };
    const case_t cases[] = {
        {{.kind = 90, .value = lacked, .p1 = 5, .p2 = 0, .r1 = 1.0f}, true, false},
        {{.kind = 90, .value = held, .p1 = 5, .p2 = 0, .r1 = 1.0f}, false, true},
        {{.kind = 90, .value = held, .p1 = 5, .p2 = 1, .r1 = 1.0f}, true, true},
        {{.kind = 90, .value = lacked, .p1 = 5, .p2 = 1, .r1 = 1.0f}, false, false},
        {{.kind = 90, .value = held, .p1 = 6, .p2 = 1, .r1 = 1.0f}, false, true},
        {{.kind = 90, .value = 0, .p1 = 0, .r1 = 1.0f}, false, true},
        {{.kind = 90, .value = 0, .p1 = held, .r1 = 1.0f}, false, false},
        {{.kind = 90, .value = 0, .p1 = lacked, .r1 = 1.0f}, false, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.row.value << " " << c.row.p1);
        const info::passiveinf_t& row = rows_.make(c.row);
        EXPECT_EQ(logic::make_group_presence_test(5, *unit_)(row), c.presence);
        // Starts at 0.5 so that an added r1 gives 1.5 and a skipped row leaves it untouched.
        double sum = 0.5;
        EXPECT_FALSE(logic::make_group_gated_sum(*unit_, sum)(row));
        EXPECT_DOUBLE_EQ(sum, c.counts ? 1.5 : 0.5);
    }
}

TEST_F(PassiveVisitors, KindOneThirtyFiveGrantsMissingGroupsAfterTheWalk) {
    constexpr std::int32_t held = 0x24000060;
    unit_->grant_group(held);
    info::conditioninf_t new_group{};
    new_group.set_i32_at(0, 0x24000062);
    info::conditioninf_t held_group{};
    held_group.set_i32_at(0, held);
    // Knows the new group and the held one but not 0x24000063, so the fourth row cannot be
    // resolved.
    const auto find = [&](std::int32_t id) -> const info::conditioninf_t* {
        return id == new_group.id() ? &new_group : id == held ? &held_group : nullptr;
    };
    // Four rows and one expected entry: the held group, the repeat of the new one and the unknown
    // id must each be dropped, for three different reasons.
    rows_.give(*unit_, {{.kind = 135, .value = held},
                        {.kind = 135, .value = 0x24000062},
                        {.kind = 135, .value = 0x24000062},
                        {.kind = 135, .value = 0x24000063}});
    std::vector<const info::conditioninf_t*> grants;
    // The collector only lists the groups. Granting adds rows to the unit's passives, so it waits
    // until the walk over those passives has ended.
    EXPECT_FALSE(unit_->any_passive(135, logic::make_group_grant_collector(*unit_, find, grants)));
    EXPECT_EQ(grants, (std::vector<const info::conditioninf_t*>{&new_group}));
    // The group has no rows in any table here: nothing is granted.
    EXPECT_EQ(logic::grant_collected_groups(*unit_, grants), 0u);
}

TEST_F(PassiveVisitors, KindOneFortyFiveWalksKindOneFortySixForItsId) {
    // The kind-146 rows are given first and are still reached only through a kind-145 row. The row
    // with value 80 does not match and must not start the inner walk.
    rows_.give(*unit_, {{.kind = 146, .value = 1},
                        {.kind = 146, .value = 2},
                        {.kind = 145, .value = 80},
                        {.kind = 145, .value = 81}});
    std::vector<std::int32_t> seen;
    const auto inner = [&seen](const info::passiveinf_t& row) {
        seen.push_back(row.parameter(0));
        return row.parameter(0) == 2;
    };
    // The first argument is the id that a kind-145 row must have as its value. On a match the
    // visitor walks kind 146 with `inner` and passes its answer on, so the 2 that stops the inner
    // walk stops the outer one too.
    EXPECT_TRUE(unit_->any_passive(145, logic::make_party_bonus_walk(81, *unit_, inner)));
    // Each kind-146 row is seen once, so the inner walk started for value 81 alone.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));
    seen.clear();
    EXPECT_FALSE(unit_->any_passive(145, logic::make_party_bonus_walk(82, *unit_, inner)));
    EXPECT_TRUE(seen.empty());
}

// ---- Skill visitors

TEST_F(PassiveVisitors, SkillVisitorsUseOrStoreTheGrantedSkillAndStop) {
    const info::passiveinf_t& row = rows_.make({.kind = 150, .value = 3, .r2 = 0.75f});
    const info::skillinf_t skill = skill_with(0x21000020);
    // The hit support is opaque here; the visitors only hand it on.
    const auto& support = *reinterpret_cast<const logic::SUPPORT::hit_support_passive_t*>(&skill);

    logic::granted_skill_t granted;
    // The skill visitor takes four arguments: the race id, the row, the skill and the hit support.
    // It keeps the skill's address and not a copy, so the record must outlive `granted`; the rate
    // comes from r2.
    EXPECT_TRUE(logic::make_granted_skill_store(granted)(42, row, skill, support));
    EXPECT_EQ(granted.skill, &skill);
    EXPECT_EQ(granted.race, 42);
    EXPECT_EQ(granted.rate, 0.75f);

    std::vector<std::string> calls;
    EXPECT_TRUE(logic::make_triggered_use_visitor(
        [&calls](gameid::RACE_ID race, const info::skillinf_t& used) {
            calls.push_back("use " + std::to_string(race) + " " + std::to_string(used.id()));
        })(7, row, skill, support));
    EXPECT_TRUE(logic::make_skill_act_visitor(
        [&calls, &support](gameid::RACE_ID race, const info::passiveinf_t& r,
                           const info::skillinf_t& used,
                           const logic::SUPPORT::hit_support_passive_t& s) {
            // The support is compared by address, to show that the callback gets the same object
            // and not a copy.
            calls.push_back("act " + std::to_string(race) + " " + std::to_string(r.kind()) + " " +
                            std::to_string(used.id()) + (&s == &support ? " same" : " other"));
        })(8, row, skill, support));
    // 0x21000020 is 553648160 in decimal, as `to_string` writes it.
    EXPECT_EQ(calls, (std::vector<std::string>{"use 7 553648160", "act 8 150 553648160 same"}));
}

TEST_F(PassiveVisitors, GrantedSkillIdsComeFromTheKindsColumn) {
    // The column depends on the kind: 87, 116 and 130 name the skill in p1, 140 and 141 in the
    // value. Other kinds and a null row give 0, which therefore means that no skill is granted.
    struct case_t {
        std::int32_t kind;
        std::int32_t id;
    };
    const case_t cases[] = {{87, 11}, {116, 11}, {130, 11}, {140, 22}, {141, 22}, {122, 0}, {0, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(logic::granted_skill_id(&rows_.make({.kind = c.kind, .value = 22, .p1 = 11})),
                  c.id);
    }
    EXPECT_EQ(logic::granted_skill_id(nullptr), 0);
}

}  // namespace battle_passive_visitors

namespace battle_passive_visitors_tables {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;

// Its table row is of kind 25 with value 0x0002, the bit the movement seal reads, so the grant can
// be seen in the unit's behaviour.
constexpr std::int32_t granted_group = 0x24000062;
// Its row is of kind 77, the kind the dungeon bar searches for among the step passives.
constexpr std::int32_t step_carrier = 0x24000063;

// The visitors that read the game tables, on tables written into the test
// program's folder: a passive group with rows, a step passive carrier and
// a skill.
class PassiveVisitorsOnTables : public unit_data::UnitData {
protected:
    // The base class has to set up first, because the table writers below rely on it. The unit is
    // a member and is built before this runs, so the rows reach it only by a later grant.
    void SetUp() override {
        UnitData::SetUp();
        write_passives({unit_data::passive(granted_group, 25, 0x0002),
                        unit_data::passive(step_carrier, 77, 0)});
        // Only 0x21000030 is written, so its neighbour 0x21000031 is an id without a record.
        write_skills({unit_data::skill(0x21000030, 0)});
    }

    std::shared_ptr<battle_kit::test_unit_t> unit_ = battle_kit::make_test_unit(nullptr);
    battle_kit::passive_rows_t rows_;
};

TEST_F(PassiveVisitorsOnTables, KindOneThirtyFiveGrantsTheGroupsRowsAfterTheWalk) {
    info::conditioninf_t group = unit_data::condition(granted_group);
    const auto find = [&group](std::int32_t id) -> const info::conditioninf_t* {
        return id == granted_group ? &group : nullptr;
    };
    // The group is named twice to check that the list holds it once. A double entry would ask for
    // the same grant again.
    rows_.give(*unit_,
               {{.kind = 135, .value = granted_group}, {.kind = 135, .value = granted_group}});
    std::vector<const info::conditioninf_t*> grants;
    EXPECT_FALSE(unit_->any_passive(135, logic::make_group_grant_collector(*unit_, find, grants)));
    ASSERT_EQ(grants.size(), 1u) << "listed once";
    // Checked before the grant, so the kind-25 row found afterwards can only come from the group:
    // collecting alone must not grant.
    EXPECT_FALSE(unit_->has_passive(25));
    EXPECT_EQ(logic::grant_collected_groups(*unit_, grants), 1u);
    EXPECT_TRUE(unit_->has_group(granted_group));
    EXPECT_TRUE(unit_->any_passive(25, logic::make_movement_seal_test()))
        << "the group's kind-25 row now seals movement";
    // The list still names the group, but the unit now holds it. A second call therefore grants
    // nothing and adds no second set of rows.
    EXPECT_EQ(logic::grant_collected_groups(*unit_, grants), 0u) << "held already";
    // The collector appends to the vector, so the old entry must go before the next walk can show
    // that it adds none.
    grants.clear();
    EXPECT_FALSE(unit_->any_passive(135, logic::make_group_grant_collector(*unit_, find, grants)));
    EXPECT_TRUE(grants.empty()) << "a held group is not listed";
}

TEST_F(PassiveVisitorsOnTables, KindOneSixtyTwoReadsTheRowsOfTheStepPassives) {
    tavrin::data::dungeon2_state_t dungeon2;
    // A step passive that has no rows in the table must not count as holding any kind, although
    // the map is not empty.
    dungeon2.step_map[0x24000999] = {};  // a carrier without rows
    std::set<std::int32_t> barred;
    // Holds the dungeon state by reference: the carrier added to `step_map` further down is seen
    // by this same visitor, without making a new one.
    const auto visitor = logic::make_dungeon_bar(dungeon2, barred);
    visitor(rows_.make({.kind = 162, .value = 1, .p1 = 77, .p2 = 0}));
    visitor(rows_.make({.kind = 162, .value = 2, .p1 = 77, .p2 = 1}));
    EXPECT_EQ(barred, std::set<std::int32_t>{2}) << "no step row of kind 77 yet";
    dungeon2.step_map[step_carrier] = {};
    // Removes the 2 barred above; the set would otherwise still contain it and hide whether the
    // second row has stopped barring.
    barred.clear();
    visitor(rows_.make({.kind = 162, .value = 1, .p1 = 77, .p2 = 0}));
    visitor(rows_.make({.kind = 162, .value = 2, .p1 = 77, .p2 = 1}));
    // The carrier has a row of kind 77 and none of kind 78. With p2 0 the bar needs a row of the
    // kind in p1, so 3 stays out.
    visitor(rows_.make({.kind = 162, .value = 3, .p1 = 78, .p2 = 0}));
    EXPECT_EQ(barred, std::set<std::int32_t>{1});
}

TEST_F(PassiveVisitorsOnTables, TableLookupsNameSkillsAndUnitRecords) {
    logic::skill_range_map_t ranges;
    // p1 names a skill the table lacks and is passed over, and the row goes on to p2. The value
    // 0x00010005 splits into class 1 and range 5.
    logic::make_skill_range_collector(ranges, info::find_skillinf)(
        rows_.make({.kind = 126, .value = 0x00010005, .p1 = 0x21000031, .p2 = 0x21000030}));
    // Fatal on a mismatch, because `at(1)` throws when the class is missing and `begin()` must not
    // be read on an empty map.
    ASSERT_EQ(ranges.size(), 1u);
    ASSERT_EQ(ranges.at(1).size(), 1u);
    EXPECT_EQ(ranges.at(1).begin()->first->id(), 0x21000030);
    EXPECT_EQ(ranges.at(1).begin()->second, 5);
}

}  // namespace battle_passive_visitors_tables
