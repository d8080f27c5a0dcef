#pragma once

// The mode core's own ports, which the program installs once before
// start-up: the debug overlay's, over the shell's typed text.

namespace tavrin::core {

void install_core_ports();

}  // namespace tavrin::core
