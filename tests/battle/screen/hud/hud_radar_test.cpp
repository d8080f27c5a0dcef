// The cockpit's radar: made hidden on first use, its modes and sizes, the
// floor map's repaint when it leaves hidden, its freezing, and the HUD's
// nodes that switch it and reset its ping counts.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/radar/radar.h"
#include "field/floor/floor.h"
#include "field/floor/layout_tables.h"
#include "field/floor/radar_port.h"
#include "panel_fixture.h"

namespace hud_radar {

using namespace hud_testing;

// Counts what the floor asks of its radar.
class counting_port_t final : public tavrin::stratum::radar_port_t {
public:
    // Reports success without making anything, since the tests only need the floor's requests to
    // arrive.
    bool create(const ROGUE::CRogueMap&, std::int32_t, bool) override { return true; }
    void repaint(const ROGUE::CRogueMap&) override { ++repaints; }
    void reveal(const ROGUE::CRogueMap&, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t) override {}
    void clear(const ROGUE::CRogueMap&) override {}
    std::int32_t repaints = 0;
};

class HudRadar : public PanelFixture {
protected:
    // The state holds the address of floor_, a member that is destroyed before the harness in the
    // base class. It has to let go here, or it would be left with a dangling pointer.
    ~HudRadar() override { harness.state().set_floor_view(nullptr); }

    // An open-room floor of W x H cells held by the battle's state.
    void Floor(std::int32_t width, std::int32_t height) {
        floor_ = std::make_shared<tavrin::stratum::floor_t>(&port_);
        // The room is smaller than the map by 4 cells across and 5 down: a 25 x 20 floor gets a
        // room of 21 x 15.
        ASSERT_TRUE(floor_->build({}, nullptr, nullptr, [&](ROGUE::CRogueMap& map) {
            tavrin::stratum::make_open_room(map, width - 4, height - 5);
        }));
        // The state is given the address of the shared_ptr and not a copy, so floor_ must stay in
        // place while the view is set.
        harness.state().set_floor_view(&floor_);
        // Cleared last, so that whatever building the floor asked for is not counted and the tests
        // see only the repaints caused by the cockpit.
        port_.repaints = 0;
    }
    interface_t& Facade() { return harness.facade(); }
    implement_t* State() { return &harness.state(); }

    counting_port_t port_;
    // Declared after port_ so that it is destroyed first: the floor keeps a pointer to the port.
    std::shared_ptr<tavrin::stratum::floor_t> floor_;
};

TEST_F(HudRadar, TheFirstSwitchMakesTheRadarHiddenThenShowsItSmall) {
    Floor(25, 20);
    cockpit_t& cockpit = TheCockpit();
    ASSERT_EQ(cockpit.radar, nullptr);
    // The radar is made in mode 1, so asking for mode 1 changes nothing afterwards: no size is
    // chosen and no repaint is made.
    cockpit.set_radar(1);
    ASSERT_NE(cockpit.radar, nullptr);
    const radar_t& radar = *cockpit.radar;
    EXPECT_EQ(radar.mode, 1);
    EXPECT_EQ(radar.size, 0.0f);
    EXPECT_FALSE(radar.frozen);
    // The phase starts well past the one-second pulse period, which makes the first frame drawn
    // send out a pulse.
    EXPECT_EQ(radar.pulse_phase, 10.0);
    EXPECT_EQ(radar.tavrin::draw::node_t::priority(), 0x7FFF8009);
    EXPECT_EQ(radar.depth(), 1.0f);
    EXPECT_EQ(port_.repaints, 0) << "hidden to hidden";
    // Mode 0 reads as small.
    cockpit.set_radar(0);
    EXPECT_EQ(radar.mode, 2);
    EXPECT_EQ(radar.size, 5.0f);
    EXPECT_EQ(port_.repaints, 1);
}

TEST_F(HudRadar, TheCurrentModeAgainDoesNothingAndOnlyLeavingHiddenRepaints) {
    Floor(40, 30);
    cockpit_t& cockpit = TheCockpit();
    cockpit.set_radar(2);
    EXPECT_EQ(port_.repaints, 1) << "made hidden, then shown";
    cockpit.set_radar(2);
    EXPECT_EQ(port_.repaints, 1);
    cockpit.set_radar(3);
    EXPECT_EQ(cockpit.radar->size, 8.0f);
    EXPECT_EQ(port_.repaints, 1) << "small to large";
    cockpit.set_radar(1);
    EXPECT_EQ(cockpit.radar->size, 8.0f) << "hiding keeps the size";
    cockpit.set_radar(3);
    EXPECT_EQ(port_.repaints, 2);
    // Another mode is stored and keeps the size; leaving it does not repaint.
    cockpit.set_radar(7);
    EXPECT_EQ(cockpit.radar->mode, 7);
    EXPECT_EQ(cockpit.radar->size, 8.0f);
    cockpit.set_radar(2);
    EXPECT_EQ(port_.repaints, 2);
}

TEST_F(HudRadar, TheLargeModeFitsTheFloorRoundedHalfToEven) {
    // The size is the smallest of 1280 / width x share, 720 / height x share and the cap, then
    // rounded. The settings run small size, cap, share. Exact halves show the rounding: 2.5 gives
    // 2 and 3.5 gives 4. A floor of 0 x 0 must not be divided by and falls back to the cap.
    const struct {
        std::int32_t width, height;
        radar_settings_t settings;
        float size;
    } cases[] = {
        {40, 30, {}, 8.0f},                   // min(24, 18, 8)
        {200, 150, {}, 4.0f},                 // min(4.8, 3.6, 8) = 3.6
        {25, 20, {5.0f, 2.5f, 0.75f}, 2.0f},  // the cap 2.5, to even
        {25, 20, {5.0f, 3.5f, 0.75f}, 4.0f},  // the cap 3.5, to even
        {256, 20, {5.0f, 8.0f, 0.5f}, 2.0f},  // 1280 / 256 x 0.5 = 2.5
        {0, 0, {}, 8.0f},                     // no floor: the cap
    };
    for (const auto& c : cases)
        EXPECT_EQ(large_radar_size(c.width, c.height, c.settings), c.size)
            << c.width << " x " << c.height;
    // The 200 x 150 case again, now through the cockpit, to show that it passes on the real
    // floor's dimensions.
    Floor(200, 150);
    TheCockpit().set_radar(3);
    EXPECT_EQ(TheCockpit().radar->size, 4.0f);
}

TEST_F(HudRadar, TheSizesComeFromTheBattleConfiguration) {
    // Row 73 is the small size, 74 the share of the screen and 75 the cap. The last two stand in
    // the opposite order in radar_settings_t.
    Config({{73, 6.5}, {74, 0.5}, {75, 12.0}});
    Floor(40, 30);
    TheCockpit().set_radar(2);
    // The small size is taken as configured, without the rounding that the large mode applies.
    EXPECT_EQ(TheCockpit().radar->size, 6.5f);
    TheCockpit().set_radar(3);
    // min(32 x 0.5, 24 x 0.5, 12) = 12.
    EXPECT_EQ(TheCockpit().radar->size, 12.0f);
}

TEST_F(HudRadar, FreezingMakesTheRadarWhenAbsentAndStopsItForGood) {
    cockpit_t& cockpit = TheCockpit();
    // No floor is set here, so making and freezing a radar must work without one.
    cockpit.freeze_radar();
    ASSERT_NE(cockpit.radar, nullptr);
    EXPECT_EQ(cockpit.radar->mode, 1);
    EXPECT_TRUE(cockpit.radar->frozen);
    tavrin::advancer::state_t step;
    // The step is a running one with a real duration, so only the freeze can be what holds the
    // clocks at their starting values.
    step.running = true;
    step.step_time = 0.5;
    cockpit.radar->advance(step);
    EXPECT_EQ(cockpit.radar->pulse_phase, 10.0);
    EXPECT_EQ(cockpit.radar->clock, 0.0);
}

TEST_F(HudRadar, FreezingKeepsTheModeShown) {
    Floor(25, 20);
    cockpit_t& cockpit = TheCockpit();
    cockpit.set_radar(3);
    cockpit.freeze_radar();
    EXPECT_EQ(cockpit.radar->mode, 3);
    EXPECT_TRUE(cockpit.radar->frozen);
}

TEST_F(HudRadar, TheRadarModeNodeSwitchesTheRadarWhenItRuns) {
    Floor(25, 20);
    const node_ptr node = Facade().radar_mode(0);
    EXPECT_EQ(TheCockpit().radar, nullptr) << "nothing before the node runs";
    Run(node);
    // The pushed node acts during a step, so the radar may be looked at only after this one.
    harness.step(hud_testing::kStep);
    ASSERT_NE(TheCockpit().radar, nullptr);
    EXPECT_EQ(TheCockpit().radar->mode, 2);
}

TEST_F(HudRadar, ThePingResetClearsOneKindsCountOnly) {
    // Without a radar nothing is made.
    Run(make_reset_ping_count_callback(State(), 13));
    harness.step(hud_testing::kStep);
    EXPECT_EQ(TheCockpit().radar, nullptr);
    TheCockpit().set_radar(1);
    radar_t& radar = *TheCockpit().radar;
    // Every count is set to a value other than 0, so a reset of the wrong kind would show.
    radar.ping_counts.fill(3);
    Run(make_reset_ping_count_callback(State(), 13));
    // Kinds outside 0..13 touch nothing.
    Run(make_reset_ping_count_callback(State(), 14));
    Run(make_reset_ping_count_callback(State(), -1));
    harness.step(hud_testing::kStep);
    for (std::int32_t kind = 0; kind < kRadarKinds; ++kind)
        EXPECT_EQ(radar.ping_counts[static_cast<std::size_t>(kind)], kind == 13 ? 0 : 3) << kind;
    EXPECT_TRUE(TheCockpit().held_requests.empty());
    // Called directly, the reset takes effect at once, with no node or step.
    TheCockpit().reset_ping_count(1);
    EXPECT_EQ(radar.ping_counts[1], 0);
}

}  // namespace hud_radar
