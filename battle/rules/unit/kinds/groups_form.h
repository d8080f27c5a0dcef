#pragma once

// The form a party member takes from its passive groups when it is made:
// with group 0x24000012 it sets `ally_bit` and takes its origin record as
// the variant (special when the groups also hold 0x24000035); without it
// the bit is cleared and, with 0x24000035, the origin record is taken as
// special. The player character and the companions differ only in the bit.

#include <cstdint>

namespace tavrin::battle::unit {

class unit_t;

void take_form_from_groups(unit_t& unit, std::uint8_t ally_bit);

}  // namespace tavrin::battle::unit
