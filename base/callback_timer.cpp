/*
 * Keeps a locked map from timer id to callback and parameter, and routes due timers of the main
 * timer queue through it. Setting a timer adds it to the queue and stores its entry under one hold
 * of the lock. A dispatch looks the entry up under the same lock and calls it afterwards.
 */
#include "base/callback_timer.h"

#include <map>

#include "base/lock.h"
#include "platform/timer_queue.h"
#include "platform/win32_types.h"

namespace {

constexpr std::uint32_t kIntervalMs = 10;

struct CallbackTimerEntry {
    CallbackTimerProc callback;
    void* parameter;
};

struct CallbackTimerTable {
    CCriticalSection lock{"callback-timer table"};
    std::map<CallbackTimerId, CallbackTimerEntry> entries;
};

CallbackTimerTable& Table() {
    static CallbackTimerTable table;
    return table;
}

}  // namespace

CallbackTimerId SetCallbackTimer(CallbackTimerProc callback, void* parameter) {
    if (!callback) {
        platform::set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CallbackTimerTable& table = Table();
    // The lock is held while the timer is created, so that a dispatch on
    // another thread cannot look the new id up before it is stored.
    CCriticalSectionScope scope(table.lock);
    const CallbackTimerId id = platform::main_timer_queue().add(
        kIntervalMs, [](platform::timer_queue::timer_id due) { DispatchCallbackTimer(due); });
    if (id != 0)
        table.entries.insert_or_assign(id, CallbackTimerEntry{callback, parameter});
    return id;
}

void DispatchCallbackTimer(CallbackTimerId id) {
    CallbackTimerTable& table = Table();
    CallbackTimerEntry entry{};
    {
        CCriticalSectionScope scope(table.lock);
        const auto it = table.entries.find(id);
        if (it == table.entries.end())
            return;
        // Copied by value, because the callback may remove its own entry and a reference into the
        // map would then dangle.
        entry = it->second;
    }
    entry.callback(id, entry.parameter);
}

std::size_t RemoveCallbackTimer(CallbackTimerId id) {
    CallbackTimerTable& table = Table();
    CCriticalSectionScope scope(table.lock);
    // Erasing an unknown id changes nothing and gives 0.
    return table.entries.erase(id);
}
