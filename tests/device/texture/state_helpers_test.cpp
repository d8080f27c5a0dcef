// The graphics state helpers on the recording back end: guards, blend
// blocks, the 2D, 3D and inverted-texture scopes, file textures, strided
// copies, the shared scene values and the render containers.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/common/shell_values.h"
#include "device/gfx/copy_strided.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/owner_fixture.h"
#include "device/render_container.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/graphic_state.h"
#include "support/image_fixtures.h"

namespace {

using namespace tavrin::graphic;
using device_testing::OwnerTest;

// Fixture for the tests that need a device. MakeOwnerWithDevice sets up the application, and
// device_ is then the same object the helpers reach through g_D3DApplication, so a state set here
// directly is one the helpers will read. The inherited recorder_ logs device calls by name and can
// make chosen ones fail; FailCall's last two numbers are how many matching calls to let through
// first and how many to fail after that.
class StateHelpers : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        device_ = g_D3DApplication->device;
    }

    // Reads one state back from the device. The value starts at 0, so a failed read reports itself
    // through EXPECT_EQ and still returns something defined. The read is itself a device call, so
    // a failure armed under the same name would hit it too.
    std::uint32_t Render(D3DRENDERSTATETYPE state) {
        std::uint32_t value = 0;
        EXPECT_EQ(device_->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    std::uint32_t Sampler(std::uint32_t sampler, D3DSAMPLERSTATETYPE type) {
        std::uint32_t value = 0;
        EXPECT_EQ(device_->GetSamplerState(sampler, type, &value), D3D_OK);
        return value;
    }
    std::uint32_t Stage(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type) {
        std::uint32_t value = 0;
        EXPECT_EQ(device_->GetTextureStageState(stage, type, &value), D3D_OK);
        return value;
    }

    // Borrowed from the application without taking a reference, so it is not to be released here,
    // nor relied on once a test has deleted the application.
    gfx::Device* device_ = nullptr;
};

// --- Guards ------------------------------------------------------------------

TEST_F(StateHelpers, AGuardSetsAndPutsBackItsState) {
    // ALWAYS is neither the guard's LESS nor Direct3D's default LESSEQUAL, so the last check fails
    // both for a guard that restores nothing and for one that restores the default.
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    {
        render_state_guard_t guard(D3DRS_ZFUNC, D3DCMP_LESS);
        EXPECT_TRUE(guard.ok());
        EXPECT_EQ(Render(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_LESS));
    }
    EXPECT_EQ(Render(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_ALWAYS));
}

TEST_F(StateHelpers, AStateWhoseReadFailsIsNeitherSetNorRestored) {
    // With 0 let through and 1 failing, the first read of each kind fails, which is the read a
    // guard makes to save the old value. Without that value it could not undo its change, so it
    // must leave the state alone.
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL, 0, 1);
    recorder_.FailCall("GetSamplerState", D3DERR_INVALIDCALL, 0, 1);
    recorder_.FailCall("GetFVF", D3DERR_INVALIDCALL, 0, 1);
    {
        render_state_guard_t render(D3DRS_ZFUNC, D3DCMP_LESS);
        sampler_state_guard_t sampler(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        fvf_guard_t fvf(D3DFVF_XYZ);
        EXPECT_FALSE(render.ok());
        EXPECT_FALSE(sampler.ok());
        EXPECT_FALSE(fvf.ok());
    }
    // Checked after the block has closed, so that calls made by the destructors count as well as
    // those made by the constructors.
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
    EXPECT_TRUE(recorder_.Calls("SetSamplerState").empty());
    EXPECT_TRUE(recorder_.Calls("SetFVF").empty());
}

TEST_F(StateHelpers, WithoutADeviceGuardsDoNothing) {
    // With the application gone there is no device to reach: the guard reports failure, and the
    // free setter returns E_FAIL instead of passing a call on.
    delete g_D3DApplication;
    render_state_guard_t guard(D3DRS_ZFUNC, D3DCMP_LESS);
    EXPECT_FALSE(guard.ok());
    EXPECT_EQ(set_render_state(D3DRS_ZFUNC, 1), E_FAIL);
}

TEST_F(StateHelpers, StreamIndexAndTextureGuardsUnbindAndRebindTheSameObjects) {
    gfx::VertexBuffer* vertices = nullptr;
    gfx::IndexBuffer* indices = nullptr;
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, &vertices), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices),
              D3D_OK);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    // Offset 8 and stride 20 are both nonzero, so a guard that rebinds the buffer but forgets
    // where its data starts or how far apart the vertices lie is caught below.
    device_->SetStreamSource(0, vertices, 8, 20);
    device_->SetIndices(indices);
    device_->SetTexture(1, texture);
    {
        // Built without a value to set, the three guards save the current binding and leave the
        // slot empty until the block ends.
        stream_guard_t stream;
        index_guard_t index;
        texture_guard_t stage(1);
        gfx::VertexBuffer* bound = nullptr;
        std::uint32_t offset = 1;
        std::uint32_t stride = 1;
        device_->GetStreamSource(0, &bound, &offset, &stride);
        EXPECT_EQ(bound, nullptr);
        gfx::BaseTexture* t = nullptr;
        device_->GetTexture(1, &t);
        EXPECT_EQ(t, nullptr);
    }
    gfx::VertexBuffer* bound = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
    // The Get calls for bound objects hand out a reference with the pointer. The loop further down
    // gives these three back, or the final counts could not reach zero.
    device_->GetStreamSource(0, &bound, &offset, &stride);
    EXPECT_EQ(bound, vertices);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(stride, 20u);
    gfx::IndexBuffer* bound_indices = nullptr;
    device_->GetIndices(&bound_indices);
    EXPECT_EQ(bound_indices, indices);
    gfx::BaseTexture* t = nullptr;
    device_->GetTexture(1, &t);
    EXPECT_EQ(t, texture);
    for (gfx::Unknown* object :
         {static_cast<gfx::Unknown*>(bound), static_cast<gfx::Unknown*>(bound_indices),
          static_cast<gfx::Unknown*>(t)})
        object->Release();
    // Emptying the slots first makes the device drop its own references, leaving just the one each
    // object was created with.
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    device_->SetTexture(1, nullptr);
    // The guards left no references behind: these are the last ones.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(StateHelpers, FilterGuardSetsBothFiltersOfSamplerZero) {
    {
        filter_guard_t guard(D3DTEXF_LINEAR);
        EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    }
    // Nothing set the filter before the guard, so what comes back is POINT, the Direct3D default.
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_POINT));
}

TEST_F(StateHelpers, FilterGuardSavesTheMagnifyingFilterFirstAndRestoresItLast) {
    // Drops the calls made while the fixture was set up, so the log holds the guard's own calls
    // alone.
    recorder_.ClearCalls();
    { filter_guard_t guard(D3DTEXF_LINEAR); }
    std::vector<std::string> order;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        // The second argument of both calls is the sampler state's type, which tells the
        // magnifying filter from the minifying one.
        if (call.name == "GetSamplerState" || call.name == "SetSamplerState")
            order.push_back(call.name + (call.args.at(1) == D3DSAMP_MAGFILTER ? " mag" : " min"));
    }
    // Each filter is read just before it is written, and the undo runs backwards: saved mag then
    // min, restored min then mag.
    const std::vector<std::string> expected = {"GetSamplerState mag", "SetSamplerState mag",
                                               "GetSamplerState min", "SetSamplerState min",
                                               "SetSamplerState min", "SetSamplerState mag"};
    EXPECT_EQ(order, expected);
    // A filter that could not be read is not restored.
    recorder_.ClearCalls();
    // Matches reads whose first argument is sampler 0, lets one through and fails the next. The
    // first read is the magnifying filter's, so the one that fails is the minifying filter's.
    recorder_.FailCallWith("GetSamplerState", 0u, D3DERR_INVALIDCALL, 1, 1);
    { filter_guard_t guard(D3DTEXF_LINEAR); }
    // Counts writes of the minifying filter over the guard's whole life. Zero means it was neither
    // set on the way in nor put back on the way out.
    std::int32_t min_sets = 0;
    for (const gfx::RecordedCall& call : recorder_.Calls("SetSamplerState"))
        min_sets += call.args.at(1) == D3DSAMP_MINFILTER ? 1 : 0;
    EXPECT_EQ(min_sets, 0);
    recorder_.ClearFailures();
}

// --- Blend blocks ------------------------------------------------------------

TEST_F(StateHelpers, CapturingTheDefaultBlendGivesSharedPresetOne) {
    ASSERT_EQ(default_blend()->apply(), D3D_OK);
    const raw_blend_ex_ptr captured = capture_blend();
    ASSERT_NE(captured, nullptr);
    // These compare pointers, not contents. Capture finds a preset whose states match the device
    // and returns that shared block, so the result is entry 1 and not the default block that was
    // applied.
    EXPECT_EQ(captured, raw_blend_ex_presets()[1]);
    EXPECT_NE(captured, default_blend());
    EXPECT_EQ(captured->id, 1);
}

TEST_F(StateHelpers, EveryExtendedPresetButZeroIsRecognisedAfterItIsApplied) {
    // Getting the same pointer back for 1 to 5 also shows that no two of these presets read back
    // alike: with a duplicate, the search would return one entry for both.
    for (int id = 1; id < 6; ++id) {
        ASSERT_EQ(raw_blend_ex_presets()[id]->apply(), D3D_OK);
        EXPECT_EQ(capture_blend(), raw_blend_ex_presets()[id]) << "preset " << id;
    }
    // Preset 0 holds preset 1's states, so it captures as preset 1.
    raw_blend_ex_presets()[0]->apply();
    EXPECT_EQ(capture_blend()->id, 1);
}

TEST_F(StateHelpers, AnUnknownBlendIsANewBlockAndAFailedReadIsNone) {
    default_blend()->apply();
    // One changed state is enough to match no preset. The capture then builds a block of its own,
    // marked with id -1, that still carries the states as read.
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR);
    const raw_blend_ex_ptr captured = capture_blend();
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->id, -1);
    EXPECT_EQ(captured->destination, D3DBLEND_DESTCOLOR);
    // Three stage reads succeed and the fourth fails, so the capture breaks off midway. It must
    // return null rather than a half-filled block, which would put wrong states back if applied
    // later.
    recorder_.FailCall("GetTextureStageState", D3DERR_INVALIDCALL, 3, 1);
    EXPECT_EQ(capture_blend(), nullptr);
}

TEST_F(StateHelpers, RawCaptureTakesTheFirstPresetInTableOrder) {
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    EXPECT_EQ(capture_raw_blend(), raw_blend_presets()[0]);
    // Source times zero plus destination times source colour multiplies the two: a source of 0.5
    // over 0.8 gives 0.4. This is entry 5 of the raw table.
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    EXPECT_EQ(capture_raw_blend(), raw_blend_presets()[5]);
    // The factors stay as they were and just the operation changes, so the id of -1 shows that the
    // operation takes part in the match.
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    EXPECT_EQ(capture_raw_blend()->id, -1);
}

TEST_F(StateHelpers, BlendGuardAppliesItsBlockAndPutsTheCapturedOneBack) {
    default_blend()->apply();
    {
        blend_guard_t guard(raw_blend_ex_presets()[5]);
        EXPECT_TRUE(guard.ok());
        // Preset 5 is used because it turns on separate alpha blending and a second texture stage,
        // so both a render state and a stage state show that the whole block was applied.
        EXPECT_EQ(Render(D3DRS_SEPARATEALPHABLENDENABLE), 1u);
        EXPECT_EQ(Stage(1, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_BLENDCURRENTALPHA));
    }
    // The guard put back the block it captured, which holds the default's states; capturing again
    // therefore finds preset 1, as it would have before the guard.
    EXPECT_EQ(capture_blend(), raw_blend_ex_presets()[1]);
}

TEST_F(StateHelpers, BlendGuardWhoseCaptureFailsAppliesNothing) {
    // The very first read of the capture fails. With no block to return to, the guard must not
    // apply its own, since nothing could undo it.
    recorder_.FailCall("GetRenderState", D3DERR_INVALIDCALL, 0, 1);
    {
        blend_guard_t guard(raw_blend_ex_presets()[2]);
        EXPECT_FALSE(guard.ok());
    }
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
}

// --- Drawing scopes ----------------------------------------------------------

TEST(StateFilters, DisplayScaleOfExactlyOneFiltersByPoint) {
    EXPECT_EQ(texture_filter_for_scale(1.0f), D3DTEXF_POINT);
    EXPECT_EQ(texture_filter_for_scale(1.5f), D3DTEXF_LINEAR);
    // The nearest float to this literal is about 0.99999988, two steps below 1.0f, so it does not
    // round to one. LINEAR here shows that the test for one is exact, with no tolerance.
    EXPECT_EQ(texture_filter_for_scale(0.9999999f), D3DTEXF_LINEAR);
}

TEST(StateFilters, FilterSettingsGiveFiltersAndAnisotropy) {
    EXPECT_EQ(filter_from_setting(0).filter, D3DTEXF_POINT);
    EXPECT_EQ(filter_from_setting(1).filter, D3DTEXF_LINEAR);
    // From setting 2 on, the anisotropy is 1 shifted left by the setting less one: 2 gives 2, 3
    // gives 4 and 5 gives 16.
    EXPECT_EQ(filter_from_setting(2).max_anisotropy, 2u);
    EXPECT_EQ(filter_from_setting(3).filter, D3DTEXF_ANISOTROPIC);
    EXPECT_EQ(filter_from_setting(3).max_anisotropy, 4u);
    EXPECT_EQ(filter_from_setting(5).max_anisotropy, 16u);
    // By the same rule 40 would shift by 39, which a 32-bit value cannot do. The shift is held at
    // 31, the top bit.
    EXPECT_EQ(filter_from_setting(40).max_anisotropy, 1u << 31);
}

TEST_F(StateHelpers, TwoDimensionalStateSetsWhatScreenDrawingNeedsAndRestoresAll) {
    // The four starting values differ from what the scope sets, so a state that was not changed
    // shows inside the block and one that was not restored shows after it.
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device_->SetFVF(D3DFVF_XYZ);
    {
        auto_2d_state_t state;
        std::uint32_t fvf = 0;
        device_->GetFVF(&fvf);
        // XYZRHW marks positions as already in screen coordinates, so the device does not
        // transform them.
        EXPECT_EQ(fvf, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(Render(D3DRS_ZENABLE), 0u);
        EXPECT_EQ(Render(D3DRS_ALPHAFUNC), static_cast<std::uint32_t>(D3DCMP_GREATER));
        EXPECT_EQ(Render(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
        // The two samplers are set differently: sampler 0 takes the shared default filter and
        // clamps at the edges, while sampler 1 filters by point and wraps.
        EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER),
                  static_cast<std::uint32_t>(default_texture_filter()));
        EXPECT_EQ(Sampler(1, D3DSAMP_MAGFILTER), static_cast<std::uint32_t>(D3DTEXF_POINT));
        EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_CLAMP));
        EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_WRAP));
    }
    std::uint32_t fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, D3DFVF_XYZ);
    EXPECT_EQ(Render(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), static_cast<std::uint32_t>(D3DTADDRESS_MIRROR));
}

TEST_F(StateHelpers, TwoDimensionalStateUndoesItsChangesInReverseOrder) {
    {
        auto_2d_state_t state;
        // Cleared while the scope is still open, so what the log holds after the block is what the
        // destructor did.
        recorder_.ClearCalls();
    }
    const std::vector<std::string> texts = recorder_.CallTexts();
    // Stops the test here if the log is too short, because front() and back() on an empty vector
    // are undefined.
    ASSERT_GE(texts.size(), 4u);
    // The blend block goes back first and the vertex format last.
    EXPECT_EQ(texts.front(), "SetRenderState(206, 0)");
    // This test set no vertex format before the scope, so the value put back is 0.
    EXPECT_EQ(texts.back(), "SetFVF(0)");
}

TEST_F(StateHelpers, ThreeDimensionalStateTakesItsFiltersFromTheSettings) {
    // The two settings are globals that outlive this test, so their values are kept and written
    // back after the scope has closed.
    const std::int32_t saved_min = TextureFilterMin;
    const std::int32_t saved_mag = TextureFilterMag;
    // Set before the scope is built, because it picks its filters from them. By
    // filter_from_setting, 3 means anisotropic filtering with a limit of 4 and 1 means linear,
    // hence the different minifying and magnifying filters below.
    TextureFilterMin = 3;
    TextureFilterMag = 1;
    {
        auto_3d_state_t state;
        EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_ANISOTROPIC));
        EXPECT_EQ(Sampler(0, D3DSAMP_MAGFILTER), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
        EXPECT_EQ(Sampler(0, D3DSAMP_MAXANISOTROPY), 4u);
        EXPECT_EQ(Sampler(1, D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_POINT));
        EXPECT_EQ(Render(D3DRS_LIGHTING), 1u);
        EXPECT_EQ(Render(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_LESSEQUAL));
        // Saved without change: the ambient colour is only put back later.
        for (const gfx::RecordedCall& c : recorder_.Calls("SetRenderState"))
            EXPECT_NE(c.args[0], static_cast<std::uint32_t>(D3DRS_AMBIENT));
    }
    TextureFilterMin = saved_min;
    TextureFilterMag = saved_mag;
    EXPECT_EQ(Sampler(0, D3DSAMP_MINFILTER), static_cast<std::uint32_t>(D3DTEXF_POINT));
    EXPECT_EQ(Sampler(0, D3DSAMP_MAXANISOTROPY), 1u);
}

TEST_F(StateHelpers, InvertedTexturesHoldShadersOffAndRestoreTheStages) {
    // The checks below compare with fixed values, so the test goes no further unless the global
    // starts at 1.
    ASSERT_EQ(ShaderPermission, 1);
    {
        auto_invert_texture01_t invert;
        EXPECT_EQ(ShaderPermission, 0);
        // Subtract takes the second argument from the first, and the first is the stage's
        // constant. With a constant of 1.0, an input of 0.25 comes out as 0.75, which inverts it.
        EXPECT_EQ(Stage(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_SUBTRACT));
        EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_CONSTANT);
        EXPECT_EQ(Stage(1, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
    }
    EXPECT_EQ(ShaderPermission, 1);
    // Modulate on stage 0 and disable on stage 1 are Direct3D's defaults, which were in force
    // before the scope.
    EXPECT_EQ(Stage(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
    EXPECT_EQ(Stage(1, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_DISABLE));
}

TEST_F(StateHelpers, LightsAreCopiedBeforeTheyAreWritten) {
    std::shared_ptr<D3DLIGHT9> holder = default_light();
    // The holder shares its light with the default, so asking to write first swaps in a private
    // copy. The writes below then cannot reach others who hold the default light.
    D3DLIGHT9* writable = writable_light(holder);
    EXPECT_NE(writable, default_light().get());
    writable->Type = D3DLIGHT_POINT;
    EXPECT_EQ(default_light()->Type, 0u);
    // With no other owner left, the same pointer comes back: no second copy is made, and a pointer
    // taken earlier stays good.
    EXPECT_EQ(writable_light(holder), writable);  // the only owner now
    // An empty holder is allowed too: it is given a light to write to, with its range at zero.
    std::shared_ptr<D3DLIGHT9> empty;
    EXPECT_EQ(writable_light(empty)->Range, 0.0f);

    // The default light is all zero, which the device refuses as a light;
    // the slot keeps that the set failed.
    light_slot_t slot;
    EXPECT_FALSE(slot.set_ok);
    EXPECT_EQ(slot.index, 0u);
    // The slot holds its own copy from the start, so changing its light leaves the shared default
    // as it was.
    EXPECT_NE(slot.light.get(), default_light().get());
    const gfx::RecordedCall set = recorder_.Calls("SetLight").back();
    EXPECT_EQ(set.Text(), "SetLight(0, 0)");
    EXPECT_EQ(set.result, D3DERR_INVALIDCALL);
}

// --- File textures -------------------------------------------------------------

TEST_F(StateHelpers, AMissingFileTextureIsTriedOnceAndBindsNothing) {
    file_texture_t texture(
        tavrin::basic_string_t<char16_t>((dir_.path() / "gone.png").u16string()));
    texture_guard_t stage(0);
    // A file that cannot be loaded is not an error for the caller: the set succeeds with no
    // texture bound. The state of -1 remembers the failure, and the second set below relies on it.
    ASSERT_EQ(stage.set(&texture), D3D_OK);
    EXPECT_EQ(texture.state(), -1);
    // Counted after the first attempt has written its lines, so growth during the second set would
    // mean the file was tried again.
    const std::size_t lines = LogLines().size();
    ASSERT_EQ(stage.set(&texture), D3D_OK);
    EXPECT_EQ(LogLines().size(), lines);  // no second attempt, no second line
    for (const gfx::RecordedCall& c : recorder_.Calls("SetTexture"))
        EXPECT_EQ(c.Text(), "SetTexture(0, 0)");
}

TEST_F(StateHelpers, AFileTextureLoadsOnFirstUseWithItsMipLevels) {
    const image_testing::Bytes png = image_testing::PngBytes(image_testing::Pattern(8, 8), true);
    const std::u16string path =
        dir_.write("icon.png", std::string(png.begin(), png.end())).u16string();
    file_texture_t texture(tavrin::basic_string_t<char16_t>(path), 0);
    // Building the object reads nothing. The state stays 0 and there is no device texture until
    // something first binds it or asks for it to be loaded.
    EXPECT_EQ(texture.state(), 0);
    EXPECT_EQ(texture.device_texture(), nullptr);
    {
        texture_guard_t stage(0);
        ASSERT_EQ(stage.set(&texture), D3D_OK);
        // The second number is nonzero once a real texture is bound; the missing file of the test
        // above gives 0 there.
        EXPECT_EQ(recorder_.Calls("SetTexture").back().Text(), "SetTexture(0, 1)");
    }
    // Checked after the guard has gone: taking the texture off the stage does not unload it, so a
    // later use finds it ready.
    EXPECT_EQ(texture.state(), 1);
    ASSERT_NE(texture.device_texture(), nullptr);
    // "MipMap" on: the texture's own count (0, a full chain) was used, and
    // the global count is back at its start value.
    EXPECT_EQ(texture.device_texture()->GetLevelCount(), 4u);
    EXPECT_EQ(D3D_TextureMipLevels, 1);
}

TEST_F(StateHelpers, WithMipMapOffFileTexturesGetOneLevel) {
    const image_testing::Bytes png = image_testing::PngBytes(image_testing::Pattern(8, 8), true);
    const std::u16string path =
        dir_.write("flat.png", std::string(png.begin(), png.end())).u16string();
    const std::int32_t saved = MipMap;
    // Held at 0 across both construction and loading, then put back before the assertions, since a
    // failed ASSERT leaves the test at once and would carry the setting into other tests.
    MipMap = 0;
    file_texture_t texture(tavrin::basic_string_t<char16_t>(path), 0);
    texture.ensure_loaded();
    MipMap = saved;
    ASSERT_NE(texture.device_texture(), nullptr);
    // The texture asked for a full chain, as in the test above, but the global switch overrides
    // its own count.
    EXPECT_EQ(texture.device_texture()->GetLevelCount(), 1u);
}

// --- Strided copies ----------------------------------------------------------

struct StridedCase {
    const char* what;
    // The strides are the steps from one record to the next on each side, in bytes; size is how
    // much of a record is meant.
    std::size_t destination_stride, source_stride, size;
    std::vector<std::uint8_t> expected;  // destination after copying two records
};

// Per record, the bytes copied are the least of size and the two strides, and zeroes then follow
// up to the lesser of size and the destination stride. With strides 4 and 2 and size 4, two bytes
// are copied and two zeroed. With strides 5 and 4 and size 3, three are copied and the last two
// bytes of each destination record stay untouched.
TEST(CopyStrided, CopiesWhatBothStridesHoldAndZeroesTheRest) {
    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const StridedCase cases[] = {
        {"same strides", 4, 4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
        {"narrower source", 4, 2, 4, {1, 2, 0, 0, 3, 4, 0, 0, 9, 9}},
        {"wider source", 2, 4, 4, {1, 2, 5, 6, 9, 9, 9, 9, 9, 9}},
        {"record smaller than both", 5, 4, 3, {1, 2, 3, 9, 9, 5, 6, 7, 9, 9}},
    };
    for (const StridedCase& c : cases) {
        // The nines mark bytes that must not be written. Ten bytes hold two records at the widest
        // stride, 5, and leave a tail in the other cases.
        std::vector<std::uint8_t> destination(10, 9);
        copy_strided(destination.data(), source, 2, c.destination_stride, c.source_stride, c.size);
        EXPECT_EQ(destination, c.expected) << c.what;
    }
    std::vector<std::uint8_t> untouched(10, 9);
    // A count of zero writes nothing, not even zeroes.
    copy_strided(untouched.data(), source, 0, 4, 4, 4);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(10, 9));
}

// --- Scene values --------------------------------------------------------------

TEST(SceneValues, DefaultViewLooksAtTheOriginFromAboveAndBehind) {
    const D3DXVECTOR3 eye = camera_eye(*default_camera());
    EXPECT_NEAR(eye.x, 0.0f, 1e-3);
    EXPECT_NEAR(eye.y, 100.0f, 1e-3);
    EXPECT_NEAR(eye.z, -100.0f, 1e-3);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 seen;
    // Taking the origin into view space shows where the camera looks. Zero x and y put it at the
    // centre of the view, and a positive z puts it ahead, as left-handed views have it. The
    // distance from (0, 100, -100) is the root of 100² + 100², about 141.42.
    D3DXVec3TransformCoord(&seen, &origin, default_view().get());
    EXPECT_NEAR(seen.x, 0.0f, 1e-3);
    EXPECT_NEAR(seen.y, 0.0f, 1e-3);
    EXPECT_NEAR(seen.z, 100.0f * std::numbers::sqrt2_v<float>, 1e-2);
}

TEST(SceneValues, DefaultProjectionIsAQuarterPiPerspectiveWithUnitW) {
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, std::numbers::pi_v<float> / 4, 1.0f, 1.0f, 2000.0f);
    // With _34 at 1, the w that comes out is the depth in view space. A point at the far plane, z
    // 2000, gets w 2000 and so a depth of exactly 1 after the division.
    EXPECT_EQ(default_projection()->_34, 1.0f);
    EXPECT_EQ(*default_projection(), expected);
}

TEST(SceneValues, MakingTheDefaultViewAgainReplacesTheSharedMatrix) {
    // This copy keeps the old matrix alive, so the new one cannot land at the same address and the
    // pointer comparison means something. The values must still agree.
    const auto before = default_view();
    make_default_view();
    EXPECT_NE(default_view(), before);
    EXPECT_EQ(*default_view(), *before);
}

TEST(SceneValues, CamerasAreCopiedBeforeTheyAreWritten) {
    std::shared_ptr<raw_camera_t> holder = default_camera();
    raw_camera_t* camera = writable_camera(holder);
    EXPECT_NE(camera, default_camera().get());
    // Written to the private copy; the shared default must not show it.
    camera->distance = 5;
    EXPECT_NE(default_camera()->distance, 5.0f);
    // Both calls return the same shared object, not merely equal matrices.
    EXPECT_EQ(identity_matrix(), identity_matrix());
    EXPECT_TRUE(D3DXMatrixIsIdentity(identity_matrix().get()));
}

TEST_F(StateHelpers, DefaultViewportIsTheBackBufferWhenFirstAsked) {
    const auto viewport = default_viewport();
    EXPECT_EQ(viewport->Width, 1280u);
    EXPECT_EQ(viewport->Height, 720u);
    EXPECT_EQ(viewport->MaxZ, 1.0f);
    // Asking again returns the same object, so holders can tell an unchanged viewport by its
    // pointer.
    EXPECT_EQ(default_viewport(), viewport);
}

// --- Render containers -----------------------------------------------------------

struct Node : tavrin::render::node_t {
    // A node that writes its name and the pass's layer to a log shared by the nodes of a test, so
    // one list shows the order in which they were rendered. The log is borrowed and must outlive
    // the node.
    Node(std::vector<std::string>* log, std::string name, float order)
        : node_t(order), log(log), name(std::move(name)) {}
    void render(const tavrin::render::context_t& pass) override {
        // Logged before the hook runs, so entries from a walk that the hook starts come after this
        // node's own.
        log->push_back(name + std::to_string(pass.layer));
        if (on_render)
            on_render();
    }
    std::vector<std::string>* log;
    std::string name;
    // Empty unless a test sets it. It runs in the middle of a walk, which lets a test change or
    // walk the container from there.
    std::function<void()> on_render;
};

TEST(RenderContainers, LargerOrderRendersFirstAndEqualOrdersKeepTheirPlace) {
    std::vector<std::string> log;
    tavrin::render::container_t container;
    auto a = std::make_shared<Node>(&log, "a", 1.0f);
    auto b = std::make_shared<Node>(&log, "b", 3.0f);
    auto c = std::make_shared<Node>(&log, "c", 1.0f);
    // NaN compares false with every number, so sorting by a bare comparison would have no
    // consistent order. The container has to place such a node itself, and it goes last.
    auto d = std::make_shared<Node>(&log, "d", NAN);
    for (const auto& n : {a, d, b, c})
        container.push_back(n);
    // The second field of the context is the layer, which is the 7 after each name. Nodes a and c
    // have equal order and were added in that sequence, so a stays ahead of c.
    container.broadcast({nullptr, 7});
    EXPECT_EQ(log, (std::vector<std::string>{"b7", "a7", "c7", "d7"}));
}

TEST(RenderContainers, NoSortWithoutACounterChange) {
    std::vector<std::string> log;
    tavrin::render::container_t container;
    auto a = std::make_shared<Node>(&log, "a", 1.0f);
    auto b = std::make_shared<Node>(&log, "b", 2.0f);
    container.push_back(a);
    container.push_back(b);
    container.broadcast({});
    a->order = 5.0f;  // a plain write: the counter did not move
    log.clear();
    container.broadcast({});
    EXPECT_EQ(log, (std::vector<std::string>{"b0", "a0"}));
    // The order is already 5, yet this call moves the counter and the next walk sorts again, so
    // set_order does not skip a value that is unchanged.
    a->set_order(5.0f);
    log.clear();
    container.broadcast({});
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0"}));
}

TEST(RenderContainers, OnlyTheOutermostWalkDropsExpiredNodes) {
    std::vector<std::string> log;
    tavrin::render::container_t container;
    auto a = std::make_shared<Node>(&log, "a", 3.0f);
    auto b = std::make_shared<Node>(&log, "b", 2.0f);
    auto c = std::make_shared<Node>(&log, "c", 1.0f);
    for (const auto& n : {a, b, c})
        container.push_back(n);
    // A first full walk gets the sorting done, so the walk under test starts from the settled
    // order a, b, c.
    container.broadcast({});
    std::size_t size_in_inner_walk = 0;
    bool nested = false;
    a->on_render = [&] {
        // The inner walk renders this node again and so calls this hook again; the flag stops it
        // from starting walks without end.
        if (nested)
            return;
        nested = true;
        // The test holds the sole owning pointer, so b is destroyed here and the container is left
        // with an expired entry.
        b.reset();  // expires during the walk
        container.broadcast({nullptr, 1});
        size_in_inner_walk = container.size();
    };
    log.clear();
    container.broadcast({});
    // The inner walk passes over b but leaves its entry in place, because the outer walk is still
    // stepping through the same list. The outer one drops it at its end, which brings the size to
    // 2.
    EXPECT_EQ(size_in_inner_walk, 3u);
    EXPECT_EQ(container.size(), 2u);
    // Node a is logged first, then the whole inner walk on layer 1, then the outer walk goes on
    // past the expired b to c.
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "c1", "c0"}));
}

TEST(RenderContainers, ARemovedNodeIsNoLongerRenderedAlsoFromInsideAWalk) {
    std::vector<std::string> log;
    tavrin::render::container_t container;
    auto a = std::make_shared<Node>(&log, "a", 2.0f);
    auto b = std::make_shared<Node>(&log, "b", 1.0f);
    container.push_back(a);
    container.push_back(b);
    // Node b comes after a, so it is removed before the walk reaches it and must be passed over.
    a->on_render = [&] { container.remove(b.get()); };
    container.broadcast({});
    EXPECT_EQ(log, (std::vector<std::string>{"a0"}));
    EXPECT_EQ(container.size(), 1u) << "the outermost walk dropped the emptied entry";
    // The same call outside a walk: the next walk must find nothing left to render.
    container.remove(a.get());
    log.clear();
    container.broadcast({});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b.use_count(), 1) << "removing never owned the node";
}

TEST(RenderContainers, AddingANodeBumpsTheCounter) {
    tavrin::render::container_t container;
    // The counter is shared by the containers and nodes of the whole program, so the test compares
    // with its value at the start and not with a fixed number.
    const std::int32_t before = tavrin::render::order_counter;
    std::vector<std::string> log;
    // The container does not own its nodes, so this one dies at the end of the statement. The
    // counter has moved all the same.
    container.push_back(std::make_shared<Node>(&log, "a", 0.0f));
    EXPECT_EQ(tavrin::render::order_counter, before + 1);
    // A null node is ignored and does not cause another sort.
    container.push_back(nullptr);
    EXPECT_EQ(tavrin::render::order_counter, before + 1);
}

}  // namespace
