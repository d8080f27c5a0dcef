#pragma once

// The result codes that the item-list rules (members of item_list_t,
// gamedata/state/item_list.h) answer, the per-entry equip test and the walk over a
// unit's worn equipment. The rules never report anything themselves: the
// callers turn the codes into messages and sounds. Rules that change lists
// do not test their preconditions; the callers ask the matching can-rule
// first. Every change of an owner or of the cursed bit is followed by
// on_equipment_changed (gamedata/state/saved_state.h).

#include <cstddef>
#include <cstdint>

#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"

namespace tavrin::data::item_code {

inline constexpr std::int32_t allowed = 0;
// An invalid entry; from equip: worn, no curse.
inline constexpr std::int32_t invalid = 1;
inline constexpr std::int32_t worn = 1;
// From equip: worn and cursed.
inline constexpr std::int32_t worn_cursed = 2;
inline constexpr std::int32_t not_in_list = 4;
inline constexpr std::int32_t full = 5;
inline constexpr std::int32_t same_list = 6;
// Not equipment, or the unit cannot wear it.
inline constexpr std::int32_t not_equipment = 7;
// No unit, or the unit has no record.
inline constexpr std::int32_t no_unit = 8;
// Cursed and worn, or the unit already wears a cursed piece of that kind.
inline constexpr std::int32_t cursed = 9;

}  // namespace tavrin::data::item_code

namespace tavrin::data {

// Runs `action(const item_t&)` for the unique entries of `list` worn by
// `unit`, in list order; nothing for unit 0. With a `replacement` (which may
// be an entry of the list or not), the action skips the replacement in the
// walk (and, with `same_kind`, every piece of the replacement's kind) and
// runs for the replacement last: the equipment as it would be after wearing
// it.
template <class Action>
void for_each_worn(const item_list_t& list, std::int32_t unit, const item_t* replacement,
                   bool same_kind, Action&& action) {
    if (unit == 0) {
        return;
    }
    for (const item_t& entry : list.entries) {
        if (!entry.is_unique() || entry.owner != unit || &entry == replacement) {
            continue;
        }
        if (replacement != nullptr && same_kind && entry.kind() == replacement->kind()) {
            continue;
        }
        action(entry);
    }
    if (replacement != nullptr) {
        action(*replacement);
    }
}

}  // namespace tavrin::data
