// The sprite holder's drawing on the recording back end: the blend modes of
// each render pass, the body's alpha reference and its two plain
// sub-passes, the fog path through the stencil buffer with its faded soft
// pixels and fog-coloured overlay, and every state put back in reverse.

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/render_container.h"
#include "device/sprite_fixture.h"
#include "device/texture/view_snapshot.h"
#include "puppet/sprite_holder.h"

namespace puppet_sprite_draw_test {

using sprite_testing::PartRecord;
using sprite_testing::SpriteFile;
using tavrin::basic_string_t;
using tavrin::puppet::sprite_t;
using texts_t = std::vector<std::string>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fog start and end travel as the bits of a float in a 32-bit state value: 1.0f becomes
// 0x3F800000. The copy through memcpy reads the bits without breaking the aliasing rules.
std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The drawing parameters the implement would answer.
class Params final : public tavrin::puppet::render_param_t {
public:
    // The answers come straight from the fields below, so a test changes a field and the next
    // Render sees it.
    bool is_inverted() override { return inverted; }
    bool has_params() override { return published; }
    void get_params(float (&p)[3], float& h, float& v) override {
        for (int i = 0; i < 3; ++i)
            p[i] = position[i];
        h = hscale;
        v = vscale;
    }

    // By default nothing is inverted or published, and the sprite is drawn with its own position
    // and scale.
    bool inverted = false;
    bool published = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float hscale = 1.0f;
    float vscale = 1.0f;
};

// The render states the drawing sets, by name.
const std::map<std::uint32_t, std::string>& Watched() {
    // Built once and shared. Trace drops a state that is not listed here, so a state newly set by
    // the drawing stays unseen until it is added. The tests pick entries by how they begin: a name
    // starting with "s" counts as stencil work in the fog path test, "specular" excepted, and
    // "draw", "overlay" and "clear" are taken by Trace.
    static const std::map<std::uint32_t, std::string> names = {
        {D3DRS_ALPHAREF, "ref"},
        {D3DRS_ALPHABLENDENABLE, "blend"},
        {D3DRS_ALPHATESTENABLE, "test"},
        {D3DRS_ALPHAFUNC, "func"},
        {D3DRS_ZWRITEENABLE, "zwrite"},
        {D3DRS_FOGENABLE, "fog"},
        {D3DRS_STENCILENABLE, "stencil"},
        {D3DRS_STENCILMASK, "smask"},
        {D3DRS_STENCILWRITEMASK, "swmask"},
        {D3DRS_STENCILFAIL, "sfail"},
        {D3DRS_STENCILZFAIL, "szfail"},
        {D3DRS_STENCILREF, "sref"},
        {D3DRS_STENCILFUNC, "sfunc"},
        {D3DRS_STENCILPASS, "spass"},
        {D3DRS_ZENABLE, "z"},
        {D3DRS_SPECULARENABLE, "specular"},
        {D3DRS_LIGHTING, "lighting"},
        {D3DRS_SRCBLEND, "src"},
        {D3DRS_DESTBLEND, "dest"},
    };
    return names;
}

// Parts of every blend mode: the part of mode m takes its source from x
// 8 m of its own 64-pixel texture, so a draw's first u tells its mode.
class SpriteDraw : public sprite_testing::SpriteTest {
protected:
    // The base fixture is set up first, as the calls after it need its device. The eye stands 10
    // units in front of the origin and looks at it, so a sprite placed at z 0 has its anchor at
    // the screen's centre, (640, 360), and a distance of 10 for the fog factor.
    void SetUp() override {
        SpriteTest::SetUp();
        D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
        ASSERT_EQ(D3D_SetViewport(&vp), D3D_OK);
        ASSERT_EQ(D3D_SetProjection(std::numbers::pi_v<float> / 4, 1280.0f / 720.0f, 1.0f, 100.0f),
                  D3D_OK);
        const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        ASSERT_EQ(D3D_SetCamera(&eye, &at, &up), D3D_OK);
        D3D_UpdateSceneMatrices();
        view_.eye = eye;
    }

    // Writes a sprite file of its own for each call, loads it through the real holder factory and
    // starts its animation. The five textures are always written, so that texture index and blend
    // mode are the same number; `modes` chooses which of them get a part.
    std::unique_ptr<sprite_t> Make(std::vector<std::int32_t> modes = {0, 1, 2, 3, 4}) {
        SpriteFile f = Simple({{"show", "p1"}}, "SPX0");
        f.textures.clear();
        for (std::int32_t m = 0; m < 5; ++m) {
            const std::string image = std::string(1, static_cast<char>('a' + m)) + ".png";
            WriteImage(image, 0xFFFFFFFFu, 64, 64);
            f.textures.push_back({image, m});
        }
        for (std::int32_t m : modes) {
            // A strip 8 pixels wide and 64 high, shifted by -4 and -64 so that the anchor is the
            // middle of its bottom edge. For mode 3 the source starts at x 24, so u is 24 / 64 =
            // 0.375, and Trace gets 3 back from 0.375 x 8.
            const PartRecord part{static_cast<std::uint16_t>(m),
                                  1,
                                  static_cast<std::int16_t>(8 * m),
                                  0,
                                  8,
                                  64,
                                  -4,
                                  -64};
            f.parts.push_back(part);
        }
        // The counter gives draw1, draw2 and so on, so a second sprite in one test does not
        // overwrite the file of the first.
        const std::string name = "draw" + std::to_string(++files_);
        WriteSprite(name, f);
        const std::u16string wide(name.begin(), name.end());
        const basic_string_t<char16_t> file(wide.c_str());
        const tavrin::puppet::sprite_holder_request_t request{file, true, 0, 1, nullptr};
        auto made = tavrin::puppet::make_sprite_holder(request, random_);
        auto* holder = dynamic_cast<sprite_t*>(made.get());
        // Ownership passes from the base pointer to one of the concrete type. Without the release
        // both would delete the same holder.
        made.release();
        std::unique_ptr<sprite_t> owned(holder);
        // ASSERT macros need a void function, so a failed load or start is recorded with
        // ADD_FAILURE instead.
        if (owned->sprite() == nullptr || !owned->play(basic_string_t<char>("show"), 0.0, false))
            ADD_FAILURE() << "the sprite did not load or play";
        Place(*owned, 0.0f, 0xFFFFFFFFu);
        return owned;
    }

    // The eye is at z -10 on the same axis, so the distance is 10 + z. The top byte of the colour
    // is the sprite's alpha: 0xC8FFFFFF is white at 200.
    void Place(sprite_t& holder, float z, std::uint32_t colour) {
        const float position[3] = {0.0f, 0.0f, z};
        const float scale[2] = {1.0f, 1.0f};
        holder.set_transform(&view_, position, scale, 0.0f, kNaN, kNaN, colour);
    }

    // Linear fog from `start` to `end` with the fog colour, on for the
    // device; the holder is fogged.
    void Fog(sprite_t& holder, float start, float end, std::uint32_t colour = 0x80406080u) {
        // Sets the holder's flag as well as the device states, so a test that wants an unfogged
        // holder or another fog mode has to change it after this call. The alpha of the fog colour
        // counts too: it scales the overlay, and the default 0x80 is 128.
        holder.set_fogged(true);
        gfx::Device* device = g_D3DApplication->device;
        device->SetRenderState(D3DRS_FOGENABLE, 1u);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGSTART, Bits(start));
        device->SetRenderState(D3DRS_FOGEND, Bits(end));
        device->SetRenderState(D3DRS_FOGCOLOR, colour);
    }

    void Render(sprite_t& holder, std::int32_t pass, std::uint32_t opacity = 255) {
        // Forgetting the earlier calls first keeps the set-up, such as the states set by Fog, out
        // of the trace. The device states themselves stay as they were.
        recorder_.ClearCalls();
        const tavrin::render::context_t context{&view_, pass, 1, false, false};
        holder.render(context, opacity, params_);
    }

    // The watched state changes ("name=value"), the clears ("clear l t r b")
    // and the draws: "draw m<mode> a<alpha>" for sprite parts, "overlay
    // a<alpha> rgb<hex>" for the fog overlay.
    texts_t Trace() const {
        // Turns the recorded calls into short texts in call order, so a test can compare a whole
        // rendering with one list. Calls of other kinds and states outside Watched leave no entry.
        texts_t out;
        for (const gfx::RecordedCall& c : recorder_.Calls()) {
            if (c.name == "SetRenderState") {
                const auto found = Watched().find(c.args[0]);
                if (found != Watched().end())
                    out.push_back(found->second + "=" + std::to_string(c.args[1]));
            } else if (c.name == "Clear") {
                // The first number is the set of clear flags, 4 for stencil alone; the other four
                // are the rectangle. They are recorded as unsigned values, and the cast lets an
                // edge left of or above the screen print as negative.
                out.push_back("clear " + std::to_string(c.args[1]) + " " +
                              std::to_string(static_cast<std::int32_t>(c.args[5])) + " " +
                              std::to_string(static_cast<std::int32_t>(c.args[6])) + " " +
                              std::to_string(static_cast<std::int32_t>(c.args[7])) + " " +
                              std::to_string(static_cast<std::int32_t>(c.args[8])));
            } else if (c.name == "DrawPrimitiveUP") {
                // The first vertex is enough to tell alpha and mode. Position and diffuse colour
                // without texture coordinates mark the fog overlay; sprite parts have a u to read.
                const gfx::VertexFields v = c.Vertex(0);
                const std::uint32_t alpha = v.diffuse >> 24;
                if (c.fvf == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)) {
                    char rgb[16];
                    std::snprintf(rgb, sizeof rgb, "%06X", v.diffuse & 0xFFFFFFu);
                    out.push_back("overlay a" + std::to_string(alpha) + " rgb" + rgb);
                } else {
                    // Rounded and not cut, so that a u slightly below m / 8 still gives m.
                    const int mode = static_cast<int>(std::lround(v.u * 8.0f));
                    out.push_back("draw m" + std::to_string(mode) + " a" + std::to_string(alpha));
                }
            }
        }
        return out;
    }
    // Leaves out the state changes. The clears stay in, so on the fog path entry 0 is the stencil
    // clear and the first part follows at entry 1.
    texts_t Draws() const {
        texts_t out;
        for (const std::string& t : Trace())
            if (t.rfind("draw", 0) == 0 || t.rfind("overlay", 0) == 0 || t.rfind("clear", 0) == 0)
                out.push_back(t);
        return out;
    }
    // Reads the value now on the device. Tests take it before a rendering to know what must be put
    // back.
    std::uint32_t State(D3DRENDERSTATETYPE state) const {
        std::uint32_t value = 0;
        g_D3DApplication->device->GetRenderState(state, &value);
        return value;
    }

    tavrin::graphic::view_t view_;
    Params params_;
    int files_ = 0;
    tavrin::Xorshift::xorshift_t<64> random_{0x12345678u, 0x9ABCDEF0u};
};

// Writes a state change just as Trace does, so expected and recorded entries compare as equal
// texts.
std::string Set(const char* name, std::uint32_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

// Full opacity takes 128 and anything lower takes 247. The neighbours 255 and 254 pin the place of
// the switch, and 1 shows that the reference does not sink further with the opacity. With the
// GREATER test of the first sub-pass, 247 leaves only pixels of alpha 248 and above as solid.
TEST_F(SpriteDraw, TheAlphaReferenceIsStrictBelowFullOpacity) {
    struct ref_case_t {
        std::uint32_t opacity;
        std::uint32_t ref;
    };
    std::unique_ptr<sprite_t> holder = Make();
    for (const ref_case_t& c : {ref_case_t{255, 128}, ref_case_t{254, 247}, ref_case_t{1, 247}}) {
        Render(*holder, 1, c.opacity);
        const texts_t trace = Trace();
        ASSERT_FALSE(trace.empty());
        // The reference is the first state set, so the front of the trace is enough.
        EXPECT_EQ(trace.front(), Set("ref", c.ref)) << "opacity " << c.opacity;
    }
}

TEST_F(SpriteDraw, ThePlainBodyTestsSolidPixelsWithDepthThenBlendsTheRest) {
    std::unique_ptr<sprite_t> holder = Make();
    // Taken before the rendering, because these two are compared with what the drawing puts back
    // at the end.
    const std::uint32_t func = State(D3DRS_ALPHAFUNC), ref = State(D3DRS_ALPHAREF);
    Render(*holder, 1);
    // Both sub-passes draw the same parts against the same reference. GREATER and LESSEQUAL are
    // opposites, so a pixel passes in exactly one of them: solid ones write depth, soft ones are
    // blended without writing it and so do not hide what is drawn later. The last six entries undo
    // the first states in reverse order.
    EXPECT_EQ(Trace(),
              (texts_t{Set("ref", 128), Set("blend", 1), Set("test", 1), Set("fog", 0),
                       Set("func", D3DCMP_GREATER), Set("zwrite", 1), "draw m0 a255",
                       "draw m1 a255", Set("func", D3DCMP_LESSEQUAL), Set("zwrite", 0),
                       "draw m0 a255", "draw m1 a255", Set("fog", 0), Set("zwrite", 1),
                       Set("func", func), Set("test", 0), Set("blend", 0), Set("ref", ref)}));
    // Without fog the stencil buffer is neither cleared nor used.
    EXPECT_TRUE(recorder_.Calls("Clear").empty());
}

TEST_F(SpriteDraw, EachPassDrawsItsOwnBlendModes) {
    std::unique_ptr<sprite_t> holder = Make();
    struct pass_case_t {
        std::int32_t pass;
        texts_t draws;
    };
    // Pass and mode numbers are not the same: pass 5 draws mode 2 and pass 6 draws mode 4. Pass 1
    // lists its modes twice because of its two sub-passes. The passes with an empty list are there
    // to show that no part is drawn a second time elsewhere.
    const pass_case_t cases[] = {
        {0, {}},
        {1, {"draw m0 a255", "draw m1 a255", "draw m0 a255", "draw m1 a255"}},
        {2, {}},
        {3, {"draw m3 a255"}},
        {4, {}},
        {5, {"draw m2 a255"}},
        {6, {"draw m4 a255"}},
        {7, {}},
    };
    for (const pass_case_t& c : cases) {
        Render(*holder, c.pass);
        EXPECT_EQ(Draws(), c.draws) << "pass " << c.pass;
    }
    Render(*holder, 1, 0);
    // The whole list of calls is empty, not just the draws: the rendering gives up before it
    // touches a state.
    EXPECT_TRUE(recorder_.Calls().empty()) << "opacity 0 draws nothing";
}

TEST_F(SpriteDraw, APassOtherThanTheBodySwitchesDeviceFogOffAroundItsDraw) {
    std::unique_ptr<sprite_t> holder = Make();
    gfx::Device* device = g_D3DApplication->device;
    // Fog is turned on so that putting it back shows as 1; with fog off at the start, both entries
    // would read 0 and prove little.
    device->SetRenderState(D3DRS_FOGENABLE, 1u);
    Render(*holder, 3);
    // The exact list also shows that this pass leaves alpha test, depth writing and blending as
    // its caller set them.
    EXPECT_EQ(Trace(), (texts_t{Set("fog", 0), "draw m3 a255", Set("fog", 1)}));
    EXPECT_EQ(holder->sprite()->flags & ISprite::kShown, 0u) << "the drawn-in-world bit is cleared";
}

TEST_F(SpriteDraw, TheLateBodyDrawsUnderAlphaBlendingBeforeTheAdditiveParts) {
    std::unique_ptr<sprite_t> holder = Make();
    // Moves the body from pass 1 to pass 5, where it comes before the parts of mode 2.
    holder->set_late_body(true);
    Render(*holder, 1);
    EXPECT_TRUE(Draws().empty()) << "the late body skips pass 1";
    gfx::Device* device = g_D3DApplication->device;
    // ONE and ONE stand for the additive factors a caller has set up for pass 5. The body needs
    // alpha blending instead, so it must change both and put them back before mode 2 is drawn,
    // which relies on the caller's factors.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Render(*holder, 5);
    texts_t blends;
    for (const std::string& t : Trace())
        if (t.rfind("src", 0) == 0 || t.rfind("dest", 0) == 0 || t.rfind("draw", 0) == 0)
            blends.push_back(t);
    // The position of the last entry is the point: the mode 2 part comes after both factors are
    // back.
    EXPECT_EQ(blends,
              (texts_t{Set("src", D3DBLEND_SRCALPHA), Set("dest", D3DBLEND_INVSRCALPHA),
                       "draw m0 a255", "draw m1 a255", "draw m0 a255", "draw m1 a255",
                       Set("src", D3DBLEND_ONE), Set("dest", D3DBLEND_ONE), "draw m2 a255"}));
}

TEST_F(SpriteDraw, PublishedParamsPlaceTheAdditivePartsAndArePutBack) {
    std::unique_ptr<sprite_t> holder = Make();
    Render(*holder, 5);
    // A first rendering without published values gives the sprite's own place to compare with.
    const gfx::VertexFields own = recorder_.Calls("DrawPrimitiveUP").at(0).Vertex(0);
    params_.published = true;
    params_.position[0] = 1.0f;
    params_.hscale = 2.0f;
    params_.vscale = 3.0f;
    Render(*holder, 5);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // Vertex 0 is the top left corner and vertex 3 the bottom right one.
    const gfx::VertexFields tl = draws[0].Vertex(0), br = draws[0].Vertex(3);
    const float unit = g_D3DApplication->unit_screen_size / 10.0f;
    // The part is 8 of 64 pixels wide, an eighth of a unit, so its left edge lies a sixteenth of a
    // unit left of the centre. Doubled in width, half of it is an eighth, measured from an anchor
    // one unit further right.
    EXPECT_NEAR(own.x, 640.0f - unit / 16.0f, 0.5f);
    EXPECT_NEAR(tl.x, 640.0f + unit - unit / 8.0f, 0.5f) << "one unit right, twice as wide";
    // Sizes are held to a closer tolerance than positions, because a constant shift of the corners
    // cancels out in their difference.
    EXPECT_NEAR(br.x - tl.x, unit / 8.0f * 2.0f, 1e-2);
    EXPECT_NEAR(br.y - tl.y, unit * 3.0f, 1e-2);
    const ISprite& s = *holder->sprite();
    // The published values are applied for the draw alone; afterwards the sprite has the position
    // and scale from Place again.
    EXPECT_EQ(s.position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.scale, D3DXVECTOR3(1.0f, 1.0f, 1.0f));
}

TEST_F(SpriteDraw, TheFogPathNeedsAFoggedHolderLinearFogAndARange) {
    struct fog_case_t {
        const char* what;
        bool fogged;
        std::uint32_t mode;
        float start, end;
        bool fog_path;
    };
    // One case passes and each other case breaks a single condition. The range must be positive
    // because the factor divides by end - start: with both at 20 that would be a division by zero.
    const fog_case_t cases[] = {
        {"fogged linear", true, D3DFOG_LINEAR, 5.0f, 20.0f, true},
        {"not fogged", false, D3DFOG_LINEAR, 5.0f, 20.0f, false},
        {"exponential", true, D3DFOG_EXP, 5.0f, 20.0f, false},
        {"no fog mode", true, D3DFOG_NONE, 5.0f, 20.0f, false},
        {"end at start", true, D3DFOG_LINEAR, 20.0f, 20.0f, false},
        {"end before start", true, D3DFOG_LINEAR, 20.0f, 5.0f, false},
    };
    std::unique_ptr<sprite_t> holder = Make();
    for (const fog_case_t& c : cases) {
        Fog(*holder, c.start, c.end);
        // These two come after Fog, which sets the fogged flag and linear mode itself and would
        // undo them.
        holder->set_fogged(c.fogged);
        g_D3DApplication->device->SetRenderState(D3DRS_FOGVERTEXMODE, c.mode);
        Render(*holder, 1);
        // The stencil clear is done on the fog path alone, so counting clears shows which path was
        // taken.
        EXPECT_EQ(recorder_.Calls("Clear").size(), c.fog_path ? 1u : 0u) << c.what;
        bool stencil = false;
        // Looks for any stencil state by its first letter. "specular" has to be left out; "src"
        // begins the same way, but pass 1 does not set it.
        for (const std::string& t : Trace())
            stencil = stencil || (t.rfind("s", 0) == 0 && t.rfind("specular", 0) != 0);
        EXPECT_EQ(stencil, c.fog_path) << c.what;
    }
}

TEST_F(SpriteDraw, FogStateReadsThatFailDecideTheFogPath) {
    std::unique_ptr<sprite_t> holder = Make();
    Fog(*holder, 5.0f, 20.0f);
    // FOGENABLE unread: no factor, and its value is not put back.
    recorder_.FailCallWith("GetRenderState", D3DRS_FOGENABLE, D3DERR_INVALIDCALL);
    // Without a reading there is no old value to go back to, so the drawing leaves the fog switch
    // alone altogether, as the loop below checks.
    Render(*holder, 1);
    EXPECT_TRUE(recorder_.Calls("Clear").empty());
    for (const std::string& t : Trace())
        EXPECT_NE(t.rfind("fog", 0), 0u) << t;
    // A failure stays in force until it is cleared. Left in place, it would add to the next one
    // and keep the fog path shut.
    recorder_.ClearFailures();
    // An unread FOGSTART counts as 0 and an unread FOGEND as 1.0: the eye is
    // 10 away, so 20 and 1.0 keep a range and the factor is 1.9 / -9.
    recorder_.FailCallWith("GetRenderState", D3DRS_FOGSTART, D3DERR_INVALIDCALL);
    Render(*holder, 1);
    EXPECT_EQ(recorder_.Calls("Clear").size(), 1u) << "start 0, end 20";
    recorder_.ClearFailures();
    recorder_.FailCallWith("GetRenderState", D3DRS_FOGEND, D3DERR_INVALIDCALL);
    // The unread end lies before the start of 5, so there is no range and the plain path is taken.
    Render(*holder, 1);
    EXPECT_EQ(recorder_.Calls("Clear").size(), 0u) << "start 5, end 1";
    recorder_.ClearFailures();
    // The FOGENABLE value itself is not consulted.
    g_D3DApplication->device->SetRenderState(D3DRS_FOGENABLE, 0u);
    // The switch only has to be readable: with device fog off, a fogged holder still takes the fog
    // path from mode, start and end.
    Render(*holder, 1);
    EXPECT_EQ(recorder_.Calls("Clear").size(), 1u);
}

TEST_F(SpriteDraw, TheFoggedBodyMarksSolidPixelsFadesTheSoftOnesAndLaysTheFogOver) {
    std::unique_ptr<sprite_t> holder = Make();
    // Eye 10 away, fog 5 to 25: factor 0.75.
    Fog(*holder, 5.0f, 25.0f, 0x80406080u);
    // An alpha that is neither 0 nor 255 shows that both the faded parts and the overlay are
    // scaled by it.
    Place(*holder, 0.0f, 0xC8FFFFFFu);  // alpha 200
    const std::uint32_t func = State(D3DRS_ALPHAFUNC), ref = State(D3DRS_ALPHAREF);
    Render(*holder, 1);
    // The parts' rectangle: 64 pixels high above the anchor at the screen's
    // centre, one eighth of that wide.
    const float unit = g_D3DApplication->unit_screen_size / 10.0f;
    // Left and top are rounded down and right is rounded up, so the rectangle covers each pixel
    // the sprite touches in part. The bottom is the anchor's row, 360.
    const int left = static_cast<int>(std::floor(640.0f - unit / 16.0f));
    const int right = static_cast<int>(std::ceil(640.0f + unit / 16.0f));
    const int top = static_cast<int>(std::floor(360.0f - unit));
    // Flag 4 clears the stencil alone and inside this rectangle only, so colour, depth and the
    // rest of the stencil are kept.
    const std::string clear = "clear 4 " + std::to_string(left) + " " + std::to_string(top) + " " +
                              std::to_string(right) + " 360";
    // Soft alpha trunc(0.75 x 200 + 0.5) = 150; overlay
    // trunc(0.25 x 128 x 200 / 255 + 0.5) = 25.
    EXPECT_EQ(Trace(), (texts_t{Set("ref", 128),
                                Set("blend", 1),
                                Set("test", 1),
                                Set("fog", 0),
                                clear,
                                Set("stencil", 1),
                                Set("smask", 0xFFFFFFFFu),
                                Set("swmask", 0xFFFFFFFFu),
                                Set("sfail", D3DSTENCILOP_KEEP),
                                Set("szfail", D3DSTENCILOP_KEEP),
                                Set("sref", 1),
                                Set("spass", D3DSTENCILOP_REPLACE),
                                Set("sfunc", D3DCMP_ALWAYS),
                                Set("func", D3DCMP_GREATER),
                                Set("zwrite", 1),
                                "draw m0 a200",
                                "draw m1 a200",
                                Set("spass", D3DSTENCILOP_KEEP),
                                Set("sfunc", D3DCMP_NOTEQUAL),
                                Set("func", D3DCMP_LESSEQUAL),
                                Set("zwrite", 0),
                                "draw m0 a150",
                                "draw m1 a150",
                                Set("sfunc", D3DCMP_EQUAL),
                                Set("test", 0),
                                Set("z", 0),
                                Set("specular", 0),
                                Set("lighting", 0),
                                "overlay a25 rgb406080",
                                Set("lighting", 1),
                                Set("specular", 0),
                                Set("z", 1),
                                Set("test", 1),
                                Set("sfunc", D3DCMP_NOTEQUAL),
                                Set("spass", D3DSTENCILOP_KEEP),
                                Set("sfunc", D3DCMP_ALWAYS),
                                Set("sref", 0),
                                Set("szfail", D3DSTENCILOP_KEEP),
                                Set("sfail", D3DSTENCILOP_KEEP),
                                Set("swmask", 0xFFFFFFFFu),
                                Set("smask", 0xFFFFFFFFu),
                                Set("stencil", 0),
                                Set("fog", 1),
                                Set("zwrite", 1),
                                Set("func", func),
                                Set("test", 0),
                                Set("blend", 0),
                                Set("ref", ref)}));
    // The soft sub-pass draws with a lowered alpha, 150 here. If it stayed on the sprite, the next
    // rendering would fade an already faded value.
    EXPECT_EQ(holder->sprite()->color, 0xC8FFFFFFu) << "the alpha is put back";
    const auto overlay = recorder_.Calls("DrawPrimitiveUP").back();
    // 0x44 is a transformed position (0x04) with a diffuse colour (0x40). That makes four floats
    // and one 32-bit colour, the 20 bytes of the stride.
    EXPECT_EQ(overlay.fvf, 0x44u);
    EXPECT_EQ(overlay.stride, 20u);
    ASSERT_EQ(overlay.VertexCount(), 4u);
    // Direct3D 9 puts pixel centres on whole coordinates, so the corners move by half a pixel to
    // cover exactly the cleared rectangle.
    EXPECT_EQ(overlay.Vertex(0).x, static_cast<float>(left) - 0.5f);
    EXPECT_EQ(overlay.Vertex(2).y, 359.5f);
    // Depth 0 does no harm here, as the depth test is off while the overlay is drawn; the stencil
    // limits it to the marked pixels.
    EXPECT_EQ(overlay.Vertex(0).z, 0.0f);
    EXPECT_EQ(overlay.Vertex(0).rhw, 1.0f);
}

TEST_F(SpriteDraw, TheOverlayDrawsWithoutTextureOrProgramAndPutsThemBack) {
    std::unique_ptr<sprite_t> holder = Make();
    Fog(*holder, 5.0f, 25.0f);
    Render(*holder, 1);
    texts_t calls;
    // Trace does not show these calls, so they are gathered by name, with the vertex format added
    // to the draws.
    for (const gfx::RecordedCall& c : recorder_.Calls())
        if (c.name == "SetTexture" || c.name == "SetProgram" || c.name == "SetFVF" ||
            c.name == "DrawPrimitiveUP")
            calls.push_back(c.name +
                            (c.name == "DrawPrimitiveUP" ? " " + std::to_string(c.fvf) : ""));
    // Stops the test before `calls.end() - 7` could point in front of the first entry.
    ASSERT_GE(calls.size(), 7u);
    // The overlay is the last thing drawn, so its calls are the last seven: three changes, the
    // draw with format 68 (0x44), and the same three undone in reverse. A texture or program left
    // bound would colour the plain fog quad.
    EXPECT_EQ(texts_t(calls.end() - 7, calls.end()),
              (texts_t{"SetFVF", "SetTexture", "SetProgram", "DrawPrimitiveUP 68", "SetProgram",
                       "SetTexture", "SetFVF"}));
}

TEST_F(SpriteDraw, AFogFactorAboveOneNeverRaisesTheAlpha) {
    std::unique_ptr<sprite_t> holder = Make();
    // Eye 10 away, fog 15 to 25: factor 1.5.
    Fog(*holder, 15.0f, 25.0f);
    Place(*holder, 0.0f, 0xC8FFFFFFu);
    Render(*holder, 1);
    // Entries 0 to 2 are the clear and the solid parts, 3 and 4 the soft ones, 5 the overlay.
    // Unlimited, the soft alpha would be 1.5 x 200 = 300, too much for a byte; it stops at the
    // sprite's own 200.
    EXPECT_EQ(Draws().at(3), "draw m0 a200");
    EXPECT_EQ(Draws().at(5), "overlay a0 rgb406080") << "(1 - 1.5) gives nothing";
    // Pass 3 has no stencil work, but its alpha goes through the same fading and needs the same
    // limit.
    Render(*holder, 3);
    EXPECT_EQ(Draws(), texts_t{"draw m3 a200"});
}

TEST_F(SpriteDraw, AFogFactorBelowZeroHidesTheSoftPixelsUnderTheFullFogColour) {
    std::unique_ptr<sprite_t> holder = Make();
    // Eye 10 away, fog 0 to 8.33: factor (8.333 - 10) / 8.333 = -0.2.
    Fog(*holder, 0.0f, 25.0f / 3.0f, 0x80406080u);
    Render(*holder, 1);
    // Soft alpha 0 draws nothing; (1.2 x 128 x 255 / 255) = 153.6 caps at 128.
    EXPECT_EQ(Draws(),
              (texts_t{Draws().at(0), "draw m0 a255", "draw m1 a255", "overlay a128 rgb406080"}));
    Render(*holder, 6);
    EXPECT_EQ(Draws(), texts_t{"draw m4 a255"}) << "the fifth mode is not faded";
    // The parts of mode 2 are faded, and at alpha 0 they are skipped instead of being drawn
    // invisibly.
    Render(*holder, 5);
    EXPECT_TRUE(Draws().empty()) << "additive parts at alpha 0";
}

TEST_F(SpriteDraw, AFarFogFactorSaturatesInsteadOfLeavingTheIntRange) {
    std::unique_ptr<sprite_t> holder = Make();
    // A range of 1e-30 puts the factor near -1e31.
    Fog(*holder, 0.0f, 1e-30f, 0xFF000000u);
    Render(*holder, 1);
    const texts_t draws = Draws();
    // `draws.back()` on an empty list would be undefined, so the test stops here first.
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back(), "overlay a255 rgb000000");
}

TEST_F(SpriteDraw, ASpriteOutsideTheViewportDrawsNothingOnTheFogPath) {
    std::unique_ptr<sprite_t> holder = Make();
    Fog(*holder, 5.0f, 25.0f);
    // At a distance of 10 the view reaches about 7.4 units to either side, so x 40 lies far
    // outside.
    const float position[3] = {40.0f, 0.0f, 0.0f};
    const float scale[2] = {1.0f, 1.0f};
    holder->set_transform(&view_, position, scale, 0.0f, kNaN, kNaN, 0xFFFFFFFFu);
    Render(*holder, 1);
    EXPECT_TRUE(Draws().empty());
    // The early way out must still undo the states already set. The reference is set first and put
    // back last, so the trace has to end with the value now on the device.
    EXPECT_EQ(Trace().back(), Set("ref", State(D3DRS_ALPHAREF))) << "the states are put back";
}

TEST_F(SpriteDraw, AFaintSpriteLowersTheAlphaReferenceOnTheFogPath) {
    std::unique_ptr<sprite_t> holder = Make();
    Fog(*holder, 5.0f, 25.0f);
    Place(*holder, 0.0f, 0x64FFFFFFu);  // alpha 100, below the reference 128
    // With vertex alpha 100 even a fully opaque texel cannot exceed 128, so no pixel would count
    // as solid and the overlay would have nothing to cover. At 99, one below the sprite's alpha,
    // opaque texels pass again (100 > 99).
    Render(*holder, 1);
    texts_t refs;
    for (const std::string& t : Trace())
        if (t.rfind("ref=", 0) == 0)
            refs.push_back(t);
    // 128 is set for the body, 99 for the faint sprite, 128 is put back, and last comes the value
    // from before the rendering.
    EXPECT_EQ(refs, (texts_t{Set("ref", 128), Set("ref", 99), Set("ref", 128),
                             Set("ref", State(D3DRS_ALPHAREF))}));
}

TEST_F(SpriteDraw, AnInvertedPuppetDrawsItsBodyWithInvertedTextureColours) {
    std::unique_ptr<sprite_t> holder = Make();
    params_.inverted = true;
    Render(*holder, 1);
    const auto calls = recorder_.Calls();
    // The first indices start past the end and the last ones at 0. If no stage state is set at
    // all, first_stage stays at calls.size() and the comparison with first_draw fails, as it
    // should.
    std::size_t first_stage = calls.size(), first_draw = calls.size(), last_stage = 0,
                last_draw = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "SetTextureStageState") {
            first_stage = std::min(first_stage, i);
            last_stage = i;
        }
        if (calls[i].name == "DrawPrimitiveUP") {
            first_draw = std::min(first_draw, i);
            last_draw = i;
        }
    }
    // The inversion has to be in place before the first part is drawn, and stage states are set
    // again after the last one.
    EXPECT_LT(first_stage, first_draw);
    EXPECT_GT(last_stage, last_draw);
    // The same holder drawn without inversion touches no stage state, so the ordinary path does
    // not pay for the inverted one.
    params_.inverted = false;
    Render(*holder, 1);
    EXPECT_TRUE(recorder_.Calls("SetTextureStageState").empty());
}

}  // namespace puppet_sprite_draw_test
