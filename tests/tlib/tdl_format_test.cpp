// The documented byte layouts of the value format, each written by the writer
// and read back by the reader.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tdl_test_util.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_writer.h"

using namespace tdl_test;
using tavrin::tdl::node_t;
using tavrin::tdl::writer_t;

namespace {

// Reads as 09 object, 17 01 61 key "a", 14 01 integer 1, 17 01 62 key "b", 08 array, 03 true, 17
// 02 78 79 string "xy", then one 80 for the array and one for the object. In a type byte the low
// four bits give the type, the next three the size class of the field that follows, and the top
// bit a close.
const bytes_t object_with_array = bytes({0x09, 0x17, 0x01, 0x61, 0x14, 0x01, 0x17, 0x01, 0x62, 0x08,
                                         0x03, 0x17, 0x02, 0x78, 0x79, 0x80, 0x80});

// Same start as above, but another member follows the array, so the array gets no 80 of its own:
// its close is the top bit of the next key's type byte, 0x17 | 0x80 = 0x97. The last 80 closes the
// object.
const bytes_t object_with_array_then_null =
    bytes({0x09, 0x17, 0x01, 0x61, 0x14, 0x01, 0x17, 0x01, 0x62, 0x08,
           0x03, 0x17, 0x02, 0x78, 0x79, 0x97, 0x01, 0x63, 0x01, 0x80});

}  // namespace

TEST(ValueFormat, ObjectWithNestedArrayIsWrittenAsDocumented) {
    auto w = writer_t::open_object();
    w.put_string("a");
    w.put_int(1);
    w.put_string("b");
    {
        // The guard has to go out of scope before anything else is put into the object; the end of
        // this block is what ends the array.
        auto array = w.begin_array();
        w.put_bool(true);
        w.put_string("xy");
    }
    EXPECT_EQ(w.finish(), object_with_array);
}

TEST(ValueFormat, ObjectWithNestedArrayReadsBackAllMembers) {
    // Receives the offset at which the reader stopped. Comparing it with the document size shows
    // that both closing bytes were consumed.
    std::size_t stopped = 0;
    const node_t root = parse(object_with_array, false, &stopped);
    ASSERT_EQ(root.object()->size(), 2u);
    ASSERT_NE(member(root, "a"), nullptr);
    EXPECT_EQ(dump(*member(root, "a")), "1");
    ASSERT_NE(member(root, "b"), nullptr);
    EXPECT_EQ(dump(*member(root, "b")), R"([true,"xy"])");
    EXPECT_EQ(stopped, object_with_array.size());
}

TEST(ValueFormat, ArrayCloseMergesIntoTheNextKey) {
    auto w = writer_t::open_object();
    w.put_string("a");
    w.put_int(1);
    w.put_string("b");
    {
        auto array = w.begin_array();
        w.put_bool(true);
        w.put_string("xy");
    }
    // The array has ended but its close is still pending, so this key carries it as 0x97 instead
    // of 0x17.
    w.put_string("c");
    w.put_null();
    EXPECT_EQ(w.finish(), object_with_array_then_null);

    const node_t root = parse(object_with_array_then_null);
    ASSERT_EQ(root.object()->size(), 3u);
    EXPECT_EQ(dump(*member(root, "b")), R"([true,"xy"])");
    EXPECT_EQ(dump(*member(root, "c")), "null");
}

TEST(ValueFormat, StringTableEntryServesAsKey) {
    // The writer writes no table, so this layout is only read.
    const bytes_t doc = bytes({0x00, 0x01, 0x61, 0x00, 0x09, 0x0B, 0x14, 0x01, 0x80});
    std::size_t stopped = 0;
    // The table is 00, entry 01 61 ("a") and a closing 00. The object's key is then 0B, a table
    // reference with no index field, which means entry 0.
    const node_t root = parse(doc, false, &stopped);
    ASSERT_TRUE(root.is_object());
    ASSERT_NE(root.table(), nullptr);
    ASSERT_EQ(root.table()->size(), 1u);
    EXPECT_EQ(dump(root), R"({"a":1})");
    EXPECT_EQ(stopped, doc.size());
}

TEST(ValueFormat, LoneCloseBeforeAnyContainerEndsWithNothing) {
    // Starts at a value the reader would not give, so the 0 checked below must have been written
    // by the parse.
    std::size_t stopped = 99;
    const node_t root = parse(bytes({0x80, 0x09, 0x80}), false, &stopped);
    EXPECT_TRUE(root.is_empty());
    EXPECT_EQ(stopped, 0u);
}

namespace {

// One scalar as the only element of an array root: the writer's bytes
// between the array's 0x08 and its close, and what the reader makes of them.
struct scalar_case {
    const char* label;
    std::function<void(writer_t&)> write;
    bytes_t encoded;
    std::string dumped;
    double number;  // to_double of the value read back (NaN: not a number)
};

// Lets the test framework print a failing case by its label; it is found because it stands in the
// same namespace as the type.
std::ostream& operator<<(std::ostream& os, const scalar_case& c) {
    return os << c.label;
}

// Builds the expected encoding of a double that needs all eight bytes: 0x46 is size class 4 with
// type 6, followed by the bits lowest byte first. For 0.1, whose bits are 3FB999999999999A, that
// is 46 9A 99 and so on up to 3F.
bytes_t binary64_of(double v) {
    bytes_t out{0x46};
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

class ValueFormatScalar : public ::testing::TestWithParam<scalar_case> {};

}  // namespace

TEST_P(ValueFormatScalar, WritesDocumentedBytesAndReadsThemBack) {
    const scalar_case& c = GetParam();
    auto w = writer_t::open_array();
    c.write(w);
    const bytes_t doc = w.finish();
    EXPECT_EQ(doc, concat(concat(bytes({0x08}), c.encoded), bytes({0x80})));

    const node_t root = parse(doc);
    ASSERT_TRUE(root.is_array());
    ASSERT_EQ(root.array()->size(), 1u);
    const node_t& value = root.array()->front();
    EXPECT_EQ(dump(value), c.dumped);
    // A NaN marks a case without a numeric value. It needs isnan, since a NaN never compares
    // equal, not even to itself.
    if (!std::isnan(c.number)) {
        const auto d = tavrin::tdl::to_double(value.value(), value.end(), nullptr);
        EXPECT_TRUE(d.ok);
        // Exact comparison is right here, because the writer picks a width that holds the value
        // without loss: 1.5 fits binary32, 0.1 does not and stays binary64.
        EXPECT_EQ(d.value, c.number);
    }
}

// The cases pin the shortest form for each value. Zero has no field at all, even when put as a
// double. 300 is 0x012C, so it takes two bytes, 2C 01. The one-byte field of -1 is FF and is
// sign-extended, while 200 as C8 needs the unsigned type 5.
INSTANTIATE_TEST_SUITE_P(
    DocumentedExamples, ValueFormatScalar,
    ::testing::Values(
        scalar_case{"empty string", [](writer_t& w) { w.put_string(""); }, bytes({0x07}), "\"\"",
                    NAN},
        scalar_case{"integer 0", [](writer_t& w) { w.put_int(0); }, bytes({0x04}), "0", 0.0},
        scalar_case{"double 0.0", [](writer_t& w) { w.put_double(0.0); }, bytes({0x04}), "0", 0.0},
        scalar_case{"300", [](writer_t& w) { w.put_int(300); }, bytes({0x24, 0x2C, 0x01}), "300",
                    300.0},
        scalar_case{"-1", [](writer_t& w) { w.put_int(-1); }, bytes({0x14, 0xFF}), "-1", -1.0},
        scalar_case{"unsigned 200", [](writer_t& w) { w.put_uint(200); }, bytes({0x15, 0xC8}),
                    "200", 200.0},
        scalar_case{"1.5 as binary32", [](writer_t& w) { w.put_double(1.5); },
                    bytes({0x36, 0x00, 0x00, 0xC0, 0x3F}), "1.5", 1.5},
        scalar_case{"0.1 as binary64", [](writer_t& w) { w.put_double(0.1); }, binary64_of(0.1),
                    "0.1", 0.1}),
    [](const ::testing::TestParamInfo<scalar_case>& info) {
        std::string name = info.param.label;
        for (char& ch : name) {
            // Test names may hold only letters, digits and underscores, so "1.5 as binary32"
            // becomes "1_5_as_binary32". Labels must stay distinct after this replacement. The
            // cast keeps a negative char out of isalnum, where it would be undefined.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(ValueFormat, StringOf300BytesHasAClassTwoLength) {
    const std::string text(300, 'q');
    auto w = writer_t::open_array();
    w.put_string(text.c_str());
    const bytes_t doc = w.finish();
    // Array byte, string type byte with a two-byte length, the text, and the close: 305 bytes. 300
    // is above 255, so a one-byte length cannot hold it.
    ASSERT_EQ(doc.size(), 1u + 3u + 300u + 1u);
    EXPECT_EQ(bytes_t(doc.begin() + 1, doc.begin() + 4), bytes({0x27, 0x2C, 0x01}));

    const node_t root = parse(doc);
    ASSERT_EQ(root.array()->size(), 1u);
    EXPECT_EQ(root.array()->front().to_ansi().view(), text);
}
