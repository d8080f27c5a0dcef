// An act performed on the program's sound port and its speech over the
// sound double: the hero's first voice as it runs to the enemy, and the
// enemy's reaction that the hero answers. The voice trace is checked
// against the speech's rules on the times at which the kit's recording port
// sees the same nodes run, then against its golden
// (fixtures/act-voices.golden: one "voice SPEAKER KIND t=SECONDS" line per
// line said, seconds from the performance's start).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/act_action.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "sound_double.h"
#include "speech_fixture.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/scenarios/act_scenarios.h"
#include "tools/battle_kit/system_harness.h"

namespace speech_act_test {

using namespace sound_testing;

constexpr std::int32_t kHero = 10;
constexpr std::int32_t kEnemy = 500;

std::filesystem::path fixture_folder() {
    return testing_support::test_source_dir() / "battle" / "presentation" / "interface" / "speech" /
           "fixtures";
}

class SpeechAct : public testing::Test {
protected:
    void SetUp() override {
        // The hero and the enemy voice their results (unit row byte 70, bit
        // 0x20).
        std::vector<tavrin::info::unitinf_t> units = battle_kit::act_scenario_units();
        for (tavrin::info::unitinf_t& row : units) {
            if (row.id() == kHero || row.id() == kEnemy)
                row.set_u8_at(70, static_cast<std::uint8_t>(row.u8_at(70) | 0x20));
        }
        gamedata_test::write_table(tree_, "btUnit", units);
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

    // The hero's run to the enemy; the enemy reacts with a line of kind 2,
    // which the hero answers with one of kind 2.
    static void give_voices(tavrin::battle::act::action_t& act) {
        ASSERT_EQ(act.subjects.size(), 1u);
        act.subjects[0].voice_kinds = {2};
        act.subjects[0].voice_units = {{2, {kHero, 2}}};
    }

    // The scenario's report with the kit's recording sound port.
    std::string Recorded() {
        battle_kit::act_run_t run;
        run.adjust = give_voices;
        return battle_kit::run_act_scenario("perform-approach", run);
    }

    // What the sound double said on the program's port, the clock counting
    // the performance's seconds.
    std::vector<sound_double_t::voiced_t> Voiced() {
        const battle_kit::recorder_t* recorder = nullptr;
        double start = 0.0;
        const auto now = [&] { return recorder != nullptr ? recorder->now - start : 0.0; };
        sound_double_t layer(now);
        layer.add_line(kHero, 0, 5);
        layer.add_line(kHero, 0, 2);
        layer.add_line(kEnemy, 0, 2);
        program_sound_maker_t maker(layer, now);
        battle_kit::act_run_t run;
        run.sound = &maker;
        run.adjust = give_voices;
        run.prepare = [&](battle_kit::system_harness_t& rig, tavrin::battle::system_t&) {
            recorder = &rig.kit.recorder;
            start = recorder->now;
        };
        battle_kit::run_act_scenario("perform-approach", run);
        return layer.voiced;
    }

    file_testing::FileTree tree_;
};

// The time of the first node `op` that the recording port saw run.
double run_time(const std::string& report, const std::string& op) {
    const std::regex line("facade t=([-0-9.e]+) " + op + "\\(");
    std::smatch match;
    if (!std::regex_search(report, match, line))
        return -1.0;
    return std::stod(match[1].str());
}

TEST_F(SpeechAct, TheFirstVoiceAndTheAnsweredReactionFollowTheSpeakerClock) {
    const std::string report = Recorded();
    const double first = run_time(report, "show_result");
    const double reaction = run_time(report, "speak");
    ASSERT_GE(first, 0.0) << report;
    ASSERT_GT(reaction, first) << report;
    ASSERT_LT(reaction, first + 0.25) << report;
    // The hero's kind 5 is immediate: said when its node runs, which moves
    // the hero's clock to first + 0.25. The enemy is free at the reaction
    // (kind 2, queued): said when its node runs. The answer sets the hero's
    // clock to the enemy's, reaction + 0.25 (later than the hero's own), and
    // is said on the first step at which it has passed: the steps are 1/64
    // s, so exactly then.
    const std::vector<sound_double_t::voiced_t> expected = {
        {kHero, 5, first}, {kEnemy, 2, reaction}, {kHero, 2, reaction + 0.25}};
    const std::vector<sound_double_t::voiced_t> voiced = Voiced();
    ASSERT_EQ(voiced.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(voiced[i].speaker, expected[i].speaker) << i;
        EXPECT_EQ(voiced[i].kind, expected[i].kind) << i;
        EXPECT_EQ(voiced[i].time, expected[i].time) << i;
    }
    EXPECT_EQ(Voiced(), voiced);

    std::ostringstream text;
    for (const sound_double_t::voiced_t& line : voiced) {
        text << "voice " << line.speaker << " " << line.kind
             << " t=" << screen_kit::number_text(line.time) << "\n";
    }
    const std::string golden = text.str();
    testing_support::check_committed_file(fixture_folder() / "act-voices.golden",
                                          {golden.begin(), golden.end()},
                                          "BATTLE_WRITE_SPEECH_GOLDENS");
}

}  // namespace speech_act_test
