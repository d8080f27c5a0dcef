/*
 * Carries out the script's status operations on the saved state: setting shortcuts, resetting
 * levels, and forcing test values on the player and the valets. A status reset first banks
 * experience in a table of best values, then either starts everyone at level 1 or restores them
 * from that table. The player is banked under id 0 and a valet under its unit id. A few further
 * globals are registered with fixed, empty answers.
 */
#include "script/gamedata_api/status_script.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <lua.hpp>

#include "gamedata/items/unit_stats.h"
#include "gamedata/party/valets.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/unit_records.h"
#include "script/host/scenario_link.h"
#include "tlib/info_tables.h"

namespace tavrin::data {

namespace {

constexpr std::int32_t player_unit = 10;
constexpr std::size_t shortcut_slots = 10;

// bexp[id] := max(bexp[id], exp), an absent entry taking exp.
void bank_experience(id_map_t& bexp, std::int32_t id, std::int32_t exp) {
    // try_emplace leaves an existing entry alone, so the larger value is chosen below: with 500
    // banked, 300 changes nothing and 800 replaces it.
    const auto [entry, inserted] = bexp.try_emplace(id, exp);
    if (!inserted) {
        entry->second = std::max(entry->second, exp);
    }
}

// Uses find rather than indexing, so asking about an unknown id adds no entry.
std::int32_t banked(const id_map_t& bexp, std::int32_t id) {
    const auto found = bexp.find(id);
    return found != bexp.end() ? found->second : 0;
}

void reset_to_level_1(level_exp_t& record) {
    record.level = 1;
    record.experience = 0;
    // The best level survives the reset: 37 stays 37, and only a value below 1 is raised.
    record.best_level = std::max(record.best_level, 1);
}

// At least 1; NaN gives 1.
double at_least_one(double hp) {
    return hp >= 1.0 ? hp : 1.0;
}

int do_nothing(lua_State*) {
    return 0;
}

int two_zeros(lua_State* state) {
    lua_pushinteger(state, 0);
    lua_pushinteger(state, 0);
    return 2;
}

int new_empty_table(lua_State* state) {
    lua_newtable(state);
    return 1;
}

}  // namespace

// Every check is made before the table is fetched for change, so a refused call leaves the
// shortcuts as they were. Player 0 writes both rows, 10 the first and 20 the second.
bool BTL_SetShortcut(std::int32_t player, std::int32_t slot, std::int32_t id, std::int32_t param) {
    std::array<bool, 2> rows{};
    switch (player) {
        case 0:
            rows = {true, true};
            break;
        case 10:
            rows = {true, false};
            break;
        case 20:
            rows = {false, true};
            break;
        default:
            return false;
    }
    // The unsigned cast turns a negative slot into a very large number, so one comparison covers
    // both ends of 0 to 9.
    if (static_cast<std::uint32_t>(slot) >= shortcut_slots) {
        return false;
    }
    shortcut_entry_t entry;
    // The top byte of the id selects the case: 0x10000005 has kind 16. A negative id gives a kind
    // of 128 or more and is refused.
    const std::uint32_t kind = static_cast<std::uint32_t>(id) >> 24;
    if (id == 0) {
        entry = {0, 0};
    } else if (kind == 0) {
        // The parameter is dropped for this kind and kept for the next.
        entry = {id, 0};
    } else if (kind == 16 || kind == 18 || kind == 20) {
        entry = {id, param};
    } else if (kind >= 2 && kind <= 8) {
        const info::unitinf_t* record = info::find_unitinf(id);
        if (record == nullptr) {
            return false;
        }
        const item_t made(record, 0);
        // The entry comes from an item built at level 0 from the record, not from the caller's
        // parameter; only a unique item stores its level.
        entry = {made.id, made.is_unique() ? made.level : 0};
    } else {
        return false;
    }
    shortcut_table_t& table = saved_state().shortcut.get_for_change();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row]) {
            table[row][static_cast<std::size_t>(slot)] = entry;
        }
    }
    return true;
}

bool BTL_ResetStatus(bool reset) {
    saved_state_t& state = saved_state();
    level_exp_t& player = state.pc.get_for_change();
    id_map_t& bexp = state.bexp.get_for_change();
    valet_map_t& valet_map = valets_for_change();

    // Banking comes before the levels change, or the experience held now would be lost to a reset.
    if (player.experience > 0) {
        bank_experience(bexp, 0, player.experience);
    }
    for (auto it = valet_map.begin(); it != valet_map.end();) {
        valet_record_t& valet = it->second;
        if (valet.command != 0) {
            // A valet with a command set is removed without banking its experience. erase returns
            // the next position, so the loop must not advance again.
            it = valet_map.erase(it);
            continue;
        }
        if (valet.unit_id != 0 && valet.level.experience > 0) {
            bank_experience(bexp, valet.unit_id, valet.level.experience);
        }
        ++it;
    }

    drop_status_record();
    on_equipment_changed();

    const std::int32_t cap = max_level_of_kind(0);
    if (reset) {
        reset_to_level_1(player);
        for (auto& [id, valet] : valet_map) {
            reset_to_level_1(valet.level);
        }
    } else {
        // With 1200 held and 5000 banked the player returns at 5000. The 0 keeps a negative value
        // from getting through.
        player.set_exp(std::max({player.experience, banked(bexp, 0), 0}), cap);
        for (auto& [id, valet] : valet_map) {
            // A valet without a unit id has no banked value and keeps its level here, though the
            // reset branch above does set it to level 1.
            if (valet.unit_id != 0) {
                valet.level.set_exp(
                    std::max({valet.level.experience, banked(bexp, valet.unit_id), 0}), cap);
            }
        }
    }
    // The active list is emptied in both cases.
    state.avalet.get_for_change().clear();
    return true;
}

void BTL_TestStatus(std::int32_t player_level, double player_hp_rate, std::int32_t mp, double dp,
                    double, double, double, std::int32_t fullness, std::int32_t valet_level,
                    double valet_hp_rate) {
    level_exp_t& player = saved_state().pc.get_for_change();
    player.set_level(player_level, max_level_of_kind(0), true);

    status_state_t& status = status_state();
    status.ensure_loaded();
    status.parts.blob_valid = 0;
    // Without a unit record the HP stays as it was. The player's rate has no upper limit here: a
    // rate of 2 stores twice the maximum.
    if (const info::unitinf_t* record = info::find_unitinf(player_unit)) {
        const info::stat_block_t stats = compute_unit_stats(*record, player_level);
        status.hp = at_least_one(stats[0] * player_hp_rate);
    }
    status.mp = mp;
    status.fullness = fullness;
    status.dp = static_cast<float>(dp);

    const std::int32_t valet_cap = valet_max_level();
    for (auto& [id, valet] : valets_for_change()) {
        if (valet.unit_id == 0) {
            continue;
        }
        // Comes before the HP, which is worked out from the level the record ends up with rather
        // than the one asked for.
        valet.level.set_level(valet_level, valet_cap, true);
        valet_state_t& battle_state = status.valets[valet.unit_id];
        battle_state.ensure_loaded();
        battle_state.parts.blob_valid = 0;
        const info::unitinf_t* record = info::find_unitinf(valet.unit_id);
        // Starts from the unit's HP at that level and applies the valet's passive value; without a
        // record the maximum is taken as 1.
        const double max_hp =
            record != nullptr
                ? valet_passive_value(valet.unit_id,
                                      compute_unit_stats(*record, valet.level.level)[0])
                : 1.0;
        // A maximum of 300 at rate 0.25 gives 75, and a rate of 0 gives 1. From 1 upwards, or for
        // NaN, the largest double is stored, unlike the player's HP above.
        battle_state.hp = valet_hp_rate < 1.0 ? at_least_one(max_hp * valet_hp_rate) : DBL_MAX;
    }
}

void BTL_ResetActiveValets() {
    saved_state().avalet.get_for_change().clear();
}

// These globals exist so that scripts calling them keep running; they read no arguments and change
// no game data.
void register_status_globals(lua_State* state) {
    if (state == nullptr) {
        return;
    }
    lua_register(state, "BTL_ResetDisableZako", do_nothing);
    lua_register(state, "BTL_GetCannotImportItems", do_nothing);
    lua_register(state, "BTL_GetZakoLevel", two_zeros);
    lua_register(state, "_BTL_GetDungeonReminiscences", two_zeros);
    lua_register(state, "_BTL_GetReminiscenceNumbers", new_empty_table);
}

void install_status_globals() {
    // Nothing is registered yet; the host passes its Lua state to the registrar later.
    AddScriptHostExtensionRegistrar(register_status_globals);
}

}  // namespace tavrin::data
