// The battle's serials: units and floor objects are numbered from one
// counter, and a serial still held is never handed out again. Here rather
// than with the registry because the creation records take their serials
// through it.

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

bool state_t::serial_in_use(std::uint32_t serial) const {
    const auto found = units.find(static_cast<gameid::UNIT_ID>(serial));
    if (found != units.end() && found->second != nullptr) {
        return true;
    }
    return lowers != nullptr && lowers->holds_serial(serial);
}

std::uint32_t state_t::take_serial(std::uint32_t& counter) const {
    // The counter keeps 24 bits, so a long battle wraps it onto serials
    // that may still be live; those are passed over (at most 2^24 tries,
    // more objects than a floor holds).
    for (std::uint32_t tries = 0; tries < unit::serial_count_mask; ++tries) {
        const std::uint32_t serial = unit::take_serial(counter);
        if (!serial_in_use(serial)) {
            return serial;
        }
    }
    return unit::take_serial(counter);
}

}  // namespace tavrin::battle
