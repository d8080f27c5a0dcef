// Sprite drawing in the 3D scene, against the recording back end: quads
// around the projected position, leaning and split quads, the depth range,
// passes, lighting and the part rectangles.

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "device/sprite_fixture.h"

namespace {

using sprite_testing::PartRecord;
using sprite_testing::SpriteFile;

using sprite_testing::SpritePtr;

// World sprites drawn through the recording back end. A fixed camera makes the expected
// coordinates easy to work out, and each test reads back the recorded calls.
class SpriteWorld : public sprite_testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The middle of this viewport is (640, 360). The default camera looks straight at the
        // origin, so a sprite there has its anchor on that point.
        D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
        ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
        // A 45 degree field of view, with the near plane at 1 and the far plane at 100.
        ASSERT_EQ(D3D_SetProjection(std::numbers::pi_v<float> / 4, 1280.0f / 720.0f, 1.0f, 100.0f),
                  D3D_OK);
        Look(D3DXVECTOR3(0.0f, 0.0f, -10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    }
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& up) {
        const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(D3D_SetCamera(&eye, &at, &up), D3D_OK);
        // The camera does not take effect in the matrices that drawing uses until they are
        // rebuilt, so every camera change has to go through this step.
        D3D_UpdateSceneMatrices();
    }
    // A world sprite of textures "a.png" (blend 0) and "b.png" (blend
    // `second_blend`) and the given parts, showing frame 1 at the origin.
    SpritePtr Make(std::vector<PartRecord> parts, std::int32_t second_blend = 0) {
        WriteImage("a.png", 0xFFFFFFFFu, 64, 64);
        WriteImage("b.png", 0xFFFFFFFFu, 64, 64);
        SpriteFile f = Simple({{"show", "p1"}}, "SPX0");
        f.textures.push_back({"b.png", second_blend});
        f.parts = std::move(parts);
        const std::string name = "world" + std::to_string(++files_);
        WriteSprite(name, f);
        const std::u16string wide(name.begin(), name.end());
        SpritePtr s(ISprite::Create(wide.c_str(), 1));
        // A failed load is returned as null for the calling test to assert on.
        if (s)
            s->SetAnimation("show", ISprite::kPlaying, 0.0);
        // Drops the calls made while loading, so the recording starts with the test's own drawing.
        recorder_.ClearCalls();
        return s;
    }
    std::vector<gfx::RecordedCall> Draws() const { return recorder_.Calls("DrawPrimitiveUP"); }
    int files_ = 0;
};

// A 64 x 64 part standing on the anchor, or hanging half below it.
constexpr PartRecord kStanding{0, 1, 0, 0, 64, 64, -32, -64};
// Runs from 32 pixels above the anchor to 32 below it, so the anchor line cuts it in the middle.
constexpr PartRecord kHalfBelow{0, 1, 0, 0, 64, 64, -32, -32};

// The quad is laid out in screen space around the projected anchor and scaled by distance, and the
// part rectangles must report the same edges.
TEST_F(SpriteWorld, APartIsAQuadAroundTheProjectedPosition) {
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->DrawInWorld(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Already transformed vertices (0x004) with a diffuse colour (0x040) and one set of texture
    // coordinates (0x100).
    EXPECT_EQ(draws[0].fvf, 0x144u);
    ASSERT_EQ(draws[0].VertexCount(), 4u);
    const gfx::VertexFields tl = draws[0].Vertex(0), br = draws[0].Vertex(3);
    // Centred on x 640; the bottom edge on the anchor's y.
    EXPECT_NEAR((tl.x + br.x) / 2, 640.0f, 1e-3);
    EXPECT_NEAR(br.y, 360.0f, 1e-3);
    // One world unit (64 pixels at 64 per unit) seen 10 units away.
    const float expected = g_D3DApplication->unit_screen_size / 10.0f;
    EXPECT_NEAR(br.x - tl.x, expected, 1e-2);
    EXPECT_NEAR(br.y - tl.y, expected, 1e-2);
    // An equal rhw on opposite corners means the quad stands flat towards the viewer, with no
    // perspective across it.
    EXPECT_EQ(tl.rhw, br.rhw);
    EXPECT_GT(tl.z, 0.0f);
    EXPECT_LT(tl.z, 1.0f);
    EXPECT_EQ(s->drawn, 1u);

    std::vector<std::array<float, 4>> rects;
    const float depth = s->GetWorldPartRects(0, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0][0], tl.x, 1e-3);
    EXPECT_NEAR(rects[0][3], br.y, 1e-3);
    EXPECT_GT(depth, 0.0f);
    rects.clear();
    // The part's texture has blend mode 0, so pass 2 finds nothing, adds no rectangle and returns
    // a depth of 0.
    EXPECT_EQ(s->GetWorldPartRects(2, rects), 0.0f);
    EXPECT_TRUE(rects.empty());
}

// With kLean the part of a picture below the anchor line lies on the ground while the part above
// it stands upright. A picture that ends at the anchor has nothing to lay down and stays a plain
// quad of four vertices.
TEST_F(SpriteWorld, ALeaningPartSplitsAtTheAnchorAndLaysItsLowerHalfBack) {
    SpritePtr standing = Make({kStanding});
    ASSERT_NE(standing, nullptr);
    standing->flags |= ISprite::kLean;
    standing->DrawInWorld(0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].VertexCount(), 4u);

    SpritePtr half = Make({kHalfBelow});
    ASSERT_NE(half, nullptr);
    half->flags |= ISprite::kLean;
    half->DrawInWorld(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Three rows of two: the top, the anchor line and the bottom edge.
    ASSERT_EQ(draws[0].VertexCount(), 6u);
    const gfx::RecordedCall& d = draws[0];
    EXPECT_NEAR(d.Vertex(2).y, 360.0f, 1e-3);
    // The split falls 32 of 64 pixels down, so the texture coordinate there is one half.
    EXPECT_NEAR(d.Vertex(2).v, 0.5f, 1e-6);
    EXPECT_EQ(d.Vertex(2).z, d.Vertex(3).z);
    EXPECT_EQ(d.Vertex(4).z, d.Vertex(5).z);
    // Laid back along the ground towards the eye.
    EXPECT_LT(d.Vertex(4).z, d.Vertex(2).z);
}

TEST_F(SpriteWorld, SeenFromStraightAboveTheLeanIsZero) {
    // Looking straight down, the usual up vector would be parallel to the view and give no valid
    // camera, so z serves as up.
    Look(D3DXVECTOR3(0.0f, 10.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    SpritePtr s = Make({kHalfBelow});
    ASSERT_NE(s, nullptr);
    s->flags |= ISprite::kLean;
    s->DrawInWorld(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].VertexCount(), 6u);
    // The part is still split into six vertices, but with no lean the bottom keeps the depth of
    // the anchor line.
    EXPECT_EQ(draws[0].Vertex(4).z, draws[0].Vertex(2).z);
}

// Without kLean the lower part is instead clamped against the ground depth. The clamp may bring
// the bottom edge closer to the eye but must leave the anchor line alone.
TEST_F(SpriteWorld, TheGroundClampOnlyBringsTheBottomForward) {
    Look(D3DXVECTOR3(0.0f, 6.0f, -10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    SpritePtr s = Make({kHalfBelow});
    ASSERT_NE(s, nullptr);
    s->flags |= ISprite::kLean;
    s->DrawInWorld(0);
    const gfx::RecordedCall leaning = Draws().at(0);
    // Replaces the whole set of flags, which is how kLean is taken away.
    s->flags = ISprite::kSubPixel;
    recorder_.ClearCalls();
    s->DrawInWorld(0);
    const gfx::RecordedCall clamped = Draws().at(0);
    ASSERT_EQ(clamped.VertexCount(), 6u);
    EXPECT_EQ(clamped.Vertex(4).z, clamped.Vertex(5).z);
    EXPECT_LE(clamped.Vertex(4).z, leaning.Vertex(4).z);
    EXPECT_EQ(clamped.Vertex(2).z, leaning.Vertex(2).z);
}

// The eye is at z -10, so a sprite at -9.5 is half a unit away, short of the near plane at 1.
TEST_F(SpriteWorld, APositionBeforeTheNearPlaneDrawsOnlyWithoutTheRangeTest) {
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->position = D3DXVECTOR3(0.0f, 0.0f, -9.5f);
    s->DrawInWorld(0);
    EXPECT_TRUE(Draws().empty());
    std::vector<std::array<float, 4>> rects;
    EXPECT_EQ(s->GetWorldPartRects(0, rects), 0.0f);
    EXPECT_TRUE(rects.empty());
    s->flags |= ISprite::kNoDepthRange;
    s->DrawInWorld(0);
    EXPECT_EQ(Draws().size(), 1u);
    // The part rectangles test the range whatever the flag says.
    EXPECT_EQ(s->GetWorldPartRects(0, rects), 0.0f);
    EXPECT_TRUE(rects.empty());
}

// Overlapping parts get small depth offsets by their place in the sprite. Parts skipped in a pass
// still take up their place; otherwise a part's depth would depend on which pass draws it.
TEST_F(SpriteWorld, PartsOfOtherPassesStillCountInTheDepthOffsets) {
    PartRecord additive = kStanding;
    PartRecord plain = kStanding;
    // Texture 1 has blend mode 2, so the first part is left for pass 2 and pass 0 draws only the
    // second.
    additive.texture = 1;
    SpritePtr s = Make({additive, plain}, 2);
    ASSERT_NE(s, nullptr);
    s->DrawInWorld(0);
    ASSERT_EQ(Draws().size(), 1u);
    const float second_alone = Draws()[0].Vertex(0).z;
    s->DrawInWorld(2);
    ASSERT_EQ(Draws().size(), 2u);
    // Calls are not cleared between the two passes, so the first part's draw is the second one
    // recorded.
    const float first = Draws()[1].Vertex(0).z;
    EXPECT_NE(first, second_alone);
    // The same part drawn with both in one pass keeps its depth.
    s->shared->texture_blend[1] = 0;
    recorder_.ClearCalls();
    s->DrawInWorld(0);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].Vertex(0).z, second_alone);
    EXPECT_EQ(Draws()[0].Vertex(0).z, first);
    // Pass 5 takes every texture whose own mode is below 5.
    recorder_.ClearCalls();
    // The override asks for another blend mode, but pass 5 must still choose by the textures' own
    // modes and draw both parts.
    s->blend_override = 1;
    s->DrawInWorld(5);
    EXPECT_EQ(Draws().size(), 2u);
}

// A fully transparent sprite sends no geometry, yet it counts as handled for this frame.
TEST_F(SpriteWorld, AlphaZeroDrawsNothingButMarksTheSpriteDrawn) {
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->color = 0x00FFFFFFu;
    s->DrawInWorld(0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(s->drawn, 1u);
}

TEST_F(SpriteWorld, StatesChangedByTheDrawingAreRestored) {
    gfx::Device* device = g_D3DApplication->device;
    // Starting values that the drawing has to change, apart from the min filter. They are set
    // before Make, whose ClearCalls removes these calls from the recording.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->DrawInWorld(0);
    std::vector<std::string> texts;
    for (const gfx::RecordedCall& c : recorder_.Calls()) {
        if (c.name == "SetRenderState" || c.name == "SetSamplerState")
            texts.push_back(c.Text());
    }
    // State 22 is the cull mode, switched to none (1) and back to counterclockwise (3); sampler
    // state 7 is the mip filter, set to linear (2) and back to none (0). The old values return in
    // reverse order.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"SetSamplerState(0, 7, 2)", "SetRenderState(22, 1)",
                                        "SetRenderState(22, 3)", "SetSamplerState(0, 7, 0)"}));
}

// Reads the normal out of the raw vertex bytes. Offset 12 is right only for vertices that begin
// with a three-float position followed by the normal, as the lit format does.
D3DXVECTOR3 NormalOf(const gfx::RecordedCall& draw, std::uint32_t index) {
    float n[3];
    std::memcpy(n, draw.vertices.data() + draw.stride * index + 12, sizeof n);
    return D3DXVECTOR3(n[0], n[1], n[2]);
}

// Lit sprites are sent as world-space vertices with normals so that the device can light them.
// With no light the normal points at the eye, which from z -10 is (0, 0, -1).
TEST_F(SpriteWorld, ALitSpriteWithoutLightsFacesTheEye) {
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->flags |= ISprite::kLit;
    s->color = 0xFF804020u;
    s->brightness = 2.0f;
    gfx::Device* device = g_D3DApplication->device;
    D3DMATERIAL9 before{};
    // An arbitrary mark that shows whether the material in use before the drawing comes back.
    before.Power = 7.0f;
    device->SetMaterial(&before);
    recorder_.ClearCalls();
    s->DrawInWorld(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Untransformed position (0x002), normal (0x010) and one set of texture coordinates (0x100).
    EXPECT_EQ(draws[0].fvf, 0x112u);
    const D3DXVECTOR3 n = NormalOf(draws[0], 0);
    EXPECT_NEAR(n.x, 0.0f, 1e-6);
    // The picture is 64 pixels wide at 64 per unit, so its right edge lies half a unit from the
    // centre.
    EXPECT_NEAR(n.z, -1.0f, 1e-6);
    // Unprojected back onto the sprite's plane through the origin.
    EXPECT_NEAR(draws[0].Vertex(3).x, 0.5f, 0.08f);
    const auto materials = recorder_.Calls("SetMaterial");
    // One call sets the sprite's material and one puts the old material back.
    ASSERT_EQ(materials.size(), 2u);
    D3DMATERIAL9 after{};
    device->GetMaterial(&after);
    EXPECT_EQ(after.Power, 7.0f);
}

// The normal is the normalized sum of the direction to the eye and the direction to the light, so
// both weigh the same.
TEST_F(SpriteWorld, ALightTurnsTheNormalHalfwayToItsDirection) {
    gfx::Device* device = g_D3DApplication->device;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // The direction in which the light travels, so the way to the light is (-1, 0, 0). Added to
    // (0, 0, -1) and normalized, this gives -0.7071 in x and z.
    light.Direction = {1.0f, 0.0f, 0.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    // A light of no intensity does not count.
    D3DLIGHT9 dark = light;
    // Black but enabled. If it were counted, its direction along y would tilt the normal, and the
    // check that y is 0 would fail.
    dark.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    dark.Direction = {0.0f, 1.0f, 0.0f};
    device->SetLight(1, &dark);
    device->LightEnable(1, 1);
    SpritePtr s = Make({kStanding});
    ASSERT_NE(s, nullptr);
    s->flags |= ISprite::kLit;
    s->DrawInWorld(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const D3DXVECTOR3 n = NormalOf(draws[0], 0);
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(n.y, 0.0f, 1e-6);
    EXPECT_NEAR(n.z, -std::sqrt(0.5f), 1e-5);
}

}  // namespace
