// Lightning bolts on the recording device, seeded: the volt's defaults, the
// count's clamps, regeneration on interval boundaries and the freeze, the
// run's window, the strips and their splits, and the thunder ball's count.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random_range.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/strip_fixture.h"
#include "effect/runtime/thunder_ball.h"
#include "effect/runtime/tracks.h"
#include "effect/runtime/vertex_mgr.h"

using namespace tavrin::effect;

namespace effect_thunder_test {

const float kStart[3] = {0.0f, 0.0f, 0.0f};
const float kBend[3] = {5.0f, 0.0f, 0.0f};
const float kEnd[3] = {10.0f, 0.0f, 0.0f};

// The specular colour of vertex `index` of a recorded draw.
std::uint32_t specular_of(const gfx::RecordedCall& call, std::uint32_t index) {
    std::uint32_t value = 0;
    std::memcpy(&value, call.vertices.data() + std::size_t{index} * 32 + 20, 4);
    return value;
}

class Thunder : public effect_testing::strip_test {};

}  // namespace effect_thunder_test

using namespace effect_thunder_test;

// Path length 10 and width 0.5: jitter 10 × 0.5 / 10 = 0.5, count trunc(10
// / 0.5 / 5) = 4; the guide points lie on the two quadratic halves at x 0,
// 2.5, 5, 7.5, 10; the inner three move by at most the jitter. Generating
// takes three draws per inner point and one for the u slide: 10.
TEST_F(Thunder, AVoltTakesItsCountAndJitterFromThePath) {
    auto* const volt = new CLightningVolt(runtime, kStart, kBend, kEnd, 0.5f, 0.0f, 0, 1.0);
    EXPECT_EQ(volt->segments, 4);
    EXPECT_EQ(volt->cached_count, 4);
    EXPECT_EQ(volt->last_drawn, 4);
    EXPECT_FLOAT_EQ(volt->jitter, 0.5f);
    EXPECT_DOUBLE_EQ(volt->interval, 0.029999999329447746);
    const float guide_x[5] = {0.0f, 2.5f, 5.0f, 7.5f, 10.0f};
    for (int k = 0; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(volt->guide[k][0], guide_x[k]) << k;
        const float dx = volt->drawn[k][0] - volt->guide[k][0];
        const float dy = volt->drawn[k][1];
        const float dz = volt->drawn[k][2];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f + 1e-5f) << k;
    }
    EXPECT_EQ(volt->drawn[0], (CEffectThunder::point_t{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(volt->drawn[4], (CEffectThunder::point_t{10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(runtime.random, after(effect_testing::kTestSeed, 10));
    // The slide is the tenth draw, added to both u values.
    RandomState128 nine = after(effect_testing::kTestSeed, 9);
    const float slide = RandomFloatRange(g_randomZeroToOneRange, nine);
    EXPECT_FLOAT_EQ(volt->u_start, slide);
    EXPECT_FLOAT_EQ(volt->u_step_end, 0.25f + slide);
}

// A given count of 40 is generated as 32 and draws 33 points (64
// primitives); a count that comes out 0 (path 1, width 0.5) is one segment,
// drawn as one strip of two points; width 0 saturates to 32, a NaN width
// gives 1.
TEST_F(Thunder, CountsClampToOneToThirtyTwo) {
    struct case_t {
        float end_x;
        float width;
        std::int32_t given;
        std::int32_t segments;
    };
    const case_t cases[] = {
        {10.0f, 0.5f, 40, 32},
        {1.0f, 0.5f, 0, 1},
        {10.0f, 0.0f, 0, 32},
        {10.0f, std::numeric_limits<float>::quiet_NaN(), 0, 1},
    };
    for (const case_t& c : cases) {
        const float bend[3] = {c.end_x / 2.0f, 0.0f, 0.0f};
        const float end[3] = {c.end_x, 0.0f, 0.0f};
        auto* const volt =
            new CLightningVolt(runtime, kStart, bend, end, c.width, 0.1f, c.given, 1.0);
        EXPECT_EQ(volt->segments, c.segments) << c.end_x << " " << c.width;
        EXPECT_EQ(volt->last_drawn, c.segments);
        if (std::isnan(c.width)) {
            delete volt;
            continue;
        }
        recorder_.ClearCalls();
        volt->Draw();
        const auto drawn = strips();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].args[1], static_cast<std::uint32_t>(2 * (c.segments + 1) - 2));
        delete volt;
    }
    // The plain bolt clamps the same way when it generates.
    CEffectThunder bolt(runtime, kStart, kBend, kEnd, 0.5f, 0.0f, 0.0f);
    bolt.segments = 0;
    bolt.Generate();
    EXPECT_EQ(bolt.segments, 1);
    EXPECT_EQ(bolt.cached_count, 1);
    bolt.segments = -7;
    bolt.Generate();
    EXPECT_EQ(bolt.segments, 1);
}

// Interval 0.03 s: with a step of 0.01 s the path changes in the steps
// that cross 0.03, 0.06, 0.09 ...; a step inside an interval draws
// nothing. From f = time / lifetime above 0.8 on the bolt is frozen; both
// colours take the alpha trunc((1 - f) × 255).
TEST_F(Thunder, AVoltRegeneratesOnlyOnBoundariesFadesAndFreezes) {
    auto* const volt = new CLightningVolt(runtime, kStart, kBend, kEnd, 0.5f, 0.0f, 0, 0.5);
    struct step_t {
        double time;
        double dt;
        bool regenerates;
    };
    const step_t steps[] = {
        {0.02, 0.02, false},  {0.035, 0.015, true}, {0.05, 0.015, false},
        {0.061, 0.011, true}, {0.25, 0.01, false},
    };
    for (const step_t& s : steps) {
        const RandomState128 before = runtime.random;
        volt->time = s.time;
        EXPECT_TRUE(volt->Update(s.dt));
        EXPECT_EQ(runtime.random != before, s.regenerates) << s.time;
    }
    // f = 0.5: alpha 127.
    EXPECT_EQ(volt->colour, 0x7FFFA0FFu);
    EXPECT_EQ(volt->end_colour, 0x7F603EFAu);
    // f = 0.82: 45.9 → 45, frozen afterwards.
    volt->time = 0.41;
    volt->Update(0.001);
    EXPECT_EQ(volt->colour >> 24, 45u);
    EXPECT_EQ(volt->interval, 0.0);
    const RandomState128 frozen = runtime.random;
    volt->time = 0.46;
    EXPECT_TRUE(volt->Update(0.05));
    EXPECT_EQ(runtime.random, frozen);
    // Alive at the lifetime, dead past it.
    volt->time = 0.5;
    EXPECT_TRUE(volt->Update(0.04));
    volt->time = 0.5000001;
    EXPECT_FALSE(volt->Update(0.0000001));
    delete volt;
}

// A volt of lifetime 0 saturates its alpha instead of converting NaN.
TEST_F(Thunder, AVoltOfNoLifetimeHasAlphaZero) {
    auto* const volt = new CLightningVolt(runtime, kStart, kBend, kEnd, 0.5f, 0.0f, 0, 0.0);
    EXPECT_TRUE(volt->Update(0.0));
    EXPECT_EQ(volt->colour >> 24, 0u);
    delete volt;
}

// Run length 0.25 over 8 segments (path 10, width 0.25) and lifetime 1:
// h = 1.25 t. At 0 nothing is lit; at 0.1 points 0..1 (the window
// entering); at 0.5 points 3..5, a quarter of the path; at the lifetime
// only point 8 (nothing drawn); past it the run is dead.
TEST_F(Thunder, ARunLightsATravellingWindow) {
    CLightningRun* const run =
        SpawnLightningRun(runtime, u"thunder_00", kStart, kBend, kEnd, 0.25f, 0.0f, 0, 0.25f, 1.0);
    EXPECT_EQ(run->segments, 8);
    EXPECT_EQ(run->pointed_ends, 1);
    struct case_t {
        double time;
        std::int32_t first;
        std::int32_t last;
        std::size_t draws;
    };
    const case_t cases[] = {{0.0, 0, 0, 0}, {0.1, 0, 1, 1}, {0.5, 3, 5, 1}, {1.0, 8, 8, 0}};
    for (const case_t& c : cases) {
        run->time = c.time;
        ASSERT_TRUE(run->Update(0.0));
        EXPECT_EQ(run->first_drawn, c.first) << c.time;
        EXPECT_EQ(run->last_drawn, c.last) << c.time;
        recorder_.ClearCalls();
        run->Draw();
        const auto drawn = strips();
        ASSERT_EQ(drawn.size(), c.draws) << c.time;
        if (c.draws == 1) {
            EXPECT_EQ(drawn[0].args[1], static_cast<std::uint32_t>(2 * (c.last - c.first + 1) - 2));
        }
    }
    run->time = 1.01;
    EXPECT_FALSE(run->Update(0.01));
    delete run;
}

// A straight bolt along x through the origin: at the centre point (10
// units away) the strip is projection scale × width / 10 wide on each side,
// straight across the path (y), with v0 and v1; pointed ends put both
// vertices of the end points on the point in the end colour with v 0.125.
// Linear fog from 0 to 20 gives the specular alpha 127 at 10 units. The
// draw uses FVF 0x1C4 and sets ZENABLE to the depth test, then back.
TEST_F(Thunder, AStripIsAsWideAsTheProjectedWidthWithPointedEnds) {
    const float start[3] = {-2.0f, 0.0f, 0.0f};
    const float bend[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {2.0f, 0.0f, 0.0f};
    CEffectThunder bolt(runtime, start, bend, end, 0.5f, 0.0f, 0.0f);
    bolt.segments = 2;
    bolt.last_drawn = 2;
    bolt.pointed_ends = 1;
    bolt.depth_test = 0;
    bolt.Generate();
    runtime.view.fog.enabled = 1;
    runtime.view.fog.mode = D3DFOG_LINEAR;
    runtime.view.fog.density_or_start = 0.0f;
    runtime.view.fog.end = 20.0f;
    const std::uint32_t z_before = render_state(D3DRS_ZENABLE);
    recorder_.ClearCalls();
    bolt.Draw();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 1u);
    const gfx::RecordedCall& call = drawn[0];
    EXPECT_EQ(call.fvf, 0x1C4u);
    EXPECT_EQ(call.args[1], 4u);
    ASSERT_EQ(call.VertexCount(), 6u);
    const float half = runtime.view.projection_scale * 0.5f / 10.0f;
    const gfx::VertexFields a = call.Vertex(2);
    const gfx::VertexFields b = call.Vertex(3);
    EXPECT_NEAR(a.x, 640.0f, 1e-3f);
    EXPECT_NEAR(a.y, 360.0f + half, 1e-3f);
    EXPECT_NEAR(b.y, 360.0f - half, 1e-3f);
    EXPECT_EQ(a.diffuse, 0xFFFFA0FFu);
    EXPECT_FLOAT_EQ(a.v, 0.0f);
    EXPECT_FLOAT_EQ(b.v, 0.25f);
    EXPECT_EQ(specular_of(call, 2), 0x7F000000u);
    for (std::uint32_t i : {0u, 1u, 4u, 5u}) {
        EXPECT_EQ(call.Vertex(i).diffuse, 0xFF603EFAu) << i;
        EXPECT_FLOAT_EQ(call.Vertex(i).v, 0.125f) << i;
    }
    EXPECT_EQ(call.Vertex(0).x, call.Vertex(1).x);
    EXPECT_EQ(call.Vertex(4).y, call.Vertex(5).y);
    // u grows by the step per point.
    EXPECT_NEAR(call.Vertex(2).u - call.Vertex(0).u, bolt.u_step_end - bolt.u_start, 1e-6f);
    const auto z_sets = recorder_.Calls("SetRenderState");
    ASSERT_GE(z_sets.size(), 2u);
    EXPECT_EQ(z_sets.front().args, (std::vector<std::uint32_t>{D3DRS_ZENABLE, 0u}));
    EXPECT_EQ(z_sets.back().args, (std::vector<std::uint32_t>{D3DRS_ZENABLE, z_before}));
    EXPECT_EQ(render_state(D3DRS_ZENABLE), z_before);
}

// A point behind the camera ends one strip and starts the next: points 0
// and 1, then 3 and 4, two strips of two primitives.
TEST_F(Thunder, ABehindPointSplitsTheStrip) {
    CEffectThunder bolt(runtime, kStart, kBend, kEnd, 0.5f, 0.0f, 0.0f);
    bolt.segments = 4;
    bolt.last_drawn = 4;
    bolt.Generate();
    bolt.drawn[2] = {0.0f, 0.0f, -20.0f};
    recorder_.ClearCalls();
    bolt.Draw();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].args[1], 2u);
    EXPECT_EQ(drawn[1].args[1], 2u);
    // Nothing before the points are generated for the current count.
    bolt.segments = 5;
    recorder_.ClearCalls();
    bolt.Draw();
    EXPECT_TRUE(strips().empty());
}

// Lifetime 1: 35 volts (and 70 sparks), then the ball is gone, even when
// one frame of 2 s spans 133 periods.
TEST_F(Thunder, ABallOfLifetimeOneEmitsThirtyFiveBoltsEvenInOneLongFrame) {
    SpawnThunderBall(runtime, kStart, 0, 1.0, 18.0f, 1.0f);
    UpdateAllEffects(runtime, 0.0);
    EXPECT_EQ(registered<CThunderBall>().size(), 1u);
    UpdateAllEffects(runtime, 2.0);
    EXPECT_TRUE(registered<CThunderBall>().empty());
    const auto volts = registered<CLightningVolt>();
    ASSERT_EQ(volts.size(), 35u);
    ASSERT_NE(runtime.vertex_managers[5], nullptr);
    EXPECT_EQ(runtime.vertex_managers[5]->live(), 70);
    for (const CLightningVolt* volt : volts) {
        EXPECT_EQ(volt->pointed_ends, 1);
        EXPECT_EQ(volt->depth_test, 0);
        EXPECT_EQ(volt->lifetime, 0.699999988079071);
        EXPECT_GE(volt->segments, 5);
        EXPECT_LE(volt->segments, 8);
    }
    const CVertexMgr& sparks = *runtime.vertex_managers[5];
    for (std::int32_t i = 0; i < sparks.count; ++i) {
        const CBillboard* const spark = sparks.billboards[static_cast<std::size_t>(i)];
        ASSERT_NE(spark, nullptr);
        EXPECT_EQ(spark->base.colour, 0xFFC86432u);
        EXPECT_EQ(spark->depth_test, 0);
        EXPECT_GE(spark->lifetime, 0.5);
        EXPECT_LT(spark->lifetime, 0.8);
        EXPECT_EQ(spark->position_track.function, &TrackLerp3);
        EXPECT_EQ(spark->alpha_track.function, &TrackFadeInHoldOut);
    }
}

// In frames of 1/60 s the same ball emits one or two volts a frame and ends
// with its 35th; a ball of lifetime 0 ends at its first emission.
TEST_F(Thunder, ABallEndsWithItsTargetAndLifetimeZeroEndsAtOnce) {
    SpawnThunderBall(runtime, kStart, 1, 1.0, 18.0f, 1.0f);
    int frames = 0;
    UpdateAllEffects(runtime, 0.0);
    while (!registered<CThunderBall>().empty() && frames < 100) {
        UpdateAllEffects(runtime, 1.0 / 60.0);
        ++frames;
    }
    EXPECT_EQ(registered<CLightningVolt>().size(), 35u);
    // 35 × 0.015 = 0.525 s: frame 32 (0.5333 s) crosses the 35th period.
    EXPECT_EQ(frames, 32);
    const CVertexMgr& sparks = *runtime.vertex_managers[5];
    for (std::int32_t i = 0; i < sparks.count; ++i) {
        if (const CBillboard* const spark = sparks.billboards[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(spark->base.colour, 0xFF6464C8u);
        }
    }
    ClearAllEffects(runtime);

    SpawnThunderBall(runtime, kStart, 0, 0.0, 18.0f, 1.0f);
    UpdateAllEffects(runtime, 0.0);
    UpdateAllEffects(runtime, 1.0 / 60.0);
    EXPECT_TRUE(registered<CThunderBall>().empty());
    EXPECT_EQ(registered<CLightningVolt>().size(), 1u);
}
