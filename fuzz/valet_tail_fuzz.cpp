// The companion's part of its saved record (battle/rules/unit/kinds/valet_unit.h):
// the "valet" array read, written again and read back to the same values.
//
// Input: one value-format document, the saved record (an object; any other
// root is read as the array itself).

#include <cstdint>
#include <vector>

#include "battle/rules/unit/kinds/valet_unit.h"
#include "fuzz/fuzz_support.h"
#include "gamedata/sections/section_values.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace unit = tavrin::battle::unit;

namespace {

tavrin::tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

unit::valet_tail_t read_record(const tavrin::tdl::node_t& root) {
    if (root.is_object()) {
        const tavrin::tdl::node_t* tail = tavrin::data::member(root, "valet");
        return tail != nullptr ? unit::read_valet_tail(*tail) : unit::valet_tail_t{};
    }
    return unit::read_valet_tail(root);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::uint8_t> input(bytes, bytes + size);
    const unit::valet_tail_t tail = read_record(parse(input));

    auto writer = tavrin::tdl::writer_t::open_object();
    writer.put_string("valet");
    unit::write_valet_tail(tail, writer);
    const std::vector<std::uint8_t> written = writer.finish();
    fuzz_support::Check(read_record(parse(written)) == tail);
    return 0;
}
