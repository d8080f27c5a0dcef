// Scenes made by the layer and effect bindings, drawn headless on the
// offscreen device and probed pixel by pixel: a patched background, a layer
// halfway through its fade and a rule transition halfway through.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "app/settings.h"
#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_image_cache.h"
#include "script/api/script_api.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/state/layer_port.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

::testing::AssertionResult Near(std::uint32_t argb, int r, int g, int b, int tolerance = 3) {
    // Alpha is ignored. Each colour channel may differ by the tolerance itself but no more.
    const int got[3] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                        static_cast<int>(argb & 0xFF)};
    if (std::abs(got[0] - r) <= tolerance && std::abs(got[1] - g) <= tolerance &&
        std::abs(got[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2]
                                         << "), want (" << r << ", " << g << ", " << b << ")";
}

// Passes the scenario's layer calls on to the real functions, so that what a test draws is what
// the bindings built. The leading :: matters, because inside the class the bare names mean these
// overrides.
class CommitPort final : public LayerPort {
public:
    void DrawScenarioLayers() override { ::DrawScenarioLayers(1.0); }
    void RunPeriodicLayerStep() override { ::RunPeriodicLayerStep(); }
    void RunLayerPrograms(double dt) override { ::RunLayerPrograms(dt); }
    void UpdateLayerAnimations(double seconds) override { ::RunLayerPrograms(seconds); }
    void StartLayerAnimation(std::u16string_view name, std::int32_t mode) override {
        ::StartLayerAnimation(name, mode);
    }
};

// Sets up a real device on an offscreen video driver, a temporary program folder and a Lua state
// with the script API. Tests write pictures, run chunks and probe the pixels read back.
class ApiLayersDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        Settings.AdvEffectEnable = 1;
        neighbours_.Install();
        // Installed after the neighbours, so that this port is the one in place for layers.
        InstallPort<LayerPort>(&port_);
        // Must come before the device is created, since SDL reads the variable when video starts.
        // The final 0 keeps a driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetScenarioForTesting();
        // Removes an application left from before; deleting null does nothing.
        delete g_D3DApplication;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(1280, 720);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ComputeContentRect(1280, 720);
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    // The order runs from users to owners: Lua first, then the scenario and its ports, then the
    // image cache while the device still exists, and the device last.
    void TearDown() override {
        lua_close(state_);
        ResetScenarioForTesting();
        ResetPortsForTesting();
        D3D_ClearImageCache();
        delete g_D3DApplication;
        ResetShellState();
        D3D_ShaderEnableSetting = saved_shader_;
        Settings = saved_settings_;
    }

    void Run(const std::string& chunk) {
        // A failed load skips the call. Either way the message is on top of the stack, and the
        // settop below clears it.
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        lua_settop(state_, 0);
    }

    // Draws one frame and returns a copy of its pixels, so the image stays valid after later
    // draws.
    gfx::Image Draw() {
        gfx::Device* device = g_D3DApplication->device;
        device->BeginScene();
        DrawScenarioLayers(1.0);
        device->EndScene();
        gfx::Image image;
        EXPECT_EQ(device->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    void WritePicture(const std::string& relative, const platform::image& pixels) {
        const image_testing::Bytes bytes = image_testing::PngBytes(pixels, true);
        // The string is built from a range, so zero bytes in the PNG do not cut it short.
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    file_testing::FileTree tree_{"en-US"};
    scenario_testing::FakeNeighbours neighbours_;
    CommitPort port_;
    ShellSettings saved_settings_;
    std::int32_t saved_shader_ = D3D_ShaderEnableSetting;
    lua_State* state_ = nullptr;
};

TEST_F(ApiLayersDrawTest, APatchedBackgroundShowsTheDifferencePicture) {
    WritePicture("bmp/visual/room.png", image_testing::Solid(640, 40, 0xFFFF0000u));
    WritePicture("bmp/visual/lamp.png", image_testing::Solid(8, 8, 0xFF00FF00u));
    // The patch lands at texel (4, 4) of the picture at the screen's corner.
    Run(R"(_layer("room", "", 255, 0, 0, 0, -1, -1, -1) _patch("lamp", "BG", 4, 4))");
    // The 8 by 8 lamp covers pixels 4 to 11 both ways. (8, 8) lies inside it, the other two probes
    // on either side.
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(2, 2), 255, 0, 0));
    EXPECT_TRUE(Near(image.At(8, 8), 0, 255, 0));
    EXPECT_TRUE(Near(image.At(20, 20), 255, 0, 0));
    // Refused by the option: a patch at x 520 changes no pixel; allowed, it
    // does.
    Settings.LimitDifferenceCG = 1;
    // The lamp would cover x 520 to 527, well inside the 640 wide picture, so only the option can
    // keep it away. Run also fails on a script error, so the refusal has to be silent.
    Run(R"(_patch("lamp", "BG", 520, 4))");
    EXPECT_TRUE(Near(Draw().At(524, 8), 255, 0, 0));
    Settings.LimitDifferenceCG = 0;
    // The same call as before, now with the option off, shows that the option caused the refusal.
    Run(R"(_patch("lamp", "BG", 520, 4))");
    EXPECT_TRUE(Near(Draw().At(524, 8), 0, 255, 0));
}

TEST_F(ApiLayersDrawTest, ALayerHalfwayThroughItsFadeBlendsWithWhatLiesBelow) {
    Run(R"(_layer("", "", 255, 0, 0, 255, -1, -1, -1))");
    Run(R"(_layer("", "Veil", 255, 255, 255, 255, 2, 200, 200))");
    Run(R"(_effect(4, 0, 0, 0, 0, 0, 0, "", 2, 0) _effect(0, 0, 0, 0, 0, 0, 0, "Veil", 0, 0))");
    // No time has passed yet, so the veil is still fully white.
    EXPECT_TRUE(Near(Draw().At(100, 100), 255, 255, 255));
    // One second is half of the 2 given to the first _effect call. White at one half over blue
    // gives 0.5 * 255, about 128, in red and green, while blue stays 255 in both layers.
    RunLayerPrograms(1.0);
    const gfx::Image image = Draw();
    EXPECT_TRUE(Near(image.At(100, 100), 128, 128, 255, 4));
    // Outside the 200 by 200 veil the background is untouched.
    EXPECT_TRUE(Near(image.At(600, 400), 0, 0, 255));
}

TEST_F(ApiLayersDrawTest, ARuleTransitionHalfwayShowsTheLayerWhereTheRuleAllows) {
    RegisterTransitionEffect();
    D3D_ShaderEnableSetting = 1;
    tree_.Write("shader/transition.fx", "// the program is our own port\n");
    platform::image rule = image_testing::Solid(256, 4, 0);
    // Each row is a ramp from 0 at the left to 255 at the right, with the same value in all four
    // channels: x 64 gives 0x40404040.
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            rule.argb[y * 256 + x] = x << 24 | x << 16 | x << 8 | x;
    WritePicture("bmp/trans/wipe.png", rule);
    WritePicture("bmp/visual/white.png", image_testing::Solid(128, 72, 0xFFFFFFFFu));
    Run(R"(_layer("", "", 255, 0, 0, 0, -1, -1, -1) _layer("white", "T", 255, 0, 0, 0, 1, 10, 10))");
    Run(R"(_trans("T", "wipe", 1))");
    LayerEntry* t = FindLayerEntry(u"T");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->rule);
    // No soft edge, so the probes find pure black or pure white and no blend of the two.
    t->smooth = 0.0f;
    // Halfway: the layer's alpha at one half, set by an instant colour step.
    Run(R"(_effect(16, 0, 0, 128, 255, 255, 255, "", 0, 0) _effect(0, 2, 0, 0, 0, 0, 0, "T", 0, 0))");
    const gfx::Image image = Draw();
    // Spread over 1280 pixels, the ramp is 40 at x 200 and 216 at x 1080. These lie on either side
    // of the halfway value 128, so the white layer shows only at the right.
    EXPECT_TRUE(Near(image.At(200, 360), 0, 0, 0));
    EXPECT_TRUE(Near(image.At(1080, 360), 255, 255, 255));
}

}  // namespace
