#pragma once

// What the item-loss actions share: who the player's character is, the
// coloured names of their lines, the cell an item falls on and the act's
// record of dropped items.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// Friendly bit 0.
bool is_player_character(const unit::unit_t& unit);

// The name of `id` coloured by its kind byte (the top 8 bits): 0 a unit's
// name by its side colour, 1 a trap name, 2 to 8 an item name, 0x10 and
// 0x12 a skill name; any other kind the empty text.
std::u16string coloured_name_of(std::int32_t id);

// The first of the eight neighbours of `unit`'s footprint origin, in the
// search order of its facing, where an object of the item's record kind may
// lie (no floor object there); none without a record or a free one.
std::optional<horizontal_t<std::int32_t>> neighbour_cell_for_item(state_t& system,
                                                                  const unit::unit_t& unit,
                                                                  const data::item_t& item);

// One item the act put on the floor. `count` 0: dropped whole; below 0:
// its stack lost -count pieces; above 0: it broke and is gone, count - 1
// pieces having broken before.
struct dropped_item_t {
    std::shared_ptr<unit::lower_t> object;
    horizontal_t<std::int32_t> cell;
    std::int32_t count = 0;
    // The item's id, for the text.
    std::int32_t item_id = 0;
    // Held by the flight until it starts.
    std::shared_ptr<void> hold;
};

// Appends the drops to the act's scatter record (made around `footprint`
// on first use): each flies to its cell, outcome 0 without text for count
// 0, else outcome 1 (gone) or 2 (shrank) with key 251 ("<item>", "<num>"
// the magnitude) when more than one broke, key 250 ("<item>") otherwise.
void record_drops(act::action_t& act, const h_rect_t<std::int32_t>& footprint,
                  const std::vector<dropped_item_t>& drops);

}  // namespace tavrin::battle::logic
