// Stands and a link made through the script API, drawn on the headless
// device and read back: a background, stands at places 4 and 5 and a link
// sprite showing its state-0 animation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/settings.h"
#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/sprite/sprite_writer.h"
#include "device/texture/d3d_image_cache.h"
#include "script/api/script_api.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_links.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace api_stands_draw_test {

namespace {

::testing::AssertionResult Near(std::uint32_t argb, std::uint32_t want, int tolerance = 3) {
    // Only red, green and blue are compared. Alpha is skipped, which lets callers give the wanted
    // colour as 0xRRGGBB, and each channel may be off by `tolerance` on its own.
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((argb >> shift) & 0xFF);
        const int expected = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(got - expected) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << argb << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// Runs script chunks against a real device with a 1280 x 720 back buffer, so that a test can check
// pixels and not just layer data.
class ApiStandsDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        neighbours_.Install();
        // The last argument 0 keeps a driver already chosen in the environment. SDL reads the
        // variable when video starts, so it has to be set before the device is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetScenarioForTesting();
        ResetScenarioLinksForTesting();
        delete g_D3DApplication;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(1280, 720);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        // The content area has the size of the back buffer, so script coordinates and the pixels
        // read back are the same numbers.
        ComputeContentRect(1280, 720);
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        lua_close(state_);
        ResetScenarioLinksForTesting();
        ResetScenarioForTesting();
        ResetPortsForTesting();
        // The image cache is emptied while the application still exists; the delete comes after
        // it.
        D3D_ClearImageCache();
        delete g_D3DApplication;
        ResetShellState();
        Settings = saved_settings_;
    }

    void Run(const std::string& chunk) {
        // A chunk that fails to load is not called, and in both cases the message is on top of the
        // stack, where the next line reads it.
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        lua_settop(state_, 0);
    }

    void WritePicture(const std::string& relative, std::uint32_t w, std::uint32_t h,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(w, h, argb), true);
        tree_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    gfx::Image Draw() {
        gfx::Device* d = g_D3DApplication->device;
        d->BeginScene();
        DrawScenarioLayers(1.0);
        d->EndScene();
        gfx::Image image;
        // A failed read-back marks the test as failed but still returns the image, so the pixel
        // checks after it run as well.
        EXPECT_EQ(d->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    file_testing::FileTree tree_{"en-US"};
    scenario_testing::FakeNeighbours neighbours_;
    ShellSettings saved_settings_;
    lua_State* state_ = nullptr;
};

TEST_F(ApiStandsDrawTest, TwoStandsOverTheBackgroundAndALinkInItsFirstState) {
    WritePicture("bmp/visual/bg.png", 1280, 720, 0xFF204060u);
    WritePicture("bmp/stand/s_ml01a.png", 100, 200, 0xFFE00000u);
    WritePicture("bmp/stand/s_tv01a.png", 100, 200, 0xFF0000E0u);
    // The link's sprite: state 0 shows the green part, state 1 the yellow
    // one.
    {
        platform::image parts = image_testing::Solid(32, 16, 0xFF00C000u);
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 16; x < 32; ++x)
                parts.argb[y * 32 + x] = 0xFFE0E000u;
        const image_testing::Bytes bytes = image_testing::PngBytes(parts, true);
        tree_.Write("sprite/parts.png", std::string(bytes.begin(), bytes.end()));
    }
    SpriteFileContent sprite;
    sprite.magic = "SPA2";
    sprite.textures = {{"parts.png", 0}};
    sprite.parts = {{0, 1, 0, 0, 16, 16, 0, 0}, {0, 2, 16, 0, 16, 16, 0, 0}};
    // "n" shows p1, cut from x 0 to 15 (green), and "p" shows p2, cut from x 16 to 31 (yellow).
    sprite.animations = {{"n", "p1"}, {"p", "p2"}};
    const std::vector<std::uint8_t> bytes = SpriteFileBytes(sprite);
    tree_.Write("sprite/btn.spr", std::string(bytes.begin(), bytes.end()));

    Run(R"(_layer("bg", "", 255, 0, 0, 0, -1, -1, -1))");
    Run(R"(_stand("s_ml01a", 4, 0, 0) _stand("s_tv01a", 5, 0, 0))");
    // The sprite starts on "p", the yellow animation, so that green in the result can only come
    // from the link switching it to state 0.
    Run(R"(_sprite("btn", "Go", 0.5, 0.5, "p", true))");
    Run(R"(_setlink("Go", 1, "n", "p", "", "", ""))");
    // Without a link the sprite would simply stay yellow, so its presence is checked before
    // drawing.
    ASSERT_EQ(ScenarioLinks().links.size(), 1u);

    const gfx::Image image = Draw();
    // The background around everything.
    EXPECT_TRUE(Near(image.At(100, 100), 0x204060u));
    EXPECT_TRUE(Near(image.At(640, 600), 0x204060u));
    // Place 4: 80 x 160 (scale 0.8) centred on (320, 324); place 5 on
    // (960, 324).
    EXPECT_TRUE(Near(image.At(320, 324), 0xE00000u));
    // The stand covers x 280 to 360 and y 244 to 404, so this point lies just inside its upper
    // left corner.
    EXPECT_TRUE(Near(image.At(285, 250), 0xE00000u));
    EXPECT_TRUE(Near(image.At(270, 324), 0x204060u));
    // 11 pixels below the scaled stand. The picture at its full 200 pixels would reach down to 424
    // and cover this point, so the check also proves the scale of 0.8.
    EXPECT_TRUE(Near(image.At(320, 415), 0x204060u));
    EXPECT_TRUE(Near(image.At(960, 324), 0x0000E0u));
    // Place 5 covers x 920 to 1000 over the same rows; this point is near its lower right corner,
    // and the next one is 10 pixels past its right edge.
    EXPECT_TRUE(Near(image.At(995, 400), 0x0000E0u));
    EXPECT_TRUE(Near(image.At(1010, 324), 0x204060u));
    // The link shows state 0 (green), not the yellow part it was made with.
    EXPECT_TRUE(Near(image.At(648, 368), 0x00C000u));
    // 0.5 and 0.5 of the screen is (640, 360), the sprite's upper left corner: its 16 x 16 pixels
    // run to (655, 375), with (648, 368) in the middle. Centred there instead, it would end at
    // (647, 367) and miss that point.
    EXPECT_TRUE(Near(image.At(630, 350), 0x204060u));
}

}  // namespace

}  // namespace api_stands_draw_test
