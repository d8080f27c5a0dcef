// The active-player switch, the cycle through the entered players and the
// script row of the player's placement.

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle {

namespace {

// The game variable that holds the active player's id; switch_player writes it itself when there
// is no battle.
constexpr std::size_t player_var = 0;
// Marks a coordinate as not given. It is the lowest 32-bit value, and set_player_row must pass it
// on unmoved.
constexpr std::int32_t unset_coordinate = static_cast<std::int32_t>(0x80000000u);

// Whether the battle screen waits for the player's input; no screen
// without the presentation port.
bool screen_idle(const state_t& battle) {
    const party_presentation_port_t* presentation = party_presentation();
    return presentation != nullptr && presentation->is_screen_idle(battle);
}

bool camp_runs(const party_env_t& env) {
    // The hook may be unset, so it is tested before the call; an absent hook counts as no camp.
    return env.hooks != nullptr && env.hooks->camp_running && env.hooks->camp_running();
}

std::int32_t current_player_id(const game_link_t& game) {
    return game.int_value_count() > player_var ? game.int_value(player_var) : 0;
}

}  // namespace

// Callers must go by `done`, not by the unit: without a battle the switch just writes the id into
// the game data and is done with a null unit. With a battle the present player is exchanged, or a
// new one is placed when there is none.
player_switch_t switch_player(party_env_t& env, std::int32_t id, std::int32_t mode, bool force) {
    // 1.
    if (env.system == nullptr) {
        if (env.game != nullptr) {
            env.game->set_int_value(player_var, id);
        }
        return {nullptr, true, nullptr};
    }
    state_t& system = *env.system;
    // 2.
    if (!force && !screen_idle(system) && !camp_runs(env)) {
        // Neither forced, nor at an idle screen, nor in a running camp: the switch is refused
        // before anything has changed.
        return {};
    }
    // 3, 4.
    if (const std::shared_ptr<unit::player_unit_t> present = system.get_player();
        present != nullptr) {
        // The new player takes over the cell and direction of the one who leaves.
        const horizontal_t<std::int32_t> cell{present->x, present->y};
        const spawned_unit_t made = system.replace_player(id, cell, present->dir, mode);
        auto player = std::dynamic_pointer_cast<unit::player_unit_t>(made.unit);
        if (player == nullptr) {
            return {};
        }
        // Saved after a successful exchange; the first placement further down does not save.
        if (env.quick_save) {
            env.quick_save();
        }
        return {std::move(player), true, made.chain};
    }
    // 5.
    const state_t::set_player_result_t placed =
        system.set_player(id, {unset_coordinate, unset_coordinate}, 4, false);
    if (!placed.ok) {
        return {};
    }
    // A placement hands back no chain here, and its unit is fetched from the battle again.
    return {system.get_player(), true, nullptr};
}

player_switch_t set_active_player(party_env_t& env, std::int32_t id, std::int32_t mode,
                                  bool force) {
    player_switch_t result = switch_player(env, id, mode, force);
    if (!result.done) {
        return {};
    }
    // The listeners are told after a switch that is done, and just while the camp runs. camp_runs
    // has already found the hooks to be set, which makes the access behind it valid.
    if (camp_runs(env) && env.hooks->active_player_listeners) {
        if (auto* listeners = env.hooks->active_player_listeners(); listeners != nullptr) {
            for (auto it = listeners->begin(); it != listeners->end();) {
                // The list holds weak references. Locking keeps a listener alive during its call,
                // and expired entries are erased on the way, going on from the iterator that erase
                // returns. An empty function is skipped but stays in the list.
                if (const auto listener = it->lock(); listener != nullptr) {
                    if (*listener) {
                        (*listener)(id);
                    }
                    ++it;
                } else {
                    it = listeners->erase(it);
                }
            }
        }
    }
    return {std::move(result.unit), true, std::move(result.chain)};
}

player_switch_t next_active_player(party_env_t& env, std::int32_t mode) {
    if (env.game == nullptr) {
        return {};
    }
    // 1.
    const std::vector<std::int32_t> entered = env.game->entered_player_ids();
    if (entered.empty()) {
        return {};
    }
    // 2.
    const std::int32_t current = current_player_id(*env.game);
    // The first entered player is the default, which closes the cycle. With 3, 5 and 8 entered, 5
    // leads to 8, 8 leads to 3, and a current id not in the list leads to 3.
    std::int32_t candidate = entered.front();
    const auto at = std::find(entered.begin(), entered.end(), current);
    if (at != entered.end() && std::next(at) != entered.end()) {
        candidate = *std::next(at);
    }
    // 3.
    if (candidate == current) {
        return {};
    }
    return set_active_player(env, candidate, mode, false);
}

// Asks the player unit in the battle, not the game variable that current_player_id reads.
std::int32_t current_player_record_id(state_t* system) {
    if (system == nullptr) {
        return 0;
    }
    const std::shared_ptr<unit::player_unit_t> player = system->get_player();
    return player != nullptr ? player->record_id() : 0;
}

// The variable is brought in line with the entered players first, so that correction stays even
// when there is no battle or the placement fails.
bool set_player_row(party_env_t& env, std::int32_t x, std::int32_t z, std::int32_t direction) {
    if (env.game == nullptr) {
        return false;
    }
    game_link_t& game = *env.game;
    // 1.
    std::int32_t id = current_player_id(game);
    const std::vector<std::int32_t> entered = game.entered_player_ids();
    if (std::find(entered.begin(), entered.end(), id) == entered.end()) {
        if (entered.empty()) {
            // With nobody entered, no id can be valid, so the variable is cleared.
            game.set_int_value(player_var, 0);
            return false;
        }
        id = entered.front();
        game.set_int_value(player_var, id);
    }
    // 2.
    if (env.system == nullptr) {
        return false;
    }
    // 3. Computed wide: x + 2 must not wrap.
    const auto moved = [](std::int32_t v) {
        // An unset coordinate is passed through, since adding 2 would make it an ordinary number;
        // 5 becomes 7.
        return v == unset_coordinate ? v : static_cast<std::int32_t>(std::int64_t{v} + 2);
    };
    // 4.
    state_t::set_player_result_t result =
        env.system->set_player(id, {moved(x), moved(z)}, direction, true);
    if (!result.ok) {
        return false;
    }
    // Settling uses the chain and the placed units of the result, so it must follow a successful
    // placement.
    env.system->settle_party(result.chain, result.placed);
    return true;
}

bool party_battle_port_t::battle_running() {
    return env_ != nullptr && env_().system != nullptr;
}

bool party_battle_port_t::set_active_player(std::int32_t id) {
    // Id 0 stands for no player and is refused before the surroundings are asked for.
    if (id == 0 || env_ == nullptr) {
        return false;
    }
    party_env_t env = env_();
    // The full name is needed because this member hides the free function of the same name. The
    // switch is not forced, so with a battle it can be refused while the screen is busy.
    return tavrin::battle::set_active_player(env, id, 1, false).done;
}

}  // namespace tavrin::battle
