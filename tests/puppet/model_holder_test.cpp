// The model holder over real models on the recording back end: loading
// through the field port (mip levels, accelerator), plays with cross-fades
// and the resuming history, counted and held passes, lengths, turning,
// placement, the alpha cell shared by holders of one mesh data, the unlit
// hook and the model render callback of the implement.

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/field_port.h"
#include "device/gfx/current_device.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/model_fixture.h"
#include "device/texture/graphic_state.h"
#include "puppet/accelerator.h"
#include "puppet/model_holder.h"
#include "puppet/system.h"
#include "puppet_fixture.h"

namespace model_holder_test {

using tavrin::basic_string_t;
using tavrin::puppet::model_t;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kPi = std::numbers::pi_v<float>;

basic_string_t<char> Name(const char* text) {
    return basic_string_t<char>(text);
}

// The two-bone fixture with its animations ("walk" 1 s, "idle" 0.5 s) and
// without the event tables, or without animations at all.
std::string Animated() {
    // The cut depends on the exact wording of the fixture. If the marker were not found, find
    // would return npos and substr would keep the whole text, event tables included.
    const std::string text = x_fixtures::ReadFixture("two_bone_bar.x");
    return text.substr(0, text.find("AnimationEvents {\n \"walk\""));
}
std::string Still() {
    const std::string text = x_fixtures::ReadFixture("two_bone_bar.x");
    // Everything from this remark in the fixture onward is dropped, so the marker has to stay
    // ahead of the first animation.
    return text.substr(0, text.find("// Bone2 bends"));
}

// The least a model needs from a map: a render context. The map owns it, so the returned pointer
// is good only as long as the map lives.
class ScratchMap final : public CFieldMap {
public:
    ModelRenderContext* render_context() override { return &context_; }

private:
    ModelRenderContext context_;
};

// A field that loads models plainly and writes down each load.
class LoadingField final : public tavrin::core::field_port_t {
public:
    // Keeps a reference to the fixture's level count and not a copy, so each load records the
    // value in force at that moment, even one set only for the length of the load.
    explicit LoadingField(const std::int32_t& levels) : levels_(levels) {}

    Ref<CFieldMap> make_map() override {
        ++maps;
        // A new map starts with one reference, and adopt takes that one over instead of adding
        // another.
        return Ref<CFieldMap>::adopt(new ScratchMap);
    }
    Ref<CModel> load_model(CFieldMap& map, const char16_t* path, bool copy,
                           std::uint32_t options) override {
        // Recorded before the load is tried, so failed loads appear in the list as well.
        loads.push_back({path, copy, options, &map, levels_});
        Ref<CModel> model = Ref<CModel>::adopt(new CModel);
        // A load that reports success but yields no object counts as a failure too. The empty
        // reference lets the temporary model go.
        if (FAILED(model->Load(path, nullptr, nullptr, copy, options)) || !model->object)
            return {};
        return model;
    }
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment&, RandomState128&) override {}
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}

    struct load_t {
        std::u16string path;
        bool copy;
        std::uint32_t options;
        // Kept only to compare identities. It holds no reference, so the map may be gone by the
        // time a test looks at it.
        CFieldMap* map;
        std::int32_t levels;
    };
    std::vector<load_t> loads;
    int maps = 0;

private:
    const std::int32_t& levels_;
};

// Supplies a system whose field and device are reached through callbacks. The field callback hands
// out the member below, so tests can read its record of loads or replace the callback altogether.
class ModelHolder : public model_testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        tree_.Write("mesh/bar.x", Animated());
        tree_.Write("mesh/still.x", Still());
        system.field = [this]() -> tavrin::core::field_port_t& { return field; };
        system.device = [] { return D3D_CurrentDevice(); };
    }

    // Goes the same way as real use: the model is loaded first and then given to the holder. The
    // flag goes to both, and turn is the turning speed in radians per second.
    std::unique_ptr<model_t> Make(const char16_t* name = u"bar", std::int32_t flag = 0,
                                  float turn = 5.0f) {
        const basic_string_t<char16_t> file(name);
        return std::make_unique<model_t>(system, model_t::load_model(system, file, flag, 272), flag,
                                         turn);
    }

    // These two stand ahead of system and field, which are built from them. Tests change them
    // afterwards and expect the next load to follow, so they must not be turned into copies.
    std::int32_t mip_map = 1;
    std::int32_t mip_levels = 1;
    tavrin::puppet::system_t system{GetReadKindTable(), mip_map, mip_levels};
    LoadingField field{mip_levels};
};

// --- Loading --------------------------------------------------------------------------------

TEST_F(ModelHolder, ModelsLoadThroughATemporaryMapWithTheirMipLevels) {
    // With mip_levels at 7 the load has to see 3 levels when the option is on and 1 when it is
    // off. The setting is changed only for the load and must read 7 again afterwards.
    for (const std::int32_t option : {1, 0}) {
        mip_map = option;
        mip_levels = 7;
        auto holder = Make(u"bar", 1);
        ASSERT_NE(holder->model(), nullptr);
        const LoadingField::load_t& load = field.loads.back();
        EXPECT_NE(load.path.find(u"mesh\\bar.x"), std::u16string::npos);
        EXPECT_TRUE(load.copy);
        EXPECT_EQ(load.options, 272u);
        EXPECT_EQ(load.levels, option != 0 ? 3 : 1);
        EXPECT_EQ(mip_levels, 7);
        // A fresh model is neither visible nor moving by itself. The holder controls both, through
        // render and advance.
        EXPECT_EQ(holder->model()->flags & (CModel::kVisible | CModel::kAnimated), 0);
    }
    // Without an accelerator each load makes its own map, hence two for the two rounds.
    EXPECT_EQ(field.maps, 2);
    EXPECT_FALSE(Make(u"bar", 0) == nullptr);
    EXPECT_FALSE(field.loads.back().copy);
}

TEST_F(ModelHolder, TheAcceleratorLendsItsMapToEveryLoad) {
    // The storage has to stay alive across both loads. While it does, they borrow its map, so only
    // one is made, and the busy mark must be cleared again after each.
    const auto storage = tavrin::puppet::load_accelerator_storage_t::obtain(system);
    auto a = Make();
    auto b = Make();
    EXPECT_EQ(field.maps, 1);
    EXPECT_EQ(field.loads[0].map, storage->field_map.get());
    EXPECT_EQ(field.loads[1].map, storage->field_map.get());
    EXPECT_FALSE(storage->busy);
}

TEST_F(ModelHolder, AMissingModelLeavesAHolderThatDoesNothing) {
    // There is no such file, so the holder is built around a null model. Plays fail, lengths are
    // zero and the other calls must get by without a model.
    auto holder = Make(u"nothing");
    EXPECT_EQ(holder->model(), nullptr);
    EXPECT_FALSE(holder->play(Name("walk"), kNaN, false));
    EXPECT_FALSE(holder->play_passes(Name("walk"), kNaN, 0.0, 1));
    EXPECT_FALSE(holder->play_from(Name("walk"), kNaN, 0.0));
    EXPECT_EQ(holder->anime_length(Name("walk")), 0.0);
    std::vector<std::shared_ptr<void>> keep;
    holder->collect_resources(keep);
    EXPECT_TRUE(keep.empty());
    EXPECT_EQ(holder->locater(std::make_shared<int>(0), Name("Bone1")), nullptr);
    holder->advance(0.1);
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float scale[2] = {1.0f, 1.0f};
    holder->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0x40FFFFFFu);
    // The alpha is the top byte of the colour, 0x40 here, and is remembered even though there is
    // no model to apply it to.
    EXPECT_EQ(holder->alpha(), 0x40);
    // Without a field nothing loads at all.
    system.field = nullptr;
    EXPECT_EQ(Make()->model(), nullptr);
}

// --- Plays, history and lengths ----------------------------------------------------------------

TEST_F(ModelHolder, LengthsArePeriodsAndAnUnknownNameGivesTheCurrentOne) {
    auto holder = Make();
    EXPECT_DOUBLE_EQ(holder->anime_length(Name("walk")), 1.0);
    EXPECT_DOUBLE_EQ(holder->exact_anime_length(Name("idle")), 0.5);
    ASSERT_TRUE(holder->play(Name("idle"), kNaN, false));
    // An unknown name answers with the period of the animation now selected, so the same question
    // gives 0.5 after idle and 1.0 after walk.
    EXPECT_DOUBLE_EQ(holder->anime_length(Name("nothing")), 0.5);
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    EXPECT_DOUBLE_EQ(holder->anime_length(Name("nothing")), 1.0);
    // The two calls fail differently: play with an unknown name leaves the running animation
    // alone, while play_from stops it.
    EXPECT_FALSE(holder->play(Name("nothing"), kNaN, false));
    EXPECT_TRUE(holder->playing);
    EXPECT_FALSE(holder->play_from(Name("nothing"), kNaN, 0.0));
    EXPECT_FALSE(holder->playing);
}

TEST_F(ModelHolder, APlayStartsTheSetAndRecordsItInTheHistory) {
    auto holder = Make();
    D3DObject& object = *holder->model()->object;
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    const std::int32_t walk = object.FindAnimation("walk");
    EXPECT_EQ(holder->current_animation(), walk);
    // The holder's own index and that of the mesh object have to agree, since blend_time can move
    // the object to another animation.
    EXPECT_EQ(object.current_index, walk);
    EXPECT_TRUE(holder->playing);
    ASSERT_EQ(holder->history().size(), 1u);
    EXPECT_EQ(holder->history().front().index, walk);
    EXPECT_DOUBLE_EQ(holder->history().front().period, 1.0);
    // The model only moves when the holder advances it.
    EXPECT_EQ(holder->model()->flags & CModel::kAnimated, 0);
    holder->advance(0.25);
    EXPECT_NEAR(object.elapsed, 0.25, 1e-9);
    // After a stop further time has no effect, so elapsed stays at 0.25. The end mode kept in the
    // upper bits of the flags reads 1, the same value the held plays leave.
    holder->stop();
    holder->advance(0.25);
    EXPECT_NEAR(object.elapsed, 0.25, 1e-9);
    EXPECT_EQ(object.flags >> D3DObject::kEndModeShift, 1u);
}

TEST_F(ModelHolder, TheHistoryHoldsTenPlays) {
    auto holder = Make();
    // Twelve plays are recorded but only ten kept. Names alternate so that each play is a real
    // switch.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(holder->play(Name(i % 2 == 0 ? "walk" : "idle"), 0.0, false));
    EXPECT_EQ(holder->history().size(), 10u);
}

TEST_F(ModelHolder, ASwitchWithinATenthResumesTheLastAnimationThatRanAQuarter) {
    auto holder = Make();
    D3DObject& object = *holder->model()->object;
    const std::int32_t walk = object.FindAnimation("walk");
    const std::int32_t idle = object.FindAnimation("idle");
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    // Walk runs 0.9 s, more than the quarter second needed to be resumed. Idle then runs 0.05 s,
    // less than a tenth, and so counts as interrupted.
    holder->advance(0.9);
    ASSERT_TRUE(holder->play(Name("idle"), kNaN, false));
    holder->advance(0.05);
    // The interrupted idle is skipped; walk goes on at 0.9 s and the fade
    // is 0.9 x (1.0 - 0.9).
    const double blend = holder->blend_time({walk, 1.0});
    EXPECT_NEAR(blend, 0.09, 1e-9);
    EXPECT_EQ(object.current_index, walk);
    EXPECT_NEAR(object.elapsed, 0.9, 1e-9);
    EXPECT_NEAR(holder->history().front().elapsed, 0.05, 1e-9);
    EXPECT_EQ(holder->history().front().index, idle);
}

TEST_F(ModelHolder, WithoutAQuarterBehindItTheFadeIsTheTimeRun) {
    auto holder = Make();
    D3DObject& object = *holder->model()->object;
    const std::int32_t walk = object.FindAnimation("walk");
    const std::int32_t idle = object.FindAnimation("idle");
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    // Walk stops at 0.2 s, short of a quarter, so there is nothing worth resuming. The fade comes
    // from idle alone, 0.9 x 0.05 = 0.045, and the object stays on idle.
    holder->advance(0.2);
    ASSERT_TRUE(holder->play(Name("idle"), kNaN, false));
    holder->advance(0.05);
    EXPECT_NEAR(holder->blend_time({walk, 1.0}), 0.045, 1e-9);
    EXPECT_EQ(object.current_index, idle);
    // After a tenth the fade is the time run, at most a quarter.
    holder->advance(0.2);
    EXPECT_NEAR(holder->blend_time({walk, 1.0}), 0.225, 1e-9);
    holder->advance(0.04);
    EXPECT_NEAR(holder->blend_time({walk, 1.0}), 0.25, 1e-9);
}

TEST_F(ModelHolder, AZeroCurrentPeriodCountsAsTimeZero) {
    auto holder = Make();
    ASSERT_TRUE(holder->play(Name("walk"), kNaN, false));
    holder->advance(0.5);
    D3DObject& object = *holder->model()->object;
    // The period is forced to zero after half a second of play. A remainder by zero would be NaN
    // and would spread into the fade and the history, so the time run has to be taken as 0.
    object.period = 0.0;
    const double blend = holder->blend_time({object.FindAnimation("idle"), 0.5});
    EXPECT_FALSE(std::isnan(blend));
    EXPECT_EQ(holder->history().front().elapsed, 0.0);
}

TEST_F(ModelHolder, CountedPassesStopAfterTheirCount) {
    auto holder = Make();
    // Two passes of the one-second walk end after two seconds in all. Once the count is used up
    // the end callback must be gone, so it cannot fire for a later play.
    ASSERT_TRUE(holder->play_passes(Name("walk"), 0.0, 0.0, 2));
    holder->advance(1.0);
    EXPECT_TRUE(holder->playing);
    holder->advance(1.0);
    EXPECT_FALSE(holder->playing);
    EXPECT_EQ(holder->model()->object->end_callback, nullptr);
}

TEST_F(ModelHolder, NoPassesLeftHoldTheModelAtTheVeryEnd) {
    struct held_case_t {
        double start;
        std::int32_t passes;
    };
    // Four ways to have no pass left: none asked for, a start far beyond any length, a start of
    // 2.0 s that uses up both one-second passes, and a negative count. DBL_MAX also checks that a
    // huge number of passes does not upset the count.
    const held_case_t cases[] = {{0.0, 0}, {DBL_MAX, 2}, {2.0, 2}, {0.5, -3}};
    for (const held_case_t& c : cases) {
        auto holder = Make();
        // The call still succeeds, because the animation exists. It is only held and not playing,
        // so callers cannot read the result as "is running".
        ASSERT_TRUE(holder->play_passes(Name("walk"), 0.0, c.start, c.passes)) << c.start;
        EXPECT_FALSE(holder->playing) << c.start;
        D3DObject& object = *holder->model()->object;
        EXPECT_EQ(object.flags >> D3DObject::kEndModeShift, 1u);
        EXPECT_EQ(holder->history().front().end_mode, 1u);
    }
}

TEST_F(ModelHolder, PlayFromStartsAtTheOffsetWithinAPass) {
    auto holder = Make();
    // Walk lasts 1 s, so 2.25 s is two full passes and 0.25 s into the third.
    ASSERT_TRUE(holder->play_from(Name("walk"), 0.0, 2.25));
    EXPECT_NEAR(holder->model()->object->elapsed, 0.25, 1e-9);
    EXPECT_TRUE(holder->playing);
}

// --- Turning and placement ----------------------------------------------------------------

TEST_F(ModelHolder, TheYawTurnsTowardTheFacingAndSnaps) {
    auto holder = Make();
    // The first advance takes over the facing at once. Turning at a limited speed begins only with
    // the next change.
    holder->facing = 1.0f;
    holder->advance(1.0 / 60.0);
    EXPECT_EQ(holder->yaw(), 1.0f);
    EXPECT_EQ(holder->shown_facing(), 1.0f);
    holder->facing = 2.0f;
    holder->advance(1.0 / 60.0);
    // At 5 radians per second one sixtieth of a second turns 5/60, about 0.083.
    EXPECT_NEAR(holder->yaw(), 1.0f + 5.0f / 60.0f, 1e-6f);
    int steps = 1;
    // Each step has to come strictly closer and the end must be exactly 2.0, not just near it. The
    // limit on steps keeps a turn that never arrives from hanging the test.
    while (holder->yaw() != 2.0f && steps < 1000) {
        const float before = std::fabs(2.0f - holder->yaw());
        holder->advance(1.0 / 60.0);
        EXPECT_LT(std::fabs(2.0f - holder->yaw()), before);
        ++steps;
    }
    EXPECT_EQ(holder->yaw(), 2.0f);
    EXPECT_LT(steps, 200);
    // The short way round: from 0.1 to 2 pi - 0.1 turns down.
    holder->facing = 0.1f;
    // Makes the next advance jump to the facing as the very first one did, so the yaw is exactly
    // 0.1 before the wrap is tried.
    holder->snap_facing();
    holder->advance(1.0 / 60.0);
    EXPECT_EQ(holder->yaw(), 0.1f);
    // Going up would be about 6.08 radians, going down through zero only 0.2, so the yaw has to
    // fall below 0.1.
    holder->facing = 2.0f * kPi - 0.1f;
    holder->advance(1.0 / 60.0);
    EXPECT_LT(holder->yaw(), 0.1f);
}

// Builds the placement independently of the holder. Vectors are rows here, so each multiplied step
// applies after those before it: scale, shift, turn, shift back, move into place. The order cannot
// be changed without changing the result.
D3DXMATRIX Expected(float yaw, float tilt, float pivot, const float (&scale)[2],
                    const float (&position)[3]) {
    D3DXMATRIX m;
    D3DXMATRIX step;
    // The first scale serves both horizontal axes and the second the height.
    D3DXMatrixScaling(&m, scale[0], scale[1], scale[0]);
    // Shifting by pivot before the turn and back after it keeps the point (0, -pivot, 0) in place
    // while the model tilts. With a pivot of 0 the turn is about the origin.
    D3DXMatrixTranslation(&step, 0.0f, pivot, 0.0f);
    D3DXMatrixMultiply(&m, &m, &step);
    // The yaw is offset by half a turn from the holder's facing, and the tilt enters as pitch.
    D3DXMatrixRotationYawPitchRoll(&step, yaw + kPi, tilt, 0.0f);
    D3DXMatrixMultiply(&m, &m, &step);
    D3DXMatrixTranslation(&step, 0.0f, -pivot, 0.0f);
    D3DXMatrixMultiply(&m, &m, &step);
    D3DXMatrixTranslation(&step, position[0], position[1], position[2]);
    D3DXMatrixMultiply(&m, &m, &step);
    return m;
}

void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    // Names the row and column that differ. The tolerance absorbs float rounding from the chain of
    // products.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual(r, c), expected(r, c), 1e-5f) << r << "," << c;
}

TEST_F(ModelHolder, ThePlacementTiltsAboutItsHeight) {
    auto holder = Make();
    // There is no advance in this test, so set_transform itself has to take up the facing of 0.5.
    holder->facing = 0.5f;
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float scale[2] = {2.0f, 1.5f};
    struct tilt_case_t {
        float tilt;
        float height;
        float pivot;
    };
    // The pivot is the height times the vertical scale, 1.0 x 1.5 = 1.5, and applies only to a
    // tilted model. A height of NaN means none was given, so the model tilts about its origin.
    const tilt_case_t cases[] = {{0.0f, 1.0f, 0.0f},
                                 {0.3f, std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                 {0.3f, 1.0f, 1.5f}};
    for (const tilt_case_t& c : cases) {
        holder->set_transform(nullptr, position, scale, c.tilt, c.height, 0.0f, 0xFFFFFFFFu);
        ExpectMatrix(holder->model()->model_matrix,
                     Expected(0.5f, c.tilt, c.pivot, scale, position));
    }
    EXPECT_EQ(holder->alpha(), 255);
}

TEST_F(ModelHolder, AnUnchangedPlacementIsNotBuiltAgain) {
    auto holder = Make();
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float scale[2] = {1.0f, 1.0f};
    holder->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu);
    // Overwrites the matrix as a marker. If the second call rebuilt the placement the identity
    // would be lost, so its survival shows that the work was skipped.
    D3DXMatrixIdentity(&holder->model()->model_matrix);
    // Only the colour differs. The alpha must still be taken over, so the shortcut may cover the
    // matrix but not the colour.
    holder->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0x80FFFFFFu);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrix(holder->model()->model_matrix, identity);
    EXPECT_EQ(holder->alpha(), 0x80);
}

TEST_F(ModelHolder, RenderSetsTheVisibleBit) {
    auto holder = Make();
    // Plain answers for the interface that render requires: no inversion and no extra parameters.
    struct params_t final : tavrin::puppet::render_param_t {
        bool is_inverted() override { return false; }
        bool has_params() override { return false; }
        void get_params(float (&)[3], float&, float&) override {}
    } params;
    holder->render(tavrin::render::context_t{}, 1, params);
    EXPECT_NE(holder->model()->flags & CModel::kVisible, 0);
    holder->render(tavrin::render::context_t{}, 0, params);
    EXPECT_EQ(holder->model()->flags & CModel::kVisible, 0);
}

TEST_F(ModelHolder, LocatersFindFramesAndResourcesKeepTheModel) {
    auto holder = Make();
    const auto owner = std::make_shared<int>(0);
    EXPECT_NE(holder->locater(owner, Name("bone2")), nullptr);
    EXPECT_EQ(holder->locater(owner, Name("Elbow")), nullptr);
    std::vector<std::shared_ptr<void>> keep;
    holder->collect_resources(keep);
    ASSERT_EQ(keep.size(), 1u);
    CModel* model = holder->model();
    // One reference belongs to the holder and one to the kept resource. The second keeps the plain
    // pointer valid after the holder is reset.
    EXPECT_EQ(model->reference_count, 2);
    holder.reset();
    EXPECT_EQ(model->reference_count, 1);
}

// --- The model render hooks -----------------------------------------------------------------

TEST_F(ModelHolder, HoldersOfOneMeshDataShareOneAlphaCell) {
    // Both are made without the copy flag, so the two models share one mesh object. This sharing
    // is why a single alpha cell is needed.
    auto a = Make(u"still");
    auto b = Make(u"still");
    ASSERT_NE(a->model(), nullptr);
    ASSERT_EQ(a->model()->object, b->model()->object);
    D3DMesh* mesh = model_testing::FirstMesh(a->model()->object);
    ASSERT_NE(mesh, nullptr);
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float scale[2] = {1.0f, 1.0f};
    a->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0x80FFFFFFu);
    // set_transform only stores the alpha in the holder. The hook carries it to the mesh and notes
    // it in the shared cell.
    a->alpha_hook(a->model());
    EXPECT_EQ(mesh->alpha, 0x80);
    // The second holder finds the cell at 0x80 and sets nothing.
    mesh->SetAlpha(77);
    b->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0x80FFFFFFu);
    b->alpha_hook(b->model());
    EXPECT_EQ(a->alpha_cell(), b->alpha_cell());
    EXPECT_EQ(mesh->alpha, 77);
    // A value that differs from the cell does reach the mesh, and the first holder sees the new
    // value through the same cell.
    b->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0xC0FFFFFFu);
    b->alpha_hook(b->model());
    EXPECT_EQ(mesh->alpha, 0xC0);
    EXPECT_EQ(*a->alpha_cell(), 0xC0);
    // The cache entry goes with the last holder of the cell.
    EXPECT_EQ(system.alpha_cells.size(), 1u);
    a.reset();
    EXPECT_EQ(system.alpha_cells.size(), 1u);
    b.reset();
    EXPECT_TRUE(system.alpha_cells.empty());
}

TEST_F(ModelHolder, TheUnlitHookSwitchesTheLightsOffWhileRequested) {
    gfx::Device& device = *D3D_CurrentDevice();
    // Lights 0 and 2 are on and light 1 is off, so only 0 and 2 may be noted for switching back
    // on. Noting light 1 would later turn on a light that was off.
    device.LightEnable(0, 1);
    device.LightEnable(1, 0);
    device.LightEnable(2, 1);
    device.LightEnable(5, 1);  // beyond a gap: never reached
    auto holder = Make();
    // The request holds as long as this pointer lives. The holder must not keep it alive, or the
    // reset further down would not end it.
    auto request = std::make_shared<int>(0);
    holder->unlit_request(request);
    holder->unlit_hook(true);
    EXPECT_EQ(system.unlit_lights, (std::vector<std::uint32_t>{0, 2}));
    // Starts at the opposite of the expected answer, so a query that wrote nothing could not pass.
    std::int32_t enabled = 1;
    device.GetLightEnable(0, &enabled);
    EXPECT_EQ(enabled, 0);
    device.GetLightEnable(5, &enabled);
    EXPECT_EQ(enabled, 1);
    // The next call puts them back on first.
    holder->unlit_hook(false);
    EXPECT_TRUE(system.unlit_lights.empty());
    device.GetLightEnable(2, &enabled);
    EXPECT_EQ(enabled, 1);
    request.reset();
    holder->unlit_hook(true);
    EXPECT_TRUE(system.unlit_lights.empty());
}

// Adds whole puppets to the holder fixture. They use the system of their world and not the one of
// the base fixture, so the field and device callbacks are set a second time.
class ModelPuppet : public ModelHolder {
protected:
    void SetUp() override {
        ModelHolder::SetUp();
        world.system.field = [this]() -> tavrin::core::field_port_t& { return field; };
        world.system.device = [] { return D3D_CurrentDevice(); };
        tavrin::puppet::use_model_and_sprite_holders(world.system);
    }
    void TearDown() override {
        // The puppets hold models made on the device, so they go before the base class takes its
        // part down.
        world_puppets.clear();
        ModelHolder::TearDown();
    }
    puppet_testing::PuppetWorld world;
    std::vector<std::shared_ptr<tavrin::puppet::puppet_t>> world_puppets;
};

// Carries no data. The callback is only tested for whether a second record is present.
struct FakeSecond final : ModelSubsetData {};

TEST_F(ModelPuppet, TheRenderCallbackInvertsColourSubsetsOfAnInvertedPuppet) {
    world_puppets.push_back(world.Make('M', u"bar"));
    tavrin::puppet::implement_t& impl = world_puppets.back()->implement();
    auto* holder = dynamic_cast<model_t*>(impl.holder.get());
    ASSERT_NE(holder, nullptr);
    CModel* model = holder->model();
    ASSERT_NE(model, nullptr);
    // The puppet registers a static function with itself as user data. That is how a render record
    // finds its way back to the right puppet.
    EXPECT_EQ(model->render_callback, &tavrin::puppet::implement_t::model_render_callback);
    EXPECT_EQ(model->render_user, &impl);

    FakeSecond second;
    ModelRenderRecord record{model, &second, 1, {0, 0}, &impl};
    // False leaves the drawing to the model. Without an inversion request no state may be created
    // either.
    EXPECT_FALSE(tavrin::puppet::implement_t::model_render_callback(record));
    EXPECT_EQ(impl.invert_state, nullptr);
    const auto inverted = std::make_shared<bool>(true);
    impl.add_invert(inverted);
    struct kind_case_t {
        std::int32_t kind;
        bool second;
        bool inverts;
    };
    // Kinds 1, 3, 8 and 11 invert, while 4, 7 and 12 do not. The last case has no second record
    // and must not invert. Kinds that do not invert follow ones that do, so a state left over from
    // the call before would be noticed.
    const kind_case_t cases[] = {{1, true, true},   {3, true, true},  {4, true, false},
                                 {7, true, false},  {8, true, true},  {11, true, true},
                                 {12, true, false}, {2, false, false}};
    for (const kind_case_t& c : cases) {
        record.kind = c.kind;
        record.second = c.second ? &second : nullptr;
        EXPECT_FALSE(tavrin::puppet::implement_t::model_render_callback(record));
        EXPECT_EQ(impl.invert_state != nullptr, c.inverts) << c.kind;
    }
    // The puppet's own callback comes first and may take the subset.
    std::vector<std::int32_t> heard;
    // The list is captured by reference and must outlive every call made through the callback. The
    // cast holds because a model puppet passes the model form of the parameter.
    impl.set_render_callback([&heard](const tavrin::puppet::render_callback_param_t& p) {
        const auto& model_param =
            static_cast<const tavrin::puppet::model_render_callback_param_t&>(p);
        heard.push_back(model_param.kind);
        return model_param.kind == 9;
    });
    record.kind = 9;
    record.second = &second;
    // The puppet's callback returns true for kind 9, so the subset is taken: the result is passed
    // on and no inversion state is set, although the request is still alive.
    EXPECT_TRUE(tavrin::puppet::implement_t::model_render_callback(record));
    EXPECT_EQ(impl.invert_state, nullptr);
    EXPECT_EQ(heard, std::vector<std::int32_t>{9});
    impl.invert_state.reset();
}

TEST_F(ModelPuppet, TheAlphaHookRunsFromTheRenderCallback) {
    world_puppets.push_back(world.Make('M', u"still"));
    tavrin::puppet::implement_t& impl = world_puppets.back()->implement();
    auto* holder = dynamic_cast<model_t*>(impl.holder.get());
    ASSERT_NE(holder, nullptr);
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float scale[2] = {1.0f, 1.0f};
    holder->set_transform(nullptr, position, scale, 0.0f, 0.0f, 0.0f, 0x20FFFFFFu);
    // There is no second record, so this also shows that the alpha is written without one, unlike
    // the inversion.
    const ModelRenderRecord record{holder->model(), nullptr, 1, {0, 0}, &impl};
    tavrin::puppet::implement_t::model_render_callback(record);
    EXPECT_EQ(model_testing::FirstMesh(holder->model()->object)->alpha, 0x20);
}

TEST_F(ModelPuppet, AnUnknownKindGivesAHolderThatCannotPlay) {
    // An unknown kind still yields a holder that is not null, so callers need no check before
    // using it. Its plays fail and its lengths are zero.
    world_puppets.push_back(world.Make('X', u"bar"));
    tavrin::puppet::holder_t& holder = *world_puppets.back()->implement().holder;
    EXPECT_FALSE(holder.play(Name("walk"), kNaN, false));
    EXPECT_EQ(holder.anime_length(Name("walk")), 0.0);
}

}  // namespace model_holder_test
