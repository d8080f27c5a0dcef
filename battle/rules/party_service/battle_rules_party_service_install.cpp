// The one file of battle/rules/party_service that reads the process-wide state.

#include "battle/rules/party_service/battle_rules_party_service_install.h"

#include "base/ports.h"
#include "battle/rules/party/battle_rules_party_install.h"
#include "battle/rules/party/life_cycle.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/state/root.h"

namespace tavrin::battle {
namespace {

// Read at each call: the battle comes and goes.
party_env_t program_party_env() {
    return {current_system(), &program_game_link(), &program_root().hooks, &program_battle_life()};
}

}  // namespace

void install_party_service() {
    static party_battle_port_t& port =
        *new party_battle_port_t(program_party_env, program_battle_link());
    InstallPort<data::battle_port_t>(&port);
}

}  // namespace tavrin::battle
