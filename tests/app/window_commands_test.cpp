/*
 * Sends menu commands and private messages to the main window and checks which neighbour they
 * reach. The fixture's helpers deliver a command or message, Queued hands back the ids waiting in
 * the queue, and the fakes in neighbours_ record calls and supply answers. Tests set shell flags,
 * settings or fake answers first, then send commands, then compare the records, so the order of
 * commands within a test matters. Links and folders that would be opened are collected in opened_.
 * The last test leaves the window aside and works on sound buffers directly.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/web_links.h"
#include "app/window_menu.h"
#include "base/files/file_kinds.h"
#include "device/sound/direct_sound.h"
#include "device/sound/ds_sound.h"
#include "platform/timer_queue.h"
#include "platform/win32_input.h"
#include "window_proc_fixture.h"

namespace {

using window_testing::FakeSystemMenu;
using window_testing::MainWindowTest;

using MainCommands = MainWindowTest;

TEST_F(MainCommands, SaveAndLoadGoToTheSystemMenuBySlotAndNotification) {
    Command(kCmdQuickLoad);
    Command(kCmdQuickSave);
    Command(40205, kSlotNotifySave);
    Command(40205, kSlotNotifyLoad);
    Command(40412);
    Command(kCmdReturnToTitle);
    using Call = FakeSystemMenu::SlotCall;
    // The second number is the direction: 1 loads, -1 saves, and 0 means the command came without
    // a notification that decides it. So 40205 appears twice, once for each notification.
    EXPECT_EQ(neighbours_.system_menu.slot_calls,
              (std::vector<Call>{{40200, 1}, {40400, -1}, {40205, -1}, {40205, 1}, {40412, 0}}));
    EXPECT_EQ(neighbours_.system_menu.title_requests, 1);
}

TEST_F(MainCommands, TheDisguiseIgnoresTheCommandsThatNeedNoDisguise) {
    // Setting up directly is enough, because the shell's disguise hook reads this field at every
    // call.
    neighbours_.disguise.up = true;
    for (std::uint16_t id : {kCmdQuickLoad, kCmdQuickSave, kCmdReturnToTitle, kCmdToggleOverlay,
                             kCmdFastForward, kCmdAutoFeed, kCmdReRead, kCmdSystemMenu,
                             kCmdAboutVersion, kCmdSettings, kCmdOptionsFirst}) {
        Command(id);
    }
    EXPECT_TRUE(neighbours_.system_menu.slot_calls.empty());
    EXPECT_EQ(neighbours_.system_menu.title_requests, 0);
    EXPECT_EQ(Shell.OverlayFlag, 0);
    EXPECT_EQ(neighbours_.scenario.fast_forward_toggles, 0);
    EXPECT_EQ(neighbours_.scenario.auto_feed_toggles, 0);
    EXPECT_EQ(neighbours_.scenario.backlog_opens, 0);
    EXPECT_EQ(neighbours_.system_menu.toggles, 0);
    EXPECT_TRUE(neighbours_.dialogs.opened.empty());
    // Restore takes the disguise down and lets time run.
    Shell.TimeStopFlag = 1;
    Command(kCmdRestore);
    EXPECT_FALSE(neighbours_.disguise.up);
    EXPECT_EQ(Shell.TimeStopFlag, 0);
    // The disguise is already down, so this second Restore must not toggle it up again. The count
    // stays at 1.
    Command(kCmdRestore);
    EXPECT_EQ(neighbours_.disguise.toggles, 1) << "Restore only while it is up";
}

TEST_F(MainCommands, ModesBacklogOverlayDialogsAndRestartReachTheirOwners) {
    Command(kCmdToggleOverlay);
    EXPECT_EQ(Shell.OverlayFlag, 1);
    Command(kCmdFastForward);
    Command(kCmdAutoFeed);
    Command(kCmdReRead);
    Command(kCmdRestartScript);
    Command(kCmdAboutVersion);
    Command(kCmdOptionsFirst + 2);
    Command(kCmdSettingsPage);
    EXPECT_EQ(neighbours_.scenario.fast_forward_toggles, 1);
    EXPECT_EQ(neighbours_.scenario.auto_feed_toggles, 1);
    EXPECT_EQ(neighbours_.scenario.backlog_opens, 1);
    EXPECT_EQ(neighbours_.scenario.restarts, 1);
    EXPECT_EQ(neighbours_.dialogs.opened,
              (std::vector<std::u16string>{u"128", u"options", u"options"}));
    // The options sheet receives the command id itself and picks its page from that, so both ids
    // must arrive unchanged.
    EXPECT_EQ(neighbours_.dialogs.option_pages,
              (std::vector<std::uint16_t>{kCmdOptionsFirst + 2, kCmdSettingsPage}));
    // Every dialog opened above must have lowered the count again.
    EXPECT_EQ(Shell.DialogCount, 0);
}

TEST_F(MainCommands, TheSystemMenuSoundSaysWhetherItOpened) {
    neighbours_.system_menu.opens = true;
    Command(kCmdSystemMenu);
    neighbours_.system_menu.opens = false;
    Command(kCmdSystemMenu);
    // Sets bit 7, which FakeScenario reports as system flag 7. The command then stops before the
    // menu is asked: three commands give two toggles and two sounds, se001 for opened and se003
    // for refused.
    neighbours_.scenario.flags = 1u << 7;  // the scenario forbids it
    Command(kCmdSystemMenu);
    EXPECT_EQ(neighbours_.system_menu.toggles, 2);
    EXPECT_EQ(neighbours_.sounds, (std::vector<std::u16string>{u"se001", u"se003"}));
}

TEST_F(MainCommands, TheDisguiseTogglesOnlyWhenAvailable) {
    neighbours_.disguise.available = false;
    Command(kCmdDisguise);
    EXPECT_EQ(neighbours_.disguise.toggles, 0);
    neighbours_.disguise.available = true;
    Command(kCmdDisguise);
    EXPECT_TRUE(neighbours_.disguise.up);
    // The fake disguise does not stop time, so the flag is raised by hand to see that ending the
    // disguise clears it.
    Shell.TimeStopFlag = 1;
    Command(kCmdDisguise);
    EXPECT_FALSE(neighbours_.disguise.up);
    EXPECT_EQ(Shell.TimeStopFlag, 0) << "time runs again when it has ended";
}

TEST_F(MainCommands, PngIsTheDefaultAndIsStoredOnlyOverAnotherStoredFormat) {
    Command(kCmdCapturePng);
    EXPECT_EQ(Settings.CaptureFormat, 3);
    // Format 3 is already the default, so choosing it with nothing stored writes no value. JPEG is
    // stored as 1 and BMP as 0.
    EXPECT_FALSE(RegValueExists(u"main", u"CaptureFormat"));
    Command(kCmdCaptureJpeg);
    EXPECT_EQ(Settings.CaptureFormat, 1);
    EXPECT_EQ(Stored(u"CaptureFormat"), 1);
    Command(kCmdCaptureBmp);
    EXPECT_EQ(Stored(u"CaptureFormat"), 0);
    // Once a format is stored, going back to PNG must not leave the old one.
    Command(kCmdCapturePng);
    EXPECT_EQ(Stored(u"CaptureFormat"), 3);
}

// Switching on is written only when a value is already stored. The steps are 0 to 1 with nothing
// written, 1 to 0 stored as 0, then 0 to 1 stored as 1 because the old 0 would otherwise win at
// the next start.
TEST_F(MainCommands, TheBattleTextToggleStaysAbsentWhenSwitchedBackOnUnstored) {
    Settings.BtlTextVisible = 0;  // as read from nothing stored
    Command(kCmdToggleBattleText);
    EXPECT_EQ(Settings.BtlTextVisible, 1);
    EXPECT_FALSE(RegValueExists(u"main", u"BtlTextVisible"));
    Command(kCmdToggleBattleText);
    EXPECT_EQ(Stored(u"BtlTextVisible"), 0);
    Command(kCmdToggleBattleText);
    EXPECT_EQ(Stored(u"BtlTextVisible"), 1);
    int changed = 0;
    for (std::uint32_t id : Queued())
        changed += id == WM_SETTINGS_CHANGED ? 1 : 0;
    // Each of the three toggles announces the change, including the first one that stored nothing.
    EXPECT_EQ(changed, 3);
}

TEST_F(MainCommands, SettingsWaitForEnterToBeReleased) {
    ASSERT_TRUE(platform::input::testing::push_key("Return", true, false, false, window_));
    // Taking the messages out of the queue is what brings the key state up to date. Without it the
    // command would not see Enter as held.
    Queued();  // the key state now holds Enter
    platform::window::post_message(window_, WM_KEYDOWN, VK_RETURN, 0);
    Command(kCmdSettings);
    EXPECT_TRUE(neighbours_.dialogs.opened.empty());
    const std::vector<std::uint32_t> queued = Queued();
    // While Enter is down the command posts itself again and opens nothing. The waiting key
    // message is removed as well, so the WM_COMMAND is the one entry left.
    EXPECT_EQ(queued, (std::vector<std::uint32_t>{WM_COMMAND})) << "key messages removed";
    ASSERT_TRUE(platform::input::testing::push_key("Return", false, false, false, window_));
    // The release also counts only once its message has been taken from the queue.
    Queued();
    Command(kCmdSettings);
    EXPECT_EQ(neighbours_.dialogs.option_pages, (std::vector<std::uint16_t>{kCmdSettings}));
}

TEST_F(MainCommands, ScreenshotsPlayTheShutterSound) {
    Command(kCmdSaveScreenshot);
    EXPECT_EQ(neighbours_.sounds, (std::vector<std::u16string>{u"se005"}));
}

using WebLinks = MainWindowTest;

TEST_F(WebLinks, WindowedLinksOpenTheirAddress) {
    Command(kCmdOfficialSite);
    Command(41088);
    std::u16string official;
    std::u16string last;
    ASSERT_TRUE(GetWebLinkUrl(kCmdOfficialSite, &official));
    ASSERT_TRUE(GetWebLinkUrl(41088, &last));
    // The expected addresses come from the same lookup the command uses, so the test checks the
    // routing and the order, not the text of the links.
    EXPECT_EQ(opened_, (std::vector<std::u16string>{official, last}));
}

TEST_F(WebLinks, InFullscreenNoOpensNothingAndStaysFullscreen) {
    // 0 means fullscreen. A link asks first there, and the scripted No must leave both the screen
    // mode and opened_ untouched.
    Shell.WindowedFlag = 0;
    platform::window::script_message_box_answers({IDNO});
    Command(kCmdOfficialSite);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(Shell.WindowedFlag, 0);
    neighbours_.disguise.up = true;
    Shell.WindowedFlag = 1;
    Command(kCmdOfficialSite);
    EXPECT_TRUE(opened_.empty()) << "nothing opens under the disguise";
}

TEST_F(WebLinks, ScriptKindsOpenTheTableAndNothingOutsideIt) {
    // Kind 0 opens the address it is given. Kinds 1 to 13 ignore that argument and stand for table
    // entries, with 1 leading to command 41021 and 13 to 41088.
    EXPECT_TRUE(OpenWebLink(0, u"https://example.invalid/x"));
    EXPECT_TRUE(OpenWebLink(1, u""));
    EXPECT_TRUE(OpenWebLink(13, u""));
    EXPECT_FALSE(OpenWebLink(11, u"")) << "41086 has no address";
    EXPECT_FALSE(OpenWebLink(14, u""));
    EXPECT_FALSE(OpenWebLink(-1, u""));
    EXPECT_FALSE(OpenWebLink(0, u"")) << "an empty address opens nothing";
    std::u16string first;
    std::u16string last;
    ASSERT_TRUE(GetWebLinkUrl(41021, &first));
    ASSERT_TRUE(GetWebLinkUrl(41088, &last));
    // Three entries for seven calls: the four refused ones opened nothing.
    EXPECT_EQ(opened_, (std::vector<std::u16string>{u"https://example.invalid/x", first, last}));
    EXPECT_FALSE(GetWebLinkUrl(41030, nullptr));
}

TEST_F(WebLinks, TheManualIsTheDocumentOfTheProgramFolder) {
    // The manual's address is built from the program folder, so the file tables have to be set up
    // before the lookup.
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    std::u16string manual;
    ASSERT_TRUE(GetWebLinkUrl(kCmdManual, &manual));
    EXPECT_TRUE(manual.ends_with(u"/doc/manual.pdf")) << std::string(manual.begin(), manual.end());
    EXPECT_EQ(manual.find(u'\\'), std::u16string::npos) << "a native path";
}

TEST_F(WebLinks, AFailedOpenIsReported) {
    // As with ShellExecute, a result above 32 means success, so 31 counts as a failed open.
    platform::testing::set_shell_open([](const std::u16string&) { return 31; });
    EXPECT_FALSE(OpenWebLink(1, u""));
}

}  // namespace

namespace {

using MainCommandsMore = window_testing::MainWindowTest;

TEST_F(MainCommandsMore, AShotThatWasNotSavedIsNotUploaded) {
    // The recording device keeps no pixels: the shot fails.
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    Settings.ConnectNetwork = 1;
    neighbours_.scenario.flags = 1u << 13;
    Command(kCmdSaveAndUploadScreenshot);
    // An upload would have been noted here as 142. The shutter sound is still played, so it does
    // not depend on the shot being saved.
    EXPECT_TRUE(neighbours_.dialogs.opened.empty());
    EXPECT_EQ(neighbours_.sounds, (std::vector<std::u16string>{u"se005"}));
}

TEST_F(MainCommandsMore, TheImageFolderIsMadeAndOpenedButFullscreenAsksFirst) {
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    Shell.WindowedFlag = 0;
    // One answer for two questions: the folder command uses it up, and the mail command gets the
    // default button.
    platform::window::script_message_box_answers({IDNO});
    Command(kCmdOpenImageFolder);
    Command(kCmdSupportMail);  // the same question, answered by the default: No
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(neighbours_.dialogs.opened.empty());
    Shell.WindowedFlag = 1;
    Command(kCmdOpenImageFolder);
    // Both fullscreen attempts left opened_ empty, so the single entry belongs to the windowed
    // one. The assertion also guards the index below.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(opened_[0].ends_with(u"/ss")) << std::string(opened_[0].begin(), opened_[0].end());
    // The folder must exist on disk by the time it is opened.
    EXPECT_TRUE(std::filesystem::is_directory(std::u16string_view(opened_[0])));
    Command(kCmdSupportMail);
    EXPECT_EQ(neighbours_.dialogs.opened, (std::vector<std::u16string>{u"mail"}));
}

TEST_F(MainCommandsMore, SleepAndInputMethodMessages) {
    const auto start = std::chrono::steady_clock::now();
    // With a last parameter of 0 the whole time is slept in one go, whatever the window's state.
    Send(kMsgSleep, 30, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // In slices, it stops once the window is not in front.
    const auto sliced = std::chrono::steady_clock::now();
    Send(kMsgSleep, 5000, 1);
    // The limit lies well below the 5000 ms asked for, so staying under it proves an early stop
    // while leaving room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - sliced, std::chrono::milliseconds(4000));
    EXPECT_EQ(Send(kMsgImeOff), 1);
    // The notification does not switch the input method off itself but queues kMsgImeOff. The
    // message sent directly above is handled at once and leaves nothing in the queue.
    Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS);
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{kMsgImeOff}));
    EXPECT_EQ(Send(WM_DPICHANGED, 96u << 16), 1);
}

TEST(LoopingSounds, StopWhileTimeStandsStillAndLoopAgain) {
    // Static, so the queue outlives the sound device that is given it. Its clock stands at 0, so
    // no time passes for its timers.
    static platform::timer_queue queue([] { return std::uint64_t{0}; });
    ASSERT_EQ(DirectSound::InitializeOffline(queue), S_OK);
    // One channel at 44100 samples a second with 2 bytes each gives 88200 bytes a second. The 4410
    // samples below are 8820 bytes, a tenth of a second.
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
    const std::vector<std::int16_t> samples(4410, 1000);
    DSSound* looped = nullptr;
    DSSound* once = nullptr;
    ASSERT_EQ(DirectSound::CreateBuffer(&looped, 0, &format, samples.data(), 8820), S_OK);
    ASSERT_EQ(DirectSound::CreateBuffer(&once, 0, &format, samples.data(), 8820), S_OK);
    looped->Play(true);
    once->Play(false);
    PauseLoopingSounds(true);
    EXPECT_EQ(looped->GetStatus() & DSBSTATUS_PLAYING, 0u);
    EXPECT_NE(once->GetStatus() & DSBSTATUS_PLAYING, 0u) << "a sound played once goes on";
    // Resuming restores the loop flag too. A plain Play(false) would let the sound run out after
    // one pass.
    PauseLoopingSounds(false);
    EXPECT_EQ(looped->GetStatus() & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING),
              DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    looped->Stop();
    // The sound was stopped by its owner and not by a pause, so a further resume must leave it
    // silent.
    PauseLoopingSounds(false);
    EXPECT_EQ(looped->GetStatus() & DSBSTATUS_PLAYING, 0u) << "only the ones it stopped";
    // The buffers are released before the device that made them is shut down.
    looped->Release();
    once->Release();
    g_DirectSound->Shutdown();
}

}  // namespace
