// The railgun: the muzzle bursts on the 0.05 s boundaries up to 0.9 of the
// life, the beam and rectangle on the side of the direction, the running
// texture, the volleys of SpawnRailgun and their checked count.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/thunder/thunder_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"

using namespace tavrin::effect;

namespace effect_railgun_test {

class EffectRailgun : public thunder_testing::thunder_test {
protected:
    static constexpr float kMuzzle[3] = {2.0f, 3.0f, 4.0f};

    static EffectRequest request_of(float duration, float tinted, float angle = 1.0f) {
        EffectRequest request;
        request.number = 104;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kMuzzle[i];
        request.rotation[0] = angle;
        request.scale[0] = 1.0f;
        request.set_param1(duration);
        request.param2 = tinted;
        return request;
    }
};

}  // namespace effect_railgun_test

using namespace effect_railgun_test;

// Life 1.0: a burst (a ring and a spiral) for each 0.05 s boundary an
// update passes, counted only up to 0.9 s; none from an update that
// starts at 0.9 s or later.
TEST_F(EffectRailgun, BurstsOnBoundariesUntilNinetyPercent) {
    struct row_t {
        double from;
        double to;
        std::size_t bursts;
    };
    for (const row_t& row : {row_t{0.0, 0.04, 0}, row_t{0.04, 0.06, 1}, row_t{0.06, 0.16, 2},
                             row_t{0.84, 0.89, 1}, row_t{0.88, 0.99, 1}, row_t{0.91, 0.99, 0}}) {
        auto* gun = new efEffect::CRailgun(runtime, kMuzzle, 2.0f, 0, 1.0, 1.0f, 150.0f);
        gun->holder->time = row.from;
        gun->time = row.to;
        const std::size_t before = models().size();
        EXPECT_TRUE(gun->Update(row.to - row.from)) << row.from;
        EXPECT_EQ(models().size() - before, row.bursts) << row.from << ".." << row.to;
        EXPECT_EQ(keyed("circle_02").size(), row.bursts) << row.from << ".." << row.to;
        ClearAllEffects(runtime);
    }
}

// A burst: the ring and the spiral along (d, 1, 0), the spiral's first
// colour without its alpha, the tinted colours.
TEST_F(EffectRailgun, BurstRingAndSpiral) {
    auto* gun = new efEffect::CRailgun(runtime, kMuzzle, 2.0f, 1, 1.0, -1.0f, 150.0f);
    gun->holder->time = 0.04;
    gun->time = 0.06;
    EXPECT_TRUE(gun->Update(0.02));
    const std::vector<CBillboard*> rings = keyed("circle_02");
    ASSERT_EQ(rings.size(), 1u);
    auto* ring = dynamic_cast<CPrimitive*>(rings[0]);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->base.colour, 0x78643296u);
    EXPECT_EQ(ring->mode, 1);
    EXPECT_EQ(ring->axis[0], -1.0f);
    EXPECT_EQ(ring->axis[1], 1.0f);
    EXPECT_FLOAT_EQ(ring->size_track.first[0], 1.76f);
    EXPECT_EQ(ring->depth_test, 0);
    const std::vector<CEffectModel*> spirals = models();
    ASSERT_EQ(spirals.size(), 1u);
    const CEffectModel& spiral = *spirals[0];
    EXPECT_EQ(spiral.base.first_colour, 0x00643296u);
    EXPECT_EQ(spiral.base.last_colour, 0x64643296u);
    EXPECT_EQ(spiral.model.segments, 12u);
    EXPECT_EQ(spiral.turn_to_axis, 1);
    EXPECT_EQ(spiral.axis[0], -1.0f);
    EXPECT_EQ(spiral.depth_test, 0);
    EXPECT_FLOAT_EQ(spiral.base.scale[1], 6.4f);
    EXPECT_FLOAT_EQ(spiral.angle_track.first[0] - spiral.base.angle, 0.15707964f);
    EXPECT_EQ(spiral.lifetime, 0.3);
}

// The side: a direction of 0 or more fires along +x, a negative one along
// -x; the beam turns by -90 or 90 degrees and the rectangle (the holder's,
// twice as high) lies on that side of the muzzle.
TEST_F(EffectRailgun, NegativeDirectionFiresTowardMinusX) {
    for (const float direction : {1.0f, 0.0f, -1.0f}) {
        auto* gun = new efEffect::CRailgun(runtime, kMuzzle, 2.0f, 0, 1.0, direction, 150.0f);
        const std::vector<CBillboard*> beams = keyed("beam_02");
        ASSERT_EQ(beams.size(), 1u);
        const bool ahead = direction >= 0.0f;
        EXPECT_FLOAT_EQ(beams[0]->base.rotation, ahead ? -1.5707963f : 1.5707963f);
        EXPECT_EQ(gun->holder->base.pivot[0], ahead ? -1.0f : 1.0f);
        gun->holder->time = 0.5;
        gun->holder->Update(0.0);
        std::vector<screen_rect_t> rects;
        gun->CollectScreenRects(rects);
        ASSERT_EQ(rects.size(), 1u);
        if (ahead) {
            EXPECT_EQ(rects[0].left, kMuzzle[0]);
            EXPECT_EQ(rects[0].right, kMuzzle[0] + 300.0f);
        } else {
            EXPECT_EQ(rects[0].right, kMuzzle[0]);
            EXPECT_EQ(rects[0].left, kMuzzle[0] - 300.0f);
        }
        // 0.35 W high, twice that with the rectangle.
        EXPECT_FLOAT_EQ(rects[0].top - rects[0].bottom, 2.0f * 2.0f * 0.7f);
        ClearAllEffects(runtime);
    }
}

// The beam's texture runs: both v coordinates fall by 5 per second.
TEST_F(EffectRailgun, BeamTextureFallsFivePerSecond) {
    new efEffect::CRailgun(runtime, kMuzzle, 2.0f, 1, 2.0, 1.0f, 150.0f);
    const std::vector<CBillboard*> beams = keyed("beam_00");
    ASSERT_EQ(beams.size(), 1u);
    CBillboard& beam = *beams[0];
    EXPECT_EQ(beam.base.uv[1], 0.0f);
    EXPECT_EQ(beam.base.uv[3], 150.0f / 2.0f * 0.25f);
    EXPECT_EQ(beam.depth_test, 0);
    for (const double t : {0.0, 0.5, 1.2}) {
        at(beam, t);
        EXPECT_FLOAT_EQ(beam.current.uv[0], 0.75f) << t;
        EXPECT_FLOAT_EQ(beam.current.uv[1], static_cast<float>(-5.0 * t)) << t;
        EXPECT_FLOAT_EQ(beam.current.uv[2], 1.0f) << t;
        EXPECT_FLOAT_EQ(beam.current.uv[3], static_cast<float>(18.75 - 5.0 * t)) << t;
    }
}

// SpawnRailgun: p1 0.1 still one volley of six runs, 1.0 four (0.9 / 0.2
// = 4.5), each 0.2 s after the last with its steps 0.02 s apart; the
// seven sounds by tint; the railgun 1 nearer in z, 150 long.
TEST_F(EffectRailgun, VolleysByDuration) {
    struct row_t {
        float duration;
        float tinted;
        std::size_t volleys;
    };
    for (const row_t& row : {row_t{0.1f, 0.0f, 1}, row_t{1.0f, 1.0f, 4}, row_t{0.0f, 0.0f, 1},
                             row_t{-3.0f, 0.0f, 1}}) {
        sounds.clear();
        efEffect::CRailgun* gun = SpawnRailgun(runtime, request_of(row.duration, row.tinted));
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->position[2], kMuzzle[2] - 1.0f);
        EXPECT_EQ(gun->length, 150.0f);
        EXPECT_EQ(gun->life, static_cast<double>(row.duration));
        EXPECT_EQ(gun->tinted, row.tinted != 0.0f ? 1 : 0);
        const std::vector<CLightningRun*> runs = effects_of<CLightningRun>();
        ASSERT_EQ(runs.size(), 6 * row.volleys) << row.duration;
        for (std::size_t n = 0; n < runs.size(); ++n) {
            const std::size_t i = n / 6;
            const std::size_t k = (n % 6) / 2 + 1;
            EXPECT_NEAR(runs[n]->time, -0.2 * i - 0.02 * (k - 1), 1e-12) << n;
            EXPECT_EQ(runs[n]->depth_test, 0);
            EXPECT_EQ(runs[n]->segments, 3);
            EXPECT_EQ(bolt_texture(*runs[n]), row.tinted != 0.0f ? "thunder_00" : "thunder_04");
        }
        const bool t = row.tinted != 0.0f;
        EXPECT_EQ(sounds,
                  (std::vector<std::u16string>{t ? u"ef925c" : u"ef925b", t ? u"ef077d" : u"ef077c",
                                               u"ef048", u"ef082", u"ef153", u"ef810", u"ef931"}));
        EXPECT_EQ(keyed("shine_00").size(), 4u);
        ClearAllEffects(runtime);
    }
}

// Mended: the volley count goes through the checked conversion, held to
// 1000 for a huge duration; a NaN duration makes one volley and a railgun
// that ends at once.
TEST_F(EffectRailgun, VolleyCountIsBounded) {
    SpawnRailgun(runtime, request_of(1e9f, 0.0f));
    EXPECT_EQ(effects_of<CLightningRun>().size(), 6000u);
    ClearAllEffects(runtime);
    efEffect::CRailgun* gun =
        SpawnRailgun(runtime, request_of(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_EQ(effects_of<CLightningRun>().size(), 6u);
    step(0.0);
    EXPECT_FALSE(alive(gun));
}

// Outside the run mask the railgun's holder does not age and no burst is
// made; the railgun lives as long as its holder, and ends without one.
TEST_F(EffectRailgun, MaskedRailgunWaits) {
    auto* gun = new efEffect::CRailgun(runtime, kMuzzle, 2.0f, 0, 1.0, 1.0f, 150.0f);
    runtime.run_mask = 0xFFFFFFFEu;
    gun->time = 0.2;
    EXPECT_TRUE(gun->Update(0.2));
    EXPECT_EQ(gun->holder->time, 0.0);
    EXPECT_TRUE(models().empty());
    runtime.run_mask = 0xFFFFFFFFu;
    gun->time = 1.0;
    EXPECT_FALSE(gun->Update(1.0));
    gun->holder.reset();
    EXPECT_FALSE(gun->Update(0.0));
}
