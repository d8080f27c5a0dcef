/*
 * Answers queries about the party's players and applies changes to them. Entered ids live in an
 * ordered set and the active id in an integer variable; a switch picks a neighbour from the set
 * and hands it to the battle port, which may refuse. Level, HP and MP come from the saved records,
 * while battle_port_t supplies neutral defaults and a shared port for use outside a battle.
 */
#include "gamedata/party/party.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "gamedata/common/battle_port.h"
#include "gamedata/common/saturate.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/battle_link.h"

namespace tavrin::data {
namespace {

// The switch to `selected` when it is a change.
std::int32_t switch_to(battle_port_t& battle, std::int32_t selected) {
    // A lone entered player who is active wraps around to itself, so the battle is not asked for a
    // switch that changes nothing.
    if (selected == 0 || selected == active_player()) {
        return 0;
    }
    return battle.set_active_player(selected) ? selected : 0;
}

}  // namespace

level_exp_t& player_record_for_change() {
    return saved_state().pc.get_for_change();
}

id_set_t& entered_players_for_change() {
    return saved_state().exist.get_for_change();
}

bool enter_player(std::int32_t id) {
    if (id == 0) {
        return false;
    }
    entered_players_for_change().insert(id);
    return true;
}

bool leave_player(std::int32_t id) {
    if (id == 0) {
        return false;
    }
    entered_players_for_change().erase(id);
    return true;
}

bool is_player_entered(std::int32_t id) {
    return entered_players().contains(id);
}

std::size_t entered_player_count() {
    return entered_players().size();
}

std::int32_t active_player() {
    return get_int_value(active_player_var);
}

std::int32_t next_entered_player() {
    const id_set_t& entered = entered_players();
    if (entered.empty()) {
        return 0;
    }
    const auto found = entered.find(active_player());
    if (found == entered.end()) {
        return *entered.begin();
    }
    const auto next = std::next(found);
    // With 1, 3 and 7 entered, active 3 gives 7 and active 7 wraps to 1.
    return next != entered.end() ? *next : *entered.begin();
}

std::int32_t prev_entered_player() {
    const id_set_t& entered = entered_players();
    if (entered.empty()) {
        return 0;
    }
    const auto found = entered.find(active_player());
    // With 1, 3 and 7 entered, active 1 wraps to 7, and an active 5, which is not entered, gives 7
    // as well.
    if (found == entered.end() || found == entered.begin()) {
        return *entered.rbegin();
    }
    return *std::prev(found);
}

std::int32_t switch_to_next_player(battle_port_t& battle) {
    return switch_to(battle, next_entered_player());
}

std::int32_t switch_to_prev_player(battle_port_t& battle) {
    return switch_to(battle, prev_entered_player());
}

std::int32_t player_level() {
    return player_record().level;
}

std::int32_t player_best_level() {
    return player_record().best_level;
}

std::int32_t player_exp() {
    return player_record().experience;
}

std::int32_t set_player_level(std::int32_t level) {
    const std::int32_t cap = max_level_of_kind(0);
    return player_record_for_change().set_level(level, cap, false).kind;
}

std::int32_t set_player_exp(std::int32_t exp) {
    const std::int32_t cap = max_level_of_kind(0);
    return player_record_for_change().set_exp(exp, cap).kind;
}

bool player_alive() {
    // This only looks at the record: a missing one means not alive and is not made here.
    status_state_t* status = saved_state().status.get();
    if (status == nullptr) {
        return false;
    }
    status->ensure_loaded();
    // HP is fractional, so 0.5 already counts as dead.
    return std::max(status->hp, 0.0) >= 1.0;
}

bool boss_alive(battle_port_t& battle) {
    const latest_result_t& stored = latest_result();
    // A stored result of -1 means that none is held, and the battle is asked instead.
    if (stored.result != -1) {
        return stored.boss_alive;
    }
    return battle.boss_alive();
}

void change_mp_by_script(battle_port_t& battle, std::int32_t delta) {
    status_state_t* status = saved_state().status.get();
    if (delta >= 1 && status != nullptr) {
        status->ensure_loaded();
        status->parts.blob_valid = 0;
        const std::int32_t maximum = std::max(get_int_value(max_mp_var), 0);
        // Held MP above the maximum is cut before the mend, but the sum is not: with a maximum of
        // 100, a held 120 and delta 10 give 110, and a held 95 gives 105.
        const std::int32_t held = std::clamp(status->mp, 0, maximum);
        // A mend: the sum is taken in 64 bits and saturated, so that a large
        // delta cannot wrap the MP negative.
        status->mp = saturate_to_int32(static_cast<std::int64_t>(held) + delta);
    }
    battle.on_change_mp();
}

battle_link_t& battle_port_t::link() {
    static no_battle_link_t outside;
    return outside;
}

bool battle_port_t::boss_alive() {
    return false;
}

void battle_port_t::on_change_mp() {}

void battle_port_t::floor_initialized() {}

// One port serves every caller. It refuses each switch, so the switch functions return 0 with it.
battle_port_t& battle_port_t::Plain() {
    class no_battle_t final : public battle_port_t {
    public:
        bool battle_running() override { return false; }
        bool set_active_player(std::int32_t) override { return false; }
    };
    static no_battle_t port;
    return port;
}

}  // namespace tavrin::data
