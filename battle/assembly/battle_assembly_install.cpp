// The one file of the battle's assembly: the rules' assembly
// (battle/rules/assembly) with the slots that need the mode or the
// presentation's performer, and the program's installation of them on its
// root.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/hook_tables.h"
#include "battle/assembly/battle_assembly.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/effect/battle_presentation_interface_effect_install.h"
#include "battle/presentation/interface/effect/unit_door.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/perform/battle_presentation_perform_install.h"
#include "battle/rules/shared/actor_shape.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"

namespace tavrin::battle {
namespace {

// The battle whose presentation state is `state`: only a battle system's
// own facade has one.
system_t* battle_of(Interface::implement_t& state) {
    auto* system = dynamic_cast<system_t*>(state.core());
    if (system == nullptr || system->interface_view == nullptr ||
        system->interface_view->state() != &state) {
        return nullptr;
    }
    return system;
}

}  // namespace

void install_battle_rules(battle_hooks_t& hooks) {
    // The acting layer's entering actors are made from the system's own
    // actor record.
    hooks.unit_actor_init.Set(
        [](state_t& battle, unit::unit_t& unit) -> std::shared_ptr<Interface::unit_actor_init_t> {
            system_t* system = battle.mode();
            return system != nullptr ? system->make_unit_actor_init(unit) : nullptr;
        });
    // The rules' own slots.
    install_rules_hooks(hooks);
    // The action performer presents every act.
    act::install_perform_hooks(hooks);
}

void install_effect_units(Interface::effect_units_t& units) {
    units.probe_unit.Set([](Interface::implement_t& state,
                            Interface::unit_t key) -> std::optional<Interface::unit_probe_t> {
        system_t* system = battle_of(state);
        if (system == nullptr) {
            return std::nullopt;
        }
        const auto found = system->units.find(key);
        if (found == system->units.end() || found->second == nullptr) {
            return std::nullopt;
        }
        const unit::unit_t& unit = *found->second;
        return Interface::unit_probe_t{logic::actor_table_id(unit.record), unit.side.word()};
    });
    units.player_kind.Set([](Interface::implement_t& state) -> std::int32_t {
        system_t* system = battle_of(state);
        if (system == nullptr) {
            return 0;
        }
        const std::shared_ptr<unit::player_unit_t> player = system->get_player();
        return player != nullptr && player->record != nullptr ? player->record->id() : 0;
    });
}

void install_battle_program() {
    root_t& root = program_root();
    install_action_families(root);
    install_battle_rules(root.hooks);
    // The effects read the battle's units through their door.
    install_effect_units(Interface::program_effect_units());
    // The save writer's port onto the battle's own document.
    install_battle_save();
    // The slots are checked with the ports.
    AddHookTable([&hooks = root.hooks](const std::function<void(const HookSlotView&)>& visit) {
        for_each_slot(hooks, [&visit](const auto& slot) {
            visit({slot.Name(), slot.Filler(), static_cast<bool>(slot)});
        });
    });
}

}  // namespace tavrin::battle
