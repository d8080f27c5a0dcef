// The lazy sections of the saved game state: states and transitions, the id
// set and id map documents, and blobs that are not documents.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/lazy_section.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/tdl_writer.h"

namespace {

using namespace tavrin::data;
using bytes_t = std::vector<std::uint8_t>;
using file_testing::LogLines;
using gamedata_test::lines_with;
using tavrin::tdl::writer_t;

// An array document of the given signed integers.
bytes_t ints(const std::vector<std::int32_t>& values) {
    writer_t w = writer_t::open_array();
    for (const std::int32_t v : values) {
        w.put_int(v);
    }
    return w.finish();
}

// The two state flags of a section: loaded says that the container is filled, blob_valid that
// blob() may hand out the stored bytes. Nothing set is 0/0, a fresh blob 0/1, a change 1/0 and
// both in step 1/1.
struct parts_view_t {
    std::uint32_t loaded;
    std::uint32_t blob_valid;
};

template <class Section>
parts_view_t flags(const Section& section) {
    return {section.parts().loaded, section.parts().blob_valid};
}

TEST(LazySection, StartsUnsetAndReadsEmpty) {
    lazy_set_t set(u"kill");
    EXPECT_EQ(flags(set).loaded, 0u);
    EXPECT_EQ(flags(set).blob_valid, 0u);
    EXPECT_TRUE(set.get().empty());
    EXPECT_EQ(flags(set).loaded, 1u);
    EXPECT_EQ(flags(set).blob_valid, 0u);
    // Serialising moves it to clean with an empty array document.
    EXPECT_EQ(set.blob(), ints({}));
    EXPECT_EQ(flags(set).blob_valid, 1u);
}

TEST(LazySection, StoredBlobIsKeptByteForByteUntilAChange) {
    // A document that the writer would not make this way: a 4-byte payload
    // for the small 5, so re-serialising would change the bytes.
    writer_t w = writer_t::open_array();
    w.put_number(tavrin::tdl::type_t::signed_int, 3, 5);
    w.put_int(9);
    const bytes_t stored = w.finish();

    lazy_set_t set(u"avalet");
    set.set_blob(stored);
    EXPECT_EQ(flags(set).loaded, 0u);
    EXPECT_EQ(flags(set).blob_valid, 1u);
    // Decoding happens here and leaves the blob valid, so blob() returns the stored bytes, wide 5
    // included, instead of writing them anew.
    EXPECT_EQ(set.get(), (id_set_t{5, 9}));
    EXPECT_EQ(flags(set).loaded, 1u);
    EXPECT_EQ(set.blob(), stored);

    // Asking for the container to change it drops the blob, and the next blob() writes the whole
    // set again in ascending order.
    set.get_for_change().insert(7);
    EXPECT_EQ(flags(set).blob_valid, 0u);
    EXPECT_EQ(set.blob(), ints({5, 7, 9}));
    EXPECT_EQ(flags(set).blob_valid, 1u);
}

// The call itself invalidates the blob, whether or not the caller then changes anything. The
// stored 2 has a wider payload than the writer would pick, which makes the rewriting visible in
// the bytes.
TEST(LazySection, GetForChangeWithoutAChangeStillReserialises) {
    writer_t w = writer_t::open_array();
    w.put_number(tavrin::tdl::type_t::signed_int, 3, 2);
    const bytes_t stored = w.finish();
    lazy_set_t set(u"exist");
    set.set_blob(stored);
    (void)set.get_for_change();
    EXPECT_EQ(set.blob(), ints({2}));
}

TEST(LazySection, SetBlobAfterAChangeReplacesTheContainer) {
    lazy_map_t map(u"cvalet");
    map.get_for_change()[4] = 40;
    map.set_blob(ints({1, 10}));
    // The new blob replaces the pending change instead of merging with it, so key 4 is gone.
    EXPECT_EQ(map.get(), (id_map_t{{1, 10}}));
}

// A reset section differs from a fresh one: it counts as loaded, with no valid blob, so the stored
// 3 is not handed out again.
TEST(LazySection, ResetMakesItDirtyAndEmpty) {
    lazy_set_t set(u"kill");
    set.set_blob(ints({3}));
    set.reset();
    EXPECT_EQ(flags(set).loaded, 1u);
    EXPECT_EQ(flags(set).blob_valid, 0u);
    EXPECT_TRUE(set.get().empty());
}

// One document and the set it decodes to. The name becomes part of the test's name, so it has to
// be unique in its list and made of letters, digits and underscores.
struct id_set_case_t {
    const char* name;
    bytes_t document;
    id_set_t expected;
};

class IdSetReading : public ::testing::TestWithParam<id_set_case_t> {};

TEST_P(IdSetReading, ReadsAscendingNonZeroIntegers) {
    lazy_set_t set(u"kill");
    set.set_blob(GetParam().document);
    EXPECT_EQ(set.get(), GetParam().expected);
}

// Decodes to 4, 6 and -1: the 6.75 is truncated to 6, and 0xFFFFFFFF is read as the signed -1. The
// text, null, boolean and the nested array with its 8 are passed over.
bytes_t mixed_set() {
    writer_t w = writer_t::open_array();
    w.put_int(4);
    w.put_string("12");
    w.put_null();
    w.put_double(6.75);
    w.put_bool(true);
    {
        // The guard closes the nested array when its scope ends; without the braces the next
        // number would land inside it and be skipped.
        auto inner = w.begin_array();
        w.put_int(8);
    }
    w.put_uint(0xFFFFFFFFu);
    return w.finish();
}

bytes_t object_root() {
    writer_t w = writer_t::open_object();
    w.put_string("1");
    w.put_int(2);
    return w.finish();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdSetReading,
    ::testing::Values(id_set_case_t{"zero_skipped", ints({3, 0, 1}), {1, 3}},
                      id_set_case_t{"duplicates_once", ints({5, 5, -2}), {-2, 5}},
                      id_set_case_t{"non_integers_skipped", mixed_set(), {-1, 4, 6}},
                      id_set_case_t{"object_root_empty", object_root(), {}},
                      id_set_case_t{"empty_blob_empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct id_map_case_t {
    const char* name;
    bytes_t document;
    id_map_t expected;
};

class IdMapReading : public ::testing::TestWithParam<id_map_case_t> {};

TEST_P(IdMapReading, ReadsPairs) {
    lazy_map_t map(u"vyriki");
    map.set_blob(GetParam().document);
    EXPECT_EQ(map.get(), GetParam().expected);
}

// Elements are taken two at a time, and a skipped pair still uses up both, so the pairs after it
// stay aligned.
bytes_t unreadable_pairs() {
    writer_t w = writer_t::open_array();
    w.put_string("x");  // key not readable: pair skipped
    w.put_int(1);
    // Written as a subtraction because 2147483648 does not fit in an int, so negating it would
    // start from a wider type.
    w.put_int(-2147483647 - 1);  // the smallest key: pair skipped
    w.put_int(2);
    w.put_int(3);
    w.put_string("y");  // value not readable: 0
    w.put_int(4);
    w.put_null();  // null value: 0
    return w.finish();
}

// In the first case 5 maps to 1, 2 maps to 7 and the lone 9 is dropped for want of a value. Key 0
// is kept here, unlike a 0 in an id set.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdMapReading,
    ::testing::Values(id_map_case_t{"odd_last_ignored", ints({5, 1, 2, 7, 9}), {{2, 7}, {5, 1}}},
                      id_map_case_t{"later_pair_wins", ints({3, 1, 3, 2}), {{3, 2}}},
                      id_map_case_t{"unreadable", unreadable_pairs(), {{3, 0}, {4, 0}}},
                      id_map_case_t{"zero_key_kept", ints({0, 6}), {{0, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdMap, WritesAscendingFlatPairs) {
    lazy_map_t map(u"bexp");
    map.get_for_change() = {{9, -1}, {2, 300}};
    EXPECT_EQ(map.blob(), ints({2, 300, 9, -1}));
}

// Blobs that are not well-formed documents.
struct corrupt_case_t {
    const char* name;
    bytes_t blob;
};

class CorruptBlob : public ::testing::TestWithParam<corrupt_case_t> {};

TEST_P(CorruptBlob, LogsOnceReadsEmptyAndIsWrittenBackUnchanged) {
    LogLines log;
    lazy_set_t set(u"kill");
    set.set_blob(GetParam().blob);
    EXPECT_TRUE(set.get().empty());
    // The failed decoding is remembered: a second read gives the empty set again without logging a
    // second line.
    EXPECT_TRUE(set.get().empty());
    const std::vector<std::string> lines = lines_with(log, "deserialize.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("tlib/tdlDeserialize(88): error: deserialize. "), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"kill\""), std::string::npos) << lines[0];
    // The unreadable bytes stay valid as a blob, so saving without a change gives back exactly
    // what was stored.
    EXPECT_EQ(set.parts().blob_valid, 1u);
    EXPECT_EQ(set.blob(), GetParam().blob);
}

// The drop must not exceed the size, or the subtraction wraps round to a huge size.
bytes_t cut(bytes_t bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// With its last byte gone, the first case still holds a complete 1 and 2, but the set reads empty:
// nothing is kept from a document that fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptBlob,
    ::testing::Values(corrupt_case_t{"root_not_closed", cut(ints({1, 2}), 1)},
                      corrupt_case_t{"value_cut_off", bytes_t{0x08, 0x34, 0x01, 0x02}},
                      corrupt_case_t{"unknown_type", bytes_t{0x08, 0x0C, 0x80}},
                      corrupt_case_t{"bad_size_class", bytes_t{0x08, 0x54, 0x80}},
                      corrupt_case_t{"string_cut_off", bytes_t{0x08, 0x17, 0x09, 'a', 0x80}},
                      corrupt_case_t{"table_ref_without_table", bytes_t{0x08, 0x0B, 0x80}},
                      corrupt_case_t{"close_without_container", bytes_t{0x80}},
                      corrupt_case_t{"table_entry_cut_off", bytes_t{0x00, 0x05, 'a', 'b'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckDocument, AcceptsWhatTheWriterMakes) {
    writer_t w = writer_t::open_object();
    w.put_string("list");
    {
        auto list = w.begin_array();
        w.put_double(0.1);
        w.put_float(0.5f);
        w.put_string("text");
        w.put_binary("ab", "ab" + 2);
        w.put_null();
        // Declared after list, so it is destroyed first and the object closes before the array
        // around it.
        auto inner = w.begin_object();
    }
    w.put_string("n");
    w.put_uint64(0x1234567890ull);
    const bytes_t doc = w.finish();
    EXPECT_NO_THROW(check_document(doc.data(), doc.data() + doc.size()));
    EXPECT_NO_THROW(check_document(nullptr, nullptr));
    // A table reference inside the table's range.
    const bytes_t with_table{0x00, 0x01, 'k', 0x00, 0x08, 0x0B, 0x80};
    EXPECT_NO_THROW(check_document(with_table.data(), with_table.data() + with_table.size()));
    // Bytes after the root's close are not read.
    bytes_t trailing = ints({1});
    trailing.push_back(0x0C);
    EXPECT_NO_THROW(check_document(trailing.data(), trailing.data() + trailing.size()));
}

}  // namespace
