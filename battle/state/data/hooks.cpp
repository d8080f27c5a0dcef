/*
 * Collects the empty slots' short names in for_each_slot's fixed order, then logs them as one
 * line.
 */
#include "battle/state/data/hooks.h"

#include <string>

#include "base/log.h"

namespace tavrin::battle {

void log_empty_hooks(const battle_hooks_t& hooks) {
    std::u16string names;
    for_each_slot(hooks, [&names](const auto& slot) {
        if (static_cast<bool>(slot)) {
            return;
        }
        if (!names.empty()) {
            names += u", ";
        }
        for (const char* c = short_slot_name(slot.Name()); *c != '\0'; ++c) {
            // Goes through unsigned char because a signed char of 0xE9 would widen to 0xFFE9, not
            // 0x00E9.
            names += static_cast<char16_t>(static_cast<unsigned char>(*c));
        }
    });
    if (!names.empty()) {
        LogPrintfW(u"battle: not built yet, answered plainly: %s", names.c_str());
    }
}

}  // namespace tavrin::battle
