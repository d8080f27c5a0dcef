// Typed reads of single values, array stepping, the unit, skill and race
// lookups over loaded tables, and the item-kind tests.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_tree.h"
#include "tdl_test_util.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/item_code.h"
#include "tlib/tdl_lookup.h"

using namespace tdl_test;
using namespace tavrin::tdl;

namespace {

// A reference to the single value `doc` holds.
value_ref_t ref_of(const bytes_t& doc) {
    // The reference is made from raw pointers into doc, so the bytes must outlive its use. A
    // temporary passed as doc lasts until the end of the full expression, which is enough for a
    // getter called on the result directly. The null table means a table reference has nothing to
    // resolve against.
    return value_ref_t(doc.data(), doc.data() + doc.size(), nullptr);
}

const bytes_t kString12 = bytes({0x17, 0x02, '1', '2'});
const bytes_t kFloat275 = bytes({0x36, 0x00, 0x00, 0x30, 0x40});  // binary32 2.75
// Low half 7, high half 1, that is 0x0000000100000007, so a 32-bit read and a 64-bit read give
// visibly different results.
const bytes_t kUint64 = bytes({0x45, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
const bytes_t kInt5 = bytes({0x14, 0x05});
// Size class 0: a string with neither length field nor payload.
const bytes_t kEmptyString = bytes({0x07});

struct IntCase {
    const char* what;
    bytes_t doc;
    // Equals the default, -9, in the rows where the value must not convert.
    std::int32_t expected;
};

TEST(ValueGetters, GetIntConvertsNumbersAndFallsBackOtherwise) {
    // No row converts to -9, so that result can only be the default. The cut field is 24, which
    // announces two bytes, followed by a single one; 54 announces size class 5, which no integer
    // has.
    const IntCase cases[] = {
        {"int 5", kInt5, 5},
        {"text \"12\" never converts", kString12, -9},
        {"binary32 2.75 truncates", kFloat275, 2},
        {"uint64 keeps its low 32 bits", kUint64, 7},
        {"negative binary32 -2.9 truncates toward zero", bytes({0x36, 0x9A, 0x99, 0x39, 0xC0}), -2},
        {"null", bytes({0x01}), -9},
        {"true is not a number", bytes({0x03}), -9},
        {"field cut off by the end", bytes({0x24, 0x2C}), -9},
        {"invalid size class", bytes({0x54, 0x01}), -9},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(ref_of(c.doc).get_int(-9), c.expected) << c.what;
        // The free function has to agree with the getter on each row, failures included.
        EXPECT_EQ(tavrin::data::value_to_int(ref_of(c.doc), -9), c.expected) << c.what;
    }
}

TEST(ValueGetters, NodesThatAreNotScalarsGiveTheDefault) {
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'a', 0x08, 0x14, 0x01, 0x80, 0x80});
    const node_t root = parse(doc);
    const node_t* array = member(root, "a");
    ASSERT_NE(array, nullptr);
    // The null entry stands for a third kind of node, the empty one created in the loop body.
    // Together the three cover an object, an array and no value at all.
    for (const node_t* node : {&root, array, static_cast<const node_t*>(nullptr)}) {
        const node_t empty;
        const value_ref_t ref = node ? value_ref_t(*node) : value_ref_t(empty);
        EXPECT_EQ(ref.get_int(4), 4);
        EXPECT_EQ(ref.get_uint(4u), 4u);
        EXPECT_EQ(ref.get_double(0.5), 0.5);
        EXPECT_TRUE(ref.get_bool(true));
        // Preset so that the check below shows a failed read leaves the caller's variable alone.
        std::uint64_t out = 99;
        EXPECT_FALSE(ref.get_uint64(out));
        EXPECT_EQ(out, 99u);
        EXPECT_TRUE(ref.get_string().empty());
    }
}

TEST(ValueGetters, GetBoolTakesNumbersAndBooleansButNotText) {
    EXPECT_TRUE(ref_of(kInt5).get_bool(false));
    EXPECT_FALSE(ref_of(bytes({0x04})).get_bool(true));
    EXPECT_FALSE(ref_of(bytes({0x02})).get_bool(true));
    // Asked with both defaults: the answer follows the default each time, so the empty string is
    // not being read as false.
    EXPECT_TRUE(ref_of(kEmptyString).get_bool(true));
    EXPECT_FALSE(ref_of(kEmptyString).get_bool(false));
    // A default of false shows that "12" is not converted to 12 and then taken as true.
    EXPECT_FALSE(ref_of(kString12).get_bool(false));
}

TEST(ValueGetters, GetUintGetDoubleAndGetUint64) {
    // The field FF is a signed one-byte -1; it is sign-extended first and then taken as unsigned,
    // giving 0xFFFFFFFF instead of 255 or the default.
    EXPECT_EQ(ref_of(bytes({0x14, 0xFF})).get_uint(3u), 0xFFFFFFFFu);
    EXPECT_EQ(tavrin::data::value_to_uint(ref_of(kString12), 3u), 3u);
    // The raw length of a string is never taken for its value.
    EXPECT_EQ(tavrin::data::value_to_uint(ref_of(bytes({0x1A, 0x02, 1, 2})), 3u), 3u);
    EXPECT_EQ(ref_of(kFloat275).get_double(0.0), 2.75);
    EXPECT_EQ(ref_of(kString12).get_double(0.25), 0.25);

    std::uint64_t out = 0;
    EXPECT_TRUE(ref_of(kUint64).get_uint64(out));
    // Both halves must survive: 1 in the upper 32 bits and 7 in the lower.
    EXPECT_EQ(out, 0x0000000100000007u);
    // A fresh value, different from the one just read, so that a write by the failing call would
    // show.
    out = 5;
    EXPECT_FALSE(ref_of(kString12).get_uint64(out));
    EXPECT_EQ(out, 5u);
}

TEST(ValueGetters, GetStringGivesTextOfScalarsThatConvert) {
    EXPECT_EQ(std::string(ref_of(kString12).get_string().view()), "12");
    EXPECT_EQ(std::string(ref_of(kInt5).get_string().view()), "5");
    // Null has a text that counts as converted, although the numeric getters treat it as no value.
    EXPECT_EQ(std::string(ref_of(bytes({0x01})).get_string().view()), "null");
    // A binary has a text, but not one that counts.
    EXPECT_TRUE(ref_of(bytes({0x1A, 0x02, 1, 2})).get_string().empty());
    // A table reference without a table.
    EXPECT_TRUE(ref_of(bytes({0x0B})).get_string().empty());
    // A table reference resolved against the document's table.
    const bytes_t doc = bytes({0x00, 0x02, 'h', 'i', 0x00, 0x08, 0x0B, 0x80});
    // The leading 00 02 h i 00 is the table and 0B in the array refers to its entry 0. The node
    // carries the table, so the reference built from it two lines below can resolve the text,
    // unlike the bare 0B above.
    const node_t root = parse(doc);
    ASSERT_TRUE(root.is_array());
    EXPECT_EQ(std::string(value_ref_t(root.array()->front()).get_string().view()), "hi");
}

TEST(ArrayIterator, NextIntYieldsEachChildThenStaysAtTheEnd) {
    // [1, "x", 3]
    const bytes_t doc = bytes({0x08, 0x14, 0x01, 0x17, 0x01, 'x', 0x14, 0x03, 0x80});
    const node_t root = parse(doc);
    array_iterator_t it = iterate_array(root);
    const std::int32_t def = -1;
    EXPECT_EQ(next_int(it, def), 1);
    // The string "x" does not convert, yet the call still moves past it, so the next call gives 3
    // instead of meeting "x" again.
    EXPECT_EQ(next_int(it, def), -1);
    EXPECT_EQ(next_int(it, def), 3);
    // Remembered to show that a call at the end returns the default without moving the pointer
    // beyond the range.
    const node_t* at_end = it.current;
    EXPECT_EQ(next_int(it, def), -1);
    EXPECT_EQ(it.current, at_end);
    EXPECT_EQ(it.current, it.end);
}

TEST(ArrayIterator, NextFloatSkipsWhatDoesNotConvert) {
    // [1.5, [], null, 2]
    const bytes_t doc =
        bytes({0x08, 0x36, 0x00, 0x00, 0xC0, 0x3F, 0x08, 0x80, 0x01, 0x14, 0x02, 0x80});
    const node_t root = parse(doc);
    array_iterator_t it = iterate_array(root);
    // One call uses up one child whether it converts or not: the nested array and the null each
    // cost a call that returns the default. The fourth call reaches 2, read from an integer, and
    // the fifth is at the end.
    EXPECT_EQ(next_float(it, -1.0f), 1.5f);
    EXPECT_EQ(next_float(it, -1.0f), -1.0f);
    EXPECT_EQ(next_float(it, -1.0f), -1.0f);
    EXPECT_EQ(next_float(it, -1.0f), 2.0f);
    EXPECT_EQ(next_float(it, -1.0f), -1.0f);
}

TEST(ArrayIterator, NodeThatIsNotAnArrayIsAnEmptyRange) {
    const node_t root = parse(bytes({0x09, 0x80}));
    // An object is not an array, so the range is empty and the first call already gives the
    // default.
    array_iterator_t it = iterate_array(root);
    EXPECT_EQ(next_int(it, 7), 7);
    EXPECT_EQ(next_float(it, 0.5f), 0.5f);
    // A default-constructed iterator must behave as an empty range too.
    array_iterator_t none;
    EXPECT_EQ(next_int(none, 8), 8);
}

TEST(TextNumbers, KeysThatNameNumbersReadTheSameInEveryLocale) {
    struct case_t {
        const char* text;
        std::int32_t as_int;
        double as_double;
    };
    // Both functions take the longest number at the start of the text, after blanks and a sign,
    // and give 0 when there is none. They differ in what they accept: "1e3" is 1 as an integer,
    // which stops at the "e", and 1000 as a double. Integers outside the 32-bit range are clamped
    // to its ends.
    const std::vector<case_t> cases = {
        {"12", 12, 12.0},
        {" -7x", -7, -7.0},
        {"+3", 3, 3.0},
        {"0.25", 0, 0.25},
        {"1e3", 1, 1000.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483647 - 1, -99999999999.0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(text_to_int32(c.text), c.as_int) << c.text;
        EXPECT_EQ(text_to_double(c.text), c.as_double) << c.text;
    }
    EXPECT_TRUE(std::isnan(text_to_double("nan")));
    EXPECT_TRUE(std::isinf(text_to_double("inf")));
    // 1e400 is above the largest binary64, about 1.8e308, and becomes infinity instead of being
    // clamped as the integers are.
    EXPECT_TRUE(std::isinf(text_to_double("1e400")));
}

struct ItemCase {
    std::uint32_t type_code;
    std::int32_t kind;
    bool kind_6_10_or_11;
    bool is_60;
    bool is_61;
    bool is_63;
};

TEST(ItemCode, KindTestsFollowTheKindAndTypeCode) {
    // The type-code tests look at the kind as well: under 0x21000060 kinds 6 and 10 pass, while 11
    // and 5 do not. Likewise 0x21000061 passes with kind 8 but not -6, and 0x21000063 with 7 but
    // not 12. The kind is signed, and -6 must not be taken for 6.
    const ItemCase cases[] = {
        {0x21000060, 6, true, true, false, false},    {0x21000060, 10, true, true, false, false},
        {0x21000060, 11, true, false, false, false},  {0x21000060, 5, false, false, false, false},
        {0x21000061, 8, false, false, true, false},   {0x21000063, 7, false, false, false, true},
        {0x21000062, 9, false, false, false, false},  {0x21000063, 12, false, false, false, false},
        {0x21000061, -6, false, false, false, false},
    };
    for (const ItemCase& c : cases) {
        const tavrin::item_code_t code{c.type_code, c.kind};
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.type_code << std::dec << " kind " << c.kind);
        EXPECT_EQ(code.is_kind_6_10_or_11(), c.kind_6_10_or_11);
        EXPECT_EQ(code.is_21000060(), c.is_60);
        EXPECT_EQ(code.is_21000061(), c.is_61);
        EXPECT_EQ(code.is_21000063(), c.is_63);
    }
}

// The game-data tables read from a program folder of their own; every table
// is dropped before and after each test.
class InfoTables : public testing::Test {
protected:
    // The tables are globals that outlive a test. Dropping them makes the next lookup load from
    // this test's own folder and not answer from records of an earlier test.
    void SetUp() override { drop_tables(); }
    void TearDown() override { drop_tables(); }

    static void drop_tables() {
        tavrin::info::unit_table.invalidate();
        tavrin::info::skill_table.invalidate();
        tavrin::info::raceno_table.invalidate();
    }

    // A table file of records that hold the given 32-bit fields from byte 0
    // on (the rest zero).
    template <class Record>
    void write_table(const std::string& name, const std::vector<std::vector<std::uint32_t>>& rows) {
        std::vector<Record> records(rows.size());  // zero-filled
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t f = 0; f < rows[i].size(); ++f) {
                // Field f lands at byte 4 * f, so the row {30, 1} puts the id 30 at byte 0 and the
                // marker 1 at byte 4, where the tests read it back with u32_at(4).
                records[i].set_u32_at(4 * f, rows[i][f]);
            }
        }
        const std::vector<std::uint8_t> file = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const Record>(records));
        // Built from a pair of iterators, since the file holds zero bytes that would end a C
        // string early.
        tree_.Write("data/" + name + ".dat", std::string(file.begin(), file.end()));
    }

    // The framework makes a new fixture for each test, so a test starts with no table files until
    // it writes them.
    file_testing::FileTree tree_;
};

TEST_F(InfoTables, FindUnitinfGivesTheFirstRecordOfAnIdInFileOrder) {
    // Ids out of order, with a repeated id marked by its second field.
    write_table<tavrin::info::unitinf_t>(
        "btUnit", {{30, 1}, {0xFFFFFFFF, 2}, {10, 3}, {30, 4}, {0x21000060, 5}});
    // Two records have the id 30, marked 1 and 4. The one written first must win after the table
    // is sorted.
    const tavrin::info::unitinf_t* unit = tavrin::info::find_unitinf(30);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->u32_at(4), 1u);
    // The id is signed: -1 sorts first and is found.
    ASSERT_NE(tavrin::info::find_unitinf(-1), nullptr);
    // The earlier lookups have already loaded and sorted the table, so its beginning is the record
    // with the smallest signed id, 0xFFFFFFFF read as -1.
    EXPECT_EQ(tavrin::info::find_unitinf(-1), tavrin::info::unit_table.begin());
    EXPECT_EQ(tavrin::info::find_unitinf(0x21000060)->u32_at(4), 5u);
    // 20 and 31 fall between existing ids and the minimum lies before all of them, so the lookup
    // must compare the id it lands on and not return the nearest record.
    EXPECT_EQ(tavrin::info::find_unitinf(20), nullptr);
    EXPECT_EQ(tavrin::info::find_unitinf(31), nullptr);
    EXPECT_EQ(tavrin::info::find_unitinf(std::numeric_limits<std::int32_t>::min()), nullptr);
}

TEST_F(InfoTables, FindUnitinfOnAnEmptyOrUnloadableTableIsNull) {
    EXPECT_EQ(tavrin::info::find_unitinf(1), nullptr);  // no file
    // Dropped before each change of the file, so the next lookup has to read the new content.
    drop_tables();
    tree_.Write("data/btUnit.dat", "");
    EXPECT_EQ(tavrin::info::find_unitinf(1), nullptr);
    drop_tables();
    // Starts like a table file, but what follows the first four characters is not one, so loading
    // must fail without giving records.
    tree_.Write("data/btUnit.dat", "FLD1 not a table file");
    EXPECT_EQ(tavrin::info::find_unitinf(1), nullptr);
    drop_tables();
    // A well-formed file with no records: loading it differs from the failures above, but the
    // lookup must give null all the same.
    write_table<tavrin::info::unitinf_t>("btUnit", {});
    EXPECT_EQ(tavrin::info::find_unitinf(0), nullptr);
}

TEST_F(InfoTables, FindSkillinfGivesTheFirstRowOfASkill) {
    // The two skills are interleaved in the file. Sorted, the rows are 3 (marked 2), 3 (4), 7 (1),
    // 7 (3), so the rows of one skill become neighbours.
    write_table<tavrin::info::skillinf_t>("btSkill", {{7, 1}, {3, 2}, {7, 3}, {3, 4}});
    ASSERT_NE(tavrin::info::find_skillinf(7), nullptr);
    EXPECT_EQ(tavrin::info::find_skillinf(7)->u32_at(4), 1u);
    EXPECT_EQ(tavrin::info::find_skillinf(3)->u32_at(4), 2u);
    EXPECT_EQ(tavrin::info::find_skillinf(5), nullptr);
    // The rows of skill 7 stay in file order after the sort.
    const tavrin::info::skillinf_t* second = tavrin::info::find_skillinf(7) + 1;
    EXPECT_EQ(second->u32_at(4), 3u);
}

TEST_F(InfoTables, FindRacenoTakesOnlyTheClassCode40002) {
    // {class code, id, value}
    write_table<tavrin::info::racenoinf_t>("btRaceNo", {{0x40003, 5, 53},
                                                        {0x40002, 5, 52},
                                                        {0x40001, 5, 51},
                                                        {0x40003, 6, 63},
                                                        {0x40001, 7, 71},
                                                        {0x40002, 8, 82},
                                                        {0x40002, 0x80000000, 99}});
    // Id 5 occurs under three class codes with the values 53, 52 and 51; only the row under
    // 0x40002 may answer. The result is the value itself, and 0 stands for not found.
    EXPECT_EQ(tavrin::info::find_raceno(5), 52);
    // Only another class code under the id.
    EXPECT_EQ(tavrin::info::find_raceno(6), 0);
    EXPECT_EQ(tavrin::info::find_raceno(7), 0);
    EXPECT_EQ(tavrin::info::find_raceno(8), 82);
    EXPECT_EQ(tavrin::info::find_raceno(9), 0);
    // Ids compare unsigned in the 64-bit key.
    EXPECT_EQ(tavrin::info::find_raceno(std::numeric_limits<std::int32_t>::min()), 99);
}

TEST_F(InfoTables, FindRacenoOnAMissingTableIsZero) {
    // No file was written, and the result is the same 0 as for an unknown id, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(tavrin::info::find_raceno(5), 0);
}

}  // namespace
