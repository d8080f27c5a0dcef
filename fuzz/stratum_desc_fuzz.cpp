// The saved layout description of a battle floor (battle/state/data/stratum_desc.h):
// read from a document, written again, and read back to the same values.
//
// Input: one value-format document, the saved object.

#include <cstdint>
#include <vector>

#include "battle/state/data/stratum_desc.h"
#include "fuzz/fuzz_support.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

tavrin::tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::uint8_t> input(bytes, bytes + size);
    const tavrin::tdl::node_t saved = parse(input);
    tavrin::battle::stratum_desc_t desc;
    desc.read(saved);

    auto writer = tavrin::tdl::writer_t::open_object();
    desc.write(writer);
    const std::vector<std::uint8_t> again = writer.finish();
    tavrin::battle::stratum_desc_t back;
    back.read(parse(again));
    fuzz_support::Check(back == desc);
    return 0;
}
