// The ice needles: the row's clock, the crystals' sizes, axes and tracks,
// the shatter hook with and without a strength, the large ice burst's rows
// and column, and the needle request's checked count.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_ice_needle_test {

class EffectIceNeedle : public ice_testing::ice_test {
protected:
    // The crystal models of the needles made so far, slot order.
    std::vector<CEffectModel*> crystals() const {
        std::vector<CEffectModel*> out;
        for (CEffectModel* m : models()) {
            if (m->end_hook == ShatterIceModel)
                out.push_back(m);
        }
        return out;
    }
};

constexpr double kDt = 1.0 / 60.0;

}  // namespace effect_ice_needle_test

using namespace effect_ice_needle_test;

TEST_F(EffectIceNeedle, CurvesRiseAsRootsThenHold) {
    EXPECT_FLOAT_EQ(CurveRoot2Fifth(0.05), 0.5f);
    EXPECT_FLOAT_EQ(CurveRoot2Fifth(0.1), std::sqrt(0.5f));
    EXPECT_EQ(CurveRoot2Fifth(0.2), 1.0f);
    EXPECT_EQ(CurveRoot2Fifth(3.0), 1.0f);
    EXPECT_FLOAT_EQ(CurveRoot2TwoFifths(0.1), 0.5f);
    EXPECT_EQ(CurveRoot2TwoFifths(0.4), 1.0f);
}

// Count 3: needles at 0 (the first update), 0.18 and 0.36; the row ends
// at 2 × 0.18 + 0.8 = 1.16.
TEST_F(EffectIceNeedle, RowOfThreeStartsNeedlesOnTheIntervalAndEndsAt116) {
    const float origin[3] = {1.0f, 0.0f, 2.0f};
    auto* const row = new efEffect::CIceNeedle(runtime, origin, 3, 1, 0.0, 1.0f, 2.0f);
    ASSERT_TRUE(alive(row));
    std::vector<double> starts;
    std::uint32_t seen = 0;
    double last_alive = 0.0;
    for (int i = 0; i < 200 && alive(row); ++i) {
        tick(i == 0 ? 0.0 : kDt);
        if (!alive(row))
            break;
        last_alive = row->time;
        while (seen < row->made) {
            starts.push_back(row->time);
            ++seen;
        }
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], 0.0);
    EXPECT_GE(starts[1], 0.18);
    EXPECT_LT(starts[1] - kDt, 0.18);
    EXPECT_GE(starts[2], 0.36);
    EXPECT_LT(starts[2] - kDt, 0.36);
    EXPECT_LT(last_alive, 1.16);
    EXPECT_GE(last_alive + kDt, 1.16 - 1e-9);
    EXPECT_EQ(played(u"ef051"), 3u);
    // "ef095" only from the needle life on.
    ASSERT_GE(played(u"ef095"), 1u);
    for (const auto& s : timed) {
        if (s.first == u"ef095") {
            EXPECT_GE(s.second, 0.8 - 1e-9);
        }
    }
}

// q = size (C + 1 + N) / 2N; the crystals stand 1.5 step q C along x.
TEST_F(EffectIceNeedle, NeedlesGrowAlongTheRowAndStandApart) {
    for (const float step : {1.0f, 0.0f, -1.0f}) {
        ClearAllEffects(runtime);
        const float origin[3] = {1.0f, 0.0f, 2.0f};
        auto* const row = new efEffect::CIceNeedle(runtime, origin, 3, 1, 0.0, step, 2.0f);
        for (int i = 0; i < 25; ++i)
            tick(i == 0 ? 0.0 : kDt);
        ASSERT_TRUE(alive(row));
        ASSERT_EQ(row->made, 3u) << step;
        const std::vector<CEffectModel*> c = crystals();
        ASSERT_EQ(c.size(), 15u) << step;
        for (std::uint32_t n = 0; n < 3; ++n) {
            const float q = 2.0f * static_cast<float>(n + 1 + 3) / 6.0f;
            for (std::uint32_t s = 0; s < 5; ++s) {
                const CEffectModel& m = *c[n * 5 + s];
                EXPECT_FLOAT_EQ(m.base.scale[0], q) << step << " " << n;
                EXPECT_EQ(m.base.scale[1], 0.0f);
                EXPECT_FLOAT_EQ(m.base.position[0], 1.0f + 1.5f * step * q * static_cast<float>(n))
                    << step << " " << n;
                EXPECT_FLOAT_EQ(m.base.position[1], 0.3f);
                EXPECT_EQ(m.base.first_colour, 0x006464C8u);
                EXPECT_EQ(m.end_hook_word, static_cast<std::uint32_t>(2.0f * q));
                EXPECT_EQ(m.base.uv[2], 2.0f);
                EXPECT_EQ(m.base.uv[3], 3.0f);
                EXPECT_EQ(texture_key(m.texture.get()), "ice_00");
            }
        }
        if (step == 0.0f) {
            EXPECT_EQ(c[0]->base.position[0], c[14]->base.position[0]);
        }
        if (step < 0.0f) {
            EXPECT_LT(c[14]->base.position[0], c[0]->base.position[0]);
        }
        // Two glows and two puffs per needle.
        EXPECT_EQ(keyed("ball_02").size(), 6u) << step;
        EXPECT_EQ(keyed("wind_00").size(), 6u) << step;
    }
}

// The five crystals' axes differ in x only (0, -x, x, -2x, 2x of the
// needle direction) before the common turn about z by -0.3 step; their
// height targets are 2.3h, 1.5h, 1.5h, h and h.
TEST_F(EffectIceNeedle, CrystalAxesAndHeights) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float step = 1.0f;
    auto* const row = new efEffect::CIceNeedle(runtime, origin, 1, 1, 0.0, step, 2.0f);
    tick(0.0);
    ASSERT_TRUE(alive(row));
    const std::vector<CEffectModel*> c = crystals();
    ASSERT_EQ(c.size(), 5u);
    const float len = std::sqrt(1.0f + 9.0f);
    const float x = 1.0f / len;
    const float y = 3.0f / len;
    const float factors[5] = {0.0f, -1.0f, 1.0f, -2.0f, 2.0f};
    const float q = 2.0f;
    const float h = 3.0f * q;
    const float heights[5] = {2.3f * h, 1.5f * h, 1.5f * h, h, h};
    for (int s = 0; s < 5; ++s) {
        // Turned back by +0.3 step.
        const float back = 0.3f * step;
        const float ax = c[s]->axis[0] * std::cos(back) - c[s]->axis[1] * std::sin(back);
        const float ay = c[s]->axis[0] * std::sin(back) + c[s]->axis[1] * std::cos(back);
        EXPECT_NEAR(ax, factors[s] * x, 1e-5f) << s;
        EXPECT_NEAR(ay, y, 1e-5f) << s;
        EXPECT_EQ(c[s]->axis[2], 0.0f);
        EXPECT_EQ(c[s]->turn_to_axis, 1);
        EXPECT_FLOAT_EQ(c[s]->scale_track.first[1], heights[s]) << s;
        EXPECT_EQ(c[s]->scale_track.first[0], q);
        EXPECT_EQ(c[s]->scale_track.function, TrackLerp3);
        EXPECT_EQ(c[s]->alpha_track.first[0], 1.0f);
        EXPECT_GE(c[s]->uv_track.first[1], 0.1f);
        EXPECT_LT(c[s]->uv_track.first[1], 0.30000002f);
        EXPECT_TRUE(c[s]->model.segments == 3 || c[s]->model.segments == 4) << s;
        EXPECT_EQ(c[s]->model.rings, 2u);
    }
}

// Ring alphas from 255 changing by -240 along the linear curve: 255, 8, 0.
TEST_F(EffectIceNeedle, CrystalRingAlphasFallTo8And0) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    new efEffect::CIceNeedle(runtime, origin, 1, 1, 0.0, 0.0f, 1.0f);
    tick(0.0);
    const std::vector<CEffectModel*> c = crystals();
    ASSERT_FALSE(c.empty());
    CBasicVertexBuffer& vb = c[0]->model.buffers->vertices;
    void* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(vb.buffer->Lock(0, 0, &data, 0)));
    const auto* v = static_cast<const model_vertex_t*>(data);
    const std::uint32_t per_ring = c[0]->model.segments + 1;
    const std::uint32_t expected[3] = {255, 8, 0};
    for (std::uint32_t r = 0; r < 3; ++r)
        EXPECT_EQ(v[r * per_ring].diffuse >> 24, expected[r]) << r;
    vb.buffer->Unlock();
}

// The hook always shatters; only a strength above 0 adds two cross
// streaks (after-images living a third of their life) and four shards
// thrown up by 2, 2, 1 and 1 times their reach.
TEST_F(EffectIceNeedle, ShatterWithAndWithoutStrength) {
    for (const std::uint32_t strength : {0u, 4u}) {
        ClearAllEffects(runtime);
        EffectModelParam param;
        param.position[0] = 1.0f;
        param.position[1] = 2.0f;
        param.position[2] = 3.0f;
        param.uv[2] = 2.0f;
        param.uv[3] = 3.0f;
        auto* const model = new CEffectModel(runtime, &param, 0.8, 5);
        ASSERT_TRUE(model->model.BuildSphere(4, 2, 0.0f, 3.1415927f));
        LoadEffectTexture(runtime, model->texture, u"ice_00");
        model->end_hook_word = strength;
        EXPECT_FALSE(ShatterIceModel(*model));
        const std::vector<CTriangle*> pieces = billboards_of<CTriangle>();
        EXPECT_EQ(pieces.size(), model->model.index_count() / 3) << strength;
        for (CTriangle* t : pieces)
            EXPECT_EQ(texture_key(*t), "ice_00");
        const std::vector<CBBAfter*> streaks = billboards_of<CBBAfter>();
        const std::vector<CBillboard*> shards = keyed("ice_01");
        if (strength == 0) {
            EXPECT_TRUE(streaks.empty());
            EXPECT_TRUE(shards.empty());
        } else {
            ASSERT_EQ(streaks.size(), 2u);
            for (CBBAfter* s : streaks)
                EXPECT_NEAR(s->after_lifetime * 3.0, s->lifetime, 1e-6);
            ASSERT_EQ(shards.size(), 4u);
            const float factors[4] = {2.0f, 2.0f, 1.0f, 1.0f};
            const float p = 4.0f;
            for (int i = 0; i < 4; ++i) {
                const CBillboard& b = *shards[static_cast<std::size_t>(i)];
                const float dx = b.position_track.first[0] - 1.0f;
                const float dz = b.position_track.first[2] - 3.0f;
                const float j = std::sqrt(dx * dx + dz * dz);
                EXPECT_GE(j, 0.7f * p - 1e-4f);
                EXPECT_LE(j, 1.3f * p + 1e-4f);
                EXPECT_NEAR(b.position_track.first[1] - 2.0f, j * factors[i], 1e-4f) << i;
                EXPECT_LE(b.time, 0.0);
                EXPECT_GE(b.time, -0.15);
                EXPECT_EQ(b.depth_test, 0);
                EXPECT_GE(b.lifetime, 0.4);
                EXPECT_LT(b.lifetime, 0.5);
            }
        }
        delete model;
    }
}

TEST_F(EffectIceNeedle, ShatterStrengthSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row_t {
        float value;
        std::uint32_t word;
    };
    for (const row_t& r : {row_t{0.6f, 0}, row_t{2.9f, 2}, row_t{-3.0f, 0}, row_t{nan, 0},
                           row_t{-inf, 0}, row_t{inf, 0xFFFFFFFFu}, row_t{1e20f, 0xFFFFFFFFu}})
        EXPECT_EQ(ShatterStrength(r.value), r.word) << r.value;
}

// A needle whose crystals carry no strength breaks into fragments only.
TEST_F(EffectIceNeedle, SmallNeedleEndsInFragmentsOnly) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    auto* const row = new efEffect::CIceNeedle(runtime, origin, 2, 1, 0.0, 0.0f, 0.3f);
    for (int i = 0; i < 52; ++i)
        tick(i == 0 ? 0.0 : kDt);
    ASSERT_TRUE(alive(row));
    // The first needle's crystals have ended, the second's live on.
    EXPECT_EQ(crystals().size(), 5u);
    EXPECT_FALSE(billboards_of<CTriangle>().empty());
    EXPECT_TRUE(keyed("ice_01").empty());
    EXPECT_TRUE(billboards_of<CBBAfter>().empty());
}

// The column billboard stays out of the registry; its rectangle is what
// the row reports, until its life ends.
TEST_F(EffectIceNeedle, ColumnsGiveTheScreenRectanglesUntilTheyEnd) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    auto* const row = new efEffect::CIceNeedle(runtime, origin, 2, 1, 0.0, 1.0f, 1.0f);
    std::vector<screen_rect_t> rects;
    row->CollectScreenRects(rects);
    EXPECT_TRUE(rects.empty());
    for (int i = 0; i < 13; ++i)
        tick(i == 0 ? 0.0 : kDt);
    ASSERT_EQ(row->columns.size(), 2u);  // the second started at 0.18
    ASSERT_NE(row->columns[0], nullptr);
    EXPECT_EQ(row->columns[0]->texture_object(), nullptr);
    EXPECT_EQ(row->columns[0]->flags & CBillboard::kRegistered, 0u);
    // Past 0.2 s the column is (2.1 q, 3.45 q), at x + 0.8 step q, pivot
    // (0, 1); q = 3 / 4 for the first of two needles of size 1.
    const float q = 0.75f;
    row->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].left, 0.8f * q - 2.1f * q, 1e-5f);
    EXPECT_NEAR(rects[0].right, 0.8f * q + 2.1f * q, 1e-5f);
    EXPECT_NEAR(rects[0].top, 0.3f + 2.0f * 3.45f * q, 1e-5f);
    EXPECT_NEAR(rects[0].bottom, 0.3f, 1e-5f);
    // Past 0.8 s the first column has ended; the second reports alone.
    for (int i = 0; i < 40 && alive(row); ++i)
        tick(kDt);
    ASSERT_TRUE(alive(row));
    ASSERT_EQ(row->columns.size(), 2u);
    EXPECT_EQ(row->columns[0], nullptr);
    ASSERT_NE(row->columns[1], nullptr);
    rects.clear();
    row->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].left, 1.5f + 0.8f - 2.1f, 1e-5f);
}

// Scale 1 at height y: 18 needles in rows y + 30, 24, 18, 12, 6 and 0
// (H = 20 × 1.5), each row 0.04 s later than the one above; the column
// hangs from y + 52.5.
TEST_F(EffectIceNeedle, IceSpecialRowsAndColumn) {
    EffectRequest request;
    request.position[0] = 1.0f;
    request.position[1] = 2.0f;
    request.position[2] = 3.0f;
    request.scale[0] = 1.0f;
    std::unique_ptr<efEffect::CIceSpecial> special(SpawnIceSpecial(runtime, request));
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(alive(special.get()));
    const std::vector<efEffect::CIceNeedle*> needles = effects_of<efEffect::CIceNeedle>();
    ASSERT_EQ(needles.size(), 18u);
    for (int i = 0; i < 6; ++i) {
        const float y = 2.0f + 30.0f * static_cast<float>(5 - i) / 5.0f;
        const float xs[3] = {1.0f + 2.25f, 1.0f - 2.25f, 1.0f};
        const float steps[3] = {1.0f, -1.0f, 0.0f};
        const float sizes[3] = {1.5f, 1.5f, 2.25f};
        for (int k = 0; k < 3; ++k) {
            const efEffect::CIceNeedle& n = *needles[static_cast<std::size_t>(i * 3 + k)];
            EXPECT_FLOAT_EQ(n.origin[0], xs[k]);
            EXPECT_FLOAT_EQ(n.origin[1], y) << i;
            EXPECT_EQ(n.step, steps[k]);
            EXPECT_EQ(n.size, sizes[k]);
            EXPECT_EQ(n.count, 1u);
            EXPECT_DOUBLE_EQ(n.time, -0.04 * i);
        }
    }
    EXPECT_NEAR(needles[15]->time - needles[0]->time, -0.2, 1e-12);
    EXPECT_FLOAT_EQ(special->top[1], 2.0f + 52.5f);
    EXPECT_FLOAT_EQ(special->height, 52.5f);
    EXPECT_FLOAT_EQ(special->width, 2.25f);
    EXPECT_EQ(special->life, 1.2);

    // The lowest row's first needle starts 0.2 s after the highest's.
    for (int i = 0; i < 13; ++i)
        tick(i == 0 ? 0.0 : kDt);
    EXPECT_EQ(needles[0]->made, 1u);
    EXPECT_EQ(needles[15]->made, 0u);
    for (int i = 0; i < 2; ++i)
        tick(kDt);
    EXPECT_EQ(needles[15]->made, 1u);

    // The owner steps the column: made at once, full grown past 0.4 s.
    special->time = 0.0;
    ASSERT_TRUE(special->Update(0.0));
    ASSERT_EQ(special->columns.size(), 1u);
    special->time = 0.5;
    ASSERT_TRUE(special->Update(0.5));
    std::vector<screen_rect_t> rects;
    special->CollectScreenRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].left, 1.0f - 6.75f, 1e-4f);
    EXPECT_NEAR(rects[0].right, 1.0f + 6.75f, 1e-4f);
    EXPECT_NEAR(rects[0].top, 2.0f + 52.5f + 0.3f, 1e-4f);
    EXPECT_NEAR(rects[0].bottom, 2.0f + 52.5f + 0.3f - 52.5f, 1e-4f);
    special->time = 1.2;
    EXPECT_FALSE(special->Update(0.7));
}

// The count is |trunc(value)| by the checked conversion (held to 1..1000);
// only a whole negative value turns the row round.
TEST_F(EffectIceNeedle, NeedleRequestCountAndSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row_t {
        float value;
        std::uint32_t count;
        float step;
    };
    const row_t rows[] = {
        {3.7f, 3, 0.5f},      {-2.5f, 2, -0.5f},
        {-0.5f, 1, 0.5f},     {0.0f, 1, 0.5f},
        {nan, 1, 0.5f},       {inf, 1, 0.5f},
        {-inf, 1, 0.5f},      {5000.0f, 1000, 0.5f},
        {-3e9f, 1000, -0.5f}, {-2147483648.0f, 1000, -0.5f},
    };
    for (const row_t& r : rows) {
        EffectRequest request;
        request.position[0] = 4.0f;
        request.rotation[0] = 0.5f;
        request.scale[0] = 2.0f;
        request.time = -0.25;
        request.set_param1(r.value);
        std::unique_ptr<efEffect::CIceNeedle> row(SpawnIceNeedle(runtime, request));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(alive(row.get())) << r.value;
        EXPECT_EQ(row->count, r.count) << r.value;
        EXPECT_EQ(row->step, r.step) << r.value;
        EXPECT_EQ(row->size, 2.0f);
        EXPECT_EQ(row->time, -0.25);
        EXPECT_EQ(row->origin[0], 4.0f);
    }
}
