#pragma once

// The effect factory as the process's effect port spawns through it.

namespace tavrin::effect {

// Fills the spawner slot of the process's effect port with the factory
// over the process's runtime. Start-up calls it once, after
// install_effect_runtime; calling it again changes nothing.
void install_effect_factory();

}  // namespace tavrin::effect
