#pragma once

// The system menu as the mode core uses it: a list of listeners told when a
// system-menu window opens (true) or closes (false). The menus keep the list;
// they install their port here when they start. Until then a registration
// is logged once and dropped.

#include <cstdint>

namespace tavrin::core {

using system_menu_listener_t = void (*)(void* user, bool opened);

class system_menu_port_t {
public:
    virtual ~system_menu_port_t() = default;
    // Appends a listener.
    virtual void add_listener(system_menu_listener_t listener, void* user) = 0;
    // Removes that listener; true when it was found.
    virtual bool remove_listener(system_menu_listener_t listener, void* user) = 0;
};

// The installed port; null removes it. The port must outlive its
// installation.
void install_system_menu_port(system_menu_port_t* port);

}  // namespace tavrin::core

// Forwarded to the installed port.
void AddSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user);
bool RemoveSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user);
