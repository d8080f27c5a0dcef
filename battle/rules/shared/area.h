#pragma once

// The floor cells a skill covers: a range row's offsets for a facing (or
// over all facings) translated to the user's footprint, then filtered by
// the floor rules the row's option bits ask for:
//   0x100   keep only cells joined to the user through the area (a flood)
//   0x200   keep only open floor
//   0x400   keep only the user's room (or, in a corridor, the joined cells)
//   0x800   spread from the user: cut at the first cell, nearest first,
//           that nothing open leads to
//   0x8000  add the walls next to the user
// Area cells are {x, y} pairs like offsets. Two orders are used: row order
// (by y, then x) and centre order (by the squared distance to the centre of
// the user's footprint; equal distances keep their prior order).
//
// The rows' lazy lists are filled in place (range_offsets.h); areas are
// computed anew on every call. User-interface thread only.

#include <cstdint>

#include "base/math/horizontal.h"
#include "battle/rules/range/range_offsets.h"
#include "battle/rules/range/range_row.h"

namespace tavrin::battle {
class state_t;
struct battle_globals_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct range_request_t;

using area_t = offset_list_t;

namespace area_option {
inline constexpr std::uint32_t joined = 0x100;
inline constexpr std::uint32_t open_floor = 0x200;
inline constexpr std::uint32_t own_room = 0x400;
inline constexpr std::uint32_t spread = 0x800;
inline constexpr std::uint32_t walls = 0x8000;
}  // namespace area_option

// Row order: by y, then by x.
bool row_order_less(const offset_t& a, const offset_t& b);
void sort_row_order(area_t& cells);
// Row order without duplicates.
void sort_row_order_unique(area_t& cells);
// Centre order around `footprint` (exclusive ends), stable.
void sort_centre_order(area_t& cells, const h_rect_t<std::int32_t>& footprint);

// area_offsets into a new list, in row order without duplicates.
offset_list_t sorted_area_offsets(rangeinf_t* row, std::int32_t index, std::int32_t facing);

// sorted_area_offsets of the row of `range_id` (no extensions) for a
// footprint of size 1; empty when the table has no such row.
offset_list_t range_offsets_for_id(battle_globals_t& globals, std::int32_t range_id,
                                   std::int32_t index, std::int32_t facing);

// The cells of `offsets` from `footprint`, filtered by the row's floor
// rules (none without a row). With `hug` set, a unit given and
// `hug_cell_switch` 1, the held unit's cell is added first
// (add_linked_cell). Offsets whose cell falls outside the 32-bit range are
// dropped.
area_t apply_area_rules(const offset_list_t& offsets, const rangeinf_t* row, state_t& battle,
                        const unit::unit_t* unit, const h_rect_t<std::int32_t>& footprint, bool hug,
                        std::int32_t hug_cell_switch);

// When the unit holds a unit that is still held by it: the cells sorted in
// row order and the held unit's top-left cell inserted at its place unless
// listed.
void add_linked_cell(area_t& cells, const unit::unit_t& unit);

// Whether the unit holds another unit and is not held itself (hug state
// -1): its areas take the held unit's cell along.
bool holds_without_being_held(const unit::unit_t& unit);

// The area of a range request for the unit at its footprint and a facing.
area_t skill_area(const range_request_t& request, unit::unit_t& unit, std::int32_t index,
                  std::int32_t facing, std::int32_t hug_cell_switch);

// The unit's basic attack for one facing, and over all facings.
area_t basic_attack_area_facing(unit::unit_t& unit, std::int32_t facing);
area_t basic_attack_area(unit::unit_t& unit);

}  // namespace tavrin::battle::logic
