// The performed act scenarios of "gametool battle act" on the program's
// actors port: the hero and the enemy have actors (rows and puppets of
// their own), the port's nodes run for real, and the kit's forwarding port
// notes them as the recording port notes its own. The goldens sit in
// fixtures/act; fixtures/act/CHANGES.txt says why each of their lines
// differs from the recording port's golden of the same scenario.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../actor_world.h"
#include "battle/kit/forwarding_actors.h"
#include "battle/presentation/interface/actor/port/actor_port.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/act_scenarios.h"
#include "tools/battle_kit/system_harness.h"

namespace act_on_actors_test {

using namespace actor_testing;

// The hero (record 10) and the enemy (record 500) of the scenarios, where
// they stand, and their actor rows.
constexpr unit_t kHero = 0x20000001;
constexpr unit_t kEnemy = 0x20000002;
constexpr std::int32_t kHeroRow = 1;
constexpr std::int32_t kEnemyRow = 2;

std::filesystem::path fixture_folder() {
    return testing_support::test_source_dir() / "battle" / "presentation" / "interface" / "actor" /
           "port" / "fixtures" / "act";
}

class ActOnActors : public testing::Test {
protected:
    void SetUp() override {
        world_.Rows({{.id = kHeroRow, .kind = 'S', .number = 1},
                     {.id = kEnemyRow, .kind = 'S', .number = 2}});
        gamedata_test::write_table(world_.tree, "btUnit", battle_kit::act_scenario_units());
        gamedata_test::write_table(world_.tree, "btSkill", battle_kit::act_scenario_skills());
        gamedata_test::write_table(world_.tree, "btCondition",
                                   battle_kit::act_scenario_conditions());
        gamedata_test::write_table(world_.tree, "btPassive", battle_kit::act_scenario_passives());
        gamedata_test::write_table(world_.tree, "btFloorOrbelle",
                                   battle_kit::act_scenario_floors());
        gamedata_test::write_data(world_.tree, "btText", battle_kit::act_scenario_texts());
        gamedata_test::write_data(world_.tree, "btMotion", battle_kit::act_scenario_motions());
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }

    // The scenario's report on the program's port, noted by a forwarding
    // port over it in the battle's own recorder.
    std::string Run(const std::string& name) {
        battle_kit::forwarding_actors_maker_t maker(
            recorder_, [this](implement_t& state) -> std::unique_ptr<actors_port_t> {
                return std::make_unique<battle_actors_t>(state, world_.system,
                                                         world_.tables->actor);
            });
        battle_kit::act_run_t run;
        run.actors = &maker;
        run.prepare = [&](battle_kit::system_harness_t& rig, tavrin::battle::system_t&) {
            // The performance is noted in the battle's recorder.
            maker.made->retarget(rig.kit.recorder);
            for (const auto& [unit, row, cell] :
                 {std::tuple{kHero, kHeroRow, grid_cell_t{2, 2}},
                  std::tuple{kEnemy, kEnemyRow, grid_cell_t{3, 2}}}) {
                maker.made->add_actor(
                    std::make_shared<unit_actor_init_t>(unit, row, 6, 50.0, true, cell));
            }
        };
        return battle_kit::run_act_scenario(name, run);
    }

    ActorWorld world_;
    // Notes the port's nodes until the battle's recorder takes over.
    battle_kit::recorder_t recorder_;
};

TEST_F(ActOnActors, ThePerformedScenariosAreTheirGoldensAndRepeat) {
    for (const std::string name : {"perform",
                                   "perform-kill",
                                   "perform-special",
                                   "perform-defeat-1011",
                                   "perform-party-defeat",
                                   "perform-warp",
                                   "perform-approach",
                                   "motion-step",
                                   "motion-damage",
                                   "motion-effect",
                                   "motion-singly",
                                   "motion-warp",
                                   "motion-rise",
                                   "motion-fall",
                                   "motion-move",
                                   "motion-toss",
                                   "motion-recipro",
                                   "motion-shake",
                                   "motion-alpha",
                                   "motion-scale",
                                   "motion-dark",
                                   "motion-valets",
                                   "motion-regard",
                                   "motion-music",
                                   "motion-held",
                                   "motion-bogey",
                                   "motion-support",
                                   "motion-nan"}) {
        SCOPED_TRACE(name);
        const std::string first = Run(name);
        EXPECT_EQ(first, Run(name));
        testing_support::check_committed_file(fixture_folder() / (name + ".golden"),
                                              {first.begin(), first.end()},
                                              "BATTLE_WRITE_REAL_ACT_GOLDENS");
    }
}

}  // namespace act_on_actors_test
