// The shadow map on the recording back end: its formats and failures, the
// caster and receiver passes with their states and parameters, the saved
// states, the per-draw transforms and the light-space fit; the field
// material effect's holder: its techniques and every parameter it sends.

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/hresult.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_surface.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"
#include "field/render/field_render_fixture.h"
#include "field/render/shadow_fit.h"

namespace shadow_map {

using tavrin::field::FitLightSpace;
using tavrin::field::FocusedBody;
using tavrin::field::shadow_fit_input_t;
using tavrin::field::shadow_fit_t;

// Fetches the device from the global application on each call, so it may be used only while
// g_D3DApplication is set. The plain ShadowFit tests work on matrices alone and don't call it.
gfx::Device* device() {
    return g_D3DApplication->device;
}

// The values of an effect's numeric parameter.
std::vector<float> values(const Ref<D3DEffect>& effect, const char* name, std::uint32_t count) {
    // The filler marks elements the effect did not write: a read that fails shows up as -999 and
    // can't pass for the zeros that several tests expect.
    std::vector<float> out(count, -999.0f);
    // EXPECT, because gtest's ASSERT macros only compile in functions that return void. A failed
    // read is reported with the parameter's name and the test goes on.
    EXPECT_EQ(effect->effect->GetFloatArray(name, out.data(), count), D3D_OK) << name;
    return out;
}

// Takes the sixteen floats from _11 on, relying on the matrix storing its rows one after another,
// which is also the order expect_matrix_near walks in.
std::vector<float> floats_of(const D3DXMATRIX& m) {
    return std::vector<float>(&m._11, &m._11 + 16);
}

// A wrong size ends only this helper, not the calling test, and keeps the loop from reading past
// the end of `got`.
void expect_matrix_near(const std::vector<float>& got, const D3DXMATRIX& want, const char* what) {
    ASSERT_EQ(got.size(), 16u);
    const float* w = &want._11;
    // The tolerance is absolute for small elements and relative for large ones: 0.5 may be off by
    // 1e-4, 20 by 2e-3.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], w[i], 1e-4f * std::max(1.0f, std::fabs(w[i])))
            << what << " [" << i << "]";
}

// D3DX matrices act on row vectors, so the offsets sit in _41 to _43 and a product of translations
// adds them up: (0, 0, 5) times (1, 2, 3) moves by (1, 2, 8). That makes the expected products
// below easy to work out by hand.
D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

class ShadowMap : public field_render_testing::field_render_test {
protected:
    // Reads the state back from the device, so a test checks what is in force at that moment and
    // not which calls led there.
    std::uint32_t render_state(D3DRENDERSTATETYPE state) {
        std::uint32_t value = 0;
        device()->GetRenderState(state, &value);
        return value;
    }
};

// --- Creation -----------------------------------------------------------------

TEST_F(ShadowMap, CreationMakesAHalfFloatTextureAndADepthSurface) {
    // The defaults are checked before Create, since they must hold without a texture or a fit.
    CShadowMap shadow(*g_D3DApplication);
    EXPECT_FLOAT_EQ(shadow.density, 0.7f);
    EXPECT_FLOAT_EQ(shadow.bias, 0.01f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&shadow.light_view));
    // Width and height differ so that swapping them would show in the depth surface's description.
    ASSERT_EQ(shadow.Create(256, 128), D3D_OK);
    // An ASSERT, because the lines after it dereference the texture; the depth surface gets the
    // same guard below.
    ASSERT_TRUE(shadow.texture && shadow.texture->texture2d());
    EXPECT_EQ(shadow.texture->format, D3DFMT_R16F);
    EXPECT_EQ(shadow.texture->name.value_or(u""), u"SHADOWMAP");
    ASSERT_TRUE(shadow.depth && shadow.depth->surface);
    EXPECT_EQ(shadow.depth->name, u"SHADOWDEPTH");
    EXPECT_EQ(shadow.depth->description.Format, D3DFMT_D16);
    EXPECT_EQ(shadow.depth->description.Width, 256u);
    EXPECT_EQ(shadow.depth->description.Height, 128u);
    EXPECT_EQ(shadow.depth->discard, 1);
    EXPECT_EQ(shadow.depth->lockable, -1);
}

TEST_F(ShadowMap, AnAdapterWithoutHalfFloatTargetsGetsSingleFloatOnes) {
    // With the half-float format refused, Create has to go on to its second choice rather than
    // fail.
    recorder_.adapter().refused_formats = {D3DFMT_R16F};
    CShadowMap shadow(*g_D3DApplication);
    ASSERT_EQ(shadow.Create(64, 64), D3D_OK);
    EXPECT_EQ(shadow.texture->format, D3DFMT_R32F);
    std::vector<std::uint32_t> asked;
    // The sixth argument of CheckDeviceFormat is the format being asked about; collecting it for
    // each call shows both the choices and their order.
    for (const gfx::RecordedCall& call : recorder_.Calls("CheckDeviceFormat"))
        asked.push_back(call.args[5]);
    // Exactly two questions: the single-float format is asked for only after the half-float one
    // was refused.
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{D3DFMT_R16F, D3DFMT_R32F}));
}

TEST_F(ShadowMap, AnAdapterWithNeitherGetsNoShadowMapAndTheLastChecksError) {
    recorder_.adapter().refused_formats = {D3DFMT_R16F, D3DFMT_R32F};
    // The two checks fail with different codes, so the value Create returns tells which one it
    // came from: D3DERR_NOTAVAILABLE would be the first check's, E_OUTOFMEMORY is the second's.
    recorder_.FailCall("CheckDeviceFormat", D3DERR_NOTAVAILABLE, 0, 1);
    recorder_.FailCall("CheckDeviceFormat", E_OUTOFMEMORY, 0, 1);
    CShadowMap shadow(*g_D3DApplication);
    EXPECT_EQ(shadow.Create(64, 64), E_OUTOFMEMORY);
    EXPECT_FALSE(shadow.texture);
    EXPECT_FALSE(shadow.depth);
}

TEST_F(ShadowMap, ATextureThatCannotBeMadeLeavesNone) {
    CShadowMap shadow(*g_D3DApplication);
    // A first Create that works gives the failing one something to drop. Without it the last check
    // would hold even if Create left an old texture in place.
    ASSERT_EQ(shadow.Create(64, 64), D3D_OK);
    recorder_.FailCall("CreateTexture", D3DERR_INVALIDCALL);
    EXPECT_EQ(shadow.Create(128, 128), D3DERR_INVALIDCALL);
    EXPECT_FALSE(shadow.texture);
}

TEST_F(ShadowMap, ADepthSurfaceThatCannotBeMadeIsLoggedAndLeavesNone) {
    CShadowMap shadow(*g_D3DApplication);
    // Create makes the texture first and the depth surface second, so this failure strikes
    // halfway: the error is returned, the new texture stays and there is no depth surface.
    recorder_.FailCall("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(shadow.Create(64, 64), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(shadow.texture) << "the texture was made before";
    EXPECT_FALSE(shadow.depth);
    // The expected line is built with the same error text function as the log's, and the search
    // below wants a whole line equal to it, not just a part.
    const std::string line =
        "D3DSurface::CreateDepthStencilSurface: " + GetHResultText(D3DERR_OUTOFVIDEOMEMORY);
    const std::vector<std::string> lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// --- The passes ----------------------------------------------------------------

TEST_F(ShadowMap, WithoutATextureNeitherPassBeginsAndNothingChanges) {
    // Create is not called on purpose; the effect is set all the same, so that the missing map is
    // what the passes refuse.
    CShadowMap shadow(*g_D3DApplication);
    shadow.effect = effect(tavrin::field::kShadowMapEffect);
    // Loading the effect may have reached the device. Clearing here makes the final check cover
    // only the three refused calls.
    recorder_.ClearCalls();
    EXPECT_EQ(shadow.BeginCaster(), E_FAIL);
    EXPECT_EQ(shadow.BeginReceiver(), E_FAIL);
    EXPECT_EQ(shadow.EndCaster(), E_FAIL) << "no caster pass is open";
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(ShadowMap, TheCasterPassDrawsIntoTheMapAndPutsTheFrameBack) {
    CShadowMap& shadow = make_shadow_map(128);
    shadow.light_projection = translation(1.0f, 2.0f, 3.0f);
    shadow.light_view = translation(0.0f, 0.0f, 5.0f);
    // The offset and size differ from a full target's. Direct3D 9 resets the viewport to the whole
    // surface on SetRenderTarget, so putting back only the target would lose the 10, 20 origin.
    const D3DVIEWPORT9 frame{10, 20, 640, 360, 0.0f, 1.0f};
    device()->SetViewport(&frame);
    // The frame's own target and depth surface are kept here so that they can be compared by
    // pointer after the pass ends.
    Ref<gfx::Surface> back;
    device()->GetRenderTarget(0, back.out());
    Ref<gfx::Surface> frame_depth;
    device()->GetDepthStencilSurface(frame_depth.out());
    // The effect has to be begun before a pass can open. Fit would do that, as the Finish test
    // shows, but it would also replace the light matrices set by hand above.
    ASSERT_EQ(shadow.effect->Begin(), D3D_OK);
    // From here on only the pass's own calls are recorded, which is what lets the test demand
    // exactly one Clear.
    recorder_.ClearCalls();

    ASSERT_EQ(shadow.BeginCaster(), D3D_OK);
    Ref<gfx::Surface> target;
    device()->GetRenderTarget(0, target.out());
    // The target is judged by its description, since the level's surface is not held by a member
    // to compare with; the depth surface is, and is compared by pointer.
    D3DSURFACE_DESC target_desc{};
    target->GetDesc(&target_desc);
    EXPECT_EQ(target_desc.Format, D3DFMT_R16F) << "the shadow texture's level";
    EXPECT_EQ(target_desc.Width, 128u);
    Ref<gfx::Surface> depth;
    device()->GetDepthStencilSurface(depth.out());
    EXPECT_EQ(depth.get(), shadow.depth->surface.get());
    D3DVIEWPORT9 viewport{};
    device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 128u);
    EXPECT_EQ(viewport.Height, 128u);
    const std::vector<gfx::RecordedCall> clears = recorder_.Calls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    // The rectangle pointer of Clear takes no slot among the recorded arguments, so the flags come
    // right after the rectangle count.
    EXPECT_EQ(clears[0].args[1], static_cast<std::uint32_t>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    // The colour is in ARGB order, so red is FF and the map's single channel is cleared to 1.0,
    // the far end of the depth range. Texels that no caster covers keep that value.
    EXPECT_EQ(clears[0].args[2], 0x00FFFFFFu);
    // Recorded arguments are 32-bit words, so the depth is compared by its bits: 1.0f is
    // 0x3F800000.
    EXPECT_EQ(clears[0].args[3], std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_EQ(render_state(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(render_state(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(render_state(D3DRS_FOGENABLE), 0u);
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(render_state(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    // In this pass "mP" holds the light's projection; the receiver pass loads the camera's into
    // the same parameter.
    expect_matrix_near(values(shadow.effect, "mP", 16), shadow.light_projection, "mP");
    // The holder's view_projection switches to the light here: (0, 0, 5) followed by (1, 2, 3)
    // gives a shift of (1, 2, 8). SetTransforms builds "mWVP" from this member, so each pass has
    // to set it anew.
    expect_matrix_near(floats_of(shadow.view_projection),
                       shadow.light_view * shadow.light_projection, "view-projection");

    // A second begin closes the open pass first.
    ASSERT_EQ(shadow.BeginCaster(), D3D_OK);
    // One end must be enough after two begins. Had the second begin saved the current surfaces
    // without closing the first pass, this would put back the shadow map instead of the frame's
    // target.
    ASSERT_EQ(shadow.EndCaster(), D3D_OK);
    device()->GetRenderTarget(0, target.out());
    EXPECT_EQ(target.get(), back.get());
    device()->GetDepthStencilSurface(depth.out());
    EXPECT_EQ(depth.get(), frame_depth.get());
    device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(g_D3DApplication->viewport.Y, 20u) << "the device layer's cached viewport";
    // The pass is closed by now, so another end is refused, just as on a holder that never began
    // one.
    EXPECT_EQ(shadow.EndCaster(), E_FAIL);
    // Finish ends the effect that the test began by hand.
    shadow.Finish();
}

TEST_F(ShadowMap, TheReceiverPassMultipliesTheFrameWithTheMapsParameters) {
    CShadowMap& shadow = make_shadow_map(128);
    // A value other than the default 0.01, so that "Bias" is shown to come from the member.
    shadow.bias = 0.02f;
    shadow.light_projection = translation(1.0f, 2.0f, 3.0f);
    shadow.light_view = translation(0.0f, 0.0f, 5.0f);
    ASSERT_EQ(shadow.effect->Begin(), D3D_OK);
    ASSERT_EQ(shadow.BeginReceiver(), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(render_state(D3DRS_ZENABLE), static_cast<std::uint32_t>(D3DZB_TRUE));
    // Source times zero plus frame times source colour: the pass multiplies the frame by what the
    // shader puts out. An output of 0.7 over a frame value of 0.5 leaves 0.35, and an output of 1
    // leaves the frame as it is.
    EXPECT_EQ(render_state(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_ZERO));
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_SRCCOLOR));
    // The map's side in texels, 128 from make_shadow_map above.
    EXPECT_EQ(values(shadow.effect, "TexSize", 1)[0], 128.0f);
    EXPECT_EQ(values(shadow.effect, "Bias", 1)[0], 0.02f);
    // Here the light's matrix carries no world transform yet; SetTransforms puts the drawn
    // object's world in front of it.
    expect_matrix_near(values(shadow.effect, "mLVP", 16),
                       shadow.light_view * shadow.light_projection, "mLVP");
    // The camera's projection and view-projection are used now, unlike in the caster pass, because
    // the receivers are drawn again from the camera over the finished frame.
    expect_matrix_near(values(shadow.effect, "mP", 16), g_D3DApplication->projection, "mP");
    expect_matrix_near(floats_of(shadow.view_projection),
                       g_D3DApplication->view * g_D3DApplication->projection, "view-projection");
    // The shadow texture is bound on its sampler (1, after "SceneTex").
    Ref<gfx::BaseTexture> bound;
    device()->GetTexture(1, bound.out());
    EXPECT_EQ(bound.get(), shadow.texture->texture);
    EXPECT_EQ(shadow.EndReceiver(), D3D_OK);
    shadow.Finish();
}

TEST_F(ShadowMap, FinishPutsBackTheStatesTheFitFoundAndEndsTheEffect) {
    CShadowMap& shadow = make_shadow_map(64);
    shadow.light_direction = D3DXVECTOR3(0.3f, -1.0f, 0.2f);
    shadow.box_min = D3DXVECTOR3(-50.0f, -5.0f, -20.0f);
    shadow.box_max = D3DXVECTOR3(150.0f, 10.0f, 60.0f);
    // The values are picked to clash with what the passes set: the caster turns fog and lighting
    // off and blending and depth writes on, the receiver turns the depth test on and uses its own
    // blend factors. A state that is not put back therefore differs from this table.
    const std::pair<D3DRENDERSTATETYPE, std::uint32_t> before[] = {
        {D3DRS_FOGENABLE, 1},
        {D3DRS_SPECULARENABLE, 1},
        {D3DRS_LIGHTING, 1},
        {D3DRS_DITHERENABLE, 1},
        {D3DRS_ZENABLE, D3DZB_FALSE},
        {D3DRS_ZWRITEENABLE, 0},
        {D3DRS_ALPHATESTENABLE, 1},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR},
        {D3DRS_DESTBLEND, D3DBLEND_ONE},
        {D3DRS_CULLMODE, D3DCULL_NONE}};
    for (const auto& [state, value] : before)
        device()->SetRenderState(state, value);
    // Fit comes after the states are set, because it is the call that saves them for Finish. It
    // also begins the effect, so no Begin is needed before the passes.
    ASSERT_EQ(shadow.Fit(), D3D_OK);
    EXPECT_EQ(D3D_CurrentEffect, shadow.effect.get());
    ASSERT_EQ(shadow.BeginCaster(), D3D_OK);
    ASSERT_EQ(shadow.EndCaster(), D3D_OK);
    ASSERT_EQ(shadow.BeginReceiver(), D3D_OK);
    ASSERT_EQ(shadow.EndReceiver(), D3D_OK);
    // Changes the cull mode outside both passes, as a draw call might. It has to return to
    // D3DCULL_NONE as well, so Finish can't rely on the passes cleaning up after themselves.
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(shadow.Finish(), D3D_OK);
    for (const auto& [state, value] : before)
        EXPECT_EQ(render_state(state), value) << "state " << state;
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
    // The box grew to hold the eye.
    EXPECT_FLOAT_EQ(shadow.box_max.y, 60.0f);
}

TEST_F(ShadowMap, PerDrawTransformsFollowTheWorldAndTheFlags) {
    CShadowMap& shadow = make_shadow_map(64);
    shadow.light_view = translation(0.0f, 0.0f, 5.0f);
    shadow.light_projection = translation(1.0f, 0.0f, 0.0f);
    // View and view-projection are set to matrices that don't belong together, so the results tell
    // which member each parameter was built from.
    shadow.view = translation(0.0f, 3.0f, 0.0f);
    shadow.view_projection = translation(0.0f, 0.0f, 7.0f);
    const D3DXMATRIX world = translation(2.0f, 0.0f, 0.0f);
    device()->SetTransform(D3DTS_WORLD, &world);
    // SetTransforms reads the world from the device. With a world shift of (2, 0, 0), "mLVP"
    // becomes (3, 0, 5) and "mWVP" becomes (2, 0, 7).
    ASSERT_EQ(shadow.SetTransforms(true, true), D3D_OK);
    expect_matrix_near(values(shadow.effect, "mLVP", 16),
                       world * shadow.light_view * shadow.light_projection, "mLVP");
    expect_matrix_near(values(shadow.effect, "mWVP", 16), world * shadow.view_projection, "mWVP");
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    expect_matrix_near(values(shadow.effect, "mTex0", 16), identity, "mTex0 without flags");

    const D3DXMATRIX scroll = translation(0.25f, 0.5f, 0.0f);
    device()->SetTransform(D3DTS_TEXTURE0, &scroll);
    // It is this stage state that makes SetTransforms send the texture matrix; with the flags at
    // their default the parameter was given the identity above.
    device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    const D3DXMATRIX second_world = translation(0.0f, 0.0f, -4.0f);
    // A second world makes a kept "mLVP" tell itself from a recomputed one: the old value shifts
    // by (3, 0, 5), a new one would shift by (1, 0, 1).
    device()->SetTransform(D3DTS_WORLD, &second_world);
    ASSERT_EQ(shadow.SetTransforms(false, false), D3D_OK);
    expect_matrix_near(values(shadow.effect, "mWV", 16), second_world * shadow.view, "mWV");
    expect_matrix_near(values(shadow.effect, "mTex0", 16), scroll, "mTex0 with flags");
    // Without the light flag "mLVP" stays as it was.
    expect_matrix_near(values(shadow.effect, "mLVP", 16),
                       world * shadow.light_view * shadow.light_projection, "mLVP kept");
}

// --- The fit ---------------------------------------------------------------------

shadow_fit_input_t fit_input(const D3DXVECTOR3& eye, const D3DXVECTOR3& at,
                             const D3DXVECTOR3& light) {
    // Builds a camera and a scene box for the pure fit functions, with no device involved. Up is
    // fixed at +y, so eye and target must not lie on one vertical line. The light direction is
    // passed on as given and need not have unit length.
    shadow_fit_input_t in;
    in.eye = eye;
    in.look_at = at;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&in.view, &eye, &at, &up);
    // The view volume ends 100 units from the eye; the tests that need an unseen box place it well
    // beyond that.
    D3DXMatrixPerspectiveFovLH(&in.projection, 0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
    in.light_direction = light;
    in.box_min = D3DXVECTOR3(-40.0f, -1.0f, -40.0f);
    in.box_max = D3DXVECTOR3(40.0f, 20.0f, 40.0f);
    return in;
}

TEST(ShadowFit, AViewAcrossTheLightHasANearDistanceOfTen) {
    // Looking along +x under a light straight down: V . L = 0.
    const shadow_fit_input_t in =
        fit_input(D3DXVECTOR3(-20.0f, 10.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 0.0f),
                  D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    shadow_fit_t fit;
    ASSERT_TRUE(FitLightSpace(in, fit));
    // With view and light at right angles the sine of the angle between them is 1, which leaves
    // the plain near distance of 10 in z_n.
    EXPECT_DOUBLE_EQ(fit.sin_gamma, 1.0);
    EXPECT_DOUBLE_EQ(fit.z_n, 10.0);
    // The near plane of light space perspective shadow maps, z_n + sqrt(z_f * z_n) with z_f = z_n
    // + d, for a sine of 1. With d = 30, for example, it is 10 + sqrt(40 * 10) = 30, and the far
    // plane lies at 60.
    EXPECT_DOUBLE_EQ(fit.n, 10.0 + std::sqrt((10.0 + fit.d) * 10.0));
    EXPECT_DOUBLE_EQ(fit.f, fit.n + fit.d);
    EXPECT_GT(fit.body_points, 0u);
}

TEST(ShadowFit, TheFocusedBodyLiesInsideTheLightsUnitVolume) {
    const shadow_fit_input_t in =
        fit_input(D3DXVECTOR3(-20.0f, 15.0f, -10.0f), D3DXVECTOR3(10.0f, 0.0f, 5.0f),
                  D3DXVECTOR3(0.3f, -1.0f, 0.4f));
    shadow_fit_t fit;
    ASSERT_TRUE(FitLightSpace(in, fit));
    D3DXMATRIX view_projection;
    D3DXMatrixMultiply(&view_projection, &in.view, &in.projection);
    D3DXVECTOR3 light;
    // FocusedBody is given the direction at unit length here, while FitLightSpace took the raw one
    // from the input. Both must arrive at the same body for the next check to hold.
    D3DXVec3Normalize(&light, &in.light_direction);
    const std::vector<D3DXVECTOR3> body =
        FocusedBody(view_projection, in.box_min, in.box_max, light);
    // Equal counts tie this separately computed body to the one the fit was made for, before its
    // points are used to judge the fit.
    ASSERT_EQ(body.size(), fit.body_points);
    // Row vectors are transformed from left to right, so the light's view comes before its
    // projection.
    const D3DXMATRIX to_map = fit.light_view * fit.light_projection;
    for (const D3DXVECTOR3& p : body) {
        D3DXVECTOR3 q;
        // TransformCoord divides by w, which matters because the fitted projection is a
        // perspective one. The result is then measured against Direct3D's volume: x and y from -1
        // to 1, z from 0 to 1, with 0.001 to spare for rounding.
        D3DXVec3TransformCoord(&q, &p, &to_map);
        EXPECT_TRUE(q.x >= -1.001f && q.x <= 1.001f && q.y >= -1.001f && q.y <= 1.001f &&
                    q.z >= -0.001f && q.z <= 1.001f)
            << q.x << ", " << q.y << ", " << q.z;
    }
}

TEST(ShadowFit, TheBodyIsTheViewVolumeCutToTheBoxAndExtendedTowardTheLight) {
    const shadow_fit_input_t in =
        fit_input(D3DXVECTOR3(0.0f, 10.0f, -30.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                  D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    D3DXMATRIX view_projection;
    D3DXMatrixMultiply(&view_projection, &in.view, &in.projection);
    const std::vector<D3DXVECTOR3> body =
        FocusedBody(view_projection, in.box_min, in.box_max, D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    ASSERT_FALSE(body.empty());
    // Corner and edge point alternate: the edge is straight up at the
    // box's top.
    ASSERT_EQ(body.size() % 2, 0u);
    // Steps over pairs: body[i] is a corner of the clipped volume and body[i + 1] the point
    // reached from it by going against the light to the box's top. Under a light straight down a
    // corner at (3, 4, 5) is paired with (3, 20, 5), which keeps casters above the visible part in
    // the body.
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const D3DXVECTOR3& p = body[i];
        EXPECT_TRUE(p.x >= -40.01f && p.x <= 40.01f && p.y >= -1.01f && p.y <= 20.01f &&
                    p.z >= -40.01f && p.z <= 40.01f)
            << p.x << ", " << p.y << ", " << p.z;
        EXPECT_NEAR(body[i + 1].x, p.x, 1e-3f);
        EXPECT_NEAR(body[i + 1].y, 20.0f, 1e-3f);
        EXPECT_NEAR(body[i + 1].z, p.z, 1e-3f);
    }
    // A box the camera does not see gives nothing.
    EXPECT_TRUE(FocusedBody(view_projection, D3DXVECTOR3(500.0f, 0.0f, 500.0f),
                            D3DXVECTOR3(510.0f, 5.0f, 510.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f))
                    .empty());
}

TEST(ShadowFit, NoFitExistsAlongTheLightOrForAnEmptyBody) {
    shadow_fit_t fit;
    // A mark no successful fit is expected to leave. The same struct goes through all three
    // refused calls, so the last check shows that none of them wrote to it.
    fit.z_n = -1.0;
    // Looking along a light that shines the same way: V . L = 1.
    EXPECT_FALSE(
        FitLightSpace(fit_input(D3DXVECTOR3(0.0f, 10.0f, -30.0f), D3DXVECTOR3(0.0f, 10.0f, 0.0f),
                                D3DXVECTOR3(0.0f, 0.0f, 2.0f)),
                      fit));
    shadow_fit_input_t away =
        fit_input(D3DXVECTOR3(0.0f, 10.0f, -30.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                  D3DXVECTOR3(0.3f, -1.0f, 0.0f));
    // The box starts 500 units out in x and z, past the far plane at 100, so clipping the view
    // volume to it leaves no points.
    away.box_min = D3DXVECTOR3(500.0f, 0.0f, 500.0f);
    away.box_max = D3DXVECTOR3(510.0f, 5.0f, 510.0f);
    EXPECT_FALSE(FitLightSpace(away, fit));
    shadow_fit_input_t dark = away;
    dark.light_direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(FitLightSpace(dark, fit));
    EXPECT_EQ(fit.z_n, -1.0) << "left as it was";
}

TEST_F(ShadowMap, AFitAlongTheLightKeepsThePreviousMatrices) {
    CShadowMap& shadow = make_shadow_map(64);
    shadow.box_min = D3DXVECTOR3(-40.0f, -1.0f, -40.0f);
    shadow.box_max = D3DXVECTOR3(40.0f, 20.0f, 40.0f);
    shadow.light_direction = D3DXVECTOR3(0.3f, -1.0f, 0.4f);
    // This fit must succeed, as its matrices are the ones that have to survive the second.
    ASSERT_EQ(shadow.Fit(), D3D_OK);
    // Each Fit is matched by a Finish, since Fit saves the render states and begins the effect.
    shadow.Finish();
    const D3DXMATRIX view = shadow.light_view;
    const D3DXMATRIX projection = shadow.light_projection;
    // Makes sure the first fit did replace the identity the holder starts with; otherwise keeping
    // the matrices would prove nothing.
    EXPECT_FALSE(D3DXMatrixIsIdentity(&projection));

    // The camera looking the way the light shines.
    look_at(D3DXVECTOR3(0.0f, 10.0f, -30.0f), D3DXVECTOR3(0.0f, 10.0f, 0.0f));
    shadow.light_direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    // Still D3D_OK: having no fit for this view is not an error to the caller, who goes on with
    // the light matrices of the last good fit.
    ASSERT_EQ(shadow.Fit(), D3D_OK);
    shadow.Finish();
    // Compared exactly, because the matrices must be left alone and not computed again to nearly
    // the same values.
    EXPECT_EQ(shadow.light_view, view);
    EXPECT_EQ(shadow.light_projection, projection);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite((&shadow.light_projection._11)[i]));
}

// --- The field material effect's holder ----------------------------------------

class FieldShader : public field_render_testing::field_render_test {
protected:
    // The base class comes first, as the textures need the device it sets up. A failed ASSERT in
    // SetUp makes gtest skip the test body.
    void SetUp() override {
        field_render_test::SetUp();
        for (D3DTexture*& t : textures_) {
            ASSERT_EQ(D3D_CreateTexture(4, &t, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), D3D_OK);
        }
    }
    // The textures are released before the base class closes down. The null check covers a SetUp
    // that stopped halfway, and clearing the pointers keeps a second close from releasing them
    // twice.
    void close() override {
        for (D3DTexture*& t : textures_) {
            if (t)
                t->Release();
            t = nullptr;
        }
        field_render_test::close();
    }

    // The device's texture on `sampler`.
    gfx::BaseTexture* bound(std::uint32_t sampler) {
        // The reference taken by GetTexture is given up on return, so the result is good for
        // comparing pointers and must not be used to own the texture.
        Ref<gfx::BaseTexture> texture;
        device()->GetTexture(sampler, texture.out());
        return texture.get();
    }

    // Three different numbers, so that a mix-up shows: 0.25 goes to "WaterWave", 0.5 to
    // "UnderWave" and 0.75 to "HeightScale".
    HRESULT set_all(SFieldShader& shader) {
        return shader.SetParameters(textures_[0], textures_[1], textures_[2], textures_[3],
                                    textures_[4], 0.25f, 0.5f, 0.75f);
    }

    // In the order of SetParameters' arguments, which is also the order of the samplers 0 to 4
    // they end up on.
    D3DTexture* textures_[5] = {};
};

TEST_F(FieldShader, BeginSelectsTheTechniqueOfTheTableAndItsFirstPass) {
    SFieldShader& shader = make_field_shader();
    // The index a new holder starts with, before any Begin.
    EXPECT_EQ(shader.technique, 2);
    for (std::int32_t index = 0; index < FIELD_TECHNIQUE_COUNT; ++index) {
        ASSERT_EQ(shader.Begin(index), D3D_OK) << index;
        EXPECT_EQ(shader.technique, index);
        EXPECT_STREQ(shader.effect->effect->GetCurrentTechnique(), kFieldTechniqueNames[index]);
        EXPECT_EQ(D3D_CurrentEffect, shader.effect.get());
        // Every Begin is paired with an End, which leaves no effect current for the next round.
        EXPECT_EQ(shader.End(), D3D_OK);
        EXPECT_EQ(D3D_CurrentEffect, nullptr);
    }
    EXPECT_EQ(shader.Begin(-1), E_FAIL);
    EXPECT_EQ(shader.Begin(8), E_FAIL);
    // Still the last index the loop used: a refused Begin changes nothing, so the holder keeps
    // naming a technique that was begun.
    EXPECT_EQ(shader.technique, FIELD_TECHNIQUE_COUNT - 1) << "unchanged by a refused index";
}

TEST_F(FieldShader, ATechniqueTheEffectLacksIsRefused) {
    // An effect with a single technique, to show that an index inside the table is still refused
    // when the loaded effect has no technique of that name.
    gfx::ShaderEffect thin;
    thin.techniques = {{"DefaultMap", {{"p0", "void main() {}", "void main() {}", {}}}}};
    gfx::RegisterShaderEffect(u"Thin", thin);
    tree_.Write("shader/Thin.fxo", "// one technique\n");
    SFieldShader shader(*g_D3DApplication);
    EXPECT_EQ(shader.Begin(0), E_FAIL) << "no effect yet";
    shader.effect = effect(u"Thin");
    ASSERT_TRUE(shader.effect);
    EXPECT_EQ(shader.Begin(2), E_FAIL);
    EXPECT_EQ(shader.technique, 2);
    // A refused Begin must not leave the effect current, as no End will follow it.
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
    // The registration is global and outlives this test's objects, so it is taken back here.
    gfx::UnregisterShaderEffect(u"Thin");
}

TEST_F(FieldShader, ThePlainTechniquesSetNoneOfTheExtraParameters) {
    SFieldShader& shader = make_field_shader();
    for (const std::int32_t index : {FIELD_TECHNIQUE_DEFAULT, FIELD_TECHNIQUE_DEFAULT2}) {
        ASSERT_EQ(shader.Begin(index), D3D_OK);
        // Cleared after Begin, so that the textures listed below are only those SetParameters
        // bound.
        recorder_.ClearCalls();
        ASSERT_EQ(set_all(shader), D3D_OK);
        // Only "DecaleTex" (sampler 0) went to the device.
        std::vector<std::uint32_t> samplers;
        for (const gfx::RecordedCall& call : recorder_.Calls("SetTexture"))
            samplers.push_back(call.args[0]);
        EXPECT_EQ(samplers, (std::vector<std::uint32_t>{0})) << index;
        // set_all passed 0.75, 0.25 and 0.5 for these three, so the values read here show that the
        // plain techniques ignored them.
        EXPECT_EQ(values(shader.effect, "HeightScale", 1)[0], 0.03f);
        EXPECT_EQ(values(shader.effect, "WaterWave", 1)[0], 0.06f);
        EXPECT_EQ(values(shader.effect, "UnderWave", 1)[0], 0.02f);
        EXPECT_EQ(values(shader.effect, "ReflectEnable", 1)[0], 0.0f);
        EXPECT_EQ(values(shader.effect, "CubeEnable", 1)[0], 0.0f);
        shader.End();
    }
}

TEST_F(FieldShader, TheOtherTechniquesSetTheirTexturesAndValues) {
    SFieldShader& shader = make_field_shader();
    // The aspect is the second size over the first: 128 / 256 gives the 0.5 expected below.
    shader.sizes[0] = 256;
    shader.sizes[1] = 128;
    ASSERT_EQ(shader.Begin(FIELD_TECHNIQUE_WATER_UNDER), D3D_OK);
    ASSERT_EQ(set_all(shader), D3D_OK);
    for (std::uint32_t sampler = 0; sampler < 5; ++sampler)
        EXPECT_EQ(bound(sampler), textures_[sampler]->texture) << sampler;
    EXPECT_EQ(values(shader.effect, "WaterWave", 1)[0], 0.25f);
    EXPECT_EQ(values(shader.effect, "UnderWave", 1)[0], 0.5f);
    EXPECT_EQ(values(shader.effect, "HeightScale", 1)[0], 0.75f);
    EXPECT_EQ(values(shader.effect, "Aspect", 1)[0], 0.5f);
    EXPECT_EQ(values(shader.effect, "ReflectEnable", 1)[0], 1.0f);
    EXPECT_EQ(values(shader.effect, "CubeEnable", 1)[0], 1.0f);

    // Without a reflection or cube map the wave stays; the switches go off.
    ASSERT_EQ(
        shader.SetParameters(textures_[0], nullptr, nullptr, nullptr, nullptr, 0.9f, 0.9f, 0.1f),
        D3D_OK);
    // The call above passed 0.9 for both waves, yet the earlier values remain: each wave is sent
    // only together with its map. "HeightScale" has no such condition and follows to 0.1.
    EXPECT_EQ(values(shader.effect, "WaterWave", 1)[0], 0.25f);
    EXPECT_EQ(values(shader.effect, "UnderWave", 1)[0], 0.5f);
    EXPECT_EQ(values(shader.effect, "ReflectEnable", 1)[0], 0.0f);
    EXPECT_EQ(values(shader.effect, "HeightScale", 1)[0], 0.1f);
    shader.End();
}

TEST_F(FieldShader, TheAspectOfSizesNotSetYetIsOne) {
    SFieldShader& shader = make_field_shader();
    EXPECT_EQ(shader.ReflectAspect(), 1.0f);
    // With the first size still 0 the quotient would divide by zero, so the aspect stays 1. Once
    // both are set it is 720 / 1280 = 0.5625.
    shader.sizes[1] = 720;
    EXPECT_EQ(shader.ReflectAspect(), 1.0f);
    shader.sizes[0] = 1280;
    EXPECT_EQ(shader.ReflectAspect(), 0.5625f);
    ASSERT_EQ(shader.Begin(FIELD_TECHNIQUE_REFLECT), D3D_OK);
    // Back to unset sizes, to show that the parameter sent to the effect uses the same fallback as
    // the method.
    shader.sizes[0] = shader.sizes[1] = 0;
    ASSERT_EQ(set_all(shader), D3D_OK);
    EXPECT_EQ(values(shader.effect, "Aspect", 1)[0], 1.0f);
    shader.End();
}

TEST_F(FieldShader, TransformsEyeAmbientMaterialAndFogComeFromTheDevice) {
    SFieldShader& shader = make_field_shader();
    const D3DXMATRIX world = translation(0.0f, 0.0f, 4.0f);
    device()->SetTransform(D3DTS_WORLD, &world);
    device()->SetRenderState(D3DRS_LIGHTING, 1);
    // In ARGB order red is 0x33, or 51 / 255 = 0.2, and blue 0x99, or 0.6. The alpha of FF must
    // not come through: the colour's fourth component is expected to be 0.
    device()->SetRenderState(D3DRS_AMBIENT, 0xFF336699u);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 0.75f};
    material.Specular = {0.1f, 0.2f, 0.3f, 1.0f};
    material.Power = 12.0f;
    device()->SetMaterial(&material);
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    // Render states are 32-bit words, so the fog distances travel as the bits of their floats.
    device()->SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(10.0f));
    device()->SetRenderState(D3DRS_FOGEND, std::bit_cast<std::uint32_t>(50.0f));
    ASSERT_EQ(shader.Begin(FIELD_TECHNIQUE_DEFAULT), D3D_OK);
    ASSERT_EQ(set_all(shader), D3D_OK);

    expect_matrix_near(values(shader.effect, "mWV", 16), world * g_D3DApplication->view, "mWV");
    // The eye in object space: the camera's eye less the world's shift.
    const std::vector<float> eye = values(shader.effect, "vEyePos", 4);
    EXPECT_NEAR(eye[0], g_D3DApplication->eye.x, 1e-3f);
    EXPECT_NEAR(eye[1], g_D3DApplication->eye.y, 1e-3f);
    EXPECT_NEAR(eye[2], g_D3DApplication->eye.z - 4.0f, 1e-3f);
    EXPECT_NEAR(eye[3], 1.0f, 1e-5f);
    const std::vector<float> ambient = values(shader.effect, "AmbientColor", 4);
    EXPECT_FLOAT_EQ(ambient[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(ambient[2], 0x99 / 255.0f);
    EXPECT_EQ(ambient[3], 0.0f);
    // The specular colour comes from the device's material, with its alpha of 1 replaced by 0.
    EXPECT_EQ(values(shader.effect, "LightSpecular", 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(values(shader.effect, "Power", 1)[0], 12.0f);
    const std::vector<float> fog = values(shader.effect, "vFog", 4);
    // The two terms of linear fog, end / (end - start) and -1 / (end - start), here 1.25 and
    // -0.025. Their sum 1.25 - 0.025 * z is 1 at the start distance of 10 and 0 at the end
    // distance of 50.
    EXPECT_FLOAT_EQ(fog[0], 50.0f / 40.0f);
    EXPECT_FLOAT_EQ(fog[1], -1.0f / 40.0f);

    // Lighting off: no ambient colour, specular or power.
    device()->SetRenderState(D3DRS_LIGHTING, 0);
    // A fog that starts where it ends stays finite.
    device()->SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(50.0f));
    // Sent again inside the same Begin: the values are read from the device on each SetParameters.
    // Start and end now are both 50, so the fog terms would divide by zero without a guard.
    ASSERT_EQ(set_all(shader), D3D_OK);
    EXPECT_EQ(values(shader.effect, "AmbientColor", 4), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(values(shader.effect, "Power", 1)[0], 0.0f);
    for (const float f : values(shader.effect, "vFog", 4))
        EXPECT_TRUE(std::isfinite(f));
    shader.End();
}

// The words of light `index` in "LightObj".
std::vector<std::uint32_t> light_words(const std::array<std::uint8_t, kLightObjBytes>& bytes,
                                       std::size_t index) {
    // A light takes 26 words of 4 bytes, 104 in all, in the order of D3DLIGHT9: type in word 0,
    // diffuse from 1, position from 13, direction from 16, range in 19, attenuation in 21 to 23,
    // theta and phi last.
    std::vector<std::uint32_t> words(26);
    // Copied rather than cast, as a byte array promises no alignment for words. The words stay raw
    // because the type is an integer and the others are floats.
    std::memcpy(words.data(), bytes.data() + index * 104, 104);
    return words;
}

// Reinterprets the bits without converting the number: 0x3F800000 becomes 1.0.
float word_float(std::uint32_t word) {
    return std::bit_cast<float>(word);
}

TEST_F(FieldShader, LightsGoInObjectSpaceAndBeyondTheLimitAsDisabled) {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    // Of length 2, so that the unit direction expected in the result can only come from
    // normalising.
    sun.Direction = {0.0f, -2.0f, 0.0f};
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    lamp.Position = {5.0f, 1.0f, 0.0f};
    lamp.Direction = {1.0f, 0.0f, 0.0f};
    lamp.Range = 30.0f;
    lamp.Attenuation1 = 0.5f;
    D3DLIGHT9 spot = lamp;
    spot.Type = D3DLIGHT_SPOT;
    for (std::uint32_t i = 0; i < 4; ++i) {
        device()->SetLight(i, i == 0 ? &sun : i == 1 ? &lamp : &spot);
        device()->LightEnable(i, 1);
    }
    // Light 2 keeps its spot description but is switched off, unlike lights 4 to 7, which were
    // never set. Both kinds must give the same disabled record.
    device()->LightEnable(2, 0);
    const D3DXMATRIX world = translation(1.0f, 0.0f, 0.0f);

    const auto lit = tavrin::field::LightObjects(*device(), world, 4, true);
    std::vector<std::uint32_t> w = light_words(lit, 0);
    // 3 is D3DLIGHT_DIRECTIONAL; the point light below is 1 and the spot 2.
    EXPECT_EQ(w[0], 3u);
    EXPECT_FLOAT_EQ(word_float(w[17]), -1.0f) << "the direction at unit length";
    EXPECT_EQ(word_float(w[21]), 1.0f);
    EXPECT_EQ(word_float(w[24]), 1.0f) << "theta: lit";
    EXPECT_EQ(word_float(w[25]), 0.0f);
    w = light_words(lit, 1);
    EXPECT_EQ(w[0], 1u);
    // The world shifts by 1 in x, so the lamp at x = 5 stands at x = 4 in object space.
    EXPECT_FLOAT_EQ(word_float(w[13]), 4.0f) << "the position less the world's shift";
    EXPECT_EQ(word_float(w[16]), 0.0f) << "a point light has no direction";
    // The range word is sent as 1, not as the 30 set on the light.
    EXPECT_EQ(word_float(w[19]), 1.0f);
    EXPECT_EQ(word_float(w[22]), 0.5f);
    // Light 2 is off, light 3 a spot with plain attenuation, 4 to 7 unset.
    const std::vector<std::uint32_t> disabled = light_words(lit, 2);
    // No real light type but the largest positive integer, which marks the slot as unused. Its
    // constant attenuation is 1 and the other words checked here are 0.
    EXPECT_EQ(disabled[0], 0x7FFFFFFFu);
    EXPECT_EQ(word_float(disabled[21]), 1.0f);
    for (std::size_t k : {1, 5, 9, 13, 16, 19, 22, 23, 24, 25})
        EXPECT_EQ(disabled[k], 0u) << k;
    w = light_words(lit, 3);
    EXPECT_EQ(w[0], 2u);
    EXPECT_EQ(word_float(w[21]), 1.0f);
    // The spot was copied from the lamp with a linear attenuation of 0.5, which is dropped for a
    // spot and replaced by a constant 1.
    EXPECT_EQ(word_float(w[22]), 0.0f);
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_EQ(light_words(lit, i), disabled) << i;

    // An enabled light at the limit is sent disabled.
    const auto limited = tavrin::field::LightObjects(*device(), world, 1, true);
    // With a limit of 1 only light 0 passes. Light 1 is enabled on the device and still gets the
    // disabled record.
    EXPECT_EQ(light_words(limited, 0)[0], 3u);
    EXPECT_EQ(light_words(limited, 1), disabled);

    // Lighting off: white diffuse, no specular or ambient, theta/phi (0, 1).
    const auto unlit = tavrin::field::LightObjects(*device(), world, 4, false);
    w = light_words(unlit, 0);
    // The sun's diffuse is 0.5, so a 1 here shows that the light's own colour is replaced when
    // lighting is off.
    EXPECT_EQ(word_float(w[1]), 1.0f);
    EXPECT_EQ(word_float(w[4]), 1.0f);
    EXPECT_EQ(word_float(w[24]), 0.0f);
    EXPECT_EQ(word_float(w[25]), 1.0f);
}

TEST_F(FieldShader, TheHolderSendsTheLightsWithTheAdaptersLimit) {
    SFieldShader& shader = make_field_shader();
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Direction = {0.0f, -1.0f, 0.0f};
    device()->SetLight(0, &sun);
    device()->SetLight(1, &sun);
    device()->LightEnable(0, 1);
    device()->LightEnable(1, 1);
    // The holder takes its limit from the application's caps, so lowering it to 1 cuts off the
    // second enabled light.
    g_D3DApplication->caps.MaxActiveLights = 1;
    ASSERT_EQ(shader.Begin(FIELD_TECHNIQUE_NORMAL), D3D_OK);
    ASSERT_EQ(set_all(shader), D3D_OK);
    // 52 values are two lights of 26. GetFloatArray converts integer members to floats, so the
    // type reads as 3.0 here, unlike the raw words in the test above, and light 1's type is at
    // index 26.
    std::vector<float> words = values(shader.effect, "LightObj", 52);
    EXPECT_EQ(words[0], 3.0f);
    EXPECT_EQ(words[26], static_cast<float>(0x7FFFFFFF)) << "light 1 is past the limit";
    shader.End();
}

}  // namespace shadow_map
