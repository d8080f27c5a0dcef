// Value-format documents (tlib/tdl_document.h) read as the document loader
// reads a file, then every node converted every way and dumped.

#include <cstring>
#include <sstream>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/local_buffer.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_document.h"

using namespace tavrin::tdl;

namespace {

// One scalar converted every way.
void ExerciseScalar(const node_t& node) {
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

// Every scalar of the tree. Trees may nest as deep as the input allows, so
// the walk keeps its own list.
void Exercise(const node_t& root) {
    std::vector<const node_t*> pending{&root};
    while (!pending.empty()) {
        const node_t& node = *pending.back();
        pending.pop_back();
        if (const array_t* elements = node.array()) {
            for (const node_t& e : *elements)
                pending.push_back(&e);
        } else if (const object_t* members = node.object()) {
            for (const auto& [key, m] : *members)
                pending.push_back(&m);
        } else {
            ExerciseScalar(node);
        }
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
        Exercise(doc.root);
        // A copy is made and freed as deep as the tree.
        const node_t copy = doc.root;
        (void)copy;
        std::basic_ostringstream<char16_t> out;
        doc.root.dump(out);
    } catch (const std::runtime_error&) {
        // A required document that cannot be read: the callers catch this.
    }
    return 0;
}
