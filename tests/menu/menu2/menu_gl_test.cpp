// Headless pictures of the widget draw pass on the OpenGL back end.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/widgets.h"

namespace {

using namespace menu2;

// The fields follow the order the vertex format fixes, position with rhw and then diffuse, as the
// device reads these bytes directly.
struct RhwVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    D3DCOLOR color;
};

// A translucent rectangle.
class Panel : public CWidget {
public:
    Panel(float left, float right, D3DCOLOR color)
        : CWidget(left, 0.0f), left_(left), right_(right), color_(color) {}
    // Sets only the vertex format; blending and the other states are the caller's.
    void Draw(bool) override {
        gfx::Device* device = g_D3DApplication->device;
        // Strip order: top left, top right, bottom left, bottom right. Direct3D 9 puts pixel
        // centres on whole coordinates, so -0.5 to 47.5 covers rows 0 to 47 exactly.
        const RhwVertex v[4] = {{left_, -0.5f, 0, 1, color_},
                                {right_, -0.5f, 0, 1, color_},
                                {left_, 47.5f, 0, 1, color_},
                                {right_, 47.5f, 0, 1, color_}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex));
    }
    std::uint32_t HandleInput(const EventRecord&, std::uint32_t) override { return 0; }

private:
    float left_;
    float right_;
    D3DCOLOR color_;
};

class MenuPicture : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gfx::UseEntryPoints(nullptr);
        ResetMenuGlobalsForTesting();
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        device_ = g_D3DApplication->device;
        // On opaque black a half-transparent colour reads back as its own share alone, about 128.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 0xFF000000u, 1.0f, 0),
                  D3D_OK);
    }
    void TearDown() override {
        ResetMenuGlobalsForTesting();
        delete g_D3DApplication;
    }
    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }
    static int Red(D3DCOLOR c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int Blue(D3DCOLOR c) { return static_cast<int>(c & 0xFF); }

    gfx::Device* device_ = nullptr;
};

TEST_F(MenuPicture, NoPixelOfALowerLayerShowsThroughATranslucentUpperOne) {
    // The lower panel covers columns 8 to 39 and the upper one 24 to 55, so they overlap on 24 to
    // 39.
    auto low = std::make_shared<Panel>(7.5f, 39.5f, 0x80FF0000u);
    auto top = std::make_shared<Panel>(23.5f, 55.5f, 0x800000FFu);
    // Puts the upper panel in a group of its own; without this call both share one layer, as in
    // the next test.
    CWidgets::GetInstance().NewTopGroup(top.get());
    CWidgets::GetInstance().Draw();
    const gfx::Image image = Read();
    // The lower layer alone, the upper one alone, and both.
    EXPECT_NEAR(Red(image.At(12, 20)), 128, 3);
    EXPECT_NEAR(Blue(image.At(50, 20)), 128, 3);
    // The whole overlap must be blue over black. Blending over the red panel would leave about 64
    // red.
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 24; x < 40; ++x) {
            const D3DCOLOR c = image.At(x, y);
            ASSERT_LE(Red(c), 2) << "pixel (" << x << ", " << y << ") " << std::hex << c;
            ASSERT_NEAR(Blue(c), 128, 3) << "pixel (" << x << ", " << y << ") " << std::hex << c;
        }
    }
    // Column 3 lies left of both panels and keeps the clear colour.
    EXPECT_EQ(image.At(3, 20), 0xFF000000u);
}

TEST_F(MenuPicture, WidgetsOfOneLayerBlendOverEachOther) {
    auto low = std::make_shared<Panel>(7.5f, 39.5f, 0x80FF0000u);
    auto top = std::make_shared<Panel>(23.5f, 55.5f, 0x800000FFu);
    // Nothing is added by hand: constructing the panels is enough for Draw to reach them, the
    // earlier one first.
    CWidgets::GetInstance().Draw();
    const gfx::Image image = Read();
    // Blue at alpha 128 keeps 127/255 of the red beneath it: 128 * 127 / 255 is about 64.
    EXPECT_NEAR(Red(image.At(30, 20)), 64, 3);
    EXPECT_NEAR(Blue(image.At(30, 20)), 128, 3);
}

}  // namespace
