/*
 * Adapts a disguise host to the interface the main window calls, so that window code need not know
 * the host's type.
 */
#pragma once

// The main window's DisguisePort over a DisguiseHost.

#include "app/window_ports.h"

namespace shell {

class DisguiseHost;

class DisguiseWindowPort final : public DisguisePort {
public:
    explicit DisguiseWindowPort(DisguiseHost& host) : host_(host) {}

    bool Available() override;
    std::intptr_t SeeMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) override;
    void Toggle() override;
    int AskExit() override;
    int Filter(int show_command) override;

private:
    // Borrowed: the host must outlive this port.
    DisguiseHost& host_;
};

}  // namespace shell
