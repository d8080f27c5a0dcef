#pragma once

// Mode cores under test: a core class with hooks, a process standing for the
// core's body on the process stack, advancer nodes that note what they see,
// and a fixture that starts from fresh shell values, fresh core values and
// an input object without a window, with the log in a temporary folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/process.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/driver/pre_shared.h"
#include "base/log.h"
#include "base/ports.h"
#include "core/core.h"
#include "core/core_globals.h"
#include "core/script_calls.h"
#include "device/common/game_view.h"
#include "device/common/shell_values.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/present_rules.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace core_testing {

// A stepping core whose boost speed the test chooses and which notes its
// boost changes and suspensions.
class test_core_t : public tavrin::core::stepping::core_t {
public:
    test_core_t(const std::shared_ptr<test_core_t>& self, double boost,
                tavrin::core::has_3d_t* scene = nullptr,
                tavrin::core::has_adv_t* script_calls = nullptr)
        : tavrin::core::stepping::core_t(self, scene, script_calls), boost(boost) {}

    double boost_speed() override { return boost; }
    void on_boost_changed(bool on) override { boost_changes.push_back(on); }
    void suspend() override { ++suspends; }

    double boost;
    std::vector<bool> boost_changes;
    int suspends = 0;
};

// A process standing for a mode's body.
class stand_in_t : public CProcess {
public:
    explicit stand_in_t(const char* name) : CProcess(name) {}
};

// Notes every state it is advanced with and runs an optional action.
class recorder_node_t : public tavrin::advancer::node_t {
public:
    explicit recorder_node_t(std::int32_t priority = 0,
                             std::function<void(const tavrin::advancer::state_t&)> action = {})
        : node_t(priority), action_(std::move(action)) {}

    void advance(const tavrin::advancer::state_t& state) override {
        states.push_back(state);
        if (action_)
            action_(state);
    }

    std::vector<tavrin::advancer::state_t> states;

private:
    std::function<void(const tavrin::advancer::state_t&)> action_;
};

// The script host as the script-call mixin sees it: a stack of file names,
// paths "script\\<name>.lua", and label calls that note themselves and,
// when the label exists, put a "Script" process on top (ended by
// `end_scripts`).
class fake_script_host_t : public tavrin::core::script_host_i {
public:
    std::vector<std::u16string> stack_file_names() override { return stack; }
    std::u16string script_path(std::u16string_view name) override {
        return u"script\\" + std::u16string(name) + u".lua";
    }
    void reset_skip() override { log.push_back("reset skip"); }
    bool call_script(const char16_t* path, const char* label) override {
        paths.emplace_back(path);
        log.push_back(std::string("call ") + label);
        if (missing.count(label) != 0)
            return false;
        scripts.push_back(std::make_unique<stand_in_t>("Script"));
        return true;
    }
    void collect_garbage() override {
        log.push_back("collect");
        ++collections;
    }
    void end_scripts() { scripts.clear(); }

    std::vector<std::u16string> stack;  // from the top down
    std::set<std::string> missing;      // labels that are not found
    std::vector<std::u16string> paths;
    std::vector<std::string> log;
    int collections = 0;
    std::vector<std::unique_ptr<stand_in_t>> scripts;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        GameViewRect = RECT{0, 0, 1280, 720};
        Settings = ShellSettings{};
        ShellHooks().frame = FrameHooks{};
        tavrin::core::reset_globals_for_testing();
        ResetPortsForTesting();
        platform::input::testing::reset();
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
        ASSERT_EQ(DIApplication::Initialize(nullptr), S_OK);
    }
    void TearDown() override {
        cores_.clear();
        CProcess::GetStack().clear();
        DIApplication::Shutdown();
        if (window_)
            platform::input::testing::destroy_window(window_);
        platform::input::testing::reset();
        tavrin::core::reset_globals_for_testing();
        ResetPortsForTesting();
        ShellHooks().frame = FrameHooks{};
        Settings = ShellSettings{};
        ResetShellState();
        GameViewRect = RECT{0, 0, 1280, 720};
        SetLogFilePath(u"");
    }

    // A device owner over `entry_points` (null: the default back end) with a
    // windowed `width` x `height` device, and the shell's screen values to
    // match.
    void MakeOwner(gfx::EntryPoints* entry_points, std::uint32_t width, std::uint32_t height) {
        gfx::UseEntryPoints(entry_points);
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(width, height);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        Shell.ScreenWidth = static_cast<std::int32_t>(width);
        Shell.ScreenHeight = static_cast<std::int32_t>(height);
        ComputeContentRect(Shell.ScreenWidth, Shell.ScreenHeight);
        GameViewRect = Shell.ContentRect;
        DisplayScale = static_cast<float>(Shell.ScreenScale);
    }

    // A core kept until the test ends (battle-like: boost speed 5).
    std::shared_ptr<test_core_t> MakeCore(double boost = 5.0,
                                          tavrin::core::has_3d_t* scene = nullptr,
                                          tavrin::core::has_adv_t* calls = nullptr) {
        auto core = tavrin::pre_shared::create<test_core_t>(boost, scene, calls);
        cores_.push_back(core);
        return core;
    }

    // The main window: a hidden window of the window system with the focus.
    void ActivateMainWindow() {
        if (!window_)
            window_ = platform::input::testing::create_window();
        ASSERT_NE(window_, nullptr);
        Shell.MainWindow = window_;
        ASSERT_TRUE(platform::input::testing::push_focus(window_, true));
        platform::input::pump_messages([](const platform::input::message&) {});
        ASSERT_TRUE(platform::input::is_active_window(window_));
    }

    void Poll() { DIApplication::Poll(7); }
    DIApplication& App() { return *g_DIApplication; }

    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(log_path_);
        if (!log.exists)
            return {};
        EXPECT_TRUE(log.valid) << log.problem;
        return testing_support::split_crlf_lines(log.text);
    }

    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
    void* window_ = nullptr;
    std::vector<std::shared_ptr<test_core_t>> cores_;
};

}  // namespace core_testing
