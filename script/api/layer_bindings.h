#pragma once

// Scenario layers, pictures and page animations: the bodies of `_layer`,
// `_patch`, `_preload_animepage`, `_apply_animepage`, `_setanime`,
// `_playanime`, `_sprite`, `_rename`, `_block_thumbnail`, `_trans`,
// `_capture`, `_clear` and `_priority`. Each converts its arguments and hands
// them to the scenario's layer commands (script/layers/scenario_layers.h).

#include <string>

namespace tavrin::api {

class binding_call_t;

void layer_body(binding_call_t& call);
void patch_body(binding_call_t& call);
void preload_animepage_body(binding_call_t& call);
void apply_animepage_body(binding_call_t& call);
void setanime_body(binding_call_t& call);
void playanime_body(binding_call_t& call);
void sprite_body(binding_call_t& call);
void rename_body(binding_call_t& call);
void block_thumbnail_body(binding_call_t& call);
void trans_body(binding_call_t& call);
void capture_body(binding_call_t& call);
void clear_body(binding_call_t& call);
void priority_body(binding_call_t& call);

// The bytes of a text as they are, each widened to one UTF-16 unit (the
// animation step texts are read character by character); null gives "".
std::u16string bytes_to_wide(const char* text);

}  // namespace tavrin::api
