// The projectile: its path through the apex, the spin, the lead of the
// model, launch sounds, the burning arrow's burst, the rest of the others,
// flight times of 0 and below, the glowing arrow's trail, its drawing with
// the lighting and depth states restored, and its numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_object.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/missile/missile_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using efEffect::CProjectile;

namespace effect_projectile_test {

constexpr float kStart[3] = {1.0f, 0.0f, -2.0f};
constexpr float kEnd[3] = {9.0f, 2.0f, 2.0f};
constexpr float kMid[3] = {5.0f, 1.0f, 0.0f};
constexpr float kApex[3] = {5.0f, 4.0f, 0.0f};

class EffectProjectile : public missile_testing::missile_test {
protected:
    CProjectile* make(std::int32_t kind, double flight, const float* apex = kApex) {
        return new CProjectile(runtime, kind, kStart, apex, kEnd, 1.0f, flight);
    }
    static bool finite(const D3DXMATRIX& m) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(m.m[r][c]))
                    return false;
        return true;
    }
};

// With the apex at the midpoint the control points lie on the segment:
// every point is on it and the direction is the segment's.
TEST_F(EffectProjectile, ApexAtTheMidpointFliesStraight) {
    CProjectile* const arrow = make(0, 1.0, kMid);
    const float d[3] = {8.0f, 2.0f, 4.0f};
    const float length = std::sqrt(84.0f);
    for (float p : {0.0f, 0.1f, 0.25f, 0.49f, 0.5f, 0.75f, 1.0f}) {
        float at[3];
        arrow->PathPoint(p, at);
        const float k = (at[0] - kStart[0]) / d[0];
        EXPECT_NEAR(at[1], kStart[1] + k * d[1], 1e-5f) << p;
        EXPECT_NEAR(at[2], kStart[2] + k * d[2], 1e-5f) << p;
        EXPECT_NEAR(k, p, 1e-5f) << p;
        float dir[3];
        arrow->FlightDirection(p, dir);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dir[i], d[i] / length, 1e-5f) << p;
    }
}

// The curved path: the start, the apex at half way, the end; the
// direction at the end comes from the extended piece (u 1 to 1.1).
TEST_F(EffectProjectile, PathThroughTheApex) {
    CProjectile* const arrow = make(0, 1.0);
    float at[3];
    arrow->PathPoint(0.0f, at);
    EXPECT_EQ(at[0], kStart[0]);
    EXPECT_EQ(at[1], kStart[1]);
    arrow->PathPoint(0.5f, at);
    EXPECT_FLOAT_EQ(at[0], kApex[0]);
    EXPECT_FLOAT_EQ(at[1], kApex[1]);
    EXPECT_FLOAT_EQ(at[2], kApex[2]);
    arrow->PathPoint(1.0f, at);
    EXPECT_FLOAT_EQ(at[0], kEnd[0]);
    EXPECT_FLOAT_EQ(at[1], kEnd[1]);
    EXPECT_FLOAT_EQ(at[2], kEnd[2]);
    // At the apex the tangent is parallel to E - S.
    float dir[3];
    arrow->FlightDirection(0.5f, dir);
    const float length = std::sqrt(84.0f);
    EXPECT_NEAR(dir[0], 8.0f / length, 0.05f);
    // Past the end the piece bends on: the direction falls more steeply
    // than the tangent at u 1 - 0.1 would.
    float before[3];
    arrow->FlightDirection(0.95f, before);
    arrow->FlightDirection(1.0f, dir);
    EXPECT_LT(dir[1], before[1]);
    EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0f, 1e-5f);
}

// trunc(64 F) π p: no spin below 1/64 s; the count saturates for huge
// flight times (finite, no NaN).
TEST_F(EffectProjectile, SpinByFlightTime) {
    struct row_t {
        double flight;
        float p;
        float angle;
    };
    for (const row_t& row :
         {row_t{0.01, 1.0f, 0.0f}, row_t{0.015, 0.5f, 0.0f}, row_t{0.5, 1.0f, 32.0f * 3.1415927f},
          row_t{0.5, 0.5f, 32.0f * 3.1415927f * 0.5f}, row_t{1.0 / 64.0, 1.0f, 3.1415927f}}) {
        CProjectile* const arrow = make(0, row.flight);
        EXPECT_FLOAT_EQ(arrow->SpinAngle(row.p), row.angle) << row.flight << " " << row.p;
    }
    CProjectile* const huge = make(0, 1e300);
    EXPECT_TRUE(std::isfinite(huge->SpinAngle(0.5f)));
    EXPECT_FLOAT_EQ(huge->SpinAngle(1.0f), 2147483647.0f * 3.1415927f);
}

// The first update (dt 0, time 0) is silent and places the model at the
// start, led by 3 × size along the flight direction.
TEST_F(EffectProjectile, FirstUpdateSilentAtTheStart) {
    CProjectile* const arrow = new CProjectile(runtime, 1, kStart, kApex, kEnd, 2.0f, 0.5);
    step(0.0);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(keyed("cross_00").empty());
    float d[3];
    arrow->FlightDirection(0.0f, d);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(arrow->world.m[3][i], kStart[i] + 6.0f * d[i], 1e-4f) << i;
    // The model's Y axis lies along the direction, scaled by the size.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(arrow->world.m[1][i], 2.0f * d[i], 1e-4f) << i;
}

// At the end the lead is 0.6 × size.
TEST_F(EffectProjectile, LeadShrinksToAFifthAtTheEnd) {
    CProjectile* const arrow = make(0, 0.1);
    step(0.0);
    step(0.1);
    ASSERT_TRUE(alive(arrow));
    float d[3];
    arrow->FlightDirection(1.0f, d);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(arrow->world.m[3][i], kEnd[i] + 0.6f * d[i], 1e-4f) << i;
}

// Launch sounds once, in the step that passes 0.01 s, by kind.
TEST_F(EffectProjectile, LaunchSoundsByKind) {
    struct row_t {
        std::int32_t kind;
        std::vector<std::u16string> keys;
    };
    for (const row_t& row :
         {row_t{0, {}}, row_t{1, {u"ef933", u"ef037"}}, row_t{2, {u"ef044", u"ef037"}}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        CProjectile* const arrow = make(row.kind, 1.0);
        step(0.0);
        step(0.005);
        EXPECT_TRUE(sounds.empty()) << row.kind;
        step(0.005);
        EXPECT_EQ(sounds, row.keys) << row.kind;
        step(0.1);
        EXPECT_EQ(sounds, row.keys) << row.kind;
        EXPECT_TRUE(alive(arrow));
    }
}

// One step past both 0.01 s and the flight time: the launch sounds and the
// burning arrow's burst together, and its end.
TEST_F(EffectProjectile, LaunchAndArrivalInOneStep) {
    CProjectile* const arrow = new CProjectile(runtime, 2, kStart, kApex, kEnd, 2.0f, 0.05);
    step(0.0);
    step(0.1);
    EXPECT_FALSE(alive(arrow));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef044", u"ef037", u"ef803"}));
    // The spark spray's 24 sparks and light, the explosion puffs at
    // E + (0, size, 0), the ring of 15 × size.
    EXPECT_EQ(keyed("ball_03").size(), 24u);
    EXPECT_EQ(effects_of<efEffect::CAutoLight>().size(), 1u);
    const auto explodes = effects_of<efEffect::CExplode>();
    ASSERT_EQ(explodes.size(), 1u);
    EXPECT_EQ(explodes[0]->position[1], kEnd[1] + 2.0f);
    EXPECT_EQ(explodes[0]->puffSize, 5.0f);
    EXPECT_EQ(explodes[0]->colour, 0xC8C85032u);
    EXPECT_DOUBLE_EQ(explodes[0]->lifetime, 0.10000000149011612);
    const auto rings = primitives("circle_04");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0xC86464C8u);
    EXPECT_DOUBLE_EQ(rings[0]->lifetime, 0.6000000238418579);
    EXPECT_EQ(rings[0]->size_track.first[0], 30.0f);
}

// Kinds 0 and 1 rest at the end until flight time + 0.2, still drawing.
TEST_F(EffectProjectile, OthersRestThenEnd) {
    for (std::int32_t kind : {0, 1}) {
        ClearAllEffects(runtime);
        CProjectile* const arrow = make(kind, 0.1);
        const double last = run_out(arrow, 0.01);
        EXPECT_GE(last, 0.1 + 0.20000000298023224) << kind;
        EXPECT_LT(last, 0.1 + 0.20000000298023224 + 0.01) << kind;
        EXPECT_TRUE(effects_of<efEffect::CExplode>().empty());
    }
}

// A flight time of 0, below 0 or NaN arrives at once: the burning arrow
// bursts in its first update; the others rest at the end with a finite
// matrix.
TEST_F(EffectProjectile, FlightTimeNotAboveZeroArrivesAtOnce) {
    for (double flight : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        ClearAllEffects(runtime);
        sounds.clear();
        CProjectile* const burning = make(2, flight);
        step(0.0);
        EXPECT_FALSE(alive(burning)) << flight;
        EXPECT_EQ(played(u"ef803"), 1u) << flight;
        CProjectile* const plain = make(1, flight);
        EXPECT_EQ(plain->flightTime, 0.0);
        EXPECT_EQ(plain->Progress(0.0), 1.0f);
        step(0.0);
        ASSERT_TRUE(alive(plain)) << flight;
        EXPECT_TRUE(finite(plain->world)) << flight;
        float d[3];
        plain->FlightDirection(1.0f, d);
        EXPECT_NEAR(plain->world.m[3][0], kEnd[0] + 0.6f * d[0], 1e-4f);
        step(0.1);
        step(0.1);
        EXPECT_TRUE(alive(plain));
        step(0.1);
        EXPECT_FALSE(alive(plain));
    }
}

// The glowing arrow trails once per step that passes a 0.02 s boundary,
// however many it passes: a shrinking glow puff and two falling,
// flickering sparks at the model's origin.
TEST_F(EffectProjectile, GlowTrailOncePerStep) {
    CProjectile* const arrow = make(1, 1.0);
    step(0.0);
    EXPECT_TRUE(keyed("cross_00").empty());
    step(0.01);
    EXPECT_TRUE(keyed("cross_00").empty());
    step(0.1);
    const auto sparks = keyed("cross_00");
    ASSERT_EQ(sparks.size(), 2u);
    const auto puffs = keyed("ball_02");
    ASSERT_EQ(puffs.size(), 1u);
    const CBillboard& puff = *puffs[0];
    EXPECT_EQ(puff.base.colour, 0xC86464C8u);
    EXPECT_DOUBLE_EQ(puff.lifetime, 0.699999988079071);
    EXPECT_EQ(puff.base.size[0], 1.2f);
    EXPECT_EQ(puff.size_track.first[0], 0.0f);
    EXPECT_EQ(puff.depth_test, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(puff.base.position[i], arrow->world.m[3][i]);
    for (const CBillboard* s : sparks) {
        EXPECT_GE(s->lifetime, 0.8);
        EXPECT_LT(s->lifetime, 1.0);
        EXPECT_GE(s->base.size[0], 0.3f);
        EXPECT_LT(s->base.size[0], 0.6f);
        EXPECT_EQ(s->position_track.function, TrackBallistic);
        EXPECT_EQ(s->position_track.second[1], -30.0f);
        EXPECT_EQ(s->depth_test, 0);
    }
    // The glow is the arrow's own, never registered.
    ASSERT_NE(arrow->glow, nullptr);
    EXPECT_EQ(arrow->glow->slot, -1);
    EXPECT_EQ(arrow->glow->base.size[0], 1.5f);
    EXPECT_EQ(arrow->glow->base.colour, 0xFF6464C8u);
}

// Without a mesh the model is skipped; the trail and the glow go on.
TEST_F(EffectProjectile, NoMeshNoModelTrailKept) {
    CProjectile* const arrow = make(1, 1.0);
    EXPECT_EQ(arrow->mesh, nullptr);
    step(0.0);
    step(0.05);
    EXPECT_EQ(keyed("cross_00").size(), 2u);
    recorder_.ClearCalls();
    EXPECT_TRUE(arrow->Draw());
    for (const std::string& call : state_calls(D3DRS_LIGHTING))
        EXPECT_EQ(call, "draw");
    EXPECT_FALSE(state_calls(D3DRS_ZENABLE).empty());
}

// The draw: lighting read, switched off, the mesh rendered, the lighting
// restored; then the glow at the model's origin with the depth test read,
// off, drawn and restored.
TEST_F(EffectProjectile, DrawRestoresLightingAndDepth) {
    write_arrow_model();
    CProjectile* const arrow = make(1, 1.0);
    ASSERT_NE(arrow->mesh, nullptr);
    step(0.0);
    step(0.05);
    recorder_.ClearCalls();
    EXPECT_TRUE(arrow->Draw());
    const std::vector<std::string> lighting = state_calls(D3DRS_LIGHTING);
    ASSERT_GE(lighting.size(), 4u);
    EXPECT_EQ(lighting[0], "GetRenderState(137)");
    EXPECT_EQ(lighting[1], "SetRenderState(137, 0)");
    EXPECT_EQ(lighting[2], "draw");
    const auto restore = std::find(lighting.begin(), lighting.end(), "SetRenderState(137, 1)");
    ASSERT_NE(restore, lighting.end());
    EXPECT_EQ(std::find(restore + 1, lighting.end(), "SetRenderState(137, 0)"), lighting.end());
    const std::vector<std::string> depth = state_calls(D3DRS_ZENABLE);
    const auto read = std::find(depth.begin(), depth.end(), "GetRenderState(7)");
    ASSERT_NE(read, depth.end());
    ASSERT_GE(depth.end() - read, 4);
    EXPECT_EQ(read[1], "SetRenderState(7, 0)");
    EXPECT_EQ(read[2], "draw");
    EXPECT_EQ(depth.back(), "SetRenderState(7, 1)");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(arrow->glow->current.position[i], arrow->world.m[3][i]);
    EXPECT_EQ(arrow->mesh->world.m[3][0], arrow->world.m[3][0]);
}

// A state that cannot be read is left untouched: no set, no restore.
TEST_F(EffectProjectile, UnreadableStatesAreLeftAlone) {
    write_arrow_model();
    CProjectile* const arrow = make(1, 1.0);
    step(0.0);
    recorder_.FailCallWith("GetRenderState", D3DRS_LIGHTING, D3DERR_INVALIDCALL);
    recorder_.FailCallWith("GetRenderState", D3DRS_ZENABLE, D3DERR_INVALIDCALL);
    recorder_.ClearCalls();
    EXPECT_TRUE(arrow->Draw());
    for (std::uint32_t state :
         {static_cast<std::uint32_t>(D3DRS_LIGHTING), static_cast<std::uint32_t>(D3DRS_ZENABLE)}) {
        for (const std::string& call : state_calls(state))
            EXPECT_EQ(call.rfind("SetRenderState", 0), std::string::npos) << call;
    }
    // The mesh and the glow are drawn all the same.
    const std::vector<std::string> calls = state_calls(D3DRS_LIGHTING);
    EXPECT_GE(std::count(calls.begin(), calls.end(), std::string("draw")), 2);
}

// 19 plain and 73 burning: from the position to the target over the
// midpoint raised by p2, size 1.5 s, flying p1; 68 the glowing arrow flying
// straight with size 1.5 s and a glow of 2.25 s.
TEST_F(EffectProjectile, Numbers) {
    EffectRequest request;
    for (int i = 0; i < 3; ++i) {
        request.position[i] = kStart[i];
        request.target[i] = kEnd[i];
    }
    request.scale[0] = 2.0f;
    request.set_param1(0.4f);
    request.param2 = 3.0f;
    struct row_t {
        std::int32_t number;
        std::int32_t kind;
        std::int32_t category;
        float lift;
    };
    for (const row_t& row : {row_t{19, 0, 0, 3.0f}, row_t{73, 2, 0, 3.0f}, row_t{68, 1, 5, 0.0f}}) {
        ClearAllEffects(runtime);
        request.number = row.number;
        EXPECT_FALSE(SpawnEffect(runtime, request));
        const auto arrows = effects_of<CProjectile>();
        ASSERT_EQ(arrows.size(), 1u) << row.number;
        const CProjectile& a = *arrows[0];
        EXPECT_EQ(a.kind, row.kind);
        EXPECT_EQ(a.category, row.category);
        EXPECT_EQ(a.size, 3.0f);
        EXPECT_EQ(a.flightTime, static_cast<double>(0.4f));
        EXPECT_EQ(a.leadOffset, 3.0f);
        EXPECT_EQ(a.apex[0], kMid[0]);
        EXPECT_EQ(a.apex[1], kMid[1] + row.lift);
        EXPECT_EQ(a.apex[2], kMid[2]);
        EXPECT_EQ(a.end[0], kEnd[0]);
        EXPECT_EQ(a.glow != nullptr, row.kind == 1);
        if (a.glow != nullptr) {
            EXPECT_EQ(a.glow->base.size[0], 2.25f * 2.0f);
        }
    }
}

}  // namespace effect_projectile_test
