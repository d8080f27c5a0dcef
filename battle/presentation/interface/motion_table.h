#pragma once

// The motion table: the puppet animation of an actor motion number.

#include <cstdint>

#include "base/string.h"

namespace tavrin::Interface {

struct motion_t {
    basic_string_t<char> name;  // empty: no animation
    std::int32_t play_mode = 0;
    bool one_shot = false;
};

// Ids 0 to 11 give their row, 111 "RUN", 12 to 110 row 11 ("DAMAGE", 0,
// one-shot); ids above 111, negative ones included (the id counts
// unsigned), row 0 (the empty name).
const motion_t& motion_of(std::int32_t id);

}  // namespace tavrin::Interface
