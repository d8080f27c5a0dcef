// The field map object: its maps, its frame step, the render's viewport
// and clears, and the pass table that draws the effect layers and the
// objects inside the field's passes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "effect/morvel/morvel_field.h"
#include "effect/morvel/morvel_fixture.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/effect.h"
#include "tools/screen_kit/x_text.h"

using namespace tavrin::morvel;
using tavrin::effect::CEffect;

namespace morvel_field_test {

// What a draw saw of the device's states.
struct seen_t {
    // Names the draw: "fx" with the effect's category, "object" with pass and layer, or "shadow".
    std::string what;
    std::uint32_t alpha_test = 0;
    std::uint32_t alpha_ref = 0;
    std::uint32_t alpha_func = 0;
    std::uint32_t depth_write = 0;
    std::uint32_t fog = 0;
    bool identity_world = false;
};

// Copies the device's states at the moment of the call. It has to run inside a draw, since the
// render changes these states between passes and puts some of them back.
seen_t Seen(std::string what) {
    seen_t s;
    s.what = std::move(what);
    gfx::Device& d = *g_D3DApplication->device;
    d.GetRenderState(D3DRS_ALPHATESTENABLE, &s.alpha_test);
    d.GetRenderState(D3DRS_ALPHAREF, &s.alpha_ref);
    d.GetRenderState(D3DRS_ALPHAFUNC, &s.alpha_func);
    d.GetRenderState(D3DRS_ZWRITEENABLE, &s.depth_write);
    d.GetRenderState(D3DRS_FOGENABLE, &s.fog);
    D3DXMATRIX world;
    d.GetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // An exact comparison, so a matrix that is merely close to the identity does not count.
    s.identity_world = world == identity;
    return s;
}

// An effect that draws nothing and notes the states it is drawn under. It holds the log by
// reference, so the vector must outlive any draw.
class drawn_effect_t final : public CEffect {
public:
    drawn_effect_t(tavrin::effect::runtime_t& runtime, std::vector<seen_t>& log,
                   std::int32_t category)
        : CEffect(runtime, category, 1, 1, 0.0, 1), log_(log) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        log_.push_back(Seen("fx" + std::to_string(category)));
        return true;
    }

private:
    std::vector<seen_t>& log_;
};

// The object counterpart of drawn_effect_t. Given the same log, the entries of both fall into one
// list in true draw order.
class drawn_object_t final : public CObject {
public:
    drawn_object_t(world_t& world, std::vector<seen_t>& log) : CObject(world), log_(log) {}
    void Draw(std::int32_t pass, std::int32_t layer) override {
        log_.push_back(Seen("object " + std::to_string(pass) + " " + std::to_string(layer)));
    }
    void DrawShadow() override { log_.push_back(Seen("shadow")); }

private:
    std::vector<seen_t>& log_;
};

class MorvelField : public morvel_testing::morvel_test {
protected:
    // Builds a field with one map and enters it in the world. The mesh must be written before Load
    // looks for it; effect_test picks the CEffFieldObj kind instead of the plain one.
    std::shared_ptr<CFieldObj> make(bool effect_test = false) {
        write_mesh("map/ground");
        std::shared_ptr<CFieldObj> field = effect_test ? std::make_shared<CEffFieldObj>(world)
                                                       : std::make_shared<CFieldObj>(world);
        EXPECT_TRUE(field->Load(u"map\\ground"));
        field->tag = TAG_Map;
        world.objects.push_back(field);
        return field;
    }

    std::vector<std::string> whats() const {
        std::vector<std::string> out;
        for (const seen_t& s : log)
            out.push_back(s.what);
        return out;
    }

    // Holds only the clears since the last ClearCalls, so a test empties the record just before
    // the render it examines.
    std::vector<gfx::RecordedCall> clears() const { return recorder_.Calls("Clear"); }

    std::vector<seen_t> log;
};

}  // namespace morvel_field_test

using namespace morvel_field_test;

TEST_F(MorvelField, MapsLoadWithTheFieldsFlagsAndPlacement) {
    // Must be set before make(), because it takes effect while the map loads: a value of 1 gives
    // that load a texture divisor of 2.
    world.field_reduce = 1;
    const std::shared_ptr<CFieldObj> field = make();
    ASSERT_EQ(field->maps().size(), 1u);
    EXPECT_EQ(field->property.kind, kKindField);
    ASSERT_EQ(port.loads.size(), 1u);
    EXPECT_FALSE(port.loads[0].copy);
    EXPECT_EQ(port.loads[0].options, 0x110u);
    EXPECT_EQ(port.loads[0].divisor, 2);
    // The divisor is a global, so it has to be back at 1 after the load, or later loads would be
    // reduced as well.
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);

    write_mesh("map/rock");
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5.0f, 0.0f, -2.0f);
    const Ref<::CFieldMap> added = field->AddMap(u"map\\rock", moved);
    ASSERT_TRUE(added);
    ASSERT_EQ(field->maps().size(), 2u);
    const CModel& rock = *field->maps()[1].model;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 placed;
    // Sending the origin through the object's world matrix leaves just the translation, which must
    // be the 5 and -2 handed to AddMap.
    D3DXVec3TransformCoord(&placed, &origin, &rock.object->world);
    EXPECT_FLOAT_EQ(placed.x, 5.0f);
    EXPECT_FLOAT_EQ(placed.z, -2.0f);

    // A map that cannot be loaded gives an empty reference and leaves the list at its two entries.
    EXPECT_FALSE(field->AddMap(u"map\\nothing", moved));
    EXPECT_EQ(field->maps().size(), 2u);
    field->Unload();
    EXPECT_TRUE(field->maps().empty());
    CFieldObj missing(world);
    EXPECT_FALSE(missing.Load(u"map\\nothing"));
    EXPECT_TRUE(missing.maps().empty());
}

TEST_F(MorvelField, TheUpdateStepsTheEffectsOnlyWithAMap) {
    // The effect's constructor needs a log, but nothing is drawn in this test.
    std::vector<seen_t> unused;
    auto* effect = new drawn_effect_t(runtime, unused, 5);
    CFieldObj empty(world);
    // A field without a map must not touch the effects at all: neither their time nor their
    // updated flag changes.
    empty.Update(0.5);
    EXPECT_DOUBLE_EQ(effect->time, 0.0);
    EXPECT_EQ(effect->flags & CEffect::kUpdated, 0u);
    const std::shared_ptr<CFieldObj> field = make();
    field->Update(0.5);  // the first update of an effect gets 0
    field->Update(0.25);
    // Only the second step counts: 0 + 0.25. Had the first been passed on, the time would be 0.75.
    EXPECT_DOUBLE_EQ(effect->time, 0.25);
    EXPECT_EQ(runtime.view.refreshed, 0);
    // A disabled field keeps its map but stops stepping, so the full second that follows leaves
    // the time at 0.25.
    field->flags &= ~CObject::kEnabled;
    field->Update(1.0);
    EXPECT_DOUBLE_EQ(effect->time, 0.25);
}

TEST_F(MorvelField, ThePassesDrawTheirLayersAndObjectsInOrder) {
    const std::shared_ptr<CFieldObj> field = make(true);
    world.objects.push_back(std::make_shared<drawn_object_t>(world, log));
    for (const std::int32_t category : {0, 1, 2, 4, 5, 6, 8})
        new drawn_effect_t(runtime, log, category);
    // A step of zero updates the new effects once without moving their time.
    tavrin::effect::UpdateAllEffects(runtime, 0.0);
    gfx::Device& d = *g_D3DApplication->device;
    // Values chosen to stand out, so that a state put back can be told from one the passes set:
    // reference 33 is neither the 8 of effect layer 0 nor the 96 of the objects.
    d.SetRenderState(D3DRS_ALPHAREF, 33);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d.SetRenderState(D3DRS_FOGENABLE, 1);
    D3DXMATRIX before;
    // A world transform other than the identity, so the test can tell both that the draws ran
    // under the identity and that this matrix came back.
    D3DXMatrixTranslation(&before, 1.0f, 2.0f, 3.0f);
    fx.set_world(before);
    // Pass 9 is listed three times with different second values, yet the log below shows effect
    // layer 0 and object passes 0 and 1 only once each.
    port.passes = {{8, 0},  {9, 0x10000000}, {9, 0x20000000}, {9, 0}, {12, 0},
                   {13, 0}, {14, 0},         {15, 0},         {3, 0}};

    field->Render(nullptr, 0);

    EXPECT_EQ(whats(), (std::vector<std::string>{"fx1", "fx1", "fx0", "object 0 1", "object 1 1",
                                                 "fx2", "fx4", "fx4", "object 2 1", "fx5",
                                                 "object 3 1", "shadow", "fx6", "fx8"}));
    // The checks below index up to entry 13, so a shorter log has to stop the test here.
    ASSERT_EQ(log.size(), 14u);
    for (const seen_t& s : log)
        EXPECT_TRUE(s.identity_world) << s.what;
    // Pass 9: effect layer 0 under its own preset with fog off and depth
    // writes on; the objects at reference 96, first those at or above it,
    // then those below it without depth writes; then the states back.
    EXPECT_EQ(log[2].fog, 0u);
    EXPECT_EQ(log[2].alpha_ref, 8u);
    EXPECT_EQ(log[2].depth_write, 1u);
    EXPECT_EQ(log[3].alpha_test, 1u);
    EXPECT_EQ(log[3].alpha_ref, 96u);
    // The two object draws split the pixels between them: alpha 96 passes here and fails the LESS
    // draw, alpha 95 does the reverse, and none passes both.
    EXPECT_EQ(log[3].alpha_func, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(log[3].depth_write, 1u);
    EXPECT_EQ(log[4].alpha_func, static_cast<std::uint32_t>(D3DCMP_LESS));
    EXPECT_EQ(log[4].depth_write, 0u);
    EXPECT_EQ(log[4].fog, 0u);
    EXPECT_EQ(log[5].alpha_test, 0u);
    EXPECT_EQ(log[5].alpha_ref, 33u);
    EXPECT_EQ(log[5].alpha_func, static_cast<std::uint32_t>(D3DCMP_ALWAYS));
    EXPECT_EQ(log[5].depth_write, 0u);
    // The other states are already back for this draw, but fog is still off; it returns with the
    // next entry.
    EXPECT_EQ(log[5].fog, 0u);
    EXPECT_EQ(log[6].fog, 1u) << "fog back after pass 9";
    // Pass 15 draws without depth and fog.
    EXPECT_EQ(log[13].fog, 0u);
    EXPECT_EQ(log[13].depth_write, 0u);
    // The world transform the passes found, and the stage pair, come back.
    D3DXMATRIX after;
    d.GetTransform(D3DTS_WORLD, &after);
    EXPECT_TRUE(after == before);
    EXPECT_EQ(port.stage.function, nullptr);
    // The closing states.
    std::uint32_t value = 0;
    // These three are left as the render sets them: blending on, depth test and lighting off.
    d.GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    d.GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, 0u);
    d.GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 0u);
}

TEST_F(MorvelField, ARectangleOffTheCornerClearsTheWholeTargetFirst) {
    const std::shared_ptr<CFieldObj> field = make();
    // Unlike both the whole target and the rectangle, so its return after the render can be
    // recognised. It is set before the record is emptied, which keeps this call out of the
    // viewports gathered below.
    const D3DVIEWPORT9 previous{10, 20, 300, 200, 0.0f, 1.0f};
    g_D3DApplication->device->SetViewport(&previous);
    recorder_.ClearCalls();
    // Left, top, right, bottom: an area of 640 by 360 that starts 100 pixels in from the left
    // edge.
    const RECT area{100, 0, 740, 360};
    field->Render(&area, 0);
    const std::vector<gfx::RecordedCall> made = recorder_.Calls();
    ASSERT_EQ(clears().size(), 1u);
    // Only the colour is cleared, to opaque black; the depth flag must not be set here.
    EXPECT_EQ(clears()[0].args[1], static_cast<std::uint32_t>(D3DCLEAR_TARGET));
    EXPECT_EQ(clears()[0].args[2], 0xFF000000u);
    // The whole target's viewport for the clear, then the rectangle's.
    std::vector<std::vector<std::uint32_t>> viewports;
    // Gathers viewports up to the first clear, so the last one gathered is the one in force when
    // the clear ran. Clear reaches no further than the current viewport, which is why that one has
    // to span the whole target.
    for (const gfx::RecordedCall& call : made) {
        if (call.name == "SetViewport")
            viewports.push_back({call.args[0], call.args[1], call.args[2], call.args[3]});
        if (call.name == "Clear")
            break;
    }
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back(), (std::vector<std::uint32_t>{0, 0, 1280, 720}));
    ASSERT_EQ(port.rendered.size(), 1u);
    EXPECT_EQ(port.rendered[0].left, 100);
    EXPECT_EQ(port.rendered[0].right, 740);
    EXPECT_EQ(port.views, 1);
    EXPECT_EQ(port.applies, 1);
    D3DVIEWPORT9 now{};
    g_D3DApplication->device->GetViewport(&now);
    EXPECT_EQ(now.X, 10u);
    EXPECT_EQ(now.Width, 300u);
    // At the corner nothing is cleared; the projection takes its aspect.
    recorder_.ClearCalls();
    const RECT corner{0, 0, 640, 320};
    field->Render(&corner, 0);
    EXPECT_TRUE(clears().empty());
    // 640 / 320 gives 2, the width over height of the rectangle and not of the whole target.
    EXPECT_FLOAT_EQ(fx.projection_set[1], 2.0f);
}

TEST_F(MorvelField, WithoutAFieldMapTheTargetAndDepthAreCleared) {
    const std::shared_ptr<CFieldObj> field = make();
    // The field still has its own map; the world's count of zero is what turns the render into a
    // bare clear.
    world.field_map_count = [] { return std::size_t{0}; };
    recorder_.ClearCalls();
    field->Render(nullptr, 0);
    ASSERT_EQ(clears().size(), 1u);
    EXPECT_EQ(clears()[0].args[1], static_cast<std::uint32_t>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_EQ(clears()[0].args[3], 0x3F800000u);  // depth 1.0
    EXPECT_TRUE(port.rendered.empty());
    // Hidden, it renders nothing at all.
    field->flags &= ~CObject::kVisible;
    // The record is emptied again so that the hidden render is judged alone: not even a viewport
    // or state call may appear.
    recorder_.ClearCalls();
    field->Render(nullptr, 0);
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(MorvelField, AnAnimatedMapStartsItsFirstAnimation) {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Water";
    mesh.materials = {{"water", 0xFF2040C0u, {}}};
    mesh.add_quad({-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
                  {1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 0);
    screen_kit::x_frame_t frame;
    frame.name = "Water";
    frame.meshes.push_back(std::move(mesh));
    // The animation finds its frame by the name "Water", so the two must agree. Its keys raise the
    // frame from 0 to 0.5 in y.
    const screen_kit::x_animation_t wave{
        "WAVE", {{"Water", {{0, {0.0f, 0.0f, 0.0f}}, {4800, {0.0f, 0.5f, 0.0f}}}}}};
    // Load is given "map\water" only; the mesh folder and the .x ending are part of the path
    // written here.
    tree_.Write("mesh/map/water.x", screen_kit::write_x_text({frame}, {wave}));
    CFieldObj field(world);
    ASSERT_TRUE(field.Load(u"map\\water"));
    ASSERT_EQ(field.maps().size(), 1u);
    const D3DObject* object = field.maps()[0].model->object;
    ASSERT_NE(object, nullptr);
    // Nothing but Load has been called on the field, so the load itself must have chosen animation
    // 0.
    EXPECT_EQ(object->current_index, 0);
}
