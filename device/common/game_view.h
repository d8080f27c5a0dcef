#pragma once

// The letterboxed game area of the main window, kept by the application
// shell and recomputed when the window size changes.

#include "platform/win32_types.h"

// Client coordinates: left and top inside, right and bottom just outside.
// The virtual screen's own size, 0, 0, 1280, 720, until the shell sets it.
extern RECT GameViewRect;
