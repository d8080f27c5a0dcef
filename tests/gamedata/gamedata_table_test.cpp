// The game-data tables: every table's file, record size and order, the
// lookups by id and by position, the post-load numbering and weight cap, and
// the invalidation by the reset of all game data.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/fld_lookup.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace gamedata_table_test {

namespace {

namespace info = tavrin::info;
using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;
using gamedata_test::lines_with;
using gamedata_test::write_data;
using gamedata_test::write_table;

// Records with {id, mark} in their first two fields (a 4-byte record holds
// only the id).
template <class Record>
std::vector<Record> records(const std::vector<std::int32_t>& ids) {
    // The records start zeroed and the mark is the file position, which lets a test see where a
    // record came from after the table has sorted it.
    std::vector<Record> out(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out[i].set_i32_at(0, ids[i]);
        // Decided at compile time, as a 4-byte record has no second field to write; btExpansion
        // has such records.
        if constexpr (sizeof(Record) >= 8) {
            out[i].set_u32_at(4, static_cast<std::uint32_t>(i));
        }
    }
    return out;
}

// Widening to 64 bits lets signed and unsigned ids share one list: 0xFFFFFFFF stays 4294967295 and
// does not turn into -1.
template <class Table>
std::vector<std::int64_t> ids_of(Table& table) {
    std::vector<std::int64_t> ids;
    for (const auto& record : table) {
        ids.push_back(static_cast<std::int64_t>(record.id()));
    }
    return ids;
}

template <class Table>
std::vector<std::uint32_t> marks_of(Table& table) {
    std::vector<std::uint32_t> marks;
    for (const auto& record : table) {
        marks.push_back(record.u32_at(4));
    }
    return marks;
}

// The ids read as the first field, for the tables that keep file order.
template <class Table>
std::vector<std::int64_t> first_fields(Table& table) {
    std::vector<std::int64_t> ids;
    for (const auto& record : table) {
        ids.push_back(record.i32_at(0));
    }
    return ids;
}

enum class order_t { signed_id, unsigned_id, file };

// Tables and configuration are global, so they are reset before and after a test; otherwise
// records from one test's files could answer in another.
class GameTables : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        info::invalidate_tables();
        // The call above leaves the race numbers alone, so they need one of their own.
        info::raceno_table.invalidate();
        tavrin::config::reset();
    }

    // Writes ids {3, -1, 2, 3} into the table's file and checks the table's
    // name, record size and order.
    template <class Table>
    void check_table(Table& table, const char16_t* name, std::size_t size, order_t order) {
        using record_t = tavrin::fld::record_of_t<Table>;
        SCOPED_TRACE(Utf8(name));
        EXPECT_EQ(std::u16string_view(table.name()), name);
        EXPECT_EQ(Table::record_size, size);
        write_table(tree_, Utf8(name), records<record_t>({3, -1, 2, 3}));
        // Marks the table for a new load, so the reads below see the file just written.
        table.invalidate();
        // Records without id() would not compile in ids_of(), so they skip this block and can pass
        // in file order alone.
        if constexpr (requires(const record_t& r) { r.id(); }) {
            if (order == order_t::signed_id) {
                // Equal ids keep their file order: the two 3s come last, with marks 0 and 3.
                EXPECT_EQ(ids_of(table), (std::vector<std::int64_t>{-1, 2, 3, 3}));
                EXPECT_EQ(marks_of(table), (std::vector<std::uint32_t>{1, 2, 0, 3}));
                return;
            }
            if (order == order_t::unsigned_id) {
                // Read unsigned, -1 is 0xFFFFFFFF and moves from first place to last.
                EXPECT_EQ(ids_of(table), (std::vector<std::int64_t>{2, 3, 3, 0xFFFFFFFF}));
                EXPECT_EQ(marks_of(table), (std::vector<std::uint32_t>{2, 0, 3, 1}));
                return;
            }
        }
        // Reached with a sorted order just when the record has no id(), and then this check fails.
        EXPECT_EQ(order, order_t::file);
        EXPECT_EQ(first_fields(table), (std::vector<std::int64_t>{3, -1, 2, 3}));
    }

    FileTree tree_;
};

TEST_F(GameTables, EveryTableReadsItsFileWithItsRecordSizeAndOrder) {
    LogLines log;
    info::game_tables_t& t = info::tables();
    check_table(info::unit_table, u"btUnit", 76, order_t::signed_id);
    check_table(t.grow, u"btGrow", 72, order_t::signed_id);
    check_table(t.level, u"btLevel", 12, order_t::file);
    check_table(info::skill_table, u"btSkill", 88, order_t::signed_id);
    check_table(t.master, u"btMaster", 128, order_t::signed_id);
    check_table(t.shop, u"btShop", 20, order_t::signed_id);
    check_table(t.exchange, u"btExchange", 20, order_t::signed_id);
    check_table(t.passive, u"btPassive", 48, order_t::signed_id);
    check_table(t.condition, u"btCondition", 54, order_t::signed_id);
    check_table(t.difficulty, u"btDifficulty", 196, order_t::signed_id);
    check_table(t.capture, u"btCapture", 32, order_t::signed_id);
    check_table(t.deviltry, u"btDeviltry", 28, order_t::signed_id);
    check_table(t.remover, u"btRemover", 8, order_t::signed_id);
    check_table(t.expansion, u"btExpansion", 4, order_t::file);
    check_table(t.floor, u"btFloorOrbelle", 160, order_t::signed_id);
    check_table(t.dropped, u"btDropped", 36, order_t::signed_id);
    check_table(t.dropped_kaeraz1, u"btDroppedkaeraz1", 36, order_t::signed_id);
    check_table(t.dropped_kaeraz2, u"btDroppedkaeraz2", 36, order_t::signed_id);
    check_table(t.dropped_kodoku1, u"btDroppedkodoku1", 36, order_t::signed_id);
    check_table(t.dropped_veryeasy, u"btDroppedveryeasy", 36, order_t::signed_id);
    check_table(t.dropped_easy, u"btDroppedeasy", 36, order_t::signed_id);
    check_table(t.dropped_normal, u"btDroppednormal", 36, order_t::signed_id);
    check_table(t.dropped_hard, u"btDroppedhard", 36, order_t::signed_id);
    check_table(t.dropped_nightmare, u"btDroppednightmare", 36, order_t::signed_id);
    check_table(t.actor, u"btActor", 132, order_t::signed_id);
    check_table(t.singly, u"btSingly", 32, order_t::signed_id);
    check_table(t.effect, u"btEffect", 92, order_t::signed_id);
    check_table(t.room, u"btRoom", 68, order_t::unsigned_id);
    check_table(t.image, u"btImage", 64, order_t::signed_id);
    check_table(t.charcode, u"btChCode", 124, order_t::signed_id);
    // Every file was read with the record size it was written with.
    EXPECT_TRUE(lines_with(log, "tdlFLD").empty());
}

TEST_F(GameTables, ResetInvalidatesEveryTableButTheRaceNumbersInItsOrder) {
    std::vector<std::string> names;
    // The comparison covers the order of the list as well as its members, so a table added to the
    // reset has to be added at the same place here.
    for (const tavrin::table_base_t* table : info::tables_invalidated_by_reset()) {
        names.push_back(Utf8(table->name()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"btUnit",
                                               "btGrow",
                                               "btLevel",
                                               "btSkill",
                                               "btMaster",
                                               "btShop",
                                               "btExchange",
                                               "btFloorOrbelle",
                                               "btPassive",
                                               "btCondition",
                                               "btDifficulty",
                                               "btCapture",
                                               "btDeviltry",
                                               "btRemover",
                                               "btDropped",
                                               "btDroppedkaeraz1",
                                               "btDroppedkaeraz2",
                                               "btDroppedkodoku1",
                                               "btDroppedveryeasy",
                                               "btDroppedeasy",
                                               "btDroppednormal",
                                               "btDroppedhard",
                                               "btDroppednightmare",
                                               "btExpansion",
                                               "btVoice",
                                               "btImage",
                                               "btChCode",
                                               "btRoom",
                                               "btField",
                                               "btSingly",
                                               "btEffect",
                                               "btActor"}));

    // The race number of unit 7 is 70 at first.
    std::vector<info::racenoinf_t> race(1);
    race[0].set_u32_at(0, 0x40002);
    race[0].set_u32_at(4, 7);
    race[0].set_i32_at(8, 70);
    write_table(tree_, "btRaceNo", race);
    write_table(tree_, "btGrow", records<info::growinf_t>({1}));
    EXPECT_EQ(info::find_raceno(7), 70);
    EXPECT_NE(info::find_growinf(1), nullptr);

    race[0].set_i32_at(8, 71);
    write_table(tree_, "btRaceNo", race);
    write_table(tree_, "btGrow", records<info::growinf_t>({2}));
    // The new file is on disk, but the loaded table still answers from the old one, so 2 is not
    // found.
    EXPECT_EQ(info::find_growinf(2), nullptr);
    info::invalidate_tables();
    // Comes before the next lookup, as a lookup loads the table and ends its dirty state.
    for (const tavrin::table_base_t* table : info::tables_invalidated_by_reset()) {
        EXPECT_TRUE(table->is_dirty()) << Utf8(table->name());
    }
    EXPECT_FALSE(info::raceno_table.is_dirty());
    EXPECT_EQ(info::find_growinf(1), nullptr);
    EXPECT_NE(info::find_growinf(2), nullptr);
    // Still the loaded 70 and not the 71 in the file, because the reset did not touch this table.
    EXPECT_EQ(info::find_raceno(7), 70);
}

TEST_F(GameTables, DuplicateIdsKeepFileOrderForTheExactLookupAndTheEqualRange) {
    // Sorted, the skills are 3, 5, 5, 5, 9 with marks 1, 0, 2, 4, 3. The exact lookup finds the
    // first 5 in file order, and the range views the three inside the table itself, so its first
    // element has the same address.
    write_table(tree_, "btSkill", records<info::skillinf_t>({5, 3, 5, 9, 5}));
    write_table(tree_, "btPassive", records<info::passiveinf_t>({8, 8, -2}));

    const info::skillinf_t* first = info::find_skillinf(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->u32_at(4), 0u);
    const auto rows = info::skillinf_range(5);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].u32_at(4), 0u);
    EXPECT_EQ(rows[1].u32_at(4), 2u);
    EXPECT_EQ(rows[2].u32_at(4), 4u);
    EXPECT_EQ(&rows[0], first);
    EXPECT_EQ(info::find_skillinf(4), nullptr);
    // 4 falls in a gap between ids and 10 lies past the last; both give an empty range and not a
    // neighbour.
    EXPECT_TRUE(info::skillinf_range(4).empty());
    EXPECT_TRUE(info::skillinf_range(10).empty());
    EXPECT_EQ(info::skillinf_range(9).size(), 1u);

    const auto passives = info::equal_range_passiveinf(8);
    ASSERT_EQ(passives.size(), 2u);
    EXPECT_EQ(passives[0].u32_at(4), 0u);
    EXPECT_EQ(passives[1].u32_at(4), 1u);
    EXPECT_EQ(info::equal_range_passiveinf(-2).size(), 1u);
    EXPECT_TRUE(info::equal_range_passiveinf(0).empty());
}

TEST_F(GameTables, ExactLookupsOfTheIdTables) {
    write_table(tree_, "btGrow", records<info::growinf_t>({4, 2}));
    write_table(tree_, "btMaster", records<info::masterinf_t>({10, 20}));
    write_table(tree_, "btCondition", records<info::conditioninf_t>({0x24000001}));
    write_table(tree_, "btCapture", records<info::captureinf_t>({42, 42}));
    write_table(tree_, "btFloorOrbelle", records<info::floorinf_t>({-5, 100}));
    // The mark shows that the record was found by id after sorting: 2 stood second in the file, so
    // it carries 1.
    EXPECT_EQ(info::find_growinf(2)->u32_at(4), 1u);
    EXPECT_EQ(info::find_growinf(3), nullptr);
    EXPECT_EQ(info::find_masterinf(20)->u32_at(4), 1u);
    EXPECT_NE(info::find_conditioninf(0x24000001), nullptr);
    EXPECT_EQ(info::find_captureinf(42)->u32_at(4), 0u);
    EXPECT_EQ(info::find_floorinf(-5)->u32_at(4), 0u);
    EXPECT_EQ(info::find_floorinf(99), nullptr);
    // No file: every lookup answers null.
    EXPECT_EQ(info::find_growinf(0), nullptr);
    // Deleting the file does not empty a loaded table; the invalidation forces a new load, which
    // finds no file and leaves the table empty.
    tree_.Remove("data/btGrow.dat");
    info::invalidate_tables();
    EXPECT_EQ(info::find_growinf(2), nullptr);
    EXPECT_TRUE(info::tables().grow.empty());
}

TEST_F(GameTables, OrderFieldsHoldFilePositionsWhateverTheFileStored) {
    std::vector<info::unitinf_t> units = records<info::unitinf_t>({30, 10, 20, 10});
    std::vector<info::skillinf_t> skills = records<info::skillinf_t>({7, -7, 7});
    for (auto& unit : units) {
        unit.set_u32_at(info::unitinf_t::order_offset, 0xDEADBEEF);
    }
    for (auto& skill : skills) {
        skill.set_u32_at(info::skillinf_t::order_offset, 99);
    }
    write_table(tree_, "btUnit", units);
    write_table(tree_, "btSkill", skills);
    for (const info::unitinf_t& unit : info::unit_table) {
        // Iteration runs 10, 10, 20, 30 while the orders read 1, 3, 2, 0: they number file
        // positions, not places after sorting.
        EXPECT_EQ(static_cast<std::uint32_t>(unit.order()), unit.u32_at(4)) << unit.id();
    }
    for (const info::skillinf_t& skill : info::skill_table) {
        EXPECT_EQ(static_cast<std::uint32_t>(skill.order()), skill.u32_at(4)) << skill.id();
    }
    EXPECT_EQ(info::find_unitinf(10)->order(), 1);
    EXPECT_EQ(info::find_skillinf(-7)->order(), 1);
}

TEST_F(GameTables, ExperienceForALevelIsThePositionalLookupOfTheLevelRows) {
    std::vector<info::levelinf_t> rows(4);
    // Level 0 costs 0 whatever row 0 holds. Row 2 stores 0x7FFFFFFF itself, while levels 4 and
    // 1000 get the same value for lying past the four rows.
    const std::int32_t thresholds[] = {5, 10, 0x7FFFFFFF, 30};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].set_i32_at(8, thresholds[i]);
    }
    write_table(tree_, "btLevel", rows);
    EXPECT_EQ(info::exp_for_level(-1), 0);
    EXPECT_EQ(info::exp_for_level(0), 0);
    EXPECT_EQ(info::exp_for_level(1), 10);
    EXPECT_EQ(info::exp_for_level(2), 0x7FFFFFFF);
    EXPECT_EQ(info::exp_for_level(3), 30);
    EXPECT_EQ(info::exp_for_level(4), 0x7FFFFFFF);
    EXPECT_EQ(info::exp_for_level(1000), 0x7FFFFFFF);
    EXPECT_EQ(tavrin::fld::record_at(info::tables().level, 3)->threshold(), 30);
    // Positions outside 0 to 3 give null, for a negative signed index as for an unsigned one at
    // the row count.
    EXPECT_EQ(tavrin::fld::record_at(info::tables().level, -1), nullptr);
    EXPECT_EQ(tavrin::fld::record_at(info::tables().level, 4u), nullptr);
}

// One configuration and one floor's weights before and after the cap; weights not listed are 0.
struct CapCase {
    const char* what;
    std::vector<double> cells;  // 98, 99, 100 from the front; fewer: missing
    bool k_as_real;
    std::uint8_t flags;
    std::vector<float> weights;
    std::vector<float> expected;
};

// Cell 98 names the weight to cap, counted from 1, and the flags choose the cap: bit 0 takes cell
// 99, bit 1 takes cell 100 and wins if both are set. What exceeds the cap is split evenly among
// the other weights above 0. In the first case weight 3 drops from 0.9 to 0.5, and the 0.4 left
// over adds 0.2 to each of the other two.
TEST_F(GameTables, FloorWeightCapSharesTheExcessAmongTheOtherWeights) {
    // Weights stay as they are if cell 98 is missing or outside 1 to 16, if the weight is already
    // at its cap, or if no other weight is above 0 to take the excess. In the last case the 0.75
    // over goes to weight 1 alone, since zeros take no share: 0.5 + 0.75 = 1.25.
    const CapCase cases[] = {
        {"cap with cell 99", {3, 0.5}, false, 1, {0.2f, 0.1f, 0.9f}, {0.4f, 0.3f, 0.5f}},
        {"cell 98 = 0 leaves the weights",
         {0, 0.5},
         false,
         1,
         {0.2f, 0.1f, 0.9f},
         {0.2f, 0.1f, 0.9f}},
        {"cap with cell 100", {3, 0.5, 0.6}, false, 2, {0.2f, 0.1f, 0.9f}, {0.35f, 0.25f, 0.6f}},
        {"bit 1 wins over bit 0",
         {3, 0.5, 0.6},
         false,
         3,
         {0.2f, 0.1f, 0.9f},
         {0.35f, 0.25f, 0.6f}},
        {"no flag", {3, 0.5}, false, 0, {0.2f, 0.1f, 0.9f}, {0.2f, 0.1f, 0.9f}},
        {"other flag bits only", {3, 0.5}, false, 0xFC, {0.2f, 0.1f, 0.9f}, {0.2f, 0.1f, 0.9f}},
        {"cell 98 = 17", {17, 0.5}, false, 1, {0.2f, 0.1f, 0.9f}, {0.2f, 0.1f, 0.9f}},
        {"cell 98 missing", {}, false, 1, {0.2f, 0.1f, 0.9f}, {0.2f, 0.1f, 0.9f}},
        {"cell 99 missing caps at 1.0", {2}, false, 1, {0.5f, 1.5f}, {1.0f, 1.0f}},
        {"cell 98 as a real truncates", {2.5, 0.5}, true, 1, {0.5f, 0.75f}, {0.75f, 0.5f}},
        {"weight at the cap", {3, 0.9}, false, 1, {0.2f, 0.1f, 0.9f}, {0.2f, 0.1f, 0.9f}},
        {"the only weight above 0", {3, 0.5}, false, 1, {0.0f, -1.0f, 0.9f}, {0.0f, -1.0f, 0.9f}},
        {"weight 16",
         {16, 0.25},
         false,
         1,
         {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f},
         {1.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f}},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
        // Filler for cells 0 to 97, so that the first value of the case lands in cell 98.
        for (int id = 0; id < 98; ++id) {
            w.put_int(0);
        }
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            // Cell 98 is written as an integer unless the case wants a real, where 2.5 is cut to
            // 2; the caps are reals.
            if (i == 0 && !c.k_as_real) {
                w.put_int(static_cast<std::int32_t>(c.cells[i]));
            } else {
                w.put_float(static_cast<float>(c.cells[i]));
            }
        }
        write_data(tree_, "btConfig", w.finish());
        std::vector<info::floorinf_t> floors = records<info::floorinf_t>({1});
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            floors[0].set_weight(i, c.weights[i]);
        }
        floors[0].bytes[info::floorinf_t::weight_flags_offset] = c.flags;
        write_table(tree_, "btFloorOrbelle", floors);
        // The cap is applied when the floors load and reads the configuration, so both have to be
        // dropped after their files are written. With the previous case's cells still loaded, the
        // weights would be capped by its numbers.
        tavrin::config::reset();
        info::invalidate_tables();

        const info::floorinf_t* floor = info::find_floorinf(1);
        ASSERT_NE(floor, nullptr);
        for (std::size_t i = 0; i < info::floorinf_t::weight_count; ++i) {
            const float expected = i < c.expected.size() ? c.expected[i] : 0.0f;
            // Sharing the excess rounds in single precision, so an exact comparison would be too
            // strict.
            EXPECT_FLOAT_EQ(floor->weight(i), expected) << "weight " << i + 1;
        }
    }
}

TEST_F(GameTables, RangeAccessorsLoadOnFirstUse) {
    write_table(tree_, "btRemover", records<info::removerinf_t>({9, 8}));
    info::remover_table_t& table = info::tables().remover;
    // Confirms that nothing has loaded yet, so the size below comes from a load that size() starts
    // itself; the ids 9 and 8 then come out sorted.
    ASSERT_TRUE(table.is_dirty());
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin()->id(), 8);
}

}  // namespace

}  // namespace gamedata_table_test
