// Writing value-format documents.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tdl_test_util.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_writer.h"

using namespace tdl_test;
using tavrin::tdl::type_t;
using tavrin::tdl::writer_t;

namespace {

// The bytes one put writes, seen between an array root's 0x08 and its close.
bytes_t written(const std::function<void(writer_t&)>& put) {
    // Runs put on a fresh array root and strips the root's open and close, which leaves just the
    // bytes put produced. A put must not end a scope last, as that scope's own close would stay in
    // the result. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto w = writer_t::open_array();
    put(w);
    bytes_t doc = w.finish();
    EXPECT_GE(doc.size(), 2u);
    EXPECT_EQ(doc.front(), 0x08);
    EXPECT_EQ(doc.back(), 0x80);
    return bytes_t(doc.begin() + 1, doc.end() - 1);
}

}  // namespace

TEST(ValueWriter, ObjectWithOneMember) {
    auto w = writer_t::open_object();
    w.put_string("a");
    w.put_int(1);
    // A type byte holds the type in its low nibble and a size class above it: 0x17 is a string (7)
    // whose length takes one byte, 0x14 a signed integer (4) with a one-byte payload. 0x09 opens
    // the object and 0x80 closes it.
    EXPECT_EQ(w.finish(), bytes({0x09, 0x17, 0x01, 0x61, 0x14, 0x01, 0x80}));
}

TEST(ValueWriter, NestedArrayClosedLastLeavesTwoCloses) {
    auto w = writer_t::open_object();
    w.put_string("a");
    {
        // The scope closes the array when the brace destroys it. No value follows to absorb that
        // close, so it stays a 0x80 byte of its own ahead of the root's.
        auto list = w.begin_array();
        w.put_int(1);
    }
    EXPECT_EQ(w.finish(), bytes({0x09, 0x17, 0x01, 0x61, 0x08, 0x14, 0x01, 0x80, 0x80}));
}

TEST(ValueWriter, ObjectAfterAClosedArrayTakesThePendingClose) {
    auto w = writer_t::open_array();
    {
        auto inner = w.begin_array();
        w.put_int(1);
    }
    { auto object = w.begin_object(); }
    // The close of inner is held back and merged into the next type byte: 0x80 | 0x09 = 0x89.
    // Nothing follows the empty object, so its close and the root's are two plain 0x80 bytes.
    EXPECT_EQ(w.finish(), bytes({0x08, 0x08, 0x14, 0x01, 0x89, 0x80, 0x80}));
}

TEST(ValueWriter, ConsecutiveClosesStaySeparateAndOnlyTheLastMerges) {
    auto w = writer_t::open_array();
    {
        // Locals are destroyed in reverse order, so inner closes before outer. Inner's close is
        // written as 0x80, while outer's waits for the integer and gives 0x80 | 0x14 = 0x94.
        auto outer = w.begin_array();
        auto inner = w.begin_array();
    }
    w.put_int(1);
    const bytes_t doc = w.finish();
    EXPECT_EQ(doc, bytes({0x08, 0x08, 0x08, 0x80, 0x94, 0x01, 0x80}));
    EXPECT_EQ(dump(parse(doc)), "[[[]],1]");
}

TEST(ValueWriter, NumbersTakeTheSmallestClass) {
    struct row {
        const char* label;
        std::function<void(writer_t&)> put;
        bytes_t encoded;
    };
    // Size classes 1 to 4 mean 1, 2, 4 and 8 payload bytes, low byte first; class 0 has none.
    // Signed 128 needs two bytes, since one ends at 127, while unsigned 255 still fits in one.
    // Whole floats and doubles become integers where they can, so -0.0 loses its sign. The float
    // 1e10 is whole but past 32 bits and stays a four-byte float, while the double 2^33 becomes an
    // eight-byte integer. A double that a float holds exactly, such as 0.5, shrinks to four bytes;
    // 1e300 keeps eight.
    const row rows[] = {
        {"int 127", [](writer_t& w) { w.put_int(127); }, bytes({0x14, 0x7F})},
        {"int -128", [](writer_t& w) { w.put_int(-128); }, bytes({0x14, 0x80})},
        {"int 128", [](writer_t& w) { w.put_int(128); }, bytes({0x24, 0x80, 0x00})},
        {"int -129", [](writer_t& w) { w.put_int(-129); }, bytes({0x24, 0x7F, 0xFF})},
        {"int 32768", [](writer_t& w) { w.put_int(32768); }, bytes({0x34, 0x00, 0x80, 0, 0})},
        {"int64 -2^31", [](writer_t& w) { w.put_int64(INT32_MIN); }, bytes({0x34, 0, 0, 0, 0x80})},
        {"int64 2^31", [](writer_t& w) { w.put_int64(2147483648LL); },
         bytes({0x44, 0, 0, 0, 0x80, 0, 0, 0, 0})},
        {"uint 255", [](writer_t& w) { w.put_uint(255); }, bytes({0x15, 0xFF})},
        {"uint 256", [](writer_t& w) { w.put_uint(256); }, bytes({0x25, 0x00, 0x01})},
        {"uint 65536", [](writer_t& w) { w.put_uint(65536); }, bytes({0x35, 0, 0, 1, 0})},
        {"uint64 2^32", [](writer_t& w) { w.put_uint64(4294967296ULL); },
         bytes({0x45, 0, 0, 0, 0, 1, 0, 0, 0})},
        {"uint 0", [](writer_t& w) { w.put_uint(0); }, bytes({0x05})},
        {"int ref",
         [](writer_t& w) {
             const std::int32_t v = 2;
             w.put_int_ref(v);
         },
         bytes({0x14, 0x02})},
        {"uint ref",
         [](writer_t& w) {
             const std::uint32_t v = 2;
             w.put_uint_ref(v);
         },
         bytes({0x15, 0x02})},
        {"float 3.0", [](writer_t& w) { w.put_float(3.0f); }, bytes({0x14, 0x03})},
        {"float 1e10", [](writer_t& w) { w.put_float(1e10f); },
         bytes({0x36, 0xF9, 0x02, 0x15, 0x50})},
        {"float NaN", [](writer_t& w) { w.put_float(std::numeric_limits<float>::quiet_NaN()); },
         bytes({0x36, 0x00, 0x00, 0xC0, 0x7F})},
        {"double 0.5", [](writer_t& w) { w.put_double(0.5); },
         bytes({0x36, 0x00, 0x00, 0x00, 0x3F})},
        {"double -0.0", [](writer_t& w) { w.put_double(-0.0); }, bytes({0x04})},
        {"double 2^33", [](writer_t& w) { w.put_double(8589934592.0); },
         bytes({0x44, 0, 0, 0, 0, 2, 0, 0, 0})},
        {"double infinity",
         [](writer_t& w) { w.put_double(std::numeric_limits<double>::infinity()); },
         bytes({0x36, 0x00, 0x00, 0x80, 0x7F})},
        {"double 2^63 (beyond int64)", [](writer_t& w) { w.put_double(0x1p63); },
         bytes({0x36, 0x00, 0x00, 0x00, 0x5F})},
        {"double 1e300", [](writer_t& w) { w.put_double(1e300); },
         bytes({0x46, 0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E})},
        {"explicit number", [](writer_t& w) { w.put_number(type_t::signed_int, 2, 0x12345678); },
         bytes({0x24, 0x78, 0x56})},
        {"explicit class 0", [](writer_t& w) { w.put_number(type_t::unsigned_int, 0, 99); },
         bytes({0x05})},
        {"null", [](writer_t& w) { w.put_null(); }, bytes({0x01})},
        {"false", [](writer_t& w) { w.put_bool(false); }, bytes({0x02})},
        {"true", [](writer_t& w) { w.put_bool(true); }, bytes({0x03})},
        {"type byte", [](writer_t& w) { w.put_type(type_t::table_ref, 0); }, bytes({0x0B})},
    };
    // The explicit rows bypass the size choice: put_number keeps the class it is given and cuts
    // the value to it, so 0x12345678 in class 2 leaves 0x5678, and 99 in class 0 leaves no
    // payload.
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(written(r.put), r.encoded);
    }
}

TEST(ValueWriter, StringsAndBinariesCarryTheirLength) {
    // Null text becomes an empty string: the type byte alone, with no length after it.
    EXPECT_EQ(written([](writer_t& w) { w.put_string(static_cast<const char*>(nullptr)); }),
              bytes({0x07}));
    EXPECT_EQ(written([](writer_t& w) { w.put_string("abc", 2); }), bytes({0x17, 0x02, 'a', 'b'}));
    // The length counts UTF-8 bytes, not characters: this single character takes two.
    EXPECT_EQ(written([](writer_t& w) { w.put_string(u8"\u00e9"); }),
              bytes({0x17, 0x02, 0xC3, 0xA9}));
    // 256 is the first length that one byte cannot hold, so class 2 carries it as 0x00 0x01 ahead
    // of the characters.
    const std::string text(256, 'z');
    const bytes_t long_string = written([&](writer_t& w) { w.put_string(text.c_str()); });
    ASSERT_EQ(long_string.size(), 3u + 256u);
    EXPECT_EQ(bytes_t(long_string.begin(), long_string.begin() + 3), bytes({0x27, 0x00, 0x01}));

    const std::uint8_t blob[] = {9, 8, 7};
    EXPECT_EQ(written([&](writer_t& w) { w.put_binary(blob, blob + 3); }),
              bytes({0x1A, 0x03, 9, 8, 7}));
    EXPECT_EQ(written([](writer_t& w) { w.put_binary(nullptr, nullptr); }), bytes({0x0A}));
    // An end that lies before its begin counts as an empty range.
    EXPECT_EQ(written([&](writer_t& w) { w.put_binary(blob + 3, blob); }), bytes({0x0A}));
}

TEST(ValueWriter, FinishClosesTheRootOnce) {
    bytes_t doc;
    {
        auto w = writer_t::open_array();
        w.put_int(1);
        doc = w.finish();
        // The first finish has handed the bytes over, so a second call has nothing to return and
        // adds no further close.
        EXPECT_TRUE(w.finish().empty());
    }
    EXPECT_EQ(doc, bytes({0x08, 0x14, 0x01, 0x80}));
}

TEST(ValueWriter, FinishClosesScopesStillOpenAndTheirLaterEndWritesNothing) {
    auto w = writer_t::open_object();
    w.put_string("a");
    auto list = w.begin_array();
    w.put_int(1);
    // list is still open here, so finish writes its close as well as the root's.
    const bytes_t doc = w.finish();
    EXPECT_EQ(doc, bytes({0x09, 0x17, 0x01, 'a', 0x08, 0x14, 0x01, 0x80, 0x80}));
    { auto ended = std::move(list); }
    EXPECT_TRUE(w.finish().empty());
}

TEST(ValueWriter, OuterScopeEndingFirstClosesTheInnerOne) {
    auto w = writer_t::open_array();
    // Declared outside the block so that inner outlives outer, the reverse of normal nesting.
    std::optional<writer_t::scope_t> inner;
    {
        auto outer = w.begin_array();
        inner.emplace(w.begin_array());
    }
    // Ending outer has closed inner first, as 0x80, and left its own close pending for this
    // integer. The bytes match those of properly nested scopes.
    w.put_int(1);
    inner.reset();  // already closed with its parent: writes nothing
    EXPECT_EQ(w.finish(), bytes({0x08, 0x08, 0x08, 0x80, 0x94, 0x01, 0x80}));
}

TEST(ValueWriter, FinishIntoAppendsOrMoves) {
    auto first = writer_t::open_array();
    first.put_int(1);
    bytes_t out;
    first.finish_into(out);
    EXPECT_EQ(out, bytes({0x08, 0x14, 0x01, 0x80}));

    auto second = writer_t::open_object();
    // out already holds four bytes, so this covers appending, where the call above began with an
    // empty vector. An empty object is 0x09 0x80.
    second.finish_into(out);
    EXPECT_EQ(out, bytes({0x08, 0x14, 0x01, 0x80, 0x09, 0x80}));
}

TEST(ValueWriter, WrittenDocumentReadsBackValueForValue) {
    auto w = writer_t::open_object();
    // Inside an object the puts alternate between a key and its value, so a string can be either,
    // depending on its position.
    w.put_string("i");
    w.put_int(-123456);
    w.put_string("u");
    w.put_uint64(0xFFFFFFFFFFULL);
    w.put_string("f");
    w.put_float(0.25f);
    w.put_string("d");
    w.put_double(1.0 / 3.0);
    w.put_string("list");
    {
        auto list = w.begin_array();
        // The values run from 0 to 299000 and pass 32767 at i = 33, so elements of several sizes
        // stand side by side.
        for (int i = 0; i < 300; ++i) {
            w.put_int(i * 1000);
        }
        // nested is destroyed before list, so both close at the brace, and the later close merges
        // into the type byte of the key "last".
        auto nested = w.begin_object();
        w.put_string("deep");
        w.put_string("yes");
    }
    w.put_string("last");
    w.put_bool(true);
    const bytes_t doc = w.finish();

    std::size_t stopped = 0;
    const tavrin::tdl::node_t root = parse(doc, false, &stopped);
    // The reader has to consume the root's close too and stop right behind it.
    EXPECT_EQ(stopped, doc.size());
    ASSERT_EQ(root.object()->size(), 6u);
    // The key must be present, since the node is dereferenced without a check.
    auto number = [&](const char* key) {
        const tavrin::tdl::node_t* n = member(root, key);
        return tavrin::tdl::to_double(n->value(), n->end(), nullptr).value;
    };
    EXPECT_EQ(number("i"), -123456.0);
    // A 40-bit value fits the 53-bit precision of a double, so the comparison can be exact.
    EXPECT_EQ(number("u"), static_cast<double>(0xFFFFFFFFFFULL));
    EXPECT_EQ(number("f"), 0.25);
    // A float cannot hold the double 1/3, so equality shows that all eight bytes were kept.
    EXPECT_EQ(number("d"), 1.0 / 3.0);
    const tavrin::tdl::array_t& list = *member(root, "list")->array();
    ASSERT_EQ(list.size(), 301u);
    EXPECT_EQ(dump(list[299]), "299000");
    EXPECT_EQ(dump(list[300]), R"({"deep":"yes"})");
    EXPECT_EQ(dump(*member(root, "last")), "true");
}
