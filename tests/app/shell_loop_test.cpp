/*
 * Runs the real message loop over the main window procedure, with a recording device in place of a
 * real one. Each test posts its messages first and then enters RunMessageLoop, which blocks until
 * a close message ends it, so a way out has to be arranged beforehand: CloseAfter, a guard timer
 * or the exit command. The results are read afterwards from the counts of frames and presents, the
 * messages a ListeningProcess noted, and Shell.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/ports.h"
#include "base/work_buffer.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"

namespace {

// A mode that notes the messages the window procedure offers it.
class ListeningProcess : public CProcess {
public:
    // Construction puts it on the process stack, so it is on top while the loop runs.
    ListeningProcess() : CProcess("Title") {}
    int HandleMessage(void*, std::uint32_t message, std::uintptr_t wparam, std::intptr_t) override {
        messages.push_back(message);
        // The command number is the low word of wparam; the high word is dropped.
        if (message == WM_COMMAND)
            commands.push_back(static_cast<std::uint16_t>(wparam & 0xFFFF));
        return 1;
    }
    std::vector<std::uint32_t> messages;
    std::vector<std::uint16_t> commands;
};

// The message loop over the main window procedure and the recording device.
class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        LogEnabled = 0;
        // Must come before the device is created, so that its calls are recorded.
        gfx::UseEntryPoints(&recorder_);
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.width = 320;
        params.height = 180;
        params.drawable = false;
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
        // Messages from making the window and the device are thrown away, so the loop starts with
        // just what the test posts.
        Drain();
        // The F6 test needs this table: without it the key would not become a command.
        LoadMainAccelerators();
    }
    void TearDown() override {
        CProcess::GetStack().clear();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        DIApplication::Shutdown();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        platform::window::destroy_window(window_);
        // After the window is destroyed, so that messages caused by its destruction do not reach
        // the next test.
        Drain();
        platform::window::stop();
        platform::input::testing::reset();
        ResetShellState();
        LogEnabled = 1;
    }
    static void Drain() {
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }
    // Closes the window after `frames` frames of the loop.
    void CloseAfter(int frames) {
        ShellHooks().frame.after_frame.Add([this, frames] {
            // The comparison is for equality, so the close message is posted once, even if more
            // frames were to follow. GoogleTest makes a new fixture for each test, so the count
            // starts at 0.
            if (++frames_run_ == frames)
                platform::window::post_message(Shell.MainWindow, kMsgCloseNow, 0, 0);
        });
    }
    std::size_t Presents() const { return recorder_.Calls("PresentEx").size(); }

    gfx::RecordingBackend recorder_;
    void* window_ = nullptr;
    int frames_run_ = 0;
    bool guard_fired_ = false;
};

TEST_F(MessageLoop, RunsFramesUntilMessage1034EndsIt) {
    CloseAfter(3);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(frames_run_, 3);
    // One present a frame, and none after the third: the close message is handled before a fourth
    // frame can start.
    EXPECT_EQ(Presents(), 3u);
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_FALSE(platform::window::is_visible(window_));
    EXPECT_EQ(Shell.InFrameFlag, 0) << "the loop ended in its message wait";
    EXPECT_EQ(WorkStringBufferPhase.load(), 0u);
}

TEST_F(MessageLoop, MessagesGoToTheTopProcessBeforeFramesRun) {
    ListeningProcess mode;
    // Already queued when the loop starts, so it is delivered before the single frame that asks
    // for the close.
    platform::window::post_message(window_, WM_USER + 46, 0, 0);
    CloseAfter(1);
    RunMessageLoop();
    ASSERT_FALSE(mode.messages.empty());
    EXPECT_NE(std::find(mode.messages.begin(), mode.messages.end(), WM_USER + 46),
              mode.messages.end());
}

TEST_F(MessageLoop, AcceleratorKeysBecomeMenuCommands) {
    ListeningProcess mode;
    platform::window::post_message(window_, WM_KEYDOWN, VK_F1 + 5, 0);  // F6
    CloseAfter(1);
    RunMessageLoop();
    // The test posts only the key; the WM_COMMAND seen here was made from it by the loop. The
    // comparison also shows that one key press gives one command.
    EXPECT_EQ(mode.commands, (std::vector<std::uint16_t>{kCmdSystemMenu}));
}

TEST_F(MessageLoop, StoppedTimeRunsFramesOnlyForInputChanges) {
    ASSERT_EQ(DIApplication::Initialize(window_), D3D_OK);
    // Keys through window messages (raw input refused), as the test posts them.
    platform::input::testing::fail_raw_input_registration(5);
    // Called after the refusal is set up, so the keyboard is already limited to window messages
    // when it is started.
    DIApplication::SetKeyboardDevice();
    Shell.TimeStopFlag = 1;
    // A guard that ends the loop should no frame ever run.
    platform::window::set_timer(window_, 1, 5000, [this](void* w, std::uintptr_t) {
        // Notes that the guard was needed. The test then fails on guard_fired_ instead of hanging
        // in a loop that has nothing left to wake it.
        guard_fired_ = true;
        platform::window::post_message(w, kMsgCloseNow, 0, 0);
    });
    // Plain messages run no frame while time stands still.
    platform::window::post_message(window_, WM_USER + 50, 0, 0);
    platform::window::post_message(window_, WM_USER + 51, 0, 0);
    // A key changes the input state: one frame follows it.
    platform::window::post_message(window_, WM_KEYDOWN, 'A', 0x001E0001);
    // Only a frame posts the close message, so the loop can end before the guard fires only if the
    // key really led to a frame.
    CloseAfter(1);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(frames_run_, 1);
    EXPECT_FALSE(guard_fired_);
    EXPECT_EQ(g_DIApplication->changed, 0) << "the loop takes the frame request";
}

TEST_F(MessageLoop, ExitCommandClosesThroughWmClose) {
    // No CloseAfter in this test: with time stopped and no input change there is no frame to
    // count, so the exit command has to end the loop by itself.
    platform::window::post_message(window_, WM_COMMAND, kCmdExit, 0);
    Shell.TimeStopFlag = 1;
    platform::window::set_timer(window_, 1, 5000, [this](void* w, std::uintptr_t) {
        guard_fired_ = true;
        platform::window::post_message(w, kMsgCloseNow, 0, 0);
    });  // no frames: only the messages end the loop
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_TRUE(Shell.Quitting);
    EXPECT_FALSE(guard_fired_);
    // The device was never asked to present, which shows that the loop ended without running a
    // frame to its end.
    EXPECT_EQ(Presents(), 0u);
}

}  // namespace
