#pragma once

// The bodies of the game data's script API rows for youkon and youriki
// (script/gamedata_api/data_functions.cpp lists them in their registration
// order). Each makes its call into gamedata/party/youriki.h; the valet
// youkon setters first take the valet map for changing
// (gamedata/party/valets.h), which drops its saved blob for every id but 0.
// Kinds outside 0 to 3 (changes) and 0 to 4 (reads) answer 0.

#include "script/api/binding_frame.h"

namespace tavrin::data::youkon_rows {

using api::binding_call_t;

// ---- the player's youkon
void get_youkon_body(binding_call_t& call);
void get_youkon_limit_body(binding_call_t& call);
void set_youkon_body(binding_call_t& call);
void add_youkon_body(binding_call_t& call);

// ---- the valets' youkon and its price
void get_valet_youkon_body(binding_call_t& call);
void get_valet_youkon_limit_body(binding_call_t& call);
void set_valet_youkon_body(binding_call_t& call);
void add_valet_youkon_body(binding_call_t& call);
void compute_set_youkon_cost_body(binding_call_t& call);
void compute_add_youkon_cost_body(binding_call_t& call);

// ---- youriki values
void get_valet_youriki_limit_body(binding_call_t& call);
void get_valet_youriki_body(binding_call_t& call);
void set_valet_youriki_body(binding_call_t& call);
void add_valet_youriki_body(binding_call_t& call);
void is_active_youriki_body(binding_call_t& call);
void check_youriki_body(binding_call_t& call);
// Both do nothing.
void activate_youriki_body(binding_call_t& call);
void inactivate_youriki_body(binding_call_t& call);

// ---- youriki ranks
void get_valet_youriki_rank_body(binding_call_t& call);
void get_valet_youriki_rank_limit_body(binding_call_t& call);
void get_valet_youriki_rank_skill_body(binding_call_t& call);
void set_valet_youriki_rank_body(binding_call_t& call);
void add_valet_youriki_rank_body(binding_call_t& call);

}  // namespace tavrin::data::youkon_rows
