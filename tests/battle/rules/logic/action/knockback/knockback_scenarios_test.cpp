// The knock-back scenario of "gametool battle act" (knockback-chain): its
// log lines against the sequence worked out by hand, its dump against the
// committed golden the tool's test compares, and the committed tables the
// tool reads. BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "battle/kit/scenario_fixture.h"
#include "tools/battle_kit/scenarios/knockback_scenarios.h"

namespace battle_knockback_scenarios {

std::filesystem::path knockback_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "knockback" / "fixtures";
}

// The texts of the report's knock-back log lines (moment 6), in order.
std::vector<std::string> moment6_texts(const std::string& report) {
    std::vector<std::string> out;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" text=\"");
        if (line.find("show_log_t<6>") == std::string::npos || at == std::string::npos) {
            continue;
        }
        const std::size_t from = at + 7;
        out.push_back(line.substr(from, line.find('"', from) - from));
    }
    return out;
}

// The scenario's tables, as the tool reads them.
std::vector<battle_kit::scenario_table_t> knockback_tables() {
    return {battle_kit::scenario_table("btUnit", battle_kit::knockback_scenario_units()),
            battle_kit::scenario_table("btSkill", battle_kit::knockback_scenario_skills()),
            {"btText", battle_kit::knockback_scenario_texts()}};
}

class KnockbackScenario : public testing::Test {
protected:
    battle_kit::scenario_fixture_t fixture_{knockback_tables()};
};

// The hero at (2, 2) facing east strikes the slime (HP 250) at (3, 2); the
// knock-back row (distance 1, aim 0) pushes it from the hero's centre to
// its own: east, d = 2, the knock-back facing (2 + 4) mod 8 = 6. The slime's
// step onto (4, 2) is blocked by the loud unit (HP 150), which is pushed
// and inherits the one step; its step onto (5, 2) meets the wall (the
// corridor starts on row 1): a wall entry for it; the slime's step comes up
// again and is blocked by the loud unit, now in the work list: no record.
// The pass stalled: both stay, both in the moved set. Lines:
//   205 the slime (foe side);
//   206 the loud unit, the first of the chain;
//   14 the slime runs into it: 250 x 0.01 (cell 67 unset) = 2.5 -> 2;
//   14 the loud unit struck: 150 x 0.01 = 1.5 -> 2;
//   208 the loud unit;
//   207 the loud unit ran into the wall: the holder is its pile-up entry,
//       whose friendly byte is 0: "[80ffff]";
//   14 the loud unit into the wall: 2 again, 150 - 4 = 146 left.
TEST_F(KnockbackScenario, TheChainIntoTheWallLogsInTheRulesOrder) {
    const std::string report = battle_kit::run_knockback_scenario("knockback-chain");
    EXPECT_EQ(moment6_texts(report), (std::vector<std::string>{
                                         "[ff8000]Slime[] is blown away",
                                         "[ff8000]Loud[] is in the way",
                                         "[ff8000]Slime[] takes 2[]",
                                         "[ff8000]Loud[] takes 2[]",
                                         "[ff8000]Loud[] is struck",
                                         "[80ffff]the wall[]",
                                         "[ff8000]Loud[] takes 2[]",
                                     }))
        << report;
    EXPECT_NE(report.find("record 502 at 4,2 dir 6 hp 146\n"), std::string::npos) << report;
    EXPECT_NE(report.find("record 500 at 3,2 dir 6 "), std::string::npos) << report;
}

TEST_F(KnockbackScenario, TheReportIsTheCommittedGoldenAndRepeats) {
    battle_kit::check_scenario_goldens(knockback_folder(), battle_kit::knockback_scenario_names(),
                                       battle_kit::run_knockback_scenario);
}

TEST(KnockbackScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    battle_kit::check_scenario_tables(knockback_folder(), knockback_tables());
}

}  // namespace battle_knockback_scenarios
