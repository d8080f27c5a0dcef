#pragma once

// Stands and animated portraits: the bodies of `_stand`, `_stand_touch`,
// `_stand_free`, `_l2d_layer` and `_l2d_stand` over the scenario's stand,
// touch and layer commands (script/stage/scenario_stands.h,
// script/scenario_touch.h, script/layers/scenario_layers.h), and of the
// portrait commands the program has no library for, which only take their
// arguments (`_l2d_motion_memo` answers ""). A nil text is the empty text.

namespace tavrin::api {

class binding_call_t;

void stand_body(binding_call_t& call);
void stand_touch_body(binding_call_t& call);
void stand_free_body(binding_call_t& call);
void l2d_layer_body(binding_call_t& call);
void l2d_stand_body(binding_call_t& call);
// `_l2d_motion`, `_l2d_express`, `_l2d_speed`, `_l2d_lipsync`, `_l2d_eyes`,
// `_l2d_touch` and `_l2d_free`.
void l2d_substitute_body(binding_call_t& call);
void l2d_motion_memo_body(binding_call_t& call);

}  // namespace tavrin::api
