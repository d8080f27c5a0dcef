// Model instances: sharing and copying loaded objects, the extent and the
// subset records, the per-frame step, visibility, collecting and drawing by
// layer and order, and the world box of a frame tree.

#include "device/model/model_instance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model_fixture.h"

namespace {

using model_testing::FirstMesh;
using model_testing::ModelTest;

// Two quads side by side on the floor (x 0..1 and 1..2, y 0, z 0..1) moved
// by their frame 10 along z; three materials, the third used by no face.
constexpr char kTiles[] = R"(xof 0303txt 0032
Frame Tiles {
 FrameTransformMatrix {
  1.0, 0.0, 0.0, 0.0,
  0.0, 1.0, 0.0, 0.0,
  0.0, 0.0, 1.0, 0.0,
  0.0, 0.0, 10.0, 1.0;;
 }
 Mesh {
  6;
  0.0;0.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;1.0;, 1.0;0.0;0.0;, 2.0;0.0;1.0;, 2.0;0.0;0.0;;
  2;
  4; 0,1,2,3;,
  4; 3,2,4,5;;
  MeshMaterialList {
   3; 2; 0, 1;;
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
   Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
   Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
 }
}
)";

// Shared log between the tests and the hooks. The hooks are plain function pointers and carry no
// state of their own, so they write here through g_log. Two fields go the other way, from test to
// hook: answer and skip.
struct HookLog {
    std::vector<std::pair<D3DMesh*, std::uint32_t>> prepared;
    std::vector<std::uint32_t> advanced;
    std::vector<ModelRenderContext*> advance_contexts;
    // The skinning batch depth at each Advance call, in call order; 1 means one open batch, 2 a
    // batch inside another.
    std::vector<std::int32_t> batch_depths;
    std::vector<std::uint32_t> drawn;
    std::vector<int> phases;
    // The cull mode in force at the latest RecordingDraw call.
    std::uint32_t cull_seen = 0;
    // What Prepare returns; a failure code here makes the load fail.
    HRESULT answer = D3D_OK;
    // What DrawHook returns before the draw; non-zero suppresses the draw.
    int skip = 0;
};

// Points to the running fixture's log, and is null outside SetUp and TearDown. The hooks use it
// unchecked, so none may run outside that span.
HookLog* g_log = nullptr;

// Puts subset i in layer 2 with order i and pass mask 1, with callbacks.
HRESULT Prepare(CModel*, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record, ModelRenderContext*) {
    // Logged before the answer is returned, so a failing call is counted too.
    g_log->prepared.emplace_back(mesh, record->subset);
    record->layer = 2;
    // For the tiles this gives subset 0 order 0 and subset 1 order 1, so the highest order in
    // layer 2 is 1.
    record->order = static_cast<std::int32_t>(record->subset);
    record->pass_mask = 1;
    return g_log->answer;
}

void Advance(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord* record, ModelRenderContext* context,
             double) {
    g_log->advanced.push_back(record->subset);
    g_log->advance_contexts.push_back(context);
    g_log->batch_depths.push_back(D3D_SkinBatchDepth());
}

// What DefaultContext hands out; a test sets it and puts it back to null before its local context
// goes away.
ModelRenderContext* g_default_context = nullptr;

ModelRenderContext* DefaultContext() {
    return g_default_context;
}

// An advance that advances the models again, as a model's update may.
void NestedAdvance(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                   ModelRenderContext* context, double value) {
    // Logging comes first, because the check below counts the entries.
    Advance(model, frame, mesh, record, context, value);
    // Recurses once only: the first call finds one entry and advances again, the inner call finds
    // two and returns. Without the check the recursion would not end.
    if (g_log->advanced.size() == 1)
        CModel::AdvanceAll(0.25, context);
}

// Called with phase 1 before a draw and phase 0 after it. Only the phase 1 answer carries the
// log's skip value.
int DrawHook(CModel*, int phase, std::uint32_t, std::int32_t, std::uint32_t, ModelRenderContext*,
             std::uint32_t) {
    g_log->phases.push_back(phase);
    return phase == 1 ? g_log->skip : 0;
}

// Fixture for tests on loaded instances: it supplies the tiles file, a fixed camera, clean pass
// state and a log for the hooks, and it releases every model made through Instance or added to
// models_.
class InstanceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The file must exist before a test loads it under the path mesh\tiles.x.
        tree_.Write("mesh/tiles.x", kTiles);
        g_log = &log_;
        // The pass state is static and shared by all models, so hooks and clock are reset before
        // each test.
        CModel::Pass() = ModelPassState{};
        // Camera at the origin looking along +z; the tiles lie 10 ahead.
        const D3DXVECTOR3 eye(1.0f, 3.0f, 0.0f);
        // The eye stands at height 3 above x 1, the edge the two tiles share, and looks down to
        // the floor at z 10, where the tiles begin.
        const D3DXVECTOR3 at(1.0f, 0.0f, 10.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3D_SetCamera(&eye, &at, &up);
        // The depth range is 1 to 100; the visibility test below moves the tiles out of it on both
        // sides.
        D3D_SetProjection(0.8f, 16.0f / 9.0f, 1.0f, 100.0f);
        const D3DVIEWPORT9 viewport{0, 0, 1280, 720, 0.0f, 1.0f};
        D3D_SetViewport(&viewport);
        // Comes last, so that the matrices are built from the camera, projection and viewport set
        // above.
        D3D_UpdateSceneMatrices();
    }

    void TearDown() override {
        // Releases the models while the log and the base fixture are still there, also when a test
        // stopped at a failed assertion.
        for (CModel* m : models_)
            m->Release();
        // Drops the hooks before g_log becomes null, so nothing is left installed that would write
        // through it.
        CModel::Pass() = ModelPassState{};
        g_log = nullptr;
        ModelTest::TearDown();
    }

    // Makes and loads an instance. The reference belongs to models_, so callers must not release
    // the result themselves.
    CModel* Instance(const char16_t* path, bool copy = false) {
        auto* m = new CModel();
        // Listed before the load, so that TearDown releases the model even when the load fails.
        models_.push_back(m);
        EXPECT_EQ(m->Load(path, &context_, nullptr, copy, 0), D3D_OK);
        return m;
    }

    // Holds one reference per model. A test that releases them itself must also clear the list, or
    // TearDown releases them twice.
    std::vector<CModel*> models_;
    ModelRenderContext context_;
    HookLog log_;
};

TEST_F(InstanceTest, InstancesOfAStaticModelShareItsObject) {
    CModel* a = Instance(u"mesh\\tiles.x");
    CModel* b = Instance(u"mesh\\tiles.x");
    ASSERT_TRUE(a->object);
    EXPECT_EQ(a->object, b->object);
    // One reference per instance and none besides.
    EXPECT_EQ(a->object->reference_count, 2);
    // With the copy flag even a static model gets an object of its own.
    CModel* c = Instance(u"mesh\\tiles.x", true);
    EXPECT_NE(c->object, a->object);
}

// Does nothing; only its non-null address matters, as a value the copy must not take over.
void OnEvent(D3DObject*, const char*, void*, std::uint32_t) {}

TEST_F(InstanceTest, ASecondInstanceOfAnAnimatedModelGetsACopyWithoutItsCallback) {
    CModel* a = Instance(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(a->object && a->object->controller);
    // Set before the second load, so that a plain copy of the fields would show up in the checks
    // below.
    a->object->event_callback = &OnEvent;
    a->object->event_user = 7;
    CModel* b = Instance(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(b->object);
    EXPECT_NE(b->object, a->object);
    EXPECT_EQ(b->object->event_callback, nullptr);
    EXPECT_EQ(b->object->event_user, 0u);
    // The copy still has an extent, unlike the callback, which is left behind.
    EXPECT_TRUE(b->object->extent);
}

TEST_F(InstanceTest, TheFirstLoadMeasuresTheExtentAndFillsTheRecords) {
    CModel* m = Instance(u"mesh\\tiles.x");
    const D3DModelExtent& e = *m->object->extent;
    EXPECT_NEAR(e.minimum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(e.maximum.x, 2.0f, 1e-5f);
    // The frame's shift is included: the vertices have z 0 to 1, the frame adds 10.
    EXPECT_NEAR(e.minimum.z, 10.0f, 1e-5f);
    EXPECT_NEAR(e.maximum.z, 11.0f, 1e-5f);
    EXPECT_NEAR(e.centre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(e.centre.z, 10.5f, 1e-5f);
    // Half the diagonal of the box: it measures 2 by 0 by 1, so the radius is sqrt(4 + 0 + 1) / 2,
    // about 1.118.
    EXPECT_NEAR(e.radius, std::sqrt(5.0f) / 2.0f, 1e-5f);
    // Default records: layer 1, order 0.
    EXPECT_EQ(e.layer_orders[1], 0);
    // A layer that no record uses holds -1, which keeps it apart from a layer whose highest order
    // is 0.
    EXPECT_EQ(e.layer_orders[0], -1);
    // The static table covers the loaded models together; here this one model decides it.
    EXPECT_EQ(CModel::LayerOrders()[1], 0);

    D3DMesh* mesh = FirstMesh(m->object);
    ASSERT_TRUE(mesh->subset_records);
    const auto& records = mesh->subset_records->records;
    // One record per material, including the third, which no face uses.
    ASSERT_EQ(records.size(), 3u);
    // Each vertex is listed once, although the two triangles of a quad have six corners between
    // them.
    EXPECT_EQ(records[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(records[1].indices.size(), 4u);
    EXPECT_TRUE(records[2].indices.empty());
    // The centre of a subset is in the mesh's own space.
    EXPECT_NEAR(records[1].centre.x, 1.5f, 1e-5f);
    EXPECT_NEAR(records[1].centre.z, 0.5f, 1e-5f);
    EXPECT_EQ(mesh->aux_textures.size(), 3u);
}

TEST_F(InstanceTest, ThePreparationHookSeesOnlySubsetsWithFacesAndItsOrdersAreKept) {
    // Must be set before the load, since the load is what calls the hook.
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    ASSERT_EQ(log_.prepared.size(), 2u);
    EXPECT_EQ(log_.prepared[0].second, 0u);
    EXPECT_EQ(log_.prepared[1].second, 1u);
    // The table keeps the highest order in a layer: orders 0 and 1 give 1.
    EXPECT_EQ(m->object->extent->layer_orders[2], 1);
    // The unused material keeps the default record and so layer 1.
    EXPECT_EQ(m->object->extent->layer_orders[1], 0);
}

TEST_F(InstanceTest, AFailingPreparationHookFailsTheLoad) {
    CModel::Pass().prepare = &Prepare;
    log_.answer = E_ACCESSDENIED;
    // Loaded by hand, because Instance expects every load to succeed.
    auto* m = new CModel();
    models_.push_back(m);
    EXPECT_EQ(m->Load(u"mesh\\tiles.x", &context_, nullptr, false, 0), E_ACCESSDENIED);
    // The first failure ends the preparation: subset 1 also has faces but is not offered to the
    // hook.
    EXPECT_EQ(log_.prepared.size(), 1u);
}

TEST_F(InstanceTest, TheLocalMatrixIsTheBaseTimesTheGivenMatrix) {
    auto* m = new CModel();
    models_.push_back(m);
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0.0f, 5.0f, 0.0f);
    ASSERT_EQ(m->Load(u"mesh\\tiles.x", &context_, &lift, false, 0), D3D_OK);
    // _42 is the y part of the translation, here the lift given at load.
    EXPECT_EQ(m->local_matrix._42, 5.0f);
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, 3.0f, 0.0f, 0.0f);
    m->SetMatrix(&place);
    // The world matrix carries both shifts, 3 along x from SetMatrix and 5 along y from the load.
    // Both are pure translations, so this check would hold in either order of multiplication.
    EXPECT_EQ(m->object->world._41, 3.0f);
    EXPECT_EQ(m->object->world._42, 5.0f);
    EXPECT_TRUE(m->object->flags & D3DObject::kRecomputeFrames);
}

TEST_F(InstanceTest, AModelFollowingTheClockNeverStepsBack) {
    CModel* m = Instance(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(m->object->controller);
    m->flags |= CModel::kFollowClock;
    // The model is ahead of the clock, 5 against 2. The step would be -3, so the animation stays
    // put and only the model's time falls back to 2.
    m->time = 5.0;
    CModel::Pass().clock = 2.0;
    const double before = m->object->elapsed;
    m->Render(0.25, &context_);
    EXPECT_EQ(m->object->elapsed, before);
    EXPECT_EQ(m->time, 2.0);
    CModel::Pass().clock = 2.5;
    m->Render(0.25, &context_);
    // The step is the clock's change, 2.5 - 2.0 = 0.5; the 0.25 passed to Render plays no part.
    EXPECT_DOUBLE_EQ(m->object->elapsed, before + 0.5);
}

TEST_F(InstanceTest, OwnTimeRunsAtTheModelsSpeed) {
    CModel* m = Instance(u"mesh\\two_bone_bar.x");
    m->speed = 2.0;
    m->Render(0.25, &context_);
    // The step is scaled by the speed: 0.25 * 2 = 0.5. The pass state receives the scaled value
    // too.
    EXPECT_DOUBLE_EQ(m->time, 0.5);
    EXPECT_DOUBLE_EQ(CModel::Pass().advance_value, 0.5);
}

TEST_F(InstanceTest, AdvanceAllStepsTheAnimatedInstancesInsideABatch) {
    CModel::Pass().prepare = &Prepare;
    CModel* still = Instance(u"mesh\\tiles.x");
    still->flags &= ~CModel::kAnimated;
    CModel* moving = Instance(u"mesh\\two_bone_bar.x");
    D3DMesh* mesh = FirstMesh(still->object);
    mesh->subset_records->records[0].advance = &Advance;
    mesh->subset_records->records[2].advance = &Advance;  // no faces: never called
    // Set again before the step, so the tiles take part in it and their callbacks can be called.
    still->flags |= CModel::kAnimated;
    CModel::AdvanceAll(0.5, &context_);
    EXPECT_DOUBLE_EQ(CModel::Pass().clock, 0.5);
    EXPECT_DOUBLE_EQ(moving->time, 0.5);
    // One entry: subset 0 was advanced, while subset 2 has a callback but no faces.
    EXPECT_EQ(log_.advanced, (std::vector<std::uint32_t>{0}));
    // AdvanceAll has closed its batch and finished the skinning by the time it returns.
    EXPECT_EQ(D3D_SkinBatchDepth(), 0);
    EXPECT_FALSE(D3D_SkinJobsPending());
}

TEST_F(InstanceTest, AdvanceAllGivenNoContextAdvancesAgainstTheDefaultOne) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    FirstMesh(m->object)->subset_records->records[0].advance = &Advance;
    ModelRenderContext first_map;
    g_default_context = &first_map;
    CModel::Pass().default_context = &DefaultContext;
    // Without a context the default_context callback is asked, which gives first_map; the next
    // call passes a context, and that one is used instead.
    CModel::AdvanceAll(0.5, nullptr);
    CModel::AdvanceAll(0.5, &context_);
    // The callback may also give null; the record's advance then receives null as its context.
    g_default_context = nullptr;
    CModel::AdvanceAll(0.5, nullptr);
    EXPECT_EQ(log_.advance_contexts,
              (std::vector<ModelRenderContext*>{&first_map, &context_, nullptr}));
}

TEST_F(InstanceTest, TheLayerTableFollowsRecordsThatChangeTheirLayer) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    EXPECT_EQ(CModel::LayerOrders()[2], 1);
    D3DSubsetRecord& record = FirstMesh(m->object)->subset_records->records[1];
    // Moves subset 1 from layer 2, order 1 to layer 9, order 4. The table only learns of this in
    // UpdateLayerOrders.
    record.layer = 9;
    record.order = 4;
    CModel::FreezeLayerOrders(true);
    CModel::UpdateLayerOrders();
    EXPECT_EQ(CModel::LayerOrders()[9], -1) << "frozen";
    CModel::FreezeLayerOrders(false);
    CModel::UpdateLayerOrders();
    EXPECT_EQ(CModel::LayerOrders()[9], 4);
    // Subset 0 is now alone in layer 2, so the highest order there falls from 1 to 0.
    EXPECT_EQ(CModel::LayerOrders()[2], 0);
    EXPECT_EQ(m->object->extent->layer_orders[9], 4);
}

TEST_F(InstanceTest, ANestedAdvanceSharesTheOutermostSkinningBatch) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    FirstMesh(m->object)->subset_records->records[0].advance = &NestedAdvance;
    CModel::AdvanceAll(0.5, &context_);
    // The inner advance ran inside the outer one's batch; only the
    // outermost closes it.
    EXPECT_EQ(log_.batch_depths, (std::vector<std::int32_t>{1, 2}));
    // The outer step adds 0.5 and the nested one 0.25.
    EXPECT_DOUBLE_EQ(CModel::Pass().clock, 0.75);
    EXPECT_EQ(D3D_SkinBatchDepth(), 0);
    EXPECT_FALSE(D3D_SkinJobsPending());
}

// Draws nothing itself, but returns 1 to report the subset as drawn, which keeps the default
// drawing from running.
int RecordingDraw(CModel*, D3DFrame*, D3DMesh*, D3DSubsetRecord* record, ModelRenderContext*) {
    g_log->drawn.push_back(record->subset);
    std::uint32_t cull = 0;
    // Read during the draw, because the cull mode is put back afterwards and could not be seen
    // then.
    g_D3DApplication->device->GetRenderState(D3DRS_CULLMODE, &cull);
    g_log->cull_seen = cull;
    return 1;
}

TEST_F(InstanceTest, DrawingEveryOrderOfALayerDrawsEachUsedSubsetOnce) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    // Draw skips an instance that is out of view, so the counts below mean something only if this
    // one is visible.
    ASSERT_TRUE(m->IsVisible());
    recorder_.ClearCalls();
    EXPECT_EQ(m->Draw(2, kModelAllOrders, 1, &context_), D3D_OK);
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 2u);
    recorder_.ClearCalls();
    // Only subset 1 has order 1, so one call is left.
    EXPECT_EQ(m->Draw(2, 1, 1, &context_), D3D_OK);
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    recorder_.ClearCalls();
    // A subset without faces is never drawn, whatever its record says.
    D3DSubsetRecord& empty = FirstMesh(m->object)->subset_records->records[2];
    // The record now matches layer 2 and mask 1, and its order is still the default 0, so only the
    // lack of faces keeps it from being drawn.
    empty.layer = 2;
    empty.pass_mask = 1;
    empty.draw = &RecordingDraw;
    EXPECT_EQ(m->Draw(2, 0, 1, &context_), D3D_OK);
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    EXPECT_TRUE(log_.drawn.empty());
    recorder_.ClearCalls();
    // A mask without a common bit, and a layer nothing uses.
    EXPECT_EQ(m->Draw(2, kModelAllOrders, 2, &context_), D3D_OK);
    EXPECT_EQ(m->Draw(7, kModelAllOrders, 1, &context_), D3D_OK);
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(InstanceTest, AMirroredInstanceDrawsWithTheCullModeInverted) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    FirstMesh(m->object)->subset_records->records[0].draw = &RecordingDraw;
    m->flags |= CModel::kMirrored;
    gfx::Device* device = g_D3DApplication->device;
    // A known starting mode, so that the inversion must show as D3DCULL_CW in the callback.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    recorder_.ClearCalls();
    EXPECT_EQ(m->Draw(2, 0, 1, &context_), D3D_OK);
    EXPECT_EQ(log_.drawn, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(log_.cull_seen, static_cast<std::uint32_t>(D3DCULL_CW));
    // The draw callback drew it: no default drawing.
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
    std::uint32_t after = 0;
    device->GetRenderState(D3DRS_CULLMODE, &after);
    EXPECT_EQ(after, static_cast<std::uint32_t>(D3DCULL_CCW));
}

TEST_F(InstanceTest, TheDrawHookRunsAroundTheDrawAndCanSkipIt) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    m->draw_hook = &DrawHook;
    recorder_.ClearCalls();
    m->Draw(2, kModelAllOrders, 1, &context_);
    EXPECT_EQ(log_.phases, (std::vector<int>{1, 0}));
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 2u);
    log_.phases.clear();
    log_.skip = 1;
    recorder_.ClearCalls();
    m->Draw(2, kModelAllOrders, 1, &context_);
    // A skipped draw gets no phase 0 call either, so a hook cannot count on a closing call after
    // it has asked to skip.
    EXPECT_EQ(log_.phases, (std::vector<int>{1}));
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(InstanceTest, AnInstanceOutsideTheViewIsNotVisibleNorDrawn) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    EXPECT_TRUE(m->IsVisible());
    D3DXMATRIX behind;
    // Moves the tiles from z 10..11 to -20..-19, behind the eye at z 0.
    D3DXMatrixTranslation(&behind, 0.0f, 0.0f, -30.0f);
    m->SetMatrix(&behind);
    EXPECT_FALSE(m->IsVisible());
    D3DXMATRIX far_away;
    // Puts the tiles at z 510 to 511, beyond the far plane at 100.
    D3DXMatrixTranslation(&far_away, 0.0f, 0.0f, 500.0f);
    m->SetMatrix(&far_away);
    EXPECT_FALSE(m->IsVisible());
    D3DXMATRIX aside;
    // The z range stays as it was, so here only the side of the view can exclude the tiles.
    D3DXMatrixTranslation(&aside, 400.0f, 0.0f, 0.0f);
    m->SetMatrix(&aside);
    EXPECT_FALSE(m->IsVisible());
    recorder_.ClearCalls();
    // Being out of view is not a failure: the result is 0, the same as D3D_OK.
    EXPECT_EQ(m->Draw(2, kModelAllOrders, 1, &context_), 0);
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(InstanceTest, CollectingAppendsTheMatchingSubsetsAtTheirCentres) {
    CModel::Pass().prepare = &Prepare;
    CModel* m = Instance(u"mesh\\tiles.x");
    ModelPassState& pass = CModel::Pass();
    // Collect takes layer, order and mask from the pass state, not as arguments as Draw does.
    pass.layer = 2;
    pass.order = kModelAllOrders;
    pass.mask = 1;
    m->Collect(&context_);
    ASSERT_EQ(context_.entries.size(), 2u);
    // The tile frame moves the centres 10 along z.
    EXPECT_NEAR(context_.entries[0].point.z, 10.5f, 1e-5f);
    EXPECT_NEAR(context_.entries[0].point.x, 0.5f, 1e-5f);
    EXPECT_EQ(context_.entries[1].record->subset, 1u);
    EXPECT_EQ(context_.entries[0].model, m);
    pass.order = 1;
    // Collect appends, so the entries of the first call would otherwise be counted again.
    context_.entries.clear();
    m->Collect(&context_);
    ASSERT_EQ(context_.entries.size(), 1u);
    EXPECT_EQ(context_.entries[0].record->order, 1);
}

TEST(DrawEntryOrder, SortsStablyByOrderOrByDepthFarFirst) {
    D3DSubsetRecord r0, r1;
    r0.order = 1;
    r1.order = 0;
    std::vector<ModelDrawEntry> entries(4);
    entries[0].record = &r0;
    entries[0].point.z = 1.0f;
    entries[1].record = &r1;
    entries[1].point.z = 3.0f;
    entries[2].record = &r0;
    entries[2].point.z = 3.0f;
    entries[3].record = &r1;
    entries[3].point.z = 2.0f;
    // The sorts work in place, so each one gets its own copy of the entries.
    std::vector<ModelDrawEntry> by_order = entries;
    SortDrawEntriesByOrder(by_order);
    // Order 0 comes first with z 3 then 2, order 1 follows with z 1 then 3. Within an order the
    // original sequence is kept, not the depth.
    EXPECT_EQ(by_order[0].point.z, 3.0f);
    EXPECT_EQ(by_order[1].point.z, 2.0f);
    EXPECT_EQ(by_order[2].point.z, 1.0f);
    EXPECT_EQ(by_order[3].point.z, 3.0f);
    std::vector<ModelDrawEntry> by_depth = entries;
    SortDrawEntriesByDepth(by_depth);
    EXPECT_EQ(by_depth[0].record, &r1);  // the first of the two at z 3
    EXPECT_EQ(by_depth[1].record, &r0);
    EXPECT_EQ(by_depth[2].point.z, 2.0f);
    EXPECT_EQ(by_depth[3].point.z, 1.0f);
}

TEST_F(InstanceTest, TheWorldBoxOfAFrameTreeIncludesItsFrames) {
    CModel* m = Instance(u"mesh\\tiles.x");
    // Brings the frame matrices up to date before the box is measured with them.
    m->object->UpdateFrameMatrices();
    // The box starts inside out, so that the first point becomes both its corners.
    D3DXVECTOR3 lo(1e30f, 1e30f, 1e30f);
    D3DXVECTOR3 hi(-1e30f, -1e30f, -1e30f);
    EXPECT_EQ(ComputeBoundingBoxMesh(m->object->root, &lo, &hi), D3D_OK);
    EXPECT_NEAR(lo.z, 10.0f, 1e-5f);
    EXPECT_NEAR(hi.z, 11.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 2.0f, 1e-5f);
}

TEST_F(InstanceTest, TheLastInstanceTakesItsLayersAwayFromTheOrderTable) {
    CModel::Pass().prepare = &Prepare;
    Instance(u"mesh\\tiles.x");
    EXPECT_EQ(CModel::LayerOrders()[2], 1);
    for (CModel* m : models_)
        m->Release();
    // The references are gone; without this TearDown would release the models a second time.
    models_.clear();
    EXPECT_EQ(CModel::LayerOrders()[2], -1);
}

TEST_F(InstanceTest, AMissingFileFailsTheLoad) {
    auto* m = new CModel();
    models_.push_back(m);
    // Only the load fails: the model itself still exists without an object, and TearDown releases
    // it.
    EXPECT_TRUE(FAILED(m->Load(u"mesh\\missing.x", &context_, nullptr, false, 0)));
    EXPECT_EQ(m->object, nullptr);
}

}  // namespace
