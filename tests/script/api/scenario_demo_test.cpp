// The demo scenario of data/ played headless on the OpenGL device through the
// shell's frame function: the entry script's label "top" builds the title
// (here a stand-in that runs above the scenario as the title does), "New
// Game" starts the story, which shows named pages with faces in the message
// window; a click turns the page, and the first page looks like the
// reference picture.
//
// The reference picture is tests/script/api/fixtures/demo_first_page.png;
// TAVRIN_WRITE_REFERENCES=1 writes it again from this run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/sprite/sprite.h"
#include "device/text/d3d_font.h"
#include "gamedata/common/script_variables.h"
#include "platform/image.h"
#include "platform/path.h"
#include "platform/png_writer.h"
#include "platform/window.h"
#include "script/api/demo_shell_fixture.h"
#include "script/api/scenario_waits.h"
#include "script/api/script_api.h"
#include "script/api/title_functions.h"
#include "script/backlog/backlog.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/host/script_stack.h"
#include "script/port_fakes.h"
#include "script/scenario_page.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/state/history_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

using demo_testing::BuiltDataFolder;
using demo_testing::Clicks;
using demo_testing::DifferingShare;

// Counts the history calls: one speaker per page with a name plate.
using scenario_testing::FakeNeighbours;

// The title screen as the script functions see it: the items the scripts
// add, and a process "Title" above the scenario from _ExecTitle until the
// update after ExitTitle, as the title screen runs. What it leaves out
// gives the port's plain answers.
class TitleStandIn : public tavrin::api::TitleScriptPort {
public:
    class Process : public CProcess {
    public:
        explicit Process(TitleStandIn& owner) : CProcess("Title"), owner_(owner) {}
        int Update(double) override {
            if (owner_.exit_requested) {
                owner_.process.reset();  // deletes this process
                return 0;
            }
            return 0;
        }

    private:
        TitleStandIn& owner_;
    };

    bool LoadTitlePageData(std::u16string_view name) override {
        calls.push_back("LoadTitlePageData " + Narrow(name));
        return true;
    }
    void InitTitle() override { calls.emplace_back("InitTitle"); }
    void ExecTitle() override {
        calls.emplace_back("ExecTitle");
        exit_requested = false;
        if (!process)
            process = std::make_unique<Process>(*this);
    }
    void ExitTitle() override {
        calls.emplace_back("ExitTitle");
        exit_requested = true;
    }
    void ActiveMouse() override { calls.emplace_back("ActiveMouse"); }
    bool AddTitleItem(std::u16string_view first, std::int32_t index,
                      std::u16string_view second) override {
        calls.push_back("AddTitleItem " + Narrow(first) + " " + std::to_string(index) + " " +
                        Narrow(second));
        return true;
    }
    std::int32_t GetTitleMode() override { return 0; }
    std::int32_t GetTitlePage() override { return 1; }

    // A button as the title runs it: "Result" gets its result, then its
    // label of the script "title" is called above the title.
    void Choose(std::int32_t result, const char* label) {
        SetScriptVar("Result", result);
        CallScriptLabel(GetScriptEngine(), CreateFileName(GetReadKindTable(), 6, u"title"), label,
                        u":Title:");
    }

    static std::string Narrow(std::u16string_view text) {
        return std::string(text.begin(), text.end());
    }

    std::vector<std::string> calls;
    bool exit_requested = false;
    std::unique_ptr<Process> process;
};

class ScenarioDemoTest : public demo_testing::DemoShellTest {
protected:
    void SetUp() override {
        const std::filesystem::path data = BuiltDataFolder();
        if (!std::filesystem::exists(data / "script.pak") ||
            !std::filesystem::exists(data / "sprite.pak"))
            GTEST_SKIP() << "the demo data has not been built in " << data;
        ASSERT_NO_FATAL_FAILURE(OpenShell(data));
        services_.Install();
        // The engine brings its own voices.
        InstallPort<VoicePort>(nullptr);
        // The engine brings its own history and read records.
        InstallPort<HistoryPort>(nullptr);
        InstallPort<SnapshotPort>(nullptr);
        // The frame menus are the real ones: the scenario installs them.
        InstallPort<FrameMenuPort>(nullptr);
        // The choices too.
        InstallPort<ChoicePort>(nullptr);
        tavrin::api::InstallScriptApi();
        tavrin::api::InstallScenarioEngine();
        InstallPort<tavrin::api::TitleScriptPort>(&title_);
        StartEntryScript("top");
        started_ = true;
        // The title is built and waits above the scenario for a button.
        Frames(3);
        ASSERT_TRUE(CProcess::IsTop("Title"));
        ASSERT_EQ(title_.calls,
                  (std::vector<std::string>{"InitTitle", "LoadTitlePageData title_page",
                                            "AddTitleItem title_item -1 title_anim", "ExecTitle"}));
        // "New Game".
        title_.Choose(0, "newgame");
        Frames(2);
        ASSERT_EQ(title_.calls.back(), "ActiveMouse");
        ASSERT_EQ(title_.process, nullptr) << "the title is gone";
        ASSERT_TRUE(CProcess::IsTop("Script"));
    }

    void TearDown() override {
        if (!started_)
            return;
        PrintLogOnFailure();
        title_.process.reset();
        ShellHooks().script.shutdown_scenario();
        InstallPort<tavrin::api::TitleScriptPort>(nullptr);
        ShutdownScriptEngine();
        InstallPort<ScenarioLink>(nullptr);
        ResetPortsForTesting();
        SetScenarioInputSource(nullptr);
        ResetScenarioForTesting();
        CloseShell();
    }

    void Click() {
        Clicks().left_triggered = true;
        Frames(1);
    }

    FakeNeighbours services_;
    TitleStandIn title_;
};

bool LitRow(const gfx::Image& image, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    for (std::uint32_t x = x0; x < x1 && x < image.width; ++x) {
        const std::uint32_t p = image.pixels[std::size_t{y} * image.width + x];
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200)
            return true;
    }
    return false;
}

TEST_F(ScenarioDemoTest, TheFirstPageShowsItsNameAndTextAndMatchesTheReference) {
    // The page's 80 characters take 1.2 s at the default speed; then the
    // picture settles.
    ASSERT_TRUE(FramesUntil(demo_testing::PageWaits, demo_testing::kStateFrameLimit))
        << "the first page never waited for the reader";
    ASSERT_TRUE(demo_testing::UntilTheScreenIsStill([this] { Frames(1); }));
    ScenarioState& s = Scenario();
    ASSERT_TRUE(CProcess::IsTop("Script"));
    EXPECT_TRUE(s.Modes().page_wait) << "the page waits for the reader";
    EXPECT_GT(s.Current().page_counter, 0);
    EXPECT_TRUE(s.page.events.AllMessageEventsDone()) << "the whole text is shown";
    ASSERT_EQ(GetBacklog().Count(), 1u) << "the shown page is in the history";
    EXPECT_EQ(GetBacklog().History()[0]->name, u"Mira");

    const gfx::Image screen = Screen();
    ASSERT_EQ(screen.width, 1280u);
    // White text on the text rows, the name inside the plate.
    bool text = false;
    for (std::uint32_t y = 590; y < 640 && !text; ++y)
        text = LitRow(screen, y, 262, 1100);
    EXPECT_TRUE(text) << "no text in the window";
    bool name = false;
    for (std::uint32_t y = 554; y < 582 && !name; ++y)
        name = LitRow(screen, y, 250, 478);
    EXPECT_TRUE(name) << "no name on the plate";

    const std::filesystem::path reference =
        testing_support::test_source_dir() / "script/api/fixtures/demo_first_page.png";
    if (std::getenv("TAVRIN_WRITE_REFERENCES")) {
        std::string why;
        ASSERT_TRUE(
            platform::write_png(reference, screen.width, screen.height, screen.pixels, false, &why))
            << why;
    }
    std::ifstream in(reference, std::ios::binary);
    ASSERT_TRUE(in) << "missing reference " << reference;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    platform::image decoded;
    std::string why;
    ASSERT_TRUE(platform::decode_image(bytes, &decoded, &why)) << why;
    gfx::Image expected;
    expected.width = decoded.width;
    expected.height = decoded.height;
    expected.pixels.assign(decoded.argb.begin(), decoded.argb.end());
    EXPECT_LT(DifferingShare(screen, expected, 24), 0.01)
        << "the first page no longer looks like " << reference;
}

TEST_F(ScenarioDemoTest, AClickTurnsToAPageOfTwoTextsUnderOneName) {
    Settings.TextSpeed = 12;  // no delay: every page shows at once
    FramesUntil(demo_testing::PageWaits, demo_testing::kStateFrameLimit);
    ScenarioState& s = Scenario();
    ASSERT_TRUE(s.Modes().page_wait);
    const CBacklog& history = GetBacklog();
    EXPECT_EQ(history.Count(), 1u);
    Frames(3);
    EXPECT_EQ(history.Count(), 1u) << "the page waits for the reader";
    Click();
    Frames(3);
    ASSERT_TRUE(s.Modes().page_wait);
    ASSERT_EQ(history.Count(), 2u) << "one entry for the second page";
    const BacklogEntry& second = *history.History()[1];
    EXPECT_EQ(second.name, u"Teo");
    ASSERT_EQ(second.lines.size(), 2u);
    EXPECT_EQ(second.lines[0], u"All the way to the reef, I think.");
    EXPECT_EQ(second.lines[1], u"Though the fog is rolling in from the north.");
    EXPECT_GE(s.Current().page_counter, 2) << "both texts on the page";
    EXPECT_EQ(s.Current().speaker, u"") << "the page end cleared the speaker";
}

TEST_F(ScenarioDemoTest, AClickWhileTheTextRevealsShowsItAllAtOnce) {
    Frames(12);  // the first page is being revealed
    ScenarioState& s = Scenario();
    ASSERT_FALSE(s.page.events.AllMessageEventsDone());
    Click();
    Frames(1);
    EXPECT_TRUE(s.page.events.AllMessageEventsDone());
    EXPECT_EQ(GetBacklog().Count(), 1u) << "still the first page";
}

TEST_F(ScenarioDemoTest, AMissingBackPictureIsReportedOnceAndTheWindowStays) {
    Settings.TextSpeed = 12;
    Frames(3);
    SetMessageFrame(u"", u"nothere.png", false);
    auto mentions = [this] {
        const auto log = testing_support::read_utf16_log(dir_.path() / "game.log");
        std::size_t n = 0;
        for (const std::u16string& line : testing_support::split_crlf_lines(log.text))
            n += line.find(u"nothere") != std::u16string::npos ? 1 : 0;
        return n;
    };
    Frames(5);
    const std::size_t first = mentions();
    EXPECT_GE(first, 1u) << "the missing picture is reported";
    Frames(5);
    EXPECT_EQ(mentions(), first) << "and not again every frame";
    EXPECT_NE(Scenario().slots[0].frame, nullptr) << "the frame was made again";
    EXPECT_TRUE(Scenario().Modes().page_wait);
}

TEST_F(ScenarioDemoTest, TheAutoButtonTurnsThePagesByItself) {
    Settings.TextSpeed = 12;
    Settings.MsgAutoInterval = 200;
    Frames(3);
    ScenarioState& s = Scenario();
    ASSERT_TRUE(s.Modes().page_wait);
    // The pointer over AUTO lights it; a press and a release there switch
    // auto mode on.
    Clicks().cursor = POINT{880, 545};
    Frames(2);
    EXPECT_EQ(GetButtonBar().states[kButtonAuto], kButtonOver);
    Clicks().left_triggered = true;
    Clicks().left_down = true;
    Frames(1);
    Clicks().left_down = false;
    Clicks().left_released = true;
    Frames(1);
    Clicks().left_released = false;
    EXPECT_TRUE(s.Modes().auto_mode);
    EXPECT_EQ(GetBacklog().Count(), 1u) << "the press did not turn the page";
    // Within 0.5 s, longer than the auto-mode interval.
    FramesUntil([] { return GetBacklog().Count() >= 2u; }, 30);
    EXPECT_GE(GetBacklog().Count(), 2u) << "auto mode turned the page";
    EXPECT_TRUE(s.Modes().auto_mode);
}

}  // namespace
