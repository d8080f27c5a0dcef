#pragma once

// The saved record of a unit, as every unit class writes it before its own
// members (companions add "valet", enemies "npc"):
//   "unit", "race"          the object's serial and origin record id
//   "x", "z", "dir"         the footprint's top-left cell and the facing
//   "seeds"                 the unit's random state (unsigned 64-bit)
//   "type"                  the side flags as one word (battle/rules/unit/side.h)
//   "pc", "ai"              the logic states that exist
//                           (battle/rules/unit/state/saved_logic.h)
//   "general"               [general]
//   "hug2"                  while the unit holds a hug: [held serial, holder
//                           serial, dir, pos x, pos y, start x, start y,
//                           held x, held y]
// Writing changes nothing.
//
// User-interface thread only.

namespace tavrin::tdl {
class writer_t;
}

namespace tavrin::battle::unit {

class unit_t;

// Appends the members above to the object open in `writer`.
void write_unit_record(const unit_t& unit, tdl::writer_t& writer);

}  // namespace tavrin::battle::unit
