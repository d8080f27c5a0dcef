// The drop tables and the queries by game mode and difficulty: the mode
// values, the table choice, the merged step and weighted lists, the rate
// windows, the bounded lookup, the item categories and the debug names.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/common/script_variables.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace gamedata_drops_test {

namespace {

namespace info = tavrin::info;
namespace data = tavrin::data;
using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;
using gamedata_test::lines_with;
using gamedata_test::write_data;
using gamedata_test::write_table;
using info::drop_class_t;
using info::droppedinf_t;
using info::weighted_id_t;

// The high byte decides the class of an id: 0x01 a trap, 0x02 an item, 0x26, 0x29 and 0x2A the
// three object classes, and 0x00 a number. DropClasses below checks this mapping.
constexpr std::int32_t trap_a = 0x01000005;
constexpr std::int32_t trap_b = 0x01000006;
constexpr std::int32_t item_a = 0x02000010;
constexpr std::int32_t object_a = 0x26000001;
constexpr std::int32_t object_b = 0x29000002;
constexpr std::int32_t object_c = 0x2A000003;
constexpr std::int32_t number_a = 0x00000042;

// Both level bounds are inclusive, and the rates at the two ends are percentages: 100 reads back
// as a weight of 1.0.
struct window_t {
    std::int16_t from, to, rate_from, rate_to;
};

// Builds a record field by field at its byte offsets. The default windows cover only level 0 with
// rate 0, so a record made without windows can be listed at a level but has no rate at the levels
// the tests ask for.
droppedinf_t drop(std::int32_t id, std::int16_t from, std::int16_t to, std::int32_t step = 1,
                  std::uint8_t flags = droppedinf_t::modes_0_and_2, window_t w1 = {0, 0, 0, 0},
                  window_t w2 = {0, 0, 0, 0}) {
    droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_i16_at(4, from);
    r.set_i16_at(6, to);
    r.set_i32_at(8, step);
    const window_t windows[] = {w1, w2};
    for (std::size_t i = 0; i < 2; ++i) {
        // Each window takes eight bytes from offset 16 on: the second starts at 24 and its last
        // field at 30, so it ends just before the flags at 32.
        r.set_i16_at(16 + 8 * i, windows[i].from);
        r.set_i16_at(18 + 8 * i, windows[i].to);
        r.set_i16_at(20 + 8 * i, windows[i].rate_from);
        r.set_i16_at(22 + 8 * i, windows[i].rate_to);
    }
    r.set_u8_at(32, flags);
    return r;
}

// A record listed at every level of 1..99 with a rate of 100 percent there.
droppedinf_t everywhere(std::int32_t id, std::uint8_t flags = droppedinf_t::modes_0_and_2) {
    // Equal rates at both ends make the interpolation constant, so the weight is 1.0 at each level
    // and a test can look at selection alone.
    return drop(id, 1, 99, 1, flags, {1, 99, 100, 100});
}

// Fixture for the queries that depend on process-wide state: the loaded tables, the mode values,
// the battle texts and the script variable "Difficulty". It starts from mode 0 with nothing
// loaded, and tests write only the tables they need, as a table without a file counts as empty.
class DropTables : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        // Erased only here, because reset does not touch script variables and
        // TableChoiceByModeRankAndDifficulty sets this one.
        GetScriptVariableTable().erase("Difficulty");
    }
    static void reset() {
        info::invalidate_tables();
        data::reset_dungeon_mode();
        tavrin::bttext::reset();
    }

    // Invalidates after writing so that the next query loads the new records. The mode values are
    // left alone, so a test may choose a mode first and write its table afterwards.
    void write_drops(const std::string& name, const std::vector<droppedinf_t>& records) {
        write_table(tree_, name, records);
        info::invalidate_tables();
    }

    FileTree tree_;
};

// Uses a newly constructed value instead of the process-wide one, which other tests may already
// have set.
TEST(DungeonMode, StartsZeroWithTheModeNotSet) {
    const data::mode_values_t fresh;
    EXPECT_EQ(fresh.mode, 0);
    EXPECT_EQ(fresh.maze_rank, 0);
    EXPECT_EQ(fresh.maze_parameter, 0);
    EXPECT_FALSE(fresh.special_flag);
    EXPECT_FALSE(fresh.mode_set);
}

// The upper limit is 3 for each mode, but the lower limit is 0 for mode 0 and 1 for the others,
// unknown and negative modes included. Rank -2 therefore becomes 0 in mode 0 and 1 in mode 2.
TEST(DungeonMode, SetClampsTheRankByTheMode) {
    struct case_t {
        std::int32_t mode, rank, expected_rank;
    };
    const std::vector<case_t> cases = {{1, 0, 1}, {0, 7, 3}, {0, -2, 0}, {2, -2, 1}, {3, 2, 2},
                                       {1, 4, 3}, {0, 0, 0}, {5, -9, 1}, {0, 3, 3},  {-1, 0, 1}};
    for (const case_t& c : cases) {
        data::set_dungeon_mode(c.mode, c.rank, 17, true);
        const data::mode_values_t& m = data::mode_values();
        EXPECT_EQ(m.mode, c.mode);
        EXPECT_EQ(m.maze_rank, c.expected_rank) << "mode " << c.mode << " rank " << c.rank;
        EXPECT_EQ(m.maze_parameter, 17);
        EXPECT_TRUE(m.special_flag);
        EXPECT_TRUE(m.mode_set);
        EXPECT_EQ(DAT_GetMazeRank(), c.expected_rank);
        // Because of the lower limit, only mode 0 with rank 0 is not maze-like after a call to
        // set_dungeon_mode.
        EXPECT_EQ(DAT_IsMazeLike(), c.expected_rank > 0);
    }
    // The reset zeroes the values but leaves mode_set true, unlike a newly constructed
    // mode_values_t.
    data::reset_dungeon_mode();
    EXPECT_EQ(data::mode_values().mode, 0);
    EXPECT_EQ(data::mode_values().maze_rank, 0);
    EXPECT_EQ(data::mode_values().maze_parameter, 0);
    EXPECT_FALSE(data::mode_values().special_flag);
    EXPECT_TRUE(data::mode_values().mode_set);
}

// Modes 0 to 3 have fixed names; the others tried here appear as their decimal number, sign
// included.
TEST(DungeonMode, Names) {
    EXPECT_EQ(info::mode_name(0), u"Normal");
    EXPECT_EQ(info::mode_name(1), u"Kaerazu");
    EXPECT_EQ(info::mode_name(2), u"_rouge");
    EXPECT_EQ(info::mode_name(3), u"Kodoku");
    EXPECT_EQ(info::mode_name(5), u"5");
    EXPECT_EQ(info::mode_name(-1), u"-1");
}

// The dungeon table follows mode and rank: mode 1 uses kaeraz1 for rank 1 and kaeraz2 for ranks 2
// and 3, mode 3 uses kodoku1, and the other modes tried use nml_dungeon. The rank table follows
// the difficulty: 0 is normal, 1 and -1 are easy, -2 and below very easy, 2 and above nightmare.
TEST_F(DropTables, TableChoiceByModeRankAndDifficulty) {
    struct case_t {
        std::int32_t mode, rank, difficulty;
        const char* expected;
    };
    const std::vector<case_t> cases = {
        {1, 2, -3, "droppedinf_kaeraz2_t+droppedinf_veryeasy_t"},
        {1, 1, 0, "droppedinf_kaeraz1_t+droppedinf_normal_t"},
        {1, 3, 1, "droppedinf_kaeraz2_t+droppedinf_easy_t"},
        {3, 1, -1, "droppedinf_kodoku1_t+droppedinf_easy_t"},
        {3, 3, 2, "droppedinf_kodoku1_t+droppedinf_nightmare_t"},
        {0, 2, 9, "droppedinf_nml_dungeon_t+droppedinf_nightmare_t"},
        {2, 1, -2, "droppedinf_nml_dungeon_t+droppedinf_veryeasy_t"},
        {5, 1, 0, "droppedinf_nml_dungeon_t+droppedinf_normal_t"},
    };
    for (const case_t& c : cases) {
        data::set_dungeon_mode(c.mode, c.rank, 0, false);
        // BTL_GetDropInfName takes no argument and reads the difficulty from this script variable,
        // while rank_table below is given it directly.
        SetScriptVar("Difficulty", c.difficulty);
        EXPECT_EQ(BTL_GetDropInfName(), c.expected);
    }
    info::game_tables_t& t = info::tables();
    data::set_dungeon_mode(1, 2, 0, false);
    // Comparing addresses shows that the query returns the loaded table object itself and not a
    // copy with the same contents.
    EXPECT_EQ(&info::dungeon_table(), &t.dropped_kaeraz2);
    EXPECT_EQ(&info::rank_table(0), &t.dropped_normal);
    EXPECT_EQ(&info::rank_table(1), &t.dropped_easy);
    EXPECT_EQ(&info::rank_table(-1), &t.dropped_easy);
    EXPECT_EQ(&info::rank_table(-2), &t.dropped_veryeasy);
    EXPECT_EQ(&info::rank_table(2), &t.dropped_nightmare);
}

// trap_b is written before trap_a, yet the first record read is trap_a: the table is in ascending
// order of id.
TEST_F(DropTables, RangeAccessorsAndLookupsReadTheChosenTables) {
    write_drops("btDropped", {drop(trap_b, 1, 2), drop(trap_a, 1, 2)});
    write_drops("btDroppedkodoku1", {drop(item_a, 1, 2)});
    write_drops("btDroppedeasy",
                {drop(object_a, 1, 2), drop(object_b, 1, 2), drop(object_c, 1, 2)});
    EXPECT_EQ(info::dungeon_drop_count(), 2u);
    EXPECT_EQ(info::dungeon_drop_table()->id(), trap_a);
    EXPECT_EQ(info::dungeon_drop_table_end() - info::dungeon_drop_table(), 2);
    ASSERT_NE(info::find_dungeon_drop(trap_b), nullptr);
    EXPECT_EQ(info::find_dungeon_drop(item_a), nullptr);
    EXPECT_EQ(info::rank_drop_count(1), 3u);
    EXPECT_EQ(info::rank_drop_count(-1), 3u);
    // No normal table was written, so the count is 0 and not an error.
    EXPECT_EQ(info::rank_drop_count(0), 0u);
    EXPECT_EQ(info::rank_drop_table_end(-1) - info::rank_drop_table(-1), 3);
    EXPECT_NE(info::find_rank_drop(object_b, 1), nullptr);
    EXPECT_EQ(info::find_rank_drop(object_b, 0), nullptr);
    // The table is chosen on each call, so changing the mode is enough and nothing needs
    // invalidating. The same lookup of item_a that failed above now succeeds.
    data::set_dungeon_mode(3, 2, 0, false);
    EXPECT_EQ(info::dungeon_drop_count(), 1u);
    EXPECT_NE(info::find_dungeon_drop(item_a), nullptr);
}

// Trying each id against all six classes shows that it belongs to exactly one. Items are the
// catch-all: a positive high byte that is neither the trap's nor one of the objects' counts as an
// item, such as 0x08 or 0x7F.
TEST(DropClasses, ByTheHighByte) {
    struct case_t {
        std::int32_t id;
        drop_class_t expected;
    };
    const std::vector<case_t> cases = {
        {trap_a, drop_class_t::traps},       {object_a, drop_class_t::objects_a},
        {object_b, drop_class_t::objects_b}, {object_c, drop_class_t::objects_c},
        {item_a, drop_class_t::items},       {0x08000001, drop_class_t::items},
        {0x21000001, drop_class_t::items},   {0x7F000000, drop_class_t::items},
        {number_a, drop_class_t::numbers},   {0x00FFFFFF, drop_class_t::numbers},
        {0, drop_class_t::numbers},
    };
    const drop_class_t all[] = {drop_class_t::traps,     drop_class_t::objects_a,
                                drop_class_t::objects_b, drop_class_t::objects_c,
                                drop_class_t::items,     drop_class_t::numbers};
    for (const case_t& c : cases) {
        for (const drop_class_t k : all) {
            EXPECT_EQ(info::is_of_class(c.id, k), k == c.expected)
                << std::hex << c.id << " class " << static_cast<int>(k);
        }
    }
    // A negative id is of no class.
    for (const drop_class_t k : all) {
        EXPECT_FALSE(info::is_of_class(static_cast<std::int32_t>(0x82000000), k));
    }
    // Only the sign of the argument matters: zero, negative and positive select the object classes
    // a, b and c.
    EXPECT_EQ(info::object_class(0), drop_class_t::objects_a);
    EXPECT_EQ(info::object_class(-4), drop_class_t::objects_b);
    EXPECT_EQ(info::object_class(9), drop_class_t::objects_c);
}

// At level 15 the first window gives 100 + (200 - 100) * 5 / 10 = 150 percent, so 1.5. The windows
// overlap from 15 to 20 and the first one wins, which is why level 20 yields 2.0; the 4.0 of the
// second starts at 21. Outside both the rate is 0.
TEST(DropRecord, RateInterpolatesInTheFirstWindowHoldingTheLevel) {
    const droppedinf_t r = drop(trap_a, 1, 99, 1, 1, {10, 20, 100, 200}, {15, 30, 400, 400});
    struct case_t {
        std::int32_t level;
        double expected;
    };
    const std::vector<case_t> cases = {{10, 1.0}, {15, 1.5}, {20, 2.0}, {21, 4.0},
                                       {30, 4.0}, {9, 0.0},  {31, 0.0}};
    for (const case_t& c : cases) {
        EXPECT_DOUBLE_EQ(info::interpolated_rate(r, c.level), c.expected) << "level " << c.level;
    }
    // A window with from = to gives the rate at to; a negative rate gives 0.
    EXPECT_DOUBLE_EQ(info::interpolated_rate(drop(trap_a, 1, 9, 1, 1, {7, 7, 50, 80}), 7), 0.8);
    // Halfway from -50 to -10 is -30 percent, which comes out as 0 so that no negative weight can
    // reach a list.
    EXPECT_DOUBLE_EQ(info::interpolated_rate(drop(trap_a, 1, 9, 1, 1, {1, 9, -50, -10}), 5), 0.0);
}

// A record is listed at from, from + step and so on, as long as the level does not exceed to: 2 to
// 9 by 3 gives 2, 5 and 8. A window with from above to lists nothing, and a negative step counts
// by its size.
TEST(DropRecord, ListedAtEveryStepOfItsWindow) {
    struct case_t {
        droppedinf_t record;
        std::vector<std::int32_t> levels;  // the levels of 0..20 it is listed at
    };
    const std::vector<case_t> cases = {
        {drop(trap_a, 3, 11, 4), {3, 7, 11}},
        {drop(trap_a, 5, 5, 1), {5}},
        {drop(trap_a, 2, 9, 3), {2, 5, 8}},
        {drop(trap_a, 4, 2, 1), {}},
        // Step 0 would divide by zero: listed at its first level only.
        {drop(trap_a, 6, 12, 0), {6}},
        {drop(trap_a, 3, 9, -3), {3, 6, 9}},
    };
    for (const case_t& c : cases) {
        std::vector<std::int32_t> listed;
        // The scan runs past both ends of the windows, so a level listed outside them would show
        // up too.
        for (std::int32_t level = 0; level <= 20; ++level) {
            if (info::listed_at(c.record, level)) {
                listed.push_back(level);
            }
        }
        EXPECT_EQ(listed, c.levels)
            << "from " << c.record.from() << " to " << c.record.to() << " step " << c.record.step();
    }
}

// Both tables hold trap_a. At level 5 the rank record supplies the weight, 0.5, in place of the
// 1.0 in the dungeon table. Hiding goes by id and not by level, so at level 6, outside the rank
// record's window, trap_a vanishes although its dungeon record covers that level.
TEST_F(DropTables, RankRecordHidesTheDungeonRecordOfItsId) {
    write_drops("btDroppednormal",
                {drop(trap_a, 5, 5, 1, droppedinf_t::modes_0_and_2, {5, 5, 50, 50})});
    write_drops("btDropped", {drop(trap_a, 1, 9, 1, 0, {1, 9, 100, 100}), everywhere(trap_b, 0)});
    EXPECT_EQ(info::rank_drops(0, 5), (std::vector<std::int32_t>{trap_a, trap_b}));
    // At level 6 the rank record adds nothing and still hides the dungeon one.
    EXPECT_EQ(info::rank_drops(0, 6), (std::vector<std::int32_t>{trap_b}));
    EXPECT_EQ(info::floor_drop_list_ex(0, 5).entries,
              (std::vector<weighted_id_t>{{0.5, trap_a}, {1.0, trap_b}}));
    EXPECT_EQ(info::floor_drop_list_ex(0, 6).entries, (std::vector<weighted_id_t>{{1.0, trap_b}}));
    EXPECT_DOUBLE_EQ(info::floor_drop_list_ex(0, 6).total, 1.0);
}

// The mode flags are checked before the hiding: a rank record that is not for the current mode is
// treated as if it were absent.
TEST_F(DropTables, RankRecordThatTakesNoPartHidesNothing) {
    // The rank record is for mode 1 only; in mode 0 the dungeon record of
    // its id is listed.
    write_drops("btDroppednormal", {drop(trap_a, 5, 5, 1, droppedinf_t::mode_1_rank_1)});
    write_drops("btDropped", {drop(trap_a, 1, 9, 1, 0)});
    EXPECT_EQ(info::rank_drops(0, 6), (std::vector<std::int32_t>{trap_a}));
    // Now the flag matches, so the same rank record takes part. It hides the dungeon record at
    // level 6 and is listed itself at level 5. The dungeon record has to be written again because
    // mode 1 with rank 1 reads another table.
    data::set_dungeon_mode(1, 1, 0, false);
    write_drops("btDroppedkaeraz1", {drop(trap_a, 1, 9, 1, 0)});
    EXPECT_TRUE(info::rank_drops(0, 6).empty());
    EXPECT_EQ(info::rank_drops(0, 5), (std::vector<std::int32_t>{trap_a}));
}

// Modes 0 and 2 share one flag whatever the rank, mode 1 has one flag for rank 1 and another for
// ranks 2 and 3, and mode 3 has a single one. Mode 5 matches no flag, so only its dungeon record
// remains.
TEST_F(DropTables, RankRecordsAreFilteredByTheModeFlags) {
    const std::uint8_t flag_0_2 = droppedinf_t::modes_0_and_2;
    const std::uint8_t flag_1_1 = droppedinf_t::mode_1_rank_1;
    const std::uint8_t flag_1_23 = droppedinf_t::mode_1_rank_2_3;
    const std::uint8_t flag_3 = droppedinf_t::mode_3_rank_1_3;
    // One trap per flag in the rank table; a dungeon trap of each mode table.
    write_drops("btDroppedeasy",
                {everywhere(0x01000001, flag_0_2), everywhere(0x01000002, flag_1_1),
                 everywhere(0x01000003, flag_1_23), everywhere(0x01000004, flag_3)});
    // The dungeon records carry no flag at all and are still expected in the results: the flags
    // filter the rank table only.
    write_drops("btDropped", {everywhere(0x01000010, 0)});
    write_drops("btDroppedkaeraz1", {everywhere(0x01000011, 0)});
    write_drops("btDroppedkaeraz2", {everywhere(0x01000012, 0)});
    write_drops("btDroppedkodoku1", {everywhere(0x01000013, 0)});
    struct case_t {
        std::int32_t mode, rank;
        std::vector<std::int32_t> expected;
    };
    const std::vector<case_t> cases = {
        {0, 0, {0x01000001, 0x01000010}},
        {2, 3, {0x01000001, 0x01000010}},
        {1, 1, {0x01000002, 0x01000011}},
        {1, 2, {0x01000003, 0x01000012}},
        {1, 3, {0x01000003, 0x01000012}},
        {3, 2, {0x01000004, 0x01000013}},
        {5, 1, {0x01000010}},
    };
    for (const case_t& c : cases) {
        data::set_dungeon_mode(c.mode, c.rank, 0, false);
        EXPECT_EQ(info::rank_drops(1, 4), c.expected) << "mode " << c.mode << " rank " << c.rank;
        EXPECT_EQ(info::rank_drops(-1, 4), c.expected) << "difficulty -1 and 1 share a table";
    }
}

// Flags 0xFF would let the record through in each mode, so only the rank can keep it out.
TEST_F(DropTables, RankOutsideOneToThreeLetsNoRankRecordTakePart) {
    // Mode values as a saved game may hold them: mode 1 and 3 with rank 0.
    write_drops("btDroppednormal", {everywhere(trap_a, 0xFF)});
    write_drops("btDropped", {everywhere(trap_b, 0)});
    // Written straight into the process data, because set_dungeon_mode would raise rank 0 to 1 and
    // lower rank 4 to 3. That trap_b is listed also shows that the dungeon choice falls back to
    // btDropped for these ranks.
    data::process_data().mode_values.mode = 3;
    data::process_data().mode_values.maze_rank = 0;
    EXPECT_EQ(info::rank_drops(0, 4), (std::vector<std::int32_t>{trap_b}));
    data::process_data().mode_values.mode = 1;
    data::process_data().mode_values.maze_rank = 4;
    EXPECT_EQ(info::rank_drops(0, 4), (std::vector<std::int32_t>{trap_b}));
}

// One record of each class lies across the two tables, so each query has to merge both and then
// keep its own class. item_drops finds one item in each table.
TEST_F(DropTables, EachQueryListsItsOwnClass) {
    write_drops("btDroppednightmare", {everywhere(object_a), everywhere(item_a)});
    write_drops("btDropped",
                {everywhere(trap_a, 0), everywhere(object_b, 0), everywhere(object_c, 0),
                 everywhere(number_a, 0), everywhere(0x21000001, 0)});
    // Difficulty 2 selects btDroppednightmare, the rank table written above.
    const std::int32_t d = 2;
    EXPECT_EQ(info::rank_drops(d, 3), (std::vector<std::int32_t>{trap_a}));
    EXPECT_EQ(info::drops_by_sign(0, d, 3), (std::vector<std::int32_t>{object_a}));
    EXPECT_EQ(info::drops_by_sign(-1, d, 3), (std::vector<std::int32_t>{object_b}));
    EXPECT_EQ(info::drops_by_sign(1, d, 3), (std::vector<std::int32_t>{object_c}));
    EXPECT_EQ(info::item_drops(d, 3), (std::vector<std::int32_t>{item_a, 0x21000001}));
    EXPECT_EQ(info::number_drops(d, 3), (std::vector<std::int32_t>{number_a}));
    // floor_drop_list gives the items with their weights, whereas floor_drop_list_ex in the other
    // tests gives the traps.
    EXPECT_EQ(info::floor_drop_list(d, 3).entries,
              (std::vector<weighted_id_t>{{1.0, item_a}, {1.0, 0x21000001}}));
    EXPECT_DOUBLE_EQ(info::floor_drop_list(d, 3).total, 2.0);
    EXPECT_EQ(info::number_drop_list(d, 3).entries, (std::vector<weighted_id_t>{{1.0, number_a}}));
    // merged_drops is the weighted counterpart of drops_by_sign and likewise looks only at the
    // sign: -5 and 5 select the same classes as -1 and 1.
    EXPECT_EQ(info::merged_drops(0, d, 3).entries, (std::vector<weighted_id_t>{{1.0, object_a}}));
    EXPECT_EQ(info::merged_drops(-5, d, 3).entries, (std::vector<weighted_id_t>{{1.0, object_b}}));
    EXPECT_EQ(info::merged_drops(5, d, 3).entries, (std::vector<weighted_id_t>{{1.0, object_c}}));
}

// Being listed and having a rate are separate conditions. Both traps are listed at level 15, but
// trap_b has no window for it. At level 25 trap_a is still listed while its window ended at 20, so
// the list is empty and the total 0.
TEST_F(DropTables, WeightedListLeavesOutRecordsWithoutARate) {
    write_drops("btDropped",
                {drop(trap_a, 1, 99, 1, 0, {10, 20, 100, 200}), drop(trap_b, 1, 99, 1, 0)});
    const info::weighted_ids_t at_15 = info::floor_drop_list_ex(0, 15);
    EXPECT_EQ(at_15.entries, (std::vector<weighted_id_t>{{1.5, trap_a}}));
    EXPECT_DOUBLE_EQ(at_15.total, 1.5);
    EXPECT_TRUE(info::floor_drop_list_ex(0, 25).entries.empty());
    EXPECT_EQ(info::floor_drop_list_ex(0, 25).total, 0.0);
}

// Two records have step 0 and three queries run, yet only one line is logged, because the warning
// belongs to the load of the table and not to a query.
TEST_F(DropTables, StepZeroRecordIsListedAtItsFirstLevelAndLoggedOncePerLoad) {
    LogLines log;
    write_drops("btDropped", {drop(trap_a, 4, 9, 0), drop(trap_b, 2, 8, 0), everywhere(item_a)});
    EXPECT_EQ(info::rank_drops(0, 4), (std::vector<std::int32_t>{trap_a}));
    EXPECT_EQ(info::rank_drops(0, 2), (std::vector<std::int32_t>{trap_b}));
    // Level 5 lies inside the windows of both traps, but with step 0 neither is listed past its
    // first level. item_a has the right level but the wrong class.
    EXPECT_TRUE(info::rank_drops(0, 5).empty());
    std::vector<std::string> lines = lines_with(log, "step 0");
    // Ends the test if the count is off, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("gamedata/drops("), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("): warning: btDropped 2 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("0x01000005"), std::string::npos) << lines[0];
    // The next load logs again.
    info::invalidate_tables();
    (void)info::rank_drops(0, 4);
    EXPECT_EQ(lines_with(log, "step 0").size(), 2u);
}

// Key 4 is above 3, so the next bound, 8, applies and gives 80. The pair with bound 0 ends the
// table: key 9 would fit under 20, but that pair stands behind the zero and is not reached, so the
// default comes back.
TEST(BoundedValue, FirstBoundAtLeastTheKey) {
    const std::vector<info::bound_value_t> table = {{3, 30}, {8, 80}, {0, 99}, {20, 200}};
    struct case_t {
        std::int32_t key, expected;
    };
    const std::vector<case_t> cases = {{-5, 30}, {3, 30}, {4, 80}, {8, 80}, {9, -1}, {25, -1}};
    for (const case_t& c : cases) {
        EXPECT_EQ(info::bounded_value_at(c.key, table, -1), c.expected) << "key " << c.key;
    }
    // Only six pairs are read.
    const std::vector<info::bound_value_t> seven = {{1, 1}, {1, 1}, {1, 1}, {1, 1},
                                                    {1, 1}, {1, 1}, {50, 7}};
    // The only bound that would hold 40 is the seventh pair, so a lookup that read past the sixth
    // would give 7.
    EXPECT_EQ(info::bounded_value_at(40, seven, -1), -1);
    EXPECT_EQ(info::bounded_value_at(1, {}, 4), 4);
}

// The kind decides first. Kinds 6, 8 and 9 have a fixed category, so 8 gives 7 even with an
// appearance that gives 1 under kind 10. Kind 7 goes by the class bits, where 0x04 comes before
// 0x10, so 0x14 gives 3. Kinds 10 and 11 go by the appearance. What matches nothing falls to 13,
// such as 0x21000025, just past 0x21000024 with its category 5.
TEST(ItemCategory, ByKindClassBitsAndAppearance) {
    struct case_t {
        std::int32_t kind;
        std::uint32_t class_bits;
        std::uint32_t appearance;
        std::int32_t expected;
    };
    const std::vector<case_t> cases = {
        {6, 0, 0x21000062, 6},   {7, 0x01, 0, 1},         {7, 0x04, 0, 3},
        {7, 0x14, 0, 3},         {7, 0x10, 0, 5},         {7, 0x20, 0x21000062, 11},
        {7, 0, 0, 13},           {8, 0, 0x21000020, 7},   {9, 0, 0, 8},
        {10, 0, 0x21000020, 1},  {10, 0, 0x21000024, 5},  {10, 0, 0x21000025, 13},
        {10, 0, 0x21000030, 7},  {10, 0, 0x21000040, 8},  {10, 0, 0x21000080, 8},
        {10, 0, 0x21000081, 8},  {10, 0, 0x21000050, 6},  {11, 0, 0x21000060, 9},
        {11, 0, 0x21000063, 12}, {11, 0, 0x21000064, 13}, {0, 0, 0, 13},
    };
    for (const case_t& c : cases) {
        // The three inputs are written at their byte offsets in an otherwise zeroed record:
        // appearance at 8, kind at 12, class bits at 24.
        info::unitinf_t unit{};
        unit.set_u32_at(8, c.appearance);
        unit.set_i32_at(12, c.kind);
        unit.set_u32_at(24, c.class_bits);
        EXPECT_EQ(info::item_category(unit), c.expected)
            << "kind " << c.kind << " class " << c.class_bits << " appearance " << std::hex
            << c.appearance;
    }
}

// Adds battle texts to the fixture; the inherited reset also drops them after each test, so names
// do not carry over.
class DropNames : public DropTables {
protected:
    // Group 1 names the trap and object A (by its low 24 bits); groups 267
    // and 279 name restriction classes.
    void write_texts() {
        tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
        w.put_string("1");
        {
            auto group = w.begin_object();
            // The trap is keyed by its whole id in decimal. The "1" below stands for object_a,
            // whose id 0x26000001 has 1 in its low 24 bits.
            w.put_string(std::to_string(trap_a).c_str());
            w.put_string(u8"Pit \u7f60");
            w.put_string("1");
            w.put_string("Crate");
        }
        w.put_string("267");
        {
            auto group = w.begin_object();
            w.put_string("4");
            w.put_string("Silence");
            w.put_string("13");
            auto list = w.begin_array();
            // The list strings differ from one another, so a test can tell which one was picked;
            // RestrictionNames expects s5 for class 13.
            for (int i = 0; i <= 5; ++i) {
                w.put_string(("s" + std::to_string(i)).c_str());
            }
        }
        w.put_string("279");
        {
            auto group = w.begin_object();
            w.put_string("41");
            w.put_string("Last");
        }
        write_data(tree_, "btText", w.finish());
        // Drops the texts loaded so far, so that the next name lookup reads the document just
        // written.
        tavrin::bttext::reset();
    }
};

TEST_F(DropNames, IdNamesComeFromTheBattleTexts) {
    write_texts();
    EXPECT_EQ(info::id_hex_name(trap_a), u"0x01000005");
    // Negative ids are shown by their 32-bit pattern, always as eight lower-case digits.
    EXPECT_EQ(info::id_hex_name(-1), u"0xffffffff");
    EXPECT_EQ(info::id_name(trap_a), u"Pit \u7f60");
    EXPECT_EQ(info::id_name(object_a), u"Crate");
    // This trap also has 1 in its low 24 bits but must not be called "Crate": a trap is looked up
    // by its whole id, and without a text the hex form takes its place.
    EXPECT_EQ(info::id_name(0x01000001), u"0x01000001");
    // The wide form is made once and kept with the text entry.
    EXPECT_EQ(info::id_name(trap_a).c_str(), info::id_name(trap_a).c_str());
}

// Classes -1 to 2 have built-in names that need no text. The others are looked up: 4 and 13 come
// from group 267, 41 from group 279. Where no text is found, as for 3, 42 or -2, the hex form of
// the class is the result.
TEST_F(DropNames, RestrictionNames) {
    write_texts();
    struct case_t {
        std::int32_t restriction;
        std::u16string expected;
    };
    const std::vector<case_t> cases = {
        {-1, u"seal"},      {0, u"none"},        {1, u"weapon_not_use"}, {2, u"protect_not_use"},
        {3, u"0x00000003"}, {4, u"Silence"},     {5, u"0x00000005"},     {13, u"s5"},
        {41, u"Last"},      {-2, u"0xfffffffe"}, {42, u"0x0000002a"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(info::restriction_name(c.restriction), c.expected) << "class " << c.restriction;
    }
}

}  // namespace

}  // namespace gamedata_drops_test
