// The save, load, return-to-title and quit flows over a real save flow in a
// temporary save folder; the scenario's side, the shell and the windows are
// recording stand-ins.

#include "menu/system/system_flows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_ports.h"
#include "base/slot_commands.h"
#include "menu/save/save_flow.h"
#include "menu/system/message_box.h"
#include "menu/system/system_voice.h"
#include "support/documents_folder.h"
#include "system_flows_fixture.h"
#include "system_window_fixture.h"

namespace {

using system_window_testing::QuietScenario;
using system_window_testing::RecordingShell;
using system_window_testing::RecordingWindow;
using system_window_testing::SystemWindowTest;
using Kind = menu2::SystemWindowKind;

class SystemFlowsTest : public SystemWindowTest {
protected:
    void SetUp() override {
        SystemWindowTest::SetUp();
        saves_ = std::make_unique<SaveFlow>(scenario_);
        // Both time sources return constants, so nothing the save flow reads from them changes
        // between runs.
        saves_->clock = [] { return 100.0; };
        saves_->now_file_time = [] { return 133'000'000'000'000'000ull; };
        flows_ = std::make_unique<menu2::SystemFlows>(*saves_, shell_);
        // The order is logged before a window is made from it, so a test can check both what was
        // asked for and that a refused open never got this far.
        flows_->factory = [this](const menu2::SystemWindowOrder& order) {
            orders.push_back(order);
            const Kind kind = order.kind == menu2::SystemWindowOrderKind::kSystemMenu
                                  ? Kind::kSystemMenu
                                  : Kind::kSaveLoad;
            // The recording window's mode is 1 for saving and 0 for loading; an order of another
            // kind, such as the system menu, gets -1.
            const std::int32_t mode = order.kind == menu2::SystemWindowOrderKind::kSaveMenu   ? 1
                                      : order.kind == menu2::SystemWindowOrderKind::kLoadMenu ? 0
                                                                                              : -1;
            return std::make_shared<RecordingWindow>(order.modal, "made", &journal_, kind, mode);
        };
    }
    // Tears down in the reverse order of SetUp: the flows were built on *saves_, so they go before
    // it, and the base fixture goes last.
    void TearDown() override {
        flows_.reset();
        saves_.reset();
        SystemWindowTest::TearDown();
    }

    // A normal save of `title` written to `slot` by the save flow.
    void Fill(std::int32_t slot, const std::u16string& title) {
        // The snapshot has to come first, because SaveGameData is given no title of its own. It
        // takes a command id, not a slot: slot 3 is passed as kSaveSlotCommandFirst + 3. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ(saves_->TakeSaveSnapshot(title, std::string("top"), false, false, 0), 0);
        ASSERT_EQ(saves_->SaveGameData(kSaveSlotCommandFirst + slot, true), 0);
    }
    // The newest message box, or null.
    static std::shared_ptr<menu2::messagebox_t> Box() {
        return std::dynamic_pointer_cast<menu2::messagebox_t>(menu2::FirstMessageBox());
    }
    // Counts by kind, so the save, load and menu windows that the factory puts on the same stack
    // are left out.
    static std::size_t Boxes() {
        std::size_t n = 0;
        for (const auto& w : menu2::system_window_stack())
            if (w->kind() == Kind::kMessageBox || w->kind() == Kind::kEndMessageBox)
                ++n;
        return n;
    }

    // Declared ahead of the save flow, so the folder is set up before any save is made and is
    // destroyed after the flow's pointer.
    testing_support::documents_folder documents_;
    QuietScenario scenario_;
    RecordingShell shell_;
    std::unique_ptr<SaveFlow> saves_;
    std::unique_ptr<menu2::SystemFlows> flows_;
    std::vector<menu2::SystemWindowOrder> orders;
    std::vector<std::string> journal_;
    std::vector<int> results_;
    // Appends instead of overwriting, so a test sees how many times the callback ran and in what
    // order, as well as the values.
    menu2::SaveLoadCallback Record() {
        return [this](int r) { results_.push_back(r); };
    }
};

using Sounds = std::vector<std::u16string>;
using Voices = std::vector<std::string>;

TEST_F(SystemFlowsTest, SavesIntoEmptyAutosaveAndSuspendSlotsAskNothing) {
    // Slot 4 is still empty and asks nothing for that reason. The slots from 100 up are filled
    // first, so their silence must come from the slot number.
    for (const std::int32_t slot : {4, 100, 109, 110}) {
        SCOPED_TRACE(slot);
        shell_.voices.clear();
        sounds.clear();
        results_.clear();
        ASSERT_EQ(
            saves_->TakeSaveSnapshot(u"run", std::string("top"), false, false, slot == 110 ? 1 : 0),
            0);
        if (slot >= 100)
            Fill(slot, u"older");  // filled special slots still ask nothing
        // An ask value of 1 does bring up a question for the filled slot 3 in the next test, so it
        // is the slot, not this argument, that suppresses it here.
        flows_->SaveAndNotify(slot, 0, false, 1, -1, Record());
        EXPECT_EQ(results_, std::vector<int>{0});
        EXPECT_EQ(shell_.voices, (Voices{"pre_save_no_ask", "post_save"}));
        // Two voices are requested and neither plays, yet one sound is heard: just one of the two
        // requests carries a fallback.
        EXPECT_EQ(sounds, Sounds{u"se001"});
        EXPECT_EQ(Boxes(), 0u);  // report -1: no "saved" box
        EXPECT_TRUE(saves_->Table().slots[slot].valid);
    }
}

TEST_F(SystemFlowsTest, AFilledNormalSlotAsksAndAnswersCarryOn) {
    Fill(3, u"old title");
    // Replaces the snapshot that Fill left behind. The differing titles then show whether slot 3
    // was overwritten.
    ASSERT_EQ(saves_->TakeSaveSnapshot(u"new title", std::string("top"), false, false, 0), 0);
    flows_->SaveAndNotify(3, 0, true, 0, 0, Record());
    ASSERT_EQ(Boxes(), 1u);
    auto question = Box();
    EXPECT_TRUE(question->silent());
    EXPECT_TRUE(question->modal);
    EXPECT_EQ(shell_.voices, Voices{"pre_save"});
    EXPECT_EQ(sounds, Sounds{u"se001"});
    // The call has returned but the callback is still pending; it runs when the box is answered.
    EXPECT_TRUE(results_.empty());

    sounds.clear();
    // Answer 7 declines: the callback gets -1, the question closes and the slot keeps its old
    // title. Answer 6, used below, carries the save out and reports 0.
    question->answer(7);
    EXPECT_EQ(results_, std::vector<int>{-1});
    EXPECT_EQ(sounds, Sounds{u"se002"});
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(saves_->Table().slots[3].header.Title(), u"old title");

    // No new snapshot is taken here. The declined attempt must leave the earlier one in place, or
    // "new title" could not reach the slot below.
    flows_->SaveAndNotify(3, 0, false, 1, 0, Record());
    sounds.clear();
    Box()->answer(6);
    EXPECT_EQ(results_, (std::vector<int>{-1, 0}));
    EXPECT_EQ(saves_->Table().slots[3].header.Title(), u"new title");
    EXPECT_EQ(sounds, Sounds{u"se001"});  // post_save's fallback
    ASSERT_EQ(Boxes(), 1u);               // report 0: the "saved" box
    EXPECT_TRUE(Box()->ok_only());
}

TEST_F(SystemFlowsTest, QuickSaveAndQuickLoadByCommand) {
    Fill(0, u"quick");
    // Slot 0 is filled, but an ask value of -1 skips the question, so the save is finished on
    // return and the result is false. The load below returns true because its question is still
    // waiting.
    EXPECT_FALSE(flows_->SaveOrLoadByCommand(kSaveSlotCommandFirst, -1, -1));
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(shell_.voices, (Voices{"pre_save_no_ask", "post_save"}));

    shell_.voices.clear();
    std::vector<std::int32_t> loads;
    // The hook stands in for the actual load. It receives the command id, not the slot number, and
    // its 0 means success.
    flows_->load_data = [&](std::int32_t id) {
        loads.push_back(id);
        return 0;
    };
    EXPECT_TRUE(flows_->SaveOrLoadByCommand(kLoadSlotCommandFirst, 1, -1));
    ASSERT_EQ(Boxes(), 1u);  // quick load asks
    EXPECT_EQ(shell_.voices, Voices{"pre_load"});
    Box()->answer(6);
    EXPECT_EQ(loads, std::vector<std::int32_t>{kLoadSlotCommandFirst});
    EXPECT_EQ(Boxes(), 0u);  // report -1: no "loaded" box

    sounds.clear();
    // An id that belongs to neither the save nor the load commands gives the same false as a
    // finished save; the se003 sound is what tells them apart.
    EXPECT_FALSE(flows_->SaveOrLoadByCommand(40000, 1, 0));
    EXPECT_EQ(sounds, Sounds{u"se003"});
}

TEST_F(SystemFlowsTest, LoadsAskByKindAndReportByResult) {
    struct Case {
        std::int32_t slot;
        std::int32_t ask;
        bool quiet;
        std::int32_t report;
        std::int32_t result;
        bool asks;
        bool leaving;
        std::size_t boxes_after;
    };
    // Read the second row as: slot 5 asks, answer 6 loads it with result 0, the group is leaving
    // when the callback runs, and one "loaded" box remains. Report 0 gives no such box on a load,
    // although it does give the "saved" box after a save. Results 0 and 3 mark the group as
    // leaving, while 1 does not, since nothing was torn down.
    const Case cases[] = {
        {5, 0, false, 0, 0, true, true, 0},     // the load window: no "loaded" box
        {5, 0, false, 1, 0, true, true, 1},     // "loaded" box
        {5, -1, false, 0, 0, false, true, 0},   // negative ask never asks
        {104, 0, false, 0, 0, true, true, 0},   // autosave asks
        {110, 0, true, 0, 0, false, true, 0},   // quiet special slots
        {5, -1, false, 0, 3, false, true, 1},   // torn down: leaving, failure box
        {5, -1, false, 0, 1, false, false, 1},  // unreadable: failure box only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " result " + std::to_string(c.result));
        menu2::ResetSystemWindowsForTesting();
        shell_.posts.clear();
        auto holder = Open("holder");  // keeps the window group alive
        // The flag is sampled inside the callback, because the group must already be marked by the
        // time the caller hears of the result. Reading it afterwards would not prove that order.
        bool leaving_at_callback = false;
        flows_->load_data = [&](std::int32_t id) {
            EXPECT_EQ(id, kLoadSlotCommandFirst + c.slot);
            return c.result;
        };
        menu2::load_and_notify_t options;
        options.quiet_special_slots = c.quiet;
        flows_->LoadAndNotify(
            c.slot, 0, false, c.ask, c.report,
            [&](int) { leaving_at_callback = menu2::GetSystemWindowGroup()->leaving; }, options);
        // When the case asks, the single box is the question and nothing has been loaded yet.
        // Otherwise the load has already run and the final count applies at once.
        EXPECT_EQ(Boxes(), c.asks ? 1u : c.boxes_after);
        if (c.asks)
            Box()->answer(6);
        EXPECT_EQ(leaving_at_callback, c.leaving);
        EXPECT_EQ(Boxes(), c.boxes_after);
        // Both failing results, 3 and 1, end in the same box, and answering it posts one message
        // to the main window.
        if (c.result != 0) {
            Box()->answer(1);
            EXPECT_EQ(shell_.posts,
                      (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{0x111, 41036}}));
        }
        holder->close(false);
    }
}

TEST_F(SystemFlowsTest, AFailedSaveReportsItsCodeAndWarns) {
    // Forces a failing result without a broken disk. Slot 7 is empty, so no question comes first
    // and the one box counted below is the failure report.
    flows_->save_data = [](std::int32_t) { return 2; };
    sounds.clear();
    flows_->SaveAndNotify(7, 0, false, 0, 0, Record());
    EXPECT_EQ(results_, std::vector<int>{2});
    EXPECT_EQ(sounds, Sounds{u"se003"});
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_TRUE(Box()->ok_only());
}

TEST_F(SystemFlowsTest, SlotsOutsideTheTablesNameNoSlot) {
    // The values -1 and 111 sit directly outside the accepted range of 0 to 110 and its gap-free
    // upper end, and the other two lie far off. Save and load both report 4 straight away.
    for (const std::int32_t slot : {-1, -100, 111, 5000}) {
        SCOPED_TRACE(slot);
        menu2::ResetSystemWindowsForTesting();
        results_.clear();
        flows_->SaveAndNotify(slot, 0, false, 0, 0, Record());
        flows_->LoadAndNotify(slot, 0, false, 0, 0, Record(), {});
        EXPECT_EQ(results_, (std::vector<int>{4, 4}));
    }
    // An id of 0 stands for no slot, so callers must check for it before using the id as a
    // command.
    EXPECT_EQ(SaveSlotCommandId(-1), 0);
    EXPECT_EQ(LoadSlotCommandId(111), 0);
}

TEST_F(SystemFlowsTest, QuestionTextsUseTheBuiltInFormatWhenTheConversionsDiffer) {
    // Slots count from zero but are shown from one: slot 4 becomes 5, and %03d prints it as 005. A
    // load format must have a number and then a string; the swapped order below, like a null
    // format, selects the built-in text.
    EXPECT_EQ(menu2::FormatLoadQuestion(u"%03d [%s]", 4, u"T"), u"005 [T]");
    EXPECT_EQ(menu2::FormatLoadQuestion(u"%s %d", 4, u"T"),
              u"+005 \"T\"\r\n+Loading data.\r\n+Is that okay?");
    EXPECT_EQ(menu2::FormatLoadQuestion(nullptr, 0, u""),
              u"+001 \"\"\r\n+Loading data.\r\n+Is that okay?");
    // An overwrite format needs string, number, string, and an escaped %% does not count as a
    // conversion. Slot 1 is shown as 2. With the number missing, as in the next check, the
    // built-in text is used.
    EXPECT_EQ(menu2::FormatOverwriteQuestion(u"%s|%d|%s|100%%", u"G", 1, u"S"), u"G|2|S|100%");
    EXPECT_EQ(menu2::FormatOverwriteQuestion(u"%s %s", u"G", 1, u"S").substr(0, 5), u"+\"G\"\r");
    // At 5000 characters the title is longer than either limit, so the sizes below are the caps
    // themselves: 4096 for the overwrite question and 1024 for the load question.
    const std::u16string longTitle(5000, u'x');
    EXPECT_EQ(menu2::FormatOverwriteQuestion(nullptr, longTitle, 1, u"").size(), 4096u);
    EXPECT_EQ(menu2::FormatLoadQuestion(nullptr, 1, longTitle).size(), 1024u);
}

TEST_F(SystemFlowsTest, QuitAndReturnQuestions) {
    EXPECT_TRUE(flows_->AskQuit());
    // A second request while the box is open is refused and stays silent, which is why pre_quit
    // appears once in the voices.
    EXPECT_FALSE(flows_->AskQuit());
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_TRUE(menu2::IsQuitBoxOpen());
    EXPECT_FALSE(shell_.close_enabled);
    EXPECT_EQ(shell_.voices, Voices{"pre_quit"});
    // Declining has to give the Close item back, since opening the box disabled it. Nothing is
    // posted, so the program keeps running.
    Box()->answer(7);
    EXPECT_TRUE(shell_.close_enabled);
    EXPECT_TRUE(shell_.posts.empty());
    EXPECT_FALSE(menu2::IsQuitBoxOpen());

    EXPECT_TRUE(flows_->AskReturnToTitle());
    Box()->answer(6);
    EXPECT_EQ(shell_.restarts, 1);

    // A quit box closed unanswered gives the Close item back as well.
    EXPECT_TRUE(flows_->AskQuit());
    EXPECT_FALSE(shell_.close_enabled);
    flows_->CloseAllSystemWindows();
    EXPECT_TRUE(menu2::system_window_stack().empty());
    EXPECT_TRUE(shell_.close_enabled);
    EXPECT_TRUE(shell_.posts.empty());
}

TEST_F(SystemFlowsTest, SaveAndLoadWindowsAndTheSystemMenu) {
    // A script-opened window blocks both opens; a camp-opened one does not.
    EXPECT_TRUE(flows_->OpenSaveMenu(false, true));
    EXPECT_TRUE(orders.back().modal);
    EXPECT_TRUE(orders.back().mode_tabs);
    EXPECT_EQ(orders.back().start_page, -1);
    EXPECT_TRUE(flows_->OpenLoadMenu(false));
    EXPECT_FALSE(flows_->CanOpenSystemMenu());
    EXPECT_TRUE(flows_->OpenSaveMenu(true, false));
    EXPECT_FALSE(flows_->OpenSaveMenu(false, false));
    EXPECT_FALSE(flows_->OpenLoadMenu(true));
    // Three opens succeeded and two were refused; the refused ones never reached the factory.
    EXPECT_EQ(orders.size(), 3u);
    EXPECT_FALSE(flows_->CanOpenSystemMenu());
    flows_->CloseAllSystemWindows();
    EXPECT_TRUE(menu2::system_window_stack().empty());

    EXPECT_TRUE(flows_->CanOpenSystemMenu());
    EXPECT_TRUE(flows_->ToggleSystemMenu());
    EXPECT_TRUE(menu2::IsSystemMenuOpen());
    // The menu's own presence does not count against it, unlike a save or load window. The toggle
    // needs this in order to close the menu again.
    EXPECT_TRUE(flows_->CanOpenSystemMenu());
    EXPECT_TRUE(flows_->ToggleSystemMenu());  // closes
    EXPECT_FALSE(menu2::IsSystemMenuOpen());

    bool disabled = true;
    flows_->system_menu_disabled = [&] { return disabled; };
    EXPECT_FALSE(flows_->CanOpenSystemMenu());
    EXPECT_FALSE(flows_->ToggleSystemMenu());
}

// The menu asks the disguise itself, which knows the display mode's type.
TEST_F(SystemFlowsTest, DisguiseAvailabilityIsTheDisguisesAnswer) {
    class Kit final : public DisguisePort {
    public:
        // Switched on halfway through the test to show that the port is asked at each call and its
        // first answer is not kept.
        bool available = false;
        bool Available() override { return available; }
        std::intptr_t SeeMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) override {
            return 1;
        }
        void Toggle() override {}
        int AskExit() override { return 0; }
        int Filter(int show_command) override { return show_command; }
    } disguise;
    EXPECT_FALSE(flows_->IsDisguiseAvailable()) << "no disguise: never available";
    // Declared after the disguise, so it is destroyed first and the port is uninstalled while the
    // object still exists.
    PortInstallation<DisguisePort> installed(disguise);
    EXPECT_FALSE(flows_->IsDisguiseAvailable());
    disguise.available = true;
    EXPECT_TRUE(flows_->IsDisguiseAvailable());
}

}  // namespace
