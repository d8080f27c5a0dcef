/*
 * Drives the frame function against a real but undrawable platform window, a recording device and
 * a clock that moves only when a test moves it. A test usually puts NoteProcess objects on the
 * process stack, calls Prime to start the time base, then runs frames with FrameAfter. It judges
 * the result by the steps the processes noted, the device calls recorded and the fields of the
 * global Shell. Since Shell, the hooks, the clock source and the process stack are shared by the
 * whole program, the fixture resets them around each test.
 */
#include "app/frame.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/ports.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "platform/window.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

// A process that notes the steps it was updated with.
class NoteProcess : public CProcess {
public:
    // The tests never push a process by hand: they count on construction to put it on the stack
    // and on destruction to take it off. `result` is what each Update returns, and `notes` may be
    // null when the order of updates is of no interest.
    NoteProcess(const char* name, std::vector<std::string>* notes, int result = 1)
        : CProcess(name), notes_(notes), result_(result) {}
    int Update(double seconds) override {
        steps.push_back(seconds);
        if (notes_)
            notes_->push_back(Name());
        // Runs after this update is noted, so a process created in here can only appear later in
        // the notes.
        if (on_update)
            on_update();
        return result_;
    }
    int Draw() override {
        ++draws;
        return 1;
    }
    // One entry for each Update, with the frame run by Prime and any pass with step zero included.
    std::vector<double> steps;
    int draws = 0;
    std::function<void()> on_update;

private:
    std::vector<std::string>* notes_;
    int result_;
};

// The frame function over the recording device with a fake clock that the
// test moves in microseconds.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        // The recorder has to be in place before the device is created below, or the creation
        // would go to the real entry points.
        gfx::UseEntryPoints(&recorder_);
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
        HighResolutionClockSource source;
        // The source reads now_us_ through `this`, so TearDown must reset the clock before the
        // fixture goes away.
        source.counter = [this](std::int64_t& ticks) {
            ticks = now_us_;
            return true;
        };
        // A million ticks a second makes one tick a microsecond: 16000 ticks are a step of 0.016
        // s.
        source.frequency = 1000000;
        SetHighResolutionClockSourceForTesting(source);
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.width = 320;
        params.height = 180;
        params.drawable = false;  // the recorder draws nothing
        window_ = platform::window::create_window(params, MainWndProc, &error);
        ASSERT_NE(window_, nullptr) << error;
        Shell.MainWindow = window_;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 320;
        p.BackBufferHeight = 180;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        // Forgets the calls made while the device was set up, so the tests count just those of
        // their frames.
        recorder_.ClearCalls();
    }
    void TearDown() override {
        CProcess::GetStack().clear();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        // Deleted while the recorder is still installed, so device calls made on the way out do
        // not reach the real entry points.
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        platform::window::destroy_window(window_);
        platform::window::stop();
        ResetShellState();
        ResetHighResolutionClockForTesting();
        SetLogFilePath(u"");
        // Messages left in the queue would otherwise be seen by the next test in this program.
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }

    // A frame after `microseconds` of fake time.
    void FrameAfter(std::int64_t microseconds, bool real = true) {
        // The clock moves before the frame runs, so this very frame measures the given time.
        now_us_ += microseconds;
        FrameProc(real);
    }
    // Starts the time base, so the next frame measures a step.
    void Prime() {
        // The frame run here also updates processes already on the stack. Their steps[0] belongs
        // to it, which is why the tests look at steps[1] and later, and why a process has one step
        // more than the test has FrameAfter calls.
        now_us_ += 1000;
        FrameProc(true);
        recorder_.ClearCalls();
    }
    std::size_t Count(const char* name) const { return recorder_.Calls(name).size(); }

    gfx::RecordingBackend recorder_;
    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
    std::int64_t now_us_ = 1000000;
    void* window_ = nullptr;
};

TEST_F(FrameTest, EmptyStackClearsToBlackAndPresents) {
    Prime();
    FrameAfter(16000);
    const auto clears = recorder_.Calls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    // The recorder writes arguments as unsigned numbers: 4278190080 is 0xFF000000, and 1065353216
    // is 0x3F800000, the bits of the float 1.0.
    EXPECT_EQ(clears[0].Text(), "Clear(0, 1, 4278190080, 1065353216, 0)")
        << "target only, opaque black, Z 1.0, stencil 0";
    EXPECT_EQ(Count("BeginScene"), 1u);
    EXPECT_EQ(Count("EndScene"), 1u);
    EXPECT_EQ(Count("PresentEx"), 1u);
}

TEST_F(FrameTest, StepIsClampedToItsRange) {
    std::vector<std::string> notes;
    NoteProcess p("Title", &notes);
    Prime();
    FrameAfter(500000);  // a stall of half a second
    FrameAfter(16000);
    FrameAfter(0);  // no time at all: the smallest positive step
    ASSERT_EQ(p.steps.size(), 4u);
    EXPECT_DOUBLE_EQ(p.steps[1], kMaxFrameStep);
    EXPECT_DOUBLE_EQ(p.steps[2], 0.016);
    // This is the smallest normal double. It is compared exactly, because a running frame must
    // stay distinct from the step of 0.0 that a paused one gets.
    EXPECT_EQ(p.steps[3], 2.2250738585072014e-308);
}

TEST_F(FrameTest, TimeStopAndDialogModeGiveZeroSteps) {
    NoteProcess p("Title", nullptr);
    Prime();
    Shell.TimeStopFlag = 1;
    FrameAfter(16000);
    // Each cause is taken away before the next is tried, so each zero below has a single cause:
    // the time stop, the dialog mode, then the false argument of FrameProc.
    Shell.TimeStopFlag = 0;
    Shell.DialogModeFlag = 1;
    FrameAfter(16000);
    Shell.DialogModeFlag = 0;
    FrameAfter(16000, false);
    ASSERT_EQ(p.steps.size(), 4u);
    EXPECT_EQ(p.steps[1], 0.0);
    EXPECT_EQ(p.steps[2], 0.0);
    EXPECT_EQ(p.steps[3], 0.0);
}

TEST_F(FrameTest, SpaceWhilePausedAdvancesExactlyOneThirtiethOfASecond) {
    NoteProcess p("Title", nullptr);
    Prime();
    Shell.TimeStopFlag = 1;
    // Space clears the flag and asks for one frame.
    Shell.TimeStopFlag = 0;
    // The request outranks the clock: 16 ms pass, yet the step is kSingleFrameStep. The same frame
    // clears the request and sets TimeStopFlag again, so the next frame is back to a step of zero.
    Shell.FrameStepRequest = 1;
    FrameAfter(16000);
    EXPECT_DOUBLE_EQ(p.steps.back(), kSingleFrameStep);
    EXPECT_EQ(Shell.TimeStopFlag, 1);
    EXPECT_EQ(Shell.FrameStepRequest, 0);
    FrameAfter(16000);
    EXPECT_EQ(p.steps.back(), 0.0);
}

TEST_F(FrameTest, SystemMenuDecidesWhetherTheProcessBelowRuns) {
    std::vector<std::string> notes;
    NoteProcess camp("Camp", &notes);
    // The last argument is the result of Update. With 0 from the menu on top, Camp below it is not
    // updated; with 1, as for open_menu further down, Camp is updated after the menu in the same
    // frame.
    auto menu = std::make_unique<NoteProcess>("SystemMenu", &notes, 0);
    Prime();
    notes.clear();
    FrameAfter(16000);
    EXPECT_EQ(notes, (std::vector<std::string>{"SystemMenu"}));
    // The first menu has to leave the stack before the second is made, or both would be on it.
    menu.reset();
    NoteProcess open_menu("SystemMenu", &notes, 1);
    notes.clear();
    FrameAfter(16000);
    EXPECT_EQ(notes, (std::vector<std::string>{"SystemMenu", "Camp"}));
}

TEST_F(FrameTest, InactiveTopIsNotUpdatedButASystemMenuAlwaysIs) {
    std::vector<std::string> notes;
    NoteProcess camp("Camp", &notes);
    // Set before Prime, so the notes stay empty through that frame as well.
    camp.active = 0;
    Prime();
    FrameAfter(16000);
    EXPECT_TRUE(notes.empty());
    NoteProcess menu("SystemMenu", &notes, 1);
    menu.active = 0;
    FrameAfter(16000);
    EXPECT_EQ(notes, (std::vector<std::string>{"SystemMenu"}));
}

TEST_F(FrameTest, ANewTopNameGetsASecondPassWithStepZero) {
    std::vector<std::string> notes;
    NoteProcess title("Title", &notes);
    std::unique_ptr<NoteProcess> camp;
    // Pushes Camp just once, from inside the update of Title. The name on top then differs from
    // the one the frame began with, and Camp gets its first update in the same frame, with no time
    // passed.
    title.on_update = [&] {
        if (!camp)
            camp = std::make_unique<NoteProcess>("Camp", &notes);
    };
    Prime();  // the pushing frame
    ASSERT_TRUE(camp);
    EXPECT_EQ(notes, (std::vector<std::string>{"Title", "Camp"}));
    ASSERT_EQ(camp->steps.size(), 1u);
    EXPECT_EQ(camp->steps[0], 0.0);
}

TEST_F(FrameTest, TwoScriptProcessesInARowDoNotGiveASecondPass) {
    std::vector<std::string> notes;
    auto first = std::make_unique<NoteProcess>("Script", &notes);
    std::unique_ptr<NoteProcess> second;
    // The new process has the same name as the one it covers, so the name on top does not change
    // and the newcomer is not updated in this frame.
    first->on_update = [&] {
        if (!second)
            second = std::make_unique<NoteProcess>("Script", &notes);
    };
    Prime();
    EXPECT_EQ(notes, (std::vector<std::string>{"Script"}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->steps.empty());
}

TEST_F(FrameTest, MinimisedWindowOnlyMeasuresTime) {
    Prime();
    // The test hides the window instead of minimising it; the frame treats it as not shown and
    // draws nothing.
    platform::window::show_window(window_, SW_HIDE);
    FrameAfter(16000);
    EXPECT_EQ(Count("BeginScene"), 0u);
    EXPECT_EQ(Count("PresentEx"), 0u);
    // The fake clock stands still after the frame, so the two times can be compared exactly. Were
    // the time base left behind, the first frame after the window returns would measure the whole
    // hidden period.
    EXPECT_EQ(Shell.Frame.last_time, GetHighResolutionTime()) << "the time base still moves";
}

TEST_F(FrameTest, SkipDrawEndsAfterTheUpdateAndTheSecondFrameDraws) {
    NoteProcess p("Title", nullptr);
    Prime();
    Shell.SkipDrawRequest = 1;
    Shell.SecondFrameRequest = 1;
    // The clock is moved by hand here because FrameAfter calls FrameProc, while this test goes
    // through RunFrame.
    now_us_ += 16000;
    RunFrame(true);
    // Two scenes but one present: the first frame closes its scene after the update without
    // showing anything, and the second draws and presents. Both requests are used up by then.
    EXPECT_EQ(Count("BeginScene"), 2u);
    EXPECT_EQ(Count("EndScene"), 2u);
    EXPECT_EQ(Count("PresentEx"), 1u);
    EXPECT_EQ(Shell.SkipDrawRequest, 0);
    EXPECT_EQ(Shell.SecondFrameRequest, 0);
}

TEST_F(FrameTest, LostDeviceSkipsTheWholeFrame) {
    NoteProcess p("Title", nullptr);
    Prime();
    // Set up to fail for one call, so the frame after it finds the device working again.
    recorder_.FailCall("TestCooperativeLevel", D3DERR_DEVICELOST, 0, 1);
    FrameAfter(16000);
    EXPECT_EQ(Count("BeginScene"), 0u);
    // The one step is from Prime: a frame with a lost device does not update the processes either.
    EXPECT_EQ(p.steps.size(), 1u);
    FrameAfter(16000);
    EXPECT_EQ(Count("BeginScene"), 1u);
}

TEST_F(FrameTest, DeviceNotResetGoesThroughTheScreenModeSwitch) {
    std::vector<std::int32_t> modes;
    // Takes the place of the real mode switch and notes the modes asked for.
    ShellHooks().frame.set_screen_mode.Set([&](std::int32_t mode) {
        modes.push_back(mode);
        return true;
    });
    Prime();
    recorder_.FailCall("TestCooperativeLevel", D3DERR_DEVICENOTRESET, 0, 1);
    FrameAfter(16000);
    // Asks for the switch from the shell's side this time, with the device itself in order; the
    // frame sets the request back to 0.
    Shell.ResetRequest = -1;
    FrameAfter(16000);
    EXPECT_EQ(modes, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Shell.ResetRequest, 0);
    platform::window::message m;
    bool failure_notice = false;
    while (platform::window::peek_message(&m, true))
        failure_notice |= m.id == kMsgScreenModeFailed && m.lparam == 1;
    EXPECT_TRUE(failure_notice);
}

TEST_F(FrameTest, DriverInternalErrorOnPresentResetsTheDevice) {
    Prime();
    recorder_.FailCall("PresentEx", D3DERR_DRIVERINTERNALERROR, 0, 1);
    FrameAfter(16000);
    EXPECT_EQ(Count("ResetEx"), 1u);
    // A different failure is logged but resets nothing, so the count of ResetEx stays at 1.
    recorder_.FailCall("PresentEx", D3DERR_INVALIDCALL, 0, 1);
    FrameAfter(16000);
    EXPECT_EQ(Count("ResetEx"), 1u);
    const auto log = testing_support::read_utf16_log(log_path_);
    ASSERT_TRUE(log.exists);
    // Whole lines are compared, so the text must match from its first to its last character.
    const auto lines = testing_support::split_crlf_lines(log.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        u"D3DApplication::Present: D3DERR_DRIVERINTERNALERROR"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"D3D_Present D3DERR_INVALIDCALL"),
              lines.end());
}

TEST_F(FrameTest, ScriptStackMakesTheTopProcessDrawInsteadOfTheClear) {
    NoteProcess p("Script", nullptr);
    ShellHooks().script.has_script_stack.Set([] { return true; });
    Prime();
    FrameAfter(16000);
    EXPECT_EQ(Count("Clear"), 0u);
    // One draw in Prime and one in the frame after it; ClearCalls empties the recorder but leaves
    // this count alone.
    EXPECT_EQ(p.draws, 2);
    p.visible = 0;
    FrameAfter(16000);
    EXPECT_EQ(p.draws, 2);
}

TEST_F(FrameTest, TopLevelDrawListRunsInOrderAndDropsClearedEntries) {
    // Being static, it can be used by the lambdas below without a capture. It also outlives the
    // test, hence the clear before use when the test is repeated.
    static std::vector<int> drawn;
    drawn.clear();
    int a = 1;
    int b = 2;
    RegisterToplevelDraw([](void* o) { drawn.push_back(*static_cast<int*>(o)); }, &a);
    RegisterToplevelDraw([](void* o) { drawn.push_back(*static_cast<int*>(o)); }, &b);
    Prime();
    EXPECT_EQ(drawn, (std::vector<int>{1, 2}));
    EXPECT_TRUE(UnregisterToplevelDraw(&a));
    // The entry for `a` is already cleared, so a second attempt finds nothing.
    EXPECT_FALSE(UnregisterToplevelDraw(&a));
    // Unregistering clears the entry but leaves its place in the list; the next frame drops it,
    // and the count goes from 2 to 1.
    EXPECT_EQ(ToplevelDrawCount(), 2u);
    FrameAfter(16000);
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(ToplevelDrawCount(), 1u);
    EXPECT_TRUE(UnregisterToplevelDraw(&b));
    FrameAfter(16000);
    EXPECT_EQ(ToplevelDrawCount(), 0u);
}

TEST_F(FrameTest, SamplerFiltersFollowTheirCodes) {
    SetSamplerFilters(0, 5, 1);
    const auto calls = recorder_.Calls("SetSamplerState");
    // calls[2] and calls[5] differ only in their first argument, the sampler: the six calls are
    // three for sampler 0 and three for sampler 1.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].Text(), "SetSamplerState(0, 6, 1)");
    EXPECT_EQ(calls[1].Text(), "SetSamplerState(0, 5, 3)");
    EXPECT_EQ(calls[2].Text(), "SetSamplerState(0, 10, 16)");
    EXPECT_EQ(calls[5].Text(), "SetSamplerState(1, 10, 16)");
}

}  // namespace
