// A stand, a face and the background drawn on a headless OpenGL device and
// read back: the stand at place 2 in the middle, the face in the bottom
// right corner of a window that is shown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/texture/d3d_image_cache.h"
#include "script/layers/scenario_layers.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_stands.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

::testing::AssertionResult Near(std::uint32_t argb, std::uint32_t want, int tolerance = 3) {
    // Red, green and blue are compared one by one and alpha is left out, so 0xFF204060 matches
    // 0x204060. The tolerance absorbs small rounding differences in drawing.
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((argb >> shift) & 0xFF);
        const int expected = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(got - expected) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << argb << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

class StandDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        neighbours_.Install();
        // The last argument 0 keeps a driver already chosen in the environment. SDL reads the
        // variable when its video starts, so it must be set before the device is made.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ResetScenarioForTesting();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(1280, 720);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        // The content area is as large as the back buffer, so scenario coordinates are pixels of
        // the image read back.
        ComputeContentRect(1280, 720);
    }
    void TearDown() override {
        // The scenario's pictures are let go before the image cache and the device they were made
        // on.
        ResetScenarioForTesting();
        ResetPortsForTesting();
        D3D_ClearImageCache();
        delete g_D3DApplication;
        ResetShellState();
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
        // Faces come after the layers and so lie on top of them.
        DrawSlotFaces();
        d->EndScene();
        gfx::Image image;
        // EXPECT and not ASSERT, since ASSERT returns without a value and Draw has to return an
        // image.
        EXPECT_EQ(d->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    file_testing::FileTree tree_{"en-US"};
    scenario_testing::FakeNeighbours neighbours_;
};

TEST_F(StandDrawTest, AStandAtPlaceTwoARightFaceAndTheBackground) {
    WritePicture("bmp/visual/bg.png", 1280, 720, 0xFF204060u);
    WritePicture("bmp/stand/s_ml01a.png", 100, 200, 0xFFE00000u);
    WritePicture("bmp/face/f_ml.png", 60, 40, 0xFF00C000u);
    ASSERT_EQ(ScriptLayer(u"BG", u"bg", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
    ASSERT_NE(ScriptStand(u"s_ml01a", 2, 0, 0.0), nullptr);
    SetSystemFlag(kFlagFaceRight, true);
    // The face belongs to a message window, so the window has to count as shown for the face to
    // appear.
    Scenario().display.state[0] = kDisplayShownCurrent;
    SetFace(u"f_ml");
    ASSERT_TRUE(Scenario().Current().face);

    const gfx::Image image = Draw();
    // The background around everything.
    EXPECT_TRUE(Near(image.At(100, 100), 0x204060u));
    EXPECT_TRUE(Near(image.At(1250, 600), 0x204060u));
    // The stand centred on (640, 403): 100 x 200 pixels.
    EXPECT_TRUE(Near(image.At(640, 403), 0xE00000u));
    // The stand covers x 590 to 690 and y 303 to 503. (595, 310) lies just inside its top left
    // corner; x 585 and y 510 lie just outside.
    EXPECT_TRUE(Near(image.At(595, 310), 0xE00000u));
    EXPECT_TRUE(Near(image.At(585, 403), 0x204060u));
    EXPECT_TRUE(Near(image.At(640, 510), 0x204060u));
    // The face on its bottom-right corner at the screen's corner.
    EXPECT_TRUE(Near(image.At(1275, 715), 0x00C000u));
    // The 60 x 40 face starts at (1220, 680): (1225, 684) is inside, while x 1215 and y 675 are 5
    // pixels outside.
    EXPECT_TRUE(Near(image.At(1225, 684), 0x00C000u));
    EXPECT_TRUE(Near(image.At(1215, 700), 0x204060u));
    EXPECT_TRUE(Near(image.At(1250, 675), 0x204060u));
}

}  // namespace
