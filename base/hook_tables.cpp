/*
 * Collects walk functions over hook tables and runs them all on demand to list or log the slots
 * still empty.
 */
#include "base/hook_tables.h"

#include <utility>

#include "base/log.h"

namespace {

std::vector<HookTableWalk>& Tables() {
    // Built on first use, so adding a table during static initialization works too.
    static std::vector<HookTableWalk> tables;
    return tables;
}

}  // namespace

void AddHookTable(HookTableWalk walk) {
    // Calling an empty std::function would throw std::bad_function_call in EmptyHookSlots.
    if (walk)
        Tables().push_back(std::move(walk));
}

std::vector<std::string> EmptyHookSlots() {
    std::vector<std::string> empty;
    for (const HookTableWalk& walk : Tables()) {
        walk([&empty](const HookSlotView& slot) {
            // Null names become empty text.
            if (!slot.filled)
                empty.push_back(std::string(slot.name ? slot.name : "") + " (" +
                                (slot.filler ? slot.filler : "") + ")");
        });
    }
    return empty;
}

void LogEmptyHookSlots() {
    const std::vector<std::string> empty = EmptyHookSlots();
    if (empty.empty())
        return;
    std::string names;
    for (const std::string& name : empty)
        names += (names.empty() ? "" : ", ") + name;
    LogPrintfW(u"Hook slots empty: %s", names);
}

void ResetHookTablesForTesting() {
    Tables().clear();
}
