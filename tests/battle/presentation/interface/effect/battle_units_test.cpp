// The effects' door to the battle's units as the battle's assembly fills it:
// on a battle system's own facade the effect table's parameters read the
// player's unit-table id, and a unit without an actor takes its volume from
// its actor row and side flags.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/advancer.h"
#include "battle/assembly/battle_assembly.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "effects_fixture.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace effects_testing::battle_units {
namespace {

using namespace effect_flags;
namespace unit_ns = tavrin::battle::unit;

constexpr std::uint32_t kPlayerSerial = 0x20000001;
constexpr std::uint32_t kEnemySerial = 0x20000002;

// A battle system made by the kit whose effects port is the program's, over
// the fixture's recording runtime and tables, with its door to the units
// filled by the battle's assembly.
class BattleUnits : public EffectsFixture {
protected:
    BattleUnits() {
        tavrin::battle::install_effect_units(battle_door);
        rig.use_effects(&battle_maker);
        rig.fill_hooks();
        system = &rig.make();
    }

    std::shared_ptr<unit_ns::player_unit_t> Player(std::int32_t record_id) {
        player_row = battle_kit::unit_row({.id = record_id, .size = 1});
        unit_ns::init_record_t init;
        init.system = system;
        init.serial = kPlayerSerial;
        init.record = &player_row;
        init.side.ally = unit_ns::side_t::ally_player;
        auto made = tavrin::battle::make_player_unit(init);
        EXPECT_TRUE(system->add_unit(made));
        system->register_in_party_chain(made);
        return made;
    }

    // An enemy on the floor whose record shows actor row 30; no actor is
    // made for it.
    void Enemy(std::uint8_t foe, std::uint8_t ally = 0) {
        enemy_row = battle_kit::unit_row({.id = 200, .appearance = 30, .size = 1});
        unit_ns::init_record_t init;
        init.system = system;
        init.serial = kEnemySerial;
        init.record = &enemy_row;
        init.side.foe = foe;
        init.side.ally = ally;
        ASSERT_TRUE(system->add_unit(battle_kit::make_test_unit(init)));
    }

    program_effects_t& SystemPort() {
        return dynamic_cast<program_effects_t&>(*system->interface->state()->effects());
    }

    // Pushes `node` into the system's facade and advances the system once.
    void RunOnSystem(const node_ptr& node) {
        system->interface->state()->main()->push(node);
        tavrin::advancer::state_t state;
        state.frame_time = state.step_time = kStep;
        state.window_active = state.on_top = state.running = state.advancing = true;
        system->advancers().sort_if_changed();
        system->advancers().broadcast(state);
    }

    node_ptr PlayOnSystem(std::int32_t id) {
        effect_source_t source;
        source.rect = {0, 0, 1, 1};
        return SystemPort().play_effect(id, source, 2, {{1, 0}}, {}, {}, {});
    }

    effect_units_t battle_door;
    effects_maker_t battle_maker{[this] {
        program_effects_setup_t setup = MakeSetup();
        setup.units = &battle_door;
        return setup;
    }};
    battle_kit::system_harness_t rig;
    tavrin::battle::system_t* system = nullptr;
    tavrin::info::unitinf_t player_row{};
    tavrin::info::unitinf_t enemy_row{};
};

TEST_F(BattleUnits, TheEffectTableReadsThePlayersUnitTableId) {
    EffectRows({{.id = 1, .effect = 300, .flags_b = kB_Param1RoundedPlayer, .param1 = 5.5f},
                {.id = 2, .effect = 300, .flags_c = kC_Param1Player, .param1 = 5.5f},
                {.id = 3, .effect = 300, .flags_c = kC_Param2ByPlayer, .param2 = 7.0f},
                {.id = 4,
                 .effect = 300,
                 .flags_c = static_cast<std::uint8_t>(kC_Param2ByPlayer | kC_RoundPlayer),
                 .param2 = 7.0f}});
    // No player yet: the id reads 0.
    RunOnSystem(PlayOnSystem(2));
    Player(17);
    for (std::int32_t id = 1; id <= 4; ++id)
        RunOnSystem(PlayOnSystem(id));
    ASSERT_EQ(runtime.spawned.size(), 5u);
    EXPECT_EQ(runtime.spawned[0].request.param1(), 0.0f);
    // B2: the id rounded down to tens; C2: the id; C4: 17 is neither 10
    // nor 20; C4 with C8: rounded to 10, which gives 20.
    EXPECT_EQ(runtime.spawned[1].request.param1(), 10.0f);
    EXPECT_EQ(runtime.spawned[2].request.param1(), 17.0f);
    EXPECT_EQ(runtime.spawned[3].request.param2, 0.0f);
    EXPECT_EQ(runtime.spawned[4].request.param2, 20.0f);
}

TEST_F(BattleUnits, AUnitWithoutAnActorTakesItsVolumeFromItsActorRowAndSide) {
    ActorRows({{.id = 30, .width = 2.0f, .height = 4.0f}});
    cells = {{117, 3.0}, {118, 2.0}};
    const float k = std::pow(2.0f, 0.25f);
    struct case_t {
        std::uint8_t foe, ally;
        float a;
    };
    // Flags word bit 0x400 is foe bit 2 (cell 118); 0x4 and 0x8 are ally
    // bits 2 and 3 (cell 117).
    for (const case_t& c : {case_t{0x01, 0, 1.0f}, case_t{0x04, 0, 2.0f}, case_t{0, 0x08, 3.0f}}) {
        system->units.erase(kEnemySerial);
        Enemy(c.foe, c.ally);
        ASSERT_EQ(system->interface->state()->informer_of(kEnemySerial), nullptr);
        rs_volume_t v;
        ASSERT_TRUE(SystemPort().query_unit_volume(v, kEnemySerial)) << int(c.foe);
        EXPECT_NEAR(v.radius, c.a * 2.0f * k * 0.25f, 1e-5f) << int(c.foe);
        EXPECT_NEAR(v.height, c.a * 4.0f * k * 0.5f * std::sqrt(2.0f), 1e-5f) << int(c.foe);
    }
    // A serial the battle does not know.
    rs_volume_t v;
    EXPECT_FALSE(SystemPort().query_unit_volume(v, 0x20000077));
}

TEST_F(BattleUnits, AStateWithoutABattleBehindItKnowsNoUnitAndNoPlayer) {
    // The fixture's own port sits on the kit's step harness, with the
    // battle's door in place of the test's.
    ActorRows({{.id = 30, .width = 2.0f, .height = 4.0f}});
    Player(17);
    Enemy(0x01);
    tavrin::Interface::implement_t& other = harness.state();
    EXPECT_FALSE(battle_door.probe_unit(other, kEnemySerial).has_value());
    EXPECT_EQ(battle_door.player_kind(other), 0);
    EXPECT_EQ(battle_door.player_kind(*system->interface->state()), 17);
}

TEST_F(BattleUnits, ASecondFillOfTheDoorIsAWiringFault) {
    EXPECT_DEBUG_DEATH(tavrin::battle::install_effect_units(battle_door), "is filled twice");
}

}  // namespace
}  // namespace effects_testing::battle_units
