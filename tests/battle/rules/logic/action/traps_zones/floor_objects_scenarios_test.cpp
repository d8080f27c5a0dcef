// The trap scenario of "gametool battle act" (ring-trap): its placements
// against the rings worked out by hand, its dump against the committed
// golden the tool's test compares, and the committed tables the tool reads.
// BATTLE_WRITE_FIXTURES=1 rewrites the committed files.

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/trap_scenarios.h"
#include "traps_board.h"

namespace battle_floor_objects_scenarios {

using traps_board::cell_t;
using traps_board::reference_t;

std::filesystem::path trap_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "action" /
           "traps_zones" / "fixtures";
}

template <class Row>
std::vector<std::uint8_t> trap_table(const std::vector<Row>& rows) {
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                         std::span<const Row>(rows));
}

class TrapScenarios : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btUnit", battle_kit::trap_scenario_units());
        gamedata_test::write_table(tree_, "btSkill", battle_kit::trap_scenario_skills());
        gamedata_test::write_data(tree_, "btText", battle_kit::trap_scenario_texts());
        gamedata_test::write_data(tree_, "btConfig", battle_kit::trap_scenario_config());
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
        tavrin::config::reset();
    }
    void TearDown() override {
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
        tavrin::config::reset();
    }

    file_testing::FileTree tree_;
};

// The imp at (2, 2). Ring 0 (count 2, chance NaN: every cell, no draw)
// holds the 8 cells around it in scan order; 8 is above 2, so they are
// shuffled on the copy of the decision stream and the first 2 kept. Ring 1
// has no count: its cells fall to ring 2 (count 3, chance 0.5), which in
// scan order holds (4, 1), (5, 1) (the corridor), (4, 2), (4, 3); each is
// kept when the chance draw passes, and a list above 3 is shuffled. Then
// each cell, ring 0's first, takes the spike when u x 4 is at most its
// weight 1, else the pit. The spike starts hidden (flag 1); the pit not.
TEST_F(TrapScenarios, TheRingTrapLaysTheRingsWorkedOutByHand) {
    reference_t copy{battle_kit::trap_scenario_decision_seed};
    std::vector<cell_t> ring0 = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    copy.shuffle(ring0);
    ring0.resize(2);
    std::vector<cell_t> ring2;
    for (const cell_t cell : std::vector<cell_t>{{4, 1}, {5, 1}, {4, 2}, {4, 3}}) {
        if (0.5 > copy.real()) {
            ring2.push_back(cell);
        }
    }
    if (ring2.size() > 3) {
        copy.shuffle(ring2);
        ring2.resize(3);
    }
    std::vector<std::string> lines;
    for (const std::vector<cell_t>* ring : {&ring0, &ring2}) {
        for (const cell_t& cell : *ring) {
            const bool spike = copy.real() * 4.0 <= 1.0;
            std::ostringstream line;
            line << " record " << (spike ? "0x1000011" : "0x1000012") << " at " << cell.x << ","
                 << cell.y << " flag " << (spike ? 1 : 0) << "\n";
            lines.push_back(line.str());
        }
    }
    const std::string report = battle_kit::run_trap_scenario("ring-trap");
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = report.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << report;
        from = at + line.size();
    }
    // Five objects, no more.
    std::size_t objects = 0;
    for (std::size_t at = report.find("\nobject "); at != std::string::npos;
         at = report.find("\nobject ", at + 1)) {
        ++objects;
    }
    EXPECT_EQ(objects, lines.size()) << report;
    // The line names the imp in the enemy colour; the decision stream is
    // as it was seeded (the copy did the drawing).
    EXPECT_NE(report.find("[ff8000]Imp[] sets traps around itself."), std::string::npos) << report;
    EXPECT_NE(report.find("decision stream 0xbadc0ffee0ddf00\n"), std::string::npos) << report;
}

TEST_F(TrapScenarios, TheReportsAreTheCommittedGoldensAndRepeat) {
    for (const std::string& name : battle_kit::trap_scenario_names()) {
        const std::string report = battle_kit::run_trap_scenario(name);
        EXPECT_EQ(battle_kit::run_trap_scenario(name), report) << name;
        testing_support::check_committed_file(
            trap_folder() / (name + ".golden"),
            std::vector<std::uint8_t>(report.begin(), report.end()), "BATTLE_WRITE_FIXTURES");
    }
    EXPECT_EQ(battle_kit::run_trap_scenario("attack"), "");
}

TEST(TrapScenarioTables, TheCommittedTablesAreTheKitsOwn) {
    const std::filesystem::path data = trap_folder() / "data";
    testing_support::check_committed_file(data / "btUnit.dat",
                                          trap_table(battle_kit::trap_scenario_units()),
                                          "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(data / "btSkill.dat",
                                          trap_table(battle_kit::trap_scenario_skills()),
                                          "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(data / "btText.dat", battle_kit::trap_scenario_texts(),
                                          "BATTLE_WRITE_FIXTURES");
    testing_support::check_committed_file(data / "btConfig.dat", battle_kit::trap_scenario_config(),
                                          "BATTLE_WRITE_FIXTURES");
}

}  // namespace battle_floor_objects_scenarios
