#pragma once

// The process's effect runtime: made on first use over the device owner
// (camera, viewport, render states), the sound device (DirectSound::
// PlayFile at the SE volume level with the master volume applied), the
// process's file kinds and the input snapshot, its random state seeded from
// a fresh random identifier.

namespace tavrin::effect {

class runtime_t;
class runtime_service_t;

// Installs the process's runtime as the one effect port. Start-up calls it
// once; calling it again changes nothing.
void install_effect_runtime();

// The process's runtime, for its installers: the battle's start seeds it
// through the port, tests step it.
runtime_t& process_runtime();
// The process's port over it, whose spawner slot the effect factory's
// installation fills.
runtime_service_t& process_service();

}  // namespace tavrin::effect
