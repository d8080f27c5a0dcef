// The score scenarios of "gametool battle probe score": their reports
// against the committed goldens the tool's test compares, and the committed
// skill table the tool reads. BATTLE_WRITE_FIXTURES=1 rewrites the
// committed files; the goldens' lines are checked against the rules in
// ai_score_test.cpp and below.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"

namespace battle_ai_score_probe {

std::filesystem::path probe_fixture_folder() {
    return testing_support::test_source_dir() / "battle" / "rules" / "logic" / "ai" / "skill" /
           "fixtures";
}

bool probe_has_line(const std::string& report, const std::string& line) {
    return report.find(line + "\n") != std::string::npos;
}

class ScoreProbe : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(tree_, "btSkill", battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
    }
    void TearDown() override { tavrin::info::invalidate_tables(); }

    file_testing::FileTree tree_;
};

TEST_F(ScoreProbe, TheRingFacesItsTargetAfterTheFirstFacingWithAnOption) {
    // The ring's area does not depend on the facing: the first facing tried
    // yields the option (the player at (2, 2) is a neighbour from any
    // facing), its direction becomes the unit's own (4) and no other facing
    // is tried; the act then faces the recorded target: from the centre
    // (3.5, 2.5) to (2.5, 2.5) is west, 6.
    const std::string report = battle_kit::run_score_scenario("ring");
    std::size_t tried = 0;
    for (std::size_t at = report.find("\nfacing "); at != std::string::npos;
         at = report.find("\nfacing ", at + 1)) {
        ++tried;
    }
    EXPECT_EQ(tried, 1u);
    EXPECT_NE(report.find("strategy player_hits [4:0:0x20000002]"), std::string::npos);
    EXPECT_TRUE(probe_has_line(report, "choice 6 target 0x20000002"));
}

TEST_F(ScoreProbe, TheFrontReportFollowsTheRules) {
    // front.golden line by line:
    // - one candidate {front, 100, flag 1}; the facings are 0..7 shuffled on
    //   the S2 copy, the enemy (ally byte 0) without kind 26: "prefer";
    // - p = 100 / 100 = 1: used without a draw, so the S3 copy is still
    //   stream[3] (unit state advanced 3 draws, as stream k starts k draws
    //   on);
    // - byte 84 has no bit 0x10: no preview of the current facing first;
    //   every facing is tried (the front row depends on the facing), only 6
    //   reaches the player's cell (2, 2): one option [6: the player];
    // - no row takes part in the rating (byte 85 bit 0x10 clear): "none";
    // - enemy, byte 84 bit 0x20: held_hits finds no hug, player_hits keeps
    //   the option and aims at the player; one option, no tie-break;
    // - the act (result 1) turns the enemy to 6 and takes 1 HP (the all-zero
    //   attack row's damage is max(1, 0));
    // - after it stream[2] and stream[3] advance one draw: stream[2] is now
    //   the old stream[3], and stream[1] is untouched.
    tavrin::Xorshift::xorshift_t<64> s3(0xf1b6252af39ab404ull);
    s3.next();
    const std::string report = battle_kit::run_score_scenario("front");
    EXPECT_TRUE(probe_has_line(report, "candidates [0x22001001 100 1]"));
    EXPECT_TRUE(probe_has_line(report, "chance 0x22001001 p 1: used, s3 0xf1b6252af39ab404"));
    EXPECT_TRUE(probe_has_line(report, "rating none [6:0:0x20000002]"));
    EXPECT_TRUE(probe_has_line(report, "choice 6 target 0x20000002"));
    EXPECT_TRUE(probe_has_line(report, "result 1 orders 1 dir 6 last_skill 0x0"));
    char streams[96];
    std::snprintf(streams, sizeof streams,
                  "streams 0x3d0a934259b5f262 0xf1b6252af39ab404 0x%016llx",
                  static_cast<unsigned long long>(s3.state()));
    EXPECT_TRUE(probe_has_line(report, streams));
    EXPECT_TRUE(probe_has_line(report, "unit 1 hp 49"));
    // The empty table: nothing drawn in place, the streams as they started.
    const std::string empty = battle_kit::run_score_scenario("empty");
    EXPECT_TRUE(
        probe_has_line(empty, "streams 0x3d0a934259b5f262 0x543401a88c3a4106 0xf1b6252af39ab404"));
    tavrin::Xorshift::xorshift_t<64> s2(0x543401a88c3a4106ull);
    s2.next();
    EXPECT_EQ(s2.state(), 0xf1b6252af39ab404ull);
}

TEST_F(ScoreProbe, TheReportsAreTheCommittedGoldens) {
    for (const auto& s : battle_kit::score_scenarios()) {
        const std::string report = battle_kit::run_score_scenario(s.name);
        testing_support::check_committed_file(probe_fixture_folder() / (s.name + ".golden"),
                                              {report.begin(), report.end()},
                                              "BATTLE_WRITE_FIXTURES");
    }
}

TEST(ScoreProbeTables, TheCommittedSkillTableIsTheKitsOwn) {
    testing_support::check_committed_file(
        probe_fixture_folder() / "data" / "btSkill.dat",
        tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1,
            std::span<const tavrin::info::skillinf_t>(battle_kit::score_scenario_skills())),
        "BATTLE_WRITE_FIXTURES");
}

}  // namespace battle_ai_score_probe
