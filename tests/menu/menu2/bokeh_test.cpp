// The blurred background on the recording back end: sizes of the shared
// texture, the nine copies, the states and the device reset.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_state.h"
#include "menu/menu2/bokeh.h"
#include "menu/menu_fixture.h"
#include "script/menus/frame_menu.h"

namespace {

using menu_testing::MenuTest;
using namespace menu2;

// Draws blurred rectangles with DrawBokeh and checks the device calls that the recorder kept. A
// caller's holder is filled on its first draw, and the holders alive at one time share one state
// with the render-target texture, its side and the rebuild flag. That state outlives single draws,
// so the order of draws within a test matters: a later rectangle may reuse the texture an earlier
// one made. The screen scale is fixed at 1 so that the expected pixel numbers hold.
class Bokeh : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        saved_scale_ = Shell.ScreenScale;
        Shell.ScreenScale = 1.0;
    }
    void TearDown() override {
        Shell.ScreenScale = saved_scale_;
        MenuTest::TearDown();
    }
    // The edges of the render-target textures made so far.
    std::vector<std::uint32_t> Sides() const {
        std::vector<std::uint32_t> sides;
        // Failed creations are left out, so a refused size does not count as a texture. Argument 0
        // is the width and argument 3 the usage.
        for (const gfx::RecordedCall& c : recorder_.Calls("CreateTexture"))
            if (c.result == D3D_OK && (c.args[3] & D3DUSAGE_RENDERTARGET))
                sides.push_back(c.args[0]);
        return sides;
    }
    double saved_scale_ = 1.0;
};

TEST_F(Bokeh, NarrowRectanglesDrawNothing) {
    std::shared_ptr<bokeh_t> holder;
    // One pixel wide is too narrow, and the next rectangle is one pixel high. The holder is made
    // before the size is judged.
    EXPECT_FALSE(DrawBokeh(holder, RECT{100, 100, 101, 300}, 1.0f));
    EXPECT_TRUE(holder);  // made even so
    EXPECT_FALSE(DrawBokeh(holder, RECT{100, 100, 300, 101}, 1.0f));
    EXPECT_FALSE(DrawBokeh(holder, RECT{2000, 100, 2400, 300}, 1.0f));  // clamped away
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
    EXPECT_TRUE(Sides().empty());
}

TEST_F(Bokeh, TextureGrowsButNeverShrinks) {
    std::shared_ptr<bokeh_t> holder;
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 600, 400}, 1.0f));
    EXPECT_EQ(Sides(), (std::vector<std::uint32_t>{512}));
    // 1400 pixels of width no longer fit the side of 512, so a second texture of 1024 is made.
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 100, 1400, 400}, 1.0f));
    EXPECT_EQ(Sides(), (std::vector<std::uint32_t>{512, 1024}));
    // A small rectangle after a large one keeps the side of 1024 and creates nothing.
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 100, 100}, 1.0f));
    EXPECT_EQ(Sides().size(), 2u);
    EXPECT_EQ(holder->shared->side, 1024u);
    // A second holder shares the texture.
    std::shared_ptr<bokeh_t> other;
    ASSERT_TRUE(DrawBokeh(other, RECT{0, 0, 700, 700}, 1.0f));
    EXPECT_EQ(other->shared, holder->shared);
    EXPECT_EQ(Sides().size(), 2u);
}

TEST_F(Bokeh, SharedStateEndsWithTheLastHolder) {
    auto a = std::make_shared<bokeh_t>();
    // A weak pointer watches the state without keeping it alive itself.
    std::weak_ptr<bokeh_t::shared_t> first = a->shared;
    auto b = std::make_shared<bokeh_t>();
    EXPECT_EQ(b->shared, a->shared);
    a.reset();
    EXPECT_FALSE(first.expired());
    b.reset();
    EXPECT_TRUE(first.expired());
    // After the last holder is gone the next one starts afresh, with a texture still to build and
    // no width remembered.
    auto c = std::make_shared<bokeh_t>();
    EXPECT_TRUE(c->shared->rebuild);
    EXPECT_EQ(c->shared->maxHalfWidth, 0);
}

TEST_F(Bokeh, HalvesTheSideWhenCreationFails) {
    // Two creations fail, so the side goes 512, 256, 128 and the third attempt succeeds.
    recorder_.FailCall("CreateTexture", D3DERR_INVALIDCALL, 0, 2);
    std::shared_ptr<bokeh_t> holder;
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 600, 400}, 1.0f));
    EXPECT_EQ(holder->shared->side, 128u);
}

TEST_F(Bokeh, NoTextureAtAllLeavesTheEffectOff) {
    recorder_.FailCall("CreateTexture", D3DERR_INVALIDCALL);
    std::shared_ptr<bokeh_t> holder;
    // When every size is refused the call returns false and must not draw with an absent texture.
    EXPECT_FALSE(DrawBokeh(holder, RECT{0, 0, 600, 400}, 1.0f));
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(Bokeh, NineCopiesWithScaledAlpha) {
    // The states are read before the draw so that the end of the test can compare them with what
    // the draw leaves behind.
    const std::uint32_t lighting = RenderState(D3DRS_LIGHTING);
    EXPECT_EQ(lighting, 1u);  // the device's default
    const std::uint32_t blending = RenderState(D3DRS_ALPHABLENDENABLE);
    const std::uint32_t z_func = RenderState(D3DRS_ZFUNC);
    std::shared_ptr<bokeh_t> holder;
    ASSERT_TRUE(DrawBokeh(holder, RECT{100, 50, 300, 250}, 0.5f));
    const auto copies = recorder_.Calls("StretchRect");
    // The background is copied once; the nine shifted copies are quads of a single draw, 9 × 2 =
    // 18 triangles or 54 vertices of 28 bytes.
    ASSERT_EQ(copies.size(), 1u);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<std::uint32_t>{D3DPT_TRIANGLELIST, 18, 28}));
    EXPECT_EQ(draws[0].fvf, kSkinFVF);
    ASSERT_EQ(draws[0].VertexCount(), 54u);
    // Alpha is 255 × 0.5 = 127.5, cut to 127 (0x7F). The centre copy is also darkened to 0xB2 in
    // each colour.
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0x7FB2B2B2u);
    // Vertex 6k is the first of copy k. The weights fit 63 and 31 out of 255: 63 × 0.5 gives 31
    // (0x1F) for the first four copies.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(draws[0].Vertex(6 * k).diffuse, 0x1FFFFFFFu) << k;
    // The outer four have half that weight: 31 × 0.5 = 15.5, cut to 15 (0x0F).
    for (int k = 5; k <= 8; ++k)
        EXPECT_EQ(draws[0].Vertex(6 * k).diffuse, 0x0FFFFFFFu) << k;
    // Centre copy at the rectangle; a diagonal one moved by 1.25 pixels.
    EXPECT_EQ(draws[0].Vertex(0).x, 99.5f);
    // Screen positions lie half a pixel up and left of the rectangle, 50 - 0.5, so that texels
    // meet pixels.
    EXPECT_EQ(draws[0].Vertex(0).y, 49.5f);
    EXPECT_EQ(draws[0].Vertex(6).x, 98.25f);
    // The copy is 200 + 2 × 4 pixels wide in a 512 texture.
    EXPECT_FLOAT_EQ(draws[0].Vertex(1).u, 208.0f / 512.0f);
    // Drawn without lighting, then put back.
    EXPECT_EQ(draws[0].shades.empty() || !draws[0].shades[0].lit, true);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), lighting);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), blending);
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), z_func);
    // The shifted copies reach past the rectangle, and the scissor keeps them inside it.
    const auto scissors = recorder_.Calls("SetScissorRect");
    ASSERT_GE(scissors.size(), 1u);
    EXPECT_EQ(scissors[0].args, (std::vector<std::uint32_t>{100, 50, 300, 250}));
}

TEST_F(Bokeh, AlphaAboveOneIsClamped) {
    std::shared_ptr<bokeh_t> holder;
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 64, 64}, 3.0f));
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // The limit applies to each product, not to the factor: 255 × 3 is held at 255, while 63 × 3 =
    // 189 (0xBD) stays. A factor clamped to 1 beforehand would give 0x3F for the neighbours.
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFFB2B2B2u);
    EXPECT_EQ(draws[0].Vertex(6).diffuse, 0xBDFFFFFFu);
}

TEST_F(Bokeh, DeviceResetMakesANewTextureFirst) {
    std::shared_ptr<bokeh_t> holder;
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 600, 400}, 1.0f));
    // Running the device callbacks drops the texture and asks for a rebuild, while the holder and
    // its shared state live on.
    D3D_RunDeviceCallbacks(0, 0);
    EXPECT_TRUE(holder->shared->rebuild);
    EXPECT_FALSE(holder->shared->texture);
    // Without this the creation before the reset would be found below and the order check would
    // prove nothing.
    recorder_.ClearCalls();
    ASSERT_TRUE(DrawBokeh(holder, RECT{0, 0, 100, 100}, 1.0f));
    const std::vector<std::string> names = CallNames();
    const auto create = std::find(names.begin(), names.end(), "CreateTexture");
    const auto draw = std::find(names.begin(), names.end(), "DrawPrimitiveUP");
    ASSERT_NE(create, names.end());
    ASSERT_NE(draw, names.end());
    EXPECT_LT(create - names.begin(), draw - names.begin());
    EXPECT_EQ(Sides(), (std::vector<std::uint32_t>{512}));
}

TEST_F(Bokeh, TextureBindingFailureIsLoggedAndDrawingGoesOn) {
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    std::shared_ptr<bokeh_t> holder;
    EXPECT_TRUE(DrawBokeh(holder, RECT{0, 0, 64, 64}, 1.0f));
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    bool logged = false;
    for (const std::u16string& line : LogLines())
        logged = logged || line.find(u"D3D_SetTexture: ") != std::u16string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(Bokeh, FrameMenusDrawThroughTheHook) {
    // The hooks are global, so the old set is kept and put back at the end for the tests that
    // follow.
    const FrameMenuNeighbours saved = FrameMenuGlobals().neighbours;
    InstallFrameMenuBokeh();
    ASSERT_TRUE(FrameMenuGlobals().neighbours.draw_bokeh);
    BokehHolder holder;
    FrameMenuGlobals().neighbours.draw_bokeh(holder, RECT{0, 0, 64, 64});
    EXPECT_TRUE(holder.instance);
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    FrameMenuGlobals().neighbours = saved;
}

}  // namespace
