// Fixed-function lighting and fog on both back ends: the same scenes drawn
// by the OpenGL back end and by the recording back end, the read-back pixels
// compared with the recorder's CPU reference of the formulas; that reference
// against numbers worked out here; and fog gradients against the fog
// formulas.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/gfx/backend.h"
#include "device/gfx/device_state.h"
#include "device/gfx/fixed_function_lighting.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace gl_lighting_test {

namespace {

// Renders small scenes on two devices and compares what comes out. For the lit scenes,
// DrawLitScene gives the OpenGL device and the recording device identical states and vertices;
// LastShades then supplies the colour computed for the centre vertex, and Read supplies the OpenGL
// pixels, which Near compares byte by byte. The Reference tests need no device: they call
// LightVertex on a bare DeviceState and check numbers that can be followed by hand. Fog tests draw
// a quad whose depth changes from left to right, so that a pixel's column decides its fog factor.
// Shared states have to be set before a scene's own, because the later setting wins.
constexpr std::uint32_t kSize = 8;
// Both colours travel in the vertex even though DrawLitScene turns COLORVERTEX off. They therefore
// matter only to a scene that turns it on again, and in the others they would show up as wrong
// colours if a back end read them by mistake.
constexpr std::uint32_t kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
// Packed as alpha, red, green, blue: alpha 0xB3, red 0xC0, green 0x80, blue 0x40. Red, green and
// blue differ from one another, so swapped channels change the result.
constexpr D3DCOLOR kVertexDiffuse = 0xB3C08040;
constexpr D3DCOLOR kVertexSpecular = 0x40206080;

// Render states are 32-bit integers, so the float fog states are passed as the float's bit
// pattern, not as a converted number: 0.5f becomes 0x3F000000, where a cast would give 0. Copying
// the bytes avoids reading a float through an integer pointer.
std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Clamping comes first, so a sum of diffuse and specular above 1 saturates at 255 as it does in an
// 8-bit target. Rounding is to the nearest step: 0.75 gives 191.25 and so 191.
int Byte(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The pixel's channel `i` (0 red .. 3 alpha) against `expected` in 0..1.
::testing::AssertionResult Near(std::uint32_t pixel, int i, double expected, int tolerance = 2) {
    // Bit positions in an ARGB pixel, indexed in the order red, green, blue, alpha; alpha sits in
    // the top byte although it comes last here.
    static constexpr int kShift[4] = {16, 8, 0, 24};
    const int actual = static_cast<int>((pixel >> kShift[i]) & 0xFF);
    // The tolerance counts steps of 1/255, not fractions. Two steps leave room for rounding
    // differences between the graphics driver and the CPU formula; an expected 128 accepts 126 to
    // 130.
    if (std::abs(actual - Byte(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "channel "
           << "rgba"[i] << " is " << actual << ", the formula gives " << Byte(expected);
}

// Vertices of format `fvf` (position, normal, diffuse, specular as the
// format has them) from positions, all with one normal and the colours above.
std::vector<std::uint8_t> MakeVertices(std::uint32_t fvf, const std::vector<D3DXVECTOR3>& at,
                                       const D3DXVECTOR3& normal) {
    // The layout gives the vertex size and the byte offset of each element, with a negative offset
    // for an element the format lacks. For kLitFvf the size is 12 + 12 + 4 + 4 = 32 bytes, so
    // twelve vertices take 384.
    const gfx::FvfLayout layout = gfx::DecodeFvf(fvf);
    std::vector<std::uint8_t> bytes(layout.size * at.size());
    for (std::size_t i = 0; i < at.size(); ++i) {
        std::uint8_t* v = bytes.data() + i * layout.size;
        // The position starts the vertex in these formats, so it needs no offset. Copying 12 bytes
        // from x relies on x, y and z lying next to each other.
        std::memcpy(v, &at[i].x, 12);
        // Skipping an absent element matters here: a negative offset would write in front of the
        // vertex. The scene without a normal takes this path.
        if (layout.normal >= 0)
            std::memcpy(v + layout.normal, &normal.x, 12);
        if (layout.diffuse >= 0)
            std::memcpy(v + layout.diffuse, &kVertexDiffuse, 4);
        if (layout.specular >= 0)
            std::memcpy(v + layout.specular, &kVertexSpecular, 4);
    }
    return bytes;
}

// The light starts zeroed, so range, attenuation and cone angles stay 0, which a directional light
// does not use. The direction is passed on at whatever length the caller gives; the scenes' (0.3,
// -0.2, 1) has length 1.06, which leaves the normalising to the code under test.
D3DLIGHT9 Directional(D3DXVECTOR3 direction) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.9f, 0.7f, 0.5f, 1.0f};
    l.Specular = {0.6f, 0.6f, 0.5f, 1.0f};
    l.Ambient = {0.1f, 0.15f, 0.1f, 1.0f};
    l.Direction = direction;
    return l;
}

// Takes its three colours from Directional; the direction handed over there is only a filler,
// since a point light shines from its position. The attenuation factor is 1 / (a0 + a1 d + a2 d²)
// for distance d, and range is the distance at which the light ends.
D3DLIGHT9 Point(D3DXVECTOR3 position, float a0, float a1, float a2, float range) {
    D3DLIGHT9 l = Directional({0, 0, 1});
    l.Type = D3DLIGHT_POINT;
    l.Position = position;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Attenuation2 = a2;
    l.Range = range;
    return l;
}

// Attenuation is fixed at 1 + 0.05 d, so a spot 3 units away is scaled by 1 / 1.15 = 0.87 before
// the cone counts. Theta and phi are full cone angles in radians; an angle off the axis is
// compared with half of them.
D3DLIGHT9 Spot(D3DXVECTOR3 position, D3DXVECTOR3 direction, float theta, float phi, float falloff) {
    D3DLIGHT9 l = Point(position, 1.0f, 0.05f, 0.0f, 20.0f);
    l.Type = D3DLIGHT_SPOT;
    l.Direction = direction;
    l.Theta = theta;
    l.Phi = phi;
    l.Falloff = falloff;
    return l;
}

// The world matrix of the scenes: scaled unevenly (so normals need the
// inverse transpose), turned about z and moved in front of the camera.
D3DXMATRIX SceneWorld() {
    D3DXMATRIX scale, turn, move;
    D3DXMatrixScaling(&scale, 2.0f, 1.0f, 1.5f);
    D3DXMatrixRotationZ(&turn, 0.2f);
    D3DXMatrixTranslation(&move, 0.3f, -0.2f, 0.5f);
    // D3DX multiplies row vectors from the left, so the leftmost matrix acts first. With the move
    // put first, the translation would be scaled and turned as well and the centre vertex would
    // land elsewhere.
    return scale * turn * move;
}

// The centre vertex in world space; the lights are placed around it.
D3DXVECTOR3 Centre() {
    const D3DXVECTOR3 origin(0, 0, 0);
    const D3DXMATRIX world = SceneWorld();
    D3DXVECTOR3 out;
    // Scaling and turning leave the origin where it is, so the result is the translation (0.3,
    // -0.2, 0.5). Going through the matrix keeps the lights in place around the vertex if
    // SceneWorld changes.
    D3DXVec3TransformCoord(&out, &origin, &world);
    return out;
}

// One table row: the name appears in failure messages, and set_up runs after DrawLitScene's shared
// states, so it needs to set only what differs. The defaults of the last two fields let most rows
// stop after set_up.
struct LitScene {
    const char* name;
    std::function<void(gfx::Device*)> set_up;
    std::uint32_t fvf = kLitFvf;
    // False selects Gouraud shading, where a pixel blends the three vertices of its triangle. The
    // scene that uses it has one directional light and no specular, so the vertices share one
    // colour and the comparison with the centre vertex still holds.
    bool flat = true;
};

// Four flat-shaded triangles around the screen, each starting at the centre
// vertex, so that every pixel takes the centre vertex's lit colour.
void DrawLitScene(gfx::Device* device, const LitScene& scene) {
    device->SetRenderState(D3DRS_ZENABLE, 0);
    // With culling off, the winding of the four triangles does not matter, so a change to the
    // corner order or to the matrices cannot make some of them vanish.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetRenderState(D3DRS_SHADEMODE, scene.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    // Turned off because the default is on, which would take the diffuse material from the vertex
    // colour and leave the material set below partly untested.
    device->SetRenderState(D3DRS_COLORVERTEX, 0);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202830);
    const D3DXMATRIX world = SceneWorld();
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.5f, 1.0f, 0.5f, 50.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATERIAL9 m{};
    // The colour channels of the diffuse material differ, so a mixed-up channel is visible. Its
    // alpha of 0.7 is also what the lit alpha should be, as lights do not add to alpha.
    m.Diffuse = {0.8f, 0.6f, 0.4f, 0.7f};
    m.Ambient = {0.5f, 0.5f, 0.6f, 1.0f};
    m.Specular = {1.0f, 0.9f, 0.8f, 1.0f};
    m.Emissive = {0.05f, 0.1f, 0.0f, 0.0f};
    m.Power = 8.0f;
    device->SetMaterial(&m);
    // Has to come after the shared states and before the draw: a scene that turns COLORVERTEX or
    // SPECULARENABLE on, or NORMALIZENORMALS off, would otherwise be overruled.
    scene.set_up(device);
    // Large enough to cover the target. The centre lies 5.5 units from the camera, where the 1.5
    // radian view reaches 5.5 * tan(0.75) = 5.1 to each side, while the scaled quad reaches 60 and
    // 30 before it is turned.
    const float e = 30.0f;
    const D3DXVECTOR3 c(0, 0, 0), tl(-e, e, 0), tr(e, e, 0), br(e, -e, 0), bl(-e, -e, 0);
    // Direct3D flat shading takes a list triangle's colour from its first vertex, so c stands at
    // positions 0, 3, 6 and 9. Starting a triangle at a corner would give its pixels that corner's
    // colour, which differs for point and spot lights.
    const std::vector<D3DXVECTOR3> at_list = {c, tl, tr, c, tr, br, c, br, bl, c, bl, tl};
    // Points towards the camera and is deliberately not of unit length (about 1.02), so
    // normalisation has something to do.
    D3DXVECTOR3 normal(0.2f, 0.1f, -1.0f);
    const std::vector<std::uint8_t> v = MakeVertices(scene.fvf, at_list, normal);
    device->SetFVF(scene.fvf);
    EXPECT_EQ(
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 4, v.data(), gfx::DecodeFvf(scene.fvf).size),
        D3D_OK)
        << scene.name;
}

// Holds one OpenGL device and one recording device of equal size. A failed ASSERT in SetUp skips
// the test body but not TearDown, which is why the pointers start null and are checked before
// release.
class BothBackEnds : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a driver that the environment already names. The variable has to be
        // set before the OpenGL entry points run, because SDL reads it when its video part starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(gfx::OpenGlEntryPoints().Create9Ex(D3D_SDK_VERSION, &gl_d3d_), D3D_OK);
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(kSize, kSize);
        // The lit scenes compare alpha too, so the OpenGL back buffer needs an alpha channel. The
        // recorder's parameters stay as they are, since its pixels are not read here.
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        ASSERT_EQ(gl_d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &gl_),
                  D3D_OK);
        ASSERT_EQ(recorder_.Create9Ex(D3D_SDK_VERSION, &rec_d3d_), D3D_OK);
        D3DPRESENT_PARAMETERS r = device_testing::WindowedParameters(kSize, kSize);
        ASSERT_EQ(rec_d3d_->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &r, nullptr, &rec_),
                  D3D_OK);
    }
    void TearDown() override {
        // Devices are released before the Direct3D objects that created them. The casts give the
        // list a single element type, without which the loop could not be deduced.
        for (gfx::Unknown* u :
             {static_cast<gfx::Unknown*>(gl_), static_cast<gfx::Unknown*>(rec_),
              static_cast<gfx::Unknown*>(gl_d3d_), static_cast<gfx::Unknown*>(rec_d3d_)}) {
            if (u)
                u->Release();
        }
    }

    gfx::Image Read() {
        gfx::Image image;
        EXPECT_EQ(gl_->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    // The last recorded draw's vertex shades.
    std::vector<gfx::VertexShade> LastShades() {
        // Filtering by call name passes over whatever else was recorded, such as state changes.
        // With no draw recorded the result is empty, so callers fail on the size or in at(0) and
        // back() is not called on an empty list.
        const auto calls = recorder_.Calls("DrawPrimitiveUP");
        return calls.empty() ? std::vector<gfx::VertexShade>{} : calls.back().shades;
    }

    // Held by value in the fixture, so it is still alive when TearDown releases the recording
    // device and its Direct3D object.
    gfx::RecordingBackend recorder_;
    gfx::Direct3D* gl_d3d_ = nullptr;
    gfx::Direct3D* rec_d3d_ = nullptr;
    gfx::Device* gl_ = nullptr;
    gfx::Device* rec_ = nullptr;
};

// The scenes run after this function has returned, so their lambdas capture by value; references
// to centre, slanted or light would dangle. The light indices in use have gaps (0, 1, 2, 4, 7), so
// a back end that takes an index for a position in its list of enabled lights gives a different
// picture.
std::vector<LitScene> LitScenes() {
    const D3DXVECTOR3 centre = Centre();
    auto light = [](gfx::Device* d, std::uint32_t index, const D3DLIGHT9& l) {
        d->SetLight(index, &l);
        d->LightEnable(index, 1);
    };
    const D3DXVECTOR3 slanted(0.3f, -0.2f, 1.0f);
    return {
        {"directional, diffuse only", [=](gfx::Device* d) { light(d, 0, Directional(slanted)); }},
        {"directional, specular, distant viewer",
         [=](gfx::Device* d) {
             light(d, 0, Directional(slanted));
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
             // With the local viewer off, the half vector uses one fixed view direction for the
             // whole scene; the next scene uses the direction from the vertex to the camera
             // instead.
             d->SetRenderState(D3DRS_LOCALVIEWER, 0);
         }},
        {"directional, specular, local viewer",
         [=](gfx::Device* d) {
             light(d, 0, Directional(slanted));
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
             d->SetRenderState(D3DRS_LOCALVIEWER, 1);
         }},
        {"point, constant attenuation",
         [=](gfx::Device* d) {
             // The light is sqrt(1 + 0.25 + 4) = 2.29 units away, inside the range of 10. Constant
             // attenuation gives 1 / 0.8 = 1.25 there, a factor above 1.
             light(d, 2, Point(centre + D3DXVECTOR3(1.0f, 0.5f, -2.0f), 0.8f, 0.0f, 0.0f, 10.0f));
         }},
        {"point, linear attenuation, specular",
         [=](gfx::Device* d) {
             // At the same distance of 2.29 the linear term alone gives 1 / (0.6 * 2.29) = 0.73.
             light(d, 2, Point(centre + D3DXVECTOR3(1.0f, 0.5f, -2.0f), 0.0f, 0.6f, 0.0f, 10.0f));
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
         }},
        {"point, quadratic attenuation",
         [=](gfx::Device* d) {
             // Here d² is 3.5 and d is 1.87, so the factor is 1 / (0.2 + 0.19 + 0.7) = 0.92, with
             // all three terms taking part.
             light(d, 2, Point(centre + D3DXVECTOR3(-1.0f, 0.5f, -1.5f), 0.2f, 0.1f, 0.2f, 10.0f));
         }},
        {"point, out of range",
         [=](gfx::Device* d) {
             // The vertex is 2.29 units away and the range is 1, so the light's ambient part must
             // vanish along with its diffuse part; the global ambient and the emissive colour
             // remain.
             light(d, 2, Point(centre + D3DXVECTOR3(1.0f, 0.5f, -2.0f), 1.0f, 0.0f, 0.0f, 1.0f));
         }},
        {"spot, inside the inner cone",
         [=](gfx::Device* d) {
             light(d, 1, Spot(centre + D3DXVECTOR3(0, 0, -3), {0, 0, 1}, 0.5f, 1.2f, 1.0f));
         }},
        {"spot, in the falloff",
         [=](gfx::Device* d) {
             // The vertex lies atan(1.2 / 3) = 0.38 radians off the axis, between half of theta
             // (0.25) and half of phi (0.6). The scene before it has the vertex on the axis.
             light(d, 1, Spot(centre + D3DXVECTOR3(1.2f, 0, -3), {0, 0, 1}, 0.5f, 1.2f, 2.0f));
         }},
        {"spot, outside the outer cone",
         [=](gfx::Device* d) {
             // Moved 3 aside at a distance of 3, the light sees the vertex at 45 degrees, or 0.79
             // radians, well outside half of phi (0.2).
             light(d, 1, Spot(centre + D3DXVECTOR3(3.0f, 0, -3), {0, 0, 1}, 0.2f, 0.4f, 1.0f));
         }},
        {"material from the vertex colours",
         [=](gfx::Device* d) {
             light(d, 0, Directional(slanted));
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
             // Needed because DrawLitScene switched it off; without it the four source states
             // below would have no effect. COLOR1 is the vertex's diffuse colour and COLOR2 its
             // specular colour.
             d->SetRenderState(D3DRS_COLORVERTEX, 1);
             d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
             d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2);
             d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1);
             d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2);
         }},
        {"three lights of each kind",
         [=](gfx::Device* d) {
             light(d, 0, Directional({-0.5f, 0.3f, 1.0f}));
             light(d, 4, Point(centre + D3DXVECTOR3(1.0f, 0.5f, -2.0f), 0.5f, 0.2f, 0.0f, 10.0f));
             light(d, 7, Spot(centre + D3DXVECTOR3(1.2f, 0, -3), {0, 0, 1}, 0.5f, 1.2f, 2.0f));
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
         }},
        {"no normal in the vertex format",
         [=](gfx::Device* d) { light(d, 0, Directional(slanted)); }, D3DFVF_XYZ | D3DFVF_DIFFUSE},
        {"unnormalised normals",
         [=](gfx::Device* d) {
             light(d, 0, Directional(slanted));
             // The uneven scale shrinks the transformed normal to a length of about 0.68. Without
             // normalisation that length goes straight into N.L, so the scene comes out darker
             // than the first one.
             d->SetRenderState(D3DRS_NORMALIZENORMALS, 0);
         }},
        {"Gouraud shading", [=](gfx::Device* d) { light(d, 0, Directional(slanted)); }, kLitFvf,
         false},
        {"no lights", [](gfx::Device*) {}},
    };
}

// Runs each scene on both devices and takes the recorder's shade of vertex 0 as the expected
// colour for four spread-out pixels, alpha included. The recorder must get the same scene as the
// OpenGL device, since its last draw is the only source of the expected values.
TEST_F(BothBackEnds, LitScenesGiveTheReferenceColours) {
    for (const LitScene& scene : LitScenes()) {
        // Each scene starts from the default states.
        D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(kSize, kSize);
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        // Lights enabled by one scene must not reach the next. The last scene enables none and
        // would otherwise be lit by those before it.
        ASSERT_EQ(gl_->ResetEx(&p, nullptr), D3D_OK);
        D3DPRESENT_PARAMETERS r = device_testing::WindowedParameters(kSize, kSize);
        ASSERT_EQ(rec_->ResetEx(&r, nullptr), D3D_OK);
        // Clearing means that a draw which covers nothing leaves zeros and not the colours of the
        // previous scene.
        gl_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        DrawLitScene(gl_, scene);
        DrawLitScene(rec_, scene);
        const std::vector<gfx::VertexShade> shades = LastShades();
        // Four list triangles of three vertices, without indices or sharing. Checking the count
        // first protects the access to shades[0].
        ASSERT_EQ(shades.size(), 12u) << scene.name;
        const gfx::VertexShade& s = shades[0];
        ASSERT_TRUE(s.lit) << scene.name;
        std::uint32_t specular_on = 0;
        // Asked from the device after the draw, so the expected sum follows what the scene really
        // set and the table needs no extra field.
        rec_->GetRenderState(D3DRS_SPECULARENABLE, &specular_on);
        // Specular is added after lighting and to red, green and blue only; alpha is the diffuse
        // alpha alone. A sum above 1 is left as it is, since Byte clamps it.
        const double expected[4] = {s.diffuse.r + (specular_on ? s.specular.r : 0.0),
                                    s.diffuse.g + (specular_on ? s.specular.g : 0.0),
                                    s.diffuse.b + (specular_on ? s.specular.b : 0.0), s.diffuse.a};
        const gfx::Image image = Read();
        for (const auto& [x, y] : {std::pair{1u, 1u}, {4u, 4u}, {6u, 2u}, {2u, 6u}}) {
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(Near(image.At(x, y), i, expected[i]))
                    << scene.name << " at " << x << "," << y;
        }
    }
}

// Lights that cannot shine give nothing, on both back ends: the scene looks
// as it does without them.
TEST_F(BothBackEnds, LightsThatWouldDivideByZeroGiveNothing) {
    const D3DXVECTOR3 centre = Centre();
    D3DLIGHT9 zero_range = Point(centre + D3DXVECTOR3(0, 0, -1), 1.0f, 0.0f, 0.0f, 0.0f);
    // Phi of 0.4 is narrower than theta of 0.8, so the outer cone would lie inside the inner one
    // and there is no band for the falloff to run across.
    D3DLIGHT9 narrow_spot = Spot(centre + D3DXVECTOR3(0, 0, -3), {0, 0, 1}, 0.8f, 0.4f, 1.0f);
    // With all three terms 0, the attenuation 1 / (a0 + a1 d + a2 d²) has a zero denominator at
    // every distance.
    D3DLIGHT9 no_attenuation = Point(centre + D3DXVECTOR3(0, 0, -1), 0.0f, 0.0f, 0.0f, 10.0f);
    // A non-null result is the description of a fault. Checking it first makes sure that the draws
    // below really contain three such lights.
    EXPECT_NE(gfx::LightFault(zero_range), nullptr);
    EXPECT_NE(gfx::LightFault(narrow_spot), nullptr);
    EXPECT_NE(gfx::LightFault(no_attenuation), nullptr);
    const D3DXVECTOR3 slanted(0.3f, -0.2f, 1.0f);
    const LitScene plain{"one directional light", [&](gfx::Device* d) {
                             const D3DLIGHT9 l = Directional(slanted);
                             d->SetLight(0, &l);
                             d->LightEnable(0, 1);
                         }};
    // Starts with plain's own set_up, so the two scenes differ in lights 1 to 3 and nothing else.
    const LitScene faulty{"the same with three faulty lights", [&](gfx::Device* d) {
                              plain.set_up(d);
                              d->SetLight(1, &zero_range);
                              d->SetLight(2, &narrow_spot);
                              d->SetLight(3, &no_attenuation);
                              for (std::uint32_t i = 1; i <= 3; ++i)
                                  d->LightEnable(i, 1);
                          }};
    DrawLitScene(gl_, plain);
    const std::uint32_t expected = Read().At(4, 4);
    DrawLitScene(rec_, plain);
    const gfx::VertexShade reference = LastShades().at(0);
    // Without this, a second draw that failed to reach the target would leave the first picture in
    // place and the comparison would pass.
    gl_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    DrawLitScene(gl_, faulty);
    const std::uint32_t actual = Read().At(4, 4);
    for (int i = 0; i < 4; ++i) {
        static constexpr int kShift[4] = {16, 8, 0, 24};
        // Compared without tolerance: both pictures come from the same back end with the same
        // effective light, so there is no rounding between two implementations to allow for.
        EXPECT_EQ((actual >> kShift[i]) & 0xFF, (expected >> kShift[i]) & 0xFF) << "rgba"[i];
    }
    DrawLitScene(rec_, faulty);
    const gfx::VertexShade shade = LastShades().at(0);
    EXPECT_FLOAT_EQ(shade.diffuse.r, reference.diffuse.r);
    EXPECT_FLOAT_EQ(shade.diffuse.g, reference.diffuse.g);
    EXPECT_FLOAT_EQ(shade.diffuse.b, reference.diffuse.b);
    // The lights stay set and enabled as the caller left them.
    std::int32_t enabled = 0;
    EXPECT_EQ(gl_->GetLightEnable(1, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);
}

// A light that cannot shine is named in the log once, however often it is
// drawn with.
TEST_F(BothBackEnds, AFaultyLightIsLoggedOnce) {
    testing_support::temp_dir dir;
    const auto path = dir.path() / "game.log";
    LogEnabled = 1;
    SetLogFilePath(path.u16string());
    const LitScene scene{"a point light of range 0", [](gfx::Device* d) {
                             D3DLIGHT9 l = Point(Centre(), 1.0f, 0.0f, 0.0f, 0.0f);
                             d->SetLight(4, &l);
                             d->LightEnable(4, 1);
                         }};
    DrawLitScene(gl_, scene);
    // The same light is drawn a second time on purpose; a report made per draw would put two lines
    // in the log.
    DrawLitScene(gl_, scene);
    SetLogFilePath(u"");
    const auto log = testing_support::read_utf16_log(path);
    ASSERT_TRUE(log.exists);
    int named = 0;
    // Whole lines are compared, including the light's index 4 from SetLight, so rewording the
    // message means changing it here too.
    for (const std::u16string& line : testing_support::split_crlf_lines(log.text))
        named += line == u"OpenGL lighting: light 4 has a range of 0 and gives no light" ? 1 : 0;
    EXPECT_EQ(named, 1) << std::string(log.text.begin(), log.text.end());
}

// --- The reference against numbers worked out by hand ---------------------

struct Reference : ::testing::Test {
    // Sets up a vertex and states for hand calculation: no device, untouched transforms, and the
    // vertex at the origin unless a test moves it. Emissive is non-zero in blue alone, so tests
    // that look at red can leave it out.
    Reference() {
        state.Reset(true, 64, 64);
        D3DMATERIAL9 m{};
        m.Diffuse = {1.0f, 0.5f, 0.25f, 0.75f};
        m.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Emissive = {0.0f, 0.0f, 0.125f, 0.0f};
        m.Power = 2.0f;
        state.SetMaterial(&m);
        state.SetRenderState(D3DRS_COLORVERTEX, 0);
        state.SetRenderState(D3DRS_AMBIENT, 0x00404040);  // 64/255
        vertex.has_normal = true;
        vertex.normal = {0.0f, 0.0f, -1.0f};  // facing the camera at -z
    }
    // Uses index 0 each time, so calling it again after changing l replaces the light and does not
    // add a second one. An ASSERT here leaves this helper but not the calling test.
    void Light(const D3DLIGHT9& l) {
        ASSERT_EQ(state.SetLight(0, &l), D3D_OK);
        ASSERT_EQ(state.LightEnable(0, 1), D3D_OK);
    }

    gfx::DeviceState state;
    gfx::LightingVertex vertex;
};

TEST_F(Reference, ADirectionalLightHeadOnGivesMaterialTimesLightPlusAmbientAndEmissive) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.5f, 0.4f, 0.8f, 1.0f};
    l.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    l.Direction = {0.0f, 0.0f, 2.0f};  // normalised by the device
    Light(l);
    const gfx::LitColors lit = gfx::LightVertex(state, vertex);
    const float global = 64.0f / 255.0f;
    // Global ambient is 64 / 255 = 0.251, so the ambient part is 0.5 * 0.351 = 0.175 in each
    // channel. Red adds 1.0 * 0.5 for 0.675; blue adds 0.2 and the emissive 0.125 for 0.500. If
    // the direction kept its length of 2, the red diffuse part would double.
    EXPECT_NEAR(lit.diffuse.r, 0.5f * (global + 0.1f) + 1.0f * 0.5f, 1e-5);
    EXPECT_NEAR(lit.diffuse.g, 0.5f * (global + 0.1f) + 0.5f * 0.4f, 1e-5);
    EXPECT_NEAR(lit.diffuse.b, 0.5f * (global + 0.1f) + 0.25f * 0.8f + 0.125f, 1e-5);
    EXPECT_NEAR(lit.diffuse.a, 0.75f, 1e-6) << "the diffuse material's alpha";
    EXPECT_EQ(lit.specular.r, 0.0f) << "SPECULARENABLE is off";

    // From behind: only the ambient terms.
    vertex.normal = {0.0f, 0.0f, 1.0f};
    // N.L is now -1 and counts as 0, not as a negative amount. The light's own ambient still
    // applies, so red falls to 0.175.
    const gfx::LitColors back = gfx::LightVertex(state, vertex);
    EXPECT_NEAR(back.diffuse.r, 0.5f * (global + 0.1f), 1e-5);
}

TEST_F(Reference, PointLightsAttenuateWithDistanceAndEndAtTheirRange) {
    // Light 2 units in front of the vertex: 1 / (1 + 0.5 * 2 + 0.25 * 4) = 1/3.
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
    l.Position = {0.0f, 0.0f, -2.0f};
    l.Attenuation0 = 1.0f;
    l.Attenuation1 = 0.5f;
    l.Attenuation2 = 0.25f;
    l.Range = 2.5f;
    Light(l);
    state.SetRenderState(D3DRS_AMBIENT, 0);
    state.SetRenderState(D3DRS_SPECULARENABLE, 1);
    const gfx::LitColors lit = gfx::LightVertex(state, vertex);
    EXPECT_NEAR(lit.diffuse.r, 0.9f / 3.0f, 1e-5);
    // Specular: with the viewer at the light's side H = N, so (N.H)^2 = 1.
    l.Specular = {0.6f, 0.6f, 0.6f, 1.0f};
    // The camera is at the origin (identity view), the light between it and
    // the vertex: L = V = (0, 0, -1), d = 2.
    vertex.position = {0.0f, 0.0f, 4.0f};
    // The distance is again 2, which keeps the attenuation at 1/3, so the specular result is 0.6 /
    // 3 = 0.2.
    l.Position = {0.0f, 0.0f, 2.0f};
    Light(l);
    const gfx::LitColors shiny = gfx::LightVertex(state, vertex);
    EXPECT_NEAR(shiny.specular.r, 0.6f / 3.0f, 1e-5);
    // Just short of the distance of 2, so the light ends before the vertex. The global ambient is
    // 0 and the red emissive is 0, which allows the comparison with exactly 0.
    l.Range = 1.5f;
    Light(l);
    const gfx::LitColors beyond = gfx::LightVertex(state, vertex);
    EXPECT_EQ(beyond.diffuse.r, 0.0f);
    EXPECT_EQ(beyond.specular.r, 0.0f);
}

TEST_F(Reference, SpotLightsFallOffBetweenTheirCones) {
    // The vertex sits 30 degrees off the spot's axis (rho = cos 30).
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Attenuation0 = 1.0f;
    l.Range = 100.0f;
    // Going back 4 along z and 4 * tan(30 degrees) = 2.31 along x puts the origin 30 degrees off
    // the +z axis.
    l.Position = {-std::tan(0.5235988f) * 4.0f, 0.0f, -4.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    l.Falloff = 2.0f;
    vertex.normal = {0.0f, 0.0f, 0.0f};  // only the ambient term shows the spot factor
    vertex.has_normal = false;
    l.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    state.SetRenderState(D3DRS_AMBIENT, 0);
    // Expected is the spot factor alone; the lit red is 0.5 times it, from the material's ambient
    // and the light's ambient of 1. In the third case, (0.866 - 0.765) / (0.921 - 0.765) = 0.648,
    // squared by the falloff of 2 to 0.420, so red should be 0.210.
    const struct {
        float theta, phi, expected;
    } cases[] = {
        {1.2f, 2.0f, 1.0f},  // inside theta/2 = 34 degrees
        {0.4f, 0.8f, 0.0f},  // outside phi/2 = 23 degrees
        {0.8f, 1.4f,         // between 23 and 40 degrees
         static_cast<float>(std::pow(
             (std::cos(0.5235988) - std::cos(0.7)) / (std::cos(0.4) - std::cos(0.7)), 2.0))},
    };
    for (const auto& c : cases) {
        l.Theta = c.theta;
        l.Phi = c.phi;
        Light(l);
        EXPECT_NEAR(gfx::LightVertex(state, vertex).diffuse.r, 0.5f * c.expected, 1e-4)
            << c.theta << ", " << c.phi;
    }
}

TEST_F(Reference, MaterialColoursComeFromTheVertexOnlyWithColorVertexAndTheColour) {
    // White global ambient and no enabled light reduce the lit red to the red of the ambient
    // material, so the result shows directly where that colour was read: 0.5 from the material or
    // 0x33 / 255 = 0.2 from the vertex.
    state.SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);  // ambient term = Ca
    state.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2);
    vertex.has_specular = true;
    vertex.specular = 0x00336699;
    // COLORVERTEX off: the material's ambient.
    EXPECT_NEAR(gfx::LightVertex(state, vertex).diffuse.r, 0.5f, 1e-5);
    state.SetRenderState(D3DRS_COLORVERTEX, 1);
    EXPECT_NEAR(gfx::LightVertex(state, vertex).diffuse.r, 0x33 / 255.0f, 1e-5);
    vertex.has_specular = false;  // the format lacks it: the material again
    EXPECT_NEAR(gfx::LightVertex(state, vertex).diffuse.r, 0.5f, 1e-5);
}

TEST(FogFactor, FollowsTheThreeFormulasAndSurvivesStartEqualToEnd) {
    // The arguments are mode, start, end, density and distance, and the result is the share of the
    // surface colour that remains: (10 - 4) / (10 - 2) = 0.75.
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 2.0f, 10.0f, 0.0f, 4.0f), 0.75f);
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 2.0f, 10.0f, 0.0f, 1.0f), 1.0f) << "clamped";
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 2.0f, 10.0f, 0.0f, 12.0f), 0.0f) << "clamped";
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_EXP, 0.0f, 0.0f, 0.5f, 2.0f), std::exp(-1.0f));
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_EXP2, 0.0f, 0.0f, 0.5f, 2.0f), std::exp(-1.0f));
    // At density times distance = 1 the two exponential modes agree, as the lines above show. Here
    // the product is 0.5, whose square 0.25 tells EXP2 apart from EXP, which would give exp(-0.5).
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_EXP2, 0.0f, 0.0f, 0.25f, 2.0f), std::exp(-0.25f));
    EXPECT_FLOAT_EQ(gfx::FogFactor(D3DFOG_NONE, 0.0f, 1.0f, 1.0f, 5.0f), 1.0f);
    // Start = end: 1 before the end, 0 from it on; never a division by zero.
    EXPECT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 5.0f, 5.0f, 0.0f, 4.9f), 1.0f);
    EXPECT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 5.0f, 5.0f, 0.0f, 5.0f), 0.0f);
    EXPECT_EQ(gfx::FogFactor(D3DFOG_LINEAR, 5.0f, 5.0f, 0.0f, 6.0f), 0.0f);
}

// --- Fog drawn -------------------------------------------------------------

constexpr D3DCOLOR kFogColor = 0x00206080;
// Brighter than the fog colour in red, green and blue, by 208, 96 and 32 steps, so a wrong fog
// factor shows most clearly in red.
constexpr D3DCOLOR kQuadColor = 0xFFF0C0A0;

// The field order and the size of 24 bytes must match XYZRHW, DIFFUSE and SPECULAR, since the
// array goes to the draw call as it stands with sizeof as its stride.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
};

// A quad over the whole target whose depth runs from `left` to `right`.
void DrawDepthQuad(gfx::Device* d, float left, float right, D3DCOLOR specular = 0xFF000000) {
    // Direct3D 9 puts pixel centres on whole coordinates, so a quad from -0.5 to 7.5 covers
    // exactly the eight pixels 0 to 7. An rhw of 1 keeps the depth linear across it.
    const float e = kSize - 0.5f;
    const ScreenVertex v[4] = {{-0.5f, -0.5f, left, 1, kQuadColor, specular},
                               {e, -0.5f, right, 1, kQuadColor, specular},
                               {-0.5f, e, left, 1, kQuadColor, specular},
                               {e, e, right, 1, kQuadColor, specular}};
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
}

// The colour of the quad under fog factor `f`.
void ExpectFogged(std::uint32_t pixel, double f, const std::string& what) {
    // These repeat kQuadColor and kFogColor channel by channel and must change with them. With f =
    // 0.5, red should be (240 + 32) / 2 = 136; f = 1 leaves the quad's colour. Alpha is not
    // checked, as fog does not touch it.
    const double quad[3] = {0xF0 / 255.0, 0xC0 / 255.0, 0xA0 / 255.0};
    const double fog[3] = {0x20 / 255.0, 0x60 / 255.0, 0x80 / 255.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(pixel, i, f * quad[i] + (1 - f) * fog[i])) << what;
}

TEST_F(BothBackEnds, PixelFogGradientsFollowTheFormulas) {
    const struct {
        const char* name;
        std::uint32_t mode;
    } modes[] = {{"LINEAR", D3DFOG_LINEAR}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}};
    // The pixel depths run from 0.0625 to 0.9375 in steps of 0.125, so linear fog shows its
    // clamped ends as well as its slope: columns 0 and 1 lie before start, columns 6 and 7 beyond
    // end, and column 2 gives (0.8 - 0.3125) / 0.6 = 0.81.
    const float start = 0.2f, end = 0.8f, density = 2.5f;
    for (const auto& m : modes) {
        gl_->SetRenderState(D3DRS_FOGENABLE, 1);
        gl_->SetRenderState(D3DRS_FOGCOLOR, kFogColor);
        gl_->SetRenderState(D3DRS_FOGTABLEMODE, m.mode);
        gl_->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
        gl_->SetRenderState(D3DRS_FOGEND, FloatBits(end));
        gl_->SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
        DrawDepthQuad(gl_, 0.0f, 1.0f);
        const gfx::Image image = Read();
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // Pixel centres at x, the quad's edges at -0.5 and kSize - 0.5.
            const float z = (static_cast<float>(x) + 0.5f) / kSize;
            const double f = gfx::FogFactor(m.mode, start, end, density, z);
            // Depth changes along x alone, so one row is enough; row 3 has no special meaning.
            ExpectFogged(image.At(x, 3), f, std::string(m.name) + " x " + std::to_string(x));
        }
    }
}

TEST_F(BothBackEnds, LinearFogWithStartEqualToEndCutsAtTheEnd) {
    gl_->SetRenderState(D3DRS_FOGENABLE, 1);
    gl_->SetRenderState(D3DRS_FOGCOLOR, kFogColor);
    gl_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    gl_->SetRenderState(D3DRS_FOGSTART, FloatBits(0.5f));
    gl_->SetRenderState(D3DRS_FOGEND, FloatBits(0.5f));
    DrawDepthQuad(gl_, 0.0f, 1.0f);
    const gfx::Image image = Read();
    for (std::uint32_t x = 0; x < kSize; ++x)
        ExpectFogged(image.At(x, 3), x < kSize / 2 ? 1.0 : 0.0, "x " + std::to_string(x));
}

// Vertex fog: factors per vertex from the camera-space depth, on both back
// ends; linear fog interpolates to the formula at every pixel.
TEST_F(BothBackEnds, VertexFogIsComputedPerVertexFromTheCameraDepth) {
    struct V {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    // Identity transforms: x -1..1 spans the target, depth is z.
    const V v[4] = {{-1, 1, 0.1f, kQuadColor},
                    {1, 1, 0.9f, kQuadColor},
                    {-1, -1, 0.1f, kQuadColor},
                    {1, -1, 0.9f, kQuadColor}};
    const float start = 0.0f, end = 1.0f;
    for (gfx::Device* d : {gl_, rec_}) {
        // With lighting on, the vertex colour would be replaced by a lit one and ExpectFogged's
        // quad colour would no longer apply.
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_ZENABLE, 0);
        d->SetRenderState(D3DRS_FOGENABLE, 1);
        d->SetRenderState(D3DRS_FOGCOLOR, kFogColor);
        d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        d->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
        d->SetRenderState(D3DRS_FOGEND, FloatBits(end));
        d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    }
    const std::vector<gfx::VertexShade> shades = LastShades();
    ASSERT_EQ(shades.size(), 4u);
    EXPECT_FALSE(shades[0].lit);
    // Start 0 and end 1 make the factor 1 - z: the left edge at z = 0.1 keeps 0.9 and the right
    // edge at z = 0.9 keeps 0.1. The shade carries fog although the vertex is unlit.
    EXPECT_NEAR(shades[0].fog, 0.9f, 1e-6);
    EXPECT_NEAR(shades[1].fog, 0.1f, 1e-6);
    const gfx::Image image = Read();
    for (std::uint32_t x = 0; x < kSize; ++x) {
        // Pixel centres lie on whole numbers: clip x = -1 + 2 x / kSize, and
        // z = 0.5 + 0.4 * clip x.
        const double clip_x = -1.0 + x * 2.0 / kSize;
        // Column 0 gives clip x = -1, z = 0.1 and factor 0.9; column 4 gives clip x = 0, z = 0.5
        // and factor 0.5.
        const double z = 0.5 + 0.4 * clip_x;
        ExpectFogged(image.At(x, 4), gfx::FogFactor(D3DFOG_LINEAR, start, end, 0, z),
                     "x " + std::to_string(x));
    }

    // Range fog measures the distance from the camera instead.
    rec_->SetRenderState(D3DRS_RANGEFOGENABLE, 1);
    // The end moves out to 4 because the distance of about 1.42 lies beyond the old end of 1,
    // where the factor would be clamped to 0 and say nothing about the distance.
    rec_->SetRenderState(D3DRS_FOGEND, FloatBits(4.0f));
    rec_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    // Vertex 0 is at (-1, 1, 0.1), so its distance is sqrt(2.01) = 1.418 and its factor (4 -
    // 1.418) / 4 = 0.646. Plain depth would give 3.9 / 4 = 0.975.
    const double range = std::sqrt(1.0 + 1.0 + 0.01);
    EXPECT_NEAR(LastShades().at(0).fog, (4.0 - range) / 4.0, 1e-5);
}

TEST_F(BothBackEnds, PreTransformedVerticesTakeTheirFogFromTheSpecularAlpha) {
    gl_->SetRenderState(D3DRS_FOGENABLE, 1);
    gl_->SetRenderState(D3DRS_FOGCOLOR, kFogColor);
    gl_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);  // not for such vertices
    // Specular alpha 0x40 is a factor of 0.251, so red should be 0.251 * 240 + 0.749 * 32 = 84.
    // The depth is the same everywhere, so the picture holds one colour.
    DrawDepthQuad(gl_, 0.5f, 0.5f, 0x40000000);
    ExpectFogged(Read().At(4, 4), 0x40 / 255.0, "specular alpha 0x40");
}

TEST_F(BothBackEnds, FogStatesReadBackAsSet) {
    const struct {
        D3DRENDERSTATETYPE state;
        std::uint32_t value;
    } states[] = {
        {D3DRS_FOGENABLE, 1},
        {D3DRS_FOGCOLOR, 0x00123456},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGTABLEMODE, D3DFOG_EXP2},
        {D3DRS_FOGSTART, FloatBits(12.5f)},
        {D3DRS_FOGEND, FloatBits(250.0f)},
        {D3DRS_FOGDENSITY, FloatBits(0.03f)},
        {D3DRS_RANGEFOGENABLE, 1},
    };
    for (gfx::Device* d : {gl_, rec_}) {
        for (const auto& s : states)
            ASSERT_EQ(d->SetRenderState(s.state, s.value), D3D_OK);
        // A separate pass after all states are set, so that a state which overwrites another one's
        // value is noticed too.
        for (const auto& s : states) {
            std::uint32_t value = 0;
            EXPECT_EQ(d->GetRenderState(s.state, &value), D3D_OK);
            EXPECT_EQ(value, s.value) << s.state;
        }
    }
}

}  // namespace

}  // namespace gl_lighting_test
