/*
 * Passes layer effects, waits and skips from script to the scenario. An effect's ten arguments are
 * gathered into one request and queued, while the others are direct calls; only the plain wait
 * returns a value.
 */
#include "script/api/effect_bindings.h"

#include <string>

#include "script/api/binding_frame.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_page.h"

namespace tavrin::api {

void effect_body(binding_call_t& call) {
    // Copied out of the short-lived conversion buffer, and kept alive until the request has been
    // queued.
    const std::u16string name(call.wide(8));
    EffectRequest request;
    request.kind = call.int32(1);
    request.x = call.number(2);
    request.y = call.number(3);
    request.alpha = call.int32(4);
    request.red = call.int32(5);
    request.green = call.int32(6);
    request.blue = call.int32(7);
    request.name = name;
    request.duration = call.number(9);
    request.curve = call.int32(10);
    QueueEffect(request);
}

void wait_body(binding_call_t& call) {
    const std::u16string layer(call.wide(1));
    call.return_number(ScriptWait(layer, call.number(2), call.flag(3)));
}

void strict_wait_body(binding_call_t& call) {
    ScriptStrictWait(call.number(1), call.flag(2));
}

void skip_body(binding_call_t& call) {
    ScriptSkip(call.number(1));
}

}  // namespace tavrin::api
