// The red and blue thrust hits: the tip cones' mark, the shells and spikes
// of a step, the end, a cone that cannot be built, the colour sets, and
// the spawns that place them.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/catalogue/upper/upper_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_thrust_hit_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
constexpr float kAlongZ[3] = {0.0f, 0.0f, 1.0f};

class ThrustHit : public upper_testing::upper_test {
protected:
    // The tip cones (scale (0, 3, 0)), trail shells (scale (0, 2, 0)) and
    // spikes ("effect01") registered now.
    std::size_t tips() const { return count_scale(3.0f); }
    std::size_t shells() const { return count_scale(2.0f); }
    std::size_t spikes() const { return models_of("effect01").size(); }

    std::size_t count_scale(float y) const {
        std::size_t n = 0;
        for (CEffectModel* m : models_of("effect06"))
            n += m->base.scale[1] == y ? 1 : 0;
        return n;
    }
};

// The tip cones come once, in the step whose time first reaches 0.005 s.
TEST_F(ThrustHit, TipConesOnceInTheFirstStepPastTheMark) {
    auto* const hit = new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 1.0f, false);
    step(0.0);
    step(0.004);
    EXPECT_EQ(tips(), 0u);
    step(0.002);
    EXPECT_EQ(tips(), 2u);
    step(0.002);
    EXPECT_EQ(tips(), 2u);
    // Back 2.25 along the thrust, turning either way, each by its own
    // random angle within a quarter turn.
    const std::vector<CEffectModel*> cones = models_of("effect06");
    ASSERT_EQ(cones.size(), 2u);
    EXPECT_FLOAT_EQ(cones[0]->base.position[2], 3.0f - 2.25f);
    EXPECT_GE(cones[0]->angle_track.first[0], 0.0f);
    EXPECT_LE(cones[1]->angle_track.first[0], 0.0f);
    EXPECT_LT(cones[0]->angle_track.first[0], 0.7853982f);
    EXPECT_GT(cones[1]->angle_track.first[0], -0.7853982f);
    EXPECT_EQ(cones[0]->turn_to_axis, 1);
    EXPECT_EQ(cones[0]->axis[2], 1.0f);
    EXPECT_TRUE(alive(hit));
}

// One 0.2 s step makes the two tip cones, four shells and five spikes (one
// more than four: the count is looked at once per step); no spike later.
TEST_F(ThrustHit, OneLongStepMakesEveryPieceDueAndNoSpikeLater) {
    auto* const hit = new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 1.0f, false);
    step(0.0);
    step(0.2);
    EXPECT_EQ(tips(), 2u);
    EXPECT_EQ(shells(), 4u);
    EXPECT_EQ(spikes(), 5u);
    EXPECT_EQ(hit->spikeCount, 5);
    EXPECT_EQ(fresh("circle_11").size(), 5u);
    step(0.1);
    EXPECT_EQ(hit->spikeCount, 5);
    EXPECT_TRUE(fresh("circle_11").empty());
}

// The shells of a step sit at 3 h g along the thrust and narrow to
// sqrt(1 - g) × 2 h, g = t / 0.35.
TEST_F(ThrustHit, ShellsReachFurtherAndNarrowAsTheThrustGoesOn) {
    new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 2.0f, true);
    step(0.0);
    step(0.175);
    const float g = 0.5f;
    for (CEffectModel* m : models_of("effect06")) {
        if (m->base.scale[1] != 2.0f)
            continue;
        EXPECT_FLOAT_EQ(m->base.position[2], 3.0f + 3.0f * 2.0f * g);
        EXPECT_FLOAT_EQ(m->scale_track.first[0], std::sqrt(1.0f - g) * 4.0f);
        EXPECT_EQ(m->lifetime, 0.225);
        EXPECT_EQ(m->base.first_colour >> 24, 150u);
        EXPECT_EQ(m->base.last_colour >> 24, 100u);
    }
}

// Alive while the time is below 0.35.
TEST_F(ThrustHit, EndsAtTheThrustsLife) {
    auto* const hit = new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 1.0f, false);
    step(0.0);
    for (int i = 0; i < 34; ++i)
        step(0.01);
    EXPECT_TRUE(alive(hit));
    step(0.01);
    step(0.01);
    EXPECT_FALSE(alive(hit));
}

// Without a device no cone can be built: the step that reaches the tip
// mark ends the hit at once.
TEST_F(ThrustHit, AConeThatCannotBeBuiltEndsTheStep) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    auto* const hit = new efEffect::CHitThrust3(bare, kAt, kAlongZ, 1.0f, false);
    UpdateAllEffects(bare, 0.0);
    UpdateAllEffects(bare, 0.004);
    EXPECT_TRUE(IsEffectRegistered(bare, hit));
    UpdateAllEffects(bare, 0.004);
    EXPECT_FALSE(IsEffectRegistered(bare, hit));
    EXPECT_EQ(live(bare), 0);
    ClearAllEffects(bare);
}

// The red and blue sets: the record colours of the cones, the shells'
// records and the spike rings' colour.
TEST_F(ThrustHit, TheColourSetsFollowTheBlueFlag) {
    struct row_t {
        bool blue;
        std::uint32_t cone;
        std::uint32_t shell;
        std::uint32_t ring;
    };
    for (const row_t& row : {row_t{false, 0xFFFF6446u, 0x00C86432u, 0x64C89664u},
                             row_t{true, 0xFF87CDEBu, 0x006464C8u, 0x646464C8u}}) {
        new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 1.0f, row.blue);
        step(0.0);
        step(0.05);
        for (CEffectModel* m : models_of("effect06")) {
            const std::uint32_t rgb = m->base.first_colour & 0x00FFFFFFu;
            EXPECT_EQ(rgb, (m->base.scale[1] == 2.0f ? row.shell : row.cone) & 0x00FFFFFFu)
                << row.blue;
        }
        const std::vector<CBillboard*> rings = keyed("circle_11");
        ASSERT_EQ(rings.size(), 1u) << row.blue;
        EXPECT_EQ(rings[0]->base.colour, row.ring) << row.blue;
        EXPECT_EQ(rings[0]->lifetime, static_cast<double>(0.4f));
        ClearAllEffects(runtime);
    }
}

// A zero direction (a request's zero rotation) leaves the cones upright
// and the rings flat, with no NaN anywhere.
TEST_F(ThrustHit, AZeroDirectionLeavesConesUprightAndRingsFlat) {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    new efEffect::CHitThrust3(runtime, kAt, none, 1.0f, true);
    step(0.0);
    step(0.05);
    for (CEffectModel* m : models())
        EXPECT_EQ(m->turn_to_axis, 0);
    for (CBillboard* b : fresh("circle_11")) {
        auto* const ring = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->axis[1], 1.0f);
        EXPECT_TRUE(finite(ring->base));
    }
}

// The five textures are held while the hit lives.
TEST_F(ThrustHit, HoldsItsFiveTextures) {
    auto* const hit = new efEffect::CHitThrust3(runtime, kAt, kAlongZ, 1.0f, false);
    EXPECT_EQ(hit->resources.textures.size(), 5u);
}

// SpawnThrust with delay d: the thrust starts d late, its sounds with it.
TEST_F(ThrustHit, SpawnThrustDelaysTheThrustAndItsSounds) {
    SpawnThrust(runtime, kAt, 2.0f, 0.3, kAlongZ);
    const std::vector<efEffect::CHitThrust3*> made = effects_of<efEffect::CHitThrust3>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->time, -0.3);
    EXPECT_EQ(made[0]->size, 1.0f);
    EXPECT_FALSE(made[0]->blue);
    step(0.0);
    step(0.29);
    EXPECT_EQ(heard(u"ef704"), 0);
    step(0.02);
    EXPECT_EQ(heard(u"ef704"), 1);
    EXPECT_EQ(heard(u"ef044"), 1);
}

// An angle of 0 thrusts along +z; π/2 along +x.
TEST_F(ThrustHit, AnAngleTurnsTheThrustAboutTheVertical) {
    SpawnThrustAtAngle(runtime, kAt, 1.0f, 0.0f);
    SpawnThrustAtAngle(runtime, kAt, 1.0f, 1.5707964f);
    const std::vector<efEffect::CHitThrust3*> made = effects_of<efEffect::CHitThrust3>();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->direction[0], 0.0f);
    EXPECT_EQ(made[0]->direction[1], 0.0f);
    EXPECT_EQ(made[0]->direction[2], 1.0f);
    EXPECT_FLOAT_EQ(made[1]->direction[0], 1.0f);
    EXPECT_EQ(made[0]->time, 0.0);
}

// The blue thrust: three glows along the direction (the second 0.08 s
// late), 24 streaks, a blue hit of half the size, four sounds.
TEST_F(ThrustHit, SpawnThrustBlueMakesGlowsStreaksAndABlueHit) {
    SpawnThrustBlue(runtime, kAt, 2.0f, kAlongZ);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->time, 0.0);
    EXPECT_EQ(rings[1]->time, -0.08);
    EXPECT_EQ(rings[0]->base.colour, 0x646464C8u);
    EXPECT_EQ(dynamic_cast<CPrimitive*>(rings[0])->axis[2], 1.0f);
    EXPECT_EQ(keyed("circle_04").size(), 1u);
    EXPECT_EQ(keyed("spark_ball").size(), 24u);
    const std::vector<efEffect::CHitThrust3*> made = effects_of<efEffect::CHitThrust3>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->blue);
    EXPECT_EQ(made[0]->size, 1.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef704", u"ef933", u"ef061", u"ef806"}));
}

// The volted thrust hands the lightning scale 0.3 s and param1 2 s at the
// angle, then thrusts blue along it.
TEST_F(ThrustHit, TheVoltedThrustsRequest) {
    const EffectRequest request = ThrustVoltRequest(kAt, 2.0f, 0.25f);
    EXPECT_EQ(request.number, 0);
    EXPECT_EQ(request.time, 0.0);
    EXPECT_EQ(request.position[2], 3.0f);
    EXPECT_EQ(request.target[0], 0.0f);
    EXPECT_EQ(request.rotation[0], 0.25f);
    EXPECT_FLOAT_EQ(request.scale[0], 0.6f);
    EXPECT_FLOAT_EQ(request.param1(), 4.0f);
    EXPECT_EQ(request.param2, 0.0f);
    EXPECT_EQ(request.variant, 0);

    SpawnThrustBlueVolt(runtime, kAt, 2.0f, 0.25f);
    EXPECT_EQ(effects_of<efEffect::CLightningVolt>().size(), 1u);
    const std::vector<efEffect::CHitThrust3*> made = effects_of<efEffect::CHitThrust3>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->blue);
    EXPECT_FLOAT_EQ(made[0]->direction[0], std::sin(0.25f));
}

}  // namespace effect_thrust_hit_test
