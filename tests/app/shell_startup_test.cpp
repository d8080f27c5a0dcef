/*
 * Checks start-up from its single steps to whole runs of RunApplication without a visible window.
 * Tests replace the dialogs through ShellHooks and the message box answers through a script, then
 * judge a run by its exit code, the stored settings, the UTF-16 log and the recorded device calls.
 * SafetyQuit shows how far a run came: it is untouched if start-up stops early, 1 once the run is
 * under way, and 0 after a normal end. Hooks, ports, Settings and Shell are shared by the whole
 * program, so the fixtures must restore them.
 */
#include "app/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/display_settings.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/ports.h"
#include "base/store/registry.h"
#include "device/gfx/recording.h"
#include "platform/image.h"
#include "platform/path.h"
#include "platform/window.h"
#include "shell_fixture.h"
#include "support/lang_tree.h"
#include "support/utf16_log.h"

namespace {

// std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11. The
// weekday, day of the year and daylight flag stay zero.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(StartTimeLine, OffsetsKeepTheirSignAndMinutes) {
    const std::tm local = Time(2026, 12, 12, 9, 5, 7);
    const std::tm utc = Time(2026, 12, 12, 3, 35, 7);
    struct Case {
        long offset;
        const char16_t* expected;
    };
    // Offsets are in seconds east of UTC. In the last case the hour part of -1800 is zero and
    // carries no sign, so the minus has to come from the whole offset. For -12600 the division
    // leaves -3 hours and -30 minutes, and the minutes must print without a second sign.
    const Case cases[] = {
        {5 * 3600 + 1800, u"Start Time:      2026-12-12T09:05:07+05:30"},
        {-(3 * 3600 + 1800), u"Start Time:      2026-12-12T09:05:07-03:30"},
        {0, u"Start Time:      2026-12-12T09:05:07+00:00"},
        {-1800, u"Start Time:      2026-12-12T09:05:07-00:30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStartTimeLine(local, true, c.offset, utc), c.expected) << c.offset;
    // With false for the second argument the offset is not used: the line takes the UTC time and
    // ends in Z.
    EXPECT_EQ(FormatStartTimeLine(local, false, 0, utc), u"Start Time:      2026-12-12T03:35:07Z");
}

TEST(StartTimeLine, VersionLettersRunFromBlank) {
    EXPECT_EQ(VersionLetter(0), u' ');
    EXPECT_EQ(VersionLetter(1), u'a');
    EXPECT_EQ(VersionLetter(2), u'b');
    EXPECT_EQ(VersionLetter(26), u'z');
    // Numbers past 26 stay at z instead of running on into the characters after it.
    EXPECT_EQ(VersionLetter(300), u'z');
}

class StartupSteps : public ::testing::Test {
protected:
    void SetUp() override { Settings = DefaultShellSettings(); }
    // The hooks hold lambdas that capture locals of a test or the fixture itself, so they are
    // dropped here, before the fixture is destroyed. The empty list also removes message box
    // answers that a test left unused.
    void TearDown() override {
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        Settings = DefaultShellSettings();
        platform::window::script_message_box_answers({});
    }
    // Gives -1 when the value is absent, which lets a test tell "never written" from a stored 0. A
    // stored 0xFFFFFFFF would look the same, so the helper suits only values that cannot be -1.
    static std::int32_t Stored(const char16_t* name) {
        std::int32_t value = -1;
        std::uint32_t size = 0;
        if (!RegReadValue(u"main", name, &value, 4, &size))
            return -1;
        return value;
    }
};

// With a single language there is nothing to choose, so its number from the settings entry is
// stored straight away. The hook still returns a usable answer, and the flag is what shows that it
// was not called.
TEST_F(StartupSteps, OneLanguageIsStoredWithoutTheDialog) {
    lang_testing::LangTree tree;
    tree.WriteSettings("en-US", {{"1033", lang_testing::Entry("English", "en-US", 1033)}});
    tree.AddLanguageFolder("en-US");
    bool asked = false;
    ShellHooks().dialogs.choose_language.Set([&] {
        asked = true;
        return 0;
    });
    EXPECT_TRUE(SettleLanguage());
    EXPECT_FALSE(asked);
    EXPECT_EQ(Stored(u"Language"), 1033);
}

class LanguageChoice : public StartupSteps {
protected:
    // The base SetUp runs first so that Settings holds its defaults before the two languages are
    // laid out. The hook reads answer_ at the time of the call, so a test can change the answer
    // between calls without setting the hook again.
    void SetUp() override {
        StartupSteps::SetUp();
        tree_.WriteSettings("en-US", {{"1033", lang_testing::Entry("English", "en-US", 1033)}});
        tree_.WriteSettings("ja-JP", {{"1041", lang_testing::Entry("Japanese", "ja-JP", 1041)}});
        tree_.AddLanguageFolder("en-US");
        tree_.AddLanguageFolder("ja-JP");
        ShellHooks().dialogs.choose_language.Set([this] {
            ++asked_;
            return answer_;
        });
    }
    lang_testing::LangTree tree_;
    int asked_ = 0;
    int answer_ = 0;
};

TEST_F(LanguageChoice, AStoredLanguageInRangeSkipsTheDialog) {
    tree_.SetRegistryLanguage(1041);
    EXPECT_TRUE(SettleLanguage());
    EXPECT_EQ(asked_, 0);
}

TEST_F(LanguageChoice, LanguageZeroOrAboveTheRangeBringsTheDialogBack) {
    // 0 and 65536 lie just outside the range on either side, 65535 being the largest 16-bit value.
    // The count is reset for each one, so both must bring up the dialog on their own.
    for (std::uint32_t stored : {0u, 65536u}) {
        tree_.SetRegistryLanguage(stored);
        asked_ = 0;
        EXPECT_TRUE(SettleLanguage());
        EXPECT_EQ(asked_, 1) << stored;
    }
}

// Answer 2 cancels and ends start-up. Answer 1 asks for a relaunch: if that fails, this process
// carries on and the result is true; if it succeeds, the new process takes over and this one must
// end, so the result is false.
TEST_F(LanguageChoice, CancelEndsStartUpAndAFailedRelaunchWarnsAndGoesOn) {
    answer_ = 2;
    EXPECT_FALSE(SettleLanguage());
    answer_ = 1;
    ShellHooks().dialogs.relaunch.Set([] { return false; });
    EXPECT_TRUE(SettleLanguage());
    ShellHooks().dialogs.relaunch.Clear();
    ShellHooks().dialogs.relaunch.Set([] { return true; });
    EXPECT_FALSE(SettleLanguage());
}

TEST_F(StartupSteps, AbsentNetworkConsentAsksOnceAndAutoUpdateCopiesTheAnswer) {
    shell_testing::UserFolders folders;
    int checks = 0;
    ShellHooks().dialogs.check_update.Set([&] {
        ++checks;
        return false;
    });
    // No is stored as 0, and AutoUpdate, absent so far, takes the same 0. With both off the update
    // check is not called.
    platform::window::script_message_box_answers({IDNO});
    EXPECT_TRUE(SettleNetworkConsent());
    EXPECT_EQ(Stored(u"ConnectNetwork"), 0);
    EXPECT_EQ(Stored(u"AutoUpdate"), 0);
    EXPECT_EQ(checks, 0);
    // Asked only while absent.
    platform::window::script_message_box_answers({IDYES});
    // ConnectNetwork now exists, so the Yes waiting in the script is not asked for and the stored
    // 0 stays.
    EXPECT_TRUE(SettleNetworkConsent());
    EXPECT_EQ(Stored(u"ConnectNetwork"), 0);
}

TEST_F(StartupSteps, BothSwitchesOnRunTheUpdateCheck) {
    shell_testing::UserFolders folders;
    ShellHooks().dialogs.check_update.Set([] { return true; });
    platform::window::script_message_box_answers({IDYES});
    EXPECT_FALSE(SettleNetworkConsent()) << "an update that started ends start-up";
    EXPECT_EQ(Stored(u"ConnectNetwork"), 1);
    EXPECT_EQ(Stored(u"AutoUpdate"), 1);
}

// Whole runs of the program on the recording device, headless.
class HeadlessRun : public StartupSteps {
protected:
    // The recorder has to be in place before RunApplication creates its device. TearDown takes it
    // out again while recorder_ is still alive, since gtest runs TearDown before it destroys the
    // fixture and its members.
    void SetUp() override {
        StartupSteps::SetUp();
        gfx::UseEntryPoints(&recorder_);
        platform::set_program_folder(platform::from_native(program_.path().string()));
    }
    void TearDown() override {
        gfx::UseEntryPoints(nullptr);
        platform::set_program_folder(u"");
        ResetShellState();
        StartupSteps::TearDown();
    }
    std::filesystem::path LogFile() const {
        return folders_.dir().path() / "documents" / "VelmarchWorks" / "orbelle_4_trial" /
               "orbelle_4.log";
    }
    // Uses EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. If the log is missing or malformed the test is marked as failed but still gets
    // whatever lines could be read.
    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(LogFile());
        EXPECT_TRUE(log.exists);
        EXPECT_TRUE(log.valid) << log.problem;
        return testing_support::split_crlf_lines(log.text);
    }

    shell_testing::UserFolders folders_;
    testing_support::temp_dir program_;
    gfx::RecordingBackend recorder_;
};

TEST_F(HeadlessRun, RunsBlackFramesWithAnEmptyStackAndEndsCleanly) {
    LaunchOptions options;
    options.frame_limit = 4;
    EXPECT_EQ(RunApplication(options), 0);

    EXPECT_EQ(Stored(u"SafetyQuit"), 0);
    // Each frame presents once, so the limit of 4 shows up as exactly four calls. Clears are only
    // bounded from below, and the last one must be opaque black.
    EXPECT_EQ(recorder_.Calls("PresentEx").size(), 4u);
    const auto clears = recorder_.Calls("Clear");
    ASSERT_GE(clears.size(), 4u);
    EXPECT_EQ(clears.back().args[2], 0xFF000000u);
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_EQ(GetInterfaceFontRecord().logfont.lfHeight, 25);

    const auto lines = LogLines();
    const auto starts = [&](std::u16string_view prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::u16string& l) {
                   return l.starts_with(prefix);
               }) != lines.end();
    };
    // A line that is not found gives lines.size(), the largest possible index. The chain of strict
    // comparisons below, closed by the check against the size, therefore proves that all four
    // sections exist as well as their order.
    const auto index = [&](std::u16string_view line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_TRUE(starts(u"Product:         "));
    EXPECT_TRUE(starts(u"Start Time:      "));
    EXPECT_TRUE(starts(u"Execute Path:    "));
    EXPECT_TRUE(starts(u"Write Path:      "));
    EXPECT_TRUE(starts(u"Log Path:        "));
    EXPECT_TRUE(starts(u"Locale           "));
    // The sections in start-up order.
    const auto information = index(u"[Information]");
    const auto sound = index(u"[DirectSound]");
    const auto direct3d = index(u"[Direct3D]");
    const auto input = index(u"[Input]");
    EXPECT_LT(information, sound);
    EXPECT_LT(sound, direct3d);
    EXPECT_LT(direct3d, input);
    EXPECT_LT(input, static_cast<std::ptrdiff_t>(lines.size()));
}

TEST_F(HeadlessRun, TheFieldObjectReductionsAreReadBesideTheShaderSwitch) {
    // Both fields must be 0 before the run, or the values checked at the end would not show that
    // the run read them from the store.
    EXPECT_EQ(Settings.CharReduce, 0);
    EXPECT_EQ(Settings.FieldReduce, 0);
    RegWriteDword(1, u"main", u"CharReduce");
    RegWriteDword(2, u"main", u"FieldReduce");
    LaunchOptions options;
    options.frame_limit = 1;
    EXPECT_EQ(RunApplication(options), 0);
    EXPECT_EQ(Settings.CharReduce, 1);
    EXPECT_EQ(Settings.FieldReduce, 2);
}

TEST_F(HeadlessRun, AChosenPadIsTakenFromTheStoredIdentity) {
    // The identity is 2 in both cases. Only with a PadState of 1 does it reach the log; with 0 the
    // index falls back to 0.
    const struct {
        std::uint32_t state;
        std::uint32_t identity;
        const char16_t* line;
    } cases[] = {{1, 2, u"  User index: 2"}, {0, 2, u"  User index: 0"}};
    for (const auto& c : cases) {
        RegWriteDword(c.state, u"main", u"PadState");
        RegWriteDword(c.identity, u"main", u"PadIdentity");
        LaunchOptions options;
        options.frame_limit = 1;
        EXPECT_EQ(RunApplication(options), 0);
        const auto lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.state;
        // Each run stands for a process of its own, whose start fills the hooks afresh.
        ResetShellState();
        ShellHooks() = ShellHookSet{};
    }
}

TEST_F(HeadlessRun, TheReportNamesWhatRunsAndShowsPathsAsTheShellDoes) {
    LaunchOptions options;
    options.frame_limit = 1;
    EXPECT_EQ(RunApplication(options), 0);
    const auto lines = LogLines();
    // Gives the text after the key, or an empty string when no line starts with it. An empty value
    // would pass the backslash check below, so the loop tests for emptiness first.
    const auto line = [&](std::u16string_view key) {
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::u16string& l) { return l.starts_with(key); });
        return it == lines.end() ? std::u16string() : it->substr(key.size());
    };
    const std::string game =
        (folders_.dir().path() / "documents" / "VelmarchWorks" / "orbelle_4_trial").string();
    // The write path ends with a slash, and the log path is the same folder followed by the file
    // name.
    EXPECT_EQ(platform::to_native(line(u"Write Path:      ")), game + "/");
    EXPECT_EQ(platform::to_native(line(u"Log Path:        ")), game + "/orbelle_4.log");
    for (const char16_t* key : {u"Execute Path:    ", u"Write Path:      ", u"Log Path:        "}) {
        const std::u16string value = line(key);
        EXPECT_FALSE(value.empty()) << platform::to_native(key);
        EXPECT_EQ(value.find(u'\\'), std::u16string::npos) << platform::to_native(value);
    }
    EXPECT_EQ(line(u"Backend: "), u"Recording");
    EXPECT_EQ(line(u"Mouse: "), u"SDL2");
    EXPECT_EQ(line(u"Keyboard: "), u"SDL2");
}

TEST_F(HeadlessRun, StartUpRemovesWhatKilledSavesLeftInTheSaveAndSettingsFolders) {
    const std::filesystem::path game =
        folders_.dir().path() / "documents" / "VelmarchWorks" / "orbelle_4_trial";
    const std::filesystem::path config =
        folders_.dir().path() / "config" / "VelmarchWorks" / "orbelle_4_trial";
    std::filesystem::create_directories(game / "save");
    std::filesystem::create_directories(config);
    // One leftover goes into each folder, so the clean-up must visit both and should report 1
    // twice, not 2 once. The log count at the end relies on this.
    for (const std::filesystem::path& stale :
         {game / "save" / "VEL00A1B2.tmp", config / "VEL3C4D5E.tmp"}) {
        std::ofstream(stale) << "cut short";
    }
    // An ordinary save beside the leftover shows that the clean-up picks files by name and does
    // not empty the folder.
    std::ofstream(game / "save" / "save000.dat") << "kept";
    LaunchOptions options;
    options.frame_limit = 1;
    EXPECT_EQ(RunApplication(options), 0);
    EXPECT_FALSE(std::filesystem::exists(game / "save" / "VEL00A1B2.tmp"));
    EXPECT_FALSE(std::filesystem::exists(config / "VEL3C4D5E.tmp"));
    EXPECT_TRUE(std::filesystem::exists(game / "save" / "save000.dat"));
    const auto lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::u16string& l) {
                                return l.starts_with(u"SaveFile: removed 1 stale temporary");
                            }),
              2);
}

TEST_F(HeadlessRun, WithoutDataTheMessageGoesToTheLogAndStderrAndTheRunFails) {
    // A filled no_data_message makes the run report it and return 1 before a device is created or
    // SafetyQuit is written, which is why the stored value still reads as absent. The frame limit
    // plays no part here.
    LaunchOptions options;
    options.frame_limit = 4;
    options.no_data_message = u"The game data was not found. Looked in:\n  /nowhere\nUse --data.";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunApplication(options), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Looked in:\n  /nowhere\nUse --data."), std::string::npos) << err;
    // The line breaks inside the message become separate log lines, and only the first carries the
    // "error: " prefix. Comparing the whole list also shows that none of the usual header was
    // written.
    EXPECT_EQ(LogLines(),
              (std::vector<std::u16string>{u"error: The game data was not found. Looked in:",
                                           u"  /nowhere", u"Use --data."}));
    EXPECT_TRUE(recorder_.Calls("CreateDeviceEx").empty()) << "no window, no device";
    EXPECT_EQ(Stored(u"SafetyQuit"), -1);
}

TEST_F(HeadlessRun, SafetyQuitIsOneWhileRunningAndZeroAfterTheNormalEnd) {
    // Starts at -1, so reading 1 afterwards proves both that the hook ran and that the flag was
    // stored before the entry script began.
    std::int32_t during = -1;
    LaunchOptions options;
    options.frame_limit = 2;
    ShellHooks().script.start_entry_script.Set([&](const char* label) {
        EXPECT_STREQ(label, "top");
        during = Stored(u"SafetyQuit");
    });
    RunApplication(options);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(Stored(u"SafetyQuit"), 0);
}

TEST_F(HeadlessRun, SafeStartCancelEndsBeforeAnyLogLine) {
    // Both values are needed to bring up the safe start dialog: SafetyPause is read only when
    // SafetyQuit is 1.
    ASSERT_TRUE(RegWriteDword(1, u"main", u"SafetyQuit"));
    ASSERT_TRUE(RegWriteDword(1, u"main", u"SafetyPause"));
    int shown = 0;
    ShellHooks().dialogs.safe_start.Set([&] {
        ++shown;
        return 2;
    });
    // These options set no frame limit, so the test relies on the cancel to end the run.
    // SafetyQuit keeps its 1, while PauseInactive is stored as 1 even though the start was
    // cancelled.
    EXPECT_EQ(RunApplication(LaunchOptions{}), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
    EXPECT_EQ(Stored(u"SafetyQuit"), 1);
    EXPECT_EQ(Stored(u"PauseInactive"), 1);
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(HeadlessRun, CancelledConfigurationLeavesSafetyQuitAsItWas) {
    // Answer 2 is cancel. SafetyQuit still reads as absent afterwards, so the configuration dialog
    // has to come before the step that sets the flag to 1.
    ShellHooks().dialogs.startup_configuration.Set([] { return 2; });
    EXPECT_EQ(RunApplication(LaunchOptions{}), 0);
    EXPECT_EQ(Stored(u"SafetyQuit"), -1);
    EXPECT_TRUE(recorder_.Calls("CreateDeviceEx").empty());
}

TEST_F(HeadlessRun, ConfigurationStartGoesOnToTheMainWindowAndTheDevice) {
    int shown = 0;
    // The dialog starts and stops the window layer itself. The run must then start it again for
    // the main window and create exactly one device, so nothing from the dialog's session may
    // count as the program's own.
    ShellHooks().dialogs.startup_configuration.Set([&] {
        ++shown;
        // As the dialog does when it opens: the present parameters.
        platform::window::start(nullptr);
        LoadDisplaySettings();
        platform::window::stop();
        return 1;
    });
    LaunchOptions options;
    options.frame_limit = 2;
    EXPECT_EQ(RunApplication(options), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(recorder_.Calls("CreateDeviceEx").size(), 1u);
    EXPECT_EQ(Stored(u"SafetyQuit"), 0) << "the run ended normally";
}

TEST_F(HeadlessRun, ASecondCopyEndsSilentlyAndLeavesSafetyQuitSet) {
    // Another copy holds the lock (a lock on another open of the file counts
    // as another holder, as a second process's would).
    const std::filesystem::path lock =
        folders_.dir().path() / "config" / "VelmarchWorks" / "orbelle_4_trial" / "instance.lock";
    // open with O_CREAT makes the file but not its folders, so the parent path has to exist first.
    std::filesystem::create_directories(lock.parent_path());
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes a lock that is already held fail here at once instead of blocking the test for
    // good.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RunApplication(LaunchOptions{}), 0);
    ::close(fd);
    // The flag is set before the instance lock is tried, and the early return skips the normal end
    // that would clear it. The exit code is still 0.
    EXPECT_EQ(Stored(u"SafetyQuit"), 1);
    EXPECT_TRUE(recorder_.Calls("CreateDeviceEx").empty());
}

TEST_F(HeadlessRun, FailedDeviceShowsTheErrorBoxAndShutsDown) {
    // The failure comes after SafetyQuit is set, so the flag stays at 1. The run still returns 0,
    // unlike a run without data, and no frame is presented.
    recorder_.FailCall("CreateDeviceEx", D3DERR_NOTAVAILABLE);
    LaunchOptions options;
    options.frame_limit = 2;
    EXPECT_EQ(RunApplication(options), 0);
    EXPECT_EQ(Stored(u"SafetyQuit"), 1) << "only the normal end clears it";
    EXPECT_TRUE(recorder_.Calls("PresentEx").empty());
}

}  // namespace

namespace {

// The whole program on the OpenGL device, headless: what the player would
// see is a black screen, saved from the last frame.
class HeadlessGlRun : public StartupSteps {
protected:
    // No recorder is installed here, unlike in HeadlessRun, so the run draws through the program's
    // own device and gives real pixels to check.
    void SetUp() override {
        StartupSteps::SetUp();
        platform::set_program_folder(platform::from_native(program_.path().string()));
    }
    void TearDown() override {
        platform::set_program_folder(u"");
        ResetShellState();
        StartupSteps::TearDown();
    }
    shell_testing::UserFolders folders_;
    testing_support::temp_dir program_;
};

TEST_F(HeadlessGlRun, LastFrameIsBlackAndTheHeaderLinesFollowOneAnother) {
    LaunchOptions options;
    options.frame_limit = 3;
    options.screenshot = (program_.path() / "last.png").string();
    ASSERT_EQ(RunApplication(options), 0);

    std::ifstream file(options.screenshot, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    platform::image picture;
    std::string error;
    ASSERT_TRUE(platform::decode_image(bytes, &picture, &error)) << error;
    // The size matters for the colour check below: a picture without pixels would also count no
    // pixel that differs from opaque black.
    EXPECT_EQ(picture.width, 1280u);
    EXPECT_EQ(picture.height, 720u);
    const auto not_black = std::count_if(picture.argb.begin(), picture.argb.end(),
                                         [](std::uint32_t p) { return p != 0xFF000000u; });
    EXPECT_EQ(not_black, 0);

    const auto log =
        testing_support::read_utf16_log(folders_.dir().path() / "documents" / "VelmarchWorks" /
                                        "orbelle_4_trial" / "orbelle_4.log");
    ASSERT_TRUE(log.valid) << log.problem;
    const auto lines = testing_support::split_crlf_lines(log.text);
    const auto product = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
        return l.starts_with(u"Product:         ");
    });
    // Six lines are needed, the product line and the five after it. If the product line is missing
    // the distance is 0, and the ASSERT stops the test before product[i + 1] could read past the
    // end.
    ASSERT_GE(lines.end() - product, 6);
    const char16_t* const expected[] = {u"Start Time:      ", u"Execute Path:    ",
                                        u"Write Path:      ", u"Log Path:        ",
                                        u"Locale           "};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(product[i + 1].starts_with(expected[i])) << i;
    EXPECT_EQ(Stored(u"SafetyQuit"), 0);
}

}  // namespace
