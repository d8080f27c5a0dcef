#pragma once

// The menu widgets in the shell's frame: the update once per frame after
// the older menus, the draw once per frame after the older menus and before
// the speech balloons, followed by the frame serial's advance.

namespace menu2 {

// Adds the container's steps to the shell's frame hooks (once, before
// start-up).
void InstallMenuFrameHooks();

}  // namespace menu2
