// The scenario's ports on the port registry: their plain answers, an
// installed one answering until it is taken out, and the test neighbours'
// set. The registry itself is tested in tests/base/ports_test.cpp.

#include "base/ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell_hooks.h"
#include "script/port_fakes.h"
#include "script/state/history_port.h"
#include "script/state/layer_port.h"
#include "script/state/link_port.h"
#include "script/state/scenario_effects.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace {

using scenario_testing::FakeNeighbours;
using Names = std::vector<std::string>;

// The names have to match those the ports are registered under. The list serves both as the filter
// in AbsentScenarioPorts and as the expected set, so a new scenario port has to be added here to
// be covered.
const Names kScenarioPorts = {"history", "voice",       "layers",         "links",   "snapshot",
                              "choices", "frame_menus", "system_windows", "effects", "dialogs"};

class ScenarioPorts : public ::testing::Test {
protected:
    // Resetting before the test as well as after it keeps ports left by another suite from
    // answering.
    ScenarioPorts() { ResetPortsForTesting(); }
    ~ScenarioPorts() override {
        ResetPortsForTesting();
        // The shell hooks are not part of the port registry, so resetting the ports would leave a
        // hook set by a test in place.
        ShellHooks() = ShellHookSet{};
    }

    // The scenario's ports among the absent ones.
    static Names AbsentScenarioPorts() {
        // The registry may report ports from other parts of the program as well; those are dropped
        // so the checks do not depend on them.
        Names absent = AbsentPorts();
        std::erase_if(absent, [](const std::string& name) {
            return std::find(kScenarioPorts.begin(), kScenarioPorts.end(), name) ==
                   kScenarioPorts.end();
        });
        return absent;
    }
};

TEST_F(ScenarioPorts, AbsentPortsGiveThePlainAnswers) {
    // Both lists are sorted, so the comparison does not rely on the order in which the registry
    // reports its ports.
    Names sorted = AbsentScenarioPorts();
    std::sort(sorted.begin(), sorted.end());
    Names all = kScenarioPorts;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(sorted, all);
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(History().BacklogEntries(), 0u);
    EXPECT_FALSE(Voices().VoicesPlaying());
    EXPECT_EQ(Voices().Speaker(u"Alice").format, u"");
    EXPECT_EQ(Links().HandleLinkMessage(0x200, 0, 0), 1);  // not used
    EXPECT_FALSE(SystemWindows().CanOpenSystemMenu());
    EXPECT_EQ(Effects().update_mask(), tavrin::effect::runtime_port_t::kNoMask);
    // Whether a system window is open stays the shell's frame hook's answer.
    EXPECT_FALSE(SystemWindows().SystemWindowOpen());
    // With no port installed, the question goes to this hook at the time of asking, so the answer
    // turns to true without installing anything.
    ShellHooks().frame.system_window_open.Set([] { return true; });
    EXPECT_TRUE(SystemWindows().SystemWindowOpen());
}

TEST_F(ScenarioPorts, AnInstalledPortAnswersUntilItIsTakenOut) {
    FakeNeighbours neighbours;
    neighbours.backlog_shown = true;
    // Set to true so that a false answer from Voices() proves the port is not installed, although
    // the same object could serve it.
    neighbours.voices_playing = true;
    InstallPort<HistoryPort>(&neighbours);
    EXPECT_TRUE(History().BacklogShown());
    EXPECT_FALSE(Voices().VoicesPlaying()) << "only the history was installed";
    const Names absent = AbsentScenarioPorts();
    EXPECT_EQ(std::count(absent.begin(), absent.end(), "history"), 0);
    // Installing null takes the port out, and the plain answer is back.
    InstallPort<HistoryPort>(nullptr);
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(AbsentScenarioPorts().size(), kScenarioPorts.size());
}

TEST_F(ScenarioPorts, TheTestNeighboursLeaveTheLayersAndTheEffectsAbsent) {
    FakeNeighbours neighbours;
    neighbours.Install();
    // The result is not sorted: the missing names come in the order of the list passed in, where
    // "layers" precedes "effects".
    EXPECT_EQ(MissingPorts(kScenarioPorts), (Names{"layers", "effects"}));
}

}  // namespace
