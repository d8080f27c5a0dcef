// The program's battle as make_program_system makes it: what it takes from
// the program's owners at its start (the puppet loader's accelerator
// storage, the installed effect runtime) and the scene it shakes.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/advancer.h"
#include "base/math/random.h"
#include "base/ports.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/system.h"
#include "core/field_port.h"
#include "core/scene.h"
#include "device/effect_runtime_port.h"
#include "effect/runtime/effect_runtime_install.h"
#include "effect/runtime/runtime.h"
#include "field/floor/floor.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/state/variables.h"
#include "puppet/accelerator.h"
#include "puppet/system.h"
#include "support/port_swap.h"
#include "tools/battle_kit/recording/kit.h"

namespace program_system_test {

namespace {

namespace battle = tavrin::battle;
using tavrin::effect::runtime_port_t;
using tavrin::puppet::load_accelerator_storage_t;

// A field whose views are the field's own (SFieldEnvironment::ApplyView),
// drawing their shake from the state the scene hands in; it keeps that
// state after each view. Installed in place of any field while it lives.
class shaking_field_t : public tavrin::core::field_port_t {
public:
    shaking_field_t() { port_testing::ReplacePort<tavrin::core::field_port_t>(this); }

    Ref<CFieldMap> make_map() override { return {}; }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        environment.ApplyView(random);
        after_views.push_back(random);
    }
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}

    std::vector<RandomState128> after_views;

private:
    port_testing::KeptPort<tavrin::core::field_port_t> kept_;
};

// The program's battles on the program's game data, seed variables 6 to 11
// set, with the kit's recording ports for their facades.
class ProgramSystem : public testing::Test {
protected:
    ProgramSystem() {
        gamedata_test::ResetSavedState();
        const std::int32_t seeds[] = {0x00170000, 1234,       0x11111111,
                                      0x22222222, 0x33333333, 0x44444444};
        for (std::uint32_t n = 0; n < 6; ++n)
            tavrin::data::set_int_value(6 + n, seeds[n]);
    }
    ~ProgramSystem() override { gamedata_test::ResetSavedState(); }

    std::shared_ptr<battle::system_t> make() {
        return battle::make_program_system(makers_, true, false);
    }

    battle_kit::kit_t kit_;
    tavrin::Interface::port_makers_t makers_ = kit_.makers();
};

tavrin::advancer::state_t frame() {
    tavrin::advancer::state_t state;
    state.frame_time = state.step_time = 1.0 / 60.0;
    state.window_active = state.on_top = state.running = state.advancing = true;
    return state;
}

TEST_F(ProgramSystem, AProgramBattleKeepsTheLoadAcceleratorStorageAlive) {
    tavrin::puppet::system_t& puppets = tavrin::puppet::process_system();
    std::weak_ptr<load_accelerator_storage_t> storage;
    std::shared_ptr<battle::system_t> system;
    {
        const std::shared_ptr<load_accelerator_storage_t> preloaded =
            load_accelerator_storage_t::obtain(puppets);
        storage = preloaded;
        system = make();
    }
    // The preloading caller let go: the battle holds the storage.
    ASSERT_FALSE(storage.expired());
    EXPECT_EQ(load_accelerator_storage_t::current(puppets), storage.lock());
    system.reset();
    EXPECT_TRUE(storage.expired());
    EXPECT_EQ(load_accelerator_storage_t::current(puppets), nullptr);

    // Made while no storage lives, a battle keeps none.
    system = make();
    EXPECT_EQ(load_accelerator_storage_t::current(puppets), nullptr);
}

TEST_F(ProgramSystem, ThePresentationReadsTheBattlesFloorAndDrawsItsOwnYaws) {
    const std::shared_ptr<battle::system_t> system = make();
    tavrin::Interface::implement_t& presentation = *system->interface->state();
    // No floor before the first layout load; then the state's own.
    EXPECT_EQ(presentation.floor(), nullptr);
    system->floor = std::make_shared<tavrin::stratum::floor_t>();
    EXPECT_EQ(presentation.floor(), system->floor.get());
    // The actors' yaws come from the battle's seed block alone.
    EXPECT_EQ(presentation.actor_yaw,
              battle::derive_generator(system->seeds, battle::actor_yaw_recipe));
}

TEST_F(ProgramSystem, TwoBattleStartsSeedTheInstalledEffectRuntimeAlike) {
    const port_testing::KeptPort<runtime_port_t> kept;
    port_testing::ReplacePort<runtime_port_t>(nullptr);
    tavrin::effect::install_effect_runtime();
    runtime_port_t* port = FindPort<runtime_port_t>();
    ASSERT_NE(port, nullptr);
    tavrin::effect::runtime_t& runtime = tavrin::effect::process_runtime();
    const RandomState128 global = GetGlobalXorShift128();

    port->seed_random({5u, 6u, 7u, 8u});
    std::shared_ptr<battle::system_t> system = make();
    const RandomState128 seeded = runtime.random;
    EXPECT_EQ(seeded, system->presentation_random.effects);
    const double first = port->random_real_range(0.0, 1.0);
    const double second = port->random_real_range(0.0, 1.0);
    EXPECT_NE(runtime.random, seeded);
    system.reset();

    // The next start on the same seed puts the effects' state back.
    system = make();
    EXPECT_EQ(runtime.random, seeded);
    EXPECT_EQ(port->random_real_range(0.0, 1.0), first);
    EXPECT_EQ(port->random_real_range(0.0, 1.0), second);
    EXPECT_EQ(GetGlobalXorShift128(), global) << "the process-wide state is not drawn from";
}

TEST_F(ProgramSystem, TwoBattleStartsOnOneSeedShakeAlikeAndLeaveTheProcessWideStateAlone) {
    const RandomState128 global = GetGlobalXorShift128();
    std::vector<std::vector<RandomState128>> runs;
    for (int run = 0; run < 2; ++run) {
        shaking_field_t field;
        std::shared_ptr<battle::system_t> system = make();
        tavrin::core::has_3d_t::implement_t& scene = system->implement();
        scene.scene().current.shake = 0.5f;
        for (int step = 0; step < 3; ++step)
            scene.advance(frame());
        ASSERT_EQ(field.after_views.size(), 3u);
        EXPECT_NE(field.after_views.front(), system->presentation_random.scene);
        runs.push_back(field.after_views);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(GetGlobalXorShift128(), global) << "a shaken view moves no process-wide state";
}

}  // namespace

}  // namespace program_system_test
