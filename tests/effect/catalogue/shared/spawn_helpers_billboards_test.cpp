// The billboard and model spawners: records, tracks, textures, delays and
// what a refused registration leaves.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/billboard_param.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace spawn_billboards_test {

class SpawnBillboards : public spawn_testing::spawn_test {};

// The alpha of a colour.
std::uint32_t alpha(std::uint32_t argb) {
    return argb >> 24;
}

}  // namespace spawn_billboards_test

using namespace spawn_billboards_test;

// Size 2, life 1: half size 2 sqrt(t) (the float of it), the colour's alpha
// held until 0.7 s, then (1 - t) / 0.3 of it; gone at 1.0 s.
TEST_F(SpawnBillboards, SpawnBillboardGrowsAlongTheSquareRootAndFadesFromSevenTenths) {
    CBillboard* b = SpawnBillboard(runtime, u"ball_02", kOrigin, 1.0, 2.0f, 0xC8FF8040u, 7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->category, 7);
    EXPECT_EQ(texture_key(*b), "ball_02");
    EXPECT_EQ(b->depth_test, 0);
    EXPECT_EQ(b->base.size[0], 0.0f);
    EXPECT_EQ(b->base.size[1], 0.0f);
    const struct {
        double t;
        float size;
        std::uint32_t alpha;
    } rows[] = {
        {0.0, 0.0f, 200},
        {0.25, 1.0f, 200},
        {0.64, 1.6f, 200},
        {0.7, 2.0f * std::sqrt(0.7f), 200},
        // (1 - 0.85) / 0.3 = 0.5 of 200/255, times 255: 100.
        {0.85, 2.0f * std::sqrt(0.85f), 100},
        // 0.1 / 0.3 of 200: 66.67.
        {0.9, 2.0f * std::sqrt(0.9f), 66},
    };
    for (const auto& row : rows) {
        at(*b, row.t);
        EXPECT_NEAR(b->current.size[0], row.size, 1e-6) << row.t;
        EXPECT_NEAR(b->current.size[1], row.size, 1e-6) << row.t;
        EXPECT_NEAR(alpha(b->current.colour), row.alpha, 1.0) << row.t;
        EXPECT_EQ(b->current.colour & 0x00FFFFFFu, 0x00FF8040u) << row.t;
    }
    // The life runs out at 1.0 s: the manager lets it go.
    b->time = 0.99;
    step(0.0);
    step(0.02);
    EXPECT_TRUE(billboards(7).empty());
}

// The table's four: drawable, curve, depth test and category.
TEST_F(SpawnBillboards, TheSimpleHelpersDifferByDrawableCurveAndDepthTest) {
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CBillboard* root4 = SpawnBillboardRoot4(runtime, u"hit1", kOrigin, 1.0, 3.0f, 0xFFFFFFFFu, 4);
    CPrimitive* prim = SpawnPrimitiveRoot4(runtime, u"hit2", kOrigin, 1.0, 3.0f, 0xFFFFFFFFu, 3);
    CPrimitive* glow = SpawnGlowPrimitive(runtime, u"ball_03", kOrigin, 1.0, 3.0f, 0xFFFFFFFFu, up);
    CPrimitive* flat =
        SpawnGlowPrimitive(runtime, u"ball_03", kOrigin, 1.0, 3.0f, 0xFFFFFFFFu, nullptr);
    ASSERT_TRUE(root4 && prim && glow && flat);
    const struct {
        CBillboard* b;
        std::int32_t category;
        std::uint8_t depth;
        float size_at_sixteenth;  // the curve at t = 1/16
    } rows[] = {
        {root4, 4, 0, 1.5f},  // 3 × (1/16)^(1/4)
        {prim, 3, 1, 1.5f},
        {glow, 5, 1, 0.75f},  // 3 × (1/16)^(1/2)
        {flat, 5, 1, 0.75f},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.b->category, row.category);
        EXPECT_EQ(row.b->depth_test, row.depth);
        at(*row.b, 1.0 / 16.0);
        EXPECT_FLOAT_EQ(row.b->current.size[0], row.size_at_sixteenth);
        EXPECT_EQ(row.b->alpha_track.first[0], 0.0f);
        EXPECT_EQ(row.b->alpha_track.second[0], 0.7f);
    }
    EXPECT_EQ(texture_key(*root4), "hit1");
    EXPECT_EQ(prim->mode, 0);
    EXPECT_EQ(prim->face_camera, 0);
    EXPECT_EQ(glow->mode, 1);
    EXPECT_EQ(glow->axis[2], 1.0f);
    EXPECT_EQ(flat->mode, 0);
    EXPECT_EQ(flat->axis[1], 1.0f);
}

// A category without a batch manager: the drawable is refused and deleted,
// the helper gives null (false) and sets nothing more.
TEST_F(SpawnBillboards, ARefusedRegistrationEndsTheSingleHelpers) {
    EXPECT_EQ(SpawnBillboard(runtime, u"ball_02", kOrigin, 1.0, 1.0f, 0xFFFFFFFFu, 16), nullptr);
    EXPECT_EQ(SpawnPrimitiveRoot4(runtime, u"ball_02", kOrigin, 1.0, 1.0f, 0xFFFFFFFFu, -1),
              nullptr);
    EXPECT_FALSE(SpawnRingPrimitive(runtime, kOrigin, 1.0, 1.0f, 2.0f, 0xFFFFFFFFu, 99, 1));
    // The swirl takes its rotation and two raw steps before it registers.
    EXPECT_FALSE(SpawnWindSwirl(runtime, 1.0f, 0.0f, 16, 1.0, kOrigin, 0xFFFFFFFFu, 1.0f, 2.0f));
    EXPECT_EQ(runtime.random, advanced(effect_testing::kTestSeed, 3));
    EXPECT_EQ(SpawnWindSpin(runtime, kOrigin, 1.0f, 2.0f, 0xFFFFFFFFu, 20, 1.0), nullptr);
    EXPECT_EQ(runtime.random, advanced(effect_testing::kTestSeed, 4));
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_TRUE(D3D_TextureSet().empty());
}

// Both rings: a 32-segment band, "effect06" eight times around, scale from
// 0 to (radius, 0, radius) along the square root; the plain one faces the
// camera without the depth test, the Fade one lies flat with it.
TEST_F(SpawnBillboards, CylinderModelsFaceTheCameraOrLieFlat) {
    const float at_point[3] = {1.0f, 2.0f, 3.0f};
    CEffectModel* facing =
        SpawnCylinderModel(runtime, at_point, 0xFF102030u, 4.0f, 0x80405060u, 0.5f, 0.8);
    CEffectModel* flat =
        SpawnCylinderModelFade(runtime, at_point, 0xFF102030u, 4.0f, 0x80405060u, 0.5f, 0.8);
    ASSERT_TRUE(facing && flat);
    EXPECT_EQ(facing->face_camera, 1);
    EXPECT_EQ(facing->depth_test, 0);
    EXPECT_EQ(flat->face_camera, 0);
    EXPECT_EQ(flat->depth_test, 1);
    for (CEffectModel* m : {facing, flat}) {
        EXPECT_EQ(m->category, 5);
        EXPECT_EQ(m->lifetime, 0.8);
        EXPECT_EQ(m->model.segments, 32u);
        EXPECT_EQ(m->model.rings, 1u);
        EXPECT_EQ(texture_key(m->texture.get()), "effect06");
        EXPECT_EQ(m->base.uv[2], 8.0f);
        EXPECT_EQ(m->base.uv[3], 0.5f);
        EXPECT_EQ(m->base.scale[0], 0.0f);
        EXPECT_EQ(m->base.first_colour, 0xFF102030u);
        EXPECT_EQ(m->base.last_colour, 0x80405060u);
        EXPECT_EQ(m->scale_track.function, &TrackLerp3);
        EXPECT_EQ(curve_of(m->scale_track.argument), curve_t(CurveRoot2));
        EXPECT_EQ(m->scale_track.first, (std::array<float, 3>{4.0f, 0.0f, 4.0f}));
        EXPECT_EQ(m->alpha_track.function, &TrackFadeInHoldOut);
        EXPECT_EQ(m->alpha_track.second[0], 0.7f);
        // A quarter of the life: half the radius.
        m->time = 0.2;
        m->Update(0.0);
        EXPECT_FLOAT_EQ(m->scale[0], 2.0f);
        EXPECT_EQ(m->scale[1], 0.0f);
    }
    EXPECT_EQ(models().size(), 2u);
}

// Without a drawing device the band cannot be built: the model is deleted
// and the helper gives null.
TEST(SpawnCylinderWithoutDevice, TheModelIsDeletedAndNullReturned) {
    effect_testing::fake_device_t device;
    runtime_t runtime(&device, sound_env_t{}, effect_testing::kTestSeed);
    const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(device.draw_device(), nullptr);
    EXPECT_EQ(SpawnCylinderModel(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0),
              nullptr);
    EXPECT_EQ(SpawnCylinderModelFade(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0),
              nullptr);
    EXPECT_EQ(runtime.EffectLiveCount[5], 0);
}

// Count 2, delay 0.1: two shines of three flares, then two rings of each
// texture with the colour's alpha halved, ring i 0.1 + 0.05 i late.
TEST_F(SpawnBillboards, ImpactRingsStartAfterTheirDelaysAtHalfAlpha) {
    CBillboard* last = SpawnImpactRings(runtime, kOrigin, 0xC8FFFFFFu, 2.0f, 2, 1.0f, 0.1);
    const std::vector<CBillboard*> all = billboards(5);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(last, all.back());
    const struct {
        const char* key;
        double time;
        float size;
    } rings[] = {
        {"circle_11", -0.1, 3.0f},
        {"circle_11", -0.15, 3.0f},
        {"circle_30", -0.1, 5.6f},
        {"circle_30", -0.15, 5.6f},
    };
    for (int i = 0; i < 4; ++i) {
        const CBillboard& ring = *all[static_cast<std::size_t>(6 + i)];
        EXPECT_EQ(texture_key(ring), rings[i].key);
        EXPECT_DOUBLE_EQ(ring.time, rings[i].time);
        EXPECT_EQ(ring.base.colour, 0x64FFFFFFu);
        EXPECT_EQ(ring.size_track.first[0], rings[i].size);
        EXPECT_EQ(ring.lifetime, 0.3);
    }
    // The shines: 0xC86432 at 1.5 and then 2 times the size.
    EXPECT_FLOAT_EQ(all[0]->base.size[0], 0.6f * 3.0f);
    EXPECT_FLOAT_EQ(all[3]->base.size[0], 0.6f * 4.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(all[static_cast<std::size_t>(i)]->time, -0.1);
    // Stepped by the frame: nothing has started before 0.1 s.
    step(0.0);
    for (int i = 0; i < 5; ++i)
        step(0.02);
    for (CBillboard* b : billboards(5))
        EXPECT_LT(b->time, 1e-9);
    EXPECT_EQ(SpawnImpactRings(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, 0, 1.0f, 0.0), nullptr);
}

// Three flares of the colour's RGB at alphas 0xC8, 0x64 and 0xF0, each
// turning linearly into the end colour: 0x00C83232 ends transparent.
TEST_F(SpawnBillboards, ShineEndsTransparentWhateverItsStartAlphas) {
    SpawnShine(runtime, kOrigin, 0x11223344u, 2.0f, 0x00C83232u, 0.5, 0.25);
    const std::vector<CBillboard*> flares = billboards(5);
    ASSERT_EQ(flares.size(), 3u);
    const struct {
        const char* key;
        std::uint32_t colour;
        float size;
        float rotation;
    } rows[] = {
        {"shine_00", 0xC8223344u, 1.2f, 0.0f},
        {"shine_00", 0x64223344u, 2.8f, 0.1f},
        {"ball_03", 0xF0223344u, 0.8f, 0.0f},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        CBillboard& f = *flares[i];
        EXPECT_EQ(texture_key(f), rows[i].key);
        EXPECT_EQ(f.base.colour, rows[i].colour);
        EXPECT_FLOAT_EQ(f.base.size[0], rows[i].size);
        EXPECT_FLOAT_EQ(f.base.size[1], rows[i].size);
        EXPECT_EQ(f.base.rotation, rows[i].rotation);
        EXPECT_EQ(f.depth_test, 0);
        EXPECT_EQ(f.time, -0.25);
        EXPECT_EQ(f.size_track.function, &TrackDefault);
        EXPECT_EQ(f.alpha_track.function, &TrackDefault);
        // At the end of the life the colour track stands at the end colour.
        float rgba[4];
        float base[4];
        UnpackColor4f(f.base.colour, base);
        EvaluateTrack(rgba, base, f.lifetime, f.colour_track, f.lifetime);
        EXPECT_EQ(PackColor4f(rgba), 0x00C83232u);
        at(f, 0.25);
        EXPECT_EQ(alpha(f.current.colour), alpha(rows[i].colour) / 2) << i;
    }
}

// k = 1 + 0.3 (aspect - 1) above aspect 1, else 1; the side sparks at half
// the core's alpha, 0.05 s apart.
TEST_F(SpawnBillboards, HitFlashStretchesItsPartsByTheAspect) {
    const struct {
        float aspect;
        float k;
    } rows[] = {{2.0f, 1.3f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        CBillboard* last = SpawnHitFlash(runtime, 0xC0FF0000u, row.aspect, 1, 0.05, kOrigin,
                                         0xFF0000FFu, 2.0f, 0.5f);
        const std::vector<CBillboard*> parts = billboards(5);
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(last, parts.back());
        const CBillboard& line = *parts[0];
        EXPECT_EQ(texture_key(line), "ball_03");
        EXPECT_FLOAT_EQ(line.base.size[0], 0.3f * 2.0f * row.aspect);
        EXPECT_EQ(line.size_track.first, (std::array<float, 2>{0.0f, 10.0f}));
        EXPECT_EQ(line.base.colour, 0xFF0000FFu);
        const float scales[3] = {0.4f, 0.9f, 1.2f};
        const char* keys[3] = {"ball_02", "ball_02", "hit1"};
        for (std::size_t i = 0; i < 3; ++i) {
            const CBillboard& p = *parts[1 + i];
            EXPECT_EQ(texture_key(p), keys[i]);
            EXPECT_FLOAT_EQ(p.size_track.first[0], scales[i] * 2.0f * row.k) << row.aspect;
            EXPECT_FLOAT_EQ(p.size_track.first[1], scales[i] * 2.0f * row.aspect);
            EXPECT_EQ(p.base.rotation, 0.5f);
            EXPECT_EQ(p.time, -0.05);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            const CBillboard& s = *parts[4 + i];
            EXPECT_EQ(texture_key(s), "hit2");
            EXPECT_EQ(s.base.colour, 0x60FF0000u);
            EXPECT_EQ(s.base.pivot[1], i == 0 ? 2.5f : 3.0f);
            EXPECT_DOUBLE_EQ(s.time, -(0.05 * static_cast<double>(i)) - 0.05);
            EXPECT_FLOAT_EQ(s.size_track.first[1], 3.0f);
        }
        for (const CBillboard* b : parts) {
            EXPECT_EQ(b->lifetime, 0.2);
            EXPECT_EQ(b->depth_test, 0);
        }
    }
    ClearAllEffects(runtime);
    SpawnHitFlash(runtime, 0xFFFFFFFFu, 1.0f, 0, 0.0, kOrigin, 0xFFFFFFFFu, 1.0f, 0.0f);
    EXPECT_EQ(billboards(5).size(), 4u);
    SpawnHitBurst(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, 0.0);
    EXPECT_EQ(billboards(5).size(), 7u);
}

// A streak grows from 0.7 of (width, length) and moves along the
// direction as passed; the spark-ball sparks show the first quarter of
// their sheet, the inward one flipped.
TEST_F(SpawnBillboards, StreaksAndSparkBallSparks) {
    const float direction[3] = {0.0f, 2.0f, 0.0f};
    CPrimitive* streak =
        SpawnStreakPrimitive(runtime, kOrigin, 0xFFFFFFFFu, 3.0f, 0.5f, direction, 1.5f, 0.4);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->category, 2);
    EXPECT_FLOAT_EQ(streak->base.size[0], 0.35f);
    EXPECT_FLOAT_EQ(streak->base.size[1], 2.1f);
    EXPECT_EQ(streak->position_track.first, (std::array<float, 3>{0.0f, 3.0f, 0.0f}));
    EXPECT_EQ(streak->axis[1], 2.0f);
    EXPECT_EQ(streak->face_camera, 1);
    EXPECT_EQ(streak->depth_test, 1);

    CBillboard* out =
        SpawnSparkBallBillboard(runtime, kOrigin, 0xFFFFFFFFu, 0.5, 2.0f, 1.0f, 0.3f, 2.7f);
    CBillboard* in =
        SpawnSparkBallInward(runtime, kOrigin, 0xFFFFFFFFu, 2.0f, 1.0f, 0.3f, 3.0f, 0.5);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(texture_key(*out), "spark_ball");
    EXPECT_EQ(out->base.uv[2], 0.25f);
    EXPECT_EQ(out->base.uv[3], 1.0f);
    EXPECT_FLOAT_EQ(out->base.size[0], 0.7f);
    EXPECT_FLOAT_EQ(out->base.size[1], 1.4f);
    EXPECT_EQ(out->pivot_track.first, (std::array<float, 2>{0.0f, 2.7f}));
    EXPECT_EQ(in->base.uv[1], 1.0f);
    EXPECT_EQ(in->base.uv[3], 0.0f);
    EXPECT_EQ(in->base.pivot[1], 3.0f);
    EXPECT_EQ(in->pivot_track.first, (std::array<float, 2>{0.0f, 0.4f}));
    EXPECT_EQ(curve_of(in->pivot_track.argument), curve_t(CurvePow2));
    EXPECT_FLOAT_EQ(in->size_track.first[1], 0.8f);
    EXPECT_EQ(in->alpha_track.second[0], 0.9f);
}

// The swirl's two raw steps pick the mirroring: a = 1 - bit 0 of the
// first, b = 1 - bit 0 of the second; it orbits half a turn per second and
// starts at alpha 0.
TEST_F(SpawnBillboards, WindSwirlMirrorsByTwoRawStepsAndOrbitsHalfATurnPerSecond) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const float u = RandomFloatRange(std::pair{0.0f, 1.0f}, replay);
    const float a = static_cast<float>(1u - (XorShift128Next(replay) & 1u));
    const float b = static_cast<float>(1u - (XorShift128Next(replay) & 1u));
    const float centre[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(SpawnWindSwirl(runtime, 2.0f, 0.5f, 4, 0.5, centre, 0xFFFFFFFFu, 1.0f, 3.0f));
    EXPECT_EQ(runtime.random, replay);
    CBillboard& swirl = *billboards(4).at(0);
    EXPECT_EQ(texture_key(swirl), "wind_00");
    EXPECT_EQ(swirl.base.rotation, 6.2831855f * u);
    EXPECT_EQ(swirl.base.uv[0], 1.0f - a);
    EXPECT_EQ(swirl.base.uv[1], 1.0f - b);
    EXPECT_EQ(swirl.base.uv[2], a);
    EXPECT_EQ(swirl.base.uv[3], b);
    EXPECT_EQ(swirl.current.colour >> 24, 0u);
    EXPECT_EQ(swirl.position_track.first, (std::array<float, 3>{0.5f, 0.0f, 2.0f}));
    EXPECT_FLOAT_EQ(swirl.position_track.second[0], 0.5f + 3.1415927f * 0.5f);
    EXPECT_FLOAT_EQ(swirl.rotation_track.first[0], 6.2831855f * u + 6.2831855f * 0.5f);
    // At the end of the half-second life: a quarter turn on from azimuth
    // 0.5 at radius 2 around the centre.
    at(swirl, 0.4999999);
    EXPECT_NEAR(swirl.current.position[0], 1.0f + 2.0f * std::cos(0.5f + 3.1415927f / 2), 1e-5);
    EXPECT_NEAR(swirl.current.position[2], 2.0f * std::sin(0.5f + 3.1415927f / 2), 1e-5);

    // The spin: CurveRoot2 growing, CurvePow2 shrinking.
    CBillboard* grow = SpawnWindSpin(runtime, kOrigin, 1.0f, 2.0f, 0xFFFFFFFFu, 5, 1.0);
    CBillboard* shrink = SpawnWindSpin(runtime, kOrigin, 2.0f, 1.0f, 0xFFFFFFFFu, 5, 1.0);
    ASSERT_TRUE(grow && shrink);
    EXPECT_EQ(curve_of(grow->size_track.argument), curve_t(CurveRoot2));
    EXPECT_EQ(curve_of(shrink->size_track.argument), curve_t(CurvePow2));
    EXPECT_EQ(texture_key(*grow), "wind_03");
    EXPECT_EQ(grow->depth_test, 0);
}

// The ground ring: "circle_18" growing linearly, the depth test as passed.
TEST_F(SpawnBillboards, RingPrimitiveGrowsLinearlyWithTheDepthTestPassed) {
    ASSERT_TRUE(SpawnRingPrimitive(runtime, kOrigin, 1.0, 1.0f, 3.0f, 0x80FFFFFFu, 3, 0));
    CBillboard& ring = *billboards(3).at(0);
    EXPECT_EQ(texture_key(ring), "circle_18");
    EXPECT_EQ(ring.depth_test, 0);
    at(ring, 0.5);
    EXPECT_FLOAT_EQ(ring.current.size[0], 2.0f);
    EXPECT_EQ(ring.current.colour, 0x80FFFFFFu);
}
