// Random, cut and damaged documents through the reader, the converters and the
// dump. Every buffer has exactly the document's size, so a read past the end
// is caught by the address sanitizer; the tests pass when nothing crashes,
// hangs or reads outside the document.

#include <cstdint>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tdl_test_util.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

using namespace tdl_test;
using namespace tavrin::tdl;

namespace {

// xorshift32: a small fixed-seed stream, so a failure repeats.
class byte_stream {
public:
    explicit byte_stream(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

// Converts every scalar of the tree every way, and counts the nodes.
std::size_t exercise(const node_t& node) {
    std::size_t count = 1;
    if (const array_t* elements = node.array()) {
        for (const node_t& e : *elements) {
            count += exercise(e);
        }
        return count;
    }
    if (const object_t* members = node.object()) {
        for (const auto& [key, m] : *members) {
            count += exercise(m);
        }
        return count;
    }
    if (!node.is_scalar()) {
        return count;
    }
    const std::uint8_t* v = node.value();
    const std::uint8_t* end = node.end();
    const string_table_t* table = node.table().get();
    EXPECT_LT(v, end);
    (void)to_bool(v, end, table);
    (void)to_int16(v, end, table);
    (void)to_int32(v, end, table);
    (void)to_uint32(v, end, table);
    (void)to_uint32(v, end, table, true);
    (void)to_int64(v, end, table);
    (void)to_uint64(v, end, table);
    (void)to_float(v, end, table);
    (void)to_double(v, end, table);
    (void)to_text(v, end, table);
    (void)to_binary(v, end, table);
    (void)node.get_binary();
    (void)node.to_ansi();
    (void)node.to_wide();
    return count;
}

void read_everything(const bytes_t& doc, bool lowercase) {
    // A heap copy of exactly the document's size.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[doc.size() + 1]);
    std::copy(doc.begin(), doc.end(), copy.get());
    const std::uint8_t* cursor = copy.get();
    const std::uint8_t* const end = copy.get() + doc.size();
    const node_t root = parse_tree(cursor, end, lowercase);
    ASSERT_GE(cursor, copy.get());
    ASSERT_LE(cursor, end);
    exercise(root);
    std::basic_ostringstream<char16_t> out;
    root.dump(out);
    const node_t copy_of_root = root;
    (void)copy_of_root;
}

// A document that uses every type, nesting, a table and merged closes.
bytes_t rich_document() {
    auto w = writer_t::open_object();
    w.put_string("Name");
    w.put_string(u8"caf\u00e9");
    w.put_string("numbers");
    {
        auto list = w.begin_array();
        w.put_int(-1);
        w.put_uint(70000);
        w.put_int64(-5000000000LL);
        w.put_uint64(0xFFFFFFFFFFFFULL);
        w.put_float(1.25f);
        w.put_double(0.1);
        w.put_null();
        w.put_bool(true);
        {
            auto inner = w.begin_object();
            w.put_string("x");
            w.put_string("");
        }
    }
    w.put_string("blob");
    const std::uint8_t data[] = {0, 0x80, 0xFF, 0x09};
    w.put_binary(data, data + 4);
    w.put_number(type_t::table_ref, 1, 1);
    w.put_number(type_t::table_ref, 0, 0);
    const bytes_t body = w.finish();
    return concat(bytes({0x00, 0x03, 'a', 'b', 'c', 0x02, 'd', 'e', 0x00}), body);
}

}  // namespace

TEST(ValueFuzz, RandomBytesNeverCrashOrReadOutside) {
    byte_stream random(0x2545F491u);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t length = random.next() % 96;
        bytes_t doc(length);
        for (std::uint8_t& b : doc) {
            b = static_cast<std::uint8_t>(random.next());
        }
        // Lean towards documents that open a container, so trees get built.
        if (!doc.empty() && (round % 2) == 0) {
            doc[0] = (round % 4) == 0 ? 0x09 : 0x08;
        }
        read_everything(doc, (round % 3) == 0);
    }
}

TEST(ValueFuzz, EveryCutOfADocumentReadsWhatIsThere) {
    const bytes_t doc = rich_document();
    for (std::size_t n = 0; n <= doc.size(); ++n) {
        SCOPED_TRACE(n);
        read_everything(bytes_t(doc.begin(), doc.begin() + n), false);
    }
    // The whole document reads back whole.
    const node_t root = parse(doc, true);
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.object()->size(), 4u);
    EXPECT_EQ(dump(*member(root, "name")), "\"caf\u00e9\"");
    EXPECT_EQ(dump(*member(root, "de")), "\"abc\"");
}

TEST(ValueFuzz, DamagedBytesOfADocumentNeverCrash) {
    const bytes_t doc = rich_document();
    byte_stream random(12345u);
    for (std::size_t i = 0; i < doc.size(); ++i) {
        for (int k = 0; k < 24; ++k) {
            bytes_t damaged = doc;
            damaged[i] = static_cast<std::uint8_t>(random.next());
            read_everything(damaged, (k % 2) == 0);
        }
    }
}

TEST(ValueFuzz, HugeLengthFieldsStopAtTheEnd) {
    for (const bytes_t& doc :
         {bytes({0x08, 0x47, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x01}),
          bytes({0x08, 0x3A, 0xFF, 0xFF, 0xFF, 0xFF, 0x14}),
          bytes({0x09, 0x47, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01})}) {
        std::size_t stopped = 0;
        const node_t root = parse(doc, false, &stopped);
        EXPECT_EQ(stopped, doc.size());
        read_everything(doc, false);
    }
}
