#pragma once

// Layer effects, waits and skipping: the bodies of `_effect`, `_wait`,
// `_strict_wait` and `_skip`, handed to the scenario's effect queue, waits and
// skip (script/scenario_page.h, script/layers/scenario_layers.h).

namespace tavrin::api {

class binding_call_t;

void effect_body(binding_call_t& call);
void wait_body(binding_call_t& call);
void strict_wait_body(binding_call_t& call);
void skip_body(binding_call_t& call);

}  // namespace tavrin::api
