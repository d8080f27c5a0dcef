#pragma once

// The gains of a step, presented after it: youkon collected on cells,
// kotodama obtained on cells and units captured, each read from the second
// dungeon record (which the next step would empty) and queued as one named
// HUD event per distinct entry ("youkon", "kotodama", "capture"). When the
// HUD runs an event, it writes its battle-log line, pops its icon over the
// cell and sets "BtlArg0" / "BtlArg1" for the script that handles the name.

#include <cstdint>

#include "battle/presentation/interface/values.h"

namespace tavrin::battle {

class system_t;

// The cell of a saved cell index: x = index mod width, y = index div width.
// A negative index, or one at or past the floor's cell count, is the unset
// cell (the saved lists may hold any 32-bit value).
Interface::grid_cell_t spirit_cell(const system_t& system, std::int32_t index);

// Each empties its list and merges equal entries (youkon: counting them),
// then queues one event per distinct entry after a wait of 0 s on the
// facade's first container; the act counter moves once per event. False,
// with nothing queued, for an empty list.
bool present_youkon(system_t& system);
bool present_kotodama(system_t& system);
bool present_captures(system_t& system);

// The events' bodies as the HUD runs them. Youkon: text (212, 0) for one,
// else (213, 0) with "<num>" = n; after 0.25 s the log line (current act
// serial) and the youkon pop-up over the cell; "BtlArg1" = n. Kotodama:
// text (211, 0) naming k; the log line and the kotodama pop-up; "BtlArg0"
// = k & 0xFFFF, "BtlArg1" = (k >> 20) & 15. Capture: the captured unit's
// pop-up over the cell; "BtlArg0" = u.
void youkon_event(system_t& system, std::int32_t cell, std::uint32_t count);
void kotodama_event(system_t& system, std::int32_t kotodama, std::int32_t cell);
void capture_event(system_t& system, std::int32_t unit_id, std::int32_t cell);

}  // namespace tavrin::battle
