// The field draw on the recording back end: the blend modes in their
// order through the colour, shadow-casting and shadow-receiving passes,
// the hooks between them, the reflection pass's culling, the layer draws
// by order and by depth, the sampler filters and the draw-order table.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/field_port.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "field/render/field_draw.h"
#include "field/render/field_render_fixture.h"
#include "tools/screen_kit/x_text.h"

namespace field_pass {

using tavrin::field::DrawField;
using tavrin::field::DrawFieldLayer;
using tavrin::field::DrawFieldLayerSorted;
using tavrin::field::GetFieldLayerMaxOrder;

// The materials of the scene, one quad each, quad i around x = 6 i: blend
// modes 1 to 14 ("b1" ... "b14"), a clip, a pocket, a see-through material
// drawn "alpha", and one of blend "none".
const char* const kMaterialNames[] = {"b1",  "b2",  "b3",   "b4",     "b5",  "b6",
                                      "b7",  "b8",  "b9",   "b10",    "b11", "b12",
                                      "b13", "b14", "clip", "pocket", "see", "none"};
constexpr std::size_t kMaterials = std::size(kMaterialNames);

// What each quad is called in the draw lists: the blend mode, or its name.
std::string label(std::size_t index) {
    // Index 0 gives "1" and index 13 gives "14", so a number in the draw lists is the blend mode
    // itself; from 14 on the name is used, as in "clip" for 14. The index must stay below 18, the
    // length of the name table.
    return index < 14 ? std::to_string(index + 1) : std::string(kMaterialNames[index]);
}

// A row of quads on the ground, quad i around (6 i + shift, 0, z) in
// material i of `names`.
std::string quad_row(const std::vector<std::string>& names, float shift = 0.0f,
                     const std::vector<float>& depths = {}) {
    // A `depths` list shorter than `names` is allowed: the quads past its end lie at z = 0.
    screen_kit::x_mesh_t mesh;
    mesh.name = "Row";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The material carries just a name and a grey colour. Its blend mode and flags come from
        // the "@material" entry of the same name in the text handed to `load` beside this mesh.
        mesh.materials.push_back({names[i], 0xFF808080u, {}});
        // Centres are 6 apart and a quad is 5 wide, so quad 2 spans x 9.5 to 14.5 and neighbours
        // never touch. `take_draws` relies on this spacing to tell the quads apart, so the two
        // must change together.
        const float x = 6.0f * static_cast<float>(i) + shift;
        const float z = i < depths.size() ? depths[i] : 0.0f;
        mesh.add_quad({x - 2.5f, 0.0f, z - 2.5f}, {x - 2.5f, 0.0f, z + 2.5f},
                      {x + 2.5f, 0.0f, z + 2.5f}, {x + 2.5f, 0.0f, z - 2.5f}, {0.0f, 1.0f, 0.0f},
                      static_cast<std::uint32_t>(i));
    }
    screen_kit::x_frame_t frame;
    frame.name = "Row";
    frame.meshes.push_back(std::move(mesh));
    return screen_kit::write_x_text({frame});
}

std::string scene_materials() {
    // The order matters: the word at position i is blend mode i + 1, so "copy" is 1, "alpha" is 9
    // and "add" is 13. The tests below pass these numbers straight to the layer draws.
    static const char* const kWords[] = {"copy",   "copya", "copym",  "mask",  "step",
                                         "multi",  "anti",  "alpha0", "alpha", "alpha2",
                                         "alpha3", "add0",  "add",    "sub"};
    std::string text;
    for (std::size_t i = 0; i < 14; ++i)
        text +=
            std::string("@material b") + std::to_string(i + 1) + "\n  @blend " + kWords[i] + "\n";
    // Clip and pocket name no blend, only their flag; the kind-mask test shows such materials
    // being found under blend mode 1.
    text += "@material clip\n  @clip\n";
    text += "@material pocket\n  @poket\n";
    text += "@material see\n  @blend alpha\n  @trans\n";
    text += "@material none\n  @blend none\n";
    return text;
}

std::vector<std::string> all_names() {
    return std::vector<std::string>(std::begin(kMaterialNames), std::end(kMaterialNames));
}

// Turns a frame into a list of words that a test can compare. The stage hook and `take_draws` both
// append to `events_`, so quads and hooks stand in the order they happened. A test loads a scene,
// draws, and then reads `events_`, `hook_passes_` or the raw calls of the recorder.
class FieldPass : public field_render_testing::field_render_test {
protected:
    void SetUp() override {
        field_render_test::SetUp();
        // The state keeps a pointer to `pair_`, so filling the pair later, in `load_scene`, is
        // enough to switch the hook on.
        state_.draw_hook = &pair_;
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Direction = {0.3f, -1.0f, 0.4f};
        device()->SetLight(0, &light);
        device()->LightEnable(0, 1);
    }

    static gfx::Device* device() { return g_D3DApplication->device; }

    // The scene of every blend mode, with shadows when `shadows`.
    void load_scene(bool shadows) {
        // A fatal assertion returns from the function it stands in, which is why this helper
        // returns void; on failure it ends here and the calling test carries on.
        ASSERT_TRUE(load("passes", quad_row(all_names()), scene_materials()));
        if (shadows) {
            CShadowMap& shadow = make_shadow_map();
            // The box has to hold the whole row: 18 quads reach from x = -2.5 to 6 * 17 + 2.5 =
            // 104.5, and z stays within 2.5 of the axis.
            shadow.box_min = D3DXVECTOR3(-10.0f, -5.0f, -10.0f);
            shadow.box_max = D3DXVECTOR3(110.0f, 10.0f, 10.0f);
        }
        // As the scene does once its field is loaded (the first map made
        // cleared the pair).
        pair_ = {&FieldPass::on_stage, this};
        // Drops whatever loading recorded. `seen_` is still 0 here, so the cursor and the emptied
        // list agree.
        recorder_.ClearCalls();
    }

    // Static because the pair holds a plain function and a user pointer; `this` comes back through
    // `user`. The answer is false only when the stage matches `stop_at_` and the pass matches
    // `stop_passes_`: with 1 and 0x10000000 set, the colour pass's hook 1, called with 0, still
    // goes on.
    static bool on_stage(void* user, std::int32_t stage, std::uintptr_t passes) {
        auto* self = static_cast<FieldPass*>(user);
        // Collect first, then note the hook: the draws made before this call must stand ahead of
        // it in `events_`.
        self->take_draws();
        self->events_.push_back("hook " + std::to_string(stage));
        self->hook_passes_.emplace_back(stage, static_cast<std::uint32_t>(passes));
        return !(stage == self->stop_at_ &&
                 (self->stop_passes_ == kAnyPass || passes == self->stop_passes_));
    }

    // The draws recorded since the last look, by the quad each shows.
    void take_draws() {
        // The whole list is fetched each time and `seen_` marks how far it has been read. Whoever
        // clears the recorder after a look must also set `seen_` to 0, or the first new draws are
        // passed over.
        const std::vector<gfx::RecordedCall> calls = recorder_.Calls();
        for (; seen_ < calls.size(); ++seen_) {
            const gfx::RecordedCall& call = calls[seen_];
            // Matches by prefix, so the various Draw calls all count. A failed draw shows nothing,
            // and one without vertices has no first vertex to read below.
            if (call.name.rfind("Draw", 0) != 0 || FAILED(call.result) || call.VertexCount() == 0)
                continue;
            // Whichever corner comes first, the quad is found: quad 2 has corners at 9.5 and 14.5,
            // and (9.5 + 3) / 6 and (14.5 + 3) / 6 both round down to 2, labelled "3".
            const float x = call.Vertex(0).x;
            events_.push_back(label(static_cast<std::size_t>(std::floor((x + 3.0f) / 6.0f))));
        }
    }

    std::vector<std::string> run() {
        result_ = DrawField(state_, *g_D3DApplication, nullptr);
        // The hook collects only what came before it, so the draws after the last hook are picked
        // up here.
        take_draws();
        // A copy of everything since `events_` was last emptied; a second run in the same test
        // adds to the first one's events.
        return events_;
    }

    // The values a render state was set to, in order.
    std::vector<std::uint32_t> state_values(D3DRENDERSTATETYPE state) const {
        // These are the values asked for, repeats included, since the recorder was last cleared.
        // To learn what is in force afterwards, ask the device.
        std::vector<std::uint32_t> values;
        for (const gfx::RecordedCall& call : recorder_.Calls("SetRenderState")) {
            if (call.args.size() >= 2 && call.args[0] == static_cast<std::uint32_t>(state))
                values.push_back(call.args[1]);
        }
        return values;
    }

    tavrin::core::stage_pair_t pair_;
    std::vector<std::string> events_;
    std::vector<std::pair<std::int32_t, std::uint32_t>> hook_passes_;
    // Index of the first recorded call `take_draws` has not yet looked at.
    std::size_t seen_ = 0;
    // Zero cannot stand for "any pass", because 0 is what the colour pass hands to the hook; all
    // bits set is used instead.
    static constexpr std::uintptr_t kAnyPass = ~std::uintptr_t{0};
    // The hook answers false at this stage (in this pass).
    std::int32_t stop_at_ = -1;
    std::uintptr_t stop_passes_ = kAnyPass;
    // DrawField answers 1 for a finished frame and 0 for one a hook stopped, so -1 means that no
    // run has taken place.
    std::int32_t result_ = -1;
};

TEST_F(FieldPass, EveryBlendModeDrawsInItsPlaceThroughTheThreeShadowPasses) {
    load_scene(true);
    // Masked on both sides, so that other feature bits may be set without failing the test.
    EXPECT_EQ(state_.features & 0x3000000Eu, 0x3000000Eu) << "clip, pocket, see-through, shadows";
    // Each material draws through its callback: "copya" (2) after a
    // depth-only pass, the translucent modes 8 to 11 (and the see-through
    // material, drawn "alpha") once from each side.
    const std::vector<std::string> pass = {"pocket", "1", "4", "7", "hook 1", "2", "2", "3"};
    // The list `pass` comes three times, for the colour, casting and receiving passes in that
    // order. The "see" pair after the second copy is therefore the casting pass drawing the
    // see-through material from both sides.
    std::vector<std::string> expected = {"hook 32", "clip"};
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), {"see", "see"});
    expected.insert(expected.end(), pass.begin(), pass.end());
    // After the shadow passes a hook carries the number of the mode just drawn. The exception is
    // the lone "7", the second half of "anti", which no hook follows.
    const std::vector<std::string> rest = {
        "5",  "hook 5",  "8",  "8",  "hook 8",  "12",  "hook 12", "6",   "hook 6",
        "14", "hook 14", "9",  "9",  "hook 9",  "7",   "10",      "10",  "hook 10",
        "13", "hook 13", "11", "11", "hook 11", "see", "see",     "see", "see"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(run(), expected);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "none"), 0) << "blend 0 is never drawn";

    // Hook 1 hears each pass's flags; the others the colour pass's.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> hooks = {
        {32, 0}, {1, 0},  {1, 0x10000000}, {1, 0x20000000}, {5, 0},  {8, 0}, {12, 0},
        {6, 0},  {14, 0}, {9, 0},          {10, 0},         {13, 0}, {11, 0}};
    EXPECT_EQ(hook_passes_, hooks);
    EXPECT_EQ(state_.passes, 0u);
    // The shadow map was drawn into and the frame's target put back.
    const std::vector<gfx::RecordedCall> targets = recorder_.Calls("SetRenderTarget");
    // One call binds the shadow map and one binds the old target again; a third would mean a pass
    // switching targets needlessly.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
}

TEST_F(FieldPass, WithoutShadowsOnlyTheColourPassRuns) {
    load_scene(false);
    const std::vector<std::string> drawn = run();
    // Hook 1 is called once in each pass, so its count is the number of passes: 1 here, against 3
    // with a shadow map.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "hook 1"), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "see"), 2) << "one pass, from both sides";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "1"), 1);
    EXPECT_TRUE(recorder_.Calls("SetRenderTarget").empty());
}

TEST_F(FieldPass, AHookAnsweringFalseAtStageFiveDrawsNoLaterMode) {
    load_scene(true);
    stop_at_ = 5;
    const std::vector<std::string> drawn = run();
    EXPECT_EQ(result_, 0);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "hook 5");
    // The mode is drawn before its hook is asked, so stopping at stage 5 still leaves quad 5 in
    // the frame.
    EXPECT_EQ(drawn[drawn.size() - 2], "5");
    // The filters of sampler 0 are put back as they were.
    std::uint32_t filter = 0;
    // POINT is Direct3D 9's default minifying filter and this test never changes it, so finding it
    // here shows that the early way out restores the filters too.
    device()->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<std::uint32_t>(D3DTEXF_POINT));
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
}

TEST_F(FieldPass, AHookStoppingTheCastingPassClosesIt) {
    load_scene(true);
    // The colour pass's hook 1 goes on; the casting pass's stops.
    stop_at_ = 1;
    // With the stage alone the colour pass would stop first, since it is the first to call hook 1.
    stop_passes_ = 0x10000000u;
    EXPECT_EQ(DrawField(state_, *g_D3DApplication, nullptr), 0);
    // The stopping call is the last one heard, so neither the receiving pass nor a later mode ran.
    EXPECT_EQ(hook_passes_.back(), (std::pair<std::int32_t, std::uint32_t>{1, 0x10000000u}));
    // The casting flag is set in `passes` while that pass runs and has to be gone even when the
    // hook cuts it short.
    EXPECT_EQ(state_.passes, 0u);
    // Target and effect closed: the frame's target is bound again.
    EXPECT_EQ(recorder_.Calls("SetRenderTarget").size(), 2u);
    EXPECT_EQ(D3D_CurrentEffect, nullptr);
}

TEST_F(FieldPass, TheReflectionPassCullsClockwiseAndCastsNoShadow) {
    load_scene(true);
    state_.passes = 0x20;
    const std::vector<std::string> drawn = run();
    const std::vector<std::uint32_t> culls = state_values(D3DRS_CULLMODE);
    ASSERT_FALSE(culls.empty());
    // A mirrored view reverses the winding of the triangles, so the side to cull changes from
    // counter-clockwise to clockwise.
    EXPECT_EQ(culls.front(), static_cast<std::uint32_t>(D3DCULL_CW));
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "hook 1"), 1);
    EXPECT_TRUE(recorder_.Calls("SetRenderTarget").empty());
    EXPECT_EQ(state_.passes, 0x20u) << "the caller's pass stays";

    // Both resets belong together: the second run's calls start again at index 0, and `front()`
    // below must see that run's first cull mode, not the reflection's.
    recorder_.ClearCalls();
    seen_ = 0;
    state_.passes = 0;
    run();
    EXPECT_EQ(state_values(D3DRS_CULLMODE).front(), static_cast<std::uint32_t>(D3DCULL_CCW));
}

TEST_F(FieldPass, ClipMasksCountUpTheStencilWithoutColourOrDepth) {
    load_scene(false);
    run();
    // The masks first: flat shading, no depth, the stencil counting.
    const std::vector<std::uint32_t> funcs = state_values(D3DRS_STENCILFUNC);
    ASSERT_FALSE(funcs.empty());
    // EQUAL with reference 0 and INCR raises a pixel from 0 to 1 once; a second mask over it no
    // longer passes the test. The pockets then draw with reference 1, which is where a mask has
    // been.
    EXPECT_EQ(funcs.front(), static_cast<std::uint32_t>(D3DCMP_EQUAL));
    EXPECT_EQ(state_values(D3DRS_STENCILPASS).front(),
              static_cast<std::uint32_t>(D3DSTENCILOP_INCR));
    EXPECT_EQ(state_values(D3DRS_STENCILREF), (std::vector<std::uint32_t>{0, 1}))
        << "0 for the masks, 1 for the pockets";
    EXPECT_EQ(state_values(D3DRS_SHADEMODE).front(), static_cast<std::uint32_t>(D3DSHADE_FLAT));
    // Starts at 1 so that a query which wrote nothing could not pass for a disabled stencil.
    std::uint32_t stencil = 1;
    device()->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    EXPECT_EQ(stencil, 0u);
}

TEST_F(FieldPass, SubtractingTurnsTheFogColourBlackAndBack) {
    load_scene(false);
    device()->SetRenderState(D3DRS_FOGENABLE, 1);
    device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF336699u);
    // Cleared after the fog is set up, so the list below holds only what DrawField itself sets.
    recorder_.ClearCalls();
    run();
    // "sub" is mode 14 but is drawn before "add", mode 13, which is why the zero comes first in
    // the list.
    const std::vector<std::uint32_t> colours = state_values(D3DRS_FOGCOLOR);
    // Zeroed for "sub", back after it, and set again after "add".
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0u, 0xFF336699u, 0xFF336699u}));
    std::uint32_t fog = 0;
    device()->GetRenderState(D3DRS_FOGENABLE, &fog);
    EXPECT_EQ(fog, 1u);
}

TEST_F(FieldPass, TheSecondHalfOfAntiTestsAlphaBelowTheReference) {
    load_scene(false);
    run();
    // The two tests split the pixels without overlap: with a reference of 128, alpha 127 passes
    // LESS and alpha 128 passes GREATEREQUAL. Exactly two sets are expected, the switch for the
    // second half and the return.
    EXPECT_EQ(state_values(D3DRS_ALPHAFUNC),
              (std::vector<std::uint32_t>{D3DCMP_LESS, D3DCMP_GREATEREQUAL}));
}

TEST_F(FieldPass, SamplerFiltersAreCappedAtLinearAndPutBack) {
    load_scene(false);
    // ANISOTROPIC ranks above LINEAR in the Direct3D enumeration, so it is the value the cap has
    // to lower.
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device()->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 8);
    recorder_.ClearCalls();
    run();
    std::vector<std::uint32_t> min_filters;
    for (const gfx::RecordedCall& call : recorder_.Calls("SetSamplerState")) {
        // The arguments are sampler, state and value; other samplers and states are left out of
        // the list.
        if (call.args[0] == 0 && call.args[1] == D3DSAMP_MINFILTER)
            min_filters.push_back(call.args[2]);
    }
    ASSERT_FALSE(min_filters.empty());
    EXPECT_EQ(min_filters.front(), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    // The last value set is the one from before the frame, so the cap does not outlast the draw.
    EXPECT_EQ(min_filters.back(), static_cast<std::uint32_t>(D3DTEXF_ANISOTROPIC));
    std::uint32_t anisotropy = 0;
    device()->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, 8u);
}

TEST_F(FieldPass, SetFieldSamplerFiltersSetsEverySamplerOfTheRange) {
    // Both ends of the range are included: samplers 1, 2 and 3 change.
    tavrin::field::SetFieldSamplerFilters(*g_D3DApplication, 1, 3, D3DTEXF_LINEAR, D3DTEXF_POINT,
                                          4);
    // Samplers 0 and 4 are the neighbours just outside the range and must keep the defaults, POINT
    // and an anisotropy of 1.
    for (std::uint32_t sampler = 0; sampler < 5; ++sampler) {
        std::uint32_t min = 0;
        std::uint32_t mag = 0;
        std::uint32_t anisotropy = 0;
        device()->GetSamplerState(sampler, D3DSAMP_MINFILTER, &min);
        device()->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &mag);
        device()->GetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, &anisotropy);
        const bool in = sampler >= 1 && sampler <= 3;
        EXPECT_EQ(min, in ? static_cast<std::uint32_t>(D3DTEXF_LINEAR)
                          : static_cast<std::uint32_t>(D3DTEXF_POINT))
            << sampler;
        EXPECT_EQ(anisotropy, in ? 4u : 1u) << sampler;
        EXPECT_EQ(mag, static_cast<std::uint32_t>(D3DTEXF_POINT)) << sampler;
    }
}

// --- The layer draws ------------------------------------------------------------

class FieldLayers : public FieldPass {
protected:
    // With no hook pair in the state, `events_` holds quads only, and the tests call the layer
    // draws directly.
    void SetUp() override {
        FieldPass::SetUp();
        state_.draw_hook = nullptr;
    }
};

TEST_F(FieldLayers, AllOrdersDrawOrderByOrderAcrossTheModels) {
    // Two models, each with orders 0 and 2 of blend 13.
    const std::string materials =
        "@material a\n  @blend add\n@material b\n  @blend add\n  @layer 2\n";
    ASSERT_TRUE(load("left", quad_row({"a", "b"}), materials));
    // The shift of 12 puts this model's quads at x = 12 and 18, so they are labelled "3" and "4"
    // and do not clash with the left model's.
    ASSERT_TRUE(load("right", quad_row({"a", "b"}, 12.0f), materials));
    EXPECT_EQ(GetFieldLayerMaxOrder(13), 2);
    recorder_.ClearCalls();
    EXPECT_EQ(
        DrawFieldLayer(*g_D3DApplication, 13, kModelAllOrders, tavrin::field::kKindAny, &map()),
        D3D_OK);
    take_draws();
    // Quads 0, 1 of the left model; 2, 3 of the right one.
    EXPECT_EQ(events_, (std::vector<std::string>{"1", "3", "2", "4"}));

    // Only the events are emptied. The recorder keeps its calls and `seen_` stays past them, so
    // the next look finds just the new draws.
    events_.clear();
    DrawFieldLayer(*g_D3DApplication, 13, 2, tavrin::field::kKindAny, &map());
    take_draws();
    EXPECT_EQ(events_, (std::vector<std::string>{"2", "4"})) << "one order only";
}

TEST_F(FieldLayers, KindMasksPickTheMaterialsByTheirFlags) {
    // "plain" has no entry in the text, so it shows what a material gets by default: blend mode 1
    // and none of the three flags.
    ASSERT_TRUE(load("kinds", quad_row({"plain", "pocket", "clip", "see"}),
                     "@material pocket\n  @poket\n@material clip\n  @clip\n"
                     "@material see\n  @trans\n"));
    const struct {
        std::uint32_t kind;
        std::vector<std::string> drawn;
    } cases[] = {
        {tavrin::field::kKindPlainOrSeeThrough, {"1", "4"}},
        {tavrin::field::kKindPocket, {"2"}},
        {tavrin::field::kKindClip, {"3"}},
        {tavrin::field::kKindSeeThrough, {"4"}},
        {tavrin::field::kKindPlain, {"1"}},
    };
    for (const auto& c : cases) {
        recorder_.ClearCalls();
        seen_ = 0;
        events_.clear();
        DrawFieldLayer(*g_D3DApplication, 1, kModelAllOrders, c.kind, &map());
        take_draws();
        EXPECT_EQ(events_, c.drawn) << "kind " << c.kind;
    }
}

TEST_F(FieldLayers, SortedLayersDrawFromTheFarthestToTheNearest) {
    // The camera looks along +z: z 20 is farthest, then 10, then 0.
    look_at(D3DXVECTOR3(6.0f, 30.0f, -40.0f), D3DXVECTOR3(6.0f, 0.0f, 10.0f));
    // The depths are out of step with the material order, so drawing the quads as stored would
    // give 1, 2, 3 and not the expected 2, 1, 3.
    ASSERT_TRUE(load("depths", quad_row({"a", "b", "c"}, 0.0f, {10.0f, 20.0f, 0.0f}),
                     "@material a\n  @blend alpha\n@material b\n  @blend alpha\n"
                     "@material c\n  @blend alpha\n"));
    recorder_.ClearCalls();
    EXPECT_EQ(DrawFieldLayerSorted(*g_D3DApplication, 9, kModelAllOrders, tavrin::field::kKindAny,
                                   &map()),
              D3D_OK);
    take_draws();
    EXPECT_EQ(events_, (std::vector<std::string>{"2", "1", "3"}));
}

// A global, because the model's hook has no user pointer to carry a count; a test using the hook
// must set it to 0 first.
int g_hook_calls = 0;
int SkipSecond(CModel*, int phase, std::uint32_t, std::int32_t, std::uint32_t, ModelRenderContext*,
               std::uint32_t) {
    if (phase == 1)
        ++g_hook_calls;
    // Answering 1 makes the draw skip that material. The phase is checked again because calls of
    // other phases can arrive while the count stands at 2.
    return phase == 1 && g_hook_calls == 2 ? 1 : 0;
}

// Answering 1 says the mesh part has been drawn, so the caller issues no draw of its own and
// nothing is recorded.
int DrawnByCallback(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord*, ModelRenderContext*) {
    return 1;
}

TEST_F(FieldLayers, SortedDrawsHonourTheHooksAndTheMaterialCallbacks) {
    look_at(D3DXVECTOR3(6.0f, 30.0f, -40.0f), D3DXVECTOR3(6.0f, 0.0f, 10.0f));
    const Ref<CModel> model = load("hooks", quad_row({"a", "b", "c"}, 0.0f, {20.0f, 10.0f, 0.0f}),
                                   "@material a\n  @blend alpha\n@material b\n  @blend alpha\n"
                                   "@material c\n  @blend alpha\n");
    ASSERT_TRUE(model);
    g_hook_calls = 0;
    model->draw_hook = &SkipSecond;
    // The nearest draws itself.
    field_map_testing::record_of(*model, 2)->draw = &DrawnByCallback;
    recorder_.ClearCalls();
    DrawFieldLayerSorted(*g_D3DApplication, 9, kModelAllOrders, tavrin::field::kKindAny, &map());
    take_draws();
    EXPECT_EQ(events_, (std::vector<std::string>{"1"}));
    // Three calls, not two: the hook is also asked about the material whose callback then takes
    // over.
    EXPECT_EQ(g_hook_calls, 3);
    model->draw_hook = nullptr;
}

TEST_F(FieldLayers, AFailedSortedDrawEndsItsOrder) {
    look_at(D3DXVECTOR3(6.0f, 30.0f, -40.0f), D3DXVECTOR3(6.0f, 0.0f, 10.0f));
    ASSERT_TRUE(load("failing", quad_row({"a", "b", "c"}, 0.0f, {20.0f, 10.0f, 0.0f}),
                     "@material a\n  @blend alpha\n@material b\n  @blend alpha\n"
                     "@material c\n  @blend alpha\n  @layer 1\n"));
    recorder_.ClearCalls();
    // Only the first DrawPrimitiveUP fails, and that is the farthest quad; later calls succeed.
    recorder_.FailCall("DrawPrimitiveUP", D3DERR_INVALIDCALL, 0, 1);
    // The error is still returned although the following order draws without trouble.
    EXPECT_EQ(DrawFieldLayerSorted(*g_D3DApplication, 9, kModelAllOrders, tavrin::field::kKindAny,
                                   &map()),
              D3DERR_INVALIDCALL);
    take_draws();
    // Order 0: the farthest fails, the next is not tried; order 1 draws.
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 2u);
    EXPECT_EQ(events_, (std::vector<std::string>{"3"}));
}

TEST_F(FieldLayers, TheFrozenTableLeavesANewModelOut) {
    // The freeze is a static switch, not part of one model, so it must be on before the load and
    // lifted again before the test ends.
    CModel::FreezeLayerOrders(true);
    ASSERT_TRUE(load("frozen", quad_row({"a"}), "@material a\n  @blend add\n  @layer 3\n"));
    // -1 means that the table knows no order for this blend mode, which differs from 0, a valid
    // order.
    EXPECT_EQ(GetFieldLayerMaxOrder(13), -1);
    CModel::FreezeLayerOrders(false);
    // Lifting the freeze is followed by an explicit update; after both, the model loaded meanwhile
    // is in the table with its order 3.
    CModel::UpdateLayerOrders();
    EXPECT_EQ(GetFieldLayerMaxOrder(13), 3);
    // Blend numbers out of range, below and above, get the same -1 as a mode without materials.
    EXPECT_EQ(GetFieldLayerMaxOrder(-1), -1);
    EXPECT_EQ(GetFieldLayerMaxOrder(32), -1);
}

TEST_F(FieldLayers, AModelOfBlendNoneIsNeverDrawn) {
    ASSERT_TRUE(load("nothing", quad_row({"a", "b"}),
                     "@material a\n  @blend none\n@material b\n  @blend none\n"));
    recorder_.ClearCalls();
    // 1 means that the frame ran to its end, not that something was drawn.
    EXPECT_EQ(DrawField(state_, *g_D3DApplication, nullptr), 1);
    take_draws();
    EXPECT_TRUE(events_.empty());
}

}  // namespace field_pass
