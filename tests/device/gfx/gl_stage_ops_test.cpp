// Every texture-stage operation and argument selector drawn through the
// OpenGL back end's generated programs, each pixel compared with the colour
// that the operation's formula gives, computed here.
//
// The draws run three stages: stage 0 puts its constant into temp, stage 1
// makes the current colour diffuse times texture factor, and stage 2 holds
// the operation or selector under test. So every selector reads a value of
// its own.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "device/gfx/backend.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gl_device_fixture.h"

namespace gl_stage_ops_test {

namespace {

using Color = std::array<double, 4>;  // r, g, b, a in 0..1

// D3DCOLOR packs alpha in the top byte, then red, green and blue; the result puts alpha last.
// 0x99CC6633 becomes {0.8, 0.4, 0.2, 0.6}.
Color ColorOf(D3DCOLOR c) {
    return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
            (c >> 24) / 255.0};
}

// The inputs: all different, none 0 or 1.
constexpr D3DCOLOR kTexture = 0x99CC6633;
constexpr D3DCOLOR kDiffuse = 0x664D80E6;
constexpr D3DCOLOR kSpecular = 0x33204060;
constexpr D3DCOLOR kFactor = 0x40803366;
constexpr D3DCOLOR kTempConstant = 0x8C5A7A3C;  // stage 0's constant, put into temp
constexpr D3DCOLOR kConstant = 0xB3336699;      // stage 2's constant

// The values each selector reads at stage 2.
Color Selected(std::uint32_t selector) {
    // The selector must come without modifier bits, as Argument passes it; with one left in, it
    // would match no case and read as the constant.
    switch (selector) {
        case D3DTA_DIFFUSE:
            return ColorOf(kDiffuse);
        // What stage 1 of Draw leaves behind. Red is 0x4D times 0x80, about 0.302 * 0.502 = 0.152,
        // and alpha is 0.4 * 0.251 = 0.1. A change to stage 1 must be repeated here.
        case D3DTA_CURRENT: {
            Color c = ColorOf(kDiffuse);
            const Color f = ColorOf(kFactor);
            for (int i = 0; i < 4; ++i)
                c[i] *= f[i];
            return c;
        }
        case D3DTA_TEXTURE:
            return ColorOf(kTexture);
        case D3DTA_TFACTOR:
            return ColorOf(kFactor);
        case D3DTA_SPECULAR:
            return ColorOf(kSpecular);
        case D3DTA_TEMP:
            return ColorOf(kTempConstant);
        default:
            return ColorOf(kConstant);
    }
}

// Applies the modifiers to the selected value. With both set, the inverted alpha fills the four
// channels: the texture's 0.6 gives 0.4. The order of the two steps makes no difference to that
// result.
Color Argument(std::uint32_t arg) {
    Color v = Selected(arg & D3DTA_SELECTMASK);
    if (arg & D3DTA_COMPLEMENT) {
        for (double& x : v)
            x = 1.0 - x;
    }
    if (arg & D3DTA_ALPHAREPLICATE)
        v = {v[3], v[3], v[3], v[3]};
    return v;
}

// Direct3D's formulas, channel by channel where they work so.
Color Operate(std::uint32_t op, const Color& a1, const Color& a2, const Color& a0) {
    // The blend weights come from fixed sources, whatever the arguments select. They lie well
    // apart, 0.4 for diffuse, 0.6 for texture, 0.25 for factor and 0.1 for current, so a program
    // that takes the wrong alpha gives another colour.
    const double diffuse_alpha = ColorOf(kDiffuse)[3];
    const double texture_alpha = ColorOf(kTexture)[3];
    const double factor_alpha = ColorOf(kFactor)[3];
    const double current_alpha = Selected(D3DTA_CURRENT)[3];
    // Works on the alpha channel too, so one result serves whether the operation is used for
    // colour or for alpha. Nothing is clamped here; results may leave 0..1 until Byte clamps them.
    auto each = [&](const std::function<double(double, double, double)>& f) {
        Color out{};
        for (int i = 0; i < 4; ++i)
            out[i] = f(a1[i], a2[i], a0[i]);
        return out;
    };
    // The weight s belongs to the first argument. With the diffuse alpha 0.4, texture red 0.8 over
    // diffuse red 0.302 gives 0.32 + 0.181 = 0.501.
    auto blend = [&](double s) {
        return each([s](double x, double y, double) { return x * s + y * (1 - s); });
    };
    switch (op) {
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return each([](double x, double y, double) { return x * y; });
        case D3DTOP_MODULATE2X:
            return each([](double x, double y, double) { return 2 * x * y; });
        case D3DTOP_MODULATE4X:
            return each([](double x, double y, double) { return 4 * x * y; });
        case D3DTOP_ADD:
            return each([](double x, double y, double) { return x + y; });
        case D3DTOP_ADDSIGNED:
            return each([](double x, double y, double) { return x + y - 0.5; });
        case D3DTOP_ADDSIGNED2X:
            return each([](double x, double y, double) { return (x + y - 0.5) * 2; });
        // Can go negative: texture blue 0.2 minus diffuse blue 0.902 is -0.702, which is expected
        // as 0 in the pixel.
        case D3DTOP_SUBTRACT:
            return each([](double x, double y, double) { return x - y; });
        // The same as x + y - x * y, so inputs in 0..1 cannot overflow: 0.8 and 0.302 give 0.86.
        case D3DTOP_ADDSMOOTH:
            return each([](double x, double y, double) { return x + y * (1 - x); });
        case D3DTOP_BLENDDIFFUSEALPHA:
            return blend(diffuse_alpha);
        case D3DTOP_BLENDTEXTUREALPHA:
            return blend(texture_alpha);
        case D3DTOP_BLENDFACTORALPHA:
            return blend(factor_alpha);
        // The first argument is taken as already multiplied by its alpha, so it is added whole and
        // only the second is scaled.
        case D3DTOP_BLENDTEXTUREALPHAPM:
            return each([&](double x, double y, double) { return x + y * (1 - texture_alpha); });
        case D3DTOP_BLENDCURRENTALPHA:
            return blend(current_alpha);
        // In this and the next three operations a1[3] is the first argument's alpha, used for each
        // channel. They are colour operations, so the tests use only r, g and b of these results.
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            return each([&](double x, double y, double) { return x + a1[3] * y; });
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            return each([&](double x, double y, double) { return x * y + a1[3]; });
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            return each([&](double x, double y, double) { return (1 - a1[3]) * y + x; });
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            return each([&](double x, double y, double) { return (1 - x) * y + a1[3]; });
        // Subtracting 0.5 turns 0..1 into a signed half range, and the factor 4 makes up for
        // halving both vectors. The alpha of the arguments takes no part, yet the scalar fills
        // alpha as well. Texture and diffuse give about -0.72, which clamps to 0.
        case D3DTOP_DOTPRODUCT3: {
            double dot = 0;
            for (int i = 0; i < 3; ++i)
                dot += (a1[i] - 0.5) * (a2[i] - 0.5);
            return {4 * dot, 4 * dot, 4 * dot, 4 * dot};
        }
        // The third argument is the addend: constant red 0.2 plus 0.8 * 0.302 gives 0.442.
        case D3DTOP_MULTIPLYADD:
            return each([](double x, double y, double z) { return z + x * y; });
        // The third argument is the weight of the first, channel by channel: red is 0.2 * 0.8 +
        // 0.8 * 0.302 = 0.402.
        case D3DTOP_LERP:
            return each([](double x, double y, double z) { return z * x + (1 - z) * y; });
        // An operation added to kOps without a case above lands here and is silently expected to
        // give its first argument.
        default:  // SELECTARG1; PREMODULATE and the bump-mapping ones give it too
            return a1;
    }
}

// Clamps as an 8-bit target does, then rounds to the nearest step: -0.702 gives 0, 1.102 gives 255
// and 0.5 gives 128.
int Byte(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The members must stay in the order the vertex format fixes: position with rhw, diffuse,
// specular, then texture coordinates. Its size is also the stride of the draw.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
// A texture coordinate set without size bits holds two floats, matching u and v.
constexpr std::uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Gives each test a device of its own with an 8 by 8 target. Within one test, states last from one
// Draw to the next, so a callback must set each stage 2 state that an earlier callback may have
// changed.
class StageOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already named in the environment. The call stands
        // before the device is made so that SDL can see the value.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d_), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(8, 8);
        p.BackBufferFormat = D3DFMT_A8R8G8B8;  // keeps the alpha that is drawn
        ASSERT_EQ(d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &device_),
                  D3D_OK);
        // With a single texel, any coordinate and filter gives the same colour. It also means one
        // 32-bit write fills the level, and the row pitch does not matter.
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<std::uint32_t*>(locked.pBits) = kTexture;
        ASSERT_EQ(texture_->UnlockRect(0), D3D_OK);
    }
    void TearDown() override {
        // TearDown also runs after SetUp has failed halfway, so each pointer may still be null.
        // The texture goes before its device, and the device before the object that created it.
        if (texture_)
            texture_->Release();
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
    }

    // A failed call is reported, but ASSERT leaves only this helper, so the draw still takes
    // place.
    void Stage(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value) {
        ASSERT_EQ(device_->SetTextureStageState(stage, type, value), D3D_OK);
    }

    // Draws with stage 2 as `set_up` leaves it and reads the middle pixel.
    std::uint32_t Draw(const std::function<void()>& set_up) {
        // ASSERT needs a function that returns void, so this one uses EXPECT and carries on after
        // a failure.
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
        Stage(0, D3DTSS_CONSTANT, kTempConstant);
        Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        Stage(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
        Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        Stage(0, D3DTSS_ALPHAARG1, D3DTA_CONSTANT);
        // Sending the result to temp leaves the current colour alone and keeps the constant
        // readable until stage 2, as stage 1 writes only to current.
        Stage(0, D3DTSS_RESULTARG, D3DTA_TEMP);
        Stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        Stage(1, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        Stage(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        Stage(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        Stage(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Stage(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        Stage(2, D3DTSS_CONSTANT, kConstant);
        // A stage uses the coordinate set of its own number by default, but these vertices carry
        // only set 0.
        Stage(2, D3DTSS_TEXCOORDINDEX, 0);
        EXPECT_EQ(device_->SetTexture(2, texture_), D3D_OK);
        // Runs after the common states, so the callback may replace them or add a stage 3, and
        // before the draw, so that they count.
        set_up();
        // The corners share their colours and coordinates, so interpolation cannot alter the
        // inputs. The edges at -0.5 and 7.5 cover the 8 by 8 target.
        const Vertex v[4] = {{-0.5f, -0.5f, 0, 1, kDiffuse, kSpecular, 0.5f, 0.5f},
                             {7.5f, -0.5f, 0, 1, kDiffuse, kSpecular, 0.5f, 0.5f},
                             {-0.5f, 7.5f, 0, 1, kDiffuse, kSpecular, 0.5f, 0.5f},
                             {7.5f, 7.5f, 0, 1, kDiffuse, kSpecular, 0.5f, 0.5f}};
        EXPECT_EQ(device_->SetFVF(kFvf), D3D_OK);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
        gfx::Image image;
        EXPECT_EQ(device_->ReadBackBuffer(&image), D3D_OK);
        // A failed read may leave the image empty; 0 then stands in for the pixel instead of a
        // read out of bounds.
        return image.pixels.empty() ? 0 : image.At(4, 4);
    }

    // The pixel's channel `i` (0 red .. 3 alpha) against `expected`.
    static ::testing::AssertionResult Near(std::uint32_t pixel, int i, double expected) {
        // Maps the r, g, b, a order of Color to the bit positions in the ARGB pixel.
        static constexpr int kShift[4] = {16, 8, 0, 24};
        const int actual = static_cast<int>((pixel >> kShift[i]) & 0xFF);
        // Allows two steps either way for rounding in the shader and the target: an expected 128
        // accepts 126 to 130.
        if (std::abs(actual - Byte(expected)) <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "channel "
               << "rgba"[i] << " is " << actual << ", the formula gives " << Byte(expected);
    }

    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    gfx::Texture* texture_ = nullptr;
};

struct OpCase {
    const char* name;
    std::uint32_t op;
    // When false, the operation works on colour only and the test pairs it with SELECTARG1 for
    // alpha.
    bool alpha;  // also drawn as the alpha operation
};

constexpr OpCase kOps[] = {
    {"SELECTARG1", D3DTOP_SELECTARG1, true},
    {"SELECTARG2", D3DTOP_SELECTARG2, true},
    {"MODULATE", D3DTOP_MODULATE, true},
    {"MODULATE2X", D3DTOP_MODULATE2X, true},
    {"MODULATE4X", D3DTOP_MODULATE4X, true},
    {"ADD", D3DTOP_ADD, true},
    {"ADDSIGNED", D3DTOP_ADDSIGNED, true},
    {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, true},
    {"SUBTRACT", D3DTOP_SUBTRACT, true},
    {"ADDSMOOTH", D3DTOP_ADDSMOOTH, true},
    {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, true},
    {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, true},
    {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA, true},
    {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM, true},
    {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA, true},
    {"PREMODULATE", D3DTOP_PREMODULATE, true},
    {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR, false},
    {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA, false},
    {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR, false},
    {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA, false},
    {"BUMPENVMAP", D3DTOP_BUMPENVMAP, true},
    {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE, true},
    {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3, true},
    {"MULTIPLYADD", D3DTOP_MULTIPLYADD, true},
    {"LERP", D3DTOP_LERP, true},
};

// Arguments: texture, diffuse and the stage constant (arg1, arg2, arg0);
// the colour-only operations leave the alpha to SELECTARG1 of the texture.
TEST_F(StageOps, EveryOperationGivesItsFormulasColourAndAlpha) {
    // The counters are compared as a difference, so lookups made before the loop do not count.
    gfx::ProgramCacheStats before;
    ASSERT_EQ(device_->GetProgramCacheStats(&before), D3D_OK);
    for (const OpCase& c : kOps) {
        const std::uint32_t alpha_op = c.alpha ? c.op : D3DTOP_SELECTARG1;
        const std::uint32_t pixel = Draw([&] {
            Stage(2, D3DTSS_COLOROP, c.op);
            Stage(2, D3DTSS_ALPHAOP, alpha_op);
            // Colour and alpha get the same three arguments, which lets one set of a1, a2 and a0
            // predict both halves of the pixel.
            for (const auto type : {D3DTSS_COLORARG1, D3DTSS_ALPHAARG1})
                Stage(2, type, D3DTA_TEXTURE);
            for (const auto type : {D3DTSS_COLORARG2, D3DTSS_ALPHAARG2})
                Stage(2, type, D3DTA_DIFFUSE);
            for (const auto type : {D3DTSS_COLORARG0, D3DTSS_ALPHAARG0})
                Stage(2, type, D3DTA_CONSTANT);
        });
        const Color a1 = Argument(D3DTA_TEXTURE);
        const Color a2 = Argument(D3DTA_DIFFUSE);
        const Color a0 = Argument(D3DTA_CONSTANT);
        const Color color = Operate(c.op, a1, a2, a0);
        // The hardware runs colour and alpha as separate operations, so the expected alpha comes
        // from its own call; of each result only the matching channels are used.
        const Color alpha = Operate(alpha_op, a1, a2, a0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(pixel, i, color[i])) << c.name;
        EXPECT_TRUE(Near(pixel, 3, alpha[3])) << c.name;
    }
    gfx::ProgramCacheStats after;
    ASSERT_EQ(device_->GetProgramCacheStats(&after), D3D_OK);
    // Counts lookups, not programs built. It holds only while clearing and reading back look up
    // none.
    EXPECT_EQ(after.lookups - before.lookups, std::size(kOps)) << "one program per draw";
}

// SELECTARG1 passes its argument through unchanged, so the pixel shows the argument itself. Seven
// selectors with four modifier sets make 28 draws.
TEST_F(StageOps, EveryArgumentSelectorAndModifierReadsItsValue) {
    const struct {
        const char* name;
        std::uint32_t selector;
    } selectors[] = {
        {"DIFFUSE", D3DTA_DIFFUSE},   {"CURRENT", D3DTA_CURRENT},   {"TEXTURE", D3DTA_TEXTURE},
        {"TFACTOR", D3DTA_TFACTOR},   {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
        {"CONSTANT", D3DTA_CONSTANT},
    };
    const struct {
        const char* name;
        std::uint32_t bits;
    } modifiers[] = {
        {"", 0},
        {" | COMPLEMENT", D3DTA_COMPLEMENT},
        {" | ALPHAREPLICATE", D3DTA_ALPHAREPLICATE},
        {" | COMPLEMENT | ALPHAREPLICATE", D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE},
    };
    for (const auto& s : selectors) {
        for (const auto& m : modifiers) {
            const std::uint32_t arg = s.selector | m.bits;
            const std::uint32_t pixel = Draw([&] {
                Stage(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                Stage(2, D3DTSS_COLORARG1, arg);
                Stage(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                Stage(2, D3DTSS_ALPHAARG1, arg);
            });
            // For TFACTOR with both modifiers, alpha 0.251 is inverted to 0.749, so 191 is
            // expected in each channel.
            const Color expected = Argument(arg);
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(Near(pixel, i, expected[i])) << s.name << m.name;
        }
    }
}

// The stage's result goes to temp, not to the current colour, and a later
// stage reads it back; an alpha op of DISABLE keeps the current alpha.
TEST_F(StageOps, ResultsGoToTempAndDisabledAlphaKeepsTheCurrentAlpha) {
    const std::uint32_t pixel = Draw([&] {
        Stage(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        Stage(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // With the result going to temp, the current alpha is copied there, replacing the 0.549
        // that stage 0 left.
        Stage(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        Stage(2, D3DTSS_RESULTARG, D3DTA_TEMP);
        // Adds the two registers, so the sum is right only if stage 2 left current untouched: red
        // is 0.8 + 0.152 = 0.952, or 243. Stage 3 sets no result argument and so writes to
        // current, which becomes the pixel.
        Stage(3, D3DTSS_COLOROP, D3DTOP_ADD);
        Stage(3, D3DTSS_COLORARG1, D3DTA_TEMP);
        Stage(3, D3DTSS_COLORARG2, D3DTA_CURRENT);
        Stage(3, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        Stage(3, D3DTSS_ALPHAARG1, D3DTA_TEMP);
    });
    const Color texture = Selected(D3DTA_TEXTURE);
    const Color current = Selected(D3DTA_CURRENT);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(pixel, i, texture[i] + current[i])) << "rgb"[i];
    // The current alpha 0.1 gives 26. Stage 0's alpha in temp would give 140 and the texture's
    // 153, so either mistake shows.
    EXPECT_TRUE(Near(pixel, 3, current[3])) << "temp took the current alpha";
}

}  // namespace

}  // namespace gl_stage_ops_test
