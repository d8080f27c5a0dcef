#include "battle/hooks.h"

#include <string>

#include "base/log.h"

namespace tavrin::battle {

void log_empty_hooks(const battle_hooks_t& hooks) {
    std::u16string names;
    const auto note = [&names](bool filled, const char16_t* name) {
        if (!filled) {
            if (!names.empty()) {
                names += u", ";
            }
            names += name;
        }
    };
    note(static_cast<bool>(hooks.screen_is_idle), u"screen_is_idle");
    note(static_cast<bool>(hooks.backup_resources), u"backup_resources");
    if (!names.empty()) {
        LogPrintfW(u"battle: not built yet, answered plainly: %s", names.c_str());
    }
}

}  // namespace tavrin::battle
