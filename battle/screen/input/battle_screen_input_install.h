#pragma once

// The device input's neighbours in the program: the process's key
// configuration, the installed battle menu and party ports, and the
// battle's camera and debug overlay as its mode hands them over.

#include "battle/screen/input/device_input.h"

namespace tavrin::battle::input {

device_neighbours_t program_device_neighbours(battle_env_t& env, const pick_camera_t* camera,
                                              const debugdraw::debug_t* debug);

}  // namespace tavrin::battle::input
