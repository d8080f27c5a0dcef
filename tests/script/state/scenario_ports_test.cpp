#include "script/state/scenario_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "script/port_fakes.h"
#include "script/state/effect_port.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/link_port.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"
#include "support/file_tree.h"

namespace {

using scenario_testing::FakeNeighbours;
using Names = std::vector<std::string>;

const Names kAllPorts = {"history", "voice",       "layers",         "links",   "snapshot",
                         "choices", "frame_menus", "system_windows", "effects", "dialogs"};

class ScenarioPorts : public ::testing::Test {
protected:
    ScenarioPorts() { ResetScenarioPortsForTesting(); }
    ~ScenarioPorts() override {
        ResetScenarioPortsForTesting();
        ShellHooks() = ShellHookSet{};
    }
};

// The build's list (cmake/tavrin.cmake), which libraries name under PORTS.
Names BuildPortNames() {
    Names names;
    std::string all = TAVRIN_SCENARIO_PORT_NAMES;
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t comma = std::min(all.find(',', at), all.size());
        names.push_back(all.substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

TEST_F(ScenarioPorts, TheProgramAndTheBuildNameTheSamePortsInOneOrder) {
    Names program;
    for (int i = 0; i < static_cast<int>(ScenarioPortId::kCount); ++i)
        program.emplace_back(ScenarioPortName(static_cast<ScenarioPortId>(i)));
    EXPECT_EQ(program, kAllPorts);
    EXPECT_EQ(BuildPortNames(), kAllPorts);
}

TEST_F(ScenarioPorts, AbsentPortsGiveThePlainAnswers) {
    EXPECT_EQ(AbsentScenarioPorts(), kAllPorts);
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(History().BacklogEntries(), 0u);
    EXPECT_FALSE(Voices().VoicesPlaying());
    EXPECT_EQ(Voices().Speaker(u"Alice").format, u"");
    EXPECT_EQ(Links().HandleLinkMessage(0x200, 0, 0), 1);  // not used
    EXPECT_FALSE(SystemWindows().CanOpenSystemMenu());
    // Whether a system window is open stays the shell's frame hook's answer.
    EXPECT_FALSE(SystemWindows().SystemWindowOpen());
    ShellHooks().frame.system_window_open.Set([] { return true; });
    EXPECT_TRUE(SystemWindows().SystemWindowOpen());
}

TEST_F(ScenarioPorts, AnInstalledPortAnswersUntilItIsTakenOut) {
    FakeNeighbours neighbours;
    neighbours.backlog_shown = true;
    neighbours.voices_playing = true;
    InstallScenarioPort<HistoryPort>(&neighbours);
    EXPECT_TRUE(History().BacklogShown());
    EXPECT_FALSE(Voices().VoicesPlaying()) << "only the history was installed";
    Names expected = kAllPorts;
    expected.erase(expected.begin());
    EXPECT_EQ(AbsentScenarioPorts(), expected);
    InstallScenarioPort<HistoryPort>(nullptr);
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(AbsentScenarioPorts(), kAllPorts);
}

TEST_F(ScenarioPorts, InstallingTheSamePortAgainIsNoFault) {
    FakeNeighbours neighbours;
    InstallScenarioPort<VoicePort>(&neighbours);
    InstallScenarioPort<VoicePort>(&neighbours);
    EXPECT_EQ(&Voices(), static_cast<VoicePort*>(&neighbours));
}

TEST_F(ScenarioPorts, ASecondImplementationOfOnePortIsAWiringFault) {
    FakeNeighbours first;
    FakeNeighbours second;
    InstallScenarioPort<HistoryPort>(&first);
    EXPECT_DEBUG_DEATH(InstallScenarioPort<HistoryPort>(&second),
                       "the scenario port \"history\" is installed twice");
}

TEST_F(ScenarioPorts, BuiltPortsThatAreNotInstalledAreMissing) {
    FakeNeighbours neighbours;
    neighbours.Install();  // all but the layers and the effects
    EXPECT_EQ(MissingScenarioPorts({}), Names{});
    EXPECT_EQ(MissingScenarioPorts({"history", "dialogs"}), Names{});
    EXPECT_EQ(MissingScenarioPorts({"history", "layers", "effects"}), (Names{"layers", "effects"}));
    // A name that is no port at all is reported too.
    EXPECT_EQ(MissingScenarioPorts({"histroy"}), Names{"histroy"});
}

TEST_F(ScenarioPorts, StartUpLogsTheAbsentPortsOnceAndNothingWhenAllAreThere) {
    file_testing::LogLines log;
    FakeNeighbours neighbours;
    neighbours.Install();
    LogAbsentScenarioPorts();
    EXPECT_EQ(log.Lines(), Names{"Scenario ports absent: layers, effects"});

    struct Whole final : LayerPort {
        void DrawScenarioLayers() override {}
        void RunPeriodicLayerStep() override {}
        void RunLayerPrograms(double) override {}
        void UpdateLayerAnimations(double) override {}
        void StartLayerAnimation(std::u16string_view, std::int32_t) override {}
    } layers;
    InstallScenarioPort<LayerPort>(&layers);
    struct Effects final : EffectPort {
        void UpdateEffects(double) override {}
        void DrawScenarioEffects() override {}
        double RandomRealRange(double a, double) override { return a; }
        bool IsInputActive() override { return false; }
        void ClearAllEffects() override {}
    } effects;
    InstallScenarioPort<EffectPort>(&effects);
    LogAbsentScenarioPorts();
    EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
