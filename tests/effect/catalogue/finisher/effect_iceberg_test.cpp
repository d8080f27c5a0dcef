// The iceberg: its mesh placed and its camera share taken, the marks of its
// timeline once each and in list order however long the step, the windows
// that end by the current time and those that end by the previous one, the
// shatter over the half-sphere facing the camera, the mesh hidden from
// 6.2 s and the end at 6.8 s (or at once without a mesh).

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/model_instance.h"
#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_iceberg_test {

constexpr float kScale[3] = {0.7f, 0.25f, 0.7f};

class EffectIceberg : public finisher_testing::finisher_test {
protected:
    efEffect::CIceberg* make() {
        auto* const berg = new efEffect::CIceberg(runtime, kAt, kScale, 0.35f);
        step(0.0);
        for (const char* key : {"cross_00", "ball_02", "circle_11", "cross_01", "ice_04", "ice_05"})
            fresh_of(key);
        fresh_sounds();
        return berg;
    }
    std::size_t count(const std::vector<std::u16string>& heard, const std::u16string& key) {
        std::size_t n = 0;
        for (const auto& k : heard)
            n += k == key ? 1 : 0;
        return n;
    }
};

}  // namespace effect_iceberg_test

using namespace effect_iceberg_test;

TEST_F(EffectIceberg, TheConstructorPlacesTheMeshAndTakesACameraShare) {
    auto* const berg = new efEffect::CIceberg(runtime, kAt, kScale, 0.35f);
    ASSERT_NE(berg->holder.model, nullptr);
    const D3DXMATRIX& m = berg->holder.model->model_matrix;
    EXPECT_FLOAT_EQ(m._11, 0.7f);
    EXPECT_FLOAT_EQ(m._22, 0.25f);
    EXPECT_FLOAT_EQ(m._33, 0.7f);
    EXPECT_EQ(m._41, kAt[0]);
    EXPECT_EQ(m._42, kAt[1]);
    EXPECT_EQ(m._43, kAt[2]);
    EXPECT_EQ(camera().users, 1);
    EXPECT_FLOAT_EQ(berg->spread, 49.0f);
    EXPECT_FLOAT_EQ(berg->height, 15.0f);
    EXPECT_EQ(berg->category, 16);
    EXPECT_EQ(fresh_sounds(), (std::vector<std::u16string>{u"ef077b"}));
}

// One step from 0.4 to 5.0 passes every mark: each fires once, in the
// order of the list; the repeat guard lets each key be heard once.
TEST_F(EffectIceberg, ALongStepFiresEveryMarkOnceInOrder) {
    auto* const berg = make();
    step_from(berg, 0.4, 4.6);
    EXPECT_EQ(fresh_sounds(),
              (std::vector<std::u16string>{u"ef933", u"ef075", u"ef805", u"ef051", u"ef093",
                                           u"ef095", u"ef806", u"ef376", u"ef382"}));
    EXPECT_EQ(fresh_of("cross_01").size(), 2u);
    // The frost cross and the top pulse: one circle each, the 2.7 ring one
    // more; the ring circle's window (t < 3.5) is over.
    EXPECT_EQ(fresh_of("circle_11").size(), 3u);
    // The pulse's concentrate and the shatter's two.
    EXPECT_EQ(effects_of<efEffect::CConcentrate>().size(), 3u);
    EXPECT_EQ(fresh_of("ice_04").size() + fresh_of("ice_05").size(), 64u);
    EXPECT_EQ(billboards_of<CBBAfter>().size(), 64u);
    // No piece at NaN: the streaks of the step begin before 4.9.
    for (CBillboard* b : all_billboards())
        ASSERT_TRUE(finite(b->base));
    // A later step repeats nothing.
    step(0.01);
    EXPECT_TRUE(fresh_of("cross_01").empty());
    EXPECT_TRUE(fresh_of("circle_11").empty());
    const auto later = fresh_sounds();
    EXPECT_EQ(count(later, u"ef933"), 0u);
    EXPECT_EQ(count(later, u"ef806"), 0u);
}

// The frost cross comes in the one step that passes 0.5.
TEST_F(EffectIceberg, TheFrostCrossNeverRepeats) {
    auto* const berg = make();
    std::size_t crosses = 0;
    for (int i = 0; i < 120; ++i) {
        step(1.0 / 60.0);
        crosses += fresh_of("cross_01").size();
    }
    EXPECT_EQ(crosses, 2u);
    EXPECT_GT(berg->time, 1.9);
}

// The windows: the ring circle and "ef005" end by the current time, the
// motes and the streaks by the previous one.
TEST_F(EffectIceberg, WindowsEndByTheirOwnTimes) {
    struct row_t {
        double from, dt;
        std::size_t motes;    // "cross_00" chips (one per emission)
        std::size_t rings;    // "circle_11" of the ring circle
        std::size_t cracks;   // "ef005" asked for
        std::size_t streaks;  // "ball_02" (two per emission)
    };
    const row_t rows[] = {
        {1.2, 0.1, 10, 0, 0, 0},   // motes until t - dt reaches 1.27
        {1.28, 0.1, 0, 0, 0, 0},   // t - dt past 1.27: none
        {3.4, 0.2, 0, 0, 4, 0},    // t 3.6 >= 3.5: no ring; "ef005" until 3.7
        {3.3, 0.15, 0, 3, 3, 0},   // t 3.45 < 3.5: rings
        {3.65, 0.1, 0, 0, 0, 0},   // t 3.75: no "ef005"
        {5.45, 0.1, 0, 0, 0, 20},  // streaks while t - dt < 5.5
        {5.51, 0.1, 0, 0, 0, 0},   // t - dt past 5.5
    };
    for (const row_t& r : rows) {
        ClearAllEffects(runtime);
        auto* const berg = make();
        std::size_t cracks = 0;
        runtime.se_listener = [&cracks](const se_start_t& start) {
            cracks += start.key == u"ef005" ? 1 : 0;
        };
        // Unguarded: every "ef005" asked for is counted.
        step_from(berg, r.from, r.dt);
        runtime.se_repeat_guard.clear();
        EXPECT_EQ(fresh_of("cross_00").size(), r.motes) << r.from;
        EXPECT_EQ(fresh_of("circle_11").size(), r.rings) << r.from;
        EXPECT_EQ(fresh_of("ball_02").size() - 2 * r.motes, r.streaks) << r.from;
        EXPECT_EQ(cracks > 0, r.cracks > 0) << r.from;
        runtime.se_listener = [this](const se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
        };
    }
}

// The chips of "ice_05" take one quarter of the sheet, never the lower
// left; those of "ice_04" the lower right.
TEST_F(EffectIceberg, ChipsTakeTheirQuarters) {
    auto* const berg = make();
    step_from(berg, 4.85, 0.1);
    for (CBillboard* b : fresh_of("ice_04"))
        EXPECT_EQ(std::vector<float>(b->base.uv, b->base.uv + 4),
                  (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f}));
    for (CBillboard* b : fresh_of("ice_05")) {
        const float u0 = b->base.uv[0];
        const float v0 = b->base.uv[1];
        EXPECT_FALSE(u0 == 0.0f && v0 == 0.5f);
        EXPECT_EQ(b->base.uv[2], u0 + 0.5f);
        EXPECT_EQ(b->base.uv[3], v0 + 0.5f);
    }
}

// The shards fly onto the half-sphere facing the camera (which looks from
// (0, 0, -10) at the origin: toward -z), leave after-images a third of
// their life, and start at alpha 0.
TEST_F(EffectIceberg, ShardsFlyTowardTheCamera) {
    auto* const berg = make();
    step_from(berg, 4.85, 0.1);
    const auto shards = billboards_of<CBBAfter>();
    ASSERT_EQ(shards.size(), 64u);
    for (CBBAfter* shard : shards) {
        EXPECT_EQ(shard->base.colour, 0x006464C8u);
        EXPECT_NEAR(shard->after_lifetime * 3.0, shard->lifetime, 1e-12);
        const float dz = shard->position_track.first[2] - kAt[2];
        EXPECT_LE(dz, 1e-3f);
        const float q =
            std::sqrt(std::pow(shard->position_track.first[0] - kAt[0], 2.0f) +
                      std::pow(shard->position_track.first[1] - kAt[1], 2.0f) + dz * dz);
        EXPECT_GE(q, 0.7f * 50.0f * 0.35f - 1e-3f);
        EXPECT_LE(q, 1.3f * 50.0f * 0.35f + 1e-3f);
    }
}

// A camera looking straight down (or up) leaves no axis to turn about: the
// frame is the identity and the shards fly over the upper half-sphere.
TEST_F(EffectIceberg, AVerticalViewKeepsTheHalfSphereUpright) {
    for (const float y : {-1.0f, 1.0f}) {
        ClearAllEffects(runtime);
        auto* const berg = make();
        runtime.view.direction = D3DXVECTOR3{0.0f, y, 0.0f};
        step_from(berg, 4.85, 0.1);
        const auto shards = billboards_of<CBBAfter>();
        ASSERT_EQ(shards.size(), 64u) << y;
        for (CBBAfter* shard : shards) {
            const auto& to = shard->position_track.first;
            EXPECT_GE(to[1], kAt[1]) << y;
            EXPECT_TRUE(std::isfinite(to[0]) && std::isfinite(to[2])) << y;
        }
    }
}

// Hidden from 6.2 s (the mesh no longer drawn), gone at 6.8 s; the camera
// share given back and a field fade back to full brightness.
TEST_F(EffectIceberg, HiddenFromSixPointTwoAndGoneAtSixPointEight) {
    auto* const berg = make();
    step_from(berg, 6.1, 0.05);
    EXPECT_NE(berg->holder.model->flags & CModel::kVisible, 0);
    step(0.1);
    ASSERT_TRUE(alive(berg));
    EXPECT_EQ(berg->holder.model->flags & CModel::kVisible, 0);
    const double seconds = run_out(berg, 0.1);
    EXPECT_NEAR(berg == nullptr ? 0.0 : seconds, 0.6, 0.1 + 1e-9);
    EXPECT_FALSE(alive(berg));
    EXPECT_EQ(camera().users, 0);
    EXPECT_EQ(field_fades(1.0f).size(), 1u);
}

// Without its mesh the iceberg ends at its first update and still gives
// back its share.
TEST_F(EffectIceberg, WithoutAMeshItEndsAtOnce) {
    const std::string broken = "not a model";
    WriteFile("mesh/effect/ice04.x", image_testing::Bytes(broken.begin(), broken.end()));
    auto* const berg = new efEffect::CIceberg(runtime, kAt, kScale, 0.35f);
    EXPECT_EQ(berg->holder.model, nullptr);
    EXPECT_EQ(camera().users, 1);
    step(0.0);
    EXPECT_FALSE(alive(berg));
    EXPECT_EQ(camera().users, 0);
    EXPECT_EQ(field_fades(1.0f).size(), 1u);
}

// 425 at scale 1: size 0.35, the top 15 above the point, the ring circle
// within 49 of the axis.
TEST_F(EffectIceberg, NumberFourTwentyFiveScalesItsPieces) {
    spawn(request_of(425, 1.0f));
    const auto bergs = effects_of<efEffect::CIceberg>();
    ASSERT_EQ(bergs.size(), 1u);
    efEffect::CIceberg* const berg = bergs[0];
    EXPECT_FLOAT_EQ(berg->size, 0.35f);
    EXPECT_FLOAT_EQ(berg->height, 15.0f);
    EXPECT_FLOAT_EQ(berg->spread, 49.0f);
    step(0.0);
    fresh_of("circle_11");
    step_from(berg, 2.75, 0.7);
    for (CBillboard* b : fresh_of("circle_11")) {
        EXPECT_FLOAT_EQ(b->base.position[1], kAt[1] + 15.0f);
        EXPECT_LE(std::hypot(b->base.position[0] - kAt[0], b->base.position[2] - kAt[2]),
                  49.0f + 1e-3f);
    }
}
