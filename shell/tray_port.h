#pragma once

// The notification area (tray) as the tray disguise uses it. The window
// system has none, so no folder installs it: its plain answer is "not
// added", and the tray disguise falls back to the black one.

#include <cstdint>
#include <string>

#include "base/ports.h"

class WindowMenu;

class TrayPort {
public:
    static constexpr PortId kPortId = PortId::kTray;
    static TrayPort& Plain();

    virtual ~TrayPort() = default;
    // Adds icon `id` of `window` with `icon` (a resource id) and `tip` (at
    // most 127 characters); mouse events arrive as `callback_message` with
    // the mouse message in lParam. False when it was not added.
    virtual bool AddIcon(void* window, std::uint32_t id, std::uint32_t callback_message,
                         std::int32_t icon, const std::u16string& tip) = 0;
    virtual void RemoveIcon(void* window, std::uint32_t id) = 0;
    // Shows `menu` at the pointer; the chosen command, 0 when dismissed.
    virtual std::uint32_t TrackMenu(void* window, WindowMenu& menu) = 0;
};

inline TrayPort& Tray() {
    return GetPort<TrayPort>();
}
