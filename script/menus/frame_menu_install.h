#pragma once

// Installs the frame menus: the scenario's frame-menu port, the shell's
// frame hooks (the menus' update before the menu widgets', their draw
// before the widgets', the balloons' drawn marks), the window hook, the
// default frame picture at start-up and the menus' end at the scenario's
// shut-down. Once, before start-up; the balloon list
// itself is drawn by the menu widgets' frame step, after the widgets.
void InstallFrameMenus();
