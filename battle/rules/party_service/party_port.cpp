// The game data's questions and notices to the running battle through its
// battle port: the boss test, the MP change and the floor set-up report.

#include "battle/rules/party_service/party_services.h"

#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {

bool party_battle_port_t::boss_alive() {
    state_t* system = env_ != nullptr ? env_().system : nullptr;
    if (system == nullptr) {
        return false;
    }
    for (const auto& [serial, unit] : system->units) {
        if (unit != nullptr && (unit->side.foe & unit::side_t::foe_grade2) != 0 &&
            unit->raw_hp() >= 1.0) {
            return true;
        }
    }
    return false;
}

void party_battle_port_t::on_change_mp() {
    if (state_t* system = env_ != nullptr ? env_().system : nullptr) {
        tavrin::battle::on_change_mp(*system);
    }
}

void party_battle_port_t::floor_initialized() {
    const party_env_t env = env_ != nullptr ? env_() : party_env_t{};
    if (env.system == nullptr || env.game == nullptr) {
        return;
    }
    const info::difficultyinf_t* difficulty =
        env.system->difficulty != nullptr ? env.system->difficulty : env.game->difficulty();
    env.game->dungeon_for_change().floor_start_flags =
        difficulty != nullptr ? difficulty->floor_start_flags() : 0;
}

}  // namespace tavrin::battle
