/*
 * Advances the input clock before polling, because the poll's repeat timers read it, then updates
 * the input state and dispatches it.
 */
#include "device/input/input_step.h"

#include "device/input/input_devices.h"

namespace tavrin::core {

void input_step_t::run(double seconds, inputter::state_t& state) {
    if (DIApplication* app = g_DIApplication) {
        app->input_clock += seconds;
        DIApplication::Poll(7);
    }
    info.update();
    state.step_time = seconds;
    state.info = &info;
    state.container = &inputters;
    inputters.dispatch(state);
}

}  // namespace tavrin::core
