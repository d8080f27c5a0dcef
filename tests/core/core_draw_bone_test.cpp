// Bones and bones with children on the recording back end: transform
// combination by identity, the filter choice, the guards made only where a
// value differs from the parent's, and the device guards and matrix helpers
// beneath them.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/draw_bone.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/owner_fixture.h"
#include "device/texture/graphic_blend.h"
#include "device/texture/graphic_guards.h"
#include "device/texture/graphic_scene.h"

namespace core_draw_bone_test {

namespace {

using tavrin::draw::context_t;
using tavrin::draw::has_bone_t;
using tavrin::draw::has_children_t;
using tavrin::graphic::identity_matrix;
using Matrix = std::shared_ptr<const D3DXMATRIXA16>;

// What a bone saw: its own context and sampler 0's filter and the three
// blend states on the device while it drew.
struct seen_t {
    context_t own;
    std::uint32_t min_filter = 0;
    std::uint32_t mag_filter = 0;
    // Filled as source factor, destination factor, operation. Presets 1 and 2 both use SRCALPHA
    // and ADD, so blend[1] is the entry that tells alpha from additive: INVSRCALPHA against ONE.
    std::uint32_t blend[3] = {};
};

// A leaf bone that renders nothing and adds one record per draw or prepare, so the size of each
// list also counts the calls. The log is borrowed: the vector passed in must outlive the probe.
class probe_t : public has_bone_t {
public:
    probe_t(std::vector<std::string>* log = nullptr, std::string name = {})
        : has_bone_t(0, 0.0f), log_(log), name_(std::move(name)) {}

    void on_draw(const context_t& own, const context_t&) override {
        // Probes that share one log leave their names in it in draw order.
        if (log_)
            log_->push_back(name_);
        seen_t s;
        s.own = own;
        // The states are read here, inside the draw, because the guards have already put the old
        // values back by the time draw() returns. With no application or device the fields keep
        // their zeros.
        if (gfx::Device* d = g_D3DApplication ? g_D3DApplication->device : nullptr) {
            d->GetSamplerState(0, D3DSAMP_MINFILTER, &s.min_filter);
            d->GetSamplerState(0, D3DSAMP_MAGFILTER, &s.mag_filter);
            d->GetRenderState(D3DRS_SRCBLEND, &s.blend[0]);
            d->GetRenderState(D3DRS_DESTBLEND, &s.blend[1]);
            d->GetRenderState(D3DRS_BLENDOP, &s.blend[2]);
        }
        seen.push_back(s);
    }
    void on_prepare(const context_t& own, const context_t&) override { prepared.push_back(own); }

    std::vector<seen_t> seen;
    std::vector<context_t> prepared;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// A bone with children that also notes what it saw.
class group_t : public has_children_t {
public:
    group_t() : has_children_t(0, 0.0f) {}
    void on_draw(const context_t& own, const context_t& parent) override {
        seen.push_back(own);
        // The base class draws the children, so without this call the probes below the group would
        // record nothing. The group's own context is noted first.
        has_children_t::on_draw(own, parent);
    }
    std::vector<context_t> seen;
};

// Turns degrees into radians, so 1 degree is about 0.01745. Each call makes a new object, which is
// therefore never the shared identity by pointer; a full turn may also leave a tiny rounding
// residue where an exact identity has zero.
Matrix Rotation(float degrees) {
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixRotationZ(m.get(), degrees * std::numbers::pi_v<float> / 180.0f);
    return m;
}

// Scales x and y only. A factor of 0 gives a matrix with a zero row, which the tests use as a
// singular case.
Matrix Scaling(float x, float y) {
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixScaling(m.get(), x, y, 1.0f);
    return m;
}

// A point-filtered root with alpha blending and its own (non-identity)
// matrix object.
context_t PointRoot(Matrix matrix = tavrin::graphic::translation_matrix(10.0f, 20.0f)) {
    context_t c;
    // The default offset of (10, 20) makes a combined matrix easy to tell from the node's own: a
    // child moved by 0.5 ends at x = 10.5.
    c.matrix = std::move(matrix);
    c.parent_filter = 0;
    // Filter 1 and blend 1 have to agree with the device state that SetUp leaves. Bones set state
    // only where their value differs from this context, so a mismatch would leave the device in a
    // state the context does not describe.
    c.filter = 1;
    c.parent_blend = -1;
    c.blend = 1;
    c.snap = true;
    c.alpha = 1.0;
    return c;
}

// Gives each test a device on the recording back end, with state that matches PointRoot() and an
// empty call log. The device pointer is borrowed from the global application.
class DrawBones : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        tavrin::core::reset_globals_for_testing();
        MakeOwnerWithDevice();
        device_ = g_D3DApplication->device;
        // The state a root draw leaves: point filtering and alpha blending.
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        tavrin::graphic::apply_raw_blend_preset(1);
        // The calls made above are dropped from the log, so the counts in the tests cover only
        // what the bones and guards do.
        recorder_.ClearCalls();
    }
    void TearDown() override {
        tavrin::core::reset_globals_for_testing();
        OwnerTest::TearDown();
    }

    // Counts restores as well as sets, so zero means that no filter or blend guard touched the
    // device at all.
    std::size_t StateSets() const {
        return recorder_.Calls("SetSamplerState").size() + recorder_.Calls("SetRenderState").size();
    }
    std::uint32_t Render(D3DRENDERSTATETYPE state) {
        std::uint32_t v = 0;
        device_->GetRenderState(state, &v);
        return v;
    }
    std::uint32_t MinFilter() {
        std::uint32_t v = 0;
        device_->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
        return v;
    }

    gfx::Device* device_ = nullptr;
};

// Matrices are compared by pointer here, not by value: a node with the default transform has to
// pass the parent's object on, not an equal copy.
TEST_F(DrawBones, ADefaultTransformSubtreeDrawsWithTheRootMatrixObjectAndTouchesNoState) {
    const context_t root = PointRoot();
    auto group = std::make_shared<group_t>();
    auto child = group->push_back(std::make_shared<probe_t>());
    // Prepare and draw both hand the context down the tree, and the probe keeps the two apart in
    // prepared and seen.
    group->prepare(root);
    group->draw(root);
    ASSERT_EQ(child->seen.size(), 1u);
    ASSERT_EQ(child->prepared.size(), 1u);
    EXPECT_EQ(group->seen.at(0).matrix.get(), root.matrix.get());
    EXPECT_EQ(child->seen[0].own.matrix.get(), root.matrix.get());
    EXPECT_EQ(child->prepared[0].matrix.get(), root.matrix.get());
    EXPECT_EQ(child->seen[0].own.filter, 1);
    EXPECT_EQ(child->seen[0].own.blend, 1);
    EXPECT_TRUE(child->seen[0].own.snap);
    EXPECT_EQ(StateSets(), 0u);
    // Under the shared identity, the node's own object is used.
    auto moved = std::make_shared<probe_t>();
    moved->transform = tavrin::graphic::translation_matrix(3.0f, 4.0f);
    // The reverse shortcut: when the parent holds the shared identity, no product is computed and
    // the node's transform object is passed through.
    moved->draw(PointRoot(identity_matrix()));
    EXPECT_EQ(moved->seen.at(0).own.matrix.get(), moved->transform.get());
}

// A pure translation keeps the parent's point filter even when it is not a whole number of pixels.
TEST_F(DrawBones, AHalfPixelMoveUnderAPointParentStaysPoint) {
    auto node = std::make_shared<probe_t>();
    node->transform = tavrin::graphic::translation_matrix(0.5f, 0.5f);
    node->draw(PointRoot());
    ASSERT_EQ(node->seen.size(), 1u);
    EXPECT_EQ(node->seen[0].own.filter, 1);
    // This is the root's filter, 1, and not the root's own parent_filter, which is 0: each level
    // moves its parent's choice into parent_filter.
    EXPECT_EQ(node->seen[0].own.parent_filter, 1);
    // The x offset sits in _41, and the parent's 10 plus the node's 0.5 gives 10.5.
    EXPECT_FLOAT_EQ(node->seen[0].own.matrix->_41, 10.5f);
    EXPECT_TRUE(recorder_.Calls("SetSamplerState").empty());
}

// One degree of rotation is enough to switch to linear. The probe inside the rotated group shows
// the state during its draw, and the sibling drawn afterwards shows that the switch ended with the
// group.
TEST_F(DrawBones, ARotatedNodeIsLinearForItsSubtreeOnly) {
    std::vector<std::string> order;
    auto group = std::make_shared<group_t>();
    auto rotated = std::make_shared<group_t>();
    rotated->transform = Rotation(1.0f);
    rotated->set_order(0, 2.0f);  // drawn first
    group->push_back(rotated);
    auto inner = rotated->push_back(std::make_shared<probe_t>(&order, "inner"));
    auto sibling = std::make_shared<probe_t>(&order, "sibling");
    sibling->set_order(0, 1.0f);
    group->push_back(sibling);
    group->draw(PointRoot());
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "sibling"}));
    ASSERT_EQ(rotated->seen.size(), 1u);
    EXPECT_EQ(rotated->seen[0].filter, 2);
    ASSERT_EQ(inner->seen.size(), 1u);
    // The inner probe inherits 2 from its group, so its value equals its parent's and it makes no
    // guard of its own. A guard on both levels would give eight sampler sets, not the four counted
    // below.
    EXPECT_EQ(inner->seen[0].own.filter, 2);
    // The root asks for snapping, but the linear subtree does not inherit it.
    EXPECT_FALSE(inner->seen[0].own.snap);
    EXPECT_EQ(inner->seen[0].min_filter, static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    EXPECT_EQ(inner->seen[0].mag_filter, static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    ASSERT_EQ(sibling->seen.size(), 1u);
    EXPECT_EQ(sibling->seen[0].own.filter, 1);
    EXPECT_EQ(sibling->seen[0].min_filter, static_cast<std::uint32_t>(D3DTEXF_POINT));
    EXPECT_EQ(MinFilter(), static_cast<std::uint32_t>(D3DTEXF_POINT));
    // One guard: two sets on the way in, two on the way out.
    EXPECT_EQ(recorder_.Calls("SetSamplerState").size(), 4u);
}

// Filter 2 passes down to a child that sets none, while a child with its own filter overrides it
// for itself. The point child therefore needs a second guard nested inside the linear one.
TEST_F(DrawBones, ALinearParentKeepsLinearUnlessADescendantSetsAFilter) {
    auto linear = std::make_shared<group_t>();
    linear->filter = 2;
    auto plain = linear->push_back(std::make_shared<probe_t>());
    auto own_point = linear->push_back(std::make_shared<probe_t>());
    own_point->filter = 1;
    linear->draw(PointRoot());
    ASSERT_EQ(plain->seen.size(), 1u);
    EXPECT_EQ(plain->seen[0].own.filter, 2);
    EXPECT_EQ(plain->seen[0].min_filter, static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    ASSERT_EQ(own_point->seen.size(), 1u);
    EXPECT_EQ(own_point->seen[0].own.filter, 1);
    EXPECT_EQ(own_point->seen[0].own.parent_filter, 2);
    EXPECT_EQ(own_point->seen[0].min_filter, static_cast<std::uint32_t>(D3DTEXF_POINT));
    EXPECT_EQ(MinFilter(), static_cast<std::uint32_t>(D3DTEXF_POINT));
}

// The values down the tree are 1, 2, 2 and then 1 for the first probe and 2 for the second. Only
// the steps from 1 to 2 and from 2 back to 1 make guards; the middle group inherits and makes
// none.
TEST_F(DrawBones, BlendTwoThenInheritThenOneNestAndRestore) {
    auto additive = std::make_shared<group_t>();
    additive->blend = 2;
    auto inherits = std::make_shared<group_t>();
    additive->push_back(inherits);
    auto back_to_alpha = inherits->push_back(std::make_shared<probe_t>());
    back_to_alpha->blend = 1;
    auto after = std::make_shared<probe_t>();
    after->set_order(0, -1.0f);  // drawn after its sibling
    inherits->push_back(after);
    additive->draw(PointRoot());

    ASSERT_EQ(inherits->seen.size(), 1u);
    EXPECT_EQ(inherits->seen[0].blend, 2);
    EXPECT_EQ(inherits->seen[0].parent_blend, 2);
    ASSERT_EQ(back_to_alpha->seen.size(), 1u);
    EXPECT_EQ(back_to_alpha->seen[0].blend[1], static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    ASSERT_EQ(after->seen.size(), 1u);
    // The second probe runs after its sibling's guard has closed, so it sees additive again. This
    // shows that the nested guard restores the state around it and not the root's.
    EXPECT_EQ(after->seen[0].own.blend, 2);
    EXPECT_EQ(after->seen[0].blend[0], static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(after->seen[0].blend[1], static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(after->seen[0].blend[2], static_cast<std::uint32_t>(D3DBLENDOP_ADD));
    EXPECT_EQ(Render(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    // Two guards, three states each way.
    EXPECT_EQ(recorder_.Calls("SetRenderState").size(), 12u);
}

TEST_F(DrawBones, AlphaAndOpacityCombine) {
    auto outer = std::make_shared<group_t>();
    outer->alpha = 0.5;
    auto inner = outer->push_back(std::make_shared<probe_t>());
    inner->alpha = 0.5;
    context_t root = PointRoot();
    root.alpha = 0.8;
    outer->draw(root);
    ASSERT_EQ(inner->seen.size(), 1u);
    // Alpha multiplies down the tree: 0.8 from the root, times 0.5 for the group, times 0.5 for
    // the probe, is 0.2.
    EXPECT_DOUBLE_EQ(inner->seen[0].own.alpha, 0.2);
}

// A blend index outside 0..6 would read past the preset table: it applies
// nothing, and the captured states are put back.
TEST_F(DrawBones, ABlendOutsideThePresetsChangesNothing) {
    // 7 is the first index past the table, 100 is far past it and -2 lies below it. In each case
    // the probe must still see the alpha preset while it draws.
    for (std::int32_t blend : {7, 100, -2}) {
        auto node = std::make_shared<probe_t>();
        node->blend = blend;
        node->draw(PointRoot());
        ASSERT_EQ(node->seen.size(), 1u);
        EXPECT_EQ(node->seen[0].blend[1], static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA))
            << blend;
    }
    EXPECT_EQ(Render(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(Render(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(Render(D3DRS_BLENDOP), static_cast<std::uint32_t>(D3DBLENDOP_ADD));
}

// --- The filter choice --------------------------------------------------------

struct FilterCase {
    const char* name;
    // 0 means that the node has no filter of its own, and the choice falls to the parent's filter
    // and the matrix.
    std::int32_t node_filter;
    std::int32_t parent_filter;
    Matrix matrix;
    std::int32_t expected;
};

// GoogleTest prints parameters through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FilterCase& c) {
    return os << c.name;
}

class SelectFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SelectFilter, ChoosesByNodeParentAndMatrix) {
    const FilterCase& c = GetParam();
    // select_filter may replace the pointer it is given, so it works on a local copy and the const
    // parameter stays as it was.
    Matrix m = c.matrix;
    const auto [parent, chosen] = tavrin::draw::select_filter(c.node_filter, c.parent_filter, m);
    // The first half of the pair is the parent's filter, handed back unchanged.
    EXPECT_EQ(parent, c.parent_filter);
    EXPECT_EQ(chosen, c.expected);
}

// The cases follow the order of the decision. A nonzero node filter wins, even under a 30 degree
// rotation; next a parent filter of 2 or 3 is kept; otherwise the matrix decides, with identity
// and translation giving 1 and rotation, scale or a singular matrix giving 2. The names must be
// unique and alphanumeric, since they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectFilter,
    ::testing::Values(FilterCase{"OwnFilterWins", 1, 2, Rotation(30.0f), 1},
                      FilterCase{"OwnLinear", 2, 1, identity_matrix(), 2},
                      FilterCase{"LinearParentKeepsLinear", 0, 2, identity_matrix(), 2},
                      FilterCase{"AnisotropicParentIsKept", 0, 3, identity_matrix(), 3},
                      FilterCase{"SharedIdentity", 0, 0, identity_matrix(), 1},
                      FilterCase{"TranslationKeepsPoint", 0, 1,
                                 tavrin::graphic::translation_matrix(0.5f, 0.5f), 1},
                      FilterCase{"FullTurnIsPoint", 0, 1, Rotation(360.0f), 1},
                      FilterCase{"RotationIsLinear", 0, 1, Rotation(1.0f), 2},
                      FilterCase{"ScaleIsLinear", 0, 1, Scaling(2.0f, 2.0f), 2},
                      FilterCase{"SingularIsLinear", 0, 1, Scaling(0.0f, 1.0f), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectFilterIdentity, ANumericIdentityBecomesTheSharedObject) {
    Matrix m = std::make_shared<D3DXMATRIXA16>(*identity_matrix());
    // Confirms that the copy is a different object with equal values; otherwise the pointer check
    // at the end would prove nothing.
    ASSERT_NE(m, identity_matrix());
    const auto chosen = tavrin::draw::select_filter(0, 1, m);
    EXPECT_EQ(chosen.second, 1);
    // The call has swapped the caller's pointer for the shared one, so later steps can recognise
    // the identity by comparing pointers.
    EXPECT_EQ(m, identity_matrix());
}

// --- Order, matrices and the viewport ---------------------------------------------

TEST(DrawOrder, SetOrderMovesTheCounterOnlyOnAChange) {
    // This test has no fixture, so it resets the globals itself, here and again at the end, to
    // keep its counter changes out of other tests.
    tavrin::core::reset_globals_for_testing();
    probe_t node;
    const std::uint32_t before = tavrin::core::globals().draw_changes;
    // The probe is constructed with exactly these values, so nothing changes. A change to either
    // argument then adds one, and repeating the same pair adds none.
    node.set_order(0, 0.0f);
    EXPECT_EQ(tavrin::core::globals().draw_changes, before);
    node.set_order(0, 0.5f);
    EXPECT_EQ(tavrin::core::globals().draw_changes, before + 1);
    node.set_order(3, 0.5f);
    EXPECT_EQ(tavrin::core::globals().draw_changes, before + 2);
    node.set_order(3, 0.5f);
    EXPECT_EQ(tavrin::core::globals().draw_changes, before + 2);
    tavrin::core::reset_globals_for_testing();
}

TEST(MatrixHelpers, TranslationOfZeroIsTheSharedIdentity) {
    // Negative zero compares equal to zero, so it has to give the shared object too; a comparison
    // of the bits would miss it.
    EXPECT_EQ(tavrin::graphic::translation_matrix(-0.0f, 0.0f), identity_matrix());
    EXPECT_EQ(tavrin::graphic::translation_matrix(0.0f, -0.0f), identity_matrix());
    const Matrix m = tavrin::graphic::translation_matrix(0.0f, 1.0f);
    // One nonzero offset is enough to need a matrix of its own.
    EXPECT_NE(m, identity_matrix());
    EXPECT_EQ(m->_41, 0.0f);
    EXPECT_EQ(m->_42, 1.0f);
    EXPECT_EQ(m->_11, 1.0f);
}

TEST(MatrixHelpers, DecomposeSplitsAndRefusesSingularMatrices) {
    D3DXVECTOR3 scale(0, 0, 0);
    D3DXQUATERNION rotation(0, 0, 0, 0);
    // Starts at nonzero values so that the zeros expected below show that decompose wrote its
    // output.
    D3DXVECTOR3 move(9, 9, 9);
    ASSERT_TRUE(tavrin::graphic::decompose(identity_matrix(), &scale, &rotation, &move));
    EXPECT_EQ(scale, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(rotation, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(move, D3DXVECTOR3(0, 0, 0));

    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMATRIX scaling;
    D3DXMATRIX rot;
    D3DXMATRIX trans;
    D3DXMatrixScaling(&scaling, 2.0f, 3.0f, 1.0f);
    D3DXMatrixRotationZ(&rot, 0.5f);
    D3DXMatrixTranslation(&trans, 7.0f, 8.0f, 0.0f);
    D3DXMATRIX sr;
    // With row vectors the product applies scale, then rotation, then translation. Because the
    // move comes last, it is returned as (7, 8, 0), neither scaled nor rotated.
    D3DXMatrixMultiply(&sr, &scaling, &rot);
    D3DXMatrixMultiply(m.get(), &sr, &trans);
    ASSERT_TRUE(tavrin::graphic::decompose(m, &scale, &rotation, &move));
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    // A turn by 0.5 about z has the quaternion z part sin(0.25), about 0.247. The sign is dropped
    // because a quaternion and its negative describe the same rotation.
    EXPECT_NEAR(std::fabs(rotation.z), std::sin(0.25f), 1e-5f);
    EXPECT_EQ(move, D3DXVECTOR3(7, 8, 0));

    // Two equal rows: no zero row, but singular.
    auto flat = std::make_shared<D3DXMATRIXA16>(*identity_matrix());
    // The first two rows are now both (1, 0, 0), so the determinant is 1 * 0 - 0 * 1 = 0. Looking
    // for a zero scale in a row alone would not catch this.
    flat->_21 = 1.0f;
    flat->_22 = 0.0f;
    EXPECT_FALSE(tavrin::graphic::decompose(flat, &scale, &rotation, &move));
    EXPECT_FALSE(tavrin::graphic::decompose(Scaling(0.0f, 1.0f), &scale, &rotation, &move));
}

TEST_F(DrawBones, TheDefaultViewportKeepsTheSizeItSawFirst) {
    const auto first = tavrin::graphic::default_viewport();
    const std::uint32_t width = first->Width;
    const std::uint32_t height = first->Height;
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    ASSERT_EQ(device_->ResetEx(&p, nullptr), D3D_OK);
    // Keeps the application's record in step with the device after the reset, so that neither
    // source still holds the old size.
    g_D3DApplication->present_parameters = p;
    const auto again = tavrin::graphic::default_viewport();
    // The second call returns the same object as the first, although the back buffer has been
    // resized in between.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Width, width);
    EXPECT_EQ(again->Height, height);
    EXPECT_EQ(again->MaxZ, 1.0f);
}

// --- The guards ----------------------------------------------------------------

TEST_F(DrawBones, AlphaBlendingCapturesAsPresetOne) {
    {
        const tavrin::graphic::raw_blend_guard_t guard(6);
        ASSERT_TRUE(guard.ok());
        // The alpha state matches presets 0 and 1 alike. The guard reports 1 while the plain
        // capture reports 0, so the two results cannot be swapped for each other.
        EXPECT_EQ(guard.saved(), tavrin::graphic::raw_blend_presets()[1]);
        EXPECT_EQ(Render(D3DRS_BLENDOP), static_cast<std::uint32_t>(D3DBLENDOP_REVSUBTRACT));
        EXPECT_EQ(tavrin::graphic::capture_raw_blend()->id, -1);
    }
    EXPECT_EQ(Render(D3DRS_BLENDOP), static_cast<std::uint32_t>(D3DBLENDOP_ADD));
    // The plain capture still finds preset 0 first.
    EXPECT_EQ(tavrin::graphic::capture_raw_blend(), tavrin::graphic::raw_blend_presets()[0]);
}

// A state that matches no preset is saved with id -1 but with its real values, and the restore has
// to work from those values and not from the id.
TEST_F(DrawBones, RawBlendGuardPutsAnUnnamedStateBack) {
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    {
        const tavrin::graphic::raw_blend_guard_t guard(2);
        EXPECT_EQ(guard.saved()->id, -1);
        EXPECT_EQ(Render(D3DRS_DESTBLEND), static_cast<std::uint32_t>(D3DBLEND_ONE));
        EXPECT_EQ(Render(D3DRS_BLENDOP), static_cast<std::uint32_t>(D3DBLENDOP_ADD));
    }
    // Only source and operation are checked here, because preset 2 also uses ONE as its
    // destination and that value would look the same without a restore.
    EXPECT_EQ(Render(D3DRS_SRCBLEND), static_cast<std::uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(Render(D3DRS_BLENDOP), static_cast<std::uint32_t>(D3DBLENDOP_MAX));
}

// Each guard gets a new value that differs from the old one, is checked inside the block, and
// restores when the block ends. The reference counts at the end check that the index buffer guard
// neither leaks nor drops a reference.
TEST_F(DrawBones, ViewportLightAndIndexGuardsSetAndRestore) {
    D3DVIEWPORT9 before{};
    ASSERT_EQ(device_->GetViewport(&before), D3D_OK);
    D3DLIGHT9 old_light{};
    old_light.Type = D3DLIGHT_POINT;
    old_light.Range = 5.0f;
    ASSERT_EQ(device_->SetLight(2, &old_light), D3D_OK);
    gfx::IndexBuffer* saved_indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &saved_indices),
              D3D_OK);
    gfx::IndexBuffer* new_indices = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &new_indices),
              D3D_OK);
    ASSERT_EQ(device_->SetIndices(saved_indices), D3D_OK);
    {
        const D3DVIEWPORT9 small{10, 20, 30, 40, 0.0f, 1.0f};
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = {0.0f, 0.0f, 1.0f};
        const tavrin::graphic::viewport_guard_t viewport(small);
        const tavrin::graphic::light_guard_t light_guard(2, light);
        const tavrin::graphic::index_buffer_guard_t indices(new_indices);
        EXPECT_TRUE(viewport.ok());
        EXPECT_TRUE(light_guard.ok());
        EXPECT_TRUE(indices.ok());
        D3DVIEWPORT9 now{};
        device_->GetViewport(&now);
        EXPECT_EQ(now.X, 10u);
        EXPECT_EQ(now.Height, 40u);
        D3DLIGHT9 now_light{};
        device_->GetLight(2, &now_light);
        EXPECT_EQ(now_light.Type, D3DLIGHT_DIRECTIONAL);
        gfx::IndexBuffer* bound = nullptr;
        device_->GetIndices(&bound);
        EXPECT_EQ(bound, new_indices);
        // GetIndices adds a reference for the caller. Keeping it would spoil the final counts,
        // which expect zero.
        if (bound)
            bound->Release();
    }
    D3DVIEWPORT9 after{};
    device_->GetViewport(&after);
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    D3DLIGHT9 after_light{};
    device_->GetLight(2, &after_light);
    EXPECT_EQ(after_light.Type, D3DLIGHT_POINT);
    // The range is checked along with the type to show that the light's other values came back
    // too.
    EXPECT_EQ(after_light.Range, 5.0f);
    gfx::IndexBuffer* bound = nullptr;
    device_->GetIndices(&bound);
    EXPECT_EQ(bound, saved_indices);
    if (bound)
        bound->Release();
    // The device holds a reference to the bound buffer, so it has to be unbound before the counts
    // below can reach zero.
    device_->SetIndices(nullptr);
    // The guard's own reference to the saved buffer was released: ours is
    // the last.
    EXPECT_EQ(saved_indices->Release(), 0u);
    EXPECT_EQ(new_indices->Release(), 0u);
}

struct FailCase {
    const char* name;
    const char* failing;  // the read that fails
    const char* setter;   // the call that must not be made
};

std::ostream& operator<<(std::ostream& os, const FailCase& c) {
    return os << c.name;
}

// The parameter comes in through WithParamInterface because DrawBones is already a test fixture;
// TestWithParam would bring in the test base class a second time.
class GuardsAfterAFailedRead : public DrawBones, public ::testing::WithParamInterface<FailCase> {};

TEST_P(GuardsAfterAFailedRead, NeitherSetNorRestore) {
    const FailCase& c = GetParam();
    // Set after SetUp has cleared the log, so any setter call found at the end was made by the
    // guard under test.
    recorder_.FailCall(c.failing, D3DERR_INVALIDCALL);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    {
        // The name picks the guard to build, so a case added to the list below also needs a branch
        // here; a name without one would exercise nothing.
        const std::string n = c.name;
        if (n == "Viewport") {
            const tavrin::graphic::viewport_guard_t g(D3DVIEWPORT9{1, 2, 3, 4, 0.0f, 1.0f});
            EXPECT_FALSE(g.ok());
        } else if (n == "Light") {
            const tavrin::graphic::light_guard_t g(0, light);
            EXPECT_FALSE(g.ok());
        } else if (n == "Fvf") {
            const tavrin::graphic::fvf_guard_t g(0x44);
            EXPECT_FALSE(g.ok());
        } else if (n == "RawBlend") {
            const tavrin::graphic::raw_blend_guard_t g(2);
            EXPECT_FALSE(g.ok());
            // With no captured state to report, saved() returns the default blend object.
            EXPECT_EQ(g.saved(), tavrin::graphic::default_raw_blend());
        } else if (n == "Filter") {
            // Has no ok() check here; the empty setter log below is the whole test for this guard.
            const tavrin::graphic::filter_guard_t g(D3DTEXF_LINEAR);
        } else if (n == "Bone") {
            probe_t node;
            // Only the sampler read fails in this case, so the blend guard can still work as
            // usual. The check covers just the sampler sets.
            node.blend = 2;
            node.filter = 2;
            node.draw(PointRoot());
        }
    }
    // Checked after the block has closed, so that a restore made by a destructor would be caught
    // as well as a set made by a constructor.
    EXPECT_TRUE(recorder_.Calls(c.setter).empty()) << c.setter;
}

// The bone case repeats the sampler failure through a whole draw, where the guard is made by the
// node and not by the test.
INSTANTIATE_TEST_SUITE_P(Cases, GuardsAfterAFailedRead,
                         ::testing::Values(FailCase{"Viewport", "GetViewport", "SetViewport"},
                                           FailCase{"Light", "GetLight", "SetLight"},
                                           FailCase{"Fvf", "GetFVF", "SetFVF"},
                                           FailCase{"RawBlend", "GetRenderState", "SetRenderState"},
                                           FailCase{"Filter", "GetSamplerState", "SetSamplerState"},
                                           FailCase{"Bone", "GetSamplerState", "SetSamplerState"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace core_draw_bone_test
