// Beams on the recording device: the point window and its u, ageing and the
// end, the fade-mode alpha and the thinning, and the heads drawn twice.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/strip_fixture.h"

using namespace tavrin::effect;

namespace effect_beam_test {

class Beam : public effect_testing::strip_test {
protected:
    // A beam of `points` points along x from `x0`, one unit apart, width
    // 0.5 (so u grows by 1 per unit), point lifetime 1.
    CEffectBeam* beam(std::uint8_t fade, int points, float x0 = -1.0f) {
        auto* const b = new CEffectBeam(runtime, 0xFF40C0FFu, fade, 1.0, 0.5f, 0.0f);
        for (int i = 0; i < points; ++i) {
            const float p[3] = {x0 + static_cast<float>(i), 0.0f, 0.0f};
            b->AddPoint(p);
        }
        return b;
    }

    CBillboard* head(double lifetime) {
        return new CBillboard(runtime, effect_testing::billboard_param(0xFFFFFFFFu), 5, lifetime);
    }
};

}  // namespace effect_beam_test

using namespace effect_beam_test;

// 200 points one unit apart: the last 129 stay (x 71 .. 199), their u the
// distance from the first point ever; the first point was born expired.
TEST_F(Beam, AFedBeamKeepsTheLast129PointsAndItsFirstIsBornExpired) {
    CEffectBeam* const b = beam(0, 1, 0.0f);
    EXPECT_EQ(b->point_count(), 1);
    EXPECT_EQ(b->ages[0], 1.0);
    EXPECT_EQ(b->u[0], 0.0f);
    for (int i = 1; i < 200; ++i) {
        const float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
        b->AddPoint(p);
    }
    EXPECT_EQ(b->point_count(), 129);
    EXPECT_EQ(b->last, 128);
    EXPECT_EQ(b->points[0][0], 71.0f);
    EXPECT_EQ(b->points[128][0], 199.0f);
    EXPECT_EQ(b->u[0], 71.0f);
    EXPECT_EQ(b->u[128], 199.0f);
    for (int i = 0; i < 129; ++i)
        EXPECT_EQ(b->ages[static_cast<std::size_t>(i)], 0.0) << i;
    // SetLastPoint moves the newest point and works its u out again.
    const float moved[3] = {198.0f, 3.0f, 4.0f};
    b->SetLastPoint(moved);
    EXPECT_EQ(b->points[128][1], 3.0f);
    EXPECT_FLOAT_EQ(b->u[128], 198.0f + 5.0f);
    delete b;
}

// Points age by dt up to the lifetime while their u scrolls; the beam lives
// while one is younger or a head lives, and a beam given no point waits.
TEST_F(Beam, PointsAgeOutAndTheBeamEndsWhenItsHeadsAreGone) {
    auto* const empty = new CEffectBeam(runtime, 0xFFFFFFFFu, 0, 1.0, 0.5f, 2.0f);
    EXPECT_TRUE(empty->Update(0.5));
    delete empty;

    auto* const b = new CEffectBeam(runtime, 0xFFFFFFFFu, 0, 1.0, 0.5f, 2.0f);
    const float p0[3] = {0.0f, 0.0f, 0.0f};
    const float p1[3] = {1.0f, 0.0f, 0.0f};
    b->AddPoint(p0);
    b->AddPoint(p1);
    b->AddHead(head(1.5));
    b->time = 0.6;
    EXPECT_TRUE(b->Update(0.6));
    EXPECT_EQ(b->ages[0], 1.0);  // born expired: neither ages nor scrolls
    EXPECT_EQ(b->u[0], 0.0f);
    EXPECT_DOUBLE_EQ(b->ages[1], 0.6);
    EXPECT_FLOAT_EQ(b->u[1], 1.0f + 1.2f);
    EXPECT_EQ(b->all_expired, 0);
    b->time = 1.2;
    EXPECT_TRUE(b->Update(0.6));  // every point aged out, the head lives to 1.5
    EXPECT_EQ(b->all_expired, 1);
    EXPECT_EQ(b->heads.size(), 1u);
    b->time = 1.6;
    EXPECT_FALSE(b->Update(0.4));
    EXPECT_TRUE(b->heads.empty());
    delete b;
}

// Fade mode, point lifetime 1, colour alpha 255. While the beam is younger
// than the lifetime a point's factor is (time - age): at time 0.25 the new
// point (age 0) has 0.25 → alpha 255 × 0.5 = 127, the first point (born
// expired, age 1) a negative factor → 0. Later a point's factor is 1 - age:
// age 0.75 → 0.25 → 127, age 0.5 → 0.5 → 255. The width stays whole.
TEST_F(Beam, FadeModeTakesAlphaFromTheAge) {
    CEffectBeam* const b = beam(1, 3);
    b->time = 0.25;
    b->ages = {1.0, 0.0, 0.0};
    recorder_.ClearCalls();
    b->Draw();
    auto drawn = strips();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].VertexCount(), 6u);
    EXPECT_EQ(drawn[0].Vertex(0).diffuse, 0x0040C0FFu);
    EXPECT_EQ(drawn[0].Vertex(2).diffuse, 0x7F40C0FFu);
    const float full = runtime.view.projection_scale * 0.5f / 10.0f;
    EXPECT_NEAR(drawn[0].Vertex(2).y - drawn[0].Vertex(3).y, 2.0f * full, 1e-3f);

    b->time = 2.0;
    b->ages = {1.0, 0.75, 0.5};
    recorder_.ClearCalls();
    b->Draw();
    drawn = strips();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Vertex(0).diffuse >> 24, 0u);
    EXPECT_EQ(drawn[0].Vertex(2).diffuse >> 24, 127u);
    EXPECT_EQ(drawn[0].Vertex(4).diffuse >> 24, 255u);
    delete b;
}

// Without fade mode the colour stays and the ribbon thins: the half width ×
// (1 - age / lifetime), none from the lifetime on.
TEST_F(Beam, WithoutFadeModeTheRibbonThinsWithAge) {
    CEffectBeam* const b = beam(0, 3);
    b->ages = {1.0, 0.5, 0.0};
    recorder_.ClearCalls();
    b->Draw();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 1u);
    const gfx::RecordedCall& call = drawn[0];
    const float full = runtime.view.projection_scale * 0.5f / 10.0f;
    EXPECT_EQ(call.Vertex(0).diffuse, 0xFF40C0FFu);
    EXPECT_FLOAT_EQ(call.Vertex(0).y, call.Vertex(1).y);
    EXPECT_NEAR(call.Vertex(2).y - call.Vertex(3).y, full, 1e-3f);
    // The third point lies 1 unit right of the origin, at the same depth.
    EXPECT_NEAR(call.Vertex(4).y - call.Vertex(5).y, 2.0f * full, 1e-3f);
    EXPECT_EQ(call.fvf, 0x1C4u);
    // u across: v0 0 and v1 1.
    EXPECT_EQ(call.Vertex(2).v, 0.0f);
    EXPECT_EQ(call.Vertex(3).v, 1.0f);
    delete b;
}

// Two heads, each drawn at the newest point and again at 0.75 of its half
// size under MODULATE4X, which is put back after each. One point draws
// nothing at all.
TEST_F(Beam, HeadsAreDrawnTwiceAtTheNewestPoint) {
    CEffectBeam* const one = beam(0, 1);
    one->AddHead(head(1.0));
    recorder_.ClearCalls();
    one->Draw();
    EXPECT_TRUE(strips().empty());
    delete one;

    CEffectBeam* const b = beam(0, 2);
    b->ages = {1.0, 0.0};
    b->AddHead(head(1.0));
    b->AddHead(head(1.0));
    std::uint32_t colour_op = 0;
    g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &colour_op);
    recorder_.ClearCalls();
    b->Draw();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 5u);  // the ribbon, then two draws per head
    std::vector<std::string> order;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if (call.name == "DrawPrimitiveUP")
            order.push_back("draw");
        else if (call.name == "SetTextureStageState" && call.args[1] == D3DTSS_COLOROP)
            order.push_back(call.args[2] == D3DTOP_MODULATE4X ? "4x" : "back");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "draw", "4x", "draw", "back", "draw", "4x",
                                               "draw", "back"}));
    std::uint32_t after = 0;
    g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &after);
    EXPECT_EQ(after, colour_op);
    // The newest point is (0, 0, 0): the screen's centre, half size 1 at 10
    // units, then 0.75 of it.
    const float half = runtime.view.projection_scale / 10.0f;
    for (std::size_t i : {1u, 2u}) {
        const gfx::VertexFields lt = drawn[i].Vertex(0);
        const gfx::VertexFields rb = drawn[i].Vertex(3);
        const float scale = i == 1 ? 1.0f : 0.75f;
        EXPECT_NEAR((lt.x + rb.x) / 2.0f, 640.0f, 1e-3f);
        EXPECT_NEAR((lt.y + rb.y) / 2.0f, 360.0f, 1e-3f);
        EXPECT_NEAR(rb.x - lt.x, 2.0f * half * scale, 1e-3f) << i;
    }
    EXPECT_EQ(b->heads[0]->current.size[0], 1.0f);
    delete b;
}

// A point behind the camera splits the ribbon as it splits a bolt.
TEST_F(Beam, ABehindPointSplitsTheRibbon) {
    CEffectBeam* const b = beam(0, 5);
    b->ages = {1.0, 0.0, 0.0, 0.0, 0.0};
    b->points[2] = {0.0f, 0.0f, -20.0f};
    recorder_.ClearCalls();
    b->Draw();
    const auto drawn = strips();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].args[1], 2u);
    EXPECT_EQ(drawn[1].args[1], 2u);
    delete b;
}
