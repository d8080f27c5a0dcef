// Effects made from a shader effect, on the recording back end: techniques, passes,
// what reaches the pass programs and what End puts back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_program.h"
#include "device/owner_fixture.h"
#include "device/test_effect.h"
#include "device/texture/d3dx_effect.h"
#include "device/texture/shader_effects.h"

namespace {

using Texts = std::vector<std::string>;

// An effect is built from the test shader effect on a recording device, and the recorded calls are
// compared with the exact text expected. Begin saves the state the technique will change,
// BeginPass binds the program and sends states and parameters, CommitChanges sends later changes,
// and End restores what was saved. The calls must come in that order, and the tests also check the
// refusals when they don't. The last test covers how a file name is turned into the key that finds
// a shader effect.
constexpr const char* kOne = "1065353216";   // 1.0f
// The recorder writes non-zero floats as the integer value of their IEEE 754 bits: 0.5f is
// 0x3F000000, which is 1056964608.
constexpr const char* kHalf = "1056964608";  // 0.5f

// SetUp creates the effect and then clears the record, so the tests see only the calls they cause
// themselves. The effect is released before the owner and its device are torn down, and it may be
// null there if creation failed.
class EffectObject : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        device_ = g_D3DApplication->device;
        std::string errors;
        ASSERT_EQ(D3DXCreateEffectFromShader(device_, effect_testing::TestShaderEffect(), 0,
                                             &effect_, &errors),
                  D3D_OK)
            << errors;
        recorder_.ClearCalls();
    }
    void TearDown() override {
        if (effect_)
            effect_->Release();
        OwnerTest::TearDown();
    }

    gfx::Device* device_ = nullptr;
    gfx::Effect* effect_ = nullptr;
};

TEST_F(EffectObject, EveryPassGetsAProgramAndTheFirstTechniqueIsCurrent) {
    recorder_.ClearCalls();
    gfx::Effect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffectFromShader(device_, effect_testing::TestShaderEffect(), 0, &effect,
                                         nullptr),
              D3D_OK);
    // One program for each pass: fill and transform have one pass each and two_passes has two,
    // which makes 4.
    EXPECT_EQ(recorder_.Calls("CreateProgram").size(), 4u);
    EXPECT_STREQ(effect->GetCurrentTechnique(), "fill");
    EXPECT_EQ(effect->GetTechniqueByName("two_passes"), effect->GetTechnique(2));
    EXPECT_EQ(effect->GetTechnique(3), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "no_such"), nullptr);
    gfx::Device* device = nullptr;
    // GetDevice adds a reference, which the test has to give back.
    ASSERT_EQ(effect->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, device_);
    device->Release();
    effect->Release();
}

TEST_F(EffectObject, APassSendsEveryParameterAndACommitOnlyTheChangedOnes) {
    std::uint32_t passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // Begin reads only the render state, texture stage and program that this technique will
    // change, and sets nothing yet.
    EXPECT_EQ(recorder_.CallTexts(),
              (Texts{"GetRenderState(27)", "GetTexture(0)", "GetProgram()"}));
    recorder_.ClearCalls();

    ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    const std::string one(kOne);
    // The program is bound first because the parameters that follow are set on it. The matrix goes
    // out as 16 values, here the identity, and the texture parameter as its sampler number,
    // followed by the texture bound to that sampler.
    EXPECT_EQ(
        recorder_.CallTexts(),
        (Texts{"SetProgram(1)", "SetRenderState(27, 0)",
               "SetProgramFloats(\"g_color\", " + one + ", " + one + ", " + one + ", " + one + ")",
               "SetProgramFloats(\"g_world_view_projection\", " + one + ", 0, 0, 0, 0, " + one +
                   ", 0, 0, 0, 0, " + one + ", 0, 0, 0, 0, " + one + ")",
               "SetProgramInts(\"g_texture\", 0)", "SetTexture(0, 0)",
               "SetProgramInts(\"g_use_texture\", 0)",
               std::string("SetProgramFloats(\"g_scale\", ") + kHalf + ")"}));
    recorder_.ClearCalls();

    ASSERT_EQ(effect_->SetFloat("g_scale", 2.0f), D3D_OK);
    ASSERT_EQ(effect_->CommitChanges(), D3D_OK);
    // The first commit sends g_scale, 2.0f being 1073741824 as bits; the second finds nothing
    // changed since and sends nothing.
    ASSERT_EQ(effect_->CommitChanges(), D3D_OK);
    EXPECT_EQ(recorder_.CallTexts(), Texts{"SetProgramFloats(\"g_scale\", 1073741824)"});
    recorder_.ClearCalls();

    ASSERT_EQ(effect_->EndPass(), D3D_OK);
    ASSERT_EQ(effect_->End(), D3D_OK);
    // EndPass and End together send just these three calls, which restore the values Begin read;
    // no program was bound before, so SetProgram gets 0.
    EXPECT_EQ(recorder_.CallTexts(),
              (Texts{"SetRenderState(27, 0)", "SetTexture(0, 0)", "SetProgram(0)"}));
}

TEST_F(EffectObject, EndPutsBackWhatTheTechniqueChanged) {
    // Both states are given known values before Begin, so that End has something recognisable to
    // restore.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    ASSERT_EQ(effect_->SetTechnique("two_passes"), D3D_OK);
    std::uint32_t passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 2u);
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        ASSERT_EQ(effect_->BeginPass(pass), D3D_OK);
        ASSERT_EQ(effect_->EndPass(), D3D_OK);
    }
    std::uint32_t value = 0;
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    // A pass turned the depth test off, and EndPass leaves it so: restoring is left to End, which
    // brings back the 1 set above.
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(effect_->End(), D3D_OK);
    device_->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DCULL_CW));
    device_->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, 1u);
    gfx::Program* program = nullptr;
    device_->GetProgram(&program);
    EXPECT_EQ(program, nullptr);
}

TEST_F(EffectObject, WithoutStateSavingEndLeavesTheDeviceAlone) {
    // The pass count is optional, so null is accepted. With this flag Begin saves nothing, and End
    // therefore leaves even the pass program bound.
    ASSERT_EQ(effect_->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    recorder_.ClearCalls();
    ASSERT_EQ(effect_->End(), D3D_OK);
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(EffectObject, PassesFollowTheirOrder) {
    EXPECT_EQ(effect_->BeginPass(0), D3DERR_INVALIDCALL);  // before Begin
    EXPECT_EQ(effect_->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect_->Begin(nullptr, 0), D3D_OK);
    EXPECT_EQ(effect_->Begin(nullptr, 0), D3DERR_INVALIDCALL);
    // The technique cannot be changed between Begin and End, since what Begin saved was chosen for
    // the current one.
    EXPECT_EQ(effect_->SetTechnique("transform"), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->BeginPass(1), D3DERR_INVALIDCALL);  // "fill" has one pass
    ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    EXPECT_EQ(effect_->BeginPass(0), D3DERR_INVALIDCALL);
    // End closes the open pass too.
    EXPECT_EQ(effect_->End(), D3D_OK);
    // End has already closed the pass, so there is none left to end.
    EXPECT_EQ(effect_->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->CommitChanges(), D3D_OK);  // outside a pass: nothing
}

TEST_F(EffectObject, TechniquesAreFoundByHandleOrName) {
    EXPECT_EQ(effect_->SetTechnique(effect_->GetTechnique(1)), D3D_OK);
    EXPECT_STREQ(effect_->GetCurrentTechnique(), "transform");
    // The temporary string has its own address, so this succeeds only if the name is compared by
    // its text and not as a pointer handle.
    EXPECT_EQ(effect_->SetTechnique(std::string("fill").c_str()), D3D_OK);
    EXPECT_STREQ(effect_->GetCurrentTechnique(), "fill");
    EXPECT_EQ(effect_->SetTechnique("no_such"), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->SetTechnique(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(EffectObject, SettersConvertNumbersAndKeepTexturesApart) {
    D3DXHANDLE color = effect_->GetParameterByName(nullptr, "g_color");
    ASSERT_NE(color, nullptr);
    // The kinds don't mix: a numeric parameter refuses even a null texture, and a texture
    // parameter refuses a number.
    EXPECT_EQ(effect_->SetTexture(color, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->SetFloat("g_texture", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->SetFloat("no_such", 1.0f), D3DERR_INVALIDCALL);

    // A matrix given to a four-value parameter fills the four.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The parameter takes as many values as it holds, from the start of the matrix, so the first
    // row 1, 2, 3, 4 arrives and the other twelve are ignored.
    ASSERT_EQ(effect_->SetMatrix(color, &m), D3D_OK);
    float values[4] = {};
    ASSERT_EQ(effect_->GetFloatArray(color, values, 4), D3D_OK);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[3], 4.0f);

    // A boolean is stored as 0 or 1, so 7 reads back as 1.0f, whereas the integer 3 below keeps
    // its value and becomes 3.0f.
    ASSERT_EQ(effect_->SetBool("g_use_texture", 7), D3D_OK);
    ASSERT_EQ(effect_->GetFloatArray("g_use_texture", values, 1), D3D_OK);
    EXPECT_EQ(values[0], 1.0f);
    ASSERT_EQ(effect_->SetInt("g_scale", 3), D3D_OK);
    ASSERT_EQ(effect_->GetFloatArray("g_scale", values, 1), D3D_OK);
    EXPECT_EQ(values[0], 3.0f);

    const float five[5] = {1, 2, 3, 4, 5};
    // The size is in bytes: five floats are 20, more than the 16 that g_color holds, and are
    // refused instead of being cut short. The same array passes with a size of 16.
    EXPECT_EQ(effect_->SetValue(color, five, sizeof(five)), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect_->SetValue(color, five, sizeof(float) * 4), D3D_OK);
}

TEST_F(EffectObject, TexturesGoToTheirSamplerWhenThePassBegins) {
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    ASSERT_EQ(effect_->SetTexture("g_texture", texture), D3D_OK);
    // The pointer stays valid for the comparison below because the effect's reference keeps the
    // texture alive.
    texture->Release();  // the effect holds its own reference
    ASSERT_EQ(effect_->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    gfx::BaseTexture* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    // GetTexture adds a reference to what it returns. After End the stage is empty again, as it
    // was before Begin, so the second read has nothing to release.
    bound->Release();
    ASSERT_EQ(effect_->End(), D3D_OK);
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(EffectObject, APassThatDoesNotBuildFailsTheEffectAndSaysWhere) {
    // One call is let through first, so fill's program is made and the second one, transform's
    // pass p0, is refused. The error text names that pass, and no partly built effect is returned.
    recorder_.FailCall("CreateProgram", E_FAIL, 1, 1);
    gfx::Effect* effect = nullptr;
    std::string errors;
    EXPECT_EQ(D3DXCreateEffectFromShader(device_, effect_testing::TestShaderEffect(), 0, &effect,
                                         &errors),
              E_FAIL);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(errors, "technique transform, pass p0: the recorder refused the program");
}

TEST_F(EffectObject, AShaderEffectWithoutTechniquesIsNotAnEffect) {
    gfx::Effect* effect = nullptr;
    std::string errors;
    // A default ShaderEffect has no techniques, so there is nothing to build; the caller gets a
    // message along with the result.
    EXPECT_EQ(D3DXCreateEffectFromShader(device_, gfx::ShaderEffect{}, 0, &effect, &errors),
              E_NOTIMPL);
    EXPECT_EQ(effect, nullptr);
    EXPECT_FALSE(errors.empty());
}

TEST(ShaderEffects, AFileFindsItsShaderEffectByNameWhateverItsFolderExtensionOrCase) {
    effect_testing::TestEffectRegistration registration;
    EXPECT_NE(gfx::FindShaderEffect(u"shader\\Test_Effect.fxo"), nullptr);
    EXPECT_NE(gfx::FindShaderEffect(u"TEST_EFFECT.fx"), nullptr);
    EXPECT_EQ(gfx::FindShaderEffect(u"shader\\water.fxo"), nullptr);
    // The key drops everything up to the last slash of either kind, then only the last extension,
    // and raises the rest to capitals: "a/b\c.d.fxo" gives "c.d.fxo", then "c.d", then "C.D".
    EXPECT_EQ(gfx::ShaderEffectKey(u"a/b\\c.d.fxo"), u"C.D");
}

}  // namespace
