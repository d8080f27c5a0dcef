// The saved image of an enemy's state (battle/rules/unit/kinds/enemy_state.h):
// read, written again, and read back to the same image.
//
// Input: one value-format document, the image.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/kinds/enemy_state.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace unit = tavrin::battle::unit;

std::vector<std::uint8_t> round_trip(const std::vector<std::uint8_t>& image) {
    unit::enemy_state_t state;
    unit::read_enemy_image(state, image);
    return unit::write_enemy_image(state);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::uint8_t> once = round_trip({bytes, bytes + size});
    fuzz_support::Check(round_trip(once) == once);
    return 0;
}
