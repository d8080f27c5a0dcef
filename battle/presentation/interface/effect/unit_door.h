#pragma once

// The effects' door to the battle's units: what the effects read of the
// battle behind a presentation state, which only the battle side knows (the
// presentation sees its actors, not the units). Two hook slots (base/hooks.h),
// filled once by the battle's assembly; the program's door is checked with
// the other slots (battle_presentation_interface_effect_install.h).

#include <cstdint>
#include <optional>

#include "base/hooks.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class implement_t;

// What the battle system tells of a unit it knows: its actor-table id and
// its flags word (bits 0x4, 0x8 and 0x400 are read for sizing).
struct unit_probe_t {
    std::int32_t actor_id = 0;
    std::uint32_t flags = 0;
};

struct effect_units_t {
    // The unit `unit` of the battle whose presentation state is `state`;
    // nothing when that battle does not know the unit or no battle stands
    // behind the state. Empty: only the actors' geometry gives volumes.
    HookSlot<std::optional<unit_probe_t>(implement_t& state, unit_t unit)> probe_unit{
        "battle_effects.probe_unit", "battle_assembly"};
    // The unit-table id of that battle's current player unit; 0 without
    // one. Empty: 0.
    HookSlot<std::int32_t(implement_t& state)> player_kind{"battle_effects.player_kind",
                                                           "battle_assembly"};
};

// Hands each slot of `units` to `visit`, in declaration order.
template <class Units, class Visit>
void for_each_slot(Units& units, Visit&& visit) {
    visit(units.probe_unit);
    visit(units.player_kind);
}

}  // namespace tavrin::Interface
