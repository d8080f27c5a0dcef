// The HUD's panel bases on a battle core stepped by hand: the movable
// drawer's slides, jumps and removal, the eased value of the gauges, the
// panel bones and the image text's format flags.

#include <cmath>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "base/driver/pre_shared.h"
#include "battle/screen/hud/drawers.h"
#include "battle/screen/hud/eased_value.h"
#include "core/core.h"
#include "device/texture/graphic_scene.h"
#include "tools/battle_kit/step_harness.h"
#include "widget/image_text.h"

namespace {

using namespace tavrin::Interface;

// A power of two, so a step's length is exact in binary and products such as 10 x 1/64 x 50 =
// 7.8125 can be compared without rounding error.
constexpr double kStep = 1.0 / 64.0;

// The test framework builds a new fixture for each test, so every test steps its own core and
// starts without drawers left by another.
class Drawers : public ::testing::Test {
protected:
    // The pointer returned is a second owner beside the core. A test that wants to see a drawer
    // removed must let go of this one first, or its weak pointer would not expire.
    std::shared_ptr<movable_widgets_drawer_t> Make(D3DXVECTOR2 start) {
        return tavrin::pre_shared::create<movable_widgets_drawer_t>(harness.core(), start);
    }
    // Reads the translation out of the drawer's matrix, which is where the panel really stands,
    // and not the point that position() reports.
    static D3DXVECTOR2 Placed(const movable_widgets_drawer_t& drawer) {
        return D3DXVECTOR2(drawer.transform->_41, drawer.transform->_42);
    }

    battle_kit::step_harness_t harness;
};

TEST_F(Drawers, ADrawerStartsWhereItIsMadeInTheCoresContainers) {
    std::weak_ptr<movable_widgets_drawer_t> weak;
    {
        const auto drawer = Make(D3DXVECTOR2(40.0f, 30.0f));
        // Watches the drawer without owning it. Once the inner scope ends, only an owner inside
        // the core can keep it alive.
        weak = drawer;
        EXPECT_EQ(Placed(*drawer), D3DXVECTOR2(40.0f, 30.0f));
        EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(*drawer).priority(), 0x7FFF800E);
        EXPECT_EQ(drawer->owner(), &harness.core().owned_nodes);
        EXPECT_EQ(drawer->shared_from_this(), drawer);
    }
    // The core's suicider list owns it.
    EXPECT_FALSE(weak.expired());
}

// The jump places the drawer at once, but the removal waits for a step that runs. The scope drops
// the test's own pointer so that the weak one can tell when the core lets go.
TEST_F(Drawers, AJumpWithRemoveIsGoneOnTheNextRunningStep) {
    std::weak_ptr<movable_widgets_drawer_t> weak;
    {
        const auto drawer = Make(D3DXVECTOR2(0.0f, 0.0f));
        weak = drawer;
        // The second argument asks for a jump instead of a slide, the third for removal on
        // arrival.
        drawer->move_to(D3DXVECTOR2(200.0f, 100.0f), true, true);
        EXPECT_EQ(Placed(*drawer), D3DXVECTOR2(200.0f, 100.0f));
    }
    // With false the step does not run, so the drawer has to survive it; the plain step after it
    // is the one that removes it.
    harness.step(kStep, false);
    EXPECT_FALSE(weak.expired());
    harness.step(kStep);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Drawers, AJumpWithoutRemoveEndsTheSlide) {
    const auto drawer = Make(D3DXVECTOR2(0.0f, 0.0f));
    drawer->move_to(D3DXVECTOR2(100.0f, 0.0f), false, false);
    // Makes sure a slide was under way; without this the null check after the jump would also pass
    // for a slide that never began.
    ASSERT_NE(drawer->motion(), nullptr);
    drawer->move_to(D3DXVECTOR2(10.0f, 20.0f), true, false);
    EXPECT_EQ(drawer->motion(), nullptr);
    EXPECT_EQ(Placed(*drawer), D3DXVECTOR2(10.0f, 20.0f));
}

// A repeated request is recognised by the target, not by the present point. At rest the two are
// the same; mid slide they differ, and the running motion must still be left alone.
TEST_F(Drawers, MovingToWhereTheDrawerGoesChangesNothingEvenMidSlide) {
    const auto drawer = Make(D3DXVECTOR2(5.0f, 5.0f));
    drawer->move_to(D3DXVECTOR2(5.0f, 5.0f), false, false);
    EXPECT_EQ(drawer->motion(), nullptr);

    drawer->move_to(D3DXVECTOR2(105.0f, 5.0f), false, false);
    // By the square-root rule three steps cover about 22.5 of the 100 pixels, so x is near 27.5
    // and the drawer is plainly between its ends.
    harness.steps(3, kStep);
    ASSERT_NE(drawer->motion(), nullptr);
    // A copy, because motion() points at the live record and comparing that with itself would
    // prove nothing. The pointer kept below shows that the record was not replaced either.
    const movable_widgets_drawer_t::motion_t before = *drawer->motion();
    const auto* record = drawer->motion();
    drawer->move_to(D3DXVECTOR2(105.0f, 5.0f), false, false);
    EXPECT_EQ(drawer->motion(), record);
    EXPECT_EQ(drawer->motion()->x, before.x);
    EXPECT_EQ(drawer->motion()->target_x, before.target_x);
    EXPECT_FALSE(drawer->motion()->remove);
}

TEST_F(Drawers, ASlideSlowsDownAndEndsExactlyOnItsTarget) {
    const auto drawer = Make(D3DXVECTOR2(0.0f, 0.0f));
    // Each axis eases over its own distance: x moves by sqrt(100), not by a share of the 106.8
    // pixel diagonal.
    drawer->move_to(D3DXVECTOR2(100.0f, -37.5f), false, false);
    // 100 pixels away the first step moves sqrt(100) x 1/64 x 50 = 7.8125.
    harness.step(kStep);
    ASSERT_NE(drawer->motion(), nullptr);
    EXPECT_DOUBLE_EQ(drawer->motion()->x, 7.8125);
    EXPECT_EQ(Placed(*drawer).x, 7.8125f);
    int steps = 1;
    // At this rate 100 pixels take about 0.4 seconds, some 26 steps. The limit of 1000 turns a
    // slide that never ends into a failed check instead of a hang.
    while (drawer->motion() != nullptr && steps < 1000) {
        harness.step(kStep);
        ++steps;
    }
    EXPECT_EQ(drawer->motion(), nullptr);
    // An exact comparison: the last step has to land on the target itself, not merely close to it.
    EXPECT_EQ(Placed(*drawer), D3DXVECTOR2(100.0f, -37.5f));
    EXPECT_EQ(drawer->position(), D3DXVECTOR2(100.0f, -37.5f));
}

TEST_F(Drawers, ARedirectedSlideKeepsItsPointAndTakesTheRemoveFlag) {
    std::weak_ptr<movable_widgets_drawer_t> weak;
    {
        const auto drawer = Make(D3DXVECTOR2(0.0f, 0.0f));
        weak = drawer;
        drawer->move_to(D3DXVECTOR2(64.0f, 0.0f), false, false);
        harness.step(kStep);
        // sqrt(64) x 1/64 x 50 = 6.25, so the drawer has left the origin and turning back to it is
        // a real move, not a repeated target.
        const double x = drawer->motion()->x;
        drawer->move_to(D3DXVECTOR2(0.0f, 0.0f), false, true);
        EXPECT_EQ(drawer->motion()->x, x);
        EXPECT_TRUE(drawer->motion()->remove);
    }
    // Far more steps than the 6.25 pixels back need. On arrival the remove flag taken from the
    // second request makes the core drop the drawer.
    harness.steps(200, kStep);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Drawers, NoTimePassesOnStepsThatDoNotRun) {
    const auto drawer = Make(D3DXVECTOR2(0.0f, 0.0f));
    drawer->move_to(D3DXVECTOR2(100.0f, 0.0f), false, false);
    harness.steps(5, kStep, false);
    // The motion record exists from the moment of the request, but its x stays at the start until
    // a running step advances it.
    EXPECT_EQ(drawer->motion()->x, 0.0);
}

TEST_F(Drawers, PanelsStartWithTheFullLossFactor) {
    struct panel_t : has_update_loss_t {
        // The empty body leaves loss alone, so the value read below is the one the base gives it
        // on construction.
        void update_loss() override {}
    } panel;
    EXPECT_EQ(panel.loss, 1.0);
}

// The comparisons are between pointers. Negative zero equals zero, so it also gets the shared
// identity; equal offsets still get separate bones, so changing one cannot shift another. The
// shared identity must not be written to, since every holder would see the change.
TEST(DrawerBones, TheOriginSharesTheIdentityAndEveryOtherOffsetHasItsOwn) {
    EXPECT_EQ(make_translation_bone(0.0f, 0.0f), tavrin::graphic::identity_matrix());
    EXPECT_EQ(make_translation_bone(-0.0f, 0.0f), tavrin::graphic::identity_matrix());
    const auto a = make_translation_bone(3.0f, 4.0f);
    const auto b = make_translation_bone(3.0f, 4.0f);
    EXPECT_NE(a, b);
    EXPECT_NE(a, tavrin::graphic::identity_matrix());
    EXPECT_EQ(a->_41, 3.0f);
    EXPECT_EQ(a->_42, 4.0f);
    EXPECT_EQ(a->_43, 0.0f);
}

TEST(DrawerWidgets, SettingTheSameFormatTwiceCountsOnce) {
    tavrin::widget::image_text_t text(0, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
    // Taken as a baseline, so the test depends on the difference alone and not on what
    // construction counted.
    const std::uint32_t before = text.geometry_revision;
    EXPECT_FALSE(text.format_given);
    // The first call changes the format and raises the revision; the second brings the same flags
    // and must not raise it again.
    text.set_format(0x25).set_format(0x25);
    EXPECT_EQ(text.geometry_revision, before + 1);
    EXPECT_EQ(text.format_flags, 0x25);
    EXPECT_TRUE(text.format_given);
}

// --- Eased values ------------------------------------------------------------

TEST(DrawerValues, AFreshValueShowsItsFirstTargetAtOnce) {
    eased_value_t value;
    // A value never set is NaN, which equals nothing, itself included, so it needs isnan rather
    // than an equality check.
    EXPECT_TRUE(std::isnan(value.shown()));
    // There is nothing to ease from, so the first target is shown directly although no jump was
    // asked for.
    EXPECT_TRUE(value.set(5, false));
    EXPECT_EQ(value.shown(), 5.0);
    EXPECT_FALSE(value.moving());
    EXPECT_FALSE(value.step(kStep));
}

TEST(DrawerValues, TenEasesTowardZero) {
    eased_value_t value;
    value.set(10, false);
    // set returns whether the shown number changed. Here only the target moves, so the answer is
    // false until a step is made.
    EXPECT_FALSE(value.set(0, false));
    EXPECT_TRUE(value.moving());
    // 10 - 10^0.75 x 0.1 x 15.
    EXPECT_TRUE(value.step(0.1));
    EXPECT_NEAR(value.shown(), 10.0 - std::pow(10.0, 0.75) * 1.5, 1e-12);
    EXPECT_NEAR(value.shown(), 1.57, 0.01);
    // 1.57^0.75 x 1.5 passes the target: the step stops on it.
    EXPECT_TRUE(value.step(0.1));
    EXPECT_EQ(value.shown(), 0.0);
    EXPECT_TRUE(value.moving());
    // On the target (within 1) the next step ends the move.
    EXPECT_TRUE(value.step(0.1));
    // Arrival and end are separate steps: the second step reached 0 but left the value moving, and
    // the third one ends the move and still returns true.
    EXPECT_FALSE(value.moving());
}

// One row of the easing table. from is cast to a whole number before use, so it must not carry a
// fraction; changed is the result expected from step.
struct ease_case_t {
    double from;
    std::int32_t to;
    double dt;
    double shown;
    bool changed;
};

// Lets the test framework name a failing case, as in "0 -> 16 over 0.015625", instead of dumping
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ease_case_t& c) {
    return out << c.from << " -> " << c.to << " over " << c.dt;
}

class DrawerEasing : public ::testing::TestWithParam<ease_case_t> {};

TEST_P(DrawerEasing, OneStepMovesByThePartsRule) {
    const ease_case_t& c = GetParam();
    eased_value_t value;
    // On a fresh value the first set shows from at once; the second then starts the ease that the
    // single step is measured on.
    value.set(static_cast<std::int32_t>(c.from), false);
    value.set(c.to, false);
    EXPECT_EQ(value.step(c.dt), c.changed);
    EXPECT_NEAR(value.shown(), c.shown, 1e-9);
}

// The distances 16 and 81 are fourth powers, so their 0.75 powers are the whole numbers 8 and 27
// and the results can be worked out by hand. In the long step 8 x 1 x 15 = 120 would overshoot 16,
// so it is cut there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerEasing,
    ::testing::Values(
        // 16^0.75 = 8: 8 x 1/64 x 15 = 1.875.
        ease_case_t{0.0, 16, 1.0 / 64.0, 1.875, true},
        ease_case_t{0.0, -16, 1.0 / 64.0, -1.875, true},
        // A long step stops on the target instead of passing it.
        ease_case_t{0.0, 16, 1.0, 16.0, true},
        // 81^0.75 = 27: 27 x 0.002 x 15 = 0.81, still in the same whole number.
        ease_case_t{100.0, 181, 0.002, 100.81, false}));

// A jump changes the number at once yet leaves the value moving for one step, so code that looks
// only at step's result still learns of the change.
TEST(DrawerValues, AJumpShowsAtOnceAndTheNextStepReportsIt) {
    eased_value_t value;
    value.set(3, false);
    EXPECT_TRUE(value.set(40, true));
    EXPECT_EQ(value.shown(), 40.0);
    EXPECT_TRUE(value.moving());
    EXPECT_TRUE(value.step(kStep));
    EXPECT_FALSE(value.moving());
    EXPECT_FALSE(value.step(kStep));
}

// Both steps move the value, but only the first alters its whole part, from 1 to 0, so only the
// first returns true.
TEST(DrawerValues, TruncationIsTowardZero) {
    eased_value_t value;
    value.set(1, false);
    // From 1 toward -15: 16^0.75 x 0.01 x 15 = 1.2, to -0.2, whose whole
    // part (toward zero) is 0: changed from 1.
    value.set(-15, false);
    EXPECT_TRUE(value.step(0.01));
    EXPECT_NEAR(value.shown(), -0.2, 1e-12);
    // -0.2 toward -15: 14.8^0.75 x 0.001 x 15 = 0.1134: -0.313, still 0.
    EXPECT_FALSE(value.step(0.001));
}

}  // namespace
