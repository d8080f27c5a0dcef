// Sprite drawing in screen space, against the recording back end: part
// rectangles, mirrors, bounds, blend factors, filters, rotations and the
// automatic drawing pass.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "device/sprite_fixture.h"

namespace {

using sprite_testing::PartRecord;
using sprite_testing::SpriteFile;

using sprite_testing::SpritePtr;

// Draws small sprites into a recording back end and checks the recorded calls, the vertices and
// the sprite's bounds. Make writes a sprite file, creates the sprite on its animation and clears
// the record, so a test sees only what follows. The test then sets fields such as position or
// flags, calls Draw, and reads the outcome through Draws, LastRenderState or GetBounds. Where one
// test draws several times, it clears the record in between.
class SpriteDraw : public sprite_testing::SpriteTest {
protected:
    // A sprite of one 32 x 16 texture "a.png" of blend mode `blend` and the
    // given parts, showing frame 1.
    SpritePtr Make(std::vector<PartRecord> parts, std::int32_t blend = 0,
                   const std::string& magic = "SPA2",
                   std::vector<sprite_testing::AttributeRecord> attributes = {}) {
        WriteImage("a.png", 0xFFFFFFFFu, 32, 16);
        SpriteFile f = Simple({{"show", "p1"}}, magic);
        f.textures[0].blend = blend;
        f.parts = std::move(parts);
        f.attributes = std::move(attributes);
        // The counter gives each sprite its own file, so several sprites in one test do not
        // overwrite each other.
        const std::string name = "draw" + std::to_string(++files_);
        WriteSprite(name, f);
        const std::u16string wide(name.begin(), name.end());
        SpritePtr s(ISprite::Create(wide.c_str(), 1));
        // A failed creation is returned as null, and the tests assert on it before use.
        if (s)
            s->SetAnimation("show", ISprite::kPlaying | ISprite::kShown, 0.0);
        recorder_.ClearCalls();
        return s;
    }
    std::vector<gfx::RecordedCall> Draws() const { return recorder_.Calls("DrawPrimitiveUP"); }
    // The last value set for render state `state`, or ~0.
    std::uint32_t LastRenderState(std::uint32_t state) const {
        // Scans the whole record and lets later calls win. If the state was not set since the last
        // clear, the result stays ~0, which matches none of the blend factors compared here.
        std::uint32_t value = ~0u;
        for (const gfx::RecordedCall& c : recorder_.Calls("SetRenderState")) {
            if (c.args[0] == state)
                value = c.args[1];
        }
        return value;
    }
    int files_ = 0;
};

TEST_F(SpriteDraw, APartIsDrawnAtItsOffsetFromThePosition) {
    // The last four numbers are the width, the height and the offset from the position, so this
    // part is centred on it horizontally.
    SpritePtr s = Make({{0, 1, 0, 0, 32, 16, -16, -16}});
    ASSERT_NE(s, nullptr);
    s->position = D3DXVECTOR3(100.7f, 50.2f, 0.0f);
    s->Draw(true);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Truncated to whole pixels, then the rectangle drawing's half pixel.
    EXPECT_EQ(draws[0].Vertex(0).x, 83.5f);
    // Position 50.2 with offset -16 lands on row 34, and the half pixel makes it 33.5. In the same
    // way x = 100.7 gives 84 and then 83.5.
    EXPECT_EQ(draws[0].Vertex(0).y, 33.5f);
    EXPECT_EQ(draws[0].Vertex(3).x, 115.5f);
    EXPECT_EQ(draws[0].Vertex(3).y, 49.5f);
    EXPECT_EQ(draws[0].Vertex(3).u, 1.0f);
    RECT r{};
    s->GetBounds(&r);
    // The bounds hold the whole-pixel rectangle without the half-pixel shift: 84 to 84 + 32 = 116.
    EXPECT_EQ(r.left, 84);
    EXPECT_EQ(r.top, 34);
    EXPECT_EQ(r.right, 116);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(s->drawn, 1u);
    // Sub-pixel positions keep the fraction.
    s->flags |= ISprite::kSubPixel;
    recorder_.ClearCalls();
    s->Draw(true);
    // 100.7 - 16 - 0.5 = 84.2: the half pixel still applies, only the truncation is gone.
    EXPECT_NEAR(Draws()[0].Vertex(0).x, 84.2f, 1e-4);
}

TEST_F(SpriteDraw, AMirroredPartCoversTheOtherSideOfThePosition) {
    SpritePtr s = Make({{0, 1, 0, 0, 32, 16, 0, 0}});
    ASSERT_NE(s, nullptr);
    s->position = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
    s->flags |= ISprite::kMirrorX;
    s->Draw(true);
    RECT r{};
    s->GetBounds(&r);
    // Unmirrored, the part would cover 100 to 132. Mirrored, its local 0 to 32 becomes -32 to 0,
    // which gives 68 to 100.
    EXPECT_EQ(r.left, 68);
    EXPECT_EQ(r.right, 100);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // The texture runs right to left.
    EXPECT_EQ(draws[0].Vertex(0).u, 1.0f);
    EXPECT_EQ(draws[0].Vertex(1).u, 0.0f);
}

TEST_F(SpriteDraw, ScaleMultipliesTheLocalRectangle) {
    SpritePtr s = Make({{0, 1, 0, 0, 8, 4, 2, -4}});
    ASSERT_NE(s, nullptr);
    s->scale = D3DXVECTOR3(2.0f, 3.0f, 1.0f);
    s->Draw(false);
    RECT r{};
    s->GetBounds(&r);
    // The offset is scaled along with the size: left 2 x 2 = 4, right 4 + 8 x 2 = 20, top -4 x 3 =
    // -12, bottom -12 + 4 x 3 = 0.
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, -12);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 0);
    // Draw(false) leaves the render states alone, while the blend test below relies on Draw(true)
    // setting them.
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
}

TEST_F(SpriteDraw, AFrameWithoutPartsLeavesTheBoundsEmpty) {
    // The part belongs to frame 2 while the sprite shows frame 1, so there is nothing to draw.
    SpritePtr s = Make({{0, 2, 0, 0, 8, 8, 0, 0}});
    ASSERT_NE(s, nullptr);
    s->Draw(true);
    RECT r{};
    s->GetBounds(&r);
    // The empty rectangle is inside out, with left and top at the largest int and right and bottom
    // at its negative. Code that reads the bounds must expect left > right here.
    EXPECT_EQ(r.left, 0x7FFFFFFF);
    EXPECT_EQ(r.top, 0x7FFFFFFF);
    EXPECT_EQ(static_cast<std::uint32_t>(r.right), 0x80000001u);
    EXPECT_EQ(static_cast<std::uint32_t>(r.bottom), 0x80000001u);
    EXPECT_TRUE(Draws().empty());
}

// An override of 5 keeps the texture's own mode in the cases below. Override 2 replaces mode 0,
// and override 0 replaces mode 4 but leaves mode 2 in force; override 1 leaves mode 3 in force.
struct BlendCase {
    std::int32_t texture_mode;
    std::int32_t blend_override;
    std::uint32_t source;
    std::uint32_t destination;
};

TEST_F(SpriteDraw, BlendModesChooseTheBlendFactors) {
    const BlendCase cases[] = {
        {0, 5, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {2, 5, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {3, 5, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {4, 5, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},
        {0, 2, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {4, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {2, 0, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {3, 1, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture_mode << " under " << c.blend_override);
        SpritePtr s = Make({{0, 1, 0, 0, 8, 8, 0, 0}}, c.texture_mode);
        ASSERT_NE(s, nullptr);
        s->blend_override = c.blend_override;
        s->Draw(true);
        EXPECT_EQ(LastRenderState(D3DRS_SRCBLEND), c.source);
        EXPECT_EQ(LastRenderState(D3DRS_DESTBLEND), c.destination);
    }
}

TEST_F(SpriteDraw, FiltersAreSetAndTheMipFilterRestored) {
    SpritePtr s = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    ASSERT_NE(s, nullptr);
    gfx::Device* device = g_D3DApplication->device;
    // A mip filter that differs from the one the sprite sets, so that the restoring call can be
    // told apart.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
    s->texture_filter = D3DTEXF_LINEAR;
    s->flags |= ISprite::kPointMip;
    // Keeps the setup call above out of the compared list.
    recorder_.ClearCalls();
    s->Draw(true);
    std::vector<std::string> texts;
    for (const gfx::RecordedCall& c : recorder_.Calls("SetSamplerState"))
        texts.push_back(c.Text());
    // In Direct3D 9 numbers, states 6, 5 and 7 are the min, mag and mip filters. Min and mag
    // become linear (2), mip becomes point (1) for the drawing and then goes back to anisotropic
    // (3).
    EXPECT_EQ(texts,
              (std::vector<std::string>{"SetSamplerState(0, 6, 2)", "SetSamplerState(0, 5, 2)",
                                        "SetSamplerState(0, 7, 1)", "SetSamplerState(0, 7, 3)"}));
}

TEST_F(SpriteDraw, AnAngleTurnsTheFrameAboutItsPivot) {
    SpritePtr s = Make({{0, 1, 0, 0, 8, 4, -4, -4}});
    ASSERT_NE(s, nullptr);
    s->position = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
    s->angle = std::numbers::pi_v<float> / 2;
    // With no pivot height the frame turns about the position itself.
    s->pivot_height = 0.0f;
    s->Draw(true);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Turned a quarter about (50, 50): top-left (46, 46) goes to (54, 46).
    EXPECT_NEAR(draws[0].Vertex(0).x, 54.0f, 1e-4);
    // With y pointing down, a quarter turn takes an offset (x, y) to (-y, x), so (-4, -4) becomes
    // (4, -4). The corners here carry no half-pixel shift, unlike the unrotated rectangle.
    EXPECT_NEAR(draws[0].Vertex(0).y, 46.0f, 1e-4);
    // Bottom-right (54, 50) goes to (50, 54).
    EXPECT_NEAR(draws[0].Vertex(3).x, 50.0f, 1e-4);
    EXPECT_NEAR(draws[0].Vertex(3).y, 54.0f, 1e-4);
    // The bounds stay unrotated.
    RECT r{};
    s->GetBounds(&r);
    EXPECT_EQ(r.left, 46);
    EXPECT_EQ(r.right, 54);
}

TEST_F(SpriteDraw, APartRotationTurnsThePartAboutItsCentre) {
    sprite_testing::AttributeRecord turn{
        1, 0, {0.0f, 0.0f, std::numbers::pi_v<float> / 2}, {1.0f, 1.0f, 1.0f}};
    // The attribute record goes into a file marked "SPA5", where the other tests use Make's
    // default.
    SpritePtr s = Make({{0, 1, 0, 0, 8, 4, 0, 0}}, 0, "SPA5", {turn});
    ASSERT_NE(s, nullptr);
    s->Draw(true);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Centre (4, 2); roll is negated without mirrors: (0, 0) -> (2, 6).
    EXPECT_NEAR(draws[0].Vertex(0).x, 2.0f, 1e-4);
    // The corner lies at (-4, -2) from the centre. The negated quarter turn takes (x, y) to (y,
    // -x), giving (-2, 4), and adding (4, 2) gives (2, 6).
    EXPECT_NEAR(draws[0].Vertex(0).y, 6.0f, 1e-4);
}

TEST_F(SpriteDraw, ATextureThatCannotBeSetIsLoggedAndTheTurnedQuadStillDrawn) {
    SpritePtr s = Make({{0, 1, 0, 0, 8, 4, 0, 0}});
    ASSERT_NE(s, nullptr);
    // Any angle other than zero will do: the test is about the turned quad, and its corners are
    // not compared.
    s->angle = 0.5f;
    // Removes what creating the sprite may have logged, so that lines[0] comes from this draw.
    std::filesystem::remove(log_path_);
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    s->Draw(true);
    // The failure is lifted before the checks, so it does not reach later calls.
    recorder_.ClearFailures();
    EXPECT_EQ(Draws().size(), 1u);
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "D3D_SetTexture: D3DERR_INVALIDCALL");
}

TEST_F(SpriteDraw, TheAutomaticPassSkipsSpritesDrawnHiddenOrOwnerDriven) {
    SpritePtr drawn = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    SpritePtr hidden = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    SpritePtr owned = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    SpritePtr automatic = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    ASSERT_TRUE(drawn && hidden && owned && automatic);
    ISprite::UpdateAll(0.0);
    // An explicit draw marks the sprite as drawn, which is what makes the pass leave it out.
    drawn->Draw(true);
    hidden->flags &= ~ISprite::kShown;
    owned->owner_driven = 1;
    // Forgets that explicit draw, so the single call counted below belongs to the automatic
    // sprite.
    recorder_.ClearCalls();
    ISprite::DrawAll();
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(automatic->drawn, 1u);
    EXPECT_EQ(hidden->drawn, 0u);
    recorder_.ClearCalls();
    // The first pass marked the automatic sprite as drawn, so a second pass without an update in
    // between draws nothing.
    ISprite::DrawAll();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(SpriteDraw, DepthComesFromThePositionOnlyWithItsFlag) {
    SpritePtr s = Make({{0, 1, 0, 0, 8, 8, 0, 0}});
    ASSERT_NE(s, nullptr);
    s->position.z = 0.25f;
    s->Draw(true);
    EXPECT_EQ(Draws()[0].Vertex(0).z, 0.0f);
    // The same sprite is drawn again with only the flag changed, so the flag alone accounts for
    // the new depth.
    s->flags |= ISprite::kScreenDepth;
    recorder_.ClearCalls();
    s->Draw(true);
    EXPECT_EQ(Draws()[0].Vertex(0).z, 0.25f);
}

}  // namespace
