// Blob shadows on the recording back end: one draw per pass stamp, the fog
// fade of the round batch, the shadow pass's states and its list upkeep; and
// a headless picture of shadows on a floor on the OpenGL back end.

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shadow.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/texture/file_texture.h"

namespace {

using tavrin::core::ROUND_SHADOW::shadow_t;
using tavrin::core::ROUND_SHADOW::vertex_t;
using tavrin::render::context_t;

// Appends a square blob of half size `r` centred on (x, y, z) in the x-z
// plane, with colour `colour`.
void AddQuad(shadow_t& s, float x, float y, float z, float r, std::uint32_t colour) {
    // Indices are 16 bits wide and count from the start of the batch, so one batch can address at
    // most 65536 vertices. The second quad starts at 4 and gets 4, 5, 6, 6, 5, 7.
    const auto base = static_cast<std::uint16_t>(s.vertices.size());
    s.vertices.push_back({{x - r, y, z - r, colour}, 0.0f, 1.0f});
    s.vertices.push_back({{x - r, y, z + r, colour}, 0.0f, 0.0f});
    s.vertices.push_back({{x + r, y, z - r, colour}, 1.0f, 1.0f});
    s.vertices.push_back({{x + r, y, z + r, colour}, 1.0f, 0.0f});
    // Two triangles that share the edge between corners 1 and 2, so a quad costs four vertices and
    // six indices.
    for (std::uint16_t i : {0, 1, 2, 2, 1, 3})
        s.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// The stamp tells one pass from the next: a batch that meets the same stamp again does not draw
// again. `fog` says whether the pass found fog on.
context_t Context(std::int32_t stamp, bool fog) {
    return context_t{nullptr, 0, stamp, fog, false};
}

class Shadows : public device_testing::OwnerTest {
protected:
    // With the eye at the origin, a point on the z axis lies at a distance equal to its z, which
    // keeps the fog numbers below easy to follow.
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        device_ = g_D3DApplication->device;
        g_D3DApplication->eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    // Render states are 32-bit integers, so the floats are passed by their bit pattern; a plain
    // conversion would turn 10.0f into the integer 10. The recording is cleared last so that later
    // checks see only the state changes made by the rendering.
    void SetFog(std::uint32_t mode, float start, float end) {
        device_->SetRenderState(D3DRS_FOGVERTEXMODE, mode);
        device_->SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(start));
        device_->SetRenderState(D3DRS_FOGEND, std::bit_cast<std::uint32_t>(end));
        device_->SetRenderState(D3DRS_FOGENABLE, 1u);
        recorder_.ClearCalls();
    }
    std::vector<gfx::RecordedCall> Draws() const {
        return recorder_.Calls("DrawIndexedPrimitiveUP");
    }
    // Borrowed from g_D3DApplication and invalid once that is deleted.
    gfx::Device* device_ = nullptr;
};

// Three position floats, a 32-bit colour and two texture coordinates make 12 + 4 + 8 = 24 bytes.
// The format is D3DFVF_XYZ (0x002), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100) together. The
// stride and format of the draw rest on this layout.
TEST_F(Shadows, TheVertexIsTwentyFourBytesWithFvf0x142) {
    EXPECT_EQ(sizeof(vertex_t), 24u);
    EXPECT_EQ(vertex_t::fvf, 0x142u);
}

// The generation counts render calls from -1, drawn or not, while the stamp is left alone when
// there was nothing to draw. No device call at all is recorded, not even a state change.
TEST_F(Shadows, AnEmptyBatchDrawsNothingButItsGenerationMoves) {
    shadow_t s(nullptr);
    EXPECT_EQ(s.generation(), -1);
    EXPECT_EQ(s.last_stamp(), -1);
    s.render(Context(1, false));
    EXPECT_EQ(s.generation(), 0);
    EXPECT_EQ(s.last_stamp(), -1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(Shadows, OneIndexedDrawFromUserMemoryThatEmptiesTheListsButKeepsTheirStorage) {
    shadow_t s(nullptr);
    AddQuad(s, 0, 0, 10, 1, 0x80000000u);
    AddQuad(s, 5, 0, 10, 1, 0x80000000u);
    // A format other than the batch's own, so that the check at the end can tell restoring from
    // leaving it alone.
    device_->SetFVF(0x002);
    recorder_.ClearCalls();
    s.render(Context(4, false));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Triangle list, minimum index 0, 8 vertices, 4 triangles, 16-bit, stride 24.
    EXPECT_EQ(draws[0].Text(), "DrawIndexedPrimitiveUP(4, 0, 8, 4, 101, 24)");
    EXPECT_EQ(draws[0].fvf, 0x142u);
    // The recording unrolls the indices: one vertex per index.
    EXPECT_EQ(draws[0].VertexCount(), 12u);
    EXPECT_EQ(draws[0].Vertex(11).diffuse, 0x80000000u);
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_TRUE(s.indices.empty());
    // Clearing keeps the capacity, so refilling the batch to the same size in the next frame needs
    // no allocation.
    EXPECT_GE(s.vertices.capacity(), 8u);
    EXPECT_GE(s.indices.capacity(), 12u);
    EXPECT_EQ(s.last_stamp(), 4);
    EXPECT_EQ(s.generation(), 0);
    // The vertex format is put back.
    std::uint32_t fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x002u);
}

// The stamp, not the content, decides whether a draw happens. The second call with stamp 7
// discards the new quad instead of saving it for later, and still moves the generation to 1; stamp
// 8 then draws again.
TEST_F(Shadows, ASecondCallInTheSamePassDropsWhatWasAddedSince) {
    shadow_t s(nullptr);
    AddQuad(s, 0, 0, 10, 1, 0x80000000u);
    s.render(Context(7, false));
    AddQuad(s, 0, 0, 10, 1, 0x80000000u);
    s.render(Context(7, false));
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.generation(), 1);
    AddQuad(s, 0, 0, 10, 1, 0x80000000u);
    s.render(Context(8, false));
    EXPECT_EQ(Draws().size(), 2u);
}

// The expected value is alpha x (end - distance) / (end - start), with the factor held between 0
// and 1 and the result rounded: 255 x 50 / 100 = 127.5 gives 128.
struct FadeCase {
    const char* name;
    std::uint32_t alpha;
    double distance;
    double start;
    double end;
    std::uint32_t expected;
};

class FadedAlpha : public ::testing::TestWithParam<FadeCase> {};

// Without the upper limit, distance 0 with fog from 10 to 110 would give a factor of 1.1 and raise
// alpha 200 to 220.
TEST_P(FadedAlpha, FollowsTheLinearFogAndNeverRises) {
    const FadeCase& c = GetParam();
    EXPECT_EQ(shadow_t::faded_alpha(c.alpha, c.distance, c.start, c.end), c.expected);
}

// The tiny ranges make the unlimited factor enormous: (1e-30 - 5) / 1e-30 is about -5e30, and the
// last case reaches about -1e60. No integer type holds such values, so the factor has to be
// limited before the conversion to an alpha.
INSTANTIATE_TEST_SUITE_P(
    Cases, FadedAlpha,
    ::testing::Values(FadeCase{"AtFogStartKept", 200, 10.0, 10.0, 110.0, 200},
                      FadeCase{"NearerThanFogStartKept", 200, 0.0, 10.0, 110.0, 200},
                      FadeCase{"HalfWayHalved", 200, 60.0, 10.0, 110.0, 100},
                      FadeCase{"RoundsHalfUp", 255, 60.0, 10.0, 110.0, 128},
                      FadeCase{"AtFogEnd", 200, 110.0, 10.0, 110.0, 0},
                      FadeCase{"BeyondFogEnd", 200, 500.0, 10.0, 110.0, 0},
                      FadeCase{"TinyRangeBeyond", 200, 5.0, 0.0, 1e-30, 0},
                      FadeCase{"TinyRangeInside", 200, 0.0, 0.0, 1e-30, 200},
                      FadeCase{"FarBeyondAHugeAlphaRange", 255, 1e30, 0.0, 1e-30, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shadows, LinearFogFadesACopyDrawnWithFogOffAndKeepsTheStoredAlpha) {
    SetFog(D3DFOG_LINEAR, 10.0f, 110.0f);
    shadow_t s(nullptr);
    // Half size 0 puts all four corners on one point, so they share one distance. Alpha 0xC8 is
    // 200, and 200 x (110 - 60) / 100 = 100, which is 0x64.
    AddQuad(s, 0, 0, 60, 0, 0xC8102030u);   // all four at distance 60: alpha 100
    AddQuad(s, 0, 0, 500, 0, 0xC8102030u);  // beyond FOGEND: alpha 0
    AddQuad(s, 0, 0, 10, 0, 0xC8102030u);   // at FOGSTART: kept
    s.render(Context(1, true));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // One vertex per index, six per quad.
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0x64102030u);
    EXPECT_EQ(draws[0].Vertex(6).diffuse, 0x00102030u);
    EXPECT_EQ(draws[0].Vertex(12).diffuse, 0xC8102030u);
    // FOGENABLE off around the draw, then back on.
    std::vector<std::string> fog;
    // The fade already stands in for the fog. Left on, the device would also mix the fog colour
    // into the shadow, which is why it is switched off around the draw.
    for (const gfx::RecordedCall& c : recorder_.Calls("SetRenderState")) {
        if (c.args.at(0) == D3DRS_FOGENABLE)
            fog.push_back(c.Text());
    }
    EXPECT_EQ(fog, (std::vector<std::string>{"SetRenderState(28, 0)", "SetRenderState(28, 1)"}));
}

// Each case breaks one condition of the fade: fog on in the pass, linear vertex fog, and a start
// below the end.
struct UnfadedCase {
    const char* name;
    bool context_fog;
    std::uint32_t mode;
    float start;
    float end;
};

// Shadows already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class Unfaded : public Shadows, public ::testing::WithParamInterface<UnfadedCase> {};

TEST_P(Unfaded, DrawsTheStoredAlpha) {
    const UnfadedCase& c = GetParam();
    SetFog(c.mode, c.start, c.end);
    shadow_t s(nullptr);
    // Distance 500 lies beyond the fog end of every case, so a fade applied by mistake would show
    // as alpha 0.
    AddQuad(s, 0, 0, 500, 0, 0xC8000000u);
    s.render(Context(1, c.context_fog));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xC8000000u);
    // When nothing is faded, fog is not switched off either, and the draw leaves the render states
    // alone.
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
}

// In StartEqualsEnd the fade would divide by 50 - 50 = 0, and in StartBeyondEnd the negative range
// would turn the fade around; both draw the stored alpha instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, Unfaded,
    ::testing::Values(UnfadedCase{"FogOffInThePass", false, D3DFOG_LINEAR, 10.0f, 110.0f},
                      UnfadedCase{"ExpFog", true, D3DFOG_EXP, 10.0f, 110.0f},
                      UnfadedCase{"NoVertexFog", true, D3DFOG_NONE, 10.0f, 110.0f},
                      UnfadedCase{"StartEqualsEnd", true, D3DFOG_LINEAR, 50.0f, 50.0f},
                      UnfadedCase{"StartBeyondEnd", true, D3DFOG_LINEAR, 90.0f, 50.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends the tiny range through the float render states and the whole render path, not just through
// faded_alpha: distance 0 keeps alpha 0xFF and distance 5 drops to 0.
TEST_F(Shadows, ATinyFogRangeIsSafe) {
    SetFog(D3DFOG_LINEAR, 0.0f, 1e-30f);
    shadow_t s(nullptr);
    AddQuad(s, 0, 0, 0, 0, 0xFF000000u);
    AddQuad(s, 0, 0, 5, 0, 0xFF000000u);
    s.render(Context(1, true));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Vertex(0).diffuse, 0xFF000000u);
    EXPECT_EQ(draws[0].Vertex(6).diffuse, 0x00000000u);
}

TEST_F(Shadows, WithoutADeviceTheBatchIsStillEmptied) {
    // Leaves device_ dangling, so the rest of the test must not touch it.
    delete g_D3DApplication;
    shadow_t s(nullptr);
    AddQuad(s, 0, 0, 0, 1, 0xFF000000u);
    s.render(Context(1, true));
    // The lists are emptied even though nothing can be drawn; otherwise a batch refilled each
    // frame would keep growing while there is no device.
    EXPECT_TRUE(s.vertices.empty());
    EXPECT_EQ(s.generation(), 0);
}

// A batch that notes each call.
class counting_t : public tavrin::core::SHADOW::shadow_t {
public:
    counting_t(std::vector<std::string>* log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // Reads the states from the device during the call, so they show what the pass has set for its
    // batches rather than what it leaves behind. Needs a live g_D3DApplication.
    void render(const context_t& context) override {
        log_->push_back(name_ + std::to_string(context.stamp));
        std::uint32_t v[3] = {};
        gfx::Device* d = g_D3DApplication->device;
        d->GetRenderState(D3DRS_ZWRITEENABLE, &v[0]);
        d->GetRenderState(D3DRS_LIGHTING, &v[1]);
        d->GetRenderState(D3DRS_BLENDOP, &v[2]);
        states.push_back({v[0], v[1], v[2]});
    }
    // One entry per call, in the order depth write, lighting, blend operation.
    std::vector<std::vector<std::uint32_t>> states;

private:
    // Shared by several batches so that their relative order shows; not owned, and it must outlive
    // them.
    std::vector<std::string>* log_;
    std::string name_;
};

TEST_F(Shadows, ThePassErasesExpiredEntriesInPlaceAndKeepsTheOrder) {
    std::vector<std::string> log;
    auto a = std::make_shared<counting_t>(&log, "a");
    auto b = std::make_shared<counting_t>(&log, "b");
    auto c = std::make_shared<counting_t>(&log, "c");
    // The entries are weak references, so resetting `b` below destroys that batch and leaves an
    // expired entry in the middle of the list.
    tavrin::core::SHADOW::shadow_list_t list{a, b, c, a};
    b.reset();
    tavrin::core::SHADOW::render_shadows(list, Context(3, false));
    // Only the expired entry goes. The second mention of `a` is neither merged nor moved, and is
    // called again in the same pass.
    EXPECT_EQ(log, (std::vector<std::string>{"a3", "c3", "a3"}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].lock(), a);
    EXPECT_EQ(list[1].lock(), c);
    EXPECT_EQ(list[2].lock(), a);
}

TEST_F(Shadows, ThePassSetsItsStatesAndPutsThemBack) {
    std::uint32_t before[5] = {};
    // Lighting is turned on beforehand so that the 0 seen inside the pass must come from the pass
    // itself.
    device_->SetRenderState(D3DRS_LIGHTING, 1u);
    device_->GetRenderState(D3DRS_ZWRITEENABLE, &before[0]);
    device_->GetRenderState(D3DRS_LIGHTING, &before[1]);
    device_->GetRenderState(D3DRS_BLENDOP, &before[2]);
    device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &before[3]);
    // A world matrix that is not the identity, so that both its replacement during the pass and
    // its return afterwards can be seen.
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 1.0f, 2.0f, 3.0f);
    D3D_SetTransform(D3DTS_WORLD, &moved);
    std::vector<std::string> log;
    auto a = std::make_shared<counting_t>(&log, "a");
    tavrin::core::SHADOW::shadow_list_t list{a};
    D3DMATRIX seen{};
    // Copies the device's world matrix in the middle of the pass. It writes through a pointer to a
    // local of this test, so `seen` has to outlive the probe.
    struct world_probe_t : tavrin::core::SHADOW::shadow_t {
        D3DMATRIX* seen;
        explicit world_probe_t(D3DMATRIX* s) : seen(s) {}
        void render(const context_t&) override {
            g_D3DApplication->device->GetTransform(D3DTS_WORLD, seen);
        }
    };
    auto probe = std::make_shared<world_probe_t>(&seen);
    list.push_back(probe);
    tavrin::core::SHADOW::render_shadows(list, Context(1, false));
    ASSERT_EQ(a->states.size(), 1u);
    // Depth writes and lighting are off, and the blend operation takes the source from the
    // destination, which is how a shadow darkens the floor.
    EXPECT_EQ(a->states[0], (std::vector<std::uint32_t>{0u, 0u, D3DBLENDOP_REVSUBTRACT}));
    // The blobs are given in world space, so the pass must draw them without the translation: _41
    // is 0 here, not 1.
    EXPECT_EQ(seen._11, 1.0f);
    EXPECT_EQ(seen._41, 0.0f);
    std::uint32_t after[5] = {};
    device_->GetRenderState(D3DRS_ZWRITEENABLE, &after[0]);
    device_->GetRenderState(D3DRS_LIGHTING, &after[1]);
    device_->GetRenderState(D3DRS_BLENDOP, &after[2]);
    device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &after[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    // The matrix lives in two places, the application's own copy and the device; both must have
    // the translation back.
    EXPECT_EQ(g_D3DApplication->world._41, 1.0f);
    D3DMATRIX world{};
    device_->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._43, 3.0f);
}

TEST_F(Shadows, ABatchListedTwiceDrawsOncePerPass) {
    auto s = std::make_shared<shadow_t>(nullptr);
    AddQuad(*s, 0, 0, 10, 1, 0x80000000u);
    tavrin::core::SHADOW::shadow_list_t list{s, s};
    recorder_.ClearCalls();
    tavrin::core::SHADOW::render_shadows(list, Context(1, false));
    EXPECT_EQ(Draws().size(), 1u);
    // Both entries call render with the same stamp. The first call draws and takes the generation
    // from -1 to 0, the second finds the stamp used and takes it to 1.
    EXPECT_EQ(s->generation(), 1);
}

// The slot only observes the shadow. While someone holds it, acquire returns the same object; once
// the last holder lets go, the slot expires and the next acquire makes a new one.
TEST_F(Shadows, OneRoundShadowPerSlot) {
    std::weak_ptr<shadow_t> slot;
    auto first = tavrin::core::ROUND_SHADOW::acquire(slot);
    ASSERT_TRUE(first);
    EXPECT_EQ(tavrin::core::ROUND_SHADOW::acquire(slot), first);
    ASSERT_TRUE(first->texture());
    EXPECT_EQ(first->texture()->path(), u"battle\\shadow");
    EXPECT_EQ(first->texture()->state(), 0);  // loaded on first draw
    first.reset();
    EXPECT_TRUE(slot.expired());
    EXPECT_TRUE(tavrin::core::ROUND_SHADOW::acquire(slot));
}

// --- A picture on the OpenGL back end ------------------------------------------------

// A grey floor seen from above and behind, two overlapping shadows near the
// camera and a third far away in the fog. The shadows subtract their colour
// times their alpha from the floor; the far one is faded by the fog.
TEST(ShadowPicture, OverlappingShadowsDarkenTheFloorAndTheFarOneFades) {
    // The last argument 0 keeps a video driver that is already set in the environment. It has to
    // be in place before the device is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    // The projection's aspect ratio and the pixel lookup below both repeat 320 x 240, so the three
    // must change together.
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    gfx::Device* device = g_D3DApplication->device;

    const D3DXVECTOR3 eye(0.0f, 12.0f, -12.0f), at(0.0f, 0.0f, 12.0f), up(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(D3D_SetCamera(&eye, &at, &up), D3D_OK);
    ASSERT_EQ(D3D_SetProjection(static_cast<float>(M_PI / 3), 320.0f / 240.0f, 1.0f, 200.0f),
              D3D_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3D_SetTransform(D3DTS_WORLD, &identity);
    // With lighting, blending and fog off, the floor reaches the screen in exactly its vertex
    // colour. Without culling, the winding of the quads does not matter.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);

    // The floor: y = 0, x -40..40, z -10..80, grey 0xA0.
    struct floor_vertex_t {
        float x, y, z;
        std::uint32_t colour;
    };
    const floor_vertex_t floor[4] = {{-40, 0, -10, 0xFFA0A0A0u},
                                     {-40, 0, 80, 0xFFA0A0A0u},
                                     {40, 0, -10, 0xFFA0A0A0u},
                                     {40, 0, 80, 0xFFA0A0A0u}};
    // Position and colour without texture coordinates, matching the 16 bytes of floor_vertex_t.
    device->SetFVF(0x042);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(floor_vertex_t)),
              D3D_OK);

    // Linear vertex fog from 30 to 60 units; the pass found fog on.
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Set only after the floor is drawn, so the floor itself stays at 160 everywhere. The fog
    // colour is pure red, so any fog that reached a shadow would pull red and green apart.
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(30.0f));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<std::uint32_t>(60.0f));
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000u);
    device->SetRenderState(D3DRS_FOGENABLE, 1);

    auto batch = std::make_shared<shadow_t>(nullptr);
    // White at alpha 0x40: each layer takes 64 off the floor's 160.
    AddQuad(*batch, 0.0f, 0.01f, 8.0f, 2.0f, 0x40FFFFFFu);
    // The two near blobs cover x from -2 to 2 and from 0 to 4, so they overlap between 0 and 2.
    // They lie 0.01 above the floor to stay in front of it in the depth test.
    AddQuad(*batch, 2.0f, 0.01f, 8.0f, 2.0f, 0x40FFFFFFu);
    // The near ones lie nearer than FOGSTART; this one about 46 units from
    // the eye: alpha 64 x 14 / 30, about 30.
    AddQuad(*batch, 0.0f, 0.01f, 32.0f, 3.0f, 0x40FFFFFFu);
    tavrin::core::SHADOW::shadow_list_t list{batch};
    tavrin::core::SHADOW::render_shadows(list, context_t{nullptr, 0, 1, true, false});
    ASSERT_EQ(device->EndScene(), D3D_OK);

    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    // Where a world point lands on the screen.
    D3DXMATRIX view_projection;
    // View times projection is the Direct3D order for row vectors; the other way round the points
    // would land in the wrong place.
    D3DXMatrixMultiply(&view_projection, &g_D3DApplication->view, &g_D3DApplication->projection);
    // Projects a floor point and maps -1..1 to pixels, with y turned over because screen rows
    // count downwards. Nothing is clamped, so the point has to be in view.
    auto pixel = [&](float x, float z) {
        D3DXVECTOR3 world(x, 0.0f, z), clip;
        D3DXVec3TransformCoord(&clip, &world, &view_projection);
        const auto px = static_cast<std::uint32_t>((clip.x + 1.0f) * 0.5f * 320.0f);
        const auto py = static_cast<std::uint32_t>((1.0f - clip.y) * 0.5f * 240.0f);
        return image.At(px, py);
    };
    auto green = [](std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
    auto red = [](std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); };
    // Leaves room for rounding in the blending and the rasterizer.
    const int tolerance = 3;
    EXPECT_NEAR(green(pixel(-10.0f, 8.0f)), 160, tolerance);  // bare floor
    // With alpha 64, one layer gives 160 - 64 = 96 and two give 160 - 128 = 32. The sample at x =
    // -1.5 lies only in the first blob, 3.5 only in the second, and 1 in both.
    EXPECT_NEAR(green(pixel(-1.5f, 8.0f)), 96, tolerance);    // one near shadow
    EXPECT_NEAR(green(pixel(3.5f, 8.0f)), 96, tolerance);     // the other
    EXPECT_NEAR(green(pixel(1.0f, 8.0f)), 32, tolerance);     // both
    // The far shadow: lighter than a near one, darker than the floor, and
    // drawn without the fog colour.
    const D3DXVECTOR3 far_point(0.0f, 0.0f, 32.0f);
    const D3DXVECTOR3 to_far = far_point - eye;
    // From (0, 12, -12) to (0, 0, 32) is the root of 144 + 1936, about 45.6, so the fade leaves 64
    // x 14.4 / 30, rounded to 31.
    const float d = D3DXVec3Length(&to_far);
    const int faded = static_cast<int>(64.0f * (60.0f - d) / 30.0f + 0.5f);
    EXPECT_GT(faded, 20);
    EXPECT_LT(faded, 40);
    // The alpha varies across the blob with the distance of its corners.
    EXPECT_NEAR(green(pixel(0.0f, 32.0f)), 160 - faded, 2 * tolerance);
    EXPECT_EQ(red(pixel(0.0f, 32.0f)), green(pixel(0.0f, 32.0f)));
    EXPECT_EQ(batch->generation(), 0);
    EXPECT_TRUE(batch->vertices.empty());
    // This test has no fixture to clean up after it, so it deletes the owner itself; `device` is
    // invalid from here on.
    delete g_D3DApplication;
}

}  // namespace
