/*
 * Maps the groups a unit holds to its ally bit and record form, reading both groups before it
 * changes anything.
 */
#include "battle/rules/unit/kinds/groups_form.h"

#include "battle/rules/unit/unit.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t group_variant = 0x24000012;
constexpr std::int32_t group_special = 0x24000035;

}  // namespace

void take_form_from_groups(unit_t& unit, std::uint8_t ally_bit) {
    const bool special = unit.has_group(group_special);
    if (unit.has_group(group_variant)) {
        unit.side.ally |= ally_bit;
        unit.set_record(unit.origin_record, 1, special, 0);
    } else {
        // Clears just this bit: with ally 5 and ally_bit 4, 1 remains.
        unit.side.ally &= static_cast<std::uint8_t>(~ally_bit);
        if (special) {
            unit.set_record(unit.origin_record, 0, true, 0);
        }
    }
}

}  // namespace tavrin::battle::unit
