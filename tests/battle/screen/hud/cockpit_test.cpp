// The cockpit of the program's HUD port: its set-up, and the satellite
// fader's fades and end on a battle core stepped by hand.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "base/driver/pre_shared.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/hud/satellite_fader.h"
#include "core/core.h"
#include "hud_fixture.h"

namespace {

using namespace hud_testing;

// Checks how the cockpit records its set-up and how a satellite fader turns elapsed battle time
// into an opacity. Fader() hands out a weak pointer, so a test sees the fader's end as an expired
// pointer and reads the fades from the opacity it shares with it. A step is 1/64 s and the times
// used are mostly binary fractions, which lets the opacities be compared exactly. Steps passed
// with false stand for a stopped battle.
class Cockpit : public HudFixture {
protected:
    // A fader over a stand-in opacity factor (null: none), dropped by the
    // test at once: the core's suicider list owns it.
    std::weak_ptr<fader_t> Fader(double total, double fade_in, double fade_out,
                                 std::shared_ptr<double> opacity) {
        return tavrin::pre_shared::create<fader_t>(harness.core(), nullptr, std::move(opacity),
                                                   total, fade_in, fade_out);
    }
};

TEST_F(Cockpit, TheHudPortOwnsACockpitOfItsStateAndCore) {
    EXPECT_EQ(TheCockpit().state(), &harness.state());
    EXPECT_EQ(TheCockpit().core(), &harness.core());
    EXPECT_FALSE(TheCockpit().last_setup().has_value());
    EXPECT_EQ(TheCockpit().self.lock().get(), &TheCockpit());
    EXPECT_EQ(TheCockpit().make_action_node(1), nullptr);
}

TEST_F(Cockpit, TheSetUpNodeSetsTheCockpitUpForThePlayerAndASecondReplacesIt) {
    cockpit_figures_t figures;
    figures.level = 7;
    figures.hp = 35.5;
    figures.max_hp = 40.0;
    figures.mp = 3;
    figures.max_mp = 5;
    figures.fullness = 80;
    figures.max_fullness = 100;
    // Making the node records nothing; the set-up takes place when the node runs.
    const node_ptr node = harness.state().hud()->setup_cockpit(10, 101, figures, 4);
    EXPECT_FALSE(TheCockpit().last_setup().has_value());
    Run(node);
    harness.step(kStep);
    ASSERT_TRUE(TheCockpit().last_setup().has_value());
    // Current hp, mp and fullness come first, then their maxima in the same order. The leading 10
    // of the call is not part of the record.
    EXPECT_EQ(*TheCockpit().last_setup(),
              (cockpit_t::setup_t{101, 7, {35.5, 3, 80}, {40.0, 5, 100}, 4}));

    // A direct call replaces the whole record, and its last argument does not show up in it.
    TheCockpit().setup(102, 8, {1.0, 1, 1}, {2.0, 2, 2}, 5, 102);
    EXPECT_EQ(*TheCockpit().last_setup(),
              (cockpit_t::setup_t{102, 8, {1.0, 1, 1}, {2.0, 2, 2}, 5}));
}

TEST_F(Cockpit, ASatelliteWithoutFadeInIsFullyShownOnItsFirstRunningStep) {
    auto opacity = std::make_shared<double>(0.0);
    const std::weak_ptr<fader_t> fader = Fader(2.0, 0.0, 0.5, opacity);
    harness.step(kStep, false);
    EXPECT_EQ(*opacity, 0.0);
    // With no fade-in the first running step goes straight to full opacity and the holding phase.
    harness.step(kStep);
    EXPECT_EQ(*opacity, 1.0);
    EXPECT_EQ(fader.lock()->phase(), fader_t::kHolding);
}

TEST_F(Cockpit, ASatelliteWithoutFadeOutStaysOpaqueUntilItsTotalTime) {
    auto opacity = std::make_shared<double>(0.0);
    const std::weak_ptr<fader_t> fader = Fader(1.0, 0.25, 0.0, opacity);
    // Eight steps are 0.125 s, half of the 0.25 s fade-in.
    harness.steps(8, kStep);
    EXPECT_EQ(*opacity, 0.5);
    harness.steps(55, kStep);
    EXPECT_EQ(*opacity, 1.0);
    EXPECT_FALSE(fader.expired());
    // Step 64 reaches the total of 1 s. The opacity is set to 0 at the end even though there is no
    // fade-out.
    harness.step(kStep);
    EXPECT_EQ(*opacity, 0.0);
    EXPECT_TRUE(fader.expired());
}

TEST_F(Cockpit, ASatelliteFadesOutLinearlyOverItsLastSeconds) {
    auto opacity = std::make_shared<double>(0.0);
    const std::weak_ptr<fader_t> fader = Fader(1.0, 0.0, 0.5, opacity);
    // At 0.75 s a quarter second is left of the 0.5 s fade-out, hence 0.5. After 63 steps 1/64 s
    // is left, and (1/64) / 0.5 = 1/32.
    harness.steps(48, kStep);
    EXPECT_EQ(fader.lock()->phase(), fader_t::kFadingOut);
    EXPECT_EQ(*opacity, 0.5);
    harness.steps(15, kStep);
    EXPECT_EQ(*opacity, 1.0 / 32.0);
    harness.step(kStep);
    EXPECT_TRUE(fader.expired());
}

TEST_F(Cockpit, ASatelliteShorterThanItsFadeInEndsPartlyFadedIn) {
    auto opacity = std::make_shared<double>(0.0);
    // The fade-in goes before the fade-out, so the latter never starts here: the end comes at 0.25
    // s of a 0.5 s fade-in, and the opacity stays at 0.5 instead of going to 0.
    const std::weak_ptr<fader_t> fader = Fader(0.25, 0.5, 0.1, opacity);
    harness.steps(15, kStep);
    EXPECT_FALSE(fader.expired());
    harness.step(kStep);
    EXPECT_TRUE(fader.expired());
    EXPECT_EQ(*opacity, 0.5);
}

TEST_F(Cockpit, WhileTimeStandsStillASatelliteHoldsAndDoesNotEnd) {
    auto opacity = std::make_shared<double>(0.0);
    const std::weak_ptr<fader_t> fader = Fader(0.5, 0.25, 0.0, opacity);
    harness.steps(4, kStep);
    EXPECT_EQ(*opacity, 0.25);
    // A hundred stopped steps would be over 1.5 s, well past the total of 0.5 s, yet the elapsed
    // time stays at four steps.
    harness.steps(100, kStep, false);
    EXPECT_EQ(*opacity, 0.25);
    ASSERT_FALSE(fader.expired());
    EXPECT_EQ(fader.lock()->elapsed(), 4 * kStep);
}

TEST_F(Cockpit, AFaderWithoutAFigureEndsAtItsTotalTime) {
    const std::shared_ptr<fader_t> made = TheCockpit().satellite(nullptr, 0.5, 0.25, 0.25);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->figure(), nullptr);
    const std::weak_ptr<fader_t> fader = made;
    harness.steps(31, kStep);
    EXPECT_FALSE(fader.expired());
    // At 31/64 s the 0.25 s fade-in is over, but without a figure the phase does not move on; just
    // the total time counts.
    EXPECT_EQ(made->phase(), fader_t::kFadingIn);
    harness.step(kStep);
    // The test holds a shared pointer, so the object outlives its end, and the end shows as the
    // loss of its owner.
    EXPECT_EQ(made->owner(), nullptr);
}

}  // namespace
