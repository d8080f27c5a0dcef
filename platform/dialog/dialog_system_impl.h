#pragma once

// Inside the dialog system: the window table and what the input and the
// loops keep between messages. Included by platform/dialog's sources only.

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/dialog/dialog_system.h"

namespace platform::dialog {

struct dialog_system::impl {
    std::unordered_map<handle, std::unique_ptr<window_state>> windows;
    std::function<void()> driver;
    std::function<void(const trace_entry&)> trace;
    // The pointer on the screen, as the last pointer message put it.
    point pointer;
    // A top-level dialog whose close box holds the pressed button.
    handle close_pressed = nullptr;
    // Something changed since the dialogs were last drawn.
    bool dirty = true;
    // Tooltips shown when the dialogs were last drawn.
    int tooltips_shown = 0;
};

// The tag of every window's own procedure (the first of its chain).
extern const char kBuiltinProcedure;

// Packs and unpacks the two 16-bit halves of a message parameter.
inline std::uintptr_t make_wparam(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uintptr_t>((high & 0xFFFFu) << 16 | (low & 0xFFFFu));
}
inline std::intptr_t make_lparam(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16 |
                                      (static_cast<std::uint32_t>(x) & 0xFFFFu));
}
inline point point_of(std::intptr_t lparam) {
    return {static_cast<std::int16_t>(lparam & 0xFFFF),
            static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
}

}  // namespace platform::dialog
