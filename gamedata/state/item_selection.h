#pragma once

// The item selection of the script operations (gamedata/items/item_script.h): a
// list entry of the bag, the storage or the delivery list, or an item made
// by the script that is in no list. Selecting a list entry discards the
// made item; making an item clears the list part.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gamedata/state/item_entry.h"

namespace tavrin::data {

enum class selected_list_t : std::uint8_t { none, bag, storage, delivery };

struct item_selection_t {
    selected_list_t list = selected_list_t::none;
    // The entry's position in `list`, zero-based.
    std::size_t index = 0;
    std::optional<item_t> made;
};

}  // namespace tavrin::data
