#pragma once

// The scenario's port to the frame menus: whether an old frame menu holds
// the scenario's script step, and whether every menu is hidden (the window
// bar's skip and auto buttons). Absent, there are no menus: none holds and
// all are hidden.

#include "base/ports.h"

class FrameMenuPort {
public:
    static constexpr PortId kPortId = PortId::kFrameMenus;
    static FrameMenuPort& Plain();

    virtual ~FrameMenuPort() = default;

    virtual bool FrameMenuHolds() = 0;
    virtual bool AllMenusHidden() = 0;
};

inline FrameMenuPort& FrameMenus() {
    return GetPort<FrameMenuPort>();
}
