// The device layer's effects: made from files with a port, found by path,
// one current at a time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/owner_fixture.h"
#include "device/test_effect.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3dx_effect.h"

namespace {

using device_testing::OwnerTest;
using Lines = std::vector<std::u16string>;

// Effects are created from files written to a temporary folder, with a test effect registered as
// the port that their file name selects. D3D_CreateEffect puts the new object in D3D_EffectSet,
// where D3D_FindEffect looks it up by path, while Begin and End move D3D_CurrentEffect. Failures
// are checked through the result, the null output and the log. Effects made through Create are
// released in TearDown before the owner is torn down.
class EffectFiles : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
    void TearDown() override {
        for (D3DEffect* effect : effects_)
            effect->Release();
        OwnerTest::TearDown();
    }

    // An effect file of the test effect's name in the test's folder.
    std::u16string EffectFile(const std::string& name = "shader/test_effect.fxo") {
        // The contents are only a placeholder: creation needs a readable file, but the effect
        // itself comes from the port found by the file's name.
        return dir_.write(name, "compiled effect").u16string();
    }

    // The fixture owns the effect returned here, so a test must not release it; a test that does
    // so itself calls D3D_CreateEffect directly.
    D3DEffect* Create(const std::u16string& path) {
        D3DEffect* effect = nullptr;
        EXPECT_EQ(D3D_CreateEffect(&effect, path.c_str()), D3D_OK);
        if (effect)
            effects_.push_back(effect);
        return effect;
    }

    effect_testing::TestEffectRegistration registration_;
    std::vector<D3DEffect*> effects_;
};

TEST_F(EffectFiles, AnEffectKeepsItsPathAndFileNameAndIsFoundIgnoringCase) {
    const std::u16string path = EffectFile();
    D3DEffect* effect = Create(path);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->effect, nullptr);
    EXPECT_EQ(effect->reference_count, 1);
    EXPECT_EQ(effect->path, path);
    EXPECT_EQ(effect->file_name, std::u16string(u"test_effect.fxo"));
    EXPECT_EQ(D3D_EffectSet().count(effect), 1u);
    std::u16string upper = path;
    // Only ASCII letters are raised, 'a' (97) becoming 'A' (65), and this covers the folders in
    // the path as well as the file name.
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    }
    EXPECT_EQ(D3D_FindEffect(upper.c_str()), effect);
    EXPECT_EQ(effect->reference_count, 1);  // finding adds no reference
    EXPECT_EQ(D3D_FindEffect(u"shader\\other.fxo"), nullptr);
}

TEST_F(EffectFiles, AnUnreadableFileLeavesNoEffect) {
    // The name is that of the registered effect but no file is written, so the failure comes from
    // reading and not from a missing port.
    const std::u16string path = (dir_.path() / "test_effect.fxo").u16string();
    const std::size_t before = D3D_EffectSet().size();
    D3DEffect* effect = nullptr;
    EXPECT_EQ(D3D_CreateEffect(&effect, path.c_str()), E_OUTOFMEMORY);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(D3D_EffectSet().size(), before);
    const Lines lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), u": E_OUTOFMEMORY \"" + path + u"\"");
}

TEST_F(EffectFiles, AFileWithoutAPortCannotBeAnEffect) {
    // This file exists and can be read, so only the lack of a port for its name is left to fail.
    const std::u16string path = EffectFile("shader/water.fxo");
    D3DEffect* effect = nullptr;
    EXPECT_EQ(D3D_CreateEffect(&effect, path.c_str()), E_NOTIMPL);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(LogLines(), (Lines{u"no port of this effect exists on this system",
                                 u": E_NOTIMPL \"" + path + u"\""}));
}

TEST_F(EffectFiles, TheCompilersTextIsLoggedBeforeTheFailure) {
    // The third argument is the number of calls let through first: 0 refuses the first program,
    // that of technique fill, pass p0.
    recorder_.FailCall("CreateProgram", E_FAIL, 0, 1);
    const std::u16string path = EffectFile();
    D3DEffect* effect = nullptr;
    EXPECT_EQ(D3D_CreateEffect(&effect, path.c_str()), E_FAIL);
    EXPECT_EQ(LogLines(), (Lines{u"technique fill, pass p0: the recorder refused the program",
                                 u": E_FAIL \"" + path + u"\""}));
}

TEST_F(EffectFiles, BeginningASecondEffectEndsTheFirst) {
    D3DEffect* a = Create(EffectFile("a/test_effect.fxo"));
    // The name differs in case and extension but still selects the same port, and it lets the log
    // line below show which effect was ended.
    D3DEffect* b = Create(EffectFile("b/Test_Effect.fx"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Begin(), D3D_OK);
    EXPECT_EQ(D3D_CurrentEffect, a);
    // Begin only reads device state, so a SetProgram recorded after this point comes from ending
    // a.
    recorder_.ClearCalls();
    ASSERT_EQ(b->Begin(), D3D_OK);
    EXPECT_EQ(D3D_CurrentEffect, b);
    // The line names a's file and not b's: it reports the effect that was still current when b
    // began.
    EXPECT_EQ(LogLines(), Lines{u": test_effect.fxo"});
    // a's End put back what a's Begin saved; a can begin again later.
    EXPECT_FALSE(recorder_.Calls("SetProgram").empty());
    ASSERT_EQ(b->End(), D3D_OK);
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
    ASSERT_EQ(a->Begin(), D3D_OK);
    ASSERT_EQ(a->End(), D3D_OK);
}

TEST_F(EffectFiles, ReleasingTheCurrentEffectEndsItFirst) {
    D3DEffect* effect = nullptr;
    // Created directly and not through Create, because the test drops the last reference itself
    // and TearDown would release it a second time.
    ASSERT_EQ(D3D_CreateEffect(&effect, EffectFile().c_str()), D3D_OK);
    ASSERT_EQ(effect->Begin(), D3D_OK);
    // A pass is left open so that the release has a bound program to take off the device.
    ASSERT_EQ(effect->effect->BeginPass(0), D3D_OK);
    recorder_.ClearCalls();
    EXPECT_EQ(effect->Release(), 0);
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
    EXPECT_EQ(LogLines(), Lines{u": test_effect.fxo"});
    // The pass program was unbound before the effect went.
    ASSERT_FALSE(recorder_.Calls("SetProgram").empty());
    EXPECT_EQ(recorder_.Calls("SetProgram").back().Text(), "SetProgram(0)");
}

TEST_F(EffectFiles, EndingAnEffectThatIsNotCurrentLeavesTheCurrentOne) {
    D3DEffect* a = Create(EffectFile("a/test_effect.fxo"));
    D3DEffect* b = Create(EffectFile("b/test_effect.fxo"));
    ASSERT_EQ(a->Begin(), D3D_OK);
    // The refusal must not clear D3D_CurrentEffect, or a could no longer be ended properly.
    EXPECT_EQ(b->End(), D3DERR_INVALIDCALL);  // b never began
    EXPECT_EQ(D3D_CurrentEffect, a);
    ASSERT_EQ(a->End(), D3D_OK);
}

// MakeOwnerWithDevice is not called here. The port is registered and the file exists, so the
// missing device is what makes creation fail.
TEST_F(OwnerTest, EffectsNeedADevice) {
    effect_testing::TestEffectRegistration registration;
    const std::u16string path = dir_.write("test_effect.fxo", "x").u16string();
    D3DEffect* effect = nullptr;
    EXPECT_EQ(D3D_CreateEffect(&effect, path.c_str()), E_FAIL);
    EXPECT_EQ(effect, nullptr);
}

}  // namespace
