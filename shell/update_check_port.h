#pragma once

// The update check as the start-up settings page asks for it: filled by the
// shell's installation with the process's update checker.

#include "base/ports.h"

namespace shell {

class UpdateCheckPort {
public:
    static constexpr PortId kPortId = PortId::kUpdateCheck;
    virtual ~UpdateCheckPort() = default;
    // The whole check with its questions owned by `owner`; true only when
    // the installer was started.
    virtual bool check(void* owner) = 0;
    // Without the update check: logged once, no installer started.
    static UpdateCheckPort& Plain();
};

}  // namespace shell
