#pragma once

// The demo of data/ played headless through the shell's frame function: the
// data the build made, mounted as the program mounts it; a fixed clock the
// test steps by frames; the main window and the OpenGL device at 1280x720;
// the scenario's input read from a click record the test fills. The test's
// own ports and the entry script come after `OpenShell`; `CloseShell` undoes
// the shell once the test has taken its scenario down.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/cursor.h"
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
#include "base/ports.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "platform/path.h"
#include "platform/window.h"
#include "script/backlog/read_records.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/documents_folder.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace demo_testing {

// The demo data the build made: <build>/data beside <build>/tests.
inline std::filesystem::path BuiltDataFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "data";
}

inline ScenarioInput& Clicks() {
    static ScenarioInput input;
    return input;
}

inline void ReadClicks(ScenarioInput& input) {
    input = Clicks();
    Clicks().left_triggered = false;  // one frame only
}

// ASCII of the text, "?" for the rest.
inline std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The share of pixels of `a` and `b` (ARGB) whose channels differ by more
// than `tolerance`; 1 when their sizes differ.
inline double DifferingShare(const gfx::Image& a, const gfx::Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
            const int y = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            if (std::abs(x - y) > tolerance) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

class DemoShellTest : public ::testing::Test {
protected:
    // The shell over the demo data in `data`, with this test's folders for
    // the configuration, the log and the documents (saves, read records).
    // Every test starts on a fresh profile: no page read yet.
    void OpenShell(const std::filesystem::path& data) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        GetReadRecords() = ReadRecordStore();
        ResetShellState();
        // No glide of the pointer that an earlier test started goes on here.
        ResetCursorState();
        Settings = DefaultShellSettings();
        LogEnabled = 1;
        SetLogFilePath((dir_.path() / "game.log").u16string());
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        platform::set_program_folder(platform::from_native(data.native()));
        MountPakArchives(CreateFileName(GetReadKindTable(), 0, u"*.pak"));
        HighResolutionClockSource source;
        source.counter = [this](std::int64_t& ticks) {
            ticks = now_us_;
            return true;
        };
        source.frequency = 1000000;
        SetHighResolutionClockSourceForTesting(source);

        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.width = 1280;
        params.height = 720;
        window_ = platform::window::create_window(params, MainWndProc, &error);
        ASSERT_NE(window_, nullptr) << error;
        Shell.MainWindow = window_;
        ComputeContentRect(1280, 720);
        Shell.InterfaceFontHeight = InterfaceFontHeightFor(1280, 720);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DApp::SetMainWindow(window_);
        const D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(1280, 720);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ASSERT_TRUE(GDIPLUS::Initialize());

        ResetScenarioForTesting();
        Clicks() = ScenarioInput{};
        Clicks().cursor = POINT{640, 360};
        Clicks().cursor_inside = true;
        SetScenarioInputSource(ReadClicks);
    }

    // What the game logged, on stderr, when the test failed: to see why.
    void PrintLogOnFailure() {
        if (!HasFailure())
            return;
        const auto log = testing_support::read_utf16_log(dir_.path() / "game.log");
        for (const std::u16string& line : testing_support::split_crlf_lines(log.text))
            std::fprintf(stderr, "log: %s\n", Narrow(line).c_str());
    }

    // The process stack, the hooks, the device, the window, the clock and
    // the archives, after the test's own ports are gone.
    void CloseShell() {
        CProcess::GetStack().clear();
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        ResetCursorState();  // its textures go with the device
        delete g_D3DApplication;
        D3DApp::SetMainWindow(nullptr);
        platform::window::destroy_window(window_);
        platform::window::stop();
        ResetShellState();
        ResetHighResolutionClockForTesting();
        ResetPakArchivesForTesting();
        platform::set_program_folder(u"");
        SetLogFilePath(u"");
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }

    // `count` frames of 1/60 s each.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            now_us_ += 16667;
            FrameProc(true);
        }
    }

    // Frames of 1/60 s each until `done` holds, at most `limit` of them;
    // whether it held.
    template <typename Done>
    bool FramesUntil(Done&& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            Frames(1);
        return done();
    }

    gfx::Image Screen() {
        gfx::Image image;
        EXPECT_EQ(g_D3DApplication->device->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    testing_support::temp_dir dir_;
    testing_support::documents_folder documents_;
    std::int64_t now_us_ = 1000000;
    void* window_ = nullptr;
    bool started_ = false;
};

}  // namespace demo_testing
