// The battle's rows of the script API and their bodies.

#include "battle/api/battle_script.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/clock.h"
#include "base/log.h"
#include "base/text_convert.h"
#include "base/trans_code.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/mode/stratum_loads.h"
#include "battle/mode/summon_announcements.h"
#include "battle/rules/floor/floor_identity.h"
#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/save/battle_save.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "gamedata/items/item_script.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floors.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle {
namespace {

using api::binding_call_t;
using api::function_row_t;
using api::result_kind;

// The registry key of the surroundings: this variable's address.
const char env_key = 0;
// Tested against the flags of the latest-result record.
constexpr std::uint32_t sacrifice_flag = 0x200;
// Tested against the floor's terrain word, above the low byte that holds the snow and rain value.
constexpr std::uint32_t accelerated_hunger = 0x400;
constexpr std::int32_t win_event_reserved = 2;
// Stored in the record for "no result yet". Scripts write it by passing 0, and during a battle
// they read it back as 0.
constexpr std::int32_t no_result = -1;
// Answered as the direction when there is no player to ask.
constexpr std::int32_t no_direction = -1;

// The drop switches in award order: kotodama, youkon, youriki, each from
// ordinary enemies then from bosses.
constexpr std::size_t kotodama_ordinary = 0;
constexpr std::size_t kotodama_boss = 1;
constexpr std::size_t youkon_ordinary = 2;
constexpr std::size_t youkon_boss = 3;
constexpr std::size_t youriki_ordinary = 4;
constexpr std::size_t youriki_boss = 5;

// The surroundings are looked up in the Lua registry on each call, so the answer follows whatever
// was last registered for this state. It is null when nothing was registered.
battle_env_t* env_of(binding_call_t& call) {
    return script_battle_env(call.state());
}

// The current battle's system; null without a battle (or without
// surroundings).
system_t* battle_of(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    return env != nullptr ? system_of(env->holder) : nullptr;
}

// The process body of the current battle. A body whose holder has no system counts as no battle,
// so the visible and active functions treat it as absent.
process::common::process_t::body_t* body_of(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    return env != nullptr && system_of(env->holder) != nullptr ? env->holder.body : nullptr;
}

// The conversion is given a bare pointer, so it can only see the text up to the first NUL
// character.
void return_utf8(binding_call_t& call, const std::u16string& text) {
    call.return_text(reinterpret_cast<const char*>(WideToUtf8(text.c_str())));
}

// Both halves matter: a unit with an ally value and a foe value is not counted as an enemy, and
// neither is one with both at zero.
bool on_enemy_side(const unit::unit_t& unit) {
    return unit.side.ally == 0 && unit.side.foe != 0;
}

// ---- Latest result

// The latest-result record of the surroundings' game link. Without
// surroundings there is no record: reads see none and changes are dropped.
data::latest_result_t& latest_for_change(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    if (env == nullptr) {
        // The record is one per thread and is reset on each request, so a value written by an
        // earlier dropped change cannot be seen by the next caller.
        static thread_local data::latest_result_t dropped;
        dropped = data::latest_result_t{};
        return dropped;
    }
    return env->game.latest_result_for_change();
}

// The reading side of latest_for_change. Without surroundings it answers a shared default record,
// which is const, so readers cannot alter what later readers see.
const data::latest_result_t& latest_view(binding_call_t& call) {
    static const data::latest_result_t none{};
    battle_env_t* env = env_of(call);
    return env != nullptr ? env->game.latest_result_view() : none;
}

// The field, or 0 while a battle exists and no result is stored.
template <class Field>
Field latest_field(binding_call_t& call, Field data::latest_result_t::*field) {
    const data::latest_result_t& latest = latest_view(call);
    // The stored result decides for all three fields. With result -1 and value 7, a script reads
    // value 0 during a battle but 7 outside one, where the result itself reads as -1.
    if (latest.result == no_result && battle_of(call) != nullptr) {
        return 0;
    }
    return latest.*field;
}

// Reads the record directly and not through latest_field. With no result stored during a battle,
// this can therefore be true while BTL_GetLatestFlags answers 0.
void is_sacrifice_body(binding_call_t& call) {
    call.return_boolean((latest_view(call).flags & sacrifice_flag) != 0);
}

void get_latest_result_body(binding_call_t& call) {
    call.return_number(latest_field(call, &data::latest_result_t::result));
}

void get_latest_value_body(binding_call_t& call) {
    call.return_number(latest_field(call, &data::latest_result_t::value));
}

void get_latest_flags_body(binding_call_t& call) {
    call.return_number(latest_field(call, &data::latest_result_t::flags));
}

void set_latest_result_body(binding_call_t& call) {
    const std::int32_t code = call.int32(1);
    // A script's 0 is stored as -1, which puts the record back to "no result" and makes
    // latest_field hide the value and flags during a battle. Other codes are stored as given, so 3
    // stays 3.
    latest_for_change(call).result = code == 0 ? no_result : code;
    // True is answered even without surroundings, when the change went to the dropped record.
    call.return_boolean(true);
}

void set_latest_value_body(binding_call_t& call) {
    latest_for_change(call).value = call.int32(1);
    call.return_boolean(true);
}

void set_latest_flags_body(binding_call_t& call) {
    // Read as unsigned because the field is a set of bits: is_sacrifice_body masks one of them
    // out.
    latest_for_change(call).flags = call.uint32(1);
    call.return_boolean(true);
}

// ---- Making, completing, running and releasing

void initialize_body(binding_call_t& call) {
    const bool flag = call.flag(1);
    battle_env_t* env = env_of(call);
    if (env == nullptr) {
        call.return_boolean(false);
        return;
    }
    // The valets are put in order before the battle is made, so that initialize_battle already
    // finds them that way. restore_data_body makes its battle without this step.
    data::normalize_valets();
    call.return_boolean(initialize_battle(*env, flag, true));
}

// Works with or without a battle: the kept resources are dropped and save_progress is called in
// both cases. Only the start-of-floor step needs a system, and it must come before the snapshot so
// that the snapshot includes its effects.
void initialized_body(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    if (env == nullptr) {
        return;
    }
    // 1. The start-of-floor processing (once).
    if (system_t* system = system_of(env->holder)) {
        system->initialized();
    }
    // 2. The previous battle's parked resources go now.
    env->root.hooks.drop_kept_resources();
    // 3, 4. The battle-start snapshot: during a battle unless its saving is
    // off; outside one while system flag 1 is set. The pending mark clears.
    save_progress(*env, true, true);
}

// Only asks whether a document is kept and does not take it, so a script can test this first and
// then call BTL_RestoreData.
void has_restore_body(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    call.return_boolean(env != nullptr && env->game.has_battle_document());
}

// A loaded game's battle: the kept document is taken out whatever happens;
// a battle that cannot be made, or a document whose root is no object,
// leaves no battle. The restore's own answer does not change the result.
void restore_data_body(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    if (env == nullptr || !env->game.has_battle_document()) {
        call.return_boolean(false);
        return;
    }
    // Once the bytes are taken, a second call answers false until another document is kept,
    // whether or not this restore succeeds.
    const std::vector<std::uint8_t> bytes = env->game.take_battle_document();
    // Making the battle can fail part of the way, so the failure path releases as well; nothing
    // half made stays in the holder. Both switches are false here, while BTL_Initialize passes the
    // script's flag and true.
    if (!initialize_battle(*env, false, false)) {
        release_battle(*env);
        call.return_boolean(false);
        return;
    }
    // Parsing comes after the battle is made, so an unusable document costs a finished battle,
    // which the branch below has to release again.
    const tdl::node_t root = parse_battle_document(bytes);
    system_t* system = system_of(env->holder);
    if (system == nullptr || !root.is_object()) {
        LogPrintf("battle: the saved battle's document holds no object; no battle was restored");
        release_battle(*env);
        call.return_boolean(false);
        return;
    }
    // The restore is given the current clock reading, so times in the document can be related to
    // now and not to the moment of saving.
    system->restore(root, GetHighResolutionTime());
    call.return_boolean(true);
}

void run_body(binding_call_t& call) {
    battle_env_t* env = env_of(call);
    call.return_boolean(env != nullptr && run_battle(*env));
}

// Any non-zero value of the body's field counts as visible. Without a battle the answer is false,
// the same as for a hidden one.
void is_visible_body(binding_call_t& call) {
    const auto* body = body_of(call);
    call.return_boolean(body != nullptr && body->visible != 0);
}

void set_visible_body(binding_call_t& call) {
    const bool visible = call.flag(1);
    // A body is found only through surroundings and a system, so env_of cannot be null inside this
    // branch. Without a battle the call changes nothing and, being a row without a result, tells
    // the script nothing.
    if (body_of(call) != nullptr) {
        set_visible(*env_of(call), visible);
    }
}

// Only mode 1 counts as active. Any other mode reads as inactive, and so does the lack of a
// battle.
void is_active_body(binding_call_t& call) {
    const auto* body = body_of(call);
    call.return_boolean(body != nullptr && body->mode == 1);
}

void set_active_body(binding_call_t& call) {
    const bool run = call.flag(1);
    const bool hold = call.flag(2);
    // Both switches are handed to set_active together, so a script cannot change one and leave the
    // other as it was. Without a battle they are dropped.
    if (body_of(call) != nullptr) {
        set_active(*env_of(call), run, hold);
    }
}

// Asks only for surroundings, not for a battle, so release_battle is also reached when the holder
// has no system.
void release_body(binding_call_t& call) {
    if (battle_env_t* env = env_of(call)) {
        release_battle(*env);
    }
}

// ---- The battle's switches

// Runs `change` on the battle and returns true; false without a battle.
template <class Change>
void with_battle(binding_call_t& call, Change change) {
    // The change runs before the answer is given. The answer says only that a battle existed: a
    // script that sets a switch already set still gets true.
    system_t* system = battle_of(call);
    if (system != nullptr) {
        change(*system);
    }
    call.return_boolean(system != nullptr);
}

void reserve_win_event_body(binding_call_t& call) {
    // Only leaves the mark on the system; no event is run from this call.
    with_battle(call, [](system_t& s) { s.win_event = win_event_reserved; });
}

void finish_asap_body(binding_call_t& call) {
    // Sets a flag that BTL_IsFinishAsSoonAsPossible reads back. The battle is still there when the
    // call returns, so the script may go on using it.
    with_battle(call, [](system_t& s) { s.finish_asap = true; });
}

void is_finish_asap_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    call.return_boolean(system != nullptr && system->finish_asap);
}

void disable_save_body(binding_call_t& call) {
    // After this, the save_progress call in initialized_body takes no snapshot for this battle, so
    // the switch has to be set before BTL_Initialized to affect that one.
    with_battle(call, [](system_t& s) { s.save_disabled = true; });
}

void zako_kotodama_canceller_body(binding_call_t& call) {
    // Zero turns a drop off. Only slot 0 is cleared, so kotodama from bosses, in slot 1, still
    // follow their own switch.
    with_battle(call, [](system_t& s) { s.drop_switches[kotodama_ordinary] = 0; });
}

void zako_youkon_canceller_body(binding_call_t& call) {
    with_battle(call, [](system_t& s) { s.drop_switches[youkon_ordinary] = 0; });
}

void zako_youriki_canceller_body(binding_call_t& call) {
    with_battle(call, [](system_t& s) { s.drop_switches[youriki_ordinary] = 0; });
}

void boss_grab_canceller_body(binding_call_t& call) {
    // Clears slots 1, 5 and 3, the boss half of the award order, and leaves 0, 2 and 4 alone.
    // Together with the three zako cancellers, this brings all six slots to zero.
    with_battle(call, [](system_t& s) {
        s.drop_switches[kotodama_boss] = 0;
        s.drop_switches[youriki_boss] = 0;
        s.drop_switches[youkon_boss] = 0;
    });
}

void reserve_zako_body(binding_call_t& call) {
    with_battle(call, [](system_t& s) { s.zako_reserved = true; });
}

void is_stop_the_world_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    // The world is stopped while the floor settings hold a world_stop pointer; what it points to
    // is not looked at.
    call.return_boolean(system != nullptr && system->floor_settings.world_stop != nullptr);
}

void added_summons_body(binding_call_t& call) {
    // Without a battle there is nothing to announce and the call ends quietly, since its row has
    // no result to report that with.
    if (system_t* system = battle_of(call)) {
        added_summons(*system);
    }
}

// ---- Floors and stages

void init_floor_body(binding_call_t& call) {
    const std::int32_t floor = call.int32(1);
    const std::int32_t mode_switch = call.int32(2);
    const std::int32_t argument = call.int32(3);
    const bool flag = call.flag(4);
    battle_env_t* env = env_of(call);
    // The floor is set up in the game link and not in a battle, so a script can call this before
    // BTL_Initialize. Only missing surroundings give the fixed 0.
    call.return_number(env != nullptr ? init_floor(env->game, floor, mode_switch, argument, flag)
                                      : 0);
}

void get_stage_id_body(binding_call_t& call) {
    // This uses the by-serial lookup, while the floor number and level use find_floorinf. The two
    // are separate functions, so do not swap one for the other without comparing them.
    const info::floorinf_t* record = info::find_floorinf_by_serial(call.int32(1));
    call.return_number(record != nullptr ? record->stage_id() : 0);
}

void next_floor_body(binding_call_t& call) {
    const bool a = call.flag(1);
    const bool b = call.flag(2);
    const bool c = call.flag(3);
    // The fourth flag is read and has no effect.
    static_cast<void>(call.flag(4));
    battle_env_t* env = env_of(call);
    // Like init_floor_body, this needs the game link and no battle. False can mean missing
    // surroundings as well as a refusal by next_floor.
    call.return_boolean(env != nullptr && next_floor(env->game, a, b, c));
}

// Needs no surroundings, because the name comes from the serial alone. The Ex form also takes the
// game's state into account.
void get_floor_name_body(binding_call_t& call) {
    return_utf8(call, floor_name(call.int32(1)));
}

void get_floor_name_ex_body(binding_call_t& call) {
    const std::int32_t serial = call.int32(1);
    battle_env_t* env = env_of(call);
    // Without surroundings the script gets an empty text, not nil, so it can join the result to
    // other text without a check.
    return_utf8(call, env != nullptr ? floor_name_ex(env->game, serial) : std::u16string());
}

void get_drop_inf_name_body(binding_call_t& call) {
    // The text is handed over inside the same expression, so a string returned by value would live
    // until return_text is done. Do not split off the pointer into a variable of its own.
    call.return_text(BTL_GetDropInfName().c_str());
}

void find_entry_floor_serial_body(binding_call_t& call) {
    call.return_number(find_entry_floor_serial(call.int32(1)));
}

void find_boss_floor_serial_body(binding_call_t& call) {
    call.return_number(info::boss_floor_serial(call.int32(1)));
}

void get_terrain_body(binding_call_t& call) {
    call.return_number(terrain_value(call.int32(1)));
}

void get_floor_no_body(binding_call_t& call) {
    const std::int32_t serial = call.int32(1);
    const info::floorinf_t* record = info::find_floorinf(serial);
    // An unknown serial is answered as its own floor number: with no record for 137 the script
    // gets 137. The level below answers 0 in that case.
    call.return_number(record != nullptr ? record->floor_number() : serial);
}

void get_floor_level_body(binding_call_t& call) {
    const info::floorinf_t* record = info::find_floorinf(call.int32(1));
    call.return_number(record != nullptr ? record->level() : 0);
}

// The word the terrain tests share. It is 0 without a battle or without terrain flags, and 0 makes
// the hunger, snow and rain tests all answer false.
std::uint32_t terrain_word(binding_call_t& call) {
    const system_t* system = battle_of(call);
    return system != nullptr && system->terrain_flags != nullptr ? *system->terrain_flags : 0;
}

void is_accel_hungry_body(binding_call_t& call) {
    // A single bit outside the low byte, so it combines with either weather. For 0x402 this is
    // true and the snow test is true as well.
    call.return_boolean((terrain_word(call) & accelerated_hunger) != 0);
}

void is_snow_floor_body(binding_call_t& call) {
    // The low byte is compared as a whole number, not bit by bit. A byte of 3 is therefore neither
    // snow (2) nor rain (1), and the two can never hold together.
    call.return_boolean((terrain_word(call) & 0xFFu) == 2);
}

void is_rain_floor_body(binding_call_t& call) {
    call.return_boolean((terrain_word(call) & 0xFFu) == 1);
}

void get_dead_time_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    // An infinite or not-a-number time is answered as 0.0, so scripts never have to compare or
    // print such a value. A real time of zero looks the same to them.
    call.return_number(system != nullptr && std::isfinite(system->dead_time) ? system->dead_time
                                                                             : 0.0);
}

void load_stratum_body(binding_call_t& call) {
    const bool flag = call.flag(1);
    system_t* system = battle_of(call);
    // False stands for both a missing battle and a load that failed; the script cannot tell them
    // apart.
    call.return_boolean(system != nullptr && load_stratum(*system, flag));
}

void load_raw_stratum_body(binding_call_t& call) {
    const std::int32_t layout = call.int32(1);
    const char* name = call.text(2);
    const bool flag = call.flag(3);
    system_t* system = battle_of(call);
    // Tested before the name is converted, so without a battle no conversion is done.
    if (system == nullptr) {
        call.return_boolean(false);
        return;
    }
    // The layout's name is kept in the ANSI code page; nil gives no name.
    const std::string ansi =
        name != nullptr ? TRANS_CODE::WideToAnsiString(
                              std::u16string(Utf8ToWide(reinterpret_cast<const char8_t*>(name))))
                        : std::string();
    // The script chooses the layout, the name and the flag. The first and fourth arguments are
    // fixed for script calls.
    call.return_boolean(system->load_raw_stratum(0, layout, ansi, 2, flag));
}

void get_room_size_x_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    // The floor state can be missing while a battle exists, so both pointers are tested. A size of
    // 0 tells the script that no room is known.
    call.return_number(
        system != nullptr && system->floor_state != nullptr ? system->floor_state->width : 0);
}

void get_room_size_z_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    // The script's z axis is the floor state's height, just as x is its width.
    call.return_number(
        system != nullptr && system->floor_state != nullptr ? system->floor_state->height : 0);
}

void store_music_no_body(binding_call_t& call) {
    const std::int32_t music = call.int32(1);
    battle_env_t* env = env_of(call);
    // The number is kept in the game's dungeon record, yet it is accepted only while a battle
    // exists. A call made before the battle is lost without notice.
    if (env != nullptr && system_of(env->holder) != nullptr) {
        env->game.dungeon_for_change().music_number = music;
    }
}

// ---- The player and the units

void get_opposite_dir_body(binding_call_t& call) {
    const std::int32_t x = call.int32(1);
    const std::int32_t z = call.int32(2);
    const std::int32_t id = call.int32(3);
    // The battle is passed on even when it is null, so the answer without a battle is
    // get_opposite_dir's to choose.
    call.return_number(get_opposite_dir(battle_of(call), x, z, id));
}

void is_stay_enemy_body(binding_call_t& call) {
    system_t* system = battle_of(call);
    if (system == nullptr) {
        call.return_boolean(false);
        return;
    }
    // A stay value of 0 or 1 settles the answer as true before any unit is looked at. With stay 2,
    // one living enemy is needed: true if there is one, false if the enemies are all dead or gone.
    bool stay = system->stay <= 1;
    for (const auto& [serial, unit] : system->units) {
        if (stay) {
            break;
        }
        // Empty entries are passed over. Unlike BTL_GetEnemyCount, this asks for a living unit, so
        // the two can disagree while a dead enemy is still listed.
        stay = unit != nullptr && on_enemy_side(*unit) && unit->is_alive();
    }
    call.return_boolean(stay);
}

// Shared ownership keeps the player alive while the caller reads from it. The result is null both
// without a battle and in a battle that has no player, and callers treat the two alike.
std::shared_ptr<unit::player_unit_t> player_of(binding_call_t& call) {
    system_t* system = battle_of(call);
    return system != nullptr ? system->get_player() : nullptr;
}

// Missing surroundings refuse the call, but a missing battle does not: the row is then run with a
// null system. The callback lets set_player_row ask for a snapshot with the same switches that
// initialized_body uses.
void set_player_body(binding_call_t& call) {
    const std::int32_t x = call.int32(1);
    const std::int32_t z = call.int32(2);
    const std::int32_t direction = call.int32(3);
    battle_env_t* env = env_of(call);
    if (env == nullptr) {
        call.return_boolean(false);
        return;
    }
    // Without a battle only integer variable 0 may change.
    party_env_t party{system_of(env->holder), &env->game, &env->root.hooks,
                      [env] { save_progress(*env, true, true); }};
    call.return_boolean(set_player_row(party, x, z, direction));
}

void get_player_x_body(binding_call_t& call) {
    const auto player = player_of(call);
    // Scripts count cells two lower than the grid does. A player whose area starts at x0 = 12 is
    // reported at 10, and a script passing 10 through script_to_grid gets 12 again.
    call.return_number(player != nullptr ? grid_to_script(player->area().x0) : script_unset);
}

void get_player_z_body(binding_call_t& call) {
    const auto player = player_of(call);
    // The grid's y is the script's z. The same shift of two applies, and without a player the
    // unset value is answered.
    call.return_number(player != nullptr ? grid_to_script(player->area().y0) : script_unset);
}

void get_player_dir_body(binding_call_t& call) {
    const auto player = player_of(call);
    // The direction is answered as stored, without the shift that the coordinates get. Without a
    // player it is -1.
    call.return_number(player != nullptr ? player->dir : no_direction);
}

void add_any_unit_body(binding_call_t& call) {
    const std::int32_t id = call.int32(1);
    const std::int32_t x = call.int32(2);
    const std::int32_t z = call.int32(3);
    const std::int32_t direction = call.int32(4);
    const std::int32_t level = call.int32(5);
    const std::int32_t flags = call.int32(6);
    // The seventh and eighth arguments are read and have no effect.
    static_cast<void>(call.int32(7));
    static_cast<void>(call.int32(8));
    // A null battle is passed through, so add_any_unit settles what the script gets in that case.
    call.return_number(add_any_unit(battle_of(call), id, x, z, direction, level, flags));
}

// The checks run from the unit to the item, and each refusal leaves the selection as it was. A
// script can therefore try one serial after another with the same selected item until one is
// accepted.
void carry_enemy_body(binding_call_t& call) {
    const std::int32_t serial = call.int32(1);
    system_t* system = battle_of(call);
    if (system == nullptr) {
        call.return_boolean(false);
        return;
    }
    const auto found = system->units.find(serial);
    // The cast also answers null for an empty entry, so an unknown serial, an empty entry and a
    // unit of another kind all end in the one refusal below.
    auto* enemy = found != system->units.end()
                      ? dynamic_cast<unit::enemy_unit_t*>(found->second.get())
                      : nullptr;
    if (enemy == nullptr) {
        call.return_boolean(false);
        return;
    }
    // Without foe bit 1 an enemy carries one item at most.
    if ((enemy->side.foe & unit::side_t::foe_grade2) == 0 &&
        enemy->any_carried_item([](const data::item_t&) { return true; })) {
        call.return_boolean(false);
        return;
    }
    // Looked up last, after the enemy has been found able to carry. False is also the answer when
    // nothing is selected.
    const data::item_t* item = data::selected_item();
    if (item == nullptr) {
        call.return_boolean(false);
        return;
    }
    // The pointer came from the selection, so the item must be handed over before the selection is
    // cleared. In the other order the reference might no longer name a valid item.
    enemy->carry_item(*item);
    // Clearing the selection keeps the same item from being handed out twice by repeated calls.
    data::clear_item_selection();
    call.return_boolean(true);
}

void add_initial_enemy_body(binding_call_t& call) {
    const std::int32_t mode = call.int32(1);
    const std::int32_t count = call.int32(2);
    system_t* system = battle_of(call);
    // The mode and count are passed on unchecked, so a zero or negative count is
    // add_initial_enemy's to handle.
    call.return_boolean(system != nullptr && add_initial_enemy(*system, mode, count));
}

void add_initial_rescue_enemy_body(binding_call_t& call) {
    // The argument is read and has no effect: one enemy in mode 0.
    static_cast<void>(call.int32(1));
    system_t* system = battle_of(call);
    call.return_boolean(system != nullptr && add_initial_enemy(*system, 0, 1));
}

void reserve_mutant_body(binding_call_t& call) {
    // True means only that a battle was there to take the reservation; what reserve_mutant did is
    // not reported.
    with_battle(call, [](system_t& s) { reserve_mutant(s); });
}

void get_enemy_count_body(binding_call_t& call) {
    const system_t* system = battle_of(call);
    std::int32_t count = 0;
    if (system != nullptr) {
        for (const auto& [serial, unit] : system->units) {
            // Dead units still listed are counted as well: with three enemies listed, one of them
            // dead, the answer is 3. To learn whether a living one remains, scripts have
            // BTL_IsStayEnemy.
            if (unit != nullptr && on_enemy_side(*unit)) {
                ++count;
            }
        }
    }
    call.return_number(count);
}

void add_select_item_body(binding_call_t& call) {
    const std::int32_t x = call.int32(1);
    const std::int32_t z = call.int32(2);
    // The coordinates go on as the script gave them, without a shift here, and a null battle is
    // passed on too.
    call.return_boolean(add_selected_item(battle_of(call), x, z));
}

void add_initial_item_body(binding_call_t& call) {
    call.return_boolean(add_initial_items(battle_of(call)));
}

void add_initial_trap_body(binding_call_t& call) {
    const bool exclude = call.flag(1);
    // The three numbers are read and have no effect.
    static_cast<void>(call.number(2));
    static_cast<void>(call.number(3));
    static_cast<void>(call.number(4));
    // The flag is the only argument that reaches the placing, so two calls that differ only in
    // their numbers ask for the same thing.
    call.return_boolean(add_initial_traps(battle_of(call), exclude));
}

void add_initial_stop_body(binding_call_t& call) {
    call.return_boolean(add_initial_stops(battle_of(call)));
}

void add_reward_item_body(binding_call_t& call) {
    const std::int32_t x = call.int32(1);
    const std::int32_t z = call.int32(2);
    const std::int32_t direction = call.int32(3);
    // Read as a real number so that a fraction survives: 1.5 stays 1.5, where the whole-number
    // reading of the other arguments would lose the half. The table marks all of them with the
    // same letter.
    const float bonus = call.real32(4);
    const std::int32_t defeated = call.int32(5);
    const bool no_unique = call.flag(6);
    call.return_number(
        add_reward_items(battle_of(call), x, z, direction, bonus, defeated, no_unique));
}

void add_rescued_item_body(binding_call_t& call) {
    // Read and without effect: nothing is placed.
    static_cast<void>(call.number(1));
    static_cast<void>(call.number(2));
    static_cast<void>(call.number(3));
    call.return_boolean(false);
}

// ---- Functions of features the battle does not have: each reads its
// checked arguments and gives a fixed answer.

void read_number_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
}

void read_two_numbers_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    static_cast<void>(call.number(2));
}

void read_text_body(binding_call_t& call) {
    static_cast<void>(call.text(1));
}

void read_number_flag_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    static_cast<void>(call.flag(2));
}

// The three coordinates are not kept, so the matching getters go on answering 0 after a call.
void set_debug_camera_at_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    static_cast<void>(call.number(2));
    static_cast<void>(call.number(3));
}

// For rows without arguments; those that take a number use zero_for_number_body. The curse and
// mutant getters share it, so a rate that a script sets does not read back.
void zero_body(binding_call_t& call) {
    call.return_number(0);
}

void zero_for_number_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    call.return_number(0);
}

void false_body(binding_call_t& call) {
    call.return_boolean(false);
}

// Serves both the reminiscence and the rescue rows. To give one of them real behaviour, point its
// row at a new body and leave this one for the others.
void false_for_number_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    call.return_boolean(false);
}

void false_for_number_flag_body(binding_call_t& call) {
    static_cast<void>(call.number(1));
    static_cast<void>(call.flag(2));
    call.return_boolean(false);
}

void false_for_flag_body(binding_call_t& call) {
    static_cast<void>(call.flag(1));
    call.return_boolean(false);
}

// The delivery list is emptied and unlimited again, and the next save
// writes it empty; the answer is whether it still holds entries.
void collect_rescue_body(binding_call_t& call) {
    data::item_list_section_t& delivery = data::item_delivery();
    // The reset comes before the question, so the answer describes the list afterwards. A list
    // that held three entries gives false, which here means that it was emptied and not that the
    // call failed.
    delivery.reset();
    call.return_boolean(!delivery.get().entries.empty());
}

// Both texts are read; nothing is sent.
void request_game_server_body(binding_call_t& call) {
    static_cast<void>(call.text(1));
    static_cast<void>(call.text(2));
    call.return_text("");
}

// A row's kind has to agree with its body: a none row's body returns nothing, and the others
// return one value of the named kind on each path, early exits included.
constexpr result_kind kNone = result_kind::none;
constexpr result_kind kNumber = result_kind::number;
constexpr result_kind kBoolean = result_kind::boolean;
constexpr result_kind kString = result_kind::string;
constexpr std::uint8_t kRun = 4;

// In the script API's registration order. Functions whose bodies other
// parts of the battle bring are registered by those parts.
constexpr function_row_t kBattleFunctions[] = {
    {"BTL_IsSacrifice", "", kBoolean, is_sacrifice_body, kRun},
    {"BTL_GetReminiscence", "n", kBoolean, false_for_number_body, kRun},
    {"_BTL_CarryReminiscence", "nb", kBoolean, false_for_number_flag_body, kRun},
    {"_BTL_DropReminiscence", "nb", kBoolean, false_for_number_flag_body, kRun},
    {"_BTL_ClearReminiscence", "b", kBoolean, false_for_flag_body, kRun},
    {"_BTL_InitFloor", "nnnb", kNumber, init_floor_body, kRun},
    {"_BTL_GetStageID", "n", kNumber, get_stage_id_body, kRun},
    {"_BTL_NextFloor", "bbbb", kBoolean, next_floor_body, kRun},
    {"_BTL_GetFloorName", "n", kString, get_floor_name_body, kRun},
    {"_BTL_GetFloorNameEx", "n", kString, get_floor_name_ex_body, kRun},
    {"BTL_GetDropInfName", "", kString, get_drop_inf_name_body, kRun},
    {"BTL_FindEntryFloorSerial", "n", kNumber, find_entry_floor_serial_body, kRun},
    {"BTL_FindBossFloorSerial", "n", kNumber, find_boss_floor_serial_body, kRun},
    {"_BTL_GetTerrain", "n", kNumber, get_terrain_body, kRun},
    {"_BTL_GetFloorNo", "n", kNumber, get_floor_no_body, kRun},
    {"_BTL_GetFloorLevel", "n", kNumber, get_floor_level_body, kRun},
    {"BTL_IsAccelHungry", "", kBoolean, is_accel_hungry_body, kRun},
    {"BTL_IsSnowFloor", "", kBoolean, is_snow_floor_body, kRun},
    {"BTL_IsRainFloor", "", kBoolean, is_rain_floor_body, kRun},
    {"BTL_GetDeadTime", "", kNumber, get_dead_time_body, kRun},
    {"_BTL_Initialize", "b", kBoolean, initialize_body, kRun},
    {"BTL_Initialized", "", kNone, initialized_body, kRun},
    {"BTL_HasRestore", "", kBoolean, has_restore_body, kRun},
    {"BTL_RestoreData", "", kBoolean, restore_data_body, kRun},
    {"_BTL_LoadStratum", "b", kBoolean, load_stratum_body, kRun},
    {"_BTL_LoadRawStratum", "nsb", kBoolean, load_raw_stratum_body, kRun},
    {"BTL_GetRoomSizeX", "", kNumber, get_room_size_x_body, kRun},
    {"BTL_GetRoomSizeZ", "", kNumber, get_room_size_z_body, kRun},
    {"_Btl_GetOppositeDir", "nnn", kNumber, get_opposite_dir_body, kRun},
    {"BTL_IsStayEnemy", "", kBoolean, is_stay_enemy_body, kRun},
    {"_BTL_SetPlayer", "nnn", kBoolean, set_player_body, kRun},
    {"BTL_GetPlayerX", "", kNumber, get_player_x_body, kRun},
    {"BTL_GetPlayerZ", "", kNumber, get_player_z_body, kRun},
    {"BTL_GetPlayerDir", "", kNumber, get_player_dir_body, kRun},
    {"_BTL_AddAnyUnit", "nnnnnnnn", kNumber, add_any_unit_body, kRun},
    {"_BTL_AddSelectItem", "nn", kBoolean, add_select_item_body, kRun},
    {"_BTL_CarryEnemy", "n", kBoolean, carry_enemy_body, kRun},
    {"_BTL_AddInitialEnemy", "nn", kBoolean, add_initial_enemy_body, kRun},
    {"_BTL_AddInitialRescueEnemy", "n", kBoolean, add_initial_rescue_enemy_body, kRun},
    {"_BTL_ZakoKotodamaCanceller", "", kBoolean, zako_kotodama_canceller_body, kRun},
    {"_BTL_ZakoYoukonCanceller", "", kBoolean, zako_youkon_canceller_body, kRun},
    {"_BTL_ZakoYourikiCanceller", "", kBoolean, zako_youriki_canceller_body, kRun},
    {"_BTL_BossGrabCanceller", "", kBoolean, boss_grab_canceller_body, kRun},
    {"BTL_ReserveZako", "", kBoolean, reserve_zako_body, kRun},
    {"BTL_ReserveMutant", "", kBoolean, reserve_mutant_body, kRun},
    {"BTL_AddInitialStop", "", kBoolean, add_initial_stop_body, kRun},
    {"_BTL_AddInitialTrap", "bnnn", kBoolean, add_initial_trap_body, kRun},
    {"BTL_AddInitialItem", "", kBoolean, add_initial_item_body, kRun},
    {"BTL_IsFinishAsSoonAsPossible", "", kBoolean, is_finish_asap_body, kRun},
    {"BTL_FinishAsSoonAsPossible", "", kBoolean, finish_asap_body, kRun},
    {"BTL_DisableSave", "", kBoolean, disable_save_body, kRun},
    {"_BTL_AddRewardItem", "nnnnnb", kNumber, add_reward_item_body, kRun},
    {"_BTL_AddRescuedItem", "nnn", kBoolean, add_rescued_item_body, kRun},
    {"BTL_GetEnemyCount", "", kNumber, get_enemy_count_body, kRun},
    {"BTL_GetCurseRate", "", kNumber, zero_body, kRun},
    {"BTL_SetCurseRate", "n", kNone, read_number_body, kRun},
    {"BTL_GetMutantRate", "", kNumber, zero_body, kRun},
    {"BTL_SetMutantRate", "n", kNone, read_number_body, kRun},
    {"BTL_GetMutantLevel", "", kNumber, zero_body, kRun},
    {"BTL_SetMutantLevel", "n", kNone, read_number_body, kRun},
    {"BTL_GetDebugCameraAtX", "", kNumber, zero_body, kRun},
    {"BTL_GetDebugCameraAtY", "", kNumber, zero_body, kRun},
    {"BTL_GetDebugCameraAtZ", "", kNumber, zero_body, kRun},
    {"BTL_SetDebugCameraAt", "nnn", kNone, set_debug_camera_at_body, kRun},
    {"_BTL_AutoPreload", "n", kNone, read_number_body, kRun},
    {"BTL_AutoKbHit", "n", kNone, read_number_body, kRun},
    {"BTL_AutoChHit", "s", kNone, read_text_body, kRun},
    {"_BTL_AutoWait", "nb", kNone, read_number_flag_body, kRun},
    {"BTL_AutoTurn", "n", kNone, read_number_body, kRun},
    {"_BTL_AutoWalk", "n", kNone, read_number_body, kRun},
    {"_BTL_AutoSkill", "nn", kNone, read_two_numbers_body, kRun},
    {"_BTL_AutoItem", "nn", kNone, read_two_numbers_body, kRun},
    {"BTL_IsVisible", "", kBoolean, is_visible_body, kRun},
    {"BTL_SetVisible", "b", kNone, set_visible_body, kRun},
    {"BTL_IsActive", "", kBoolean, is_active_body, kRun},
    {"_BTL_SetActive", "bb", kNone, set_active_body, kRun},
    {"_BTL_Run", "", kBoolean, run_body, kRun},
    {"BTL_GetLatestResult", "", kNumber, get_latest_result_body, kRun},
    {"BTL_GetLatestValue", "", kNumber, get_latest_value_body, kRun},
    {"BTL_GetLatestFlags", "", kNumber, get_latest_flags_body, kRun},
    {"BTL_SetLatestResult", "n", kBoolean, set_latest_result_body, kRun},
    {"BTL_SetLatestValue", "n", kBoolean, set_latest_value_body, kRun},
    {"BTL_SetLatestFlags", "n", kBoolean, set_latest_flags_body, kRun},
    {"_BTL_ReserveWinEvent", "", kBoolean, reserve_win_event_body, kRun},
    {"_BTL_Release", "", kNone, release_body, kRun},
    {"BTL_IsStopTheWorld", "", kBoolean, is_stop_the_world_body, kRun},
    {"BTL_AddedSummons", "", kNone, added_summons_body, kRun},
    {"_BTL_StoreMusicNo", "n", kNone, store_music_no_body, kRun},
    {"BTL_RequestRescue", "n", kBoolean, false_for_number_body, kRun},
    {"BTL_GetRescueID", "", kNumber, zero_body, kRun},
    {"BTL_RescueIDtoEnemyRace", "n", kNumber, zero_for_number_body, kRun},
    // A number, not a boolean: a script's condition on it always holds, and
    // scripts may rely on that.
    {"BTL_CanRescue", "", kNumber, zero_body, kRun},
    {"BTL_SucceedRescue", "n", kBoolean, false_for_number_body, kRun},
    {"BTL_IsSucceedRescue", "", kBoolean, false_body, kRun},
    {"BTL_CollectRescue", "", kBoolean, collect_rescue_body, kRun},
    {"RequestGameServer", "ss", kString, request_game_server_body, kRun},
};

}  // namespace

// The table is a constant that lasts as long as the program, so the span may be kept. It is the
// same table that register_battle_script_functions walks, so a row added there shows up in both.
std::span<const function_row_t> battle_script_functions() {
    return kBattleFunctions;
}

// Ties one Lua state to one battle_env_t and adds the rows. Only the address of `env` is stored,
// so it must outlive each script call made on this state. Registering again on the same state
// replaces the surroundings, and later calls then see the new ones.
void register_battle_script_functions(lua_State* state, battle_env_t& env) {
    if (state == nullptr) {
        return;
    }
    // An address as key cannot clash with the string or number keys of other registry users. The
    // cast is there because Lua takes a plain void pointer; nothing is written through it.
    lua_pushlightuserdata(state, const_cast<char*>(&env_key));
    lua_pushlightuserdata(state, &env);
    // Takes the key and the value off the stack and stores them without metamethods. This happens
    // before any function is registered, so each body can find its surroundings from its first
    // call.
    lua_rawset(state, LUA_REGISTRYINDEX);
    // The table of globals stays on top of the stack while the rows are registered. Each
    // register_function call must leave it there for the next row, and the pop at the end restores
    // the stack's height.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const function_row_t& row : kBattleFunctions) {
        api::register_function(state, row);
    }
    lua_pop(state, 1);
}

// The counterpart of the registration. A state that was never registered has nil under the key,
// which lua_touserdata turns into null, so callers need only one test.
battle_env_t* script_battle_env(lua_State* state) {
    if (state == nullptr) {
        return nullptr;
    }
    lua_pushlightuserdata(state, const_cast<char*>(&env_key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* env = static_cast<battle_env_t*>(lua_touserdata(state, -1));
    // The value must be popped on each lookup, or the stack would grow with every script call. The
    // pointer stays good after that, because Lua does not own what a light userdata points to.
    lua_pop(state, 1);
    return env;
}

// Turns a script's coordinate into a grid cell two higher: 10 becomes 12 and -2 becomes 0. The
// unset value passes through unchanged, so that it is not taken for a cell.
std::int32_t script_to_grid(std::int32_t value) {
    if (value == script_unset) {
        return value;
    }
    // Added in 64 bits so that the sum cannot overflow before it is tested. 2147483645 gives
    // 2147483647 and is kept, while 2147483646 gives 2147483648 and becomes unset. Adding cannot
    // pass the lower end, so only the upper one is tested.
    const std::int64_t grid = static_cast<std::int64_t>(value) + 2;
    // Mended: the sum is not wrapped into the signed range; out of range is
    // unset.
    return grid > std::numeric_limits<std::int32_t>::max() ? script_unset
                                                           : static_cast<std::int32_t>(grid);
}

// The inverse of script_to_grid for values inside the range: 12 becomes 10 and 0 becomes -2. Unset
// stays unset, so a position that was never given is not reported as a cell.
std::int32_t grid_to_script(std::int32_t value) {
    if (value == script_unset) {
        return value;
    }
    // Here only the lower end can be passed. -2147483645 gives -2147483647 and is kept, while
    // -2147483646 gives exactly the lowest 32-bit value, which the test also turns into unset.
    const std::int64_t script = static_cast<std::int64_t>(value) - 2;
    // Mended: the difference is not wrapped into the signed range; the
    // cells just above the unset value would otherwise read as huge.
    return script <= std::numeric_limits<std::int32_t>::min() ? script_unset
                                                              : static_cast<std::int32_t>(script);
}

}  // namespace tavrin::battle
