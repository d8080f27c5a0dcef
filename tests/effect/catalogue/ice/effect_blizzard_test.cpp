// The blizzard: its snow counts at any frame division, the streaks' sides
// and lean, the held form's holder; the spiralling puffs of the snow
// vortex; and the blizzard and vortex numbers.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_blizzard_test {

// The hand-stepped tests build a blizzard directly and move its clock themselves through drive;
// the number tests go through SpawnEffect with request_of. Both look at what was made through the
// fixture's runtime and its recorded sounds.
class EffectBlizzard : public ice_testing::ice_test {
protected:
    // Steps the blizzard alone by hand (its snow is not advanced, so all of
    // it stays registered) over `total` seconds in steps of dt.
    static void drive(efEffect::CBlizzard& b, double dt, double total) {
        // One update with a zero step comes first, while the clock still stands at its start
        // value.
        b.Update(0.0);
        // The 1e-12 slack keeps the last step when summed steps land a rounding error above total;
        // with dt 0.25 and total 1 the loop makes four steps.
        for (double t = 0.0; t + dt <= total + 1e-12; t += dt) {
            // The clock moves before Update because Update does not advance it; it is given the
            // step, but reads the time from the object.
            b.time += dt;
            b.Update(dt);
        }
    }
    // Each field gets its own value so a test can tell where it ends up: for number 100, scale 2
    // becomes radius and spread, parameter 1.5 the holder's lifetime, and -0.25 the start time.
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.scale[0] = 2.0f;
        request.set_param1(1.5f);
        request.time = -0.25;
        return request;
    }
};

// In radians, -110 degrees; the even streaks' π + kLean is therefore 70 degrees.
constexpr float kLean = -1.9198622f;

}  // namespace effect_blizzard_test

using namespace effect_blizzard_test;

// 400 streaks and 100 flakes in one second of effect time, however the
// frames divide it, registered or held.
TEST_F(EffectBlizzard, FourHundredStreaksAndAHundredFlakesASecond) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    for (const std::uint8_t registered : {1, 0}) {
        // These steps are exact in binary, so each run stops at exactly 1 s. The step of 1.0 makes
        // a single update catch up on the whole second, all 400 streaks at once.
        for (const double dt : {1.0 / 64.0, 0.25, 1.0}) {
            // Snow left by the previous pass would be counted again by keyed.
            ClearAllEffects(runtime);
            // The life of 3 s outlasts the second driven, so the end of life cannot cut the counts
            // short.
            efEffect::CBlizzard b(runtime, at, registered, 1, 3.0, 0.0, 8.0f, 12.0f);
            drive(b, dt, 1.0);
            EXPECT_EQ(keyed("spark_ball").size(), 400u) << dt << " " << int{registered};
            EXPECT_EQ(keyed("ball_02").size(), 100u) << dt << " " << int{registered};
            // The blizzard is a local object, so it is deactivated before its scope closes.
            b.Deactivate();
        }
    }
}

// Even streaks on the -x side leaning π - 1.9198622, odd ones on +x with
// -1.9198622; the flakes lean -1.9198622 and go out 2 spread d and back.
TEST_F(EffectBlizzard, StreaksAlternateSides) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    mix_seed();
    efEffect::CBlizzard b(runtime, at, 1, 1, 3.0, 0.0, 8.0f, 12.0f);
    // Two steps reach 0.0625 s, past the sixth mark at 0.06 but short of the seventh; at four
    // streaks a mark that gives the 24 below.
    drive(b, 1.0 / 32.0, 1.0 / 16.0);  // six marks of 0.01 s
    const std::vector<CBillboard*> streaks = keyed("spark_ball");
    ASSERT_EQ(streaks.size(), 24u);
    // Parity stands for the side, so this relies on keyed returning the streaks in the order they
    // were made.
    for (std::size_t j = 0; j < streaks.size(); ++j) {
        const CBillboard& s = *streaks[j];
        if (j % 2 == 0) {
            EXPECT_LE(s.base.position[0], 1.0f) << j;
            EXPECT_FLOAT_EQ(s.base.rotation, 3.1415927f + kLean) << j;
        } else {
            EXPECT_GE(s.base.position[0], 1.0f) << j;
            EXPECT_FLOAT_EQ(s.base.rotation, kLean) << j;
        }
        // The top byte is alpha, varying from 160 to 239; the lower three bytes stay white.
        EXPECT_GE(s.base.colour >> 24, 160u);
        EXPECT_LE(s.base.colour >> 24, 239u);
        EXPECT_EQ(s.base.colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    for (CBillboard* f : keyed("ball_02")) {
        EXPECT_FLOAT_EQ(f->base.rotation, kLean);
        EXPECT_EQ(f->depth_test, 0);
        const float dx = f->position_track.first[0] - f->base.position[0];
        const float dy = f->position_track.first[1] - f->base.position[1];
        // With x passed first, the angle is measured from +y towards +x. A lean of -110 degrees
        // points along about (-0.94, -0.34), so the offset goes to -x and slightly down.
        EXPECT_NEAR(std::atan2(dx, dy), kLean, 1e-4f);
    }
    b.Deactivate();
}

// Held: not registered, true until its holder's life ends; the holder's
// rectangle grows to the radius along CurveRoot16. Registered: ends at
// the life; no rectangle.
TEST_F(EffectBlizzard, HeldBlizzardLivesWithItsHolder) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    efEffect::CBlizzard held(runtime, at, 0, 0, 0.5, 0.0, 4.0f, 6.0f);
    EXPECT_FALSE(alive(&held));
    EXPECT_EQ(held.category, 5);
    ASSERT_NE(held.holder, nullptr);
    EXPECT_EQ(keyed("circle_11").size(), 1u);
    bool running = held.Update(0.0);
    double t = 0.0;
    const double dt = 1.0 / 64.0;
    std::vector<screen_rect_t> rects;
    // The 2 s limit stops the loop if the blizzard never ends.
    while (running && t < 2.0) {
        t += dt;
        held.time += dt;
        running = held.Update(dt);
        // Steps of 1/64 s reach 0.25 exactly at the sixteenth, halfway through the life of 0.5.
        if (running && std::fabs(t - 0.25) < 1e-9) {
            held.CollectScreenRects(rects);
            ASSERT_EQ(rects.size(), 1u);
            const float half = 4.0f * CurveRoot16(0.25 / 0.5);
            EXPECT_NEAR(rects[0].right - rects[0].left, 2.0f * half, 1e-4f);
            EXPECT_NEAR(rects[0].left, 1.0f - half, 1e-4f);
        }
    }
    EXPECT_FALSE(running);
    EXPECT_GE(t, 0.5);
    // Together with the check above, this pins the end to the first step that reaches 0.5, neither
    // earlier nor one step late.
    EXPECT_LT(t - dt, 0.5);

    efEffect::CBlizzard registered(runtime, at, 1, 1, 0.5, 0.0, 4.0f, 6.0f);
    EXPECT_TRUE(alive(&registered));
    EXPECT_EQ(registered.category, 16);
    EXPECT_EQ(registered.holder, nullptr);
    rects.clear();
    registered.CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    // Setting the clock by hand and updating with a zero step shows that the end depends on time
    // alone; it falls at 0.5 itself, not after it.
    registered.time = 0.49;
    EXPECT_TRUE(registered.Update(0.0));
    registered.time = 0.5;
    EXPECT_FALSE(registered.Update(0.0));
}

// A puff from radius 6a ends at the centre raised by 5a after two turns.
TEST_F(EffectBlizzard, SpiralInEndsAboveTheCentre) {
    const float a = 1.5f;
    const float base[3] = {1.0f, 2.0f, 3.0f};
    // The three values are the start angle (π/3), the start radius (9) and the rise (7.5).
    const float first[3] = {1.0471976f, 6.0f * a, 5.0f * a};
    const track_argument_t linear = curve_t(CurveLinear);
    float out[3];
    ASSERT_TRUE(TrackSpiralIn(out, base, 0.0, 0.8, linear, first, nullptr));
    EXPECT_NEAR(out[0], 1.0f + std::sin(first[0]) * 6.0f * a, 1e-5f);
    EXPECT_NEAR(out[1], 2.0f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f + std::cos(first[0]) * 6.0f * a, 1e-5f);
    ASSERT_TRUE(TrackSpiralIn(out, base, 0.8, 0.8, linear, first, nullptr));
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 2.0f + 5.0f * a, 1e-5f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6f);
    // Half way: a full turn past the start, radius 6a (1 - 0.5^(1/4)).
    ASSERT_TRUE(TrackSpiralIn(out, base, 0.4, 0.8, linear, first, nullptr));
    const float r = 6.0f * a * (1.0f - std::sqrt(std::sqrt(0.5f)));
    // The angle follows the square of the elapsed share: 4π × 0.5² = π, half a turn past the
    // start. With r about 1.43, x comes to about -0.24.
    EXPECT_NEAR(out[0], 1.0f + std::sin(first[0] + 12.566371f * 0.25f) * r, 1e-4f);
    // The rise follows the cube, 0.5³ = 0.125, so the height is 2 + 7.5 × 0.125 = 2.9375; most of
    // the climb comes late.
    EXPECT_NEAR(out[1], 2.0f + 5.0f * a * 0.125f, 1e-5f);
}

TEST_F(EffectBlizzard, SnowVortexPieces) {
    const float at[3] = {1.0f, 0.0f, 2.0f};
    SpawnSnowVortex(runtime, at, 2.0f);
    const std::vector<CEffectModel*> cylinders = models();
    ASSERT_EQ(cylinders.size(), 10u);
    for (std::size_t i = 0; i < cylinders.size(); ++i) {
        // A negative time is a delayed start: the cylinders follow each other by 0.1 s, the tenth
        // at -0.9.
        EXPECT_NEAR(cylinders[i]->time, -0.1 * static_cast<double>(i), 1e-12);
        EXPECT_EQ(cylinders[i]->model.segments, 32u);
        EXPECT_EQ(cylinders[i]->base.scale[0], 8.0f);
        EXPECT_EQ(texture_key(cylinders[i]->texture.get()), "effect06");
    }
    const std::vector<CBillboard*> puffs = keyed("smoke");
    ASSERT_EQ(puffs.size(), 300u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        EXPECT_EQ(puffs[i]->category, 2);
        EXPECT_EQ(puffs[i]->position_track.function, TrackSpiralIn);
        // Integer division sorts the puffs into six arms of 50, set 60 degrees apart. Puff 120 is
        // in arm 2, at 2.0943952, and as number 20 of that arm starts at -0.4 s.
        EXPECT_FLOAT_EQ(puffs[i]->position_track.first[0], static_cast<float>(i / 50) * 1.0471976f);
        // These are 6a and 5a for the vortex size a = 2, the radius and rise that TrackSpiralIn
        // takes.
        EXPECT_EQ(puffs[i]->position_track.first[1], 12.0f);
        EXPECT_EQ(puffs[i]->position_track.first[2], 10.0f);
        EXPECT_NEAR(puffs[i]->time, -0.02 * static_cast<double>(i % 50), 1e-12);
    }
    const std::vector<CBillboard*> crosses = keyed("cross_01");
    ASSERT_EQ(crosses.size(), 25u);
    EXPECT_NEAR(crosses[24]->time, -0.04 * 24 - 0.4, 1e-12);
    // The first cross sits on the circle of 6a × m, at the centre's height.
    const float dx = crosses[0]->base.position[0] - 1.0f;
    const float dz = crosses[0]->base.position[2] - 2.0f;
    const float r = std::sqrt(dx * dx + dz * dz);
    EXPECT_GE(r, 12.0f * 0.9f - 1e-4f);
    EXPECT_LE(r, 12.0f * 1.1f + 1e-4f);
    EXPECT_EQ(crosses[0]->base.position[1], 0.0f);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef048", u"ef075", u"ef098", u"ef112", u"ef077"}));
}

TEST_F(EffectBlizzard, HeldBlizzardNumberComesBackActive) {
    EXPECT_FALSE(ReturnsInactive(100));
    EffectHandle handle = SpawnEffect(runtime, request_of(100));
    ASSERT_TRUE(handle);
    // The case has already activated the blizzard, so the registry holds it and the handle only
    // refers to it.
    EXPECT_FALSE(handle.owned());
    auto* const b = dynamic_cast<efEffect::CBlizzard*>(handle.get());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(alive(b));
    ASSERT_NE(b->holder, nullptr);
    EXPECT_EQ(b->holder->lifetime, 1.5);
    // One less than the 6 requested; the spawn rows below keep z at 6.
    EXPECT_EQ(b->position[2], 5.0f);
    EXPECT_EQ(b->radius, 2.0f);
    EXPECT_EQ(b->spread, 2.0f);
    EXPECT_EQ(b->time, -0.25);
    EXPECT_EQ(keyed("circle_11").size(), 1u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077b", u"ef117c", u"ef121"}));
    // Dropped with the handle, it stays with the registry.
}

TEST_F(EffectBlizzard, BlizzardSpawnRows) {
    struct row_t {
        std::int32_t number;
        std::size_t blizzards;
        std::size_t rings;
        std::size_t sounds;
    };
    // 685 and 686 add a ring per blizzard and sounds; 701 and 702 make the same numbers of
    // blizzards without either.
    for (const row_t& row :
         {row_t{685, 2, 2, 3}, row_t{686, 4, 4, 4}, row_t{702, 4, 0, 0}, row_t{701, 2, 0, 0}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        EXPECT_TRUE(HasEffectCase(row.number));
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number));
        // These numbers hand nothing back, so the blizzards have to be looked up in the registry.
        EXPECT_FALSE(handle) << row.number;
        const std::vector<efEffect::CBlizzard*> made = effects_of<efEffect::CBlizzard>();
        // This must stop the test on a wrong count, since made is indexed up to 3 below.
        ASSERT_EQ(made.size(), row.blizzards) << row.number;
        EXPECT_EQ(keyed("circle_11").size(), row.rings) << row.number;
        EXPECT_EQ(sounds.size(), row.sounds) << row.number;
        for (efEffect::CBlizzard* b : made) {
            EXPECT_EQ(b->life, 3.0);
            EXPECT_EQ(b->category, 16);
            EXPECT_EQ(b->position[2], 6.0f);
        }
        EXPECT_FLOAT_EQ(made[0]->spread, 24.0f) << row.number;
        EXPECT_FLOAT_EQ(made[0]->radius, 16.0f) << row.number;
        if (row.blizzards == 4) {
            EXPECT_FLOAT_EQ(made[1]->radius, 22.0f);
            EXPECT_FLOAT_EQ(made[1]->spread, 33.0f);
            // With four blizzards the widened spread is that of the second pair, 33 × 1.3 = 42.9;
            // with two it is 24 × 1.3 = 31.2.
            EXPECT_FLOAT_EQ(made[3]->spread, 33.0f * 1.3f);
        } else {
            EXPECT_FLOAT_EQ(made[1]->spread, 24.0f * 1.3f);
        }
    }
    ClearAllEffects(runtime);
    EXPECT_TRUE(HasEffectCase(682));
    EffectHandle vortex = SpawnEffect(runtime, request_of(682));
    EXPECT_FALSE(vortex);
    EXPECT_EQ(keyed("smoke").size(), 300u);
}
