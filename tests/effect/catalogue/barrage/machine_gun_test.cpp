// The machine gun's shot: the tracer's rectangle, the masked and finished
// steps, and number 209 through the factory (handed back inactive and
// owned; a dropped shot goes with its tracer while the bullet flies on).

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/barrage/barrage_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace machine_gun_test {

class MachineGun : public barrage_testing::barrage_test {
protected:
    // A shot at (4, 2, 6) of half length 3 and half height 0.5 whose tracer
    // has grown half way (half size (1.5, 0.5)).
    efEffect::CMachineGun& half_grown(float direction) {
        gun_ =
            std::make_unique<efEffect::CMachineGun>(runtime, kP, 3.0f, 0.25, 0.0, direction, 0.5f);
        at(*gun_->tracer, 0.125);
        return *gun_;
    }

    // The bullets: "ball_03" billboards of half size (w, w / 4).
    std::vector<CBillboard*> bullets(float w) const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : keyed("ball_03")) {
            if (b->base.size[0] == w && b->base.size[1] == w / 4.0f)
                out.push_back(b);
        }
        return out;
    }

    std::unique_ptr<efEffect::CMachineGun> gun_;
};

struct rect_case_t {
    float direction;
    float left;
    float right;
};

}  // namespace machine_gun_test

using namespace machine_gun_test;

// The streak runs from x to x + 3 (direction +1), from x - 3 to x (-1) or
// about x (0); the hook keeps the gun's half, and 60 % of the height.
TEST_F(MachineGun, RectangleHookKeepsTheGunsHalfAndSixtyPercentOfTheHeight) {
    const rect_case_t cases[] = {
        {1.0f, 4.0f, 5.5f},
        {0.0f, 2.5f, 4.0f},
        {-1.0f, 2.5f, 4.0f},
        {-0.25f, 3.625f, 5.125f},
    };
    for (const rect_case_t& c : cases) {
        efEffect::CMachineGun& gun = half_grown(c.direction);
        float full[4];
        gun.tracer->GetScreenRect(full);
        std::vector<screen_rect_t> rects;
        gun.CollectScreenRects(rects);
        ASSERT_EQ(rects.size(), 1u) << c.direction;
        EXPECT_FLOAT_EQ(rects[0].left, c.left) << c.direction;
        EXPECT_FLOAT_EQ(rects[0].right, c.right) << c.direction;
        if (c.direction < 0.0f) {
            EXPECT_EQ(rects[0].right, full[2]) << "the right half";
        } else {
            EXPECT_EQ(rects[0].left, full[0]) << "the left half";
        }
        EXPECT_FLOAT_EQ(rects[0].top, 2.3f) << c.direction;
        EXPECT_FLOAT_EQ(rects[0].bottom, 1.7f) << c.direction;
    }
}

TEST_F(MachineGun, RectangleHookAppendsToAGrowingList) {
    efEffect::CMachineGun& gun = half_grown(1.0f);
    std::vector<screen_rect_t> rects(3, screen_rect_t{9.0f, 9.0f, 9.0f, 9.0f});
    gun.CollectScreenRects(rects);
    gun.CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[2].left, 9.0f);
    EXPECT_FLOAT_EQ(rects[3].left, 4.0f);
    EXPECT_FLOAT_EQ(rects[4].right, 5.5f);
}

TEST_F(MachineGun, WithoutATracerNothingIsAppendedAndTheUpdateEnds) {
    efEffect::CMachineGun& gun = half_grown(1.0f);
    gun.tracer.reset();
    std::vector<screen_rect_t> rects;
    gun.CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    EXPECT_FALSE(gun.Update(0.1));
}

// The tracer ages by the step only while the shot's update groups run.
TEST_F(MachineGun, AGroupOutsideTheRunMaskDoesNotAgeTheTracer) {
    efEffect::CMachineGun& gun = half_grown(1.0f);
    gun.tracer->time = 0.0;
    runtime.run_mask = 2;
    EXPECT_TRUE(gun.Update(0.1));
    EXPECT_EQ(gun.tracer->time, 0.0);
    runtime.run_mask = 0xFFFFFFFFu;
    EXPECT_TRUE(gun.Update(0.1));
    EXPECT_EQ(gun.tracer->time, 0.1);
    EXPECT_EQ(gun.time, 0.0) << "its own time is the stepper's";
}

TEST_F(MachineGun, ATimeAtOrPastTheLifetimeEndsWithoutSteppingTheTracer) {
    for (const double t : {0.25, 1.0}) {
        efEffect::CMachineGun& gun = half_grown(1.0f);
        gun.tracer->time = 0.0;
        gun.time = t;
        EXPECT_FALSE(gun.Update(0.1)) << t;
        EXPECT_EQ(gun.tracer->time, 0.0) << t;
    }
}

// Flashes, motes and glow at the point; the shot of param1's length along
// the angle's sign from the request's time, its bullet flying that far.
TEST_F(MachineGun, NumberTwoHundredNineHandsBackTheInactiveShot) {
    EXPECT_TRUE(ReturnsInactive(209));
    EffectRequest request = request_of(209, 2.0f);
    request.rotation[0] = -1.0f;
    request.set_param1(6.0f);
    request.time = -0.1;
    EffectHandle handle = SpawnEffect(runtime, request);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.owned());
    auto* const gun = dynamic_cast<efEffect::CMachineGun*>(handle.get());
    ASSERT_NE(gun, nullptr);
    EXPECT_FALSE(alive(gun));
    EXPECT_EQ(gun->flags, 0u);
    EXPECT_EQ(gun->category, 5);
    EXPECT_EQ(gun->time, -0.1);
    EXPECT_EQ(gun->lifetime, 0.25);
    EXPECT_EQ(gun->direction, -1.0f);

    const CBillboard& tracer = *gun->tracer;
    EXPECT_EQ(tracer.texture_object(), nullptr);
    EXPECT_EQ(tracer.slot, -1);
    EXPECT_EQ(tracer.lifetime, 0.25);
    EXPECT_EQ(tracer.base.size[0], 0.0f);
    EXPECT_EQ(tracer.base.size[1], 0.5f);
    EXPECT_EQ(tracer.base.pivot[0], 1.0f);
    EXPECT_EQ(tracer.base.colour, 0xC8FFFFFFu);
    EXPECT_EQ(tracer.size_track.function, TrackLerp2);
    EXPECT_EQ(tracer.size_track.first[0], 6.0f);
    EXPECT_EQ(tracer.size_track.first[1], 0.5f);

    const std::vector<CBillboard*> bullet = bullets(0.5f);
    ASSERT_EQ(bullet.size(), 1u);
    EXPECT_EQ(bullet[0]->base.colour, 0xC8C86432u);
    EXPECT_EQ(bullet[0]->position_track.function, TrackLerp3);
    EXPECT_EQ(bullet[0]->position_track.first[0], 4.0f - 6.0f);
    EXPECT_EQ(bullet[0]->position_track.first[2], 6.0f);
    EXPECT_EQ(bullet[0]->alpha_track.first[0], 0.1f);
    EXPECT_EQ(bullet[0]->alpha_track.second[0], 0.9f);
    EXPECT_EQ(bullet[0]->depth_test, 0);

    for (const char* key : {"hit1", "shine_00"}) {
        const std::vector<CBillboard*> flash = keyed(key);
        ASSERT_EQ(flash.size(), 1u) << key;
        EXPECT_EQ(flash[0]->base.colour, 0xFFFF5032u);
        EXPECT_EQ(flash[0]->lifetime, 0.25);
        EXPECT_EQ(flash[0]->size_track.first[0], 2.0f);
        EXPECT_EQ(flash[0]->alpha_track.first[0], 0.2f);
        EXPECT_EQ(flash[0]->alpha_track.second[0], 0.65f);
        EXPECT_EQ(flash[0]->depth_test, 0);
    }
    const std::vector<CBillboard*> glow = keyed("ball_02");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0]->base.size[0], 6.0f);
    EXPECT_EQ(glow[0]->base.colour, 0x46C85032u);
    EXPECT_EQ(glow[0]->size_track.function, TrackDefault);
    // Two flashes, five motes, the glow and the bullet.
    EXPECT_EQ(billboards(5).size(), 9u);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"ef044"});
}

// Dropped, the shot and its tracer are deleted (the leak check sees them);
// the bullet lives out its 0.25 s.
TEST_F(MachineGun, ADroppedShotGoesAndItsBulletFliesOn) {
    { EffectHandle dropped = SpawnEffect(runtime, request_of(209, 2.0f)); }
    EXPECT_TRUE(effects_of<efEffect::CMachineGun>().empty());
    ASSERT_EQ(bullets(0.5f).size(), 1u);
    double t = 0.0;
    step(0.0);
    for (int i = 0; i < 40 && !bullets(0.5f).empty(); ++i) {
        step(1.0 / 64.0);
        t += 1.0 / 64.0;
    }
    EXPECT_GE(t, 0.25);
    EXPECT_LE(t, 0.25 + 1.0 / 64.0);
}

// Activated, the registry steps it until its time reaches the lifetime.
TEST_F(MachineGun, AnActivatedShotRunsOutWithItsLifetime) {
    EffectHandle handle = SpawnEffect(runtime, request_of(209, 2.0f));
    CEffect* const gun = handle.Activate(1);
    ASSERT_NE(gun, nullptr);
    const double end = run_out(gun, 1.0 / 64.0);
    EXPECT_GE(end, 0.25);
    EXPECT_LT(end, 0.25 + 1.0 / 32.0);
}
