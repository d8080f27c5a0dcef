// The thrust hits: the first cones behind the point along the direction as
// passed, the wide cones, the rings and their counter, the end, a refused
// cylinder, and the poison streaks and ice shards of the requests.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/blows_fixture.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace effect_thrust_test {

class EffectThrust : public blows_testing::blows_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The thrust's cones and tubes by their shape: first cones (16
    // segments, "effect06"), wide cones (20 segments) and tubes
    // ("effect01").
    std::vector<CEffectModel*> with_segments(const std::string& key, std::uint32_t n) const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models_of(key)) {
            if (m->model.segments == n)
                out.push_back(m);
        }
        return out;
    }
    // The tubes still registered.
    std::size_t thrust_rings_left() const { return models_of("effect01").size(); }
    std::vector<CPrimitive*> rings() const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : keyed("circle_11")) {
            if (auto* p = dynamic_cast<CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }
};

}  // namespace effect_thrust_test

using namespace effect_thrust_test;

// A direction of length 2: the two first cones stand 2.25 D = 4.5 units
// behind the point, turned onto D, in the update passing 0.005 s; the
// thrust preloads its textures and plays two sounds.
TEST_F(EffectThrust, TheFirstConesStandBehindThePointAlongTheDirectionAsPassed) {
    const float d[3] = {0.0f, 0.0f, 2.0f};
    auto* thrust = new efEffect::CHitThrust2(runtime, kAt, d, 0, 1.5f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef704", u"ef933"}));
    EXPECT_EQ(thrust->resources.textures.size(), 5u);
    step(0.0);
    step(0.004);
    EXPECT_TRUE(with_segments("effect06", 16).empty());
    step(0.004);
    const std::vector<CEffectModel*> first = with_segments("effect06", 16);
    ASSERT_EQ(first.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CEffectModel& c = *first[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(c.base.position[2], kAt[2] - 4.5f);
        EXPECT_FLOAT_EQ(c.axis[2], 2.0f);
        EXPECT_EQ(c.turn_to_axis, 1);
        EXPECT_EQ(c.base.first_colour, 0x64FF6446u);
        EXPECT_EQ(c.base.last_colour, 0x64FF6446u);
        EXPECT_FLOAT_EQ(c.scale_track.first[0], 3.0f);
        const float turn = c.angle_track.first[0];
        EXPECT_EQ(turn >= 0.0f, i == 0);
        EXPECT_LE(std::fabs(turn), 0.7853982f);
    }
    step(0.004);
    EXPECT_EQ(with_segments("effect06", 16).size(), 2u);
}

// At a steady rate: the wide cones every 0.045 s, climbing 3 s g D with
// g = t / 0.35 and narrowing; four rings with their primitives 0.035 s
// apart; the end at 0.35 s.
TEST_F(EffectThrust, ASteadyThrustMakesFourRingsAndEndsAtItsLife) {
    const float d[3] = {1.0f, 0.0f, 0.0f};
    auto* thrust = new efEffect::CHitThrust2(runtime, kAt, d, 1, 2.0f);
    step(0.0);
    for (int i = 0; i < 30; ++i)
        step(0.005);
    // At 0.15 s: the rings of 0.035, 0.07, 0.105 and 0.14 s, no more.
    EXPECT_EQ(thrust->rings, 4);
    const std::vector<CEffectModel*> tubes = models_of("effect01");
    EXPECT_EQ(tubes.size(), 4u);
    for (CEffectModel* t : tubes) {
        EXPECT_EQ(t->base.first_colour, 0x3287CDEBu);
        EXPECT_EQ(t->base.last_colour, 0x6487CDEBu);
        EXPECT_FLOAT_EQ(t->scale_track.first[1], 12.0f);
    }
    const std::vector<CPrimitive*> primitives = rings();
    ASSERT_EQ(primitives.size(), 4u);
    for (CPrimitive* p : primitives) {
        EXPECT_EQ(p->base.colour, 0x646464C8u);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 1);
        EXPECT_FLOAT_EQ(p->axis[0], 1.0f);
    }
    // The wide cones that still live (0.225 s each).
    for (CEffectModel* c : with_segments("effect06", 20)) {
        const float reach = c->base.position[0] - kAt[0];
        EXPECT_GE(reach, 0.0f);
        EXPECT_LE(reach, 6.0f + 1e-4f);
        EXPECT_EQ(c->base.first_colour, 0x966464C8u);
    }
    double t = 0.15;
    while (alive(thrust)) {
        step(0.005);
        t += 0.005;
    }
    EXPECT_NEAR(t, 0.35, 0.0051);
    EXPECT_EQ(thrust_rings_left(), 0u);
}

// One long frame over several 0.035 s steps makes all their rings (five
// for 0.2 s, more than four in all); the counter stops the next frame's.
TEST_F(EffectThrust, ALongFrameMakesTheRingsOfAllItsSteps) {
    const float d[3] = {0.0f, 1.0f, 0.0f};
    auto* thrust = new efEffect::CHitThrust2(runtime, kAt, d, 0, 1.0f);
    step(0.0);
    step(0.2);
    EXPECT_EQ(models_of("effect01").size(), 5u);
    EXPECT_EQ(rings().size(), 5u);
    EXPECT_EQ(thrust->rings, 5);
    EXPECT_EQ(with_segments("effect06", 16).size(), 2u);
    EXPECT_EQ(with_segments("effect06", 20).size(), 4u);
    step(0.1);
    EXPECT_EQ(thrust->rings, 5);
    EXPECT_EQ(rings().size(), 5u);
    EXPECT_TRUE(alive(thrust));
    step(0.1);
    EXPECT_FALSE(alive(thrust));
}

// A cone whose cylinder cannot be built is deleted and ends the thrust at
// once.
TEST_F(EffectThrust, ARefusedCylinderEndsTheThrust) {
    const float d[3] = {0.0f, 0.0f, 1.0f};
    auto* thrust = new efEffect::CHitThrust2(runtime, kAt, d, 0, 1.0f);
    step(0.0);
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(0.01);
    EXPECT_FALSE(alive(thrust));
    EXPECT_TRUE(models().empty());
    recorder_.ClearFailures();
}

// A zero direction (an angle of 0 handed on as (0, 0, 0)) keeps the cones
// and rings upright at the point, with nothing but finite values.
TEST_F(EffectThrust, AZeroDirectionKeepsTheConesUpright) {
    const float d[3] = {0.0f, 0.0f, 0.0f};
    auto* thrust = new efEffect::CHitThrust2(runtime, kAt, d, 0, 1.0f);
    run_out(thrust, 0.01);
    ASSERT_FALSE(models().empty());
    for (CEffectModel* m : models()) {
        EXPECT_EQ(m->turn_to_axis, 0);
        EXPECT_FLOAT_EQ(m->axis[1], 1.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(m->position[k]));
    }
    for (CPrimitive* p : rings()) {
        EXPECT_EQ(p->mode, 0);
        EXPECT_EQ(p->face_camera, 0);
    }
}

// The poison streaks: 24 white streaks at the position, up to 0.2 s late,
// "ef061" and "sb006". The ice thrust: twelve shards, two sounds, the
// streaks and a blue thrust of half the scale along (angle, 0, 0).
TEST_F(EffectThrust, PoisonStreaksAndIceShardsComeFromTheRequest) {
    EffectRequest request;
    request.number = 138;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kAt[i];
    request.rotation[0] = 0.75f;
    request.scale[0] = 4.0f;
    SpawnPoisonStreaks(runtime, request);
    const std::vector<CBillboard*> streaks = fresh("spark_ball");
    ASSERT_EQ(streaks.size(), 24u);
    for (CBillboard* s : streaks) {
        EXPECT_EQ(s->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        EXPECT_LE(s->time, 0.0);
        EXPECT_GE(s->time, -0.2);
        EXPECT_GE(s->size_track.first[1], 1.6f * 1.5f * 0.35f * 4.0f - 1e-4f);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef061", u"sb006"}));
    ClearAllEffects(runtime);
    sounds.clear();
    efEffect::CHitThrust2* thrust = SpawnIceThrust(runtime, request);
    ASSERT_NE(thrust, nullptr);
    EXPECT_EQ(thrust->blue, 1);
    EXPECT_FLOAT_EQ(thrust->size, 2.0f);
    EXPECT_FLOAT_EQ(thrust->direction[0], 0.75f);
    EXPECT_EQ(thrust->direction[1], 0.0f);
    const std::vector<CBillboard*> shards = keyed("ice_01");
    ASSERT_EQ(shards.size(), 12u);
    for (CBillboard* s : shards) {
        EXPECT_EQ(s->base.colour, 0xC86464C8u);
        const float dx = s->position_track.first[0] - kAt[0];
        const float dy = s->position_track.first[1] - kAt[1];
        const float reach = std::sqrt(dx * dx + dy * dy);
        EXPECT_GE(reach, 0.8f * 4.0f - 1e-4f);
        EXPECT_LE(reach, 1.2f * 4.0f + 1e-4f);
    }
    EXPECT_EQ(fresh("spark_ball").size(), 24u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef703", u"ef095", u"ef061", u"sb006", u"ef704",
                                                   u"ef933"}));
}

// The marker: its billboard (half size 1.4 s by 1.2 s, pivot -0.6 a, never
// registered) ages by the masked dt, so outside the run mask it waits; the
// effect lives while the billboard does, and its rectangle is the
// billboard's.
TEST_F(EffectThrust, AMaskedFlareBurstDoesNotAge) {
    auto* flare = new efEffect::CFlareBurst(runtime, kAt, 0.6, -0.1, 1.0f, 2.0f);
    ASSERT_NE(flare->holder, nullptr);
    EXPECT_FLOAT_EQ(flare->holder->base.size[0], 2.8f);
    EXPECT_FLOAT_EQ(flare->holder->base.size[1], 2.4f);
    EXPECT_FLOAT_EQ(flare->holder->base.pivot[0], -0.6f);
    EXPECT_EQ(flare->holder->slot, -1);
    EXPECT_EQ(flare->holder->texture_object(), nullptr);
    EXPECT_EQ(flare->category, 16);
    step(0.0);
    step(0.05);
    EXPECT_NEAR(flare->holder->time, -0.05, 1e-12);
    const std::uint32_t saved = runtime.run_mask;
    runtime.run_mask = ~flare->updateMask;
    for (int i = 0; i < 20; ++i)
        step(0.1);
    EXPECT_NEAR(flare->holder->time, -0.05, 1e-12);
    EXPECT_TRUE(alive(flare));
    runtime.run_mask = saved;
    std::vector<screen_rect_t> rects;
    flare->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    float r[4];
    flare->holder->GetScreenRect(r);
    EXPECT_EQ(rects[0].left, r[0]);
    EXPECT_EQ(rects[0].bottom, r[3]);
    double t = 0.05;
    while (alive(flare) && t < 5.0) {
        step(0.01);
        t += 0.01;
    }
    EXPECT_NEAR(t, 0.7, 0.011);
}
