/*
 * Builds ring-and-segment grid models, colours them, draws them and breaks them into triangles,
 * checking each step. Shape and colour are checked by locking the model's buffers and copying them
 * out, device states by reading them back or walking the recorded calls. A grid of S segments and
 * R rings holds (S + 1)(R + 1) vertices, ring after ring, and the vertex numbers used throughout
 * follow from that. CEffectModel wraps such a model and is run by UpdateAllEffects, which moves
 * its tracks and rewrites vertices when a colour changes, and by DrawEffectLayer. A model must be
 * built before its buffers are read.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_buffers.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"
#include "effect/runtime/vertex_mgr.h"

using namespace tavrin::effect;

namespace effect_model_test {

// Gives each test a device, an aimed camera and a runtime whose view is already refreshed.
class EffectModel : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        effect_testing::aim_camera(device);
        // Comes after aim_camera so that the view is taken from the aimed camera; tests here also
        // use models directly, without going through DrawEffectLayer.
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        // Effects own models with device buffers, so they are ended while the device is still
        // there.
        ClearAllEffects(runtime);
        OwnerTest::TearDown();
    }

    // A copy of the model's vertices.
    static std::vector<model_vertex_t> vertices(const C3DModel& model) {
        // The model must have been built: its buffers pointer is null until a grid has been made.
        std::vector<model_vertex_t> out(model.vertex_count());
        void* data = nullptr;
        // An offset and size of 0 lock the whole buffer.
        EXPECT_EQ(model.buffers->vertices.buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(out.data(), data, out.size() * sizeof(model_vertex_t));
        model.buffers->vertices.buffer->Unlock();
        return out;
    }
    static std::vector<std::uint16_t> indexes(const C3DModel& model) {
        std::vector<std::uint16_t> out(model.index_count());
        void* data = nullptr;
        EXPECT_EQ(model.buffers->indexes.buffer->Lock(0, 0, &data, 0), D3D_OK);
        // Indexes are 16 bits wide, hence two bytes each.
        std::memcpy(out.data(), data, out.size() * 2);
        model.buffers->indexes.buffer->Unlock();
        return out;
    }
    gfx::Device& dev() const { return *g_D3DApplication->device; }
    std::uint32_t render(D3DRENDERSTATETYPE which) const {
        std::uint32_t value = 0;
        dev().GetRenderState(which, &value);
        return value;
    }

    // Declared before the runtime, which holds its address and must not outlive it.
    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

}  // namespace effect_model_test

using namespace effect_model_test;

TEST_F(EffectModel, GridIndexesFollowTheQuadPattern) {
    C3DModel model(runtime);
    ASSERT_TRUE(model.CreateGrid(3, 2));
    // (3 + 1) × (2 + 1) = 12 vertices, and 3 × 2 quads of six indexes make 36.
    EXPECT_EQ(model.vertex_count(), 12u);
    EXPECT_EQ(model.buffers->vertices.count, 12u);
    EXPECT_EQ(model.buffers->indexes.count, 36u);
    // Quads are stored ring by ring, so ring 1, segment 2 is quad 1 × 3 + 2 = 5 and its indexes
    // start at 5 × 6 = 30.
    const std::vector<std::uint16_t> got = indexes(model);
    // Ring 1, segment 2: e = 1 × 4 + 2 = 6, f = 10.
    const std::vector<std::uint16_t> quad(got.begin() + 30, got.begin() + 36);
    EXPECT_EQ(quad, (std::vector<std::uint16_t>{6, 7, 10, 7, 11, 10}));
    EXPECT_EQ(std::vector<std::uint16_t>(got.begin(), got.begin() + 6),
              (std::vector<std::uint16_t>{0, 1, 4, 1, 5, 4}));
}

TEST_F(EffectModel, GridsThatOverflowOrHaveNoRingsAreRefused) {
    C3DModel model(runtime);
    ASSERT_TRUE(model.CreateGrid(4, 2));
    struct row_t {
        std::uint32_t segments;
        std::uint32_t rings;
        bool made;
    };
    // (255 + 1)(256 + 1) = 65792 vertices; (255 + 1)(255 + 1) = 65536 fit.
    const row_t rows[] = {{255, 256, false}, {0, 4, false}, {4, 0, false}, {255, 255, true}};
    for (const row_t& row : rows) {
        C3DModel other(runtime);
        // A small valid grid comes first, so that a refusal can be shown to leave it as it was.
        ASSERT_TRUE(other.CreateGrid(2, 2));
        EXPECT_EQ(other.CreateGrid(row.segments, row.rings), row.made)
            << row.segments << " x " << row.rings;
        if (!row.made) {
            // Nothing changed.
            EXPECT_EQ(other.segments, 2u);
            EXPECT_EQ(other.rings, 2u);
            // Still the (2 + 1) × (2 + 1) vertices of the first grid: the size is refused before
            // the buffers are touched.
            EXPECT_EQ(other.buffers->vertices.count, 9u);
        }
    }
}

TEST_F(EffectModel, CylinderRings) {
    C3DModel model(runtime);
    // Set before the build, which writes this colour into the vertices.
    model.colour = 0xFF102030u;
    ASSERT_TRUE(model.BuildCylinder(32, 1.0f, 2.0f));
    // Each ring has 33 vertices for 32 segments. The last one repeats the place of the first so
    // that u can run from 0 to 1 without a jump at the seam: 33 × 2 = 66, with 32 × 6 = 192
    // indexes.
    EXPECT_EQ(model.vertex_count(), 66u);
    EXPECT_EQ(model.index_count(), 192u);
    const std::vector<model_vertex_t> v = vertices(model);
    for (std::uint32_t s = 0; s <= 32; ++s) {
        const model_vertex_t& top = v[s];
        // The second ring begins after the 33 vertices of the first. The top ring has radius 1 and
        // the bottom ring radius 2, in the order of the build's arguments.
        const model_vertex_t& bottom = v[33 + s];
        EXPECT_EQ(top.y, 1.0f);
        EXPECT_EQ(bottom.y, 0.0f);
        EXPECT_NEAR(std::hypot(top.x, top.z), 1.0f, 1e-5);
        EXPECT_NEAR(std::hypot(bottom.x, bottom.z), 2.0f, 1e-5);
        EXPECT_EQ(top.diffuse, 0xFF102030u);
        EXPECT_FLOAT_EQ(top.u, static_cast<float>(s) / 32.0f);
        EXPECT_EQ(top.v, 0.0f);
        EXPECT_EQ(bottom.v, 1.0f);
    }
    // Segment 0 at -π/2: (0, -r) in x and z.
    EXPECT_NEAR(v[0].x, 0.0f, 1e-6);
    EXPECT_NEAR(v[0].z, -1.0f, 1e-6);
    // Segment 8 at 0: (r, 0).
    EXPECT_NEAR(v[8].x, 1.0f, 1e-6);
}

TEST_F(EffectModel, SphereRunsPoleToPole) {
    C3DModel model(runtime);
    // The last two arguments are the angles from the top pole at which the rings start and end; 0
    // to π covers the whole sphere.
    ASSERT_TRUE(model.BuildSphere(16, 8, 0.0f, 3.1415927f));
    const std::vector<model_vertex_t> v = vertices(model);
    // A ring has 17 vertices, so ring 8 starts at 8 × 17. At a pole they all fall on one point and
    // differ in their texture coordinates.
    for (std::uint32_t s = 0; s <= 16; ++s) {
        EXPECT_NEAR(v[s].y, 1.0f, 1e-6);  // the top pole
        EXPECT_NEAR(std::hypot(v[s].x, v[s].z), 0.0f, 1e-6);
        const model_vertex_t& last = v[8 * 17 + s];
        EXPECT_NEAR(last.y, -1.0f, 1e-6);  // the bottom pole
        EXPECT_NEAR(std::hypot(last.x, last.z), 0.0f, 1e-6);
        EXPECT_EQ(last.v, 1.0f);
    }
    // Every vertex on the unit sphere; the equator is ring 4.
    for (const model_vertex_t& p : v)
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5);
    EXPECT_NEAR(v[4 * 17].y, 0.0f, 1e-6);
}

TEST_F(EffectModel, RingColoursAndAlphasFollowTheCurve) {
    C3DModel model(runtime);
    // Two segments give three vertices per ring, so ring r starts at vertex 3r: ring 1 is 3 to 5
    // and ring 4 starts at 12.
    ASSERT_TRUE(model.CreateGrid(2, 4));
    const float from[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float to[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(model.SetRingColor(from, to, curve_t(CurveLinear)));
    std::vector<model_vertex_t> v = vertices(model);
    // Ring 1 of 4: t = 0.25: red 0.75 → 191.75 → 191, blue 0.25 → 64.25 →
    // 64, alpha 0.75 → 191.
    EXPECT_EQ(v[3].diffuse, 0xBFBF0040u);
    EXPECT_EQ(v[5].diffuse, 0xBFBF0040u);
    EXPECT_EQ(v[0].diffuse, 0xFFFF0000u);
    EXPECT_EQ(v[12].diffuse, 0x000000FFu);
    // The model's own colour follows the first ring.
    EXPECT_EQ(model.colour, 0xFFFF0000u);

    // Rewrites the alpha byte alone; the RGB of the colour pass above must survive, as the check
    // on ring 2 shows.
    ASSERT_TRUE(model.SetRingAlpha(200, 100, curve_t(CurveLinear)));
    v = vertices(model);
    // Ring 2: 200 + truncate(0.5 × -100) = 150; ring 4: 100.
    EXPECT_EQ(v[6].diffuse >> 24, 150u);
    EXPECT_EQ(v[12].diffuse >> 24, 100u);
    EXPECT_EQ(v[6].diffuse & 0xFFFFFFu, 0x800080u);  // 0.5 × 255 + 0.5 = 128
    // Values outside a byte are clamped, not wrapped: -50 gives 0 and 400 gives 255.
    ASSERT_TRUE(model.SetRingAlpha(-50, 400, curve_t(CurveLinear)));
    v = vertices(model);
    EXPECT_EQ(v[0].diffuse >> 24, 0u);
    EXPECT_EQ(v[12].diffuse >> 24, 255u);
}

TEST_F(EffectModel, BuffersKeepTheirContentWhenRecreated) {
    CBasicVertexBuffer buffer(kModelVertexFVF, sizeof(model_vertex_t));
    // Create returns null on failure, so the result is checked before the buffer is locked.
    ASSERT_NE(buffer.Create(&dev(), 4), nullptr);
    void* data = nullptr;
    ASSERT_EQ(buffer.buffer->Lock(0, 0, &data, 0), D3D_OK);
    // Gives each vertex its own mark, so that content carried over can be told from new content.
    for (std::uint32_t i = 0; i < 4; ++i)
        static_cast<model_vertex_t*>(data)[i].diffuse = 0x100u + i;
    buffer.buffer->Unlock();
    // Shrinks to 2 and then grows to 6. Vertices 0 and 1 pass through both copies; 2 and 3 are
    // lost at the shrink, so nothing is expected of them below.
    ASSERT_NE(buffer.Create(&dev(), 2), nullptr);
    ASSERT_NE(buffer.Create(&dev(), 6), nullptr);
    EXPECT_EQ(buffer.count, 6u);
    ASSERT_EQ(buffer.buffer->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(static_cast<model_vertex_t*>(data)[0].diffuse, 0x100u);
    EXPECT_EQ(static_cast<model_vertex_t*>(data)[1].diffuse, 0x101u);
    buffer.buffer->Unlock();
    // A null device is refused and the existing buffer keeps its count.
    EXPECT_EQ(buffer.Create(nullptr, 3), nullptr);
    EXPECT_EQ(buffer.count, 6u);
    recorder_.FailCall("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    CBasicIndexBuffer indexes(D3DFMT_INDEX16, 2);
    EXPECT_EQ(indexes.Create(&dev(), 6), nullptr);
    C3DModel model(runtime);
    // A grid needs both buffers: with index buffers failing, the model ends with none, not with
    // vertices alone.
    EXPECT_FALSE(model.CreateGrid(4, 4));
    EXPECT_EQ(model.buffers, nullptr);
}

TEST_F(EffectModel, DrawTurnsLightingOffAndRestoresItsStates) {
    C3DModel model(runtime);
    ASSERT_TRUE(model.BuildCylinder(8, 1.0f, 1.0f));
    // Lighting starts on, so that the value read after the draw has something to prove.
    dev().SetRenderState(D3DRS_LIGHTING, 1);
    recorder_.ClearCalls();
    model.Draw();
    const std::vector<gfx::RecordedCall> draws = recorder_.Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args.at(0), static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].args.back(), 16u);  // 8 × 1 × 6 / 3
    EXPECT_EQ(draws[0].fvf, kModelVertexFVF);
    EXPECT_EQ(render(D3DRS_LIGHTING), 1u);
    gfx::VertexBuffer* stream = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
    dev().GetStreamSource(0, &stream, &offset, &stride);
    // The draw also unbinds its stream, so the device is not left with the model's vertex buffer
    // bound.
    EXPECT_EQ(stream, nullptr);
}

TEST_F(EffectModel, EffectModelDrawsWithItsStatesAndPutsThemBack) {
    EffectModelParam param;
    param.position[0] = 2.0f;
    param.scale[1] = 3.0f;
    // A u range of 0.25 to 0.75 becomes a texture matrix with scale 0.75 - 0.25 = 0.5 in _11 and
    // offset 0.25 in _31. The v range is left at its default, which gives a scale of 1 in _22.
    param.uv[0] = 0.25f;
    param.uv[2] = 0.75f;
    auto* effect = new CEffectModel(runtime, &param, 1.0, 2);
    ASSERT_TRUE(effect->model.BuildCylinder(8, 1.0f, 1.0f));
    // These settings differ from the device's current states, so a missing restore would show at
    // the end of the test.
    effect->cull = 1;
    effect->depth_test = 0;
    effect->address_mode = D3DTADDRESS_CLAMP;
    effect->clip_plane_enabled = 1;
    effect->clip_plane[1] = 1.0f;
    // The opposite of what the effect sets, so the restored value cannot be mistaken for the
    // effect's own.
    dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    UpdateAllEffects(runtime, 0.0);
    recorder_.ClearCalls();
    DrawEffectLayer(runtime, 2, 0xFFFFFFFFu);
    ASSERT_EQ(recorder_.Calls("DrawIndexedPrimitive").size(), 1u);
    const std::vector<gfx::RecordedCall> planes = recorder_.Calls("SetClipPlane");
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].args.at(0), 0u);
    // Recorded arguments are 32-bit integers, so the float is compared by its bits. Argument 0 is
    // the plane's index and the coefficients follow, which puts clip_plane[1] at argument 2.
    EXPECT_EQ(planes[0].args.at(2), std::bit_cast<std::uint32_t>(1.0f));
    // The states at the draw, read from the calls before it.
    std::uint32_t cull = 0;
    std::uint32_t clip = 0;
    std::uint32_t flags = 0;
    // Stops at the draw, because the restoring calls that follow would overwrite the values
    // gathered.
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if (call.name == "DrawIndexedPrimitive")
            break;
        if (call.name == "SetRenderState" && call.args.at(0) == D3DRS_CULLMODE)
            cull = call.args.at(1);
        if (call.name == "SetRenderState" && call.args.at(0) == D3DRS_CLIPPLANEENABLE)
            clip = call.args.at(1);
        if (call.name == "SetTextureStageState" && call.args.at(1) == D3DTSS_TEXTURETRANSFORMFLAGS)
            flags = call.args.at(2);
    }
    EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
    // Bit 0 switches on clip plane 0, the one set above.
    EXPECT_EQ(clip, 1u);
    EXPECT_EQ(flags, static_cast<std::uint32_t>(D3DTTFF_COUNT2));
    const std::vector<gfx::RecordedCall> transforms = recorder_.Calls("SetTransform");
    bool texture_set = false;
    for (const gfx::RecordedCall& call : transforms) {
        // The stage 0 matrix is also set when it is put back; the 0.5 in _11 picks out the
        // effect's own.
        if (call.args.at(0) == D3DTS_TEXTURE0 && call.matrix._11 == 0.5f) {
            texture_set = true;
            EXPECT_EQ(call.matrix._31, 0.25f);
            EXPECT_EQ(call.matrix._22, 1.0f);
        }
    }
    EXPECT_TRUE(texture_set);
    // Restored.
    EXPECT_EQ(render(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_CW));
    EXPECT_EQ(render(D3DRS_CLIPPLANEENABLE), 0u);
    EXPECT_EQ(render(D3DRS_ZENABLE), 1u);
    std::uint32_t address = 0;
    dev().GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    D3DMATRIX texture;
    dev().GetTransform(D3DTS_TEXTURE0, &texture);
    // The texture matrix again has a scale of 1 and no offset.
    EXPECT_EQ(texture._11, 1.0f);
    EXPECT_EQ(texture._31, 0.0f);
}

TEST_F(EffectModel, WorldIsScaleRotateTranslate) {
    EffectModelParam param;
    param.position[0] = 5.0f;
    param.scale[0] = 2.0f;
    // Traced for the point (1, 0, 0): scaling gives x = 2, the quarter turn gives z = -2, and the
    // translation adds 5 to x, so it ends at (5, 0, -2).
    param.angle = std::numbers::pi_v<float> / 2.0f;
    auto* effect = new CEffectModel(runtime, &param, 1.0, 2);
    // About Y by 90°: x goes to -z.
    D3DXVECTOR3 point(1.0f, 0.0f, 0.0f);
    D3DXMATRIX world = effect->World();
    D3DXVec3TransformCoord(&point, &point, &world);
    EXPECT_NEAR(point.x, 5.0f, 1e-5);
    EXPECT_NEAR(point.z, -2.0f, 1e-5);
    // Turn-to-axis: the model's Y onto +x after its turn about Y.
    effect->turn_to_axis = 1;
    effect->axis[0] = 1.0f;
    effect->axis[1] = 0.0f;
    // Clears the turn about Y so that the axis turn shows alone. The Y scale was left at its
    // default, so (0, 1, 0) lands one unit along x from the position.
    effect->angle = 0.0f;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    world = effect->World();
    D3DXVec3TransformCoord(&up, &up, &world);
    EXPECT_NEAR(up.x, 5.0f + 1.0f, 1e-5);
    EXPECT_NEAR(up.y, 0.0f, 1e-5);
    // An axis opposite to Y: a half turn.
    effect->axis[0] = 0.0f;
    effect->axis[1] = -1.0f;
    world = effect->World();
    up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformCoord(&up, &up, &world);
    EXPECT_NEAR(up.y, -1.0f, 1e-5);
}

TEST_F(EffectModel, UnchangedColoursWriteNothing) {
    EffectModelParam param;  // both rings white
    auto* effect = new CEffectModel(runtime, &param, 1.0, 2);
    ASSERT_TRUE(effect->model.BuildCylinder(8, 1.0f, 1.0f));
    // Tracks that keep the colours and the alpha.
    effect->first_colour_track.function = TrackLerpColor;
    effect->first_colour_track.argument = curve_t(CurveLinear);
    effect->first_colour_track.first = {1.0f, 1.0f, 1.0f, 1.0f};
    effect->last_colour_track = effect->first_colour_track;
    effect->alpha_track.function = TrackLerpScalar;
    effect->alpha_track.argument = curve_t(CurveLinear);
    effect->alpha_track.first = {1.0f};
    // One step of 0 and four of 0.125 bring the time to 0.5, half the life of 1.0.
    for (int i = 0; i < 5; ++i)
        UpdateAllEffects(runtime, 0.125);  // the first update has dt 0
    EXPECT_EQ(effect->time, 0.5);
    // The build itself is not counted, and an update that yields the same packed colours must not
    // lock the buffer.
    EXPECT_EQ(effect->model.vertex_writes, 0u);

    // Both rings turning red alike: every vertex once, with one colour.
    effect->first_colour_track.first = {1.0f, 0.0f, 0.0f, 1.0f};
    effect->last_colour_track.first = {1.0f, 0.0f, 0.0f, 1.0f};
    // A step of 0 evaluates the new targets at the same time, 0.5.
    UpdateAllEffects(runtime, 0.0);
    EXPECT_EQ(effect->model.vertex_writes, 1u);
    // Halfway: green and blue 0.5 × 255 = 127.5, truncated.
    EXPECT_EQ(effect->first_colour, 0xFFFF7F7Fu);
    EXPECT_EQ(effect->last_colour, 0xFFFF7F7Fu);
    EXPECT_EQ(effect->model.colour, 0xFFFF7F7Fu);
    // Vertex 17 is the last of the 2 × 9, so the single write reached the whole second ring.
    EXPECT_EQ(vertices(effect->model)[17].diffuse, 0xFFFF7F7Fu);

    // The alpha falling to 0 over the life: at 0.75, 255 × 0.25 = 63.75.
    effect->alpha_track.first = {0.0f};
    UpdateAllEffects(runtime, 0.25);  // the colours change too
    // Two more writes, since this one update changes both the colours and the alpha. The repeat at
    // an unchanged time adds none.
    EXPECT_EQ(effect->model.vertex_writes, 3u);
    EXPECT_EQ(effect->first_colour >> 24, 63u);
    EXPECT_EQ(vertices(effect->model)[3].diffuse >> 24, 63u);
    UpdateAllEffects(runtime, 0.0);
    EXPECT_EQ(effect->model.vertex_writes, 3u);
}

TEST_F(EffectModel, DifferentRingColoursGoRingByRing) {
    EffectModelParam param;
    param.first_colour = 0xFFFF0000u;
    param.last_colour = 0x000000FFu;
    auto* effect = new CEffectModel(runtime, &param, 1.0, 2);
    ASSERT_TRUE(effect->model.BuildCylinder(4, 1.0f, 1.0f));
    // The first ring alone gets a track; the last keeps its base colour.
    effect->first_colour_track.function = TrackLerpColor;
    effect->first_colour_track.argument = curve_t(CurveLinear);
    effect->first_colour_track.first = {0.0f, 1.0f, 0.0f, 1.0f};
    UpdateAllEffects(runtime, 0.0);  // time 0: the base colours
    std::vector<model_vertex_t> v = vertices(effect->model);
    // The first update finds the colours unchanged: the build colour stays.
    EXPECT_EQ(v[0].diffuse, 0xFFFF0000u);
    UpdateAllEffects(runtime, 0.5);
    v = vertices(effect->model);
    // First ring halfway to green: (127, 127, 0, 255) packed by truncation.
    EXPECT_EQ(effect->first_colour, 0xFF7F7F00u);
    EXPECT_EQ(v[0].diffuse, 0xFF7F7F00u);
    // With four segments a ring has five vertices, so vertex 5 opens the last ring, whose zero
    // alpha is kept too.
    EXPECT_EQ(v[5].diffuse, 0x000000FFu);
}

TEST_F(EffectModel, EndHookDecidesAtTheEnd) {
    // Static so that the lambda can use it without a capture. It is reset below, because a static
    // keeps its value if the test runs again in the same process.
    static int calls = 0;
    calls = 0;
    // A null parameter pointer is accepted.
    auto* effect = new CEffectModel(runtime, nullptr, 0.5, 2);
    // Asked once the time has reached the life of 0.5; true keeps the effect going. At 0.6 it
    // answers true, and at 1.2 false, which ends the effect. The update at time 0 does not call
    // it, hence two calls.
    effect->end_hook = [](CEffectModel& m) {
        ++calls;
        return m.time < 1.0;
    };
    // Taken while the effect lives, because the pointer must not be used once the effect has
    // ended.
    const effect_handle_t handle = effect->handle();
    UpdateAllEffects(runtime, 0.0);
    UpdateAllEffects(runtime, 0.6);
    EXPECT_TRUE(IsEffectAlive(runtime, handle));
    UpdateAllEffects(runtime, 0.6);
    EXPECT_FALSE(IsEffectAlive(runtime, handle));
    EXPECT_EQ(calls, 2);
    // Without a hook the effect ends as soon as its time equals its life.
    auto* plain = new CEffectModel(runtime, nullptr, 0.5, 2);
    const effect_handle_t plain_handle = plain->handle();
    UpdateAllEffects(runtime, 0.0);
    UpdateAllEffects(runtime, 0.5);
    EXPECT_FALSE(IsEffectAlive(runtime, plain_handle));
}

TEST_F(EffectModel, ShatteringMakesOneFadingTriangleEach) {
    C3DModel model(runtime);
    // 10 segments × 5 rings × 2 = 100 triangles.
    ASSERT_TRUE(model.BuildSphere(10, 5, 0.0f, 3.1415927f));
    ASSERT_EQ(model.index_count() / 3, 100u);
    // The 4 selects the vertex manager that receives the pieces, and the final 1.0 is the base
    // life, which each piece varies between 0.7 and 1.3 times.
    ASSERT_TRUE(model.Shatter(nullptr, 4, nullptr, nullptr, 2.0f, 1.0));
    CVertexMgr* const manager = runtime.vertex_managers[4];
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->live(), 100);
    for (std::int32_t i = 0; i < manager->count; ++i) {
        // The manager holds its entries as billboards, so the cast checks that each piece really
        // is a triangle.
        auto* piece = dynamic_cast<CTriangle*>(manager->billboards[i]);
        ASSERT_NE(piece, nullptr);
        EXPECT_GE(piece->lifetime, 0.7);
        EXPECT_LT(piece->lifetime, 1.3 + 1e-6);
        EXPECT_EQ(piece->alpha_track.function, TrackFadeInHoldOut);
        EXPECT_EQ(piece->alpha_track.second[0], 0.7f);
        EXPECT_EQ(piece->position_track.function, TrackRate3);
        // Full alpha up to 70 % of its life, then falling.
        piece->time = piece->lifetime * 0.69;
        piece->Update(0.0);
        EXPECT_EQ(piece->current.colour >> 24, 255u);
        piece->time = piece->lifetime * 0.85;
        piece->Update(0.0);
        EXPECT_NEAR(static_cast<double>(piece->current.colour >> 24), 127.0, 1.5);
        // The local vertices sum to zero about the centre.
        EXPECT_NEAR(piece->vertices[0][1] + piece->vertices[1][1] + piece->vertices[2][1], 0.0f,
                    1e-5);
    }
}
