// The program HUD's nodes that reach beyond its panels: the battle music's
// three modes over a music a test records, the pre-warm pass over an effect
// runtime a test records, and the satellite figure on the battle's scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/aura.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/screen/hud/battle_music.h"
#include "battle/screen/hud/cockpit.h"
#include "battle/screen/hud/prewarm.h"
#include "battle/screen/hud/satellite_fader.h"
#include "device/effect_runtime_fake.h"
#include "panel_fixture.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace hud_cb_figures {

using namespace hud_testing;

// Music calls as lines; "MusicNo" and the kept number are set by the test.
class recorded_music_t final : public battle_music_t {
public:
    std::int32_t music_variable() override { return variable; }
    // Keeps the number as well as logging the call, so a later mode 2 in the same test can read
    // back what mode 0 stored.
    void store_number(std::int32_t number) override {
        stored = number;
        calls.push_back("store " + std::to_string(number));
    }
    // Leaves no line in calls: only actions on the music are listed, not the queries.
    std::int32_t stored_number() override { return stored; }
    void fade_volume(std::int32_t volume, double seconds) override {
        // std::to_string writes a double with six decimals, hence "0.300000" in the expected
        // lines.
        calls.push_back("fade " + std::to_string(volume) + " " + std::to_string(seconds));
    }
    void stop() override { calls.push_back("stop"); }
    void play(std::int32_t number, std::int32_t start, std::int32_t volume) override {
        calls.push_back("play " + std::to_string(number) + " " + std::to_string(start) + " " +
                        std::to_string(volume));
    }

    // Zero means that there is no music number, and the test for that case relies on this default.
    std::int32_t variable = 0;
    std::int32_t stored = 0;
    std::vector<std::string> calls;
};

// The effect runtime's calls of the pass as lines, with the mask in force.
class recorded_effects_t final : public effect_testing::quiet_effects_t {
public:
    void update(double seconds) override {
        // The mask is written down at the moment of the update. The pass puts the old one back
        // afterwards, so reading it later would not show what the update ran under.
        calls.push_back("update " + std::to_string(seconds) + " mask " + std::to_string(mask_));
    }
    void refresh_view() override { calls.push_back("refresh_view"); }
    void apply_lights() override { calls.push_back("apply_lights"); }
    void end_view_frame() override { calls.push_back("end_view_frame"); }
    std::int32_t mask() const { return mask_; }

    std::vector<std::string> calls;
};

// Gives the panel fixture's HUD a music and an effect runtime that only record. The callbacks
// under test run against the harness's battle state, and the tests then compare the recorded
// lines.
class HudFigures : public PanelFixture {
protected:
    HudFigures() {
        // The services are filled in before Rebuild, so that the HUD is made again with the
        // recorders in place.
        maker.services = {&music, &effects, &tavrin::puppet::process_system()};
        Rebuild();
    }
    implement_t* State() { return &harness.state(); }

    recorded_music_t music;
    recorded_effects_t effects;
};

TEST_F(HudFigures, MusicModeZeroKeepsTheNumberPlayingAndFadesOut) {
    music.variable = 12;
    Run(make_bgm_callback(State(), 0));
    // The number is stored before the fade begins, which is what lets mode 2 find it.
    EXPECT_EQ(music.calls, (std::vector<std::string>{"store 12", "fade 0 0.300000"}));
    EXPECT_EQ(music.stored, 12);
    // Mode 2 replays it.
    music.calls.clear();
    // Clearing calls left stored at 12. The old music is stopped first, then number 12 is played
    // from start 2 at volume 100.
    Run(make_bgm_callback(State(), 2));
    EXPECT_EQ(music.calls, (std::vector<std::string>{"stop", "play 12 2 100"}));
}

// With the variable at 0 nothing is stored, so mode 2 has no number to play. calls is not cleared
// in between, so the second list also holds the fade from mode 0.
TEST_F(HudFigures, WithoutAMusicNumberModeZeroOnlyFadesAndModeTwoOnlyStops) {
    Run(make_bgm_callback(State(), 0));
    EXPECT_EQ(music.calls, (std::vector<std::string>{"fade 0 0.300000"}));
    Run(make_bgm_callback(State(), 2));
    EXPECT_EQ(music.calls, (std::vector<std::string>{"fade 0 0.300000", "stop"}));
}

// Three nodes run but a single line appears, the stop of mode 1.
TEST_F(HudFigures, MusicModeOneStopsAndOtherModesDoNothing) {
    Run(make_bgm_callback(State(), 1));
    Run(make_bgm_callback(State(), 3));
    Run(make_bgm_callback(State(), -1));
    EXPECT_EQ(music.calls, (std::vector<std::string>{"stop"}));
}

// An aura that counts its steps.
class CountedAura final : public tavrin::Interface::aura_i {
public:
    // Keeps the length of each step and not just a count, so one comparison checks both.
    void update(double dt) override { steps.push_back(dt); }
    std::vector<double> steps;
};

TEST_F(HudFigures, ThePrewarmPassStepsThirtyThirtiethsUnderItsMaskAndRestoresTheMask) {
    // Any value other than the pass's own mask would do; it has to be back once the pass is over.
    effects.set_update_mask(7);
    auto aura = std::make_shared<CountedAura>();
    State()->add_prewarm_aura(aura);
    {
        // An aura that is gone is passed over.
        auto gone = std::make_shared<CountedAura>();
        State()->add_prewarm_aura(gone);
    }
    // The test still holds aura here, while the pointer named gone has left its scope.
    Run(make_prewarm_callback(State()));
    // Four calls for each of the 30 rounds. It is an ASSERT because the loop below indexes up to
    // 119.
    ASSERT_EQ(effects.calls.size(), 120u);
    // As a signed number 0xFFFFFFFD is -3, every bit set but bit 1. The text is built with the
    // same conversions as the recorder's, so the two match to the last digit.
    const std::string update = "update " + std::to_string(1.0 / 30.0) + " mask " +
                               std::to_string(static_cast<std::int32_t>(0xFFFFFFFDu));
    for (std::size_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(effects.calls[4 * i], "refresh_view");
        EXPECT_EQ(effects.calls[4 * i + 1], "apply_lights");
        EXPECT_EQ(effects.calls[4 * i + 2], update);
        EXPECT_EQ(effects.calls[4 * i + 3], "end_view_frame");
    }
    EXPECT_EQ(effects.mask(), 7);
    // The battle's pre-warm list is stepped with the effects, thirty times.
    EXPECT_EQ(aura->steps, std::vector<double>(30, 1.0 / 30.0));
    EXPECT_TRUE(TheCockpit().held_requests.empty());
}

TEST_F(HudFigures, ThePrewarmPassStepsTheAurasBeforeEachEffectStep) {
    int auras = 0;
    run_prewarm_pass(effects, [&](double dt) {
        EXPECT_EQ(dt, 1.0 / 30.0);
        // auras counts the calls made so far and each finished round left four lines, so the calls
        // should find 0, 4, 8 and so on up to 116.
        EXPECT_EQ(effects.calls.size(), static_cast<std::size_t>(4 * auras));
        ++auras;
    });
    EXPECT_EQ(auras, 30);
}

TEST_F(HudFigures, ASatellitePlaysReversedOnlyWhenItsFirstDurationIsZero) {
    EXPECT_TRUE(satellite_reversed(0.0));
    // Negative zero compares equal to zero, so it also counts as a zero duration.
    EXPECT_TRUE(satellite_reversed(-0.0));
    EXPECT_FALSE(satellite_reversed(0.5));
}

TEST_F(HudFigures, ASatelliteOfAKnownRaceStandsWhereAndHowItWasAsked) {
    Actors({{50, 'S', 7}});
    // The set-up already has nodes in the core's list, so the test looks for one more and not for
    // a fixed number.
    const std::size_t owned = harness.core().owned_nodes.size();
    Run(make_satellite_callback(State(), 50, D3DXVECTOR3(1.0f, 2.0f, 3.0f), 1.5f, "WAIT", {}, 2.0,
                                0.5, 0.5));
    ASSERT_EQ(harness.core().owned_nodes.size(), owned + 1);
    // The new node is the last in the list. The cast gives null if it is of another type, and the
    // ASSERT stops the test before it is used.
    const auto fader = std::dynamic_pointer_cast<fader_t>(harness.core().owned_nodes.back());
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(fader->figure(), nullptr);
    const tavrin::puppet::implement_t& figure = fader->figure()->implement();
    EXPECT_EQ(figure.origin[0], 1.0f);
    EXPECT_EQ(figure.origin[1], 2.0f);
    EXPECT_EQ(figure.origin[2], 3.0f);
    ASSERT_NE(figure.holder, nullptr);
    EXPECT_EQ(figure.holder->facing, 1.5f);
    // The fader ends it at its total time.
    harness.steps(140, hud_testing::kStep);
    // The test's pointer keeps the fader alive, so its end shows as a missing owner and not as an
    // expired pointer.
    EXPECT_EQ(fader->owner(), nullptr);
}

TEST_F(HudFigures, ASatelliteOfAnUnknownRaceShowsNothing) {
    const std::size_t owned = harness.core().owned_nodes.size();
    Run(make_satellite_callback(State(), 51, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, "WAIT", {}, 1.0,
                                0.0, 0.0));
    // The list must not grow at all: an unknown race may not leave an empty fader behind.
    EXPECT_EQ(harness.core().owned_nodes.size(), owned);
}

}  // namespace hud_cb_figures
