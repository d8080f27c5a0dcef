#pragma once

// The system windows in the shell and the scenario: the frame hook
// "system_window_open" (a window is on the stack), the main window's port
// and the scenario's port, both answered by the program's flows. The
// windows themselves come through the flows' window factory: the save and
// load windows and the system menu.

namespace menu2 {

class SystemFlows;

// The program's flows over the program's save flow and answer shell, made
// on first use.
SystemFlows& ProgramSystemFlows();

// Installs the frame hook and both ports (once, before start-up).
void InstallSystemWindowPorts();

}  // namespace menu2
