// The parameter document "btParam": the entries by id, the numbers of a key,
// the deliverable candidates and the drop candidates, the reset.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/params.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace {

namespace info = tavrin::info;
using file_testing::FileTree;
using file_testing::LogLines;
using gamedata_test::lines_with;
using gamedata_test::write_data;
using gamedata_test::write_table;
using info::weighted_id_t;
using tavrin::tdl::writer_t;

// Fixture whose tests each write their own btParam document into tree_ and read it back through
// the info queries. The loaded parameter table outlives a single test, so it is dropped both
// before and after each one; otherwise a test would read entries of the test before it.
class ParamDocument : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // reset_para drops the parameter table and invalidate_tables the record tables. The drop
    // candidate test needs both, because it joins parameter entries with units from btUnit.
    static void reset() {
        info::reset_para();
        info::invalidate_tables();
    }

    // Finishes the writer, so the objects and arrays opened on it must be closed before the call.
    // The reset comes after the write, which makes the next find_para load the new document
    // instead of answering from the table already in memory.
    void write_document(writer_t& w) {
        write_data(tree_, "btParam", w.finish());
        info::reset_para();
    }

    FileTree tree_;
};

// Entry 10: "life" [3, 5], "distance" 4, "area-ratio" [], "friendly-unit"
// ["x", 6], "trap" [true], "usage-rate" [3, "x", 5], "ignited-trap" [3, "x"]
// and the deliverable sets of the case at hand.
void write_entry_10(writer_t& w, const std::function<void()>& deliverable) {
    // Each value follows its key, and the guard named entry keeps the object open until the
    // function returns. The deliverable callback therefore writes inside entry 10, and the caller
    // can add further root members afterwards.
    w.put_string("10");
    auto entry = w.begin_object();
    w.put_string("life");
    {
        auto a = w.begin_array();
        w.put_int(3);
        w.put_int(5);
    }
    w.put_string("distance");
    w.put_int(4);
    w.put_string("area-ratio");
    { auto a = w.begin_array(); }
    w.put_string("friendly-unit");
    {
        auto a = w.begin_array();
        w.put_string("x");
        w.put_double(6.5);
    }
    w.put_string("trap");
    {
        auto a = w.begin_array();
        w.put_bool(true);
    }
    w.put_string("usage-rate");
    {
        auto a = w.begin_array();
        w.put_int(3);
        w.put_string("x");
        w.put_uint(5);
    }
    w.put_string("ignited-trap");
    {
        auto a = w.begin_array();
        w.put_int(3);
        w.put_string("x");
    }
    // A nullptr argument makes an empty std::function, which tests false. The key is then left out
    // altogether, which NumberOfAKey relies on when it asks for "deliverable" and expects the
    // default.
    if (deliverable) {
        w.put_string("deliverable");
        deliverable();
    }
}

// The candidate set {"2": 1001, "1": [1002, 1003]}.
void put_the_set(writer_t& w) {
    // A key is a weight in text form and its value is one id or a list of ids sharing that weight.
    // The guards close in reverse order of declaration, the id list before the set around it.
    auto set = w.begin_object();
    w.put_string("2");
    w.put_int(1001);
    w.put_string("1");
    auto ids = w.begin_array();
    w.put_int(1002);
    w.put_int(1003);
}

// Keys are read by their leading decimal number: "12x" becomes 12, while "0", "00" and "abc" all
// come to zero and give no entry.
TEST_F(ParamDocument, EntriesAreObjectMembersWithANonZeroDecimalKey) {
    writer_t w = writer_t::open_object();
    for (const char* key : {"0", "abc", "7", "-3", "12x", "00"}) {
        w.put_string(key);
        auto entry = w.begin_object();
        w.put_string("life");
        // The first character of the key serves as the value, so a lookup shows which member it
        // came from: entry 12 must hold '1' from "12x", and entry -3 must hold '-'.
        w.put_int(key[0]);
    }
    w.put_string("8");
    w.put_int(1);  // not an object
    write_document(w);
    EXPECT_EQ(info::para_number(info::find_para(7), "life", -1), '7');
    EXPECT_EQ(info::para_number(info::find_para(-3), "life", -1), '-');
    EXPECT_EQ(info::para_number(info::find_para(12), "life", -1), '1');
    EXPECT_TRUE(info::find_para(0).is_empty());
    EXPECT_TRUE(info::find_para(8).is_empty());
    EXPECT_TRUE(info::find_para(99).is_empty());
    // Seven members are written; only 7, -3 and 12 remain, since three keys come to zero and 8
    // holds a number instead of an object.
    EXPECT_EQ(tavrin::data::process_data().para_table.entries().size(), 3u);
}

TEST_F(ParamDocument, RootThatIsNotAnObjectGivesAnEmptyTable) {
    LogLines log;
    writer_t w = writer_t::open_array();
    {
        auto entry = w.begin_object();
        w.put_string("life");
        w.put_int(1);
    }
    write_document(w);
    EXPECT_TRUE(info::find_para(1).is_empty());
    EXPECT_EQ(lines_with(log, "btParam root is not an object").size(), 1u);
    // A missing document gives an empty table too.
    tree_.Remove("data/btParam.dat");
    // Without this reset the table already loaded would go on answering, and the removal of the
    // document would not be noticed.
    info::reset_para();
    EXPECT_TRUE(info::find_para(1).is_empty());
    // The empty node is a valid argument: the query returns the caller's default, here 2.5.
    EXPECT_EQ(info::para_number(info::find_para(1), "life", 2.5), 2.5);
}

// A plain number is returned as it is, and an array gives its first number. "friendly-unit" skips
// the string and yields 6.5 with its fraction kept. The empty array, the array holding only a bool
// and the absent key have no number, so the default -1 comes back.
TEST_F(ParamDocument, NumberOfAKey) {
    writer_t w = writer_t::open_object();
    write_entry_10(w, nullptr);
    write_document(w);
    const tavrin::tdl::node_t& entry = info::find_para(10);
    struct case_t {
        const char* key;
        double expected;
    };
    const std::vector<case_t> cases = {
        {"life", 3},  {"distance", 4},     {"area-ratio", -1}, {"friendly-unit", 6.5},
        {"trap", -1}, {"deliverable", -1}, {"usage-rate", 3}};
    for (const case_t& c : cases) {
        EXPECT_EQ(info::para_number(entry, c.key, -1), c.expected) << c.key;
    }
    EXPECT_EQ(info::para_number(info::find_para(11), "life", -1), -1);
}

// The search starts at the index and moves forward to the next number: in [3, "x", 5] index 1
// meets the string and yields 5. An index past the end or negative starts at the last element. It
// does not turn back, so [3, "x"] at 1 or 9 gives the default although 3 stands earlier. A plain
// number ignores the index, as "distance" at 7 shows.
TEST_F(ParamDocument, NumberAtAnIndex) {
    writer_t w = writer_t::open_object();
    write_entry_10(w, nullptr);
    write_document(w);
    const tavrin::tdl::node_t& entry = info::find_para(10);
    struct case_t {
        const char* key;
        std::int32_t index;
        double expected;
    };
    const std::vector<case_t> cases = {
        {"usage-rate", 0, 3},    {"usage-rate", 1, 5},    {"usage-rate", 2, 5},
        {"usage-rate", 5, 5},    {"usage-rate", -1, 5},   {"life", 1, 5},
        {"ignited-trap", 1, -1}, {"ignited-trap", 9, -1}, {"ignited-trap", 0, 3},
        {"area-ratio", 0, -1},   {"area-ratio", 4, -1},   {"area-ratio", -1, -1},
        {"distance", 7, 4},      {"trap", 0, -1},         {"absent", 0, -1},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(info::para_number_at(entry, c.key, c.index, -1), c.expected)
            << c.key << " at " << c.index;
    }
}

// With the last argument true, a weight is shared out among the ids of its list: 1 over two ids
// gives 0.5 each, so the total is 2 + 0.5 + 0.5 = 3. With false each id carries the full weight
// and the total is 4. Entries keep the order of the document, "2" before "1".
TEST_F(ParamDocument, DeliverableCandidates) {
    writer_t w = writer_t::open_object();
    write_entry_10(w, [&] {
        auto sets = w.begin_array();
        put_the_set(w);
    });
    write_document(w);
    const tavrin::tdl::node_t& entry = info::find_para(10);
    const info::weighted_ids_t whole = info::para_deliverable(entry, 0, false);
    EXPECT_EQ(whole.entries, (std::vector<weighted_id_t>{{2, 1001}, {1, 1002}, {1, 1003}}));
    EXPECT_EQ(whole.total, 4.0);
    const info::weighted_ids_t divided = info::para_deliverable(entry, 0, true);
    EXPECT_EQ(divided.entries, (std::vector<weighted_id_t>{{2, 1001}, {0.5, 1002}, {0.5, 1003}}));
    EXPECT_EQ(divided.total, 3.0);
    // Past the end (and negative): the last set.
    EXPECT_EQ(info::para_deliverable(entry, 5, false).entries, whole.entries);
    // Only one set exists here, so the clamped index must give the same entries as index 0.
    EXPECT_EQ(info::para_deliverable(entry, -1, false).entries, whole.entries);
    // No "deliverable": nothing.
    EXPECT_TRUE(info::para_deliverable(info::find_para(11), 0, false).entries.empty());
}

// The array under test is [5, set, "trailing"]. A weight must be finite and above zero, and an id
// must be a nonzero number; whatever fails is left out without ending the walk through the set.
TEST_F(ParamDocument, DeliverableSkipsBadWeightsZeroIdsAndNonObjects) {
    writer_t w = writer_t::open_object();
    write_entry_10(w, [&] {
        auto sets = w.begin_array();
        w.put_int(5);  // not a set
        {
            auto set = w.begin_object();
            for (const char* key : {"nan", "-1", "0", "inf", "abc"}) {
                w.put_string(key);
                w.put_int(2001);
            }
            w.put_string("0.25");
            w.put_int(2002);
            // The leading space is accepted, so the weight is 3. It is divided by all three
            // elements of the list, including the 0 and the "x" that are dropped afterwards, which
            // is why 2003 ends up with 1 and not 3.
            w.put_string(" 3");
            auto ids = w.begin_array();
            w.put_int(0);
            w.put_int(2003);
            w.put_string("x");
        }
        w.put_string("trailing");
    });
    w.put_string("11");
    {
        auto entry = w.begin_object();
        w.put_string("deliverable");
        w.put_int(3);
    }
    w.put_string("12");
    {
        auto entry = w.begin_object();
        w.put_string("deliverable");
        auto sets = w.begin_array();
    }
    write_document(w);
    const tavrin::tdl::node_t& entry = info::find_para(10);
    // Index 0 takes the first set at or after it.
    const info::weighted_ids_t found = info::para_deliverable(entry, 0, true);
    EXPECT_EQ(found.entries, (std::vector<weighted_id_t>{{0.25, 2002}, {1, 2003}}));
    EXPECT_EQ(found.total, 1.25);
    // Index 2 holds no set and none follows; past the end the last element
    // is not a set.
    EXPECT_TRUE(info::para_deliverable(entry, 2, false).entries.empty());
    EXPECT_TRUE(info::para_deliverable(entry, 3, false).entries.empty());
    // Entry 11 holds a number where the array of sets belongs, and entry 12 an empty array. With
    // no last element to fall back on, index -1 must also give nothing.
    EXPECT_TRUE(info::para_deliverable(info::find_para(11), 0, false).entries.empty());
    EXPECT_TRUE(info::para_deliverable(info::find_para(12), 0, false).entries.empty());
    EXPECT_TRUE(info::para_deliverable(info::find_para(12), -1, true).entries.empty());
}

// 1e308 + 1.5e308 is above the largest double, about 1.8e308. The entry that would cause this is
// skipped, and the walk goes on, so 3003 is still taken.
TEST_F(ParamDocument, DeliverableTotalStaysFinite) {
    writer_t w = writer_t::open_object();
    write_entry_10(w, [&] {
        auto sets = w.begin_array();
        auto set = w.begin_object();
        w.put_string("1e308");
        w.put_int(3001);
        w.put_string("1.5e308");
        w.put_int(3002);
        w.put_string("1");
        w.put_int(3003);
    });
    write_document(w);
    // The second weight would make the total overflow.
    const info::weighted_ids_t found = info::para_deliverable(info::find_para(10), 0, false);
    EXPECT_EQ(found.entries, (std::vector<weighted_id_t>{{1e308, 3001}, {1, 3003}}));
    // At this size adding 1 does not change the double, so the total alone could not show that
    // 3003 was counted; the comparison of the entries does.
    EXPECT_EQ(found.total, 1e308 + 1);
}

// Units 1001 and 1003 exist and 1002 does not. Its weight of 1 must leave the total as well, 2 + 1
// = 3 instead of 4, so that the total stays the sum of the listed weights.
TEST_F(ParamDocument, DropCandidatesLeaveOutUnknownUnitsWithTheirWeight) {
    std::vector<info::unitinf_t> units(2);
    units[0].set_i32_at(0, 1001);
    units[1].set_i32_at(0, 1003);
    write_table(tree_, "btUnit", units);
    // A unit table loaded earlier would not know the records just written.
    info::unit_table.invalidate();
    writer_t w = writer_t::open_object();
    write_entry_10(w, [&] {
        auto sets = w.begin_array();
        put_the_set(w);
    });
    write_document(w);
    const info::unit_candidates_t candidates = info::drop_candidates(info::find_para(10), 0);
    // An assertion that ends the test here, because the lines below index both entries.
    ASSERT_EQ(candidates.entries.size(), 2u);
    EXPECT_EQ(candidates.entries[0].weight, 2.0);
    EXPECT_EQ(candidates.entries[0].unit->id(), 1001);
    EXPECT_EQ(candidates.entries[1].weight, 1.0);
    EXPECT_EQ(candidates.entries[1].unit->id(), 1003);
    EXPECT_EQ(candidates.total, 3.0);
}

TEST_F(ParamDocument, ReadOnceUntilTheReset) {
    writer_t first = writer_t::open_object();
    write_entry_10(first, nullptr);
    write_document(first);
    // This lookup loads the first document. Without it the second document would be the first one
    // read, and the check for the old value would fail.
    EXPECT_EQ(info::para_number(info::find_para(10), "distance", -1), 4);

    writer_t second = writer_t::open_object();
    second.put_string("10");
    {
        auto entry = second.begin_object();
        second.put_string("distance");
        second.put_int(9);
    }
    // Written with write_data and not write_document, since the latter also resets the table and
    // would hide that the old one is kept.
    write_data(tree_, "btParam", second.finish());
    // The table stands until the reset destroys it.
    EXPECT_EQ(info::para_number(info::find_para(10), "distance", -1), 4);
    info::reset_para();
    EXPECT_EQ(info::para_number(info::find_para(10), "distance", -1), 9);
}

}  // namespace
