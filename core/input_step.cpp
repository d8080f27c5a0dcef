/*
 * Refreshes the device snapshot and passes a sub-step's input to the nodes.
 */
#include "core/input_step.h"

#include "app/frame.h"
#include "device/input/input_devices.h"

namespace tavrin::core {

void input_step_t::poll(double seconds) {
    if (DIApplication* app = g_DIApplication)
        app->input_clock += seconds;
    PollInput();
}

void input_step_t::run(inputter::state_t& state) {
    // Updated before the dispatch, so that nodes find this sub-step's input.
    info.update();
    inputters.dispatch(state);
}

}  // namespace tavrin::core
