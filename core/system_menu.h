#pragma once

// The system menu as the mode core uses it: a list of listeners told when a
// system-menu window opens (true) or closes (false). The menus keep the list
// and install the port (base/ports.h) when they start. Until then a
// registration is logged once and dropped.

#include <cstdint>

#include "base/ports.h"

namespace tavrin::core {

using system_menu_listener_t = void (*)(void* user, bool opened);

class system_menu_port_t {
public:
    static constexpr PortId kPortId = PortId::kSystemMenu;
    static system_menu_port_t& Plain();

    virtual ~system_menu_port_t() = default;
    // Appends a listener.
    virtual void add_listener(system_menu_listener_t listener, void* user) = 0;
    // Removes that listener; true when it was found.
    virtual bool remove_listener(system_menu_listener_t listener, void* user) = 0;
};

}  // namespace tavrin::core

// Forwarded to the installed port.
void AddSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user);
bool RemoveSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user);
