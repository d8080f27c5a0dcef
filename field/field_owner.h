#pragma once

// The field's state that lives as long as the program, in one owner that the
// field's install file (field/field_install.cpp) makes; everything else of
// the field takes what it needs of it handed in.

#include "core/field_port.h"

namespace tavrin::field {

struct owner_t {
    // `screen_aspect`: the game screen's width / height at start-up.
    explicit owner_t(float screen_aspect) : environment(screen_aspect) {}

    // The environment record that exists from start-up with its defaults.
    SFieldEnvironment environment;
};

}  // namespace tavrin::field
