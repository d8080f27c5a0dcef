// The battle system's construction and its creation.

#include <cmath>
#include <limits>
#include <vector>

#include "base/driver/pre_shared.h"
#include "battle/presentation/interface/host/core_host.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/data/stratum_desc.h"
#include "battle/state/system.h"
#include "core/scene.h"
#include "device/effect_runtime_port.h"
#include "device/texture/graphic_scene.h"
#include "gamedata/tables/floor_records.h"

namespace tavrin::battle {
namespace {

// Integer variables the battle sets when it is made.
constexpr std::size_t unset_cell_x = 19;
constexpr std::size_t unset_cell_z = 20;
constexpr std::size_t var_21 = 21;
constexpr std::size_t settings_counter_var = 25;
constexpr std::size_t stage_var = 12;

std::vector<std::int32_t> int_values_of(const game_link_t& game) {
    std::vector<std::int32_t> values(game.int_value_count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = game.int_value(i);
    }
    return values;
}

// 1 for the stage ids 0x25100008 and 0x25100009, 3 for 0x2510000A, else 0
// (also when the array has no variable 12).
std::int32_t dungeon_mode(const game_link_t& game) {
    if (game.int_value_count() <= stage_var) {
        return 0;
    }
    switch (static_cast<std::uint32_t>(game.int_value(stage_var))) {
        case 0x25100008u:
        case 0x25100009u:
            return 1;
        case 0x2510000Au:
            return 3;
        default:
            return 0;
    }
}

core::script_host_i& host_of(const system_setup_t& setup) {
    return setup.script_host != nullptr ? *setup.script_host : core::program_script_host();
}

}  // namespace

system_t::system_t(std::weak_ptr<core::core_t> self, const system_setup_t& setup, bool init_flag_in,
                   bool mp_raised_in)
    // 1-3. The core with the scene and adventure parts; they are constructed
    // after it, and the core only keeps their addresses meanwhile.
    : core::stepping::core_t(std::move(self), static_cast<core::has_3d_t*>(this),
                             static_cast<core::has_adv_t*>(this)),
      core::has_3d_t(),
      core::has_adv_t(setup.script_host),
      // 4-7 (the difficulty record, the floor settings, the floor record
      // and the serials): the state.
      state_t(setup.game->difficulty()),
      skip_enable_(setup.skip_enable) {
    attach_mode(this, this);
    attach_root(setup.root, setup.root != nullptr ? &setup.root->globals : nullptr,
                setup.root != nullptr ? &setup.root->hooks : nullptr);
    attach_game(setup.game);
    // 4 (the seed block, on the state), before anything touches the game.
    seeds = derive_seed_block(int_values_of(*setup.game));
    has_adv_t::core = this;
    exclamation_setting = setup.exclamation;
    choose_default_script();
    host_of(setup).collect_garbage();
    game()->set_int_value(settings_counter_var, 0);

    // 8. The facade over the attached scene.
    has_3d_t::attach(*this);
    interface = std::make_unique<Interface::interface_t>(Interface::make_core_host(this, this),
                                                         stratum->data(), *setup.makers);
    interface_view = interface.get();
    // The presentation reads the floor through the state's holder (made by
    // the first layout load) and draws its actors' random yaw from a
    // generator of its own.
    interface->state()->set_floor_view(&floor);
    interface->state()->actor_yaw = derive_generator(seeds, actor_yaw_recipe);
    interface->state()->singly_random = derive_singly_state(seeds);

    // 9, 10.
    if (globals != nullptr) {
        globals->kept.act_serial = 1;
    }
    if (setup.puppet_accelerator != nullptr) {
        lifetime_holds.push_back(setup.puppet_accelerator);
    }

    // 11. The remaining members in declaration order.
    player_setup_pending = !init_flag_in;
    mp_raised = mp_raised_in;
    placement_generator = derive_generator(seeds, placement_recipe);
    trap_generator = derive_generator(seeds, trap_recipe);
    relocation_generator = derive_generator(seeds, relocation_recipe);
    floor_state = std::make_unique<floor_state_t>();
    floor_state->dungeon_mode = dungeon_mode(*game());
    terrain_flags = std::make_unique<std::uint32_t>(0u);
    init_token = std::make_shared<std::int32_t>(0);
    start_token = std::make_shared<std::int32_t>(0);
    lowers = std::make_unique<lower_list_t>(*setup.floor_size);
    item_generator = derive_generator(seeds, item_recipe);
    for (std::size_t i = 0; i < generator_set_t::member_count; ++i) {
        acquisition_generators[i] = derive_generator(seeds, acquisition_recipes[i]);
    }
    bomb_generator = derive_generator(seeds, bomb_recipe);
    presentation_random = derive_presentation_random(seeds);
    // The effects and the scene's shake draw from the presentation's own
    // states, so that a rerun of the battle presents alike.
    if (setup.effects != nullptr) {
        setup.effects->seed_random(presentation_random.effects);
    }
    implement().scene().seed_random(presentation_random.scene);
    if (setup.puppet_random != nullptr) {
        *setup.puppet_random = derive_generator(seeds, puppet_recipe);
    }
    floor_state_view = floor_state.get();
    init_flag = init_flag_in;
    deviltry_revision = setup.party_revision - 1;
    reveal_map.max_load_factor(1.0f);
    reveal_map.rehash(8);

    // 12.
    life.push_back(init_token);
    life.push_back(start_token);
    // 13-17.
    game()->clear_battle_document();
    game()->reset_latest_result();
    if (globals != nullptr) {
        globals->kept.resume_label = game()->saved_label();
    }
    game()->touch_dungeon_record();
    game()->set_int_value(unset_cell_x, static_cast<std::int32_t>(0x80000000u));
    game()->set_int_value(unset_cell_z, static_cast<std::int32_t>(0x80000000u));
    game()->set_int_value(var_21, 4);

    // 18. Placeholders until the field map is loaded.
    core::scene_t& scene = implement().scene();
    const D3DXVECTOR3 eleven(11.0f, 11.0f, 11.0f);
    graphic::assign_camera(scene.target_camera, eleven, eleven);
    graphic::assign_perspective(scene.target_projection, {11.0f, 11.0f, 11.0f, 11.0f});

    // 19. The other players' actors, when they may be switched in.
    const std::size_t entered = game()->entered_player_count();
    if (entered >= 2) {
        interface->preload(10);
        interface->preload(20);
    }
    if (entered >= 3) {
        interface->preload(30);
    }

    // 20.
    activate();
    if (hooks() != nullptr) {
        log_empty_hooks(*hooks());
    }
}

system_t::system_t() : core::stepping::core_t({}, nullptr, nullptr) {
    attach_mode(this, this);
}

std::shared_ptr<system_t> make_system(const system_setup_t& setup, bool init_flag, bool mp_raised) {
    return pre_shared::create<system_t>(setup, init_flag, mp_raised);
}

}  // namespace tavrin::battle
