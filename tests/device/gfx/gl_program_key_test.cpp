// The OpenGL back end's fixed-function programs without a context: the
// state key of a draw, the code generated for a key, and the cache that
// holds a program per key.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/device_state.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gl_program_cache.h"
#include "device/gfx/gl_program_key.h"
#include "device/gfx/gl_program_source.h"

namespace gl_program_key_test {

namespace {

using gfx::FixedFunctionKey;
using gfx::StageTexture;

// Turns render states, a vertex format and bound texture kinds into a key, and checks which
// changes reach the key and which do not. Draw and LitDraw hold a DeviceState that the tests
// change and then pass to FixedFunctionKeyOf; the resulting key goes to FixedFunctionSourceOf,
// whose text is searched for expected pieces. Two kinds of mistake matter: a key that misses a
// difference makes two draws share the wrong program, while a key that holds too much builds
// needless programs. The cache tests replace real programs with counted numbers, so the order of
// building, reuse and destruction can be read from lists.
constexpr std::uint32_t kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Default states, 2D textures on the first `textured` stages.
struct Draw {
    // Starting from the default states lets a test name only what it changes. The expected keys
    // below depend on those defaults, such as MODULATE on stage 0 and DISABLE on the later stages.
    Draw() { state.Reset(true, 64, 48); }

    // Computes the key afresh from the current states on each call, so a test can change a state
    // and ask again. The first `textured` stages get a 2D texture and the rest keep the zero value
    // for no texture; the count must not exceed kKeyStageCount, as the loop does not check it.
    FixedFunctionKey Key(std::uint32_t fvf = kTexturedFvf, int textured = 1) const {
        StageTexture textures[gfx::kKeyStageCount] = {};
        for (int i = 0; i < textured; ++i)
            textures[i] = StageTexture::k2D;
        return gfx::FixedFunctionKeyOf(state, gfx::DecodeFvf(fvf), textures);
    }
    // Asserts that the state was accepted, since a refused value would leave the default in place
    // and could make a "key unchanged" case pass for the wrong reason. ASSERT needs a void
    // function and leaves just this helper.
    void Stage(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) {
        ASSERT_EQ(state.SetTextureStageState(stage, type, value), D3D_OK);
    }
    void Render(D3DRENDERSTATETYPE type, std::uint32_t value) {
        ASSERT_EQ(state.SetRenderState(type, value), D3D_OK);
    }

    gfx::DeviceState state;
};

// Equal keys must also have equal hashes, or a hash table would miss a program it already holds.
// The tests therefore check this next to equality.
std::size_t Hash(const FixedFunctionKey& key) {
    return gfx::FixedFunctionKeyHash{}(key);
}

// Resumes one character after each hit, so overlapping matches count separately. The pieces
// searched for below, such as "if (", cannot overlap themselves.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// --- The key -----------------------------------------------------------------

TEST(FixedFunctionKey, DefaultStatesWithATextureModulateItWithTheCurrentColour) {
    const FixedFunctionKey key = Draw().Key();
    // Stage 1 is disabled by default, so the count stops at 1. The check is fatal because the
    // lines below describe that one stage.
    ASSERT_EQ(key.stage_count, 1);
    const gfx::FixedFunctionStage& s = key.stages[0];
    EXPECT_EQ(s.color_op, D3DTOP_MODULATE);
    EXPECT_EQ(s.color_args[0], D3DTA_TEXTURE);
    EXPECT_EQ(s.color_args[1], D3DTA_CURRENT);
    EXPECT_EQ(s.color_args[2], 0) << "MODULATE reads no third argument";
    EXPECT_EQ(s.alpha_op, D3DTOP_SELECTARG1);
    EXPECT_EQ(s.alpha_args[0], D3DTA_TEXTURE);
    // SELECTARG1 reads one argument, so the second is stored as 0 and not as the state's value;
    // otherwise draws that differ in an ignored state would get separate programs.
    EXPECT_EQ(s.alpha_args[1], 0);
    EXPECT_EQ(s.texture, StageTexture::k2D);
    EXPECT_EQ(s.coordinates, 0);
    // ALWAYS also stands for an alpha test that is switched off, so the key needs no separate flag
    // for it.
    EXPECT_EQ(key.alpha_func, D3DCMP_ALWAYS);
    EXPECT_TRUE(key.pretransformed);
    EXPECT_TRUE(key.diffuse);
    EXPECT_FALSE(key.specular);
    // Stages past the count must equal a freshly made stage. Leftover values there would make keys
    // differ although the generated code is the same.
    for (std::uint32_t i = 1; i < gfx::kKeyStageCount; ++i)
        EXPECT_EQ(key.stages[i], gfx::FixedFunctionStage{}) << "stage " << i;
}

TEST(FixedFunctionKey, StagesEndAtTheFirstColourOpDisable) {
    Draw d;
    // Enabling stage 1 extends the chain to two stages. Stage 2 keeps its default DISABLE and ends
    // it, so the operation set on stage 3 leaves no trace in the key.
    d.Stage(1, D3DTSS_COLOROP, D3DTOP_ADD);
    d.Stage(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d.Stage(3, D3DTSS_COLOROP, D3DTOP_SUBTRACT);  // after stage 2's DISABLE
    const FixedFunctionKey key = d.Key();
    EXPECT_EQ(key.stage_count, 2);
    EXPECT_EQ(key.stages[1].color_op, D3DTOP_ADD);
    EXPECT_EQ(key.stages[3], gfx::FixedFunctionStage{});

    Draw none;
    // Disabling stage 0 ends the chain at once, so stage 1's ADD is not reached and the count is
    // 0.
    none.Stage(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    none.Stage(1, D3DTSS_COLOROP, D3DTOP_ADD);
    EXPECT_EQ(none.Key().stage_count, 0);
}

TEST(FixedFunctionKey, WithoutATextureAnOperationThatReadsOnePassesTheCurrentValueOn) {
    // The default colour operation multiplies the texture by the current colour. With no texture
    // bound, it becomes SELECTARG1 of CURRENT, which passes the incoming colour through; the alpha
    // operation is rewritten in the same way.
    const FixedFunctionKey key = Draw().Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0);
    ASSERT_EQ(key.stage_count, 1);
    EXPECT_EQ(key.stages[0].color_op, D3DTOP_SELECTARG1);
    EXPECT_EQ(key.stages[0].color_args[0], D3DTA_CURRENT);
    EXPECT_EQ(key.stages[0].alpha_op, D3DTOP_SELECTARG1);
    EXPECT_EQ(key.stages[0].alpha_args[0], D3DTA_CURRENT);
    EXPECT_EQ(key.stages[0].texture, StageTexture::kNone);

    Draw texture_factor;  // reads no texture: kept as it is
    // MODULATE now multiplies the texture factor by the current colour. A missing texture is no
    // reason to rewrite that, so both the operation and its argument survive.
    texture_factor.Stage(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    const FixedFunctionKey kept = texture_factor.Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0);
    EXPECT_EQ(kept.stages[0].color_op, D3DTOP_MODULATE);
    EXPECT_EQ(kept.stages[0].color_args[0], D3DTA_TFACTOR);
}

// Draws that differ only in what the key leaves out share a program.
TEST(FixedFunctionKey, ValuesAndUnreadArgumentsLeaveTheKeyAlone) {
    const FixedFunctionKey base = Draw().Key();
    // Each entry changes one state on a fresh Draw. They fall into three groups: values that do
    // not belong in the key, states that the current setup does not read, and unknown numbers that
    // are folded into a known meaning.
    const std::vector<std::pair<const char*, std::function<void(Draw&)>>> cases = {
        {"texture factor", [](Draw& d) { d.Render(D3DRS_TEXTUREFACTOR, 0x12345678); }},
        {"stage constant", [](Draw& d) { d.Stage(0, D3DTSS_CONSTANT, 0xFF00FF00); }},
        {"alpha reference", [](Draw& d) { d.Render(D3DRS_ALPHAREF, 0x80); }},
        {"alpha function with the test off", [](Draw& d) { d.Render(D3DRS_ALPHAFUNC, 5); }},
        {"blending", [](Draw& d) { d.Render(D3DRS_ALPHABLENDENABLE, 1); }},
        {"third colour argument", [](Draw& d) { d.Stage(0, D3DTSS_COLORARG0, D3DTA_TEMP); }},
        {"second alpha argument", [](Draw& d) { d.Stage(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR); }},
        {"a disabled stage's states", [](Draw& d) { d.Stage(1, D3DTSS_COLORARG1, D3DTA_TEMP); }},
        {"specular enable without a specular colour",
         [](Draw& d) { d.Render(D3DRS_SPECULARENABLE, 1); }},
        {"an unknown operation, which selects its first argument",
         [](Draw& d) { d.Stage(0, D3DTSS_COLOROP, 99); }},
        {"an unknown selector, which reads the current value",
         [](Draw& d) { d.Stage(0, D3DTSS_COLORARG2, 9); }},
    };
    // An unknown operation is read as SELECTARG1, so its key cannot equal the base, which has
    // MODULATE. This second key is what that one case is compared with.
    Draw select;
    select.Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const FixedFunctionKey selected = select.Key();
    for (const auto& [name, change] : cases) {
        Draw d;
        change(d);
        // The expected key is picked by the beginning of the case's name, so renaming that entry
        // changes what it is compared with. The entry "an unknown selector" does not match and
        // uses the base.
        const FixedFunctionKey& expected =
            std::string(name).starts_with("an unknown operation") ? selected : base;
        EXPECT_EQ(d.Key(), expected) << name;
        EXPECT_EQ(Hash(d.Key()), Hash(expected)) << name;
    }
}

TEST(FixedFunctionKey, EveryFieldThatChangesTheCodeChangesTheKey) {
    const FixedFunctionKey base = Draw().Key();
    // Each entry builds a complete key and not just a change, because some need another vertex
    // format or another kind of texture besides a state.
    const std::vector<std::pair<const char*, std::function<FixedFunctionKey()>>> cases = {
        {"alpha test",
         [] {
             Draw d;
             d.Render(D3DRS_ALPHATESTENABLE, 1);
             // Enabling the test is not enough: the default function is ALWAYS, which gives the
             // same key as no test. GREATER makes the difference visible.
             d.Render(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             return d.Key();
         }},
        {"colour op",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_COLOROP, D3DTOP_ADD);
             return d.Key();
         }},
        {"colour argument modifier",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
             return d.Key();
         }},
        {"alpha op",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
             return d.Key();
         }},
        {"result to temp",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_RESULTARG, D3DTA_TEMP);
             return d.Key();
         }},
        {"coordinate set",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_TEXCOORDINDEX, 1);
             // Coordinate set 1 exists only in a format with two sets; with the usual single set
             // the index would be marked as missing, which is the separate check at the end of
             // this test.
             return d.Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
         }},
        {"transform flags",
         [] {
             Draw d;
             d.Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
             return d.Key();
         }},
        {"cube texture",
         [] {
             // Draw::Key can bind 2D textures only, so this case fills the array itself. The
             // stages after the first are zeroed by the initialiser.
             StageTexture textures[gfx::kKeyStageCount] = {StageTexture::kCube};
             return gfx::FixedFunctionKeyOf(Draw().state, gfx::DecodeFvf(kTexturedFvf), textures);
         }},
        {"transformed positions",
         [] { return Draw().Key(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1); }},
        {"no diffuse colour", [] { return Draw().Key(D3DFVF_XYZRHW | D3DFVF_TEX1); }},
        {"specular add",
         [] {
             Draw d;
             d.Render(D3DRS_SPECULARENABLE, 1);
             // The enable state and a specular colour in the format are both needed. The state
             // alone is among the cases that leave the key unchanged.
             return d.Key(kTexturedFvf | D3DFVF_SPECULAR);
         }},
        {"a second stage",
         [] {
             Draw d;
             d.Stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
             // Neither argument reads a texture, because stage 1 has none bound and an operation
             // that reads one would be replaced by a pass-through.
             d.Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
             d.Stage(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             return d.Key();
         }},
    };
    for (const auto& [name, make] : cases)
        EXPECT_NE(make(), base) << name;
    // A coordinate set the format lacks is marked as such.
    Draw missing;
    // The format has one coordinate set, numbered 0, so index 3 points at nothing. The key stores
    // kNoCoordinates in place of 3.
    missing.Stage(0, D3DTSS_TEXCOORDINDEX, 3);
    EXPECT_EQ(missing.Key().stages[0].coordinates, gfx::kNoCoordinates);
}

// --- Lighting and fog in the key ---------------------------------------------

constexpr std::uint32_t kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// Fills in enough for a directional, point or spot light to be accepted: a range, a constant
// attenuation of 1, and theta 0.5 inside phi 1.0. A case that wants a faulty light then needs to
// break a single field.
D3DLIGHT9 TestLight(D3DLIGHTTYPE type) {
    D3DLIGHT9 l{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};
    l.Range = 10.0f;
    l.Attenuation0 = 1.0f;
    l.Theta = 0.5f;
    l.Phi = 1.0f;
    return l;
}

// A lit draw: one directional light at index 3, untextured.
struct LitDraw : Draw {
    // Uses index 3 and not 0, so a key that stored the caller's index or left empty slots for
    // lower ones would be noticed.
    LitDraw() {
        Light(3, TestLight(D3DLIGHT_DIRECTIONAL));
        Render(D3DRS_LIGHTING, 1);
    }
    // Using an index again replaces the light there. Cases use this to change the type of light 3
    // while the count stays at 1.
    void Light(std::uint32_t index, const D3DLIGHT9& l) {
        ASSERT_EQ(state.SetLight(index, &l), D3D_OK);
        ASSERT_EQ(state.LightEnable(index, 1), D3D_OK);
    }
    // Binds no texture, so differences between these keys come from the vertex format, lighting
    // and fog, not from texturing.
    FixedFunctionKey Lit(std::uint32_t fvf = kLitFvf) const { return Key(fvf, 0); }
};

TEST(FixedFunctionKey, LightingJoinsTheKeyForUntransformedVerticesOnly) {
    const FixedFunctionKey lit = LitDraw().Lit();
    EXPECT_TRUE(lit.lighting);
    EXPECT_EQ(lit.light_count, 1);
    // The light at index 3 takes slot 0: the key lists the enabled lights without gaps.
    EXPECT_EQ(lit.light_types[0], D3DLIGHT_DIRECTIONAL);
    EXPECT_TRUE(lit.normal);
    // 1 stands for the vertex's diffuse colour and 0 for the material. The diffuse source points
    // at the vertex by default, while the ambient source does not.
    EXPECT_EQ(lit.diffuse_source, 1) << "COLORVERTEX with a vertex diffuse colour";
    EXPECT_EQ(lit.ambient_source, 0);

    // Pre-transformed vertices are never lit, whatever the states say.
    LitDraw screen;
    const FixedFunctionKey unlit = screen.Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0);
    EXPECT_FALSE(unlit.lighting);
    EXPECT_EQ(unlit.light_count, 0);
    // Comparing with a Draw that has no light set up shows that nothing of the lighting states
    // remains in the key, beyond the two fields checked above.
    EXPECT_EQ(unlit, Draw().Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0));
}

TEST(FixedFunctionKey, LightValuesAndFaultyLightsLeaveTheKeyAlone) {
    const FixedFunctionKey base = LitDraw().Lit();
    const std::vector<std::pair<const char*, std::function<void(LitDraw&)>>> cases = {
        {"light colours and direction",
         [](LitDraw& d) {
             D3DLIGHT9 l = TestLight(D3DLIGHT_DIRECTIONAL);
             l.Diffuse = {0.2f, 0.3f, 0.4f, 1};
             l.Direction = {1, -1, 0.5f};
             d.Light(3, l);
         }},
        {"the light's index",
         [](LitDraw& d) {
             // Light 3 is switched off and an equal one enabled at 6. The key sees one directional
             // light in slot 0 both times, so the program is shared.
             d.state.LightEnable(3, 0);
             d.Light(6, TestLight(D3DLIGHT_DIRECTIONAL));
         }},
        {"a point light of range 0",
         [](LitDraw& d) {
             D3DLIGHT9 l = TestLight(D3DLIGHT_POINT);
             // The faulty light is added at index 4 while the good one at 3 stays on. The
             // unchanged key shows that it is left out of the count and the types, and so gets no
             // code.
             l.Range = 0.0f;
             d.Light(4, l);
         }},
        {"a spot light with phi below theta",
         [](LitDraw& d) {
             D3DLIGHT9 l = TestLight(D3DLIGHT_SPOT);
             // Phi 0.2 is below the theta of 0.5 that TestLight sets, so the outer cone would be
             // narrower than the inner one.
             l.Phi = 0.2f;
             d.Light(4, l);
         }},
        {"a point light without attenuation",
         [](LitDraw& d) {
             D3DLIGHT9 l = TestLight(D3DLIGHT_POINT);
             // The other two attenuation terms are already 0 in TestLight, so clearing this one
             // makes the whole denominator 0.
             l.Attenuation0 = 0.0f;
             d.Light(4, l);
         }},
        {"material and ambient",
         [](LitDraw& d) {
             D3DMATERIAL9 m{};
             m.Power = 20;
             d.state.SetMaterial(&m);
             // Material and ambient are values given to a program when it is used, so changing
             // them must not lead to another build.
             d.Render(D3DRS_AMBIENT, 0x00FF0000);
         }},
        {"local viewer without specular", [](LitDraw& d) { d.Render(D3DRS_LOCALVIEWER, 0); }},
        {"a specular source without specular lighting",
         [](LitDraw& d) { d.Render(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1); }},
        {"a colour source the vertex lacks, which reads the material",
         [](LitDraw& d) { d.Render(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2); }},
        {"fog values",
         [](LitDraw& d) {
             d.Render(D3DRS_FOGCOLOR, 0x123456);
             d.Render(D3DRS_FOGSTART, 0x3F000000);
             d.Render(D3DRS_FOGDENSITY, 0x40000000);
         }},
        {"fog modes with fog off",
         [](LitDraw& d) {
             // Both modes are set while FOGENABLE keeps its default of off, so neither may reach
             // the key.
             d.Render(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
             d.Render(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
         }},
        {"range fog without vertex fog", [](LitDraw& d) { d.Render(D3DRS_RANGEFOGENABLE, 1); }},
    };
    for (const auto& [name, change] : cases) {
        LitDraw d;
        change(d);
        EXPECT_EQ(d.Lit(), base) << name;
        EXPECT_EQ(Hash(d.Lit()), Hash(base)) << name;
    }
}

TEST(FixedFunctionKey, EveryLightingAndFogFieldThatChangesTheCodeChangesTheKey) {
    const FixedFunctionKey base = LitDraw().Lit();
    const std::vector<std::pair<const char*, std::function<FixedFunctionKey()>>> cases = {
        {"lighting off",
         [] {
             LitDraw d;
             d.Render(D3DRS_LIGHTING, 0);
             return d.Lit();
         }},
        {"a second light",
         [] {
             LitDraw d;
             // Index 0 comes before the directional light at 3, so this changes both the count and
             // the type in slot 0.
             d.Light(0, TestLight(D3DLIGHT_POINT));
             return d.Lit();
         }},
        {"a spot in place of the directional light",
         [] {
             LitDraw d;
             // The count stays at 1 and just the type differs, which shows that the key holds more
             // than the number of lights.
             d.Light(3, TestLight(D3DLIGHT_SPOT));
             return d.Lit();
         }},
        {"no normal", [] { return LitDraw().Lit(D3DFVF_XYZ | D3DFVF_DIFFUSE); }},
        {"normalised normals",
         [] {
             LitDraw d;
             d.Render(D3DRS_NORMALIZENORMALS, 1);
             return d.Lit();
         }},
        {"specular lighting",
         [] {
             LitDraw d;
             d.Render(D3DRS_SPECULARENABLE, 1);
             return d.Lit();
         }},
        {"colour vertex off",
         [] {
             LitDraw d;
             // Moves the diffuse source from the vertex back to the material, that is from 1 to 0.
             d.Render(D3DRS_COLORVERTEX, 0);
             return d.Lit();
         }},
        {"emissive from the diffuse colour",
         [] {
             LitDraw d;
             d.Render(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1);
             return d.Lit();
         }},
        {"flat shading",
         [] {
             LitDraw d;
             d.Render(D3DRS_SHADEMODE, D3DSHADE_FLAT);
             return d.Lit();
         }},
        {"vertex fog",
         [] {
             LitDraw d;
             d.Render(D3DRS_FOGENABLE, 1);
             // Fog needs both the enable state and a mode: with this format, which has no specular
             // colour, enabling it without a mode would select no fog at all.
             d.Render(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
             return d.Lit();
         }},
        {"pixel fog",
         [] {
             LitDraw d;
             d.Render(D3DRS_FOGENABLE, 1);
             d.Render(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
             return d.Lit();
         }},
    };
    // Collects the keys so far, so that a case is compared with the earlier ones as well as with
    // the base. Two fields that shared storage in the key could each differ from the base and
    // still collide with one another.
    std::vector<FixedFunctionKey> seen = {base};
    for (const auto& [name, make] : cases) {
        const FixedFunctionKey key = make();
        EXPECT_NE(key, base) << name;
        for (const FixedFunctionKey& other : seen)
            EXPECT_NE(key, other) << name << ": each case its own key";
        seen.push_back(key);
    }
    // Specular lighting with a local viewer differs from a distant one.
    LitDraw local, distant;
    for (LitDraw* d : {&local, &distant})
        d->Render(D3DRS_SPECULARENABLE, 1);
    // The viewer setting counts here because specular lighting is on for both draws; without
    // specular it is one of the cases that leave the key unchanged.
    distant.Render(D3DRS_LOCALVIEWER, 0);
    EXPECT_NE(local.Lit(), distant.Lit());
    // A hash does not promise different values for different keys. For this pair it shows that the
    // viewer setting takes part in the hash.
    EXPECT_NE(Hash(local.Lit()), Hash(distant.Lit()));
}

TEST(FixedFunctionKey, FogTakesItsFactorFromWhereTheStatesSay) {
    // The rows give the order of choice: a valid table mode first, then a vertex mode for
    // untransformed vertices, then the specular alpha if the format has one, and otherwise no fog.
    // The stored mode is 0 where no formula is used.
    const struct {
        const char* name;
        std::uint32_t fvf;
        std::uint32_t table, vertex;
        gfx::FogKind kind;
        std::uint8_t mode;
    } cases[] = {
        {"table mode wins", kLitFvf, D3DFOG_LINEAR, D3DFOG_EXP, gfx::FogKind::kTable,
         D3DFOG_LINEAR},
        {"vertex mode", kLitFvf, D3DFOG_NONE, D3DFOG_EXP2, gfx::FogKind::kVertex, D3DFOG_EXP2},
        {"pre-transformed with specular: its alpha",
         D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, D3DFOG_NONE, D3DFOG_LINEAR,
         gfx::FogKind::kSpecularAlpha, 0},
        {"pre-transformed without specular: none", D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DFOG_NONE,
         D3DFOG_LINEAR, gfx::FogKind::kNone, 0},
        {"pre-transformed, table mode", D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DFOG_EXP, D3DFOG_NONE,
         gfx::FogKind::kTable, D3DFOG_EXP},
        {"no formula, specular alpha", kLitFvf | D3DFVF_SPECULAR, D3DFOG_NONE, D3DFOG_NONE,
         gfx::FogKind::kSpecularAlpha, 0},
        {"an unknown mode counts as none", kLitFvf, 9, 7, gfx::FogKind::kNone, 0},
    };
    for (const auto& c : cases) {
        LitDraw d;
        d.Render(D3DRS_FOGENABLE, 1);
        d.Render(D3DRS_FOGTABLEMODE, c.table);
        d.Render(D3DRS_FOGVERTEXMODE, c.vertex);
        // Switched on for all rows, so the check on range_fog shows that it survives for vertex
        // fog and is dropped for the other kinds.
        d.Render(D3DRS_RANGEFOGENABLE, 1);
        const FixedFunctionKey key = d.Key(c.fvf, 0);
        EXPECT_EQ(key.fog, c.kind) << c.name;
        EXPECT_EQ(key.fog_mode, c.mode) << c.name;
        EXPECT_EQ(key.range_fog, c.kind == gfx::FogKind::kVertex) << c.name;
    }
}

TEST(FixedFunctionSource, LightsAndFogAreStraightLineCodeOfTheKey) {
    LitDraw d;
    // Together with LitDraw's light at 3, the enabled indices are 0, 3 and 5, one light of each
    // type.
    d.Light(0, TestLight(D3DLIGHT_POINT));
    d.Light(5, TestLight(D3DLIGHT_SPOT));
    d.Render(D3DRS_SPECULARENABLE, 1);
    d.Render(D3DRS_FOGENABLE, 1);
    d.Render(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    const FixedFunctionKey key = d.Lit();
    ASSERT_EQ(key.light_count, 3);
    // Slots follow the light's index and not the order of the calls: the point light at 0 comes
    // first although the directional light was set before it.
    EXPECT_EQ(key.light_types[0], D3DLIGHT_POINT);
    EXPECT_EQ(key.light_types[1], D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(key.light_types[2], D3DLIGHT_SPOT);
    const gfx::FixedFunctionSource source = gfx::FixedFunctionSourceOf(key);
    EXPECT_EQ(Count(source.vertex, "if ("), 0u) << source.vertex;
    // Each light gets its own block with its own direction vector, so the number of these
    // declarations equals the number of lights; a loop over the lights would contain it once.
    EXPECT_EQ(Count(source.vertex, "vec3 l ="), 3u);
    EXPECT_EQ(Count(source.vertex, "float rho"), 1u) << "one spot";
    EXPECT_EQ(Count(source.vertex, "vec3 to_light"), 2u) << "point and spot";
    EXPECT_EQ(Count(source.vertex, "specular_sum +="), 3u);
    // The array size belongs to a key with three lights. A change to what is stored per light
    // changes this text as well.
    EXPECT_NE(source.vertex.find("uniform vec4 u_lights[21];"), std::string::npos);
    EXPECT_NE(source.vertex.find("v_fog ="), std::string::npos);
    // Fog blends red, green and blue and leaves alpha alone. A factor of 1 keeps the current
    // colour and 0 gives the fog colour.
    EXPECT_NE(source.pixel.find("mix(u_fog_color.rgb, current.rgb, fog)"), std::string::npos);
    EXPECT_EQ(Count(source.pixel, "if ("), 0u);

    // Without lights: no light code and no light uniforms.
    LitDraw dark;
    // Lighting stays on but no light is enabled. The vertex code must still write a lit colour,
    // hence the search for v_diffuse below.
    dark.state.LightEnable(3, 0);
    const gfx::FixedFunctionSource unlit = gfx::FixedFunctionSourceOf(dark.Lit());
    EXPECT_EQ(unlit.vertex.find("u_lights"), std::string::npos);
    EXPECT_NE(unlit.vertex.find("v_diffuse = clamp("), std::string::npos);
}

// --- The code ----------------------------------------------------------------

TEST(FixedFunctionSource, HoldsStraightLineCodeForExactlyTheKeysStages) {
    Draw one;
    Draw three;
    three.Stage(1, D3DTSS_COLOROP, D3DTOP_LERP);
    // LERP reads a third argument, here stage 1's constant. It is the one constant in use, so the
    // source may name u_constant1 but not the constants of stages 0 and 2.
    three.Stage(1, D3DTSS_COLORARG0, D3DTA_CONSTANT);
    three.Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    three.Stage(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    three.Stage(2, D3DTSS_COLOROP, D3DTOP_ADD);
    // Takes the texture factor because the key is made with two textures, which leaves stage 2
    // without one; an operation reading a texture would be reduced to a pass-through.
    three.Stage(2, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    three.Render(D3DRS_ALPHATESTENABLE, 1);
    three.Render(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The strings in `present` must occur in the pixel source and those in `absent` must not. They
    // are matched as exact text, so renaming a uniform or changing the generator's spacing means
    // updating them.
    struct Case {
        const char* name;
        FixedFunctionKey key;
        int stages;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"one textured stage",
         one.Key(),
         1,
         {"uniform sampler2D u_texture0;", "texture(u_texture0, v_tex0.xy)"},
         {"u_texture1", "u_texture_factor", "u_alpha_ref", "u_constant", "discard",
          "specular.rgb"}},
        {"three stages with a constant, the texture factor and an alpha test",
         three.Key(kTexturedFvf, 2),
         3,
         {"u_constant1", "u_texture_factor", "(1.0 - u_constant1)", "u_texture1", "u_alpha_ref",
          "discard"},
         {"u_constant0", "u_constant2", "u_texture2"}},
        {"untextured",
         Draw().Key(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 0),
         1,
         {"vec4 diffuse = v_diffuse;"},
         {"sampler", "v_tex"}},
    };
    for (const Case& c : cases) {
        const gfx::FixedFunctionSource source = gfx::FixedFunctionSourceOf(c.key);
        // No branch at all: the stages' operations are in the code itself.
        EXPECT_EQ(Count(source.pixel, "if ("), c.key.alpha_func == D3DCMP_ALWAYS ? 0u : 1u)
            << c.name << "\n"
            << source.pixel;
        EXPECT_EQ(Count(source.vertex, "if ("), 0u) << c.name;
        // Each stage declares one such variable, so their number shows that no code was produced
        // for stages outside the key.
        EXPECT_EQ(Count(source.pixel, "vec4 color"), static_cast<std::size_t>(c.stages)) << c.name;
        for (const char* text : c.present)
            EXPECT_NE(source.pixel.find(text), std::string::npos) << c.name << ": " << text;
        for (const char* text : c.absent)
            EXPECT_EQ(source.pixel.find(text), std::string::npos) << c.name << ": " << text;
    }
    Draw unlit;  // lit vertices take their colour from the lighting
    unlit.Render(D3DRS_LIGHTING, 0);
    // This format has neither a screen position nor a diffuse colour. The vertex code must
    // therefore use the matrix and not the target size, must not declare a_diffuse, and the pixel
    // code starts from white.
    const gfx::FixedFunctionSource transformed =
        gfx::FixedFunctionSourceOf(unlit.Key(D3DFVF_XYZ | D3DFVF_TEX1));
    EXPECT_NE(transformed.vertex.find("u_world_view_projection"), std::string::npos);
    EXPECT_EQ(transformed.vertex.find("u_target_size"), std::string::npos);
    EXPECT_EQ(transformed.vertex.find("a_diffuse"), std::string::npos);
    EXPECT_NE(transformed.pixel.find("vec4 diffuse = vec4(1.0);"), std::string::npos);
}

// --- The cache ---------------------------------------------------------------

// A cache whose programs are numbers, with a record of what it built and
// destroyed.
struct CountingCache {
    // The callbacks capture `this`, so a CountingCache must stay where it was made; a copy would
    // go on writing to the original's lists. An empty `builds` means that every key builds.
    explicit CountingCache(std::size_t cap,
                           std::function<bool(const FixedFunctionKey&)> builds = nullptr)
        : cache(
              cap,
              [this, builds](const FixedFunctionKey& key, gfx::GlProgram* out, std::string* why) {
                  // Noted before the outcome is known, so failed attempts count too. The failure
                  // test relies on this to see that there was just one attempt.
                  built.push_back(key.stages[0].color_op);
                  if (builds && !builds(key)) {
                      *why = "no such program";
                      // Returning here leaves `next` alone, so a failure uses up no number and the
                      // first program that does build is still 1.
                      return false;
                  }
                  // Counting starts at 1, which leaves 0 free for Find to report that there is no
                  // program.
                  out->program = ++next;
                  return true;
              },
              [this](gfx::GlProgram* p) { destroyed.push_back(p->program); }) {}

    std::uint32_t Find(std::uint8_t op, std::string* error = nullptr) {
        const gfx::GlProgram* p = cache.Find(KeyOf(op), error);
        return p ? p->program : 0;
    }
    // These keys differ in the colour operation alone, so the operation identifies the key and can
    // be used to read the `built` list.
    static FixedFunctionKey KeyOf(std::uint8_t op) {
        FixedFunctionKey key;
        key.stage_count = 1;
        key.stages[0].color_op = op;
        return key;
    }

    std::vector<int> built;
    std::vector<std::uint32_t> destroyed;
    std::uint32_t next = 0;
    // Declared last, so it is constructed after the lists and destroyed before them. A destroy
    // callback that runs during its destruction still finds `destroyed` alive.
    gfx::GlProgramCache cache;
};

TEST(GlProgramCache, BuildsEachKeyOnceAndCountsItsHits) {
    CountingCache c(8);
    EXPECT_EQ(c.Find(D3DTOP_MODULATE), 1u);
    EXPECT_EQ(c.Find(D3DTOP_MODULATE), 1u);
    EXPECT_EQ(c.Find(D3DTOP_ADD), 2u);
    EXPECT_EQ(c.Find(D3DTOP_MODULATE), 1u);
    EXPECT_EQ(c.built, (std::vector<int>{D3DTOP_MODULATE, D3DTOP_ADD}));
    gfx::ProgramCacheStats stats = c.cache.Stats();
    EXPECT_EQ(stats.programs, 2u);
    EXPECT_EQ(stats.capacity, 8u);
    EXPECT_EQ(stats.lookups, 4u);
    // Of the four lookups, the first MODULATE and the ADD had to build; the second and third
    // MODULATE were hits.
    EXPECT_EQ(stats.hits, 2u);
    // Made ahead: built, but no lookup.
    EXPECT_TRUE(c.cache.Prepare(CountingCache::KeyOf(D3DTOP_SUBTRACT), nullptr));
    // The second call finds the program already there: it succeeds again, but the build list stays
    // at three entries.
    EXPECT_TRUE(c.cache.Prepare(CountingCache::KeyOf(D3DTOP_SUBTRACT), nullptr));
    EXPECT_EQ(c.built.size(), 3u);
    EXPECT_EQ(c.cache.Stats().lookups, 4u);
    EXPECT_EQ(c.Find(D3DTOP_SUBTRACT), 3u);
    // Clears the counters and not the contents: lookups and hits return to 0 while the three
    // programs stay.
    c.cache.ResetCounts();
    stats = c.cache.Stats();
    EXPECT_EQ(stats.lookups, 0u);
    EXPECT_EQ(stats.hits, 0u);
    EXPECT_EQ(stats.programs, 3u);
    c.cache.Clear();
    EXPECT_EQ(c.cache.Stats().programs, 0u);
    // Sorted because the test does not depend on the order in which Clear destroys the programs.
    std::sort(c.destroyed.begin(), c.destroyed.end());
    EXPECT_EQ(c.destroyed, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(GlProgramCache, DropsTheLeastRecentlyUsedProgramBeyondItsCap) {
    CountingCache c(2);
    c.Find(D3DTOP_MODULATE);  // 1
    c.Find(D3DTOP_ADD);       // 2
    c.Find(D3DTOP_MODULATE);  // used again: ADD is now the oldest
    // The cap is 2, so a third program pushes one out. MODULATE was used after ADD, so program 2
    // goes, although program 1 is older.
    EXPECT_EQ(c.Find(D3DTOP_SUBTRACT), 3u);
    EXPECT_EQ(c.destroyed, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(c.cache.Stats().programs, 2u);
    EXPECT_EQ(c.Find(D3DTOP_MODULATE), 1u) << "kept";
    // The lookup just above made MODULATE the most recent again, so building ADD as number 4 drops
    // SUBTRACT, number 3.
    EXPECT_EQ(c.Find(D3DTOP_ADD), 4u) << "built again";
    EXPECT_EQ(c.destroyed, (std::vector<std::uint32_t>{2, 3}));
}

TEST(GlProgramCache, AKeyWhoseProgramDoesNotBuildIsReportedOnceAndNotBuiltAgain) {
    CountingCache c(
        4, [](const FixedFunctionKey& key) { return key.stages[0].color_op != D3DTOP_LERP; });
    std::string error;
    EXPECT_EQ(c.Find(D3DTOP_LERP, &error), 0u);
    EXPECT_EQ(error, "no such program");
    // Emptied so that the next check can tell a repeated message from the one left over from the
    // first lookup.
    error.clear();
    EXPECT_EQ(c.Find(D3DTOP_LERP, &error), 0u);
    EXPECT_EQ(error, "") << "said once";
    // The second lookup made no new attempt: the failure is remembered under its key, so a draw
    // with that key does not compile again each time.
    EXPECT_EQ(c.built.size(), 1u);
    EXPECT_EQ(c.Find(D3DTOP_ADD), 1u) << "other keys still build";
    c.cache.Clear();
    // The failed LERP key has no program, so clearing must not call the destroy callback for it;
    // only ADD's program 1 appears.
    EXPECT_EQ(c.destroyed, (std::vector<std::uint32_t>{1})) << "nothing to destroy for a failure";
}

}  // namespace

}  // namespace gl_program_key_test
