// The program HUD's operations beyond the gauges: the requests the cockpit
// keeps for the parts still to come (captions, overlays, alerts, pings,
// pop-ups), the darkness per key, the display flags, and the operation
// guide's overlays with their fades, their hide slot and the reset of all
// game data.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/hud/battle_screen_hud_install.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/guide.h"
#include "battle/state/data/root.h"
#include "gamedata/saves/reset.h"
#include "panel_fixture.h"

namespace hud_ops {

using namespace hud_testing;

// NaN never equals anything, itself included, so a test that wants to check a guide built with it
// must use std::isnan. The one ratio compared below is therefore a plain 0.4.
constexpr float kNoRatio = std::numeric_limits<float>::quiet_NaN();

// The accessors go through the harness on each call instead of storing pointers. Held() returns a
// live reference into the present cockpit, so a later call also sees the requests added since.
class HudOps : public PanelFixture {
protected:
    interface_t& Facade() { return harness.facade(); }
    implement_t* State() { return &harness.state(); }
    const std::vector<held_request_t>& Held() { return TheCockpit().held_requests; }
};

TEST_F(HudOps, CaptionsOverlaysAndAlertsAreKeptWithTheirValuesWhenTheyRun) {
    auto owner = std::make_shared<int>(1);
    const node_ptr caption = Facade().set_caption(u"Floor 3", owner, true);
    // Nothing is kept until the node runs.
    EXPECT_TRUE(Held().empty());
    Run(caption);
    Run(make_caption_pair_callback(State(), u"Trap", u"Spikes", nullptr));
    Run(Facade().scope(2, owner, false));
    Run(Facade().show_loss(true, false));
    Run(make_miasma_callback(State(), 4, true));
    Run(Facade().alert(true));
    Run(Facade().anacoustic(false));
    // The ping reset acts on the radar (hud_radar_test.cpp): not kept.
    Run(make_reset_ping_count_callback(State(), 13));
    // The owner must be non-null for the request to be kept, yet only the 9 goes into the record.
    Run(make_invert_color_callback(State(), 9, owner));
    Run(Facade().the_world([](const std::shared_ptr<void>&) {}));
    // The rows follow the order of the runs. Numbers, flags and owners all become doubles:
    // scope(2, owner, false) is kept as {2, 1, 0}, while the null owner of the Trap caption gives
    // a leading 0. A caption with one text leaves its second text empty.
    const std::vector<held_request_t> expected = {
        {"caption", {1.0, 1.0}, {u"Floor 3", u""}},
        {"caption", {0.0, 1.0}, {u"Trap", u"Spikes"}},
        {"scope", {2.0, 1.0, 0.0}, {}},
        {"loss", {1.0, 0.0}, {}},
        {"miasma", {4.0, 1.0}, {}},
        {"alert", {1.0}, {}},
        {"anacoustic", {0.0}, {}},
        {"invert_color", {9.0}, {}},
        {"the_world", {1.0}, {}},
    };
    // This must be an ASSERT, because the loop indexes Held() up to the expected size and would
    // read past the end of a shorter list.
    ASSERT_EQ(Held().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].operation);
        EXPECT_EQ(Held()[i], expected[i]);
    }
}

TEST_F(HudOps, PingKindsOutsideTheRadarsCountersAndEmptyInversionsAskForNothing) {
    Run(make_reset_ping_count_callback(State(), 14));
    Run(make_reset_ping_count_callback(State(), -1));
    // The same 9 is kept in the test above, where an owner comes with it; here the null owner
    // alone keeps it out.
    Run(make_invert_color_callback(State(), 9, nullptr));
    EXPECT_TRUE(Held().empty());
}

TEST_F(HudOps, TheHeldRequestsKeepOnlyTheNewestWhenTheyOverflow) {
    // Five more requests than the cap are run, so the list has to shed five to end at exactly
    // kHeldRequests.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(cockpit_t::kHeldRequests) + 5; ++i)
        Run(Facade().alert(i % 2 == 0));
    EXPECT_EQ(Held().size(), cockpit_t::kHeldRequests);
}

TEST_F(HudOps, TheHighestDarknessRequestWinsAndRemovingTheLastEndsTheDarkness) {
    cockpit_t& cockpit = TheCockpit();
    Run(make_dark_callback(State(), 0.5f, 1));
    Run(make_dark_callback(State(), 0.8f, 2));
    EXPECT_FLOAT_EQ(cockpit.darkness(), 0.8f);
    // A level of 0 takes key 2 out of the running, so the highest of the rest, 0.5 from key 1,
    // applies again.
    Run(make_dark_callback(State(), 0.0f, 2));
    EXPECT_FLOAT_EQ(cockpit.darkness(), 0.5f);
    // A negative level removes its key just as 0 does and never becomes a negative darkness.
    Run(make_dark_callback(State(), -1.0f, 1));
    EXPECT_EQ(cockpit.darkness(), 0.0f);
    // The container of levels goes with its last key, so code that reads dark_levels must expect
    // null while nothing darkens the screen.
    EXPECT_EQ(cockpit.dark_levels, nullptr);
    // Each request is kept with the darkness it left.
    ASSERT_EQ(Held().size(), 4u);
    // A record holds the key, the level asked for and the resulting darkness. The casts matter
    // because the comparison is exact: 0.8f widened to double is not the double 0.8.
    EXPECT_EQ(
        Held()[1],
        (held_request_t{"dark", {2.0, static_cast<double>(0.8f), static_cast<double>(0.8f)}, {}}));
    EXPECT_EQ(Held()[3].values.back(), 0.0);
}

TEST_F(HudOps, TheMarkerStateNodeStoresTheDisplayFlagsWhenItRuns) {
    const node_ptr node = Facade().set_marker_state(0x21);
    EXPECT_EQ(harness.state().display_flags, 0);
    Run(node);
    EXPECT_EQ(harness.state().display_flags, 0x21);
}

TEST_F(HudOps, PopUpsPickTheirImageOrFigure) {
    // Units 40 and 41 have rows 'M' and 'S', and both pop a figure. Unit 42 has an 'E' row and 43
    // is not entered, so the last two captures leave no record.
    Actors({{40, 'M', 0}, {41, 'S', 7}, {42, 'E', 3}});
    Run(make_youkon_pop_callback(State(), {2, 3}));
    Run(make_kotodama_pop_callback(State(), 0, {4, 5}));
    // Bits 20 to 23 are all set here, which is 15, so the image is 1015 + 15 = 1030.
    Run(make_kotodama_pop_callback(State(), 0x00F00000u, {4, 5}));
    Run(make_capture_pop_callback(State(), 40, {1, 1}));
    Run(make_capture_pop_callback(State(), 41, {1, 2}));
    // An effect row and an unknown actor pop nothing.
    Run(make_capture_pop_callback(State(), 42, {1, 3}));
    Run(make_capture_pop_callback(State(), 43, {1, 4}));
    Run(Facade().pop_exclamation({6, 7}));
    Run(Facade().pop_any(9, {6, 8}, 2, 10));
    const std::vector<held_request_t> expected = {
        {"pop_image", {1014.0, 2.0, 3.0, 0.0}, {}},
        {"pop_image", {1015.0, 4.0, 5.0, 0.0}, {}},
        {"pop_image", {1030.0, 4.0, 5.0, 0.0}, {}},
        {"pop_figure", {40.0, 1.0, 1.0, 2.0, 3.0}, {}},
        {"pop_figure", {41.0, 1.0, 2.0, 2.0, 3.0}, {}},
        {"pop_exclamation", {6.0, 7.0}, {}},
        {"pop_any", {9.0, 6.0, 8.0, 2.0, 10.0}, {}},
    };
    ASSERT_EQ(Held().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Held()[i], expected[i]);
    }
}

TEST_F(HudOps, TheKotodamaImageTakesBitsTwentyToTwentyThree) {
    EXPECT_EQ(kotodama_image(0), 1015);
    EXPECT_EQ(kotodama_image(0x00100000u), 1016);
    // Only four bits count: the bits above 23 are masked off and the field gives at most 15, so no
    // input leads past image 1030.
    EXPECT_EQ(kotodama_image(0xFFFFFFFFu), 1030);
    EXPECT_EQ(kotodama_image(0x000FFFFFu), 1015);
}

// --- The operation guide -------------------------------------------------------------------

TEST(GuideOverlays, ANewGuideFadesInOnlyForAFadeTimeAboveOneFrame) {
    EXPECT_FALSE(is_fade(0.0));
    // The limit itself does not count as a fade; the time must be strictly greater than 1/60 of a
    // second, about 0.0167, which 0.02 is.
    EXPECT_FALSE(is_fade(1.0 / 60.0));
    EXPECT_TRUE(is_fade(0.02));

    const guide_drawer_t at_once(kNoRatio, 1.0 / 60.0);
    EXPECT_TRUE(at_once.shown);
    EXPECT_FALSE(at_once.fading);
    EXPECT_EQ(at_once.alpha, 1.0);
    // Without a fade the speed is the largest double, not 1 / (1/60) = 60.
    EXPECT_EQ(at_once.speed, std::numeric_limits<double>::max());

    const guide_drawer_t faded(0.4f, 0.02);
    EXPECT_TRUE(faded.fading);
    EXPECT_EQ(faded.alpha, 0.0);
    // Speed is alpha per second, the inverse of the fade time: 1 / 0.02 = 50.
    EXPECT_DOUBLE_EQ(faded.speed, 50.0);
    EXPECT_EQ(faded.ratio, 0.4f);
    EXPECT_TRUE(std::isnan(faded.last_time));
}

TEST(GuideOverlays, ShowingWithoutFadeOverAShownGuideDropsItAtOnce) {
    guide_list_t list;
    list.set_operation_guide(true, kNoRatio, 0.5);
    const std::shared_ptr<guide_drawer_t> old = list.overlays.front();
    list.set_operation_guide(true, kNoRatio, 0.0);
    // The replaced guide is hidden but stays in the list; guide_fade returning true for it is the
    // sign that it may be dropped.
    ASSERT_EQ(list.overlays.size(), 2u);
    EXPECT_FALSE(old->shown);
    EXPECT_FALSE(old->fading);
    EXPECT_EQ(old->alpha, 0.0);
    EXPECT_TRUE(guide_fade(*old, 10.0, false));
    const std::shared_ptr<guide_drawer_t> now = list.overlays.back();
    EXPECT_TRUE(now->shown);
    EXPECT_FALSE(now->fading);
    EXPECT_EQ(now->alpha, 1.0);
    // A guide that is shown and has finished fading returns false, so it stays however often it is
    // stepped.
    EXPECT_FALSE(guide_fade(*now, 10.0, false));
}

TEST(GuideOverlays, HidingWithAFadeRunsTheAlphaDownByRealTime) {
    guide_list_t list;
    list.set_operation_guide(true, kNoRatio, 0.0);
    const std::shared_ptr<guide_drawer_t> guide = list.overlays.front();
    // A stale time is planted to show that hiding clears it. If 3.0 survived, the first step at
    // 10.0 would count seven seconds and end the half-second fade at once.
    guide->last_time = 3.0;
    list.set_operation_guide(false, kNoRatio, 0.5);
    EXPECT_TRUE(guide->fading);
    EXPECT_DOUBLE_EQ(guide->speed, 2.0);
    EXPECT_TRUE(std::isnan(guide->last_time));
    // The first step counts from just below its time: alpha barely moves.
    EXPECT_FALSE(guide_fade(*guide, 10.0, false));
    EXPECT_GT(guide->alpha, 0.99);
    EXPECT_LT(guide->alpha, 1.0);
    // A quarter of a second at speed 2 takes off 0.5.
    EXPECT_FALSE(guide_fade(*guide, 10.25, false));
    EXPECT_NEAR(guide->alpha, 0.5, 1e-9);
    // Past the end it stops at exactly 0 and may be dropped.
    EXPECT_TRUE(guide_fade(*guide, 11.0, false));
    // Another 0.75 seconds would take off 1.5 from the 0.5 left, so the alpha has to be clamped.
    EXPECT_EQ(guide->alpha, 0.0);
    EXPECT_FALSE(guide->fading);
}

TEST(GuideOverlays, FastForwardFadesFiveTimesAsFast) {
    guide_drawer_t guide(kNoRatio, 1.0);
    // The first step only gives the guide its starting time, so the later steps have something to
    // measure from.
    guide_fade(guide, 2.0, false);
    // 0.1 seconds x 5 at speed 1 adds 0.5; without fast-forward it would add only 0.1.
    guide_fade(guide, 2.1, true);
    EXPECT_NEAR(guide.alpha, 0.5, 1e-9);
    guide_fade(guide, 2.2, true);
    EXPECT_EQ(guide.alpha, 1.0);
    EXPECT_FALSE(guide.fading);
}

TEST(GuideOverlays, TheHideIsAlwaysAtOnceAndEmptyEntriesGo) {
    guide_list_t list;
    // The guide is still at the start of a one-second fade in, so the hide has to cut a running
    // fade short.
    list.set_operation_guide(true, kNoRatio, 1.0);
    list.overlays.push_back(nullptr);
    const std::shared_ptr<guide_drawer_t> guide = list.overlays.front();
    list.hide_operation_guide();
    // Only the null entry is erased; the hidden guide itself remains in the list.
    EXPECT_EQ(list.overlays.size(), 1u);
    EXPECT_FALSE(guide->shown);
    EXPECT_FALSE(guide->fading);
    EXPECT_EQ(guide->alpha, 0.0);
}

TEST(GuideInstallation, TheBattlesSlotAndTheResetOfAllGameDataHideTheProgramsGuide) {
    tavrin::Interface::install_battle_hud();
    // This list belongs to the whole program and not to the test, which is why the new guide is
    // taken from the back and not from the front.
    guide_list_t& guides = program_guide_list();
    guides.set_operation_guide(true, kNoRatio, 1.0);
    const std::shared_ptr<guide_drawer_t> first = guides.overlays.back();
    tavrin::battle::program_root().hooks.hide_operation_guide();
    EXPECT_FALSE(first->shown);
    EXPECT_EQ(first->alpha, 0.0);

    // A second guide is needed because the first is already hidden and could not show what the
    // reset does.
    guides.set_operation_guide(true, kNoRatio, 1.0);
    const std::shared_ptr<guide_drawer_t> second = guides.overlays.back();
    tavrin::data::reset_all();
    EXPECT_FALSE(second->shown);
    EXPECT_FALSE(second->fading);
    // The reset also empties the list. The test's own shared_ptr keeps the second guide alive, so
    // its fields can still be read.
    EXPECT_TRUE(guides.overlays.empty());
}

}  // namespace hud_ops
