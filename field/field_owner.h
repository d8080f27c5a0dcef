#pragma once

// The field's state that lives as long as the program, in one owner that the
// field's install file (field/field_install.cpp) makes; everything else of
// the field takes what it needs of it handed in.

#include "core/field_port.h"
#include "field/map/field_map.h"
#include "field/map/field_material.h"

struct ShellSettings;

namespace tavrin::field {

struct owner_t {
    // `screen_aspect`: the game screen's width / height at start-up.
    explicit owner_t(float screen_aspect) : environment(screen_aspect) {}

    // The environment record that exists from start-up with its defaults.
    SFieldEnvironment environment;
    // What every field map shares: the list of live maps, the renderer's
    // features, passes and targets, and the water plane.
    field_state_t state;
    // The user's settings the field's scene reads ("ReflectLevel",
    // "BumpEnable", "ShadowEnable", "GlareEnable") and what the device
    // offers its materials (the shader tests, a stencil); filled by the
    // install file. Without settings the scene draws nothing.
    const ShellSettings* settings = nullptr;
    field_device_caps_t (*device_caps)() = nullptr;
};

}  // namespace tavrin::field
