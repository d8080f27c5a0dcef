#pragma once

// The scenario's port to its dialogs: the script variable list that typing
// "checkvar" opens in a window, refreshed at every script step while open.
// Absent, the dialog never opens.

#include "base/ports.h"

class DialogPort {
public:
    static constexpr PortId kPortId = PortId::kDialogs;
    static DialogPort& Plain();

    virtual ~DialogPort() = default;

    virtual void OpenVariableDialog() = 0;
    virtual bool VariableDialogOpen() = 0;
    virtual void RefreshVariableDialog() = 0;
};

inline DialogPort& Dialogs() {
    return GetPort<DialogPort>();
}
