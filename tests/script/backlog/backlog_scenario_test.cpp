// The history inside the scenario: the scenario process reads the keys that
// open and close the backlog window, its time stands still while the window
// is open, and the input that closes the window does not also turn the page.
// The read records answer whether a message was read.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "script/backlog/backlog.h"
#include "script/backlog/read_records.h"
#include "script/scenario_fixture.h"
#include "script/state/history_port.h"
#include "script/state/snapshot_port.h"

namespace {

class BacklogScenarioTest : public scenario_testing::ScenarioTest {
protected:
    BacklogScenarioTest() : process_(new CScriptProcess()) {
        // The real history and read records in place of the fakes.
        InstallPort<HistoryPort>(nullptr);
        InstallPort<SnapshotPort>(nullptr);
        InstallScenarioHistory();
        GetBacklog().Clear();
        GetBacklog().SetSoundPlayer([this](const char16_t* name) { sounds_.emplace_back(name); });
        Settings.AdvEffectEnable = 0;
    }
    ~BacklogScenarioTest() override {
        GetBacklog().Clear();
        GetBacklog().SetSoundPlayer(nullptr);
    }
    void Frame(double dt = 1.0 / 60.0) {
        process_->Update(dt);
        ReleaseAll();
    }

    CScriptProcess* process_;
    std::vector<std::u16string> sounds_;
};

TEST_F(BacklogScenarioTest, PageUpOpensAndTimeStandsStill) {
    for (const char16_t* m : {u"one", u"two", u"three"})
        GetBacklog().RecordLog(m, nullptr, nullptr, nullptr);
    WaitingPage();
    Press(VK_PRIOR);
    Frame();
    ASSERT_TRUE(History().BacklogShown());
    EXPECT_EQ(sounds_, std::vector<std::u16string>{u"se001"});
    Frame(0.5);
    EXPECT_EQ(Scenario().frame_dt, std::numeric_limits<double>::min());
    EXPECT_EQ(Scenario().Current().page_counter, 2);
}

TEST_F(BacklogScenarioTest, TheKeyThatClosesTheWindowDoesNotTurnThePage) {
    GetBacklog().RecordLog(u"one", nullptr, nullptr, nullptr);
    WaitingPage();
    Press(VK_UP);
    Frame();
    ASSERT_TRUE(History().BacklogShown());
    Frame();
    Frame(0.3);  // the opening transition passes
    Press(VK_DOWN);
    Frame();
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(sounds_.back(), u"se002");
    EXPECT_EQ(Scenario().Current().page_counter, 2) << "the page still waits";
    EXPECT_TRUE(Scenario().Modes().page_wait);
}

TEST_F(BacklogScenarioTest, TheWheelOpensAwayFromTheReaderAndTurnsThePageTowardsIt) {
    GetBacklog().RecordLog(u"one", nullptr, nullptr, nullptr);
    WaitingPage();
    scenario_testing::TestInput().wheel = 120;  // away from the reader
    Frame();
    ASSERT_TRUE(History().BacklogShown());
    Frame(0.3);
    scenario_testing::TestInput().wheel = -120;  // towards: the newest entry is shown, so it closes
    Frame();
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(Scenario().Current().page_counter, 2) << "the closing turn is used up";
    Frame(0.6);  // the closing transition and the wheel's hold-off pass
    scenario_testing::TestInput().wheel = -120;
    Frame();
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(Scenario().Current().page_counter, -1) << "a turn towards the reader turns the page";
}

TEST_F(BacklogScenarioTest, NoHistoryNoWindow) {
    WaitingPage();
    Press(VK_UP);
    Frame();
    EXPECT_FALSE(History().BacklogShown());
    EXPECT_EQ(History().BacklogEntries(), 0u);
}

TEST_F(BacklogScenarioTest, AShownPageIsCommittedOnce) {
    History().BacklogSetSpeaker(u"Ann");
    History().BacklogAppendLine(u"Hello");
    History().BacklogAddVoice(u"An0001");
    History().CommitBacklogEntry();
    ASSERT_EQ(History().BacklogEntries(), 1u);
    const BacklogEntry& e = *GetBacklog().History().back();
    EXPECT_EQ(e.name, u"Ann");
    EXPECT_EQ(e.lines, std::vector<std::u16string>{u"Hello"});
    EXPECT_EQ(e.voices, std::vector<std::u16string>{u"An0001"});
    History().CommitBacklogEntry();
    EXPECT_EQ(History().BacklogEntries(), 1u) << "an empty page is not stored";
}

}  // namespace
