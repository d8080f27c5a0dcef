#pragma once

namespace tavrin::Interface {

// Installs the maker of the battles' camera port: the camera follow, the
// screen test and the lights over the view the scene was last drawn with.
void install_battle_camera();

}  // namespace tavrin::Interface
