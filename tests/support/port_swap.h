#pragma once

// Tests that stand in for a port whatever is installed: the installed port
// taken out first, so that the replacement is no second implementation.

#include "base/ports.h"

namespace port_testing {

// Installs `port` (null: none) in place of whatever port is installed.
template <class Port>
void ReplacePort(Port* port) {
    InstallPort<Port>(nullptr);
    InstallPort<Port>(port);
}

// Puts the port found when it was made back when it goes.
template <class Port>
class KeptPort {
public:
    KeptPort() : kept_(FindPort<Port>()) {}
    ~KeptPort() { ReplacePort<Port>(kept_); }
    KeptPort(const KeptPort&) = delete;
    KeptPort& operator=(const KeptPort&) = delete;

private:
    Port* kept_;
};

}  // namespace port_testing
