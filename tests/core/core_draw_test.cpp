// The draw of a core: its clears, the letterbox bars, the root context and
// the 2D pass, the 3D scene's bands, and a headless picture on the OpenGL
// back end.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene.h"
#include "core_fixture.h"
#include "device/common/shell_values.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/recording.h"
#include "device/texture/graphic_state.h"

namespace {

using core_testing::stand_in_t;

// --- Letterbox bars --------------------------------------------------------------

struct BarsCase {
    const char* name;
    RECT view;
    std::int32_t width;
    std::int32_t height;
    bool needed;
    // Compared only where needed is true, so a case without bars can leave it empty.
    RECT bars[2];
};

std::ostream& operator<<(std::ostream& os, const BarsCase& c) {
    return os << c.name;
}

// Compares the four edges one by one, since RECT is a plain struct without an equality operator.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class LetterboxBars : public ::testing::TestWithParam<BarsCase> {};

TEST_P(LetterboxBars, FillTheClientAreaAroundTheView) {
    const BarsCase& c = GetParam();
    // The outputs start as -1, so a bar the function leaves untouched differs from the empty bar
    // {0, 0, 0, 0} that SmallerAtTheOrigin expects.
    RECT bars[2] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    EXPECT_EQ(tavrin::core::letterbox_bars(c.view, c.width, c.height, bars), c.needed);
    if (c.needed) {
        EXPECT_TRUE(Same(bars[0], c.bars[0]));
        EXPECT_TRUE(Same(bars[1], c.bars[1]));
    }
}

// TallClient: a view of 720 rows starting at y 40 in a client of 800 leaves rows 0 to 40 above it
// and 760 to 800 below. WideClient is the same with columns. SmallerAtTheOrigin: the client is 20
// wider and 10 taller than the view, but the view starts at the origin, so the answer is true
// while both bars are empty.
INSTANTIATE_TEST_SUITE_P(Cases, LetterboxBars,
                         ::testing::Values(BarsCase{"TallClient",
                                                    {0, 40, 1280, 760},
                                                    1280,
                                                    800,
                                                    true,
                                                    {{0, 0, 1280, 40}, {0, 760, 1280, 800}}},
                                           BarsCase{"WideClient",
                                                    {80, 0, 1360, 720},
                                                    1440,
                                                    720,
                                                    true,
                                                    {{0, 0, 80, 720}, {1360, 0, 1440, 720}}},
                                           BarsCase{
                                               "ExactFit", {0, 0, 1280, 720}, 1280, 720, false, {}},
                                           BarsCase{"SmallerAtTheOrigin",
                                                    {0, 0, 1280, 720},
                                                    1300,
                                                    730,
                                                    true,
                                                    {{0, 0, 0, 0}, {0, 0, 0, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The draw on the recording back end ---------------------------------------------

// A node that fills the virtual rectangle it was given with one colour,
// through the context's matrix.
class filler_t : public tavrin::draw::node_t {
public:
    // The corners are in virtual coordinates, and the priority goes to the base node. The log is
    // optional and not owned: the vector has to outlive the last draw of the node.
    filler_t(std::int32_t priority, float left, float top, float right, float bottom,
             std::uint32_t colour, std::vector<std::string>* log = nullptr, std::string name = {})
        : node_t(priority, 1.0f),
          l_(left),
          t_(top),
          r_(right),
          b_(bottom),
          colour_(colour),
          log_(log),
          name_(std::move(name)) {}

    // The name and the context are noted before the device is looked up, so tests of order and of
    // contexts get their record even where nothing can be drawn.
    void draw(const tavrin::draw::context_t& context) override {
        if (log_)
            log_->push_back(name_);
        // This copies the context, but its matrix is a pointer, so the copies refer to the core's
        // own matrix. The root context test reads through that pointer after the draw and compares
        // its address.
        contexts.push_back(context);
        gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
        if (!device)
            return;
        const D3DXMATRIXA16& m = *context.matrix;
        // Vertices already in screen space (x, y, z, rhw) with a colour. The node sets no vertex
        // format itself, so this layout must match the format in force when the core calls draw.
        struct vertex_t {
            float x, y, z, rhw;
            std::uint32_t colour;
        };
        // Multiplies the row vector (x, y, 0, 1) by the matrix and keeps x and y. With a scale of
        // 1.5 and an offset of 60 rows, the point (10, 10) lands on (15, 75).
        auto at = [&](float x, float y) {
            return vertex_t{x * m._11 + y * m._21 + m._41, x * m._12 + y * m._22 + m._42, 0.0f,
                            1.0f, colour_};
        };
        // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
        // diagonal between the middle two corners, so another order would leave part of the
        // rectangle uncovered.
        const vertex_t quad[4] = {at(l_, t_), at(r_, t_), at(l_, b_), at(r_, b_)};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(vertex_t));
    }

    std::vector<tavrin::draw::context_t> contexts;

private:
    float l_, t_, r_, b_;
    std::uint32_t colour_;
    std::vector<std::string>* log_;
    std::string name_;
};

class CoreDraw : public core_testing::CoreTest {
protected:
    // The order matters: the cores go while the device still exists, then the device owner, and
    // then the default entry points come back in place of the test's recorder. The base class
    // clears cores_ again, which does nothing to an empty list.
    void TearDown() override {
        cores_.clear();
        delete g_D3DApplication;
        gfx::UseEntryPoints(nullptr);
        DisplayScale = 1.0f;
        CoreTest::TearDown();
    }

    std::vector<gfx::RecordedCall> Clears() const { return recorder_.Calls("Clear"); }

    // A member of the fixture, so it is destroyed after TearDown has deleted the device owner that
    // was made over it.
    gfx::RecordingBackend recorder_;
};

TEST_F(CoreDraw, AFrameIsClearedAndTheBarsAreClearedLast) {
    MakeOwner(&recorder_, 1280, 800);
    stand_in_t body("Camp");
    auto core = MakeCore();
    std::vector<std::string> log;
    // The nodes are pushed in the reverse of their priorities, the first one with the largest
    // 32-bit value, so the log shows sorting by priority and not the order of insertion.
    auto last = core->draw_container().push_back(
        std::make_shared<filler_t>(2147483647, 0, 0, 10, 10, 0xFFFFFFFFu, &log, "last"));
    auto first = core->draw_container().push_back(
        std::make_shared<filler_t>(0, 0, 0, 10, 10, 0xFFFFFFFFu, &log, "first"));
    // Drops what was recorded while the device was being made, so that the counts below belong to
    // this one draw.
    recorder_.ClearCalls();
    core->draw(&body);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));

    const auto clears = Clears();
    ASSERT_EQ(clears.size(), 2u);
    // The arguments are the rectangle count, the flags, the colour, the depth as its float bits,
    // and the stencil. 7 is target, depth and stencil together, 4278190080 is 0xFF000000, and
    // 1065353216 is 0x3F800000, the bits of 1.0f.
    EXPECT_EQ(clears[0].Text(), "Clear(0, 7, 4278190080, 1065353216, 0)");
    // Both bars, target and depth, opaque black at depth 0.
    EXPECT_EQ(clears[1].Text(), "Clear(2, 3, 4278190080, 0, 0, 0, 0, 1280, 40, 0, 760, 1280, 800)");
    // The restore node put the identity back as the world transform.
    const auto transforms = recorder_.Calls("SetTransform");
    // Stops the test here when no transform was set, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(transforms.empty());
    EXPECT_EQ(transforms.back().args.at(0), static_cast<std::uint32_t>(D3DTS_WORLD));
    EXPECT_EQ(transforms.back().matrix._11, 1.0f);
    EXPECT_EQ(transforms.back().matrix._41, 0.0f);
}

TEST_F(CoreDraw, TheRootContextMapsTheVirtualScreenOntoTheGameRectangle) {
    MakeOwner(&recorder_, 1920, 1200);  // scale 1.5: 1920 x 1080 at y 60
    stand_in_t body("Camp");
    auto core = MakeCore();
    auto node =
        core->draw_container().push_back(std::make_shared<filler_t>(0, 0, 0, 10, 10, 0xFFFFFFFFu));
    core->draw(&body);
    ASSERT_EQ(node->contexts.size(), 1u);
    // A copy, not a reference: the second draw appends to the same vector, which may move its
    // elements.
    const tavrin::draw::context_t c = node->contexts[0];
    // A point (x, y) goes to (1.5x, 1.5y + 60): the virtual corner (1280, 720) lands on (1920,
    // 1140), the lower right corner of the 1080 rows that start at y 60.
    EXPECT_FLOAT_EQ(c.matrix->_11, 1.5f);
    EXPECT_FLOAT_EQ(c.matrix->_22, 1.5f);
    EXPECT_FLOAT_EQ(c.matrix->_41, 0.0f);
    EXPECT_FLOAT_EQ(c.matrix->_42, 60.0f);
    EXPECT_EQ(c.parent_filter, 0);
    // The default filter is decided once for the program's run, from the
    // display scale it first saw.
    EXPECT_EQ(c.filter, static_cast<std::int32_t>(tavrin::graphic::default_texture_filter()));
    EXPECT_EQ(c.parent_blend, -1);
    EXPECT_EQ(c.blend, 1);
    // Snapping goes with the filter values up to 1, which is D3DTEXF_POINT; linear and the higher
    // filters do not snap.
    EXPECT_EQ(c.snap, c.filter <= 1);
    EXPECT_EQ(c.alpha, 1.0);
    // The transform is made once for the program's run.
    GameViewRect = RECT{0, 0, 1280, 720};
    // The view has just been changed to another rectangle, and the second context must still carry
    // the same matrix address.
    core->draw(&body);
    EXPECT_EQ(node->contexts[1].matrix, c.matrix);
}

TEST_F(CoreDraw, DrawBelowDrawsTheNextVisibleProcessAndClearsOnlyDepth) {
    MakeOwner(&recorder_, 1280, 720);
    // A process that counts its draws and notes the visible flag of another process at that
    // moment. The note starts as 9, neither of the flag's values, so a draw that did not happen
    // cannot pass for one that saw 0 or 1.
    struct below_t : CProcess {
        below_t(const char* name, CProcess* watched) : CProcess(name), watched(watched) {}
        int Draw() override {
            ++draws;
            watched_visible = watched->visible;
            return 1;
        }
        CProcess* watched;
        int draws = 0;
        std::uint8_t watched_visible = 9;
    };
    // The processes stack up in the order they are made: Hidden, Script, Hidden too, Camp. Looking
    // down from Camp, the core has to pass over an invisible process before it reaches Script.
    stand_in_t hidden("Hidden");
    hidden.visible = 0;
    below_t script("Script", nullptr);
    stand_in_t between("Hidden too");
    between.visible = 0;
    stand_in_t body("Camp");
    // Set afterwards, because body has to be made after script to lie above it.
    script.watched = &body;
    auto core = MakeCore();
    core->draw_below = true;
    recorder_.ClearCalls();
    core->draw(&body);
    EXPECT_EQ(script.draws, 1);
    EXPECT_EQ(script.watched_visible, 0);  // hidden while the other draws
    EXPECT_EQ(body.visible, 1);
    const auto clears = Clears();
    ASSERT_EQ(clears.size(), 1u);  // no bars at 1280 x 720
    // Argument 1 holds the clear flags. The target flag must be missing, or the clear would wipe
    // the picture that Script has just drawn.
    EXPECT_EQ(clears[0].args.at(1),
              static_cast<std::uint32_t>(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));

    // Not on top: nothing below is drawn, the depth is still cleared.
    stand_in_t above("Script");
    recorder_.ClearCalls();
    core->draw(&body);
    EXPECT_EQ(script.draws, 1);
    EXPECT_EQ(Clears().size(), 1u);
}

TEST_F(CoreDraw, The2DPassDrawsWithTheRootFilterAndBlendAndPutsThemBack) {
    MakeOwner(&recorder_, 1280, 720);
    gfx::Device* device = g_D3DApplication->device;
    // The four values set here differ from those the 2D pass uses, so the reads inside the pass
    // and after it can tell setting from restoring.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    stand_in_t body("Camp");
    auto core = MakeCore();
    std::uint32_t inside[4] = {};
    // Reads the device's states from within the pass, while they are in force. It writes four
    // values through a pointer it does not own.
    struct probe_t : tavrin::draw::node_t {
        explicit probe_t(std::uint32_t* out) : node_t(0, 0.0f), out(out) {}
        void draw(const tavrin::draw::context_t&) override {
            gfx::Device* d = g_D3DApplication->device;
            d->GetRenderState(D3DRS_SRCBLEND, &out[0]);
            d->GetRenderState(D3DRS_DESTBLEND, &out[1]);
            d->GetRenderState(D3DRS_BLENDOP, &out[2]);
            d->GetSamplerState(0, D3DSAMP_MINFILTER, &out[3]);
        }
        std::uint32_t* out;
    };
    auto probe = core->draw_container().push_back(std::make_shared<probe_t>(inside));
    core->draw(&body);
    EXPECT_EQ(inside[0], static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(inside[1], static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(inside[2], static_cast<std::uint32_t>(D3DBLENDOP_ADD));
    EXPECT_EQ(inside[3], static_cast<std::uint32_t>(tavrin::graphic::default_texture_filter()));
    std::uint32_t after[4] = {};
    device->GetRenderState(D3DRS_SRCBLEND, &after[0]);
    device->GetRenderState(D3DRS_DESTBLEND, &after[1]);
    device->GetRenderState(D3DRS_BLENDOP, &after[2]);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &after[3]);
    EXPECT_EQ(after[0], static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(after[1], static_cast<std::uint32_t>(D3DBLEND_ZERO));
    EXPECT_EQ(after[2], static_cast<std::uint32_t>(D3DBLENDOP_MAX));
    EXPECT_EQ(after[3], static_cast<std::uint32_t>(D3DTEXF_ANISOTROPIC));
}

TEST_F(CoreDraw, BlendPresetsSetTheirThreeStates) {
    MakeOwner(&recorder_, 64, 64);
    gfx::Device* device = g_D3DApplication->device;
    // One row per preset: source blend, destination blend and operation. Presets 0 and 1 have the
    // same states.
    const std::uint32_t expected[7][3] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
    };
    for (int i = 0; i < 7; ++i) {
        tavrin::graphic::apply_raw_blend_preset(i);
        // Zeroed for each preset, so a value read for the previous one cannot pass for this one.
        std::uint32_t got[3] = {};
        device->GetRenderState(D3DRS_SRCBLEND, &got[0]);
        device->GetRenderState(D3DRS_DESTBLEND, &got[1]);
        device->GetRenderState(D3DRS_BLENDOP, &got[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[k], expected[i][k]) << "preset " << i;
    }
    recorder_.ClearCalls();
    // One past the last preset and one below the first: neither may touch a render state.
    tavrin::graphic::apply_raw_blend_preset(7);
    tavrin::graphic::apply_raw_blend_preset(-1);
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
}

TEST_F(CoreDraw, TheScenesRenderPassDrawsTheNegativeBandBeneathTheOther) {
    MakeOwner(&recorder_, 1280, 720);
    tavrin::core::has_3d_t scene;
    stand_in_t body("Battle");
    auto core = MakeCore(5.0, &scene);
    std::vector<std::string> log;
    // Adds a count of prepare calls to the filler, whose constructors it takes over.
    struct preparer_t : filler_t {
        using filler_t::filler_t;
        void prepare(const tavrin::draw::context_t&) override { ++prepares; }
        int prepares = 0;
    };
    auto low = core->draw_container().push_back(
        std::make_shared<preparer_t>(-5, 0, 0, 1, 1, 0xFFFFFFFFu, &log, "low"));
    auto high = core->draw_container().push_back(
        std::make_shared<preparer_t>(5, 0, 0, 1, 1, 0xFFFFFFFFu, &log, "high"));
    core->draw(&body);
    // A node handled in both bands would be prepared twice or stand twice in the log. The exact
    // log also shows that priority -5 is drawn before priority 5.
    EXPECT_EQ(low->prepares, 1);
    EXPECT_EQ(high->prepares, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"low", "high"}));
}

// --- A picture on the OpenGL back end -------------------------------------------------

TEST_F(CoreDraw, AWhiteScreenIsLetterboxedAt1280x800) {
    // A null entry point table selects the default back end, so this draw makes real pixels and
    // the recorder sees nothing of it.
    MakeOwner(nullptr, 1280, 800);
    stand_in_t body("Camp");
    auto core = MakeCore();
    // Fills far beyond the virtual screen: only the bars keep it out.
    auto white = core->draw_container().push_back(
        std::make_shared<filler_t>(100, -200, -200, 1480, 920, 0xFFFFFFFFu));
    gfx::Device* device = g_D3DApplication->device;
    // Direct3D takes draw calls between BeginScene and EndScene, and the test opens the scene
    // itself. The picture is read back after the scene has ended.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    core->draw(&body);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    // The loops below index pixels up to (1279, 799), so a picture of another size must stop the
    // test first.
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 800u);
    // The mask removes the alpha byte, so the checks compare colour alone.
    auto rgb = [&](std::uint32_t x, std::uint32_t y) { return image.At(x, y) & 0x00FFFFFFu; };
    // Rows 39 and 760 are the inner edges of the two bars, and rows 40 and 759, checked next, are
    // the first and last of the view. A bar one row too tall or too short fails here.
    for (std::uint32_t y : {0u, 20u, 39u, 760u, 780u, 799u}) {
        for (std::uint32_t x : {0u, 640u, 1279u})
            EXPECT_EQ(rgb(x, y), 0u) << x << "," << y;
    }
    for (std::uint32_t y : {40u, 400u, 759u}) {
        for (std::uint32_t x : {0u, 640u, 1279u})
            EXPECT_EQ(rgb(x, y), 0xFFFFFFu) << x << "," << y;
    }
    // Every row is one colour.
    for (std::uint32_t y = 0; y < 800; ++y) {
        const std::uint32_t expected = (y < 40 || y >= 760) ? 0u : 0xFFFFFFu;
        // Mismatches are counted per row and the loop ends at the first bad row, so a failure
        // prints one message and not one per pixel.
        std::uint32_t wrong = 0;
        for (std::uint32_t x = 0; x < 1280; ++x)
            wrong += rgb(x, y) != expected;
        EXPECT_EQ(wrong, 0u) << "row " << y;
        if (wrong)
            break;
    }
}

}  // namespace
