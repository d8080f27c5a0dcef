#include "script/api/stand_bindings.h"

#include <string>
#include <string_view>

#include "script/api/binding_frame.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_touch.h"
#include "script/stage/scenario_stands.h"

namespace tavrin::api {

namespace {

// The argument as wide text in a string of its own (the conversion buffers
// are short-lived).
std::u16string stand_wide(const binding_call_t& call, int position) {
    return std::u16string(call.wide(position));
}

// The bytes of a text argument as they are; nil gives "".
std::string_view stand_bytes(const binding_call_t& call, int position) {
    const char* text = call.text(position);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

void stand_body(binding_call_t& call) {
    const std::u16string name = stand_wide(call, 1);
    ScriptStand(name, call.int32(2), call.int32(4), call.number(3));
}

void stand_touch_body(binding_call_t& call) {
    const std::u16string layer = stand_wide(call, 1);
    ScriptStandTouch(layer, stand_bytes(call, 2), call.real32(3), call.real32(4), call.real32(5),
                     call.real32(6));
}

void stand_free_body(binding_call_t& call) {
    const std::u16string layer = stand_wide(call, 1);
    ScriptStandFree(layer, stand_bytes(call, 2), call.number(3));
}

// The priority is taken and not used: no portrait layer is made.
void l2d_layer_body(binding_call_t& call) {
    const std::u16string picture = stand_wide(call, 1);
    ScriptL2dLayer(picture, stand_wide(call, 2));
}

// The fourth number is taken and not used.
void l2d_stand_body(binding_call_t& call) {
    const std::u16string name = stand_wide(call, 1);
    ScriptL2dStand(name, call.int32(2), call.number(3));
}

void l2d_substitute_body(binding_call_t&) {}

void l2d_motion_memo_body(binding_call_t& call) {
    call.return_text("");
}

}  // namespace tavrin::api
