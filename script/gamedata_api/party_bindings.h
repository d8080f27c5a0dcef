#pragma once

// The bodies of the game data's script API rows for the status reset and
// the test entries, the players and the valets (script/gamedata_api/data_functions.cpp
// lists them in their registration order). Each makes its call into the
// game data (gamedata/party/party.h, gamedata/party/valets.h,
// gamedata/party/buildup.h, gamedata/state/variables.h,
// gamedata/items/item_script.h, script/gamedata_api/status_script.h); the
// battle is reached through the game data's battle port
// (gamedata/common/battle_port.h).

#include "script/api/binding_frame.h"

namespace tavrin::data::party_rows {

using api::binding_call_t;

// ---- the status reset and the test entries
void reset_status_body(binding_call_t& call);
void reset_item_body(binding_call_t& call);
void reset_game_data_body(binding_call_t& call);
void test_latest_valet_level_body(binding_call_t& call);
void test_status_body(binding_call_t& call);
void test_status2_body(binding_call_t& call);
void test_point_body(binding_call_t& call);

// ---- the players
void is_exist_player_body(binding_call_t& call);
void enter_player_body(binding_call_t& call);
void leave_player_body(binding_call_t& call);
void get_active_player_body(binding_call_t& call);
void set_active_player_body(binding_call_t& call);
void next_active_player_body(binding_call_t& call);
void prev_active_player_body(binding_call_t& call);
void is_player_alive_body(binding_call_t& call);
void is_boss_alive_body(binding_call_t& call);
void get_player_level_body(binding_call_t& call);
void get_player_best_level_body(binding_call_t& call);
void get_player_exp_body(binding_call_t& call);
void set_player_level_body(binding_call_t& call);
void set_player_exp_body(binding_call_t& call);
void set_bogy_body(binding_call_t& call);

// ---- the valets
void is_valet_alive_body(binding_call_t& call);
void is_valet_exist_body(binding_call_t& call);
void is_valet_active_body(binding_call_t& call);
void get_valet_level_body(binding_call_t& call);
void get_valet_min_level_body(binding_call_t& call);
void get_valet_max_level_body(binding_call_t& call);
void get_valet_exp_body(binding_call_t& call);
void get_remain_exp_body(binding_call_t& call);
void get_tender_exp_body(binding_call_t& call);
void get_valet_count_body(binding_call_t& call);
void set_valet_active_body(binding_call_t& call);
void set_valet_level_body(binding_call_t& call);
void set_valet_exp_body(binding_call_t& call);
void add_valet_exp_body(binding_call_t& call);
void build_up_valet_body(binding_call_t& call);
void erase_valet_body(binding_call_t& call);
void reset_active_valets_body(binding_call_t& call);
void normalize_spoofer_body(binding_call_t& call);
void on_change_mp_body(binding_call_t& call);
void on_initialized_floor_body(binding_call_t& call);

}  // namespace tavrin::data::party_rows
