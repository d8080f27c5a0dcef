// The "hud" act scenario of "gametool battle act" performed on the
// program's HUD port: the enemy's level change logs its line into the
// cockpit's battle log, and every other line of the report is the
// recording ports' golden (fixtures/hud.golden of the act scenarios), whose
// own HUD lines are the log's build and run.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/program_hud.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/act_scenarios.h"
#include "tools/battle_kit/system_harness.h"

namespace hud_ops_act {

using namespace tavrin::Interface;

// The program's HUD; keeps the cockpit of the HUD it made, so that the test
// reads it after the battle has gone.
class kept_hud_maker_t final : public port_maker_t<hud_port_t> {
public:
    std::unique_ptr<hud_port_t> make(implement_t& state) override {
        auto hud = std::make_unique<program_hud_t>(state, &skip_enable_);
        cockpit = hud->cockpit().self.lock();
        return hud;
    }

    std::shared_ptr<cockpit_t> cockpit;

private:
    std::int32_t skip_enable_ = 0;
};

class HudAct : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btUnit", battle_kit::act_scenario_units());
        gamedata_test::write_table(tree_, "btSkill", battle_kit::act_scenario_skills());
        gamedata_test::write_table(tree_, "btCondition", battle_kit::act_scenario_conditions());
        gamedata_test::write_table(tree_, "btPassive", battle_kit::act_scenario_passives());
        gamedata_test::write_table(tree_, "btFloorOrbelle", battle_kit::act_scenario_floors());
        gamedata_test::write_data(tree_, "btText", battle_kit::act_scenario_texts());
        gamedata_test::write_data(tree_, "btMotion", battle_kit::act_scenario_motions());
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }

    file_testing::FileTree tree_{"en-US"};
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(HudAct, TheHudScenarioLogsItsLineIntoTheCockpitAndLeavesTheRestOfItsGolden) {
    kept_hud_maker_t maker;
    battle_kit::act_run_t run;
    run.hud = &maker;
    const std::string report = battle_kit::run_act_scenario("hud", run);
    ASSERT_NE(maker.cockpit, nullptr);
    const std::vector<log_entry_t>& history = maker.cockpit->log_history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].key, 1u);
    EXPECT_EQ(std::u16string(history[0].text.view()), u"Level 3");

    std::ifstream golden(testing_support::test_source_dir() / "battle" / "rules" / "logic" /
                         "action" / "execute" / "fixtures" / "hud.golden");
    ASSERT_TRUE(golden.good());
    std::ostringstream text;
    text << golden.rdbuf();
    std::vector<std::string> expected;
    for (const std::string& line : Lines(text.str()))
        if (line.find(" log(1, \"Level 3\")") == std::string::npos)
            expected.push_back(line);
    EXPECT_EQ(Lines(report), expected);
    // The same again.
    EXPECT_EQ(battle_kit::run_act_scenario("hud", run), report);
    maker.cockpit.reset();
}

}  // namespace hud_ops_act
