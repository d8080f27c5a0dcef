#pragma once

// The device owner on the recording back end, with the log in a temporary
// folder: the fixture of the owner's tests.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace device_testing {

inline D3DPRESENT_PARAMETERS OwnerParameters(bool windowed = true) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 1280;
    p.BackBufferHeight = 720;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = windowed ? 1 : 0;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.FullScreen_RefreshRateInHz = windowed ? 0 : 60;
    return p;
}

class OwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&recorder_);
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
    }
    void TearDown() override {
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        SetLogFilePath(u"");
        D3DApp::SetAdapterNumber(0);
        D3DApp::SetMainWindow(nullptr);
    }

    // An owner with a windowed 1280x720 device; the calls so far and the
    // log are cleared.
    void MakeOwnerWithDevice() {
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = OwnerParameters();
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        recorder_.ClearCalls();
        std::filesystem::remove(log_path_);
    }

    // The log's lines (empty when there is no log).
    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(log_path_);
        if (!log.exists)
            return {};
        EXPECT_TRUE(log.valid) << log.problem;
        return testing_support::split_crlf_lines(log.text);
    }

    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const gfx::RecordedCall& c : recorder_.Calls())
            names.push_back(c.name);
        return names;
    }

    gfx::RecordingBackend recorder_;
    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
};

}  // namespace device_testing
