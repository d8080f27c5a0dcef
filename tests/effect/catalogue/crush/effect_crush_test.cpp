// The crush at dt 1/60 with its draw run every frame: the ring and the
// flame cylinders it makes at once, the rising mesh, the two debris bursts,
// the sounds, the break animation's time, the fade, the end, and the render
// states around the faded draw.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/tracks.h"

namespace effect_crush_test {

using tavrin::effect::CBillboard;
using tavrin::effect::CEffectModel;
using tavrin::effect::efEffect::CCrush;

constexpr double kDt = 1.0 / 60.0;
constexpr float kFoot[3] = {1.0f, 2.0f, 3.0f};
constexpr float kSize[3] = {2.0f, 4.0f, 2.0f};

class EffectCrush : public crush_testing::crush_test {
protected:
    // One frame: the update, then the crush's draw while it lives.
    void frame(CCrush* crush, double dt) {
        step(dt);
        if (alive(crush))
            crush->Draw();
    }
    // Frames of kDt after a first of 0 until the crush's time reaches
    // `until` (or it ends).
    void run_to(CCrush* crush, double until) {
        if (!started_) {
            frame(crush, 0.0);
            started_ = true;
        }
        while (alive(crush) && crush->time + 1e-9 < until)
            frame(crush, kDt);
    }
    // The debris: "ball_02" billboards in category 5.
    std::size_t debris() const { return keyed("ball_02").size(); }

    bool started_ = false;
};

// At once: the yaw, the "circle_18" ring one unit above the foot and three
// "effect09" cylinders of heights 9, 7.2 and 5.4 sx bursting out from
// nothing while they turn by a twentieth of π; no mesh is loaded by the
// constructor.
TEST_F(EffectCrush, ConstructorMakesTheRingAndThreeCylinders) {
    mix_seed();
    RandomState128 replay = runtime.random;
    auto* const crush = new CCrush(runtime, kFoot, kSize);
    EXPECT_EQ(crush->mesh, nullptr);
    EXPECT_EQ(crush->category, 0);
    EXPECT_FLOAT_EQ(crush->sinkDepth, -8.0f);
    EXPECT_EQ(crush->yaw, RandomFloatRange(std::pair{0.0f, 1.0f}, replay) * 6.2831855f);

    const auto rings = primitives("circle_18");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0xF0C86432u);
    EXPECT_EQ(rings[0]->base.position[1], 3.0f);
    EXPECT_EQ(rings[0]->lifetime, 1.5);

    const std::vector<CEffectModel*> cylinders = models();
    ASSERT_EQ(cylinders.size(), 3u);
    const float heights[3] = {9.0f * 2.0f, 7.2f * 2.0f, 5.4f * 2.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CEffectModel* const c = cylinders[static_cast<std::size_t>(i)];
        const float theta = RandomFloatRange(std::pair{0.0f, 1.0f}, replay) * 6.2831855f;
        EXPECT_EQ(c->category, 5);
        EXPECT_EQ(c->lifetime, 1.5);
        EXPECT_EQ(texture_key(c->texture.get()), "effect09");
        EXPECT_FLOAT_EQ(c->base.scale[1], heights[i]);
        EXPECT_EQ(c->base.scale[0], 0.0f);
        EXPECT_EQ(c->base.angle, theta);
        EXPECT_EQ(c->base.first_colour, 0x00C85032u);
        EXPECT_EQ(c->base.last_colour, 0x64C85032u);
        EXPECT_EQ(c->base.uv[2], 4.0f);
        EXPECT_EQ(c->model.segments, 12u);
        EXPECT_EQ(c->cull, 0);
        EXPECT_EQ(c->scale_track.function, &tavrin::effect::TrackLerp3);
        EXPECT_FLOAT_EQ(c->scale_track.first[0], 6.0f);
        EXPECT_FLOAT_EQ(c->scale_track.first[1], 0.5f * heights[i]);
        EXPECT_EQ(c->angle_track.first[0], theta + 0.15707964f);
        EXPECT_EQ(c->alpha_track.function, &tavrin::effect::TrackFadeInHoldOut);
        EXPECT_EQ(c->alpha_track.first[0], 0.2f);
        EXPECT_EQ(c->alpha_track.second[0], 0.6f);
    }
    EXPECT_EQ(runtime.random, replay);
}

// Without a mesh the crush ends at its first update; its ring and cylinders
// live on.
TEST_F(EffectCrush, WithoutAMeshItEndsAtItsFirstUpdate) {
    CCrush* const crush = make_crush(kFoot, kSize);
    EXPECT_EQ(crush->mesh, nullptr);
    step(0.0);
    EXPECT_FALSE(alive(crush));
    EXPECT_EQ(primitives("circle_18").size(), 1u);
    EXPECT_EQ(models().size(), 3u);
}

// Crushes share one mesh by name; each holds one reference and drops it
// when it goes.
TEST_F(EffectCrush, EachCrushHoldsOneReferenceToTheSharedMesh) {
    write_crush_model();
    CCrush* const first = make_crush(kFoot, kSize);
    CCrush* const second = make_crush(kFoot, kSize);
    ASSERT_NE(first->mesh, nullptr);
    EXPECT_EQ(first->mesh, second->mesh);
    D3DObject* const mesh = first->mesh;
    const std::int32_t held = mesh->reference_count;
    delete second;
    EXPECT_EQ(mesh->reference_count, held - 1);
    EXPECT_EQ(primitives("circle_18").size(), 2u);
}

// The whole run at 1/60 s: "ef073" and "ef060" in the step past 0.01 s, 24
// debris at the first draw at 0.15 s or later, the "circle_11" ring, 12
// more debris, "ef060" and "ef061" at the first draw at 0.95 s or later.
TEST_F(EffectCrush, SoundsAndBurstsFallOnTheirMarks) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    ASSERT_NE(crush->mesh, nullptr);
    run_to(crush, 0.0);
    EXPECT_TRUE(sounds.empty());
    frame(crush, kDt);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060"}));

    run_to(crush, 0.15 - kDt);
    EXPECT_FALSE(crush->firstBurst);
    EXPECT_EQ(debris(), 0u);
    frame(crush, kDt);
    EXPECT_GE(crush->time, 0.15);
    EXPECT_TRUE(crush->firstBurst);
    EXPECT_EQ(debris(), 24u);

    run_to(crush, 0.95 - kDt);
    EXPECT_FALSE(crush->secondBurst);
    EXPECT_TRUE(primitives("circle_11").empty());
    frame(crush, kDt);
    EXPECT_TRUE(crush->secondBurst);
    EXPECT_EQ(primitives("circle_11").size(), 1u);
    EXPECT_EQ(debris(), 36u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef060", u"ef060", u"ef061"}));
    const auto rings = primitives("circle_11");
    EXPECT_EQ(rings[0]->base.colour, 0xC8C86432u);
    EXPECT_EQ(rings[0]->lifetime, 0.7);
}

// With sound off the crush plays nothing at all.
TEST_F(EffectCrush, SoundOffPlaysNothing) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    crush->soundOn = 0;
    run_to(crush, 1.2);
    EXPECT_TRUE(crush->secondBurst);
    EXPECT_TRUE(sounds.empty());
}

// One step from 0 to 1 s makes both bursts in the same draw, each once.
TEST_F(EffectCrush, OneLongStepMakesEachBurstOnce) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    frame(crush, 0.0);
    frame(crush, 1.0);
    EXPECT_TRUE(crush->firstBurst);
    EXPECT_TRUE(crush->secondBurst);
    EXPECT_EQ(debris(), 36u);
    EXPECT_EQ(primitives("circle_11").size(), 1u);
    frame(crush, kDt);
    frame(crush, kDt);
    EXPECT_EQ(debris(), 36u);
    EXPECT_EQ(primitives("circle_11").size(), 1u);
}

// The break animation's time stays 0 until the second burst and then grows
// by each step's dt, starting with the update after the burst.
TEST_F(EffectCrush, AnimationTimeStartsAfterTheSecondBurst) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 0.95 - kDt);
    EXPECT_EQ(crush->animationTime, 0.0);
    frame(crush, kDt);
    ASSERT_TRUE(crush->secondBurst);
    EXPECT_EQ(crush->animationTime, 0.0);
    double expected = 0.0;
    for (int i = 0; i < 5; ++i) {
        frame(crush, kDt);
        expected += kDt;
        EXPECT_EQ(crush->animationTime, expected);
    }
    EXPECT_EQ(crush->mesh->current_index, 0);
}

// The mesh rises from 2.6 sy below the foot to 0.6 sy below it over 0.15 s,
// slowing down, at 1.2 times the size and the crush's yaw.
TEST_F(EffectCrush, TheMeshRisesOutOfTheFloor) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 0.0);
    D3DObject* const mesh = crush->mesh;
    EXPECT_FLOAT_EQ(mesh->position.y, 2.0f - 8.0f - 0.6f * 4.0f);
    EXPECT_EQ(mesh->position.x, 1.0f);
    EXPECT_EQ(mesh->position.z, 3.0f);
    EXPECT_FLOAT_EQ(mesh->scale.x, 2.4f);
    EXPECT_FLOAT_EQ(mesh->scale.y, 4.8f);
    EXPECT_EQ(mesh->rotation.y, crush->yaw);
    run_to(crush, 0.075);
    const float a = static_cast<float>(crush->time / 0.15);
    EXPECT_FLOAT_EQ(mesh->position.y, 2.0f - 8.0f * (1.0f - a * a) - 2.4f);
    run_to(crush, 0.5);
    EXPECT_FLOAT_EQ(mesh->position.y, 2.0f - 2.4f);
}

// The mesh's alpha: 255 before 1.95 s, then trunc((1 - 2 (t - 1.95)) ×
// 255); the mesh is dropped in the draw at 2.45 s and the next update ends
// the crush.
TEST_F(EffectCrush, TheMeshFadesAndIsDroppedAtItsEnd) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 1.9);
    for (const std::int32_t alpha : container_alphas(crush->mesh))
        EXPECT_EQ(alpha, 255);
    run_to(crush, 2.2);
    const double t = crush->time;
    ASSERT_GE(t, 1.95);
    const auto level = static_cast<std::int32_t>((1.0 - 2.0 * (t - (0.15 + 1.0 + 0.8))) * 255.0);
    for (const std::int32_t alpha : container_alphas(crush->mesh))
        EXPECT_EQ(alpha, level);
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 255);

    while (crush->time + kDt < 2.45)
        frame(crush, kDt);
    ASSERT_NE(crush->mesh, nullptr);
    step(kDt);
    ASSERT_TRUE(alive(crush));
    EXPECT_GE(crush->time, 2.45);
    EXPECT_FALSE(crush->Draw());
    EXPECT_EQ(crush->mesh, nullptr);
    step(kDt);
    EXPECT_FALSE(alive(crush));
}

// The first burst's pieces, replayed from their draws: around c at 1.6 sx
// further out, (0.15 + 0.35 u) sx square, alpha 140 + (x mod 115) over
// 0xC86432, living 0.8 + 0.4 U, thrown with gravity -30 and fading from
// 0.7 of their life.
TEST_F(EffectCrush, FirstBurstPiecesFollowTheirDraws) {
    write_crush_model();
    mix_seed();
    CCrush* const crush = make_crush(kFoot, kSize);
    frame(crush, 0.0);
    frame(crush, 0.2);
    ASSERT_TRUE(crush->firstBurst);
    // Replay from the state the burst found: the constructor drew four.
    mix_seed();
    RandomState128 replay = runtime.random;
    for (int i = 0; i < 4; ++i)
        RandomFloatRange(std::pair{0.0f, 1.0f}, replay);
    auto u = [&replay] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const float sx = 2.0f;
    const float theta = u() * 6.2831855f;
    const float radius = u() * sx;
    const float phi = u() * 6.2831855f;
    const float x = 1.0f + radius * std::cos(theta) + 1.6f * sx * std::cos(phi);
    const float z = 3.0f + radius * std::sin(theta) + 1.6f * sx * std::sin(phi);
    const float w = (0.15f + 0.35f * u()) * sx;
    const std::uint32_t alpha = 140u + XorShift128Next(replay) % 115u;
    const double life = 0.8 + 0.4 * tavrin::effect::RandomUnit(replay);
    const float elevation = u() * 6.2831855f;
    const float azimuth = u() * 6.2831855f;
    float D[3];
    tavrin::effect::DirectionFromAngles(elevation, azimuth, D);
    const float k = 1.8f - 1.4f * u();
    const float m = 1.0f + u();
    const float up = 6.0f + 6.0f * u();

    const std::vector<CBillboard*> pieces = keyed("ball_02");
    ASSERT_EQ(pieces.size(), 24u);
    const CBillboard* const first = pieces[0];
    EXPECT_FLOAT_EQ(first->base.position[0], x);
    EXPECT_EQ(first->base.position[1], 3.0f);
    EXPECT_FLOAT_EQ(first->base.position[2], z);
    EXPECT_FLOAT_EQ(first->base.size[0], w);
    EXPECT_EQ(first->base.size[0], first->base.size[1]);
    EXPECT_EQ(first->base.colour, (alpha << 24) | 0xC86432u);
    EXPECT_EQ(first->lifetime, life);
    EXPECT_EQ(first->position_track.function, &tavrin::effect::TrackBallistic);
    EXPECT_FLOAT_EQ(first->position_track.first[0], sx * (k * D[0] * m));
    EXPECT_FLOAT_EQ(first->position_track.first[1], sx * (up + k * D[1]));
    EXPECT_FLOAT_EQ(first->position_track.first[2], sx * (k * D[2] * m));
    EXPECT_EQ(first->position_track.second[1], -30.0f);
    EXPECT_EQ(first->alpha_track.first[0], 0.0f);
    EXPECT_EQ(first->alpha_track.second[0], 0.7f);
    for (const CBillboard* piece : pieces) {
        EXPECT_GE(piece->base.colour >> 24, 140u);
        EXPECT_LE(piece->base.colour >> 24, 254u);
        EXPECT_GE(piece->lifetime, 0.8);
        EXPECT_LE(piece->lifetime, 1.2);
    }
}

// Before 1.95 s the mesh is drawn under the device's states as they are.
TEST_F(EffectCrush, BeforeTheFadeNoStateChanges) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 1.5);
    step(kDt);
    recorder_.ClearCalls();
    EXPECT_TRUE(crush->Draw());
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
    EXPECT_TRUE(recorder_.Calls("GetRenderState").empty());
    std::size_t draws = 0;
    for (const gfx::RecordedCall& c : recorder_.Calls())
        draws += c.name.rfind("Draw", 0) == 0 ? 1 : 0;
    EXPECT_GT(draws, 0u);
}

// The five states of the faded draw, in order: alpha blending on, alpha
// test off, source alpha, inverse source alpha, depth writes off; each read
// first, the mesh drawn, each put back to what was read.
TEST_F(EffectCrush, FadedDrawSetsAndRestoresFiveStates) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 2.0);
    step(kDt);
    gfx::Device* const d = D3D_CurrentDevice();
    ASSERT_NE(d, nullptr);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    recorder_.ClearCalls();
    EXPECT_TRUE(crush->Draw());
    std::vector<std::string> calls;
    for (const gfx::RecordedCall& c : recorder_.Calls()) {
        if (c.name == "GetRenderState" || c.name == "SetRenderState")
            calls.push_back(c.Text());
        else if (c.name.rfind("Draw", 0) == 0 && (calls.empty() || calls.back() != "draw"))
            calls.push_back("draw");
    }
    const std::vector<std::string> expected{
        "GetRenderState(27)",
        "SetRenderState(27, 1)",  // alpha blending
        "GetRenderState(15)",
        "SetRenderState(15, 0)",  // alpha test
        "GetRenderState(19)",
        "SetRenderState(19, 5)",  // source alpha
        "GetRenderState(20)",
        "SetRenderState(20, 6)",  // inverse source alpha
        "GetRenderState(14)",
        "SetRenderState(14, 0)",  // depth writes
        "draw",
        "SetRenderState(14, 1)",
        "SetRenderState(20, 1)",
        "SetRenderState(19, 2)",
        "SetRenderState(15, 1)",
        "SetRenderState(27, 0)",
    };
    EXPECT_EQ(calls, expected);
}

// A state whose read fails is neither set nor restored; the others are, and
// the mesh is drawn.
TEST_F(EffectCrush, UnreadableStateIsLeftUntouched) {
    write_crush_model();
    CCrush* const crush = make_crush(kFoot, kSize);
    run_to(crush, 2.0);
    step(kDt);
    recorder_.FailCallWith("GetRenderState", D3DRS_ZWRITEENABLE, D3DERR_INVALIDCALL);
    recorder_.ClearCalls();
    EXPECT_TRUE(crush->Draw());
    for (const std::string& call : state_calls(D3DRS_ZWRITEENABLE))
        EXPECT_EQ(call.rfind("SetRenderState", 0), std::string::npos) << call;
    const std::vector<std::string> blend = state_calls(D3DRS_ALPHABLENDENABLE);
    ASSERT_GE(blend.size(), 4u);
    EXPECT_EQ(blend[0], "GetRenderState(27)");
    EXPECT_EQ(blend[1], "SetRenderState(27, 1)");
    EXPECT_EQ(blend[2], "draw");
}

}  // namespace effect_crush_test
