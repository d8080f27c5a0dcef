// The saved logic states of a unit (battle/rules/unit/state/saved_logic.h): the
// "pc" and "ai" records of a saved unit record read, written again, and
// read back to the same records.
//
// Input: one value-format document, the unit's saved record.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/state/saved_logic.h"
#include "fuzz/fuzz_support.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

namespace logic = tavrin::battle::logic;

tavrin::tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

std::vector<std::uint8_t> written(const logic::controllers_t& states) {
    auto w = tavrin::tdl::writer_t::open_object();
    logic::write_controllers(w, states.pc.get(), states.ai.get());
    return w.finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::uint8_t> input(bytes, bytes + size);
    const tavrin::tdl::node_t saved = parse(input);
    // Clock 0: the streams come back as saved.
    const logic::controllers_t states = logic::restore_controllers(saved, 0.0);
    fuzz_support::Check(states.log == nullptr);
    const std::vector<std::uint8_t> once = written(states);
    const std::vector<std::uint8_t> again = written(logic::restore_controllers(parse(once), 0.0));
    fuzz_support::Check(again == once);
    return 0;
}
