#pragma once

// The field environment's own operations on the device (the record and its
// members are in core/field_port.h; Load and the Apply operations are
// defined in this library), and the body of the field port's `apply`.

#include "core/field_port.h"

namespace gfx {
class Device;
}

namespace tavrin::field {

// What the field port's `apply` does each frame: the lights, the ambient
// colour and the fog of `environment` on `device`, then its specular switch
// as the specular render state. (The port's `set_view` is
// `environment.ApplyView(random)`.)
void apply_environment(const SFieldEnvironment& environment, gfx::Device& device);

}  // namespace tavrin::field
