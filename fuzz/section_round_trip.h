#pragma once

// Takes a saved section through every state a blob can be in: read from the
// blob, written back, taken for a change, written again and read once more.

#include <cstdint>
#include <span>

#include "gamedata/state/saved_state.h"

namespace fuzz_support {

template <class T>
void round_trip(tavrin::data::lazy_section_t<T>& section, std::span<const std::uint8_t> blob) {
    section.set_blob(blob);
    (void)section.get();
    const tavrin::data::blob_t kept = section.blob();
    (void)section.get_for_change();
    (void)section.blob();
    section.set_blob(kept);
    (void)section.get();
}

}  // namespace fuzz_support
