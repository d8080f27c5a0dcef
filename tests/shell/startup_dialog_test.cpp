// The start-up dialog over stand-in hosts: the Start button and the
// archives, the tabs and the web-view environment, Start without a
// windowed mode, the ways it ends, the manual and the key tool, and the
// data folder of the environment.

#include "shell/startup_dialog.h"

#include <fstream>

#include "base/log.h"
#include "platform/window.h"
#include "startup_dialog_fixture.h"

namespace startup_dialog_test {

using namespace startup_dialog_testing;
using Mode = web_fakes::FakeProvider::Mode;

// The helpers query the live dialog, so call them from steps inside Run; after it returns the
// controls are gone and the values must have been saved.
class StartupDialog : public StartupDialogTest {
protected:
    bool StartEnabled() { return System().is_enabled(Item(shell::kStartButton)); }
    std::u16string StartText() { return System().text(Item(shell::kStartButton)); }
    int TabCount() { return System().tab_count(Tabs()); }
};

TEST_F(StartupDialog, StartWaitsForTheLastArchiveAndThenReadsStartTheGame) {
    // Manual reset keeps the event set however often it is checked; an automatic one would be used
    // up by the first successful wait.
    archives_.push_back(std::make_unique<platform::event>(platform::event::mode::manual_reset));
    archives_.push_back(std::make_unique<platform::event>(platform::event::mode::manual_reset));
    std::vector<std::pair<bool, std::u16string>> seen;
    const auto look = [&] { seen.emplace_back(StartEnabled(), StartText()); };
    // Looks three times: with no archive loaded, with one, and with both. The 250 ms give the
    // dialog time to notice the first event, so a button enabled too early would be caught.
    Run({Act(look), Act([&] { archives_[0]->set(); }), When(After(250), look),
         Act([&] { archives_[1]->set(); }), When([&] { return StartEnabled(); }, look)});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(false, std::u16string(u"Loading Data...")));
    EXPECT_EQ(seen[1], std::make_pair(false, std::u16string(u"Loading Data...")))
        << "one archive is still loading";
    EXPECT_EQ(seen[2], std::make_pair(true, std::u16string(u"Start the Game")));
    EXPECT_EQ(display_loads_, 1) << "the display settings are loaded as the dialog opens";
}

TEST_F(StartupDialog, WithoutArchivesStartIsUsableAtTheFirstTick) {
    // Taken before Run, so the measured time also includes creating the dialog.
    const auto opened = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration took{};
    Run({When([&] { return StartEnabled(); },
              [&] { took = std::chrono::steady_clock::now() - opened; })});
    EXPECT_LT(took, std::chrono::seconds(2));
}

// One way for the provider to behave and what the dialog must show and log for it.
struct SettleCase {
    Mode mode;
    std::int32_t page;  // the Notice tab's template
    bool logged;        // "WebView2: Error(...)"
};

class EnvironmentSettles : public StartupDialog,
                           public ::testing::WithParamInterface<SettleCase> {};

TEST_P(EnvironmentSettles, TheTabsComeOnceTheEnvironmentIsSettled) {
    const SettleCase c = GetParam();
    provider_.mode = c.mode;
    int tabs = -1;
    std::int32_t page = 0;
    // Tabs and page are read inside the step, since neither can be asked once Run has returned.
    Run({When([&] { return TabCount() == 2; },
              [&] {
                  tabs = TabCount();
                  page = PageNumber();
              })});
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(page, c.page);
    // Checked in both directions: the line must also be absent where logged is false.
    EXPECT_EQ(LogHas(u"WebView2: Error(0x80070002)"), c.logged);
    // One opening asks for one environment. The assertion also guards the index below.
    ASSERT_EQ(provider_.folders.size(), 1u);
    EXPECT_TRUE(provider_.folders[0].ends_with(u"/VelmarchWorks/Common"));
    EXPECT_EQ(state_.slot.state(), shell::WebEnvironmentSlot::State::empty)
        << "the dialog empties the slot as it goes";
}

// With an environment the Notice tab uses page 236, without one page 145. The two failing modes
// look alike on screen and differ in the log: the line is expected where the call itself fails,
// not where failure comes as the answer.
INSTANTIATE_TEST_SUITE_P(Providers, EnvironmentSettles,
                         ::testing::Values(SettleCase{Mode::success, 236, false},
                                           SettleCase{Mode::failure, 145, false},
                                           SettleCase{Mode::failed_call, 145, true}));

TEST_F(StartupDialog, WithoutAnAnswerNoTabsAppear) {
    provider_.mode = Mode::no_answer;
    // Starts at -1 so that a step that never ran cannot pass for a dialog with zero tabs.
    int tabs = -1;
    Run({When(After(300), [&] { tabs = TabCount(); })});
    EXPECT_EQ(tabs, 0);
}

// Three openings share state_: one answered while open, one answered after closing, and one that
// finds that late answer.
TEST_F(StartupDialog, ALateAnswerBuildsTheTabsWhileOpenAndOnlyFillsTheSlotOnceClosed) {
    provider_.mode = Mode::no_answer;
    std::int32_t page = 0;
    // Calls the completion the provider kept, from a step, so the answer arrives while the
    // dialog's message loop is running.
    Run({When(After(100), [&] { provider_.pending(S_OK, provider_.environment); }),
         When([&] { return TabCount() == 2; }, [&] { page = PageNumber(); })});
    EXPECT_EQ(page, 236);

    // Closed before the answer: the answer only fills the slot.
    Run({Act([&] { Key("Escape"); })});
    // The first dialog emptied the slot as it closed, so the second had to ask again. Checked
    // before the call because an empty callback cannot be called.
    ASSERT_TRUE(provider_.pending);
    provider_.pending(S_OK, provider_.environment);
    int settled = 0;
    platform::window::message m;
    // Drains the queue and counts the settled messages. With the dialog gone there is no window
    // left to tell, so none may have been posted.
    while (platform::window::peek_message(&m, true))
        settled += m.id == shell::kEnvironmentSettled ? 1 : 0;
    EXPECT_EQ(settled, 0);
    EXPECT_EQ(state_.slot.state(), shell::WebEnvironmentSlot::State::ready);

    // The next opening finds it ready and asks for none.
    const std::size_t asked = provider_.folders.size();
    page = 0;
    Run({When([&] { return TabCount() == 2; }, [&] { page = PageNumber(); })});
    EXPECT_EQ(page, 236);
    // The count was taken before the third opening, so equality means the environment came from
    // the slot.
    EXPECT_EQ(provider_.folders.size(), asked);
}

TEST_F(StartupDialog, StartWithoutAWindowedModeAsksOnTheSettingsTab) {
    modes_empty_ = true;
    // Must be set before Run, because the box is asked from within the first step.
    platform::window::script_message_box_answers({IDNO});
    int tab = -1;
    std::int32_t page = 0;
    testing::internal::CaptureStderr();
    // The command is sent, not posted, so it has been handled, question included, by the time the
    // second step reads the tab and page.
    const std::intptr_t first =
        Run({When([&] { return TabCount() == 2 && StartEnabled(); },
                  [&] { System().send_message(Dialog(), WM_COMMAND, shell::kStartButton, 0); }),
             Act([&] {
                 tab = System().tab_selection(Tabs());
                 page = PageNumber();
             })});
    const std::string said = testing::internal::GetCapturedStderr();
    // The 0 comes from the script's closing step, which finds the dialog still running.
    EXPECT_EQ(first, 0) << "No keeps the dialog open";
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(page, 146);
    EXPECT_NE(said.find("No compatible resolution available."), std::string::npos) << said;
    // IDNO has the value 7, so this shows that the scripted answer was the one given.
    EXPECT_NE(said.find("-> 7"), std::string::npos) << said;

    platform::window::script_message_box_answers({IDYES});
    // Yes starts without a windowed mode and gives the same end code as an ordinary Start.
    EXPECT_EQ(
        Run({When([&] { return StartEnabled(); },
                  [&] { System().send_message(Dialog(), WM_COMMAND, shell::kStartButton, 0); })}),
        1);
}

TEST_F(StartupDialog, StartWithWindowedModesEndsWithOne) {
    // modes_empty_ is false by default, so no question comes up, and the Return key alone must
    // press Start.
    EXPECT_EQ(Run({When([&] { return StartEnabled(); }, [&] { Key("Return"); })}), 1);
}

TEST_F(StartupDialog, EscapeAndTheCloseBoxEndWithTwo) {
    EXPECT_EQ(Run({When([&] { return TabCount() == 2; }, [&] { Key("Escape"); })}), 2);
    EXPECT_EQ(Run({Act([&] { System().post_message(Dialog(), WM_CLOSE, 0, 0); })}), 2);
    // Both modal runs must have given back their refresh timers.
    EXPECT_EQ(shell_->ModalRefreshTimerCount(), 0u);
}

TEST_F(StartupDialog, TheManualLinkIsHiddenAndOpensTheManual) {
    // Starts as true so that the check below fails if the step never runs.
    bool shown = true;
    Run({Act([&] {
        shown = System().is_visible(Item(shell::kManualLink));
        // A hidden link cannot be clicked, so the notification is built by hand. Its address
        // travels in the message's last argument, and a local is enough because send_message
        // returns after the handling.
        dlg::notify_header click{Item(shell::kManualLink), shell::kManualLink, NM_CLICK};
        System().send_message(Dialog(), WM_NOTIFY, shell::kManualLink,
                              reinterpret_cast<std::intptr_t>(&click));
    })});
    EXPECT_FALSE(shown);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], u"/games/orbelle/doc/manual.pdf");
}

TEST_F(StartupDialog, TheKeyToolStartsWithTheWindowNumberAndIsLetGoAtTheEnd) {
    std::intptr_t number = 0;
    Run({Act([&] {
        // Read while the dialog is open; afterwards the lookup gives null.
        number = reinterpret_cast<std::intptr_t>(Dialog());
        System().send_message(Dialog(), WM_COMMAND, shell::kKeyToolButton, 0);
    })});
    ASSERT_EQ(launcher_.command_lines.size(), 1u);
    // The tool receives its quoted path, a space and the window handle cut to a signed 32-bit
    // decimal number.
    const std::string expected =
        "\"/games/orbelle/padconfig\" " + std::to_string(static_cast<std::int32_t>(number));
    EXPECT_EQ(launcher_.command_lines[0], std::u16string(expected.begin(), expected.end()));
    // 101 is the first number FakeLauncher gives out. exited is still false here, so this close
    // comes from the dialog ending and not from the tool.
    EXPECT_EQ(launcher_.closed, std::vector<std::int64_t>{101}) << "closed with the dialog";

    // A tool that ends is let go at the next tick.
    launcher_.exited = true;
    // The second start gets 102. Waiting for the second close inside Run shows that it happens
    // while the dialog is still open.
    Run({Act([&] { System().send_message(Dialog(), WM_COMMAND, shell::kKeyToolButton, 0); }),
         When([&] { return launcher_.closed.size() == 2; }, [] {})});
    EXPECT_EQ(launcher_.closed.back(), 102);
}

TEST_F(StartupDialog, AMissingKeyToolSaysSo) {
    // Start now returns false, which stands for a program that cannot be started.
    launcher_.start_ok = false;
    testing::internal::CaptureStderr();
    Run({Act([&] { System().send_message(Dialog(), WM_COMMAND, shell::kKeyToolButton, 0); })});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Key customization could not be started."), std::string::npos) << said;
}

TEST_F(StartupDialog, ADpiChangeReachesThePage) {
    design_ = shell::PageSize{1280, 720};
    std::size_t zooms = 0;
    Run({When([&] { return TabCount() == 2; },
              [&] {
                  // Building the page may already have set a zoom, so the number so far is the
                  // baseline and later growth is what counts.
                  zooms = provider_.environment->controller->zooms.size();
                  // The message carries the horizontal DPI in the low word and the vertical one in
                  // the high word, here 96 for both.
                  System().send_message(Dialog(), WM_DPICHANGED, 96u << 16 | 96u, 0);
              }),
         When([&] { return provider_.environment->controller->zooms.size() > zooms; }, [] {})});
    EXPECT_GT(provider_.environment->controller->zooms.size(), zooms);
}

// --- The data folder --------------------------------------------------------------------------

TEST(WebDataFolder, IsMadeWithItsParents) {
    testing_support::temp_dir dir;
    // Neither a nor b exists yet, so the whole chain has to be created.
    const std::filesystem::path base = dir.path() / "a" / "b" / "Common";
    EXPECT_EQ(shell::PrepareWebDataFolder(base), base);
    EXPECT_TRUE(std::filesystem::is_directory(base));
}

TEST(WebDataFolder, AFileInTheWayGivesANumberedFolder) {
    testing_support::temp_dir dir;
    const std::filesystem::path base = dir.path() / "Common";
    // The unnamed stream is closed at the end of the statement, so the file is in place before the
    // folder is asked for.
    std::ofstream(base) << "x";
    EXPECT_EQ(shell::PrepareWebDataFolder(base), dir.path() / "Common_1");
    // An existing Common_1 that is a folder is used again; a second call does not move on to
    // Common_2.
    EXPECT_EQ(shell::PrepareWebDataFolder(base), dir.path() / "Common_1") << "found again";
}

TEST(WebDataFolder, GivesUpAfterAThousandNames) {
    testing_support::temp_dir dir;
    const std::filesystem::path base = dir.path() / "Common";
    std::ofstream(base) << "x";
    // Files take the plain name and each numbered one up to the limit, leaving no candidate that
    // could be a folder.
    for (unsigned i = 1; i <= shell::kDataFolderTries; ++i)
        std::ofstream(dir.path() / ("Common_" + std::to_string(i))) << "x";
    EXPECT_TRUE(shell::PrepareWebDataFolder(base).empty());
    // Nor may a folder appear under a number past the limit.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Common_1001"));
}

TEST_F(StartupDialog, AnUnusableDataFolderFailsTheCreationAndIsLogged) {
    // An ofstream does not create folders, and SetUp left base_ as a mere path, so the parent must
    // be made first.
    std::filesystem::create_directories(base_.parent_path());
    std::ofstream(base_) << "x";
    for (unsigned i = 1; i <= shell::kDataFolderTries; ++i)
        std::ofstream(base_.string() + "_" + std::to_string(i)) << "x";
    std::int32_t page = 0;
    Run({When([&] { return TabCount() == 2; }, [&] { page = PageNumber(); })});
    EXPECT_EQ(page, 145);
    // Without a folder the provider is not asked at all, yet the tabs still come, with the same
    // page 145 as for a failed environment.
    EXPECT_TRUE(provider_.folders.empty());
    EXPECT_TRUE(LogHas(u"WebView2: Error(0x80004005)"));
}

}  // namespace startup_dialog_test
