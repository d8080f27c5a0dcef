// The skill range table: the "btRange" document read into rows (plain,
// directional and derived rows, the numbers of offset lists), and the
// lookup by footprint size, companions and range extensions.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/state/range_rows.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/state/data/globals.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "range_printers.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/log_capture.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

using namespace tavrin::battle::logic;
using tavrin::info::passiveinf_t;
namespace tdl = tavrin::tdl;

// The tests check how range rows are read from a document, how rows derived from others get their
// offsets, and which row a lookup picks. The first group parses the kit's document once and asks
// find_range_in, which is handed the table and the number of companions. The RangeRows tests call
// the list functions directly, without a table. The last group goes through find_range, which
// fills the caller's slot from the file on first use and takes the companions from the party.
constexpr std::int32_t unset = unset_coordinate;

// A tree over `bytes`, which must outlive it.
tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

using passive_counts = tavrin::data::passive_counts_t;

// One parsed table serves the whole suite, so a test must not change it; the helpers hand out
// const rows.
class RangeTable : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The bytes are kept after parsing because the fixture test at the end of the suite
        // compares them with the committed file.
        bytes_ = new std::vector<std::uint8_t>(battle_kit::range_fixture_document());
        table_ = new range_table_t(parse_range_table(parse(*bytes_)));
    }
    static void TearDownTestSuite() {
        delete table_;
        delete bytes_;
    }

    // Looks up with find, so asking for an absent row gives null and adds nothing to the shared
    // table.
    static const rangeinf_t* row(std::int32_t id, std::int32_t size) {
        const auto found = table_->rows.find(range_key(id, size));
        return found != table_->rows.end() ? &found->second : nullptr;
    }
    // Does not check the row, so it is for ids known to be present; where that is in question,
    // row() is asserted first.
    static const offset_list_t& list0(std::int32_t id, std::int32_t size) {
        return row(id, size)->offsets->lists[0];
    }
    // Gives the id of the row actually picked, which may differ from the one asked for, or 0 when
    // nothing is found.
    static std::int32_t found_id(std::int32_t id, std::int32_t size, std::size_t companions,
                                 const passive_counts& extensions = {}) {
        range_request_t request;
        request.range_id = id;
        request.extensions = extensions;
        const rangeinf_t* found = find_range_in(*table_, request, size, companions);
        return found != nullptr ? found->id : 0;
    }
    static std::vector<std::uint8_t>* bytes_;
    static range_table_t* table_;
};

std::vector<std::uint8_t>* RangeTable::bytes_ = nullptr;
range_table_t* RangeTable::table_ = nullptr;

TEST_F(RangeTable, APlainRowKeepsItsListAndACopy) {
    ASSERT_NE(row(10, 1), nullptr);
    EXPECT_EQ(row(10, 1)->offsets->directional, nullptr);
    EXPECT_EQ(list0(10, 1), (offset_list_t{{0, -1}}));
    EXPECT_EQ(row(10, 1)->offsets->lists[1], list0(10, 1));
    EXPECT_EQ(row(10, 1)->line_offsets, nullptr);
}

TEST_F(RangeTable, ARowWithTwoListsIsGivenPerDirection) {
    const rangeinf_t* directional = row(90, 1);
    ASSERT_NE(directional, nullptr);
    // Bit 17 is the one that mirrors the north-east shape for odd facings.
    EXPECT_EQ(directional->option, 0x20000u);
    ASSERT_NE(directional->offsets->directional, nullptr);
    const auto& lists = *directional->offsets->directional;
    EXPECT_EQ(lists[0], (offset_list_t{{0, -1}, {0, -2}}));
    EXPECT_EQ(lists[1], (offset_list_t{{1, -1}}));
    // The document gives only facings 0 and 1. The other six stay empty until area_offsets makes
    // them on demand.
    for (std::size_t facing = 2; facing < 8; ++facing) {
        EXPECT_TRUE(lists[facing].empty()) << facing;
    }
    // The union over all facings is not built while reading either; all_direction_offsets fills it
    // later.
    EXPECT_TRUE(directional->offsets->lists[0].empty());
    EXPECT_TRUE(directional->offsets->lists[1].empty());
}

TEST_F(RangeTable, FiveNumbersGiveTwoOffsets) {
    // The numbers are taken in pairs, so the fifth has no partner and is dropped.
    EXPECT_EQ(list0(50, 1), (offset_list_t{{1, 2}, {3, 4}}));
}

TEST_F(RangeTable, NumbersOfEveryKindAreReadOrMarkedUnset) {
    // 1.9 truncated, "7" parsed, null and true unset, -2.5 truncated, "x"
    // unset, NaN unset, 1e20 saturated.
    EXPECT_EQ(list0(91, 1), (offset_list_t{{1, 7},
                                           {unset, unset},
                                           {-2, unset},
                                           {unset, std::numeric_limits<std::int32_t>::max()}}));
}

// A missing part costs only itself: 92 keeps its option without a list, 93 falls back to option 0,
// and both still own an offsets object.
TEST_F(RangeTable, ShortArraysGiveRowsWithoutOffsets) {
    ASSERT_NE(row(92, 1), nullptr);
    EXPECT_EQ(row(92, 1)->option, 5u);
    EXPECT_TRUE(list0(92, 1).empty());
    ASSERT_NE(row(93, 1), nullptr);
    EXPECT_EQ(row(93, 1)->option, 0u);
    EXPECT_TRUE(list0(93, 1).empty());
}

TEST_F(RangeTable, NamesAreReadFromTheirLeadingDigitsAndSaturate) {
    EXPECT_NE(row(-7, 3), nullptr);
    EXPECT_NE(row(std::numeric_limits<std::int32_t>::max(), 1), nullptr);
}

TEST_F(RangeTable, MembersOfOtherTypesAreSkipped) {
    EXPECT_EQ(row(95, 1), nullptr);
    EXPECT_EQ(row(0, 0), nullptr);
}

TEST_F(RangeTable, ADerivedRowOnADerivedRowIsStored) {
    ASSERT_NE(row(21, 1), nullptr);
    ASSERT_NE(row(20, 1), nullptr);
    // 21's option keeps bit 1 of its own word, not its bits 8-31.
    EXPECT_EQ(row(21, 1)->option, 0x2u);
    EXPECT_EQ(row(20, 1)->option, 0x2u);
    // Compared as pointers: the two rows share one offsets object, so lists made later for one are
    // there for the other.
    EXPECT_EQ(row(20, 1)->offsets, row(21, 1)->offsets);
    EXPECT_EQ(list0(20, 1), (offset_list_t{{0, -1}}));
    // Only the offsets are shared; id and size remain the row's own.
    EXPECT_EQ(row(20, 1)->id, 20);
    EXPECT_EQ(row(20, 1)->size, 1);
}

// Neither row can supply offsets to the other, so both go, while the rest of the table stays
// usable.
TEST_F(RangeTable, TwoRowsDerivedFromEachOtherAreDropped) {
    EXPECT_EQ(row(30, 1), nullptr);
    EXPECT_EQ(row(31, 1), nullptr);
}

TEST_F(RangeTable, OptionOneOverSizeTwoDropsTheFourFootprintOffsets) {
    ASSERT_NE(row(40, 2), nullptr);
    // The base has six offsets. A footprint of size 2 covers {0,0}, {1,0}, {0,1} and {1,1}, which
    // leaves two. The base must still have its six afterwards, so the filter works on a copy.
    EXPECT_EQ(list0(40, 2), (offset_list_t{{2, 0}, {0, 2}}));
    EXPECT_EQ(row(40, 2)->offsets->lists[1], list0(40, 2));
    EXPECT_EQ(list0(10, 2).size(), 6u);
}

TEST_F(RangeTable, OptionZeroSharesTheBaseOffsets) {
    ASSERT_NE(row(41, 2), nullptr);
    EXPECT_EQ(row(41, 2)->offsets, row(10, 2)->offsets);
}

TEST_F(RangeTable, ALargerFootprintFallsBackToTheNextSmallerSize) {
    // There is no row of size 3 for id 10, so the one of size 2 is taken.
    EXPECT_EQ(found_id(10, 3, 1), 10);
    range_request_t request;
    request.range_id = 10;
    EXPECT_EQ(find_range_in(*table_, request, 3, 1), row(10, 2));
    EXPECT_EQ(find_range_in(*table_, request, 1, 1), row(10, 1));
    // The search only goes down: size 0 does not find the row of size 1.
    EXPECT_EQ(find_range_in(*table_, request, 0, 1), nullptr);
    request.range_id = 11;
    // The fallback changes the size and never the id, so the rows of 10 do not help 11.
    EXPECT_EQ(find_range_in(*table_, request, 3, 1), nullptr);
}

// Trying one size after another from 2147483647 would take about two billion steps, so the search
// has to go straight to the largest size present, and give up as quickly when there is none.
TEST_F(RangeTable, AHugeFootprintFindsTheLargestSmallerSizeAtOnce) {
    range_request_t request;
    request.range_id = 10;
    EXPECT_EQ(find_range_in(*table_, request, std::numeric_limits<std::int32_t>::max(), 1),
              row(10, 2));
    request.range_id = 11;
    EXPECT_EQ(find_range_in(*table_, request, std::numeric_limits<std::int32_t>::max(), 1),
              nullptr);
}

TEST_F(RangeTable, TheCompanionRuleShiftsTheRangeId) {
    struct case_t {
        std::size_t companions;
        std::int32_t id;
    };
    // No companions shift the id by 1, just as two do; one and four leave it alone and three shift
    // it by 2.
    for (const case_t& c :
         {case_t{0, 61}, case_t{1, 60}, case_t{2, 61}, case_t{3, 62}, case_t{4, 60}}) {
        EXPECT_EQ(found_id(60, 1, c.companions), c.id) << c.companions << " companions";
    }
    // The shifted id past the 32-bit range is not looked up.
    EXPECT_EQ(found_id(std::numeric_limits<std::int32_t>::max(), 1, 0),
              std::numeric_limits<std::int32_t>::max());
}

// The extension's amount is read from byte 16 of the passive row.
passiveinf_t extension(std::int32_t value) {
    passiveinf_t row{};
    row.set_i32_at(16, value);
    return row;
}

TEST_F(RangeTable, ExtensionsTryTheFarthestIdFirstAndKeepTheBase) {
    const passiveinf_t one = extension(1);
    const passiveinf_t two = extension(2);
    // The amounts 1 and 2, each held once, add up to 3, so from base 70 the ids are tried as 73,
    // 72, 71 and then 70. The map is keyed by the rows' addresses, so both rows must outlive it.
    const passive_counts three{{&one, 1}, {&two, 1}};
    EXPECT_EQ(found_id(70, 1, 1, three), 73);
    // 103 does not exist: 102 is next.
    EXPECT_EQ(found_id(100, 1, 1, three), 102);
    // None of 81 to 83 exists (84 lies beyond e).
    EXPECT_EQ(found_id(80, 1, 1, three), 80);
    // Without extensions, or with e <= 0, the base stays.
    EXPECT_EQ(found_id(70, 1, 1), 70);
    const passiveinf_t minus = extension(-3);
    EXPECT_EQ(found_id(70, 1, 1, {{&minus, 2}}), 70);
    // A row without bit 12 ignores them.
    EXPECT_EQ(found_id(71, 1, 1, three), 71);
}

TEST_F(RangeTable, AnyExtensionSumStaysInRange) {
    const passiveinf_t huge = extension(std::numeric_limits<std::int32_t>::max());
    // The largest amount with the largest count: their product is just under 2 to the power of 63,
    // far beyond a 32-bit id. The farthest id has to be limited to the range, and the rows found
    // without stepping through every id between.
    const passive_counts counts{{&huge, std::numeric_limits<std::uint32_t>::max()}};
    // The farthest row present is the one of the largest id.
    EXPECT_EQ(found_id(70, 1, 1, counts), std::numeric_limits<std::int32_t>::max());
    // The base is already the largest id, so nothing lies beyond it and it stays.
    EXPECT_EQ(found_id(std::numeric_limits<std::int32_t>::max(), 1, 1, counts),
              std::numeric_limits<std::int32_t>::max());
}

TEST_F(RangeTable, TheCommittedFixtureIsTheKitDocument) {
    testing_support::check_committed_file(testing_support::test_source_dir() / "battle" / "rules" /
                                              "range" / "fixtures" / "data" / "btRange.dat",
                                          *bytes_, "BATTLE_WRITE_FIXTURES");
}

// The second argument is the option word. 0x100 has bit 0 clear, so {0,0} survives, yet the lists
// are a new object and changing them cannot reach the base. 0x1 with size 1 drops the single
// footprint cell {0,0}, and a list holding nothing else becomes plainly empty.
TEST(RangeRows, DerivingWithoutBitZeroCopiesEveryList) {
    auto base = make_offsets(true);
    (*base->directional)[0] = {{0, 0}, {0, -1}};
    base->lists[1] = {{0, 0}};
    const auto copy = derive_offsets(*base, 0x100, 1);
    ASSERT_NE(copy->directional, nullptr);
    EXPECT_NE(copy->directional.get(), base->directional.get());
    EXPECT_EQ((*copy->directional)[0], (offset_list_t{{0, 0}, {0, -1}}));
    const auto dropped = derive_offsets(*base, 0x1, 1);
    EXPECT_EQ((*dropped->directional)[0], (offset_list_t{{0, -1}}));
    EXPECT_TRUE(dropped->lists[1].empty());
}

TEST(RangeRows, OffsetListsOfOtherValuesAddNothing) {
    tdl::writer_t w = tdl::writer_t::open_array();
    w.put_int(3);
    const std::vector<std::uint8_t> bytes = w.finish();
    const tdl::node_t root = parse(bytes);
    offset_list_t out;
    // The element is the bare number 3 and not an array.
    read_offset_list(out, root.array()->front());
    EXPECT_TRUE(out.empty());
    // The root is an array, but its single number makes no pair.
    read_offset_list(out, root);
    EXPECT_TRUE(out.empty());
}

// Each test has its own file tree and its own slot, so every first lookup really reads, or fails
// to read, the file.
class RangeFile : public testing::Test {
protected:
    void SetUp() override { tavrin::info::invalidate_tables(); }
    // The active valets are global and one test switches three of them on; left active they would
    // shift range ids in later tests.
    void TearDown() override { tavrin::data::reset_active_valets(); }

    file_testing::FileTree tree_;
};

TEST_F(RangeFile, TheTableIsReadOnceOnTheFirstLookup) {
    const std::vector<std::uint8_t> bytes = battle_kit::range_fixture_document();
    tree_.Write("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    // An empty slot is what makes find_range load; the caller owns the table from then on.
    std::shared_ptr<range_table_t> slot;
    range_request_t request;
    request.range_id = 10;
    const rangeinf_t* found = find_range(slot, request, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size, 2);
    const range_table_t* loaded = slot.get();
    tree_.Remove("data/btRange.dat");
    // The file is gone, so the same row can only come from the slot. Row pointers stay usable as
    // long as the slot keeps its table.
    EXPECT_EQ(find_range(slot, request, 2), found);
    EXPECT_EQ(slot.get(), loaded);
}

TEST_F(RangeFile, TheBattlesKeepTheTableUntilTheResetOfAllGameData) {
    const std::vector<std::uint8_t> bytes = battle_kit::range_fixture_document();
    tree_.Write("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    tavrin::battle::battle_globals_t globals;
    range_request_t request;
    request.range_id = 10;
    ASSERT_NE(find_range(globals.kept.range_table, request, 1), nullptr);
    // A plain pointer, used only for comparison; it does not keep the table alive past reset_all.
    const range_table_t* table = globals.kept.range_table.get();
    globals.reset_for_battle();
    EXPECT_EQ(globals.kept.range_table.get(), table);
    globals.reset_all();
    EXPECT_EQ(globals.kept.range_table, nullptr);
}

TEST_F(RangeFile, TheCompanionsAreThoseOfTheParty) {
    const std::vector<std::uint8_t> bytes = battle_kit::range_fixture_document();
    tree_.Write("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    std::shared_ptr<range_table_t> slot;
    range_request_t request;
    request.range_id = 60;
    // The count starts from none, whatever ran before. The slot stays the same throughout, so the
    // changing answers show that the party is counted at each lookup and not stored with the
    // table.
    tavrin::data::reset_active_valets();
    EXPECT_EQ(find_range(slot, request, 1)->id, 61);
    tavrin::data::set_valet_active(5, true);
    EXPECT_EQ(find_range(slot, request, 1)->id, 60);
    tavrin::data::set_valet_active(6, true);
    tavrin::data::set_valet_active(7, true);
    // Three are active now, which shifts 60 by 2.
    EXPECT_EQ(find_range(slot, request, 1)->id, 62);
}

TEST_F(RangeFile, AMissingTableLogsOneErrorLineAndFindsNothing) {
    testing_support::log_capture log;
    std::shared_ptr<range_table_t> slot;
    range_request_t request;
    request.range_id = 10;
    EXPECT_EQ(find_range(slot, request, 1), nullptr);
    EXPECT_EQ(find_range(slot, request, 1), nullptr);
    const std::string text = log.text();
    const std::string line = "error: btRange: no range table could be read";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // Searching again from one past the first hit shows that the second failed lookup added no
    // further line.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
}

// The document itself is well formed, an array holding 1, but rows are members of an object. The
// load still returns a table that can be used, with no rows, and reports the error.
TEST_F(RangeFile, ARootThatIsNotAnObjectLeavesTheTableEmpty) {
    tdl::writer_t w = tdl::writer_t::open_array();
    w.put_int(1);
    const std::vector<std::uint8_t> bytes = w.finish();
    tree_.Write("data/btRange.dat", std::string(bytes.begin(), bytes.end()));
    testing_support::log_capture log;
    std::shared_ptr<range_table_t> slot;
    EXPECT_TRUE(load_range_table(slot).rows.empty());
    EXPECT_TRUE(log.has("error: btRange"));
}

}  // namespace
