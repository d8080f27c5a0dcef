#pragma once

// A shell test with the recording device: the settings store and user
// folders in a temporary folder, the log there too, a main window made by
// CreateMainWindow for a small screen, and a windowed device for it.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cursor.h"
#include "app/main_window.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/ports.h"
#include "base/store/registry.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "platform/window.h"
#include "shell_fixture.h"
#include "support/utf16_log.h"

namespace shell_testing {

class RecordedShell : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        ResetCursorState();
        gfx::UseEntryPoints(&recorder_);
        LogEnabled = 1;
        log_path_ = folders_.dir().path() / "game.log";
        SetLogFilePath(log_path_.u16string());
        Shell.ScreenWidth = 320;
        Shell.ScreenHeight = 180;
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS& p = g_D3DApplication->present_parameters;
        p = D3DPRESENT_PARAMETERS{};
        p.BackBufferWidth = 320;
        p.BackBufferHeight = 180;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    void TearDown() override {
        ResetCursorState();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        // The next device of this program is not made for a window that is
        // gone.
        D3DApp::SetMainWindow(nullptr);
        DestroyMainWindow();
        platform::window::stop();
        ResetShellState();
        SetLogFilePath(u"");
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }

    // The main window and the device in it.
    void MakeWindowAndDevice() {
        Shell.MainWindow = CreateMainWindow();
        ASSERT_NE(Shell.MainWindow, nullptr);
        D3DApp::SetMainWindow(Shell.MainWindow);
        D3DPRESENT_PARAMETERS p = g_D3DApplication->present_parameters;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ComputeContentRect(Shell.ScreenWidth, Shell.ScreenHeight);
        Shell.ContentRectSet = true;
        recorder_.ClearCalls();
    }

    std::vector<std::u16string> LogLines() const {
        return testing_support::split_crlf_lines(testing_support::read_utf16_log(log_path_).text);
    }
    bool Logged(const std::u16string& line) const {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::uint32_t> Args(const char* call) const {
        std::vector<std::uint32_t> all;
        for (const gfx::RecordedCall& c : recorder_.Calls(call))
            all.insert(all.end(), c.args.begin(), c.args.end());
        return all;
    }

    UserFolders folders_;
    gfx::RecordingBackend recorder_;
    std::filesystem::path log_path_;
};

}  // namespace shell_testing
