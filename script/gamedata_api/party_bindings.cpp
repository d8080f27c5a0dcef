/*
 * Turns script calls into calls of the party, valet and status operations. A body reads its
 * arguments from the binding call by position, counted from 1, runs one or two operations and
 * hands back at most one result. Rows that touch the running battle pass the battle port on or
 * call it directly; the others work on the game data alone. Most checks of ids and ranges are left
 * to the operations, so a body tests an id itself only where 0 must be turned away first. The
 * second test status is the exception: it writes the status record here instead of handing the
 * work on.
 */
#include "script/gamedata_api/party_bindings.h"

#include <cfloat>
#include <cstdint>

#include "base/ports.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/io/camp_io.h"
#include "gamedata/items/item_script.h"
#include "gamedata/party/buildup.h"
#include "gamedata/party/party.h"
#include "gamedata/party/valets.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "script/gamedata_api/status_script.h"

namespace tavrin::data::party_rows {

namespace {

// Looked up again at each use, so no body holds on to a port between calls.
battle_port_t& battle() {
    return GetPort<battle_port_t>();
}

// The camp's implementation of the menus' ports, made on first use and kept
// for the rest of the run: the test status asks the camp's view of the
// player's parameters, never an open menu's.
camp::camp_io_t& kept_camp_io() {
    // Allocated with new and bound to a static reference, so its destructor never runs and the
    // object stays usable while other statics are torn down at exit.
    static camp::camp_io_t& io = *new camp::camp_io_t();
    return io;
}

}  // namespace

// ---- the status reset and the test entries

void reset_status_body(binding_call_t& call) {
    // With the flag set the levels go back to 1; without it they are rebuilt from the best
    // experience on record.
    call.return_boolean(BTL_ResetStatus(call.flag(1)));
}

void reset_item_body(binding_call_t& call) {
    call.return_boolean(BTL_ResetItem());
}

void reset_game_data_body(binding_call_t& call) {
    // The expedition seeds are all that is reset here, and the answer is true whatever state they
    // were in.
    reset_expedition_seeds();
    call.return_boolean(true);
}

void test_latest_valet_level_body(binding_call_t& call) {
    call.return_boolean(false);
}

// The fifth and sixth numbers are checked and ignored, as is the test
// status's third ignored value.
void test_status_body(binding_call_t& call) {
    // The script passes nine numbers but the operation takes ten: the 0.0 fills its third ignored
    // parameter, so script arguments 7, 8 and 9 land on fullness, valet level and valet HP rate.
    BTL_TestStatus(call.int32(1), call.number(2), call.int32(3), call.number(4), call.number(5),
                   call.number(6), 0.0, call.int32(7), call.int32(8), call.number(9));
}

// The player at the level (fix-experience flag), HP from the camp's view of
// the player's maximum HP (a ratio of 1 or more is full health), and MP,
// hunger and the fourth value truncated; the last four numbers are ignored.
void test_status2_body(binding_call_t& call) {
    // The level goes through the player's record, limited by the level cap of kind 0, before the
    // status record is touched.
    player_record_for_change().set_level(call.int32(1), max_level_of_kind(0), true);
    status_state_t& status = status_state();
    status.ensure_loaded();
    // The record is loaded first, then its blob is flagged as no longer valid, because the fields
    // written below make it differ from what the blob holds.
    status.parts.blob_valid = 0;
    const double rate = call.number(2);
    // A NaN rate fails this test and so counts as full health.
    if (rate < 1.0) {
        const double max_hp = kept_camp_io().player_params_default().stats[0];
        // With a maximum of 250 and a rate of 0.5 this stores 125.5; the half is added but nothing
        // is truncated here. A rate of 0 gives 0.5, which the next line lifts to 1 so that the
        // player is not left dead.
        const double hp = max_hp * rate + 0.5;
        status.hp = hp < 1.0 ? 1.0 : hp;
    } else {
        status.hp = DBL_MAX;
    }
    status.mp = call.int32(3);
    status.fullness = call.int32(5);
    // Argument 4 goes to this field and argument 5 to the fullness above. It is read as a whole
    // number, so a fraction is lost here, while BTL_TestStatus keeps it.
    status.dp = static_cast<float>(call.int32(4));
}

void test_point_body(binding_call_t&) {}

// ---- the players

void is_exist_player_body(binding_call_t& call) {
    call.return_boolean(is_player_entered(call.int32(1)));
}

void enter_player_body(binding_call_t& call) {
    call.return_boolean(enter_player(call.int32(1)));
}

void leave_player_body(binding_call_t& call) {
    call.return_boolean(leave_player(call.int32(1)));
}

void get_active_player_body(binding_call_t& call) {
    call.return_number(active_player());
}

void set_active_player_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    // An id of 0 answers false without reaching the battle.
    call.return_boolean(id != 0 && battle().set_active_player(id));
}

void next_active_player_body(binding_call_t& call) {
    // The battle port is handed to the party operation, which makes the switch and supplies the
    // number returned.
    call.return_number(switch_to_next_player(battle()));
}

void prev_active_player_body(binding_call_t& call) {
    call.return_number(switch_to_prev_player(battle()));
}

void is_player_alive_body(binding_call_t& call) {
    call.return_boolean(player_alive());
}

void is_boss_alive_body(binding_call_t& call) {
    call.return_boolean(boss_alive(battle()));
}

void get_player_level_body(binding_call_t& call) {
    call.return_number(player_level());
}

void get_player_best_level_body(binding_call_t& call) {
    call.return_number(player_best_level());
}

void get_player_exp_body(binding_call_t& call) {
    call.return_number(player_exp());
}

void set_player_level_body(binding_call_t& call) {
    call.return_number(set_player_level(call.int32(1)));
}

void set_player_exp_body(binding_call_t& call) {
    call.return_number(set_player_exp(call.int32(1)));
}

void set_bogy_body(binding_call_t& call) {
    call.return_boolean(false);
}

// ---- the valets

void is_valet_alive_body(binding_call_t& call) {
    call.return_boolean(valet_alive(call.int32(1)));
}

void is_valet_exist_body(binding_call_t& call) {
    call.return_boolean(is_valet(call.int32(1)));
}

void is_valet_active_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    // An id of 0 is answered with false here; the two rows above pass it on to their operations
    // instead.
    call.return_boolean(id != 0 && is_valet_active(id));
}

void get_valet_level_body(binding_call_t& call) {
    call.return_number(valet_level(call.int32(1)));
}

void get_valet_min_level_body(binding_call_t& call) {
    call.return_number(valet_min_level(call.int32(1)));
}

void get_valet_max_level_body(binding_call_t& call) {
    // One cap holds for every valet, so no id is read.
    call.return_number(valet_max_level());
}

void get_valet_exp_body(binding_call_t& call) {
    call.return_number(valet_exp(call.int32(1)));
}

void get_remain_exp_body(binding_call_t& call) {
    call.return_number(valet_remaining_exp(call.int32(1)));
}

void get_tender_exp_body(binding_call_t& call) {
    call.return_number(valet_level_span(call.int32(1)));
}

void get_valet_count_body(binding_call_t& call) {
    call.return_number(static_cast<double>(valet_count()));
}

void set_valet_active_body(binding_call_t& call) {
    call.return_boolean(set_valet_active_by_script(battle(), call.int32(1), call.flag(2)));
}

void set_valet_level_body(binding_call_t& call) {
    call.return_number(set_valet_level(call.int32(1), call.int32(2)));
}

void set_valet_exp_body(binding_call_t& call) {
    call.return_number(set_valet_exp(call.int32(1), call.int32(2)));
}

void add_valet_exp_body(binding_call_t& call) {
    call.return_number(add_valet_exp(call.int32(1), call.int32(2)));
}

void build_up_valet_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    const buildup_result_t built = build_up_valet(id, call.int32(2));
    // Runs after the build-up so that the best experience on record takes in what was just gained,
    // and it runs whatever the outcome. The script gets only the outcome's kind.
    record_valet_best_exp(id);
    call.return_number(built.result.kind);
}

void erase_valet_body(binding_call_t& call) {
    call.return_boolean(erase_valet(call.int32(1)));
}

void reset_active_valets_body(binding_call_t&) {
    // Empties the list of active valets; the script gets no result.
    BTL_ResetActiveValets();
}

void normalize_spoofer_body(binding_call_t&) {
    normalize_valets();
}

void on_change_mp_body(binding_call_t& call) {
    change_mp_by_script(battle(), call.int32(1));
}

void on_initialized_floor_body(binding_call_t&) {
    battle().floor_initialized();
}

}  // namespace tavrin::data::party_rows
