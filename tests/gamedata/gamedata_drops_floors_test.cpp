// The floor and difficulty records: their fields and debug names, floors by
// stage and serial, the entry and boss floors, the difficulty lookup and the
// cached current difficulty, and the floor offsets.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/common/script_variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"

namespace {

namespace info = tavrin::info;
using file_testing::FileTree;
using gamedata_test::write_table;
using info::difficultyinf_t;
using info::floorinf_t;
using info::stage_column_t;

// Records are built byte by byte and checked either through their accessors or, after being
// written as tables, through the lookups that read them back. The tables, the cached current
// difficulty and the script variable outlive a test, so the fixture clears them around each one.
// In these stage ids the low digit matches the thousands of the floor serials: floors 2001 to 2999
// go with 0x25000002.
constexpr std::int32_t stage_2 = 0x25000002;
constexpr std::int32_t stage_3 = 0x25000003;
constexpr std::int32_t stage_4 = 0x25000004;

floorinf_t make_floor(std::int32_t serial, std::int32_t stage_id, std::uint8_t type = 0,
                      std::uint16_t number = 0) {
    // Starts from zero bytes, so a field that is not set below reads as 0.
    floorinf_t f{};
    f.set_i32_at(0, serial);
    f.set_i32_at(4, serial % 1000 + 10);  // level
    f.set_i32_at(8, stage_id);
    // A number of 0 means "take it from the serial": floor 3005 gets number 5, and level 15 from
    // the line above.
    f.set_u16_at(12, number != 0 ? number : static_cast<std::uint16_t>(serial % 1000));
    f.set_u8_at(14, type);
    return f;
}

difficultyinf_t difficulty(std::int32_t id) {
    difficultyinf_t d{};
    d.set_i32_at(0, id);
    // Id -2 gives -20 and id 2 gives 20, so the amount alone shows which record a lookup found.
    d.set_i32_at(4, id * 10);  // amount floor, to tell records apart
    return d;
}

std::vector<difficultyinf_t> difficulties(const std::vector<std::int32_t>& ids) {
    std::vector<difficultyinf_t> out;
    for (const std::int32_t id : ids) {
        out.push_back(difficulty(id));
    }
    return out;
}

class FloorTables : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        // The common reset leaves the script variable alone, so it is erased here; otherwise the
        // next test would start with this test's difficulty.
        GetScriptVariableTable().erase("Difficulty");
    }
    // Drops the loaded tables, the cached current difficulty and the battle configuration. It
    // keeps the files and the script variable, which the cache test relies on when it calls this
    // halfway through.
    static void reset() {
        info::invalidate_tables();
        info::reset_current_difficultyinf();
        tavrin::config::reset();
    }

    void write_floors(const std::vector<floorinf_t>& floors) {
        write_table(tree_, "btFloorOrbelle", floors);
        // The next lookup then reads the new file, which lets one test write several tables in
        // turn.
        info::tables().floor.invalidate();
    }
    void write_difficulties(const std::vector<difficultyinf_t>& records) {
        write_table(tree_, "btDifficulty", records);
        // Only the table is dropped, not the cached current difficulty; the cache test depends on
        // that difference.
        info::tables().difficulty.invalidate();
    }

    FileTree tree_;
};

TEST(FloorRecord, FieldsSitAtTheirOffsets) {
    floorinf_t f{};
    f.set_i32_at(0, 3005);
    f.set_i32_at(4, 42);
    f.set_i32_at(8, stage_3);
    // Above 0x7FFF on purpose: the number must read as unsigned, and it must fill the low half of
    // the floor word without touching the high half.
    f.set_u16_at(12, 0xFFFE);
    f.set_u8_at(14, floorinf_t::boss);
    f.set_u8_at(15, floorinf_t::pre_boss | floorinf_t::stored_layout);
    f.set_i16_at(16, -2);
    f.set_i16_at(18, 7);
    f.set_i16_at(36, 3);
    f.set_i16_at(42, 9);
    f.set_u16_at(74, 0x1234);
    f.set_f32_at(80, 12.5f);
    // The byte 0xFF has to read as -1, so this amount is signed.
    f.set_u8_at(84, 0xFF);
    f.set_u8_at(87, 4);
    f.set_i16_at(88, -3);
    f.set_u8_at(91, 2);
    EXPECT_EQ(f.serial(), 3005);
    EXPECT_EQ(f.level(), 42);
    EXPECT_EQ(f.stage_id(), stage_3);
    EXPECT_EQ(f.floor_number(), 0xFFFE);
    EXPECT_EQ(f.type(), floorinf_t::boss);
    EXPECT_EQ(f.flags(), floorinf_t::pre_boss | floorinf_t::stored_layout);
    EXPECT_EQ(f.floor_word(), 0x2203FFFEu);
    EXPECT_EQ(f.layout_number_1(), -2);
    EXPECT_EQ(f.layout_number_2(), 7);
    // Bytes 16 to 19 as one signed value: 7 in the high half, -2 in the low.
    EXPECT_EQ(f.generator_parameter(), 0x0007FFFE);
    EXPECT_EQ(f.weapon_level_low(), 3);
    EXPECT_EQ(f.armour_level_high(), 9);
    EXPECT_EQ(f.initial_stop(1), 0x1234);
    EXPECT_EQ(f.gain_chance(1), 12.5f);
    EXPECT_EQ(f.gain_amount(), -1);
    EXPECT_EQ(f.initial_enemies_most(), 4);
    EXPECT_EQ(f.reinforcement_period(), -3);
    EXPECT_EQ(f.reinforcements_most(), 2);
}

TEST(FloorRecord, FieldNameIsReadUpToItsNulOrItsSixteenBytes) {
    floorinf_t f{};
    const std::string shorter = "CAVE";
    // Copies the four letters without a terminator; the zeroed record supplies the NUL after them.
    std::copy(shorter.begin(), shorter.end(), f.bytes + 20);
    EXPECT_EQ(f.field_name(), "CAVE");
    // A name that fills the field has no terminator; byte 36 is not part of it.
    const std::string full = "ABCDEFGHIJKLMNOP";
    std::copy(full.begin(), full.end(), f.bytes + 20);
    // Puts nonzero bytes right behind the field, so a read running past byte 35 would give a
    // longer name and fail.
    f.set_i16_at(36, 0x5151);
    EXPECT_EQ(f.field_name(), full);
}

TEST(FloorRecord, DebugNamesOfTypesAndFlags) {
    const std::vector<std::pair<std::uint8_t, std::u16string>> types = {
        {0, u"normal"}, {1, u"monster"}, {2, u"rest"}, {3, u"boss"},
        {4, u"event"},  {5, u"rescue"},  {7, u"(7)"},  {255, u"(255)"}};
    // A type without a name is shown as its number in parentheses, as 7 and 255 are.
    for (const auto& [type, name] : types) {
        EXPECT_EQ(info::floor_type_name(type), name);
    }
    // Flags 0x0B: pre_boss, last, all_last in the display order.
    EXPECT_EQ(info::floor_flag_names(0x0B),
              (std::vector<std::u16string_view>{u"pre_boss", u"last", u"all_last"}));
    // Six bits are set but five names come back, because 0x20 has none.
    EXPECT_EQ(info::floor_flag_names(0x3F),
              (std::vector<std::u16string_view>{u"no_rest", u"pre_rest", u"pre_boss", u"last",
                                                u"all_last"}));
    EXPECT_TRUE(info::floor_flag_names(0x20).empty());
}

TEST(DifficultyRecord, DefaultRecordHasUnitFactorsAndNothingElse) {
    const difficultyinf_t& d = info::default_difficultyinf();
    EXPECT_EQ(d.id(), 0);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.factor(i), 1.0f);
    }
    EXPECT_EQ(d.value_188(), 1.0f);
    // Walks the raw bytes so that a value set in a place without an accessor is noticed too.
    for (std::size_t at = 0; at < 196; ++at) {
        // Skips the four float factors at bytes 12 to 27 and the single float at 188, which hold
        // 1.0.
        if ((at >= 12 && at < 28) || (at >= 188 && at < 192)) {
            continue;
        }
        EXPECT_EQ(d.bytes[at], 0) << "byte " << at;
    }
}

TEST(DifficultyRecord, FieldsSitAtTheirOffsets) {
    difficultyinf_t d{};
    d.set_i32_at(4, 25);
    d.set_f32_at(8, 0.5f);
    // Factor 3 lies at 12 + 3 * 4 = 24.
    d.set_f32_at(24, 2.0f);
    // An entry of the bound tables takes four bytes, the bound followed by its value. Entry 5 of
    // the second table is therefore at 52 + 5 * 4 = 72, with its value at 74.
    d.set_i16_at(28, 5);
    d.set_i16_at(30, 50);
    d.set_i16_at(52 + 20, -1);
    d.set_i16_at(52 + 22, 9);
    // Item floor entries take six bytes from 76 on: a 16-bit bound and four signed offsets, one
    // per stage column. Entry 1 begins at 82, and its offset 3 is byte 82 + 2 + 3 = 87.
    d.set_i16_at(76 + 6, 8);
    d.set_u8_at(76 + 6 + 2 + 3, 0xFE);
    // The one-byte offsets are stored four to a kind, one per column: trap from 112, youkon from
    // 116, youriki from 120. Stage_08 is column 1, so its trap offset is byte 113.
    d.set_u8_at(113, 2);
    d.set_u8_at(119, 0xFD);
    d.set_u8_at(120, 4);
    // The float chances follow the same column order with four bytes each: stage_08 is column 1 at
    // 124 + 4, and stage_09 below is column 2 at 140 + 8.
    d.set_f32_at(128, 1.25f);
    d.set_f32_at(148, 0.25f);
    d.set_f32_at(168, 0.75f);
    d.set_f32_at(172, 0.125f);
    d.set_u8_at(192, difficultyinf_t::no_experience);
    EXPECT_EQ(d.amount_floor(), 25);
    EXPECT_EQ(d.amount_rate(), 0.5f);
    EXPECT_EQ(d.factor(3), 2.0f);
    EXPECT_EQ(d.bound_table_a()[0].bound, 5);
    EXPECT_EQ(d.bound_table_a()[0].value, 50);
    EXPECT_EQ(d.bound_table_b()[5].bound, -1);
    EXPECT_EQ(d.bound_table_b()[5].value, 9);
    EXPECT_EQ(d.item_floor_entry(1).bound, 8);
    EXPECT_EQ(d.item_floor_entry(1).offsets[3], -2);
    EXPECT_EQ(d.trap_floor_offset(stage_column_t::stage_08), 2);
    EXPECT_EQ(d.youkon_floor_offset(stage_column_t::stage_0a), -3);
    EXPECT_EQ(d.youriki_floor_offset(stage_column_t::normal), 4);
    EXPECT_EQ(d.reward_bonus(stage_column_t::stage_08), 1.25f);
    EXPECT_EQ(d.initial_bonus_chance_1(stage_column_t::stage_09), 0.25f);
    EXPECT_EQ(d.initial_bonus_chance_2(stage_column_t::stage_0a), 0.75f);
    EXPECT_EQ(d.enemy_item_chance(stage_column_t::normal), 0.125f);
    EXPECT_EQ(d.rule_flags(), difficultyinf_t::no_experience);
}

TEST(DifficultyRecord, StageColumns) {
    EXPECT_EQ(info::stage_column_of(0x25100008), stage_column_t::stage_08);
    EXPECT_EQ(info::stage_column_of(0x25100009), stage_column_t::stage_09);
    EXPECT_EQ(info::stage_column_of(0x2510000A), stage_column_t::stage_0a);
    // An id without a column of its own falls back to the normal one, and so does a null floor on
    // the next line.
    EXPECT_EQ(info::stage_column_of(0x2510000B), stage_column_t::normal);
    EXPECT_EQ(info::stage_column(nullptr), stage_column_t::normal);
}

TEST_F(FloorTables, FloorsByStageOrSerial) {
    // Table order is serial order: stage 2's floors begin at 2001 even though
    // the file lists 2003 first.
    write_floors({make_floor(2003, stage_2), make_floor(2001, stage_2), make_floor(2005, stage_2),
                  make_floor(3001, stage_3)});
    // Asserted first, because the next line dereferences the result.
    ASSERT_NE(info::find_floorinf_by_serial(stage_2), nullptr);
    EXPECT_EQ(info::find_floorinf_by_serial(stage_2)->serial(), 2001);
    EXPECT_EQ(info::find_floorinf_by_serial(stage_3)->serial(), 3001);
    EXPECT_EQ(info::find_floorinf_by_serial(stage_4), nullptr);
    EXPECT_EQ(info::find_floorinf_by_serial(2005)->serial(), 2005);
    // A serial has to match exactly; the gap between 2003 and 2005 is not filled by a neighbour.
    EXPECT_EQ(info::find_floorinf_by_serial(2004), nullptr);

    // Goes from the floor to its stage and on to the first floor of that stage. A stage id works
    // as well, and 0 stands for a floor or stage that is not in the table.
    EXPECT_EQ(info::entry_floor_serial(2005), 2001);
    EXPECT_EQ(info::entry_floor_serial(stage_3), 3001);
    EXPECT_EQ(info::entry_floor_serial(stage_4), 0);
    EXPECT_EQ(info::entry_floor_serial(2004), 0);
}

TEST_F(FloorTables, BossFloorIsTheFirstBossOfTheStageFromTheFloorOn) {
    // Stage 2 has two bosses, so the result depends on where the search starts, and stage 4 has
    // one right after the floors of stage 3, to catch a search that leaves the stage.
    write_floors({make_floor(2001, stage_2), make_floor(2002, stage_2, floorinf_t::rest),
                  make_floor(2004, stage_2, floorinf_t::boss),
                  make_floor(2009, stage_2, floorinf_t::boss), make_floor(3001, stage_3),
                  make_floor(3002, stage_3, floorinf_t::rest),
                  make_floor(4001, stage_4, floorinf_t::boss)});
    EXPECT_EQ(info::boss_floor_serial(2001), 2004);
    EXPECT_EQ(info::boss_floor_serial(stage_2), 2004);
    // The floor asked for counts itself: a boss floor is its own answer.
    EXPECT_EQ(info::boss_floor_serial(2009), 2009);
    // Stage 3 has no boss; stage 4's boss is not taken.
    EXPECT_EQ(info::boss_floor_serial(3001), 0);
    EXPECT_EQ(info::boss_floor_serial(stage_3), 0);
    // This serial is not in the table, so there is no stage to search.
    EXPECT_EQ(info::boss_floor_serial(3999), 0);
}

TEST_F(FloorTables, DifficultyLookupByValue) {
    struct case_t {
        std::vector<std::int32_t> ids;
        std::int32_t value;
        std::int32_t expected_amount;  // the found record's id * 10; -1: the default
    };
    // An exact id wins. Otherwise the expected results follow the sign: a negative value takes the
    // lowest id above it, or the first record if there is none; a positive value takes the highest
    // id below it, or the last record. So with {-4, 3}, -1 gives 3 and 2 gives -4, while {-4, -3}
    // with -1 gives -4 and {2, 5} with 1 gives 5. Zero without a record of its own gives the
    // default.
    const std::vector<case_t> cases = {
        {{-2, -1, 0, 1, 2}, -5, -20},
        {{-2, -1, 0, 1, 2}, -2, -20},
        {{-2, -1, 0, 1, 2}, -1, -10},
        {{-2, -1, 0, 1, 2}, 0, 0},
        {{-2, -1, 0, 1, 2}, 3, 20},
        {{-2, -1, 0, 1, 2}, 1, 10},
        {{-1, 1}, 0, -1},
        {{-4, 3}, -1, 30},
        {{-4, 3}, -9, -40},
        {{-4, 3}, 2, -40},
        {{-4, 3}, 5, 30},
        {{-4, -3}, -1, -40},
        {{2, 5}, 1, 50},
        {{}, -1, -1},
        {{}, 0, -1},
        {{}, 1, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "records " << testing::PrintToString(c.ids) << ", value " << c.value);
        write_difficulties(difficulties(c.ids));
        const difficultyinf_t* found = info::find_difficultyinf(c.value);
        ASSERT_NE(found, nullptr);
        if (c.expected_amount == -1) {
            // Compared by address, because a real record with id 0 also has the amount 0. The
            // marker -1 is free for this, as no id times ten gives it.
            EXPECT_EQ(found, &info::default_difficultyinf());
        } else {
            EXPECT_NE(found, &info::default_difficultyinf());
            EXPECT_EQ(found->amount_floor(), c.expected_amount);
        }
    }
}

TEST_F(FloorTables, CurrentDifficultyFollowsTheScriptVariable) {
    write_difficulties(difficulties({-2, -1, 0, 1, 2}));
    SetScriptVar("Difficulty", 1);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 10);
    // A changed variable gives the new record without a reset.
    SetScriptVar("Difficulty", -2);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), -20);
    GetScriptVariableTable().erase("Difficulty");
    // Without the variable the difficulty is 0, and the table has a record for that.
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 0);
}

TEST_F(FloorTables, CurrentDifficultyIsCachedUntilTheReset) {
    SetScriptVar("Difficulty", 2);
    std::vector<difficultyinf_t> records = difficulties({0, 2});
    write_difficulties(records);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 20);

    // The file changes and the table is reloaded, but the value did not
    // change: the cached record stands (and stays readable).
    records[1].set_i32_at(4, 777);
    // Replaces the table behind the cached record while the script variable keeps its value 2.
    write_difficulties(records);
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 20);

    // After the reset the record is looked up again in the file read anew.
    reset();
    // The variable still holds 2, so the same id is looked up, this time in the rewritten file.
    EXPECT_EQ(info::current_difficultyinf()->amount_floor(), 777);
}

// No difficulty file is written, so even a negative value ends at the built-in record with its
// factors of 1.0.
TEST_F(FloorTables, CurrentDifficultyWithoutATableIsTheDefault) {
    SetScriptVar("Difficulty", -3);
    const difficultyinf_t* d = info::current_difficultyinf();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->factor(0), 1.0f);
    EXPECT_EQ(d->value_188(), 1.0f);
}

TEST(ItemFloorOffset, FirstBoundAtLeastTheFloorNumber) {
    difficultyinf_t d{};
    // Entries {bound 3: +1}, {bound 8: +2}, {bound 0: ...}; the kodoku column
    // holds other offsets.
    d.set_i16_at(76, 3);
    d.set_u8_at(78, 1);
    // Byte 81 is the fourth offset of the first entry, the stage_0a column. Bytes 79 and 80 stay
    // zero, which is why stage_08 gives 0 in the cases.
    d.set_u8_at(81, 5);
    d.set_i16_at(82, 8);
    d.set_u8_at(84, 2);
    d.set_u8_at(87, 6);
    d.set_u8_at(90, 9);  // after the zero bound: never read
    struct case_t {
        std::uint16_t floor_number;
        stage_column_t column;
        std::int8_t expected;
    };
    // Floor 5 passes the bound 3 and stops at 8, which gives +2, or 6 in the stage_0a column.
    // Floor 9 passes both and reaches the zero bound, which ends the list with offset 0.
    const std::vector<case_t> cases = {
        {1, stage_column_t::normal, 1},   {3, stage_column_t::normal, 1},
        {5, stage_column_t::normal, 2},   {8, stage_column_t::normal, 2},
        {9, stage_column_t::normal, 0},   {3, stage_column_t::stage_0a, 5},
        {5, stage_column_t::stage_0a, 6}, {5, stage_column_t::stage_08, 0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(info::item_floor_offset(d, c.floor_number, c.column), c.expected)
            << "floor number " << c.floor_number;
    }
}

TEST(ItemFloorOffset, NegativeBoundMatchesEveryFloor) {
    difficultyinf_t d{};
    // A bound below zero is taken at once, so both ends of the 16-bit range, 0 and 65535, get the
    // offset -1.
    d.set_i16_at(76, -1);
    d.set_u8_at(78, 0xFF);
    EXPECT_EQ(info::item_floor_offset(d, 0, stage_column_t::normal), -1);
    EXPECT_EQ(info::item_floor_offset(d, 65535, stage_column_t::normal), -1);
    // No entry at all: offset 0.
    EXPECT_EQ(info::item_floor_offset(difficultyinf_t{}, 1, stage_column_t::normal), 0);
}

TEST_F(FloorTables, FloorOffsetStepsBackWithinTheStage) {
    struct case_t {
        std::vector<std::int32_t> serials;
        std::int32_t playing;
        std::int32_t offset;
        std::int32_t expected;  // 0: null
    };
    // The target is the playing floor plus the offset; while it is missing, the search steps back
    // toward the playing floor. From 3005 with +2, a missing 3007 gives 3006. A target in another
    // stage is not taken: 3998 with +3 gives 3999 although 4001 exists. The largest int must not
    // overflow the sum. The playing floor itself may be absent, and null comes back only if the
    // search finds nothing.
    const std::vector<case_t> cases = {
        {{3005, 3006, 3007}, 3005, 2, 3007},
        {{3005, 3006}, 3005, 2, 3006},
        {{3005}, 3005, 2, 3005},
        {{3005, 3003, 3004}, 3005, -2, 3003},
        {{3005, 3004}, 3005, -2, 3004},
        {{3005, 3007}, 3005, 0, 3005},
        {{3998, 3999, 4000, 4001}, 3998, 3, 3999},
        {{3998, 4000, 4001}, 3998, 3, 3998},
        {{3001, 2999}, 3001, -2, 3001},
        {{3005, 3100}, 3005, 127, 3100},
        {{3005, 3999}, 3005, 0x7FFFFFFF, 3999},
        {{3006}, 3005, 1, 3006},
        {{3007}, 3005, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playing << " + " << c.offset);
        std::vector<floorinf_t> floors;
        for (const std::int32_t serial : c.serials) {
            // Derives the stage from the thousands of the serial, so 3999 and 4000 fall into
            // different stages.
            floors.push_back(make_floor(serial, 0x25000000 + serial / 1000));
        }
        write_floors(floors);
        const floorinf_t* found = info::floor_at_offset(c.playing, c.offset);
        if (c.expected == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->serial(), c.expected);
        }
    }
}

TEST_F(FloorTables, ItemTrapYoukonAndYourikiFloorsUseTheStageColumn) {
    // Floor 3005 of the stage 0x25100008 (column 1), floor number 5.
    write_floors({make_floor(3005, 0x25100008), make_floor(3006, 0x25100008),
                  make_floor(3007, 0x25100008), make_floor(3004, 0x25100008)});
    difficultyinf_t d{};
    // The floor number 5 lies within the bound 10, so the first entry applies.
    d.set_i16_at(76, 10);
    d.set_u8_at(78, 0);      // normal column: 0
    d.set_u8_at(79, 2);      // column 1: +2
    d.set_u8_at(113, 1);     // trap, column 1: +1
    d.set_u8_at(117, 0xFF);  // youkon, column 1: -1
    d.set_u8_at(120, 2);     // youriki, normal column only
    // The normal column would give 3005 here, so reaching 3007 proves that the column of the stage
    // was used.
    EXPECT_EQ(info::item_floor(d, 3005)->serial(), 3007);
    EXPECT_EQ(info::trap_floor(d, 3005)->serial(), 3006);
    EXPECT_EQ(info::youkon_floor(d, 3005)->serial(), 3004);
    // Column 1 of this kind is zero, so the floor stays 3005; taking the normal column's 2 by
    // mistake would give 3007.
    EXPECT_EQ(info::youriki_floor(d, 3005)->serial(), 3005);
}

}  // namespace
