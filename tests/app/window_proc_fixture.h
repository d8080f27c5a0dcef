/*
 * Gives the window tests a platform window whose procedure is MainWndProc, so a sent message takes
 * the route it takes in the program. SetUp resets the global state and then brings up window,
 * device and input in that order, installing the fakes last; TearDown takes it all down again,
 * since Shell, Settings and the hooks are shared by the whole process. Tests either deliver a
 * message at once with Send and Command, or look at and run what was posted with Queued and
 * DispatchQueued.
 */
#pragma once

// The main window procedure over a headless window, the recording device,
// the input object and recording neighbours, with the settings store and
// user folders in a temporary folder.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "app/text_input.h"
#include "app/window_menu_draw.h"
#include "app/window_ports.h"
#include "base/log.h"
#include "base/store/registry.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "platform/shell_open.h"
#include "platform/window.h"
#include "shell_fixture.h"
#include "window_fakes.h"

namespace window_testing {

// A mode that notes the messages it is offered and answers `answer`.
class ListeningMode : public CProcess {
public:
    // Tests merely construct one to have it offered messages; TearDown empties the process stack.
    ListeningMode() : CProcess("Title") {}
    int HandleMessage(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        messages.push_back(message);
        return answer;
    }
    std::vector<std::uint32_t> messages;
    // 1 passes the message on to the shell, 0 consumes it.
    int answer = 1;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        Settings = DefaultShellSettings();
        LogEnabled = 0;
        Shell.ScreenWidth = 320;
        Shell.ScreenHeight = 180;
        // Has to come before the device is created, so that the device's calls reach the recorder.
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
        ASSERT_EQ(DIApplication::Initialize(window_), D3D_OK);
        // Throws away whatever setting up has queued, so a test finds only messages it caused.
        Drain();
        neighbours_.Install();
        platform::testing::set_shell_open([this](const std::u16string& target) {
            opened_.push_back(target);
            return 42;
        });
    }
    void TearDown() override {
        CProcess::GetStack().clear();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        ClearTextInputRequest();
        DIApplication::Shutdown();
        ReleaseMenuFont();
        // The device goes while the recorder still receives its calls; the entry points are put
        // back after that.
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        platform::window::destroy_window(window_);
        Drain();
        platform::window::stop();
        platform::input::testing::reset();
        platform::testing::set_shell_open({});
        platform::window::script_message_box_answers({});
        ResetShellState();
        Settings = DefaultShellSettings();
        LogEnabled = 1;
    }
    std::intptr_t Send(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
        return platform::window::send_message(window_, message, wparam, lparam);
    }
    std::intptr_t Command(std::uint16_t id, std::uint16_t code = 0) {
        // The id fills the low 16 bits and the code the next 16: code 1 with id 0x1234 gives
        // 0x11234.
        return Send(WM_COMMAND, static_cast<std::uintptr_t>(code) << 16 | id);
    }
    // Takes every queued message off without handling it; the ids in order.
    static std::vector<std::uint32_t> Queued() {
        std::vector<std::uint32_t> ids;
        platform::window::message m;
        while (platform::window::peek_message(&m, true))
            ids.push_back(m.id);
        return ids;
    }
    // Handles every queued message (not the quit message).
    static void DispatchQueued() {
        platform::window::message m;
        // Handling a message may post another, so the limit of 100 keeps such a chain from running
        // on without end.
        for (int i = 0; i < 100 && platform::window::peek_message(&m, true); ++i) {
            if (m.id != WM_QUIT)
                platform::window::dispatch_message(m);
        }
    }
    static void Drain() { Queued(); }
    static std::int32_t Stored(const char16_t* name) {
        std::int32_t value = -1;
        std::uint32_t size = 0;
        // 4 is the size of the value in bytes. A missing value answers -1, which lets a test tell
        // "not stored" from a stored 0.
        if (!RegReadValue(u"main", name, &value, 4, &size))
            return -1;
        return value;
    }
    static bool Has(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
        for (std::uint32_t x : ids) {
            if (x == id)
                return true;
        }
        return false;
    }

    // Declared first, so the folders are there before the other members are built and outlast
    // them.
    shell_testing::UserFolders folders_;
    gfx::RecordingBackend recorder_;
    void* window_ = nullptr;
    FakeNeighbours neighbours_;
    std::vector<std::u16string> opened_;
};

}  // namespace window_testing
