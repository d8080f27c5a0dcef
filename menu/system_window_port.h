#pragma once

// The system windows in the shell: the frame hook "system_window_open" (a
// window is on the stack) and the main window's port, whose queries walk
// the window stack. The save, load, title and quit flows and the system
// menu itself are not part of this module: until they are installed those
// entries keep the shell's plain answers (logged once).

namespace menu2 {

// Installs the frame hook and the main window's port (once, before
// start-up).
void InstallSystemWindowPorts();

}  // namespace menu2
