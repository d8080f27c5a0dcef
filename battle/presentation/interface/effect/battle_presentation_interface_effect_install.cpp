// The battle effects' one door to the process: the maker of every battle's
// effects port, over the effect runtime's port, the process's puppets, the
// game tables and configuration, the sound layer, the camera eye and the
// program's door to the battle's units.

#include "battle/presentation/interface/effect/battle_presentation_interface_effect_install.h"

#include <functional>
#include <memory>

#include "base/hook_tables.h"
#include "base/ports.h"
#include "battle/presentation/interface/effect/program_effects.h"
#include "battle/presentation/interface/effect/unit_door.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/port_makers.h"
#include "device/effect_runtime_port.h"
#include "device/gfx/camera_pull.h"
#include "device/sound/sound_by_name.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "puppet/system.h"

namespace tavrin::Interface {
namespace {

// Runs again for each port made, so the runtime port is looked up when a battle asks for its
// effects, not at install time.
program_effects_setup_t process_setup() {
    program_effects_setup_t setup;
    setup.env.runtime = FindPort<tavrin::effect::runtime_port_t>();
    setup.env.puppets = &puppet::process_system();
    setup.env.play_sound = [](const char16_t* name, float volume) {
        tavrin::sound::play(name, volume, 0.0f);
    };
    // The shared_ptr<void> keeps the deleter of the volume_scope_t it was made from, so releasing
    // the last copy ends the scope although its type is hidden.
    setup.env.lower_volumes = [](float factor) -> std::shared_ptr<void> {
        return std::make_shared<tavrin::sound::volume_scope_t>(factor);
    };
    setup.env.config_cell = [](std::int32_t cell, double fallback) {
        return tavrin::config::get_double(cell, fallback);
    };
    setup.singly = &info::tables().singly;
    setup.effects = &info::tables().effect;
    setup.actors = &info::tables().actor;
    setup.pull = [](D3DXVECTOR3& position, float& factor, float d) {
        return PullTowardCameraEye(position, factor, d);
    };
    // A pointer, not a copy: slots that the battle's assembly fills later are seen through it.
    setup.units = &program_effect_units();
    setup.scene_of_state = true;
    return setup;
}

class effects_maker_impl_t final : public effects_maker_t {
public:
    std::unique_ptr<effects_port_t> make(implement_t& state) override {
        return std::make_unique<program_effects_t>(state, process_setup());
    }
};

}  // namespace

effect_units_t& program_effect_units() {
    // Allocated once on the first call and never deleted, so references to it stay valid while
    // other statics are destroyed at exit.
    static effect_units_t& units = *new effect_units_t;
    return units;
}

void install_battle_effects() {
    // Kept for the life of the process, because InstallPort is handed a bare pointer.
    static effects_maker_impl_t& maker = *new effects_maker_impl_t;
    InstallPort<effects_maker_t>(&maker);
    // The closure holds a reference to the units and reads the slots at each visit, so a slot
    // filled after this call is reported as filled.
    AddHookTable(
        [&units = program_effect_units()](const std::function<void(const HookSlotView&)>& visit) {
            for_each_slot(units, [&visit](const auto& slot) {
                visit({slot.Name(), slot.Filler(), static_cast<bool>(slot)});
            });
        });
}

}  // namespace tavrin::Interface
