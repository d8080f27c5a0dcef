// Value-format documents (tlib/tdl_document.h) read as the document loader
// reads a file, then every node converted every way and dumped.

#include <cstring>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "platform/local_buffer.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"

using namespace tavrin::tdl;

namespace {

// Trees are at most max_depth deep (the reader refuses deeper ones).
void Exercise(const node_t& node, int depth) {
    if (const array_t* elements = node.array()) {
        for (const node_t& e : *elements)
            Exercise(e, depth + 1);
        return;
    }
    if (const object_t* members = node.object()) {
        for (const auto& [key, m] : *members)
            Exercise(m, depth + 1);
        return;
    }
    if (!node.is_scalar())
        return;
    const std::uint8_t* v = node.value();
    const std::uint8_t* end = node.end();
    const string_table_t* table = node.table().get();
    try {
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
    } catch (const std::exception&) {
        // The converters throw on values of another type; the callers catch.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the request; the rest is the file.
    const bool lowercase = (data[0] & 1) != 0;
    const bool required = (data[0] & 2) != 0;
    ++data;
    --size;
    // The file layer's image: the bytes and 4 terminating zeros.
    platform::local_buffer buffer = platform::local_buffer::allocate(size + 4);
    if (!buffer)
        return 0;
    std::memcpy(buffer.data(), data, size);
    try {
        const loaded_document_t doc =
            load_document_from_buffer({u"fuzz", lowercase, required}, std::move(buffer), size);
        Exercise(doc.root, 0);
        std::basic_ostringstream<char16_t> out;
        doc.root.dump(out);
    } catch (const std::runtime_error&) {
        // A required document that cannot be read: the callers catch this.
    }
    return 0;
}
