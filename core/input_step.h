#pragma once

// The input half of a mode core: its inputter container and its input
// state. Every sub-step updates the input state from DIApplication's
// snapshot and hands the step state to the input nodes; a sub-step beyond
// the first of a frame polls the devices itself first, as the frame
// function does once per frame.

#include "core/inputter.h"
#include "device/input/input_state.h"

namespace tavrin::core {

class input_step_t {
public:
    input_step_t() = default;
    input_step_t(const input_step_t&) = delete;
    input_step_t& operator=(const input_step_t&) = delete;

    // Advances DIApplication's input clock by `seconds`, polls every device
    // and posts the main menu's system-menu command when the pad's tenth
    // button went down (the frame function's poll).
    static void poll(double seconds);

    // Updates the input state and dispatches `state` to the input nodes.
    void run(inputter::state_t& state);

    inputter::container_t inputters;
    input_info::input_inf_t info;
};

}  // namespace tavrin::core
