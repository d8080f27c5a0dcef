#pragma once

// Whether a unit with passive kind 79 stands on terrain of floor objects of
// unit record 1014 (or anywhere, on floors whose field row flags the whole
// floor), kept in its logic state's `standing` word: 0 never evaluated, 1
// on the terrain, -1 off it. The aura order shows the presence.
//
// User-interface thread only.

#include <functional>

#include "battle/presentation/act/order.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class log_t;

// The terrain object's unit record id, and the passive kind that draws on
// it.
inline constexpr std::int32_t terrain_object_id = 1014;
inline constexpr std::int32_t terrain_passive_kind = 79;

struct presence_t {
    bool present = false;
    bool changed = false;

    friend bool operator==(const presence_t&, const presence_t&) = default;
};

// state = -1; with has79, 1 when the floor's field row has bit 0x02 of its
// second flag byte, else 1 when a floor object of record 1014 lies in the
// unit's footprint. When state differs from `log.standing`, it is stored
// and {state > 0, true} answered; otherwise {false, false}.
presence_t compute_kind1014_presence(unit::unit_t& unit, log_t& log, bool has79);

// With passive kind 79, or while `log.standing` is above 0: computes the
// presence and, when it changed, calls `handler` with it and answers true.
// Otherwise false (a unit that lost kind 79 on the terrain drops to -1 and
// answers false).
bool refresh_kind1014_presence(unit::unit_t& unit, log_t& log,
                               const std::function<void(bool)>& handler);

// Whether the unit has the presence now, for an actor that enters: the
// refresh above on the unit's logic state (so a unit never evaluated is
// evaluated and keeps the state), true when it reported the presence.
// False for a unit without a logic state.
bool has_kind1014_presence(unit::unit_t& unit);

// Appends a change_aura_t {unit serial, {2, the kind-119 multipliers}, on}
// keyed to the unit: chained after all unless `chained`, which clears
// both chaining flags.
void push_change_aura(act::order_list_t& orders, const unit::unit_t& unit, bool on, bool chained);

}  // namespace tavrin::battle::logic
