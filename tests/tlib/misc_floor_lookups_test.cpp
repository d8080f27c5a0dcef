// Floor cells, floor-field records (the table's load step, and the two
// readings of unset values), terrain paths and path splitting, and the
// integer game variables.

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_tree.h"
#include "support/log_capture.h"
#include "tlib/fld_writer.h"
#include "tlib/floor_lookups.h"
#include "tlib/game_values.h"

namespace {

using tavrin::stratum::cell_record_at;
using tavrin::stratum::default_cell_record;
using tavrin::stratum::fieldinf_t;

// Makes a record whose bytes outside the name and the value all equal `mark`, so that a test can
// tell which record a result came from. The name field is cleared after the fill, which pads a
// short name with NULs; a name as long as the field has no NUL at all, and a longer one is cut.
fieldinf_t field(const char* name, double value, std::uint8_t mark) {
    fieldinf_t record{};
    std::memset(record.bytes, mark, sizeof(record.bytes));
    std::memset(record.bytes + fieldinf_t::kNameOffset, 0, fieldinf_t::kNameBytes);
    std::memcpy(record.bytes + fieldinf_t::kNameOffset, name,
                std::min(std::strlen(name), fieldinf_t::kNameBytes));
    record.set_value(value);
    return record;
}

TEST(FixedText, ReadUpToItsNulOrToTheEndOfItsField) {
    // The value after the name is not 0, so an unbounded read would run on.
    EXPECT_EQ(field("ABCDEFGHIJKLMNOP", 1.5, 0x41).name_length(), 16u);
    EXPECT_EQ(field("CAVE", 1.5, 0x41).name_length(), 4u);
    EXPECT_EQ(field("", 1.5, 0x41).name_length(), 0u);
    const unsigned char bytes[4] = {'a', 'b', 0, 'c'};
    // The first call stops at the NUL at index 2, the second at its limit of 2 without having seen
    // a NUL.
    EXPECT_EQ(tavrin::fld::bounded_text_length(bytes, 4), 2u);
    EXPECT_EQ(tavrin::fld::bounded_text_length(bytes, 2), 2u);
}

// The floor-field table written as "data/btField.dat", loaded afresh.
class FieldTable : public ::testing::Test {
protected:
    // The table and the default record outlive the fixture, so both are dropped here; the next
    // test would otherwise find this one's records.
    void TearDown() override {
        tavrin::stratum::field_table.invalidate();
        tavrin::stratum::forget_default_fieldinf();
    }

    // Writes the records as a table file, then drops the loaded table and the default record taken
    // from it. Both have to go, or a second Write in one test would mix new rows with an old
    // default.
    void Write(const std::vector<fieldinf_t>& records) {
        const auto file = tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                                        std::span<const fieldinf_t>(records));
        tree_.Write("data/btField.dat", std::string(file.begin(), file.end()));
        tavrin::stratum::field_table.invalidate();
        tavrin::stratum::forget_default_fieldinf();
    }

    // The names of the loaded records, in the table's order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const fieldinf_t* r = tavrin::stratum::field_table.begin();
             r != tavrin::stratum::field_table.end(); ++r) {
            // Built with an explicit length, since a name that fills its field has no NUL to end
            // it.
            names.emplace_back(r->name(), r->name_length());
        }
        return names;
    }

    file_testing::FileTree tree_;
};

// A floor-field table with a NaN: the default record (empty name, 1.5), a
// record that leaves its value unset and one that sets it.
std::vector<fieldinf_t> FloorFieldsWithNaN() {
    return {field("WATER", std::numeric_limits<double>::quiet_NaN(), 0x22), field("", 1.5, 0x11),
            field("LAVA", 7.25, 0x33)};
}

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Makes a record by the floor's reading: the terrain at byte 0, the name, three words at 20, 24
// and 28, two floats at 32 and 36, and a flag word at 40. The record starts as zeros, so a short
// name is padded with NULs.
fieldinf_t row(std::uint32_t terrain, const char* name, std::int32_t w0, std::int32_t w1, float f0,
               float f1) {
    fieldinf_t record{};
    record.set_u32_at(0, terrain);
    std::memcpy(record.bytes + fieldinf_t::kNameOffset, name,
                std::min(std::strlen(name), fieldinf_t::kNameBytes));
    record.set_i32_at(20, w0);
    record.set_i32_at(24, w1);
    record.set_i32_at(28, 0x2C);
    record.set_f32_at(32, f0);
    record.set_f32_at(36, f1);
    record.set_u32_at(40, 0x00140004);
    return record;
}

// A row whose bytes 20 to 27 read as the double `value`.
fieldinf_t with_value(fieldinf_t record, double value) {
    // The double covers the words at 20 and 24, so `w0` and `w1` given to row() are lost. The
    // floats at 32 and 36 stay.
    record.set_value(value);
    return record;
}

}  // namespace

// Addresses are compared, not contents, so a lookup must return the stored cell itself or the one
// shared default record. Cells count along a row first: {1, 1} is record 1 * 3 + 1 = 4, the last
// one present.
TEST(FloorCells, CellsOutsideTheGridOrPastTheRecordsGiveTheDefaultRecord) {
    std::vector<tavrin::stratum::cell_record_t> cells(5);  // a 3 x 2 grid short of its last record
    tavrin::stratum::floor_size = {3, 2, 6};
    EXPECT_EQ(&cell_record_at(cells, {0, 0}), &cells[0]);
    EXPECT_EQ(&cell_record_at(cells, {1, 1}), &cells[4]);
    // Inside the grid, but its record 1 * 3 + 2 = 5 is past the five in the vector.
    EXPECT_EQ(&cell_record_at(cells, {2, 1}), &default_cell_record());
    // Column 3 would work out as record 3, which exists, so checking the record number alone would
    // wrongly give the first cell of the next row.
    EXPECT_EQ(&cell_record_at(cells, {3, 0}), &default_cell_record());
    EXPECT_EQ(&cell_record_at(cells, {0, 2}), &default_cell_record());
    EXPECT_EQ(&cell_record_at(cells, {-1, 0}), &default_cell_record());
    // The floor size is shared by the whole process, so it is put back to empty for later tests.
    tavrin::stratum::floor_size = {};
}

TEST(FloorCells, TheDefaultRecordIsAWallInNoRoom) {
    const tavrin::stratum::cell_record_t& outside = default_cell_record();
    EXPECT_EQ(outside.i32_at(0), -1);  // origin
    EXPECT_EQ(outside.i32_at(4), 1);   // kind: wall
    EXPECT_EQ(outside.i32_at(8), -1);  // room
    for (std::size_t i = 12; i < 25; ++i) {
        EXPECT_EQ(outside.bytes[i], 0u) << i;
    }
}

// A text without a separator serves as both folder and file name. A forward slash also separates,
// but it stays with the folder and a backslash is still added, so dir/file gives dir/\file. Empty
// text stays empty and does not become a lone backslash.
TEST(TerrainPath, FolderAndFileNameOrTheNameTwice) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a\\b", "a\\b"}, {"abc", "abc\\abc"}, {"x\\y\\z", "x\\y\\z"}, {"dir/file", "dir/\\file"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(tavrin::stratum::terrain_path(c.text).c_str()), c.expected) << c.text;
    }
    EXPECT_TRUE(tavrin::stratum::terrain_path(nullptr).empty());
}

// Only the folder is cut, to 259 characters; the name stays whole, so the result has 259 + 1 + 5 -
// 1 = 264 characters.
TEST(TerrainPath, ALongFolderIsCutInsteadOfFailing) {
    const std::string text = std::string(400, 'f') + "\\name";
    const std::string path = tavrin::stratum::terrain_path(text.c_str()).c_str();
    EXPECT_EQ(path, std::string(259, 'f') + "\\name");
}

// Only a NaN is filled in: LAVA keeps its own 7.25, while WATER takes 1.5 from the record with the
// empty name. The byte checks against the marks 0x33 and 0x22 show that the other bytes are not
// taken from the default record, whose mark is 0x11.
TEST_F(FieldTable, FindsByNameInAnyCaseAndFillsANaNFromTheDefault) {
    Write(FloorFieldsWithNaN());
    const fieldinf_t lava = tavrin::stratum::find_fieldinf("lava");
    EXPECT_STREQ(lava.name(), "LAVA");
    EXPECT_EQ(lava.value(), 7.25);
    EXPECT_EQ(lava.bytes[0], 0x33);

    const fieldinf_t water = tavrin::stratum::find_fieldinf("Water");
    EXPECT_STREQ(water.name(), "WATER");
    EXPECT_EQ(water.value(), 1.5);
    EXPECT_EQ(water.bytes[40], 0x22);  // the rest stays the record's own
}

TEST_F(FieldTable, UnknownEmptyAndOverlongNamesGiveTheDefaultRecord) {
    Write(FloorFieldsWithNaN());
    const std::string overlong(300, 'L');
    // The cast gives the null the same type as the other entries, without which the braced list
    // has no single element type.
    for (const char* name : {"SAND", "", static_cast<const char*>(nullptr), overlong.c_str()}) {
        const fieldinf_t found = tavrin::stratum::find_fieldinf(name);
        EXPECT_EQ(found.name_length(), 0u);
        EXPECT_EQ(found.value(), 1.5);
        // The mark 0x11 shows that this is the file's own empty-named record and not one made of
        // zeros.
        EXPECT_EQ(found.bytes[0], 0x11);
    }
    // Pointers are compared: repeated calls give the same record, not a new one each time.
    EXPECT_EQ(tavrin::stratum::default_fieldinf(), tavrin::stratum::default_fieldinf());
}

// With no empty-named row to fall back on, a NaN is filled from the zero record and reads as 0.0.
TEST_F(FieldTable, WithoutAnEmptyNameTheDefaultIsAllZeros) {
    Write({field("LAVA", 7.25, 0x33), field("WATER", std::numeric_limits<double>::quiet_NaN(), 1)});
    const fieldinf_t* fallback = tavrin::stratum::default_fieldinf();
    for (unsigned char b : fallback->bytes)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(tavrin::stratum::find_fieldinf("WATER").value(), 0.0);
}

// Selector 1 gives the first value itself. Selector 2 swaps 10 and 20 and gives 0 for any other
// first value, such as 15. Selectors 0 and 3 give 0, and so does an empty list.
TEST(GameValues, FirstValueAndPartner) {
    std::vector<std::int32_t>& values = tavrin::data::int_values();
    values.clear();
    EXPECT_EQ(tavrin::data::first_int_value(), 0);
    EXPECT_EQ(tavrin::data::int_value_partner(1), 0);
    const struct {
        std::int32_t first, selector, expected;
    } cases[] = {{10, 2, 20}, {20, 2, 10}, {15, 2, 0}, {15, 1, 15}, {10, 3, 0}, {10, 0, 0}};
    for (const auto& c : cases) {
        // The 99 is never an expected result, so it would show up if the second value were read by
        // mistake.
        values = {c.first, 99};
        EXPECT_EQ(tavrin::data::int_value_partner(c.selector), c.expected)
            << c.first << " with selector " << c.selector;
    }
    // The list still holds the last case, {10, 99}.
    EXPECT_EQ(tavrin::data::first_int_value(), 10);
    // `values` refers to the process-wide list, so it is emptied for later tests.
    values.clear();
}

// Loading changes the names before it sorts: letters become upper case, and the row with
// kColonTerrain is renamed from "zzz" to ":". The order therefore follows the new names, which
// puts that row second and not last.
TEST_F(FieldTable, NamesAreUpperCasedAndTheColonRowSortsAmongThem) {
    Write({row(1, "water", 0, 0, 1, 1), row(fieldinf_t::kColonTerrain, "zzz", 0, 0, 1, 1),
           row(2, "Lava_2b", 0, 0, 1, 1), row(3, "", 0, 0, 1, 1), row(4, "lava", 0, 0, 1, 1),
           row(5, "LAVA", 0, 0, 1, 1)});
    // Byte-wise: "" < ":" (0x3A) < "LAVA" < "LAVA_2B" < "WATER"; the two
    // LAVA rows keep their file order.
    EXPECT_EQ(Names(), (std::vector<std::string>{"", ":", "LAVA", "LAVA", "LAVA_2B", "WATER"}));
    const fieldinf_t* records = tavrin::stratum::field_table.begin();
    EXPECT_EQ(records[2].terrain(), 4u);
    EXPECT_EQ(records[3].terrain(), 5u);
    // The colon row keeps the bytes after its new name.
    EXPECT_EQ(records[1].bytes[fieldinf_t::kNameOffset + 2], 'z');

    // Of two rows with the same name, the one earlier in the file is found: terrain 4, not 5.
    EXPECT_EQ(tavrin::stratum::find_fieldinf("lava").terrain(), 4u);
    EXPECT_EQ(tavrin::stratum::find_fieldinf("lava_2B").terrain(), 2u);
    EXPECT_EQ(tavrin::stratum::find_fieldinf(":").terrain(), fieldinf_t::kColonTerrain);
    EXPECT_EQ(tavrin::stratum::find_field_row("Water").terrain(), 1u);
    // The row written as "zzz" now answers only to ":", so the old name is unknown and gives the
    // empty-named row.
    EXPECT_EQ(tavrin::stratum::find_field_row("zzz").terrain(), 3u);  // the default row
}

// The two lookups test different bytes for NaN. find_fieldinf looks at the double in bytes 20 to
// 27 and leaves the floats alone; find_field_row looks at the floats at 32 and 36 and leaves the
// words alone. MIST has a NaN in both places, so each lookup must fill its own and keep the other.
TEST_F(FieldTable, TheFloorReadsWordsAndAFloatPairWhereTheOlderLookupReadsADouble) {
    // MIST: its pair half unset, and bytes 20 to 27 a NaN as a double.
    const fieldinf_t mist = with_value(row(7, "MIST", 0, 0, kNaNf, 2.5f), kNaN);
    const fieldinf_t fallback = with_value(row(9, "", 0, 0, 1.25f, 3.5f), 9.0);
    const fieldinf_t fog = row(8, "FOG", 11, 12, 4.0f, 5.0f);
    Write({mist, fallback, fog});

    const fieldinf_t older = tavrin::stratum::find_fieldinf("mist");
    EXPECT_EQ(older.value(), 9.0);  // the default row's double
    EXPECT_TRUE(std::isnan(older.pair(0)));
    EXPECT_EQ(older.pair(1), 2.5f);

    const fieldinf_t floor = tavrin::stratum::find_field_row("mist");
    EXPECT_EQ(floor.word(0), mist.word(0));  // as stored
    EXPECT_EQ(floor.word(1), mist.word(1));
    EXPECT_TRUE(std::isnan(floor.value()));
    EXPECT_EQ(floor.word(2), 0x2C);
    EXPECT_EQ(floor.pair(0), 1.25f);  // the default row's pair, both floats
    // One NaN replaces the whole pair: MIST's own 2.5 is given up although it was set.
    EXPECT_EQ(floor.pair(1), 3.5f);
    EXPECT_EQ(floor.flag_word(), 0x00140004u);
    EXPECT_EQ(floor.terrain(), 7u);

    // A row with nothing unset reads the same both ways.
    const fieldinf_t as_found = tavrin::stratum::find_field_row("FOG");
    EXPECT_EQ(std::memcmp(as_found.bytes, fog.bytes, sizeof fog.bytes), 0);
    // Read as a double, the words 11 and 12 make a tiny number, not a NaN, so this lookup fills in
    // nothing either.
    const fieldinf_t older_fog = tavrin::stratum::find_fieldinf("fog");
    EXPECT_EQ(std::memcmp(older_fog.bytes, fog.bytes, sizeof fog.bytes), 0);
}

// The split is at the last backslash only. With two in a row the first stays at the end of the
// folder, so joining with one backslash gives the path back unchanged. terrain_path must agree
// with `joined` in each case.
TEST(SplitPath, NameAndFolderOrTheNameTwice) {
    const struct {
        const char* path;
        const char* name;
        const char* folder;
        const char* joined;
    } cases[] = {
        {"a\\b", "b", "a", "a\\b"},
        {"abc", "abc", "abc", "abc\\abc"},
        {"x\\y\\z", "z", "x\\y", "x\\y\\z"},
        {"stage\\\\cave", "cave", "stage\\", "stage\\\\cave"},
    };
    for (const auto& c : cases) {
        const tavrin::stratum::split_path_t split = tavrin::stratum::split_path(c.path);
        EXPECT_EQ(split.name, c.name) << c.path;
        EXPECT_EQ(split.folder, c.folder) << c.path;
        EXPECT_EQ(split.joined, c.joined) << c.path;
        EXPECT_EQ(std::string(tavrin::stratum::terrain_path(c.path).c_str()), c.joined);
    }
}

// Two cuts happen here, yet one message is expected. The folder goes from 400 to 259 characters,
// and the joined path, 259 + 1 + 40000 = 40260 characters, is cut to 32767. The name on its own
// stays whole.
TEST(SplitPath, ACutIsSaidOnce) {
    testing_support::log_capture log;
    const std::string path = std::string(400, 'f') + "\\" + std::string(40000, 'n');
    const tavrin::stratum::split_path_t split = tavrin::stratum::split_path(path);
    EXPECT_EQ(split.folder, std::string(259, 'f'));
    EXPECT_EQ(split.joined.size(), 32767u);
    EXPECT_EQ(split.name.size(), 40000u);
    const std::string text = log.text();
    const std::string line = "error: split_path: the path is too long";
    ASSERT_NE(text.find(line), std::string::npos) << text.substr(0, 200);
    // Searches again from just past the first hit, so a second copy of the message would be found.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);

    // A path that needs no cut must log nothing.
    testing_support::log_capture quiet;
    tavrin::stratum::split_path("a\\b");
    EXPECT_FALSE(quiet.has("split_path"));
}
