#include "core/core_globals.h"

#include "base/log.h"
#include "core/advancer.h"
#include "core/draw_node.h"
#include "core/inputter.h"
#include "core/system_menu.h"

namespace tavrin::core {

globals_t& globals() {
    static globals_t values;
    return values;
}

void reset_globals_for_testing() {
    globals() = globals_t{};
}

void install_system_menu_port(system_menu_port_t* port) {
    globals().system_menu = port;
}

}  // namespace tavrin::core

void AddSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user) {
    tavrin::core::globals_t& g = tavrin::core::globals();
    if (g.system_menu) {
        g.system_menu->add_listener(listener, user);
        return;
    }
    if (!g.system_menu_absence_logged) {
        g.system_menu_absence_logged = true;
        LogPrintfW(u"error: AddSystemMenuListener: the system menu is not installed");
    }
}

bool RemoveSystemMenuListener(tavrin::core::system_menu_listener_t listener, void* user) {
    tavrin::core::globals_t& g = tavrin::core::globals();
    return g.system_menu && g.system_menu->remove_listener(listener, user);
}

namespace tavrin::advancer {

std::uint32_t& container_t::change_counter() {
    return core::globals().advancer_changes;
}

void node_t::set_priority(std::int32_t priority) {
    if (priority_ == priority)
        return;
    priority_ = priority;
    ++container_t::change_counter();
}

}  // namespace tavrin::advancer

namespace tavrin::inputter {

std::uint32_t& container_t::change_counter() {
    return core::globals().inputter_changes;
}

void node_t::set_priority(std::int32_t priority) {
    if (priority_ == priority)
        return;
    priority_ = priority;
    ++container_t::change_counter();
}

}  // namespace tavrin::inputter

namespace tavrin::draw::detail {

std::uint32_t& container_t::change_counter() {
    return core::globals().draw_changes;
}

}  // namespace tavrin::draw::detail
