// The travelling fire: its after-image flame and sounds at 0.01 s, the
// smoke trail along the line, and its end at the end point, also for a
// duration shorter than a step or none at all.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace move_fire_test {

class MoveFire : public fire_testing::fire_test {
protected:
    static constexpr float kStart[3] = {0.0f, 1.0f, 0.0f};
    static constexpr float kEnd[3] = {10.0f, 1.0f, -5.0f};

    efEffect::CMoveFire* fire(double duration, float size = 1.0f) {
        return new efEffect::CMoveFire(runtime, kStart, kEnd, 0xA0C85032u, duration, size);
    }

    // The trail's puffs (0.4 s "smoke" billboards) not seen before.
    std::vector<CBillboard*> fresh_puffs() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : fresh("smoke")) {
            if (b->lifetime == 0.4)
                out.push_back(b);
        }
        return out;
    }
    // The after-image flames (not their images, which stay where they were
    // left).
    std::vector<CBBAfter*> flames() const {
        std::vector<CBBAfter*> out;
        for (CBillboard* b : all_billboards()) {
            auto* a = dynamic_cast<CBBAfter*>(b);
            if (a != nullptr && a->position_track.function == &TrackLerp3)
                out.push_back(a);
        }
        return out;
    }
    int heard(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }
};

}  // namespace move_fire_test

using namespace move_fire_test;

// One step of 0.11 from 0: the flame and its sounds, and puffs at f = 0,
// 0.05, 0.1 and 0.15 of the way; the fire goes on.
TEST_F(MoveFire, PuffsFollowTheLineAtTheTrailPeriod) {
    efEffect::CMoveFire* f = fire(0.5, 2.0f);
    step(0.0);
    EXPECT_TRUE(flames().empty());
    step(0.11);
    EXPECT_TRUE(alive(f));
    const std::vector<CBillboard*> puffs = fresh_puffs();
    ASSERT_EQ(puffs.size(), 4u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        const auto k = static_cast<float>((0.0 + 0.025 * static_cast<double>(i)) / 0.5);
        EXPECT_EQ(puffs[i]->base.position[0], kStart[0] + (kEnd[0] - kStart[0]) * k) << i;
        EXPECT_EQ(puffs[i]->base.position[2], kStart[2] + (kEnd[2] - kStart[2]) * k) << i;
        EXPECT_EQ(puffs[i]->base.colour, 0xA0C85032u);
        EXPECT_GE(puffs[i]->base.size[0], 2.0f * 0.8f * 0.4f);
        EXPECT_LE(puffs[i]->base.size[0], 2.0f * 1.2f * 0.6f);
    }
    EXPECT_EQ(heard(u"ef044"), 1);
    EXPECT_EQ(heard(u"ef064"), 1);
}

// The after-image flame: once, at 0.01 s, living the duration, 2.5 × size,
// flying to the end point while it shrinks to nothing, an image every
// 0.033 s living 0.3 s, "smoke". A step that ended exactly on 0.01 does
// not make a second flame in the next step (t - dt rounds below 0.01 there).
TEST_F(MoveFire, TheFlameFliesToTheEndInTheDuration) {
    fire(0.5, 2.0f);
    step(0.0);
    step(0.005);
    EXPECT_TRUE(flames().empty());
    EXPECT_TRUE(sounds.empty());
    step(0.005);
    const std::vector<CBBAfter*> made = flames();
    ASSERT_EQ(made.size(), 1u);
    const CBBAfter& flame = *made[0];
    EXPECT_EQ(texture_key(flame), "smoke");
    EXPECT_EQ(flame.lifetime, 0.5);
    EXPECT_EQ(flame.category, 5);
    EXPECT_EQ(flame.base.size[0], 5.0f);
    EXPECT_EQ(flame.base.position[0], kStart[0]);
    EXPECT_EQ(flame.position_track.function, &TrackLerp3);
    EXPECT_EQ(flame.position_track.first[0], kEnd[0]);
    EXPECT_EQ(flame.position_track.first[2], kEnd[2]);
    EXPECT_EQ(flame.size_track.function, &TrackLerp2);
    EXPECT_EQ(flame.size_track.first[0], 0.0f);
    EXPECT_EQ(flame.alpha_track.first[0], 0.1f);
    EXPECT_EQ(flame.alpha_track.second[0], 1.0f);
    EXPECT_EQ(flame.interval, static_cast<double>(0.033f));
    EXPECT_EQ(flame.after_lifetime, static_cast<double>(0.3f));
    EXPECT_EQ(heard(u"ef044"), 1);
    EXPECT_EQ(heard(u"ef064"), 1);
    step(0.1);
    EXPECT_EQ(flames().size(), 1u);
    EXPECT_EQ(heard(u"ef044"), 1);
}

// Frames of 1/60: the fire ends in the step whose puff reaches the end,
// with no puff after it; its last puff lies at or past the end point.
TEST_F(MoveFire, EndsInTheStepItsPuffReachesTheEnd) {
    efEffect::CMoveFire* f = fire(0.3);
    const double t = run_out(f, 1.0 / 60.0);
    EXPECT_FALSE(alive(f));
    EXPECT_GE(t, 0.3);
    EXPECT_LT(t, 0.3 + 0.025 + 1.0 / 60.0);
    std::vector<CBillboard*> puffs;
    for (CBillboard* b : all_billboards()) {
        if (texture_key(*b) == "smoke" && b->lifetime == 0.4)
            puffs.push_back(b);
    }
    ASSERT_FALSE(puffs.empty());
    float furthest = 0.0f;
    for (const CBillboard* b : puffs)
        furthest = std::max(furthest, b->base.position[0]);
    EXPECT_GE(furthest, kEnd[0]);
    // At most a trail period and a step past the end.
    EXPECT_LT(furthest, kEnd[0] + 10.0f * (0.025f + 1.0f / 60.0f) / 0.3f + 1e-3f);
}

// Shorter than a step (0.01 with frames of 1/60): one puff at or past the
// end point in the first emitting step, then false. Duration 0, below 0,
// NaN and infinite (mended): one puff on the end point, no NaN, the same
// end.
TEST_F(MoveFire, AFireShorterThanAStepOrWithoutDurationArrivesAtOnce) {
    struct row_t {
        double duration;
        bool exact;  // the puff exactly on the end point
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const row_t& row : {row_t{0.01, false}, row_t{0.0, true}, row_t{-2.0, true},
                             row_t{nan, true}, row_t{inf, true}}) {
        ClearAllEffects(runtime);
        fresh("smoke");
        efEffect::CMoveFire* f = fire(row.duration);
        step(0.0);
        step(1.0 / 60.0);
        EXPECT_TRUE(fresh_puffs().empty()) << row.duration;
        EXPECT_TRUE(alive(f)) << row.duration;
        step(1.0 / 60.0);
        EXPECT_FALSE(alive(f)) << row.duration;
        const std::vector<CBillboard*> puffs = fresh_puffs();
        ASSERT_EQ(puffs.size(), 1u) << row.duration;
        const CBillboard& p = *puffs[0];
        EXPECT_TRUE(finite(p.base)) << row.duration;
        if (row.exact) {
            EXPECT_EQ(p.base.position[0], kEnd[0]) << row.duration;
            EXPECT_EQ(p.base.position[1], kEnd[1]) << row.duration;
            EXPECT_EQ(p.base.position[2], kEnd[2]) << row.duration;
        } else {
            EXPECT_GE(p.base.position[0], kEnd[0]) << row.duration;
        }
        for (const CBBAfter* flame : flames())
            EXPECT_TRUE(finite(flame->base)) << row.duration;
    }
}

// A step from 0 straight to 0.025 with duration 0: f is 1, not 0 / 0.
TEST_F(MoveFire, DurationZeroAtTimeZeroPutsNoNaN) {
    efEffect::CMoveFire* f = fire(0.0);
    step(0.0);
    step(0.025);
    EXPECT_FALSE(alive(f));
    const std::vector<CBillboard*> puffs = fresh_puffs();
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(puffs[0]->base.position[0], kEnd[0]);
    EXPECT_EQ(puffs[0]->base.position[2], kEnd[2]);
}
