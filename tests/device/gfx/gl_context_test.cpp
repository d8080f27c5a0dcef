// The OpenGL back end's contexts: devices made one after another share one
// context (and the Direct3D objects one probe), a device alive beside
// another has its own, and a context taken over from a gone device starts
// as a new one would, whatever that device left behind.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_program.h"
#include "device/gfx/gl_backend.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

using device_testing::RhwTexVertex;
using device_testing::RhwVertex;

// A Direct3D object and a 16x16 device on it, released in that order's
// reverse.
class Made {
public:
    Made() {
        // Has to come before the back end is first used. The final 0 keeps a driver already set in
        // the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Fatal assertions cannot be used in a constructor, so failures are noted and the pointers
        // may stay null. Tests therefore assert that the device is not null before they use it.
        EXPECT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(16, 16);
        if (d3d) {
            EXPECT_EQ(
                d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &p, nullptr, &device),
                D3D_OK);
        }
    }
    ~Made() {
        // The device was created from the Direct3D object, so it goes first. Either pointer is
        // null if its creation failed.
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }
    // The destructor releases both pointers, so a copy would release them a second time.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;

    void Quad(D3DCOLOR color) {
        // Direct3D 9 puts pixel centres at whole numbers, so the edges at -0.5 and 15.5 cover
        // pixels 0 to 15 exactly, the whole 16x16 target.
        const RhwVertex v[4] = {{-0.5f, -0.5f, 0, 1, color},
                                {15.5f, -0.5f, 0, 1, color},
                                {-0.5f, 15.5f, 0, 1, color},
                                {15.5f, 15.5f, 0, 1, color}};
        EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }
    void TexturedQuad(D3DCOLOR color) {
        // The same quad with coordinates from 0 to 1, which stretches the texture once over the
        // target.
        const RhwTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, color, 0, 0},
                                   {15.5f, -0.5f, 0, 1, color, 1, 0},
                                   {-0.5f, 15.5f, 0, 1, color, 0, 1},
                                   {15.5f, 15.5f, 0, 1, color, 1, 1}};
        EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwTexVertex)), D3D_OK);
    }
    std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) {
        gfx::Image image;
        EXPECT_EQ(device->ReadBackBuffer(&image), D3D_OK);
        // An image that could not be read gives 0, which differs from the opaque colours the tests
        // expect.
        return image.pixels.empty() ? 0 : image.At(x, y);
    }
    // The caller owns the reference returned, which is null if the creation failed.
    gfx::Texture* SolidTexture(D3DCOLOR color) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT locked{};
        if (t && t->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 2; ++y) {
                // Rows are stepped by the lock's pitch in bytes, because a row may take more room
                // than its two texels.
                auto* row = reinterpret_cast<std::uint32_t*>(
                    static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
                row[0] = row[1] = color;
            }
            t->UnlockRect(0);
        }
        return t;
    }

    gfx::Direct3D* d3d = nullptr;
    gfx::Device* device = nullptr;
};

TEST(GlContexts, DevicesOneAfterAnotherShareOneContext) {
    { Made first; }  // the process's context exists and waits
    // Taken after a first device has come and gone, so the count does not depend on whether an
    // earlier test already made the context.
    const std::uint32_t made = gfx::OpenGlContextsMade();
    for (int i = 0; i < 3; ++i) {
        // Each device is destroyed at the end of its turn, before the next is made, which is what
        // lets one context serve them all.
        Made m;
        ASSERT_NE(m.device, nullptr);
        m.Quad(0xFF00FF00);
        EXPECT_EQ(m.Pixel(8, 8), 0xFF00FF00u);
    }
    EXPECT_EQ(gfx::OpenGlContextsMade(), made) << "no context and no probe made again";
}

TEST(GlContexts, DevicesAliveTogetherEachHaveTheirOwn) {
    Made a;
    Made b;
    ASSERT_NE(a.device, nullptr);
    ASSERT_NE(b.device, nullptr);
    // Both devices draw before either is read. A back end that drew into whichever context was
    // current last would mix up the two colours.
    a.Quad(0xFFFF0000);
    b.Quad(0xFF0000FF);
    EXPECT_EQ(a.Pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(8, 8), 0xFF0000FFu);
    a.Quad(0xFF00FF00);
    EXPECT_EQ(b.Pixel(8, 8), 0xFF0000FFu) << "a draw of one does not reach the other";
}

// The first device changes every state it can, binds resources and leaves
// some alive; the next device, on the same context, draws as on a new one.
TEST(GlContexts, ATakenOverContextStartsAsANewOne) {
    // Declared outside the block so that the references outlive the device that made the
    // resources.
    gfx::Texture* kept_texture = nullptr;
    gfx::Program* kept_program = nullptr;
    {
        Made old;
        ASSERT_NE(old.device, nullptr);
        gfx::Device* d = old.device;
        kept_texture = old.SolidTexture(0xFF804020);
        ASSERT_NE(kept_texture, nullptr);
        ASSERT_EQ(d->SetTexture(0, kept_texture), D3D_OK);
        // Stage 5 is bound as well, so that putting only the first texture unit back in order
        // would not be enough.
        ASSERT_EQ(d->SetTexture(5, kept_texture), D3D_OK);
        // The settings are chosen so that each leftover would show in the next device's quad. Zero
        // and one blending keeps the old pixel, the depth and alpha tests set to never drop
        // everything, and the write mask lets only red through.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // A 4x4 corner: if it survived, pixel (15, 15) of the next device would stay undrawn.
        const D3DVIEWPORT9 corner{0, 0, 4, 4, 0.0f, 0.5f};
        d->SetViewport(&corner);
        // Drawing with these settings makes sure they have been applied to the context and not
        // merely stored in the device's state.
        old.TexturedQuad(0xFFFFFFFF);
        std::string errors;
        ASSERT_EQ(d->CreateProgram("void main() { gl_Position = d3d_screen(a_position); }",
                                   "out vec4 c; void main() { c = vec4(1.0, 0.0, 1.0, 1.0); }",
                                   &kept_program, &errors),
                  D3D_OK)
            << errors;
        // The program paints magenta and stays bound when the device goes, so a leftover binding
        // would show as a wrong colour.
        ASSERT_EQ(d->SetProgram(kept_program), D3D_OK);
        old.Quad(0xFFFFFFFF);
        gfx::Texture* target = nullptr;
        ASSERT_EQ(d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                   D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        gfx::Surface* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
        // The device ends with its target switched away from the back buffer. The next device has
        // to draw to its own back buffer regardless.
        ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
        // The device holds the target while it is set, so the test can drop its own references at
        // once.
        level->Release();
        target->Release();
    }
    const std::uint32_t made = gfx::OpenGlContextsMade();
    Made fresh;
    ASSERT_NE(fresh.device, nullptr);
    EXPECT_EQ(gfx::OpenGlContextsMade(), made) << "the old device's context was taken over";
    // Read before anything is drawn, so old contents or a wrong target would show.
    EXPECT_EQ(fresh.Pixel(8, 8), 0xFF000000u) << "a new back buffer starts black";
    fresh.Quad(0xFF336699);
    // The two opposite corners together rule out a leftover viewport, and the green and blue in
    // the colour rule out a leftover write mask.
    EXPECT_EQ(fresh.Pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(fresh.Pixel(15, 15), 0xFF336699u);
    gfx::Texture* own = fresh.SolidTexture(0xFF20A040);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(fresh.device->SetTexture(0, own), D3D_OK);
    fresh.TexturedQuad(0xFFFFFFFF);
    EXPECT_EQ(fresh.Pixel(8, 8), 0xFF20A040u) << "its own texture, modulated with white";
    // Stage 0 still holds the texture, so giving up the test's reference here does not take it
    // from under the device.
    own->Release();
    // The old device's resources belong to no device now.
    EXPECT_EQ(fresh.device->SetTexture(0, kept_texture), D3DERR_INVALIDCALL);
    // The kept texture and program are still valid objects, but they are refused because they were
    // made by another device, even though the context is the same one.
    EXPECT_EQ(fresh.device->SetProgram(kept_program), D3DERR_INVALIDCALL);
    // These are the last references the test holds, and they are released after the device that
    // made the resources has gone.
    kept_texture->Release();
    kept_program->Release();
}

TEST(GlContexts, TheProgramCacheCountsTheDrawsThatFoundTheirProgram) {
    Made m;
    ASSERT_NE(m.device, nullptr);
    gfx::ProgramCacheStats start;
    ASSERT_EQ(m.device->GetProgramCacheStats(&start), D3D_OK);
    EXPECT_EQ(start.lookups, 0u) << "counted from the device's start";
    EXPECT_GE(start.programs, 3u) << "the first frame's programs are made with the device";
    EXPECT_EQ(start.capacity, 64u);
    for (int i = 0; i < 3; ++i)
        m.Quad(0xFF102030);  // untextured colour: made with the device
    gfx::ProgramCacheStats stats;
    ASSERT_EQ(m.device->GetProgramCacheStats(&stats), D3D_OK);
    // Each draw makes one lookup, and the three plain quads find the program made with the device.
    EXPECT_EQ(stats.lookups, 3u);
    EXPECT_EQ(stats.hits, 3u);
    // A key never drawn before in this test: the alpha test's function.
    m.device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // The comparison function is part of what selects a program, so this setting needs one the
    // quads above did not use.
    m.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    m.device->SetRenderState(D3DRS_ALPHAREF, 0x7F);
    // The reference is 0x7F = 127 and the test passes at or below it. Alpha 0x80 = 128 fails, so
    // the pixel keeps the colour of the earlier quads.
    m.Quad(0x80FFFFFF);  // alpha 128 > 127: dropped
    EXPECT_EQ(m.Pixel(8, 8), 0xFF102030u);
    m.Quad(0x7FFFFFFF);  // passes
    // The back buffer reads back as opaque: the alpha is FF although the quad was drawn with 7F.
    EXPECT_EQ(m.Pixel(8, 8), 0xFFFFFFFFu);
    ASSERT_EQ(m.device->GetProgramCacheStats(&stats), D3D_OK);
    EXPECT_EQ(stats.lookups, 5u);
    // Of the two draws with the new key, only the second must be a hit. The first may miss or find
    // a program already there, so the count is 4 or 5.
    EXPECT_GE(stats.hits, 4u) << "the second draw of the new key found it";
    EXPECT_EQ(m.device->GetProgramCacheStats(nullptr), D3DERR_INVALIDCALL);
}

// The device report says how many programs the cache holds; the teardown
// says it again with the run's draws.
TEST(GlContexts, TheDeviceReportAndTheTeardownGiveTheCacheFigures) {
    testing_support::temp_dir dir;
    // Logging is switched on and pointed at the file before the device is made, so that the report
    // written at creation lands in it.
    LogEnabled = 1;
    SetLogFilePath((dir.path() / "game.log").u16string());
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(16, 16);
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    gfx::ProgramCacheStats stats;
    // Read before the draws. Both reports are compared with this one figure, which works because
    // the draws below use a program the cache already holds.
    ASSERT_EQ(g_D3DApplication->device->GetProgramCacheStats(&stats), D3D_OK);
    const RhwVertex v[3] = {
        {0, 0, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {0, 8, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(g_D3DApplication->device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    // Two untextured draws, each finding its program, give the "2 of 2" in the second report.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(
            g_D3DApplication->device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex)),
            D3D_OK);
    }
    // Destroying the owner takes the device down, and the second report is written on the way. It
    // has to happen before the log is read.
    delete g_D3DApplication;
    SetLogFilePath(u"");
    std::vector<std::u16string> reports;
    const auto log = testing_support::read_utf16_log(dir.path() / "game.log");
    for (const std::u16string& line : testing_support::split_crlf_lines(log.text)) {
        // Other lines may be logged around the reports, so they are picked out by their prefix.
        if (line.starts_with(u"Program Cache: "))
            reports.push_back(line);
    }
    const std::string held = std::to_string(stats.programs);
    // The number consists of ASCII digits, so copying it character by character gives the right
    // UTF-16 text.
    const std::u16string programs(held.begin(), held.end());
    // One report from the creation and one from the teardown; asserting the count first keeps the
    // two indices below in bounds.
    ASSERT_EQ(reports.size(), 2u);
    // No draw has been made at this point. The rate for 0 of 0 is reported as 0.0%, so the
    // division by zero has to be avoided.
    EXPECT_EQ(reports[0], u"Program Cache: " + programs +
                              u" programs (at most 64), hit rate 0.0% (0 of 0 draws)");
    EXPECT_EQ(reports[1], u"Program Cache: " + programs +
                              u" programs (at most 64), hit rate 100.0% (2 of 2 draws)");
}

}  // namespace
