#pragma once

// The scenario's port to the choices and the save points' replay: whether a
// choice is open (skip and its low cancel), whether a loaded game is being
// replayed up to its save point, and the pages counted since the save point.
// Absent, no choice is ever open and nothing is replayed.

#include "base/ports.h"

class ChoicePort {
public:
    static constexpr PortId kPortId = PortId::kChoices;
    static ChoicePort& Plain();

    virtual ~ChoicePort() = default;

    virtual bool ChoiceOpen() = 0;
    virtual bool Replaying() = 0;
    // `_page`: the pages since the save point grow by one.
    virtual void CountPage() = 0;
};

inline ChoicePort& Choices() {
    return GetPort<ChoicePort>();
}
