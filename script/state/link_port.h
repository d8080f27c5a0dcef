#pragma once

// The scenario's port to its clickable links and touch areas: whether links
// exist (the pad then works as keys), a pending link selection holding the
// script, the window messages the links take, and the touch areas of every
// frame. Absent, there are no links and no touch areas.

#include <cstdint>

#include "base/ports.h"

class LinkPort {
public:
    static constexpr PortId kPortId = PortId::kLinks;
    static LinkPort& Plain();

    virtual ~LinkPort() = default;

    virtual bool LinksExist() = 0;
    virtual bool LinkSelectionPending() = 0;
    virtual void ReleaseLinkCancelLock() = 0;
    // A window message for the links: 0 when used, 1 when not.
    virtual int HandleLinkMessage(std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) = 0;
    virtual void RunTouchAreas(double dt) = 0;
};

inline LinkPort& Links() {
    return GetPort<LinkPort>();
}
