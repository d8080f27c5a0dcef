#pragma once

// The input half of a game mode's sub-step. A mode core owns one of these;
// in every sub-step it advances DIApplication's input clock by the sub-step
// time, polls the devices, updates the mode's input state and hands the
// step's state to the mode's input nodes.

#include <memory>

#include "device/input/input_nodes.h"
#include "device/input/input_state.h"

namespace tavrin::core {

class input_step_t {
public:
    // `owner` is handed to the input nodes while they are served.
    explicit input_step_t(std::shared_ptr<void> owner = {}) : inputters(std::move(owner)) {}

    // One sub-step of `seconds`: clock, poll (all devices), input state,
    // dispatch of `state` (its time, info and container set here).
    void run(double seconds, inputter::state_t& state);

    input_info::input_inf_t info;
    inputter::container_t inputters;
};

}  // namespace tavrin::core
