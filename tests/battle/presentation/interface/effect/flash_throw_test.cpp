// The white screen flash's phases and the thrown objects' flights, on the
// kit's core stepped by hand, and the fixed-number spawns.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/effect/flash.h"
#include "battle/presentation/interface/effect/thrown.h"
#include "core/core.h"
#include "effects_fixture.h"
#include "widget/boxes.h"

namespace effects_testing {
namespace {

// Builds a throw request in which param1 carries the flight's duration in seconds and param2 its
// rise. The scale of 1 makes a flight's own swelling readable directly from scale(), and fields
// not named here keep the request's defaults.
tavrin::effect::EffectRequest Throw(D3DXVECTOR3 from, D3DXVECTOR3 to, float duration, float rise) {
    tavrin::effect::EffectRequest r;
    r.number = 65537;
    r.position[0] = from.x;
    r.position[1] = from.y;
    r.position[2] = from.z;
    r.target[0] = to.x;
    r.target[1] = to.y;
    r.target[2] = to.z;
    r.set_param1(duration);
    r.param2 = rise;
    r.scale[0] = 1.0f;
    return r;
}

class Flights : public EffectsFixture {
protected:
    effect_env_t Env() { return Port().env(); }
    // Compares addresses only. This is sound because each test also holds its own shared_ptr, so a
    // node the core has dropped is still alive and its address cannot be reused by another node.
    bool Owned(const tavrin::suicider::node_t* node) {
        for (const auto& owned : harness.core().owned_nodes)
            if (owned.get() == node)
                return true;
        return false;
    }
    // Running steps of `dt` handed to the node itself, as the core's
    // advancer container hands them.
    static void Steps(tavrin::advancer::node_t& node, int count, double dt = kStep,
                      bool running = true) {
        tavrin::advancer::state_t step;
        step.running = running;
        step.advancing = running;
        // A step that is not running still carries the frame time but a step time of 0, so a node
        // that counts step_time stands still while frames go on.
        step.step_time = running ? dt : 0.0;
        step.frame_time = dt;
        for (int i = 0; i < count; ++i)
            node.advance(step);
    }
};

TEST_F(Flights, InstantFlashWithoutFadeIsGoneOnTheFirstStep) {
    std::shared_ptr<white_t> flash =
        playScreenFlash(harness.core(), ScreenFlashSpeed::instant, 0.0);
    EXPECT_TRUE(Owned(flash.get()));
    EXPECT_EQ(flash->box()->priority(), 0x7FFFFFFC);
    Steps(*flash, 1);
    // With no fade to wait for, a single step goes through to the last phase, 4, and the core lets
    // go of the node. The local pointer keeps it readable for these checks.
    EXPECT_EQ(flash->phase(), 4);
    EXPECT_FALSE(Owned(flash.get()));
}

TEST_F(Flights, NormalFlashFadesInHoldsAndFadesOut) {
    std::shared_ptr<white_t> flash =
        playScreenFlash(harness.core(), ScreenFlashSpeed::normal, 0.25);
    // The first step only starts the fade-in: every switch of phase restarts
    // the elapsed time at 0.
    Steps(*flash, 1);
    EXPECT_EQ(flash->phase(), 1);
    EXPECT_EQ(flash->box()->opacity, 0.0);
    Steps(*flash, 6);
    // Six steps of 1/64 s are 0.09375 s, so the opacity is 0.09375 / 0.1 = 0.9375, still short of
    // full.
    EXPECT_DOUBLE_EQ(flash->box()->opacity, 6.0 * kStep / 0.1);
    // 0.1 s of fade-in is reached on the seventh step of 1/64 s.
    Steps(*flash, 1);
    // Seven steps make 0.109375 s. The excess over 0.1 s is not carried into the hold, because the
    // elapsed time restarts at 0, and so the hold needs seven whole steps as well.
    EXPECT_EQ(flash->phase(), 2);
    EXPECT_EQ(flash->box()->opacity, 1.0);
    // Hold 0.1 s: 7 more steps.
    Steps(*flash, 6);
    EXPECT_EQ(flash->phase(), 2);
    Steps(*flash, 1);
    EXPECT_EQ(flash->phase(), 3);
    // Half of the fade-out (8 of 16 steps): half opacity.
    Steps(*flash, 8);
    // The fade-out of 0.25 s is exactly 16 steps, and 1/64 has an exact binary form, so eight
    // steps give one half without accumulated rounding.
    EXPECT_DOUBLE_EQ(flash->box()->opacity, 0.5);
    EXPECT_TRUE(Owned(flash.get()));
    Steps(*flash, 8);
    EXPECT_EQ(flash->phase(), 4);
    EXPECT_EQ(flash->box()->opacity, 0.0);
    EXPECT_FALSE(Owned(flash.get()));
    // Time standing still moves nothing.
    std::shared_ptr<white_t> still = playScreenFlash(harness.core(), ScreenFlashSpeed::slow, 0.1);
    Steps(*still, 1, kStep, false);
    // A running first step would have moved the flash on to phase 1, as in the normal flash above.
    EXPECT_EQ(still->phase(), 0);
}

TEST_F(Flights, EffectRowFlashSpeedByTheFirstParameter) {
    // The cases pin a band around 0: -0.01 and 0.01 both count as normal, -0.02 falls below the
    // band and 0.02 above it. The exact limits between 0.01 and 0.02 are left open.
    EXPECT_EQ(flash_speed_of(-0.02f), ScreenFlashSpeed::slow);
    EXPECT_EQ(flash_speed_of(-0.01f), ScreenFlashSpeed::normal);
    EXPECT_EQ(flash_speed_of(0.01f), ScreenFlashSpeed::normal);
    EXPECT_EQ(flash_speed_of(0.02f), ScreenFlashSpeed::instant);
}

TEST_F(Flights, ThrowWithoutDurationLandsInOneStep) {
    // NaN is tried beside zero and a negative value because every ordered comparison with NaN is
    // false, so a plain test for duration <= 0 would let it through.
    for (const float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto item = make_thrown_item(Env(), Throw({0, 0, 0}, {10, 2, 0}, duration, 3.0f),
                                     kThrownItemAppearance);
        ASSERT_NE(item, nullptr);
        // For float, min() is the smallest positive normal value, not the most negative one. The
        // duration therefore stays above zero as a divisor, yet any real step already exceeds it
        // and completes the flight.
        EXPECT_EQ(item->flight().duration, std::numeric_limits<float>::min());
        Steps(*item, 1);
        EXPECT_EQ(item->position(), D3DXVECTOR3(10, 2, 0)) << duration;
        EXPECT_FALSE(Owned(item.get()));
    }
}

TEST_F(Flights, EqualHeightsRiseByTheSecondParameterAndTheItemSwells) {
    // 0.5 s: half-way after 16 steps of 1/64 s.
    auto item =
        make_thrown_item(Env(), Throw({0, 4, 0}, {8, 4, 0}, 0.5f, 3.0f), kThrownItemAppearance);
    Steps(*item, 16, kStep);
    EXPECT_FLOAT_EQ(item->t(), 0.5f);
    // The rise is added to the common height at the middle of the flight: 4 + 3 = 7. The scale
    // there is a quarter above the requested 1.
    EXPECT_NEAR(item->position().y, 7.0f, 1e-5f);
    EXPECT_NEAR(item->position().x, 4.0f, 1e-5f);
    EXPECT_NEAR(item->scale(), 1.25f, 1e-5f);
    Steps(*item, 16, kStep);
    // Compared exactly, since the last step must put the item on the target itself and not on a
    // rounded point near it.
    EXPECT_EQ(item->position(), D3DXVECTOR3(8, 4, 0));
    EXPECT_FALSE(Owned(item.get()));
    auto ball =
        make_thrown_puppet(Env(), Throw({0, 0, 0}, {0, 2, 4}, 0.5f, 1.0f), 'M', kThrownBallPath);
    Steps(*ball, 16, kStep);
    // Mid-height 1 plus 1.
    EXPECT_NEAR(ball->position().y, 2.0f, 1e-5f);
}

TEST_F(Flights, ReturningWeaponTakesTwoAndAHalfTimesTheDuration) {
    auto weapon = make_thrown_temari(Env(), Throw({0, 0, 0}, {4, 0, 0}, 0.25f, 2.0f), 0, 0);
    // Out in 16 steps, on the straight line.
    Steps(*weapon, 8, kStep);
    EXPECT_TRUE(weapon->outbound());
    // Eight of the 16 outward steps reach x = 2. The height stays 0 although the request asks for
    // a rise of 2, because the rise is used on the way back only.
    EXPECT_EQ(weapon->position(), D3DXVECTOR3(2, 0, 0));
    Steps(*weapon, 8, kStep);
    EXPECT_FALSE(weapon->outbound());
    // The way back takes 1.5 times the way out: 0.25 * 1.5 = 0.375 s, or 24 steps. Both together
    // make 0.625 s, which is 2.5 times the requested duration.
    EXPECT_DOUBLE_EQ(weapon->duration(), 0.375);
    // Half-way back (12 of 24 steps): over the middle, 2 up.
    Steps(*weapon, 12, kStep);
    EXPECT_NEAR(weapon->position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(weapon->position().y, 2.0f, 1e-5f);
    Steps(*weapon, 11, kStep);
    // This is step 23 of the 24 back, so the weapon must still be owned; the next one returns it
    // to its starting point and releases it.
    EXPECT_TRUE(Owned(weapon.get()));
    Steps(*weapon, 1);
    EXPECT_EQ(weapon->position(), D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(Owned(weapon.get()));
}

TEST_F(Flights, ReturningWeaponScaleByTheThrowersFlagBytes) {
    // The two cells hold different values, so each result shows which cell was read: 2.0 comes
    // from 117, 3.0 from 118, and 1.0 means neither applied.
    cells = {{117, 2.0}, {118, 3.0}};
    EXPECT_EQ(temari_scale_factor(Env(), 0x4, 0x4), 2.0);
    EXPECT_EQ(temari_scale_factor(Env(), 0x1, 0x8), 3.0);
    EXPECT_EQ(temari_scale_factor(Env(), 0x1, 0x1), 1.0);
}

class FixedSpawns : public EffectsFixture {};

TEST_F(FixedSpawns, SignedSpawnsPickTheirNumberAndCarryTheMagnitude) {
    struct case_t {
        double value;
        // Chooses the number where the value has no sign to go by, that is for 0 and NaN: false
        // gives 708, true gives 709.
        bool zero;
        std::int32_t number;
        std::int32_t param1;
    };
    // The magnitude is cut, not rounded (-3.7 gives 3), NaN gives 0, and 1e12 stops at the largest
    // 32-bit integer. Converting NaN or 1e12 straight to an integer would be undefined in C++.
    for (const case_t& c :
         {case_t{3.0, false, 708, 3}, case_t{-3.7, false, 709, 3}, case_t{0.0, false, 708, 0},
          case_t{0.0, true, 709, 0}, case_t{std::nan(""), true, 709, 0},
          case_t{1e12, false, 708, 2147483647}}) {
        // The runtime is shared by all cases of the loop, so the list is emptied for the count of
        // one to hold.
        runtime.spawned.clear();
        Run(Port().signed_spawn(D3DXVECTOR3(1, 2, 3), c.value, c.zero));
        ASSERT_EQ(runtime.spawned.size(), 1u) << c.value;
        const tavrin::effect::EffectRequest& r = runtime.spawned[0].request;
        EXPECT_EQ(r.number, c.number) << c.value;
        EXPECT_EQ(r.param1_int(), c.param1) << c.value;
        EXPECT_EQ(r.param2, 0.0f);
        EXPECT_EQ(r.scale[0], 1.0f);
        EXPECT_EQ(r.rotation[0], 0.0f);
        EXPECT_EQ(runtime.spawned[0].nested, 1);
    }
}

TEST_F(FixedSpawns, PlainAndSoundedMarks) {
    Run(Port().spawn704(D3DXVECTOR3(1, 2, 3)));
    Run(Port().spawn705(D3DXVECTOR3(1, 2, 3), false));
    Run(Port().spawn705(D3DXVECTOR3(1, 2, 3), true));
    // Only the call with true adds a sound, and it comes after its spawn.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"spawn 704", "spawn 705", "spawn 705",
                                                 "sound se076 1.000000"}));
    // The group counter is back at 0 once the spawns are done.
    EXPECT_EQ(runtime.spawn_group2(), 0);
}

}  // namespace
}  // namespace effects_testing
