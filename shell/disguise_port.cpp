/*
 * Passes the main window's disguise calls to the host with arguments and results unchanged; it
 * keeps no state and makes no decisions, so rules about when a disguise may start belong in the
 * host.
 */
#include "shell/disguise_port.h"

#include "shell/disguise.h"

namespace shell {

bool DisguiseWindowPort::Available() {
    return host_.Available();
}

std::intptr_t DisguiseWindowPort::SeeMessage(void* window, std::uint32_t message,
                                             std::uintptr_t wparam, std::intptr_t lparam) {
    return host_.SeeMessage(window, message, wparam, lparam);
}

void DisguiseWindowPort::Toggle() {
    host_.ToggleDisguise();
}

int DisguiseWindowPort::AskExit() {
    return host_.AskExit();
}

int DisguiseWindowPort::Filter(int show_command) {
    return host_.Filter(show_command);
}

}  // namespace shell
