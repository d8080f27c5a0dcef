/*
 * Unpacks the positional arguments of a script call and passes them on to the scenario's stand,
 * touch and layer commands, keeping no state of its own. The forwarding bodies set no return
 * value, so a script learns nothing about the outcome from them.
 */
#include "script/api/stand_bindings.h"

#include <string>
#include <string_view>

#include "script/api/binding_frame.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_touch.h"
#include "script/stage/scenario_stands.h"

namespace tavrin::api {

void stand_body(binding_call_t& call) {
    const std::u16string name = wide_arg(call, 1);
    // The command takes the fourth argument before the third, so the script's order 1, 2, 3, 4
    // arrives as 1, 2, 4, 3.
    ScriptStand(name, call.int32(2), call.int32(4), call.number(3));
}

void stand_touch_body(binding_call_t& call) {
    const std::u16string layer = wide_arg(call, 1);
    ScriptStandTouch(layer, bytes_arg(call, 2), call.real32(3), call.real32(4), call.real32(5),
                     call.real32(6));
}

void stand_free_body(binding_call_t& call) {
    const std::u16string layer = wide_arg(call, 1);
    ScriptStandFree(layer, bytes_arg(call, 2), call.number(3));
}

// The priority is taken and not used: no portrait layer is made.
void l2d_layer_body(binding_call_t& call) {
    const std::u16string picture = wide_arg(call, 1);
    ScriptL2dLayer(picture, wide_arg(call, 2));
}

// The fourth number is taken and not used.
void l2d_stand_body(binding_call_t& call) {
    const std::u16string name = wide_arg(call, 1);
    ScriptL2dStand(name, call.int32(2), call.number(3));
}

// Reads no argument and sets no answer.
void l2d_substitute_body(binding_call_t&) {}

void l2d_motion_memo_body(binding_call_t& call) {
    call.return_text("");
}

}  // namespace tavrin::api
