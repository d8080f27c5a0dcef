// The projectile: its path, flight, arrival, spark trail and drawing.

#include <cmath>
#include <cstdint>

#include "base/math/math_helpers.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kLaunchMark = 0.01;
// A projectile of a kind other than 2 stays on its end point this long: a flight of 0.5 s ends the
// effect at about 0.7 s.
constexpr double kRest = 0.20000000298023224;
constexpr double kTrailPeriod = 0.02;
constexpr std::uint32_t kGlowColour = 0xC86464C8u;

// Q0 + 2u (C - Q0) + u² (Q2 - 2C + Q0), per component.
void bezier(const float q0[3], const float c[3], const float q2[3], float u, float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = q0[i] + 2.0f * u * (c[i] - q0[i]) + u * u * (q2[i] - 2.0f * c[i] + q0[i]);
}

// Zero, negative, NaN and infinite times become 0, which the class reads as a flight already over:
// Progress then answers 1 and SpinAngle 0.
double usable_flight_time(double flightTime) {
    return std::isfinite(flightTime) && flightTime > 0.0 ? flightTime : 0.0;
}

}  // namespace

void RaisedMidpoint(const float start[3], const float end[3], float lift, float out[3]) {
    out[0] = (start[0] + end[0]) / 2.0f;
    out[1] = (start[1] + end[1]) / 2.0f + lift;
    out[2] = (start[2] + end[2]) / 2.0f;
}

namespace efEffect {

CProjectile::CProjectile(runtime_t& runtime, std::int32_t kind, const float start[3],
                         const float apex[3], const float end[3], float size, double flightTime)
    : CProjectile(runtime, kind, start, apex, end, size, flightTime, 1.5f * size) {
    const call_scope_t reported(runtime, this, "CProjectile", kind, start, apex, end, size,
                                flightTime);
}

CProjectile::CProjectile(runtime_t& runtime, std::int32_t kind, const float start[3],
                         const float apex[3], const float end[3], float size, double flightTime,
                         float glowSize)
    : CEffect(runtime, kind == 1 ? 5 : 0, 1, 1, 0.0, 1),
      kind(kind),
      flightTime(usable_flight_time(flightTime)),
      start{start[0], start[1], start[2]},
      apex{apex[0], apex[1], apex[2]},
      end{end[0], end[1], end[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CProjectile", kind, start, apex, end, size,
                                flightTime, glowSize);
    D3DXMatrixIdentity(&world);
    LoadEffectMesh(runtime, mesh, u"arrow01", u"arrow");
    if (kind == 1) {
        // The bare name flightTime here is the parameter, which may still be NaN or negative;
        // this->flightTime is the checked member.
        glow = std::make_unique<CBillboard>(runtime, record(start, glowSize, glowSize, 0xFF6464C8u),
                                            5, this->flightTime);
        LoadEffectTexture(runtime, glow->texture, u"ball_02");
    }
}

CProjectile::~CProjectile() {
    glow.reset();
    ReleaseEffectMesh(mesh);
}

// Held at 1 once the flight is over, so that the arrow rests on its end point. The test on
// flightTime also keeps the division from meeting a zero. With a flight of 0.5 s, time 0.25 gives
// 0.5 and time 0.6 gives 1.
float CProjectile::Progress(double at) const {
    if (!(flightTime > 0.0))
        return 1.0f;
    const double p = at / flightTime;
    return static_cast<float>(p < 1.0 ? p : 1.0);
}

// The path is two parabolas that meet at apex. Their control points lie a quarter of end - start
// before and after it, so both halves have the same tangent there and the join has no kink. With
// start (0, 0, 0), apex (4, 3, 0) and end (8, 0, 0), p = 0.25 takes the first control point (2, 3,
// 0) and u = 0.5 and gives (2, 2.25, 0).
void CProjectile::PathPoint(float p, float out[3]) const {
    float c[3];
    if (p < 0.5f) {
        for (int i = 0; i < 3; ++i)
            c[i] = apex[i] - (end[i] - start[i]) / 4.0f;
        bezier(start, c, apex, 2.0f * p, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        c[i] = apex[i] + (end[i] - start[i]) / 4.0f;
    bezier(apex, c, end, 2.0f * p - 1.0f, out);
}

// The direction is the normalised chord from u to u + 0.1. Near the end of a half the second
// sample lies beyond u = 1 on the extended parabola, so p = 1 still has a direction while the
// arrow rests. The split at 0.5 and the control points must match PathPoint, or the arrow would
// point off its path.
void CProjectile::FlightDirection(float p, float out[3]) const {
    const bool first = p < 0.5f;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = first ? apex[i] - (end[i] - start[i]) / 4.0f : apex[i] + (end[i] - start[i]) / 4.0f;
    const float* const q0 = first ? start : apex;
    const float* const q2 = first ? apex : end;
    const float u = first ? 2.0f * p : 2.0f * p - 1.0f;
    float here[3];
    float ahead[3];
    bezier(q0, c, q2, u, here);
    bezier(q0, c, q2, u + 0.1f, ahead);
    D3DXVECTOR3 d(ahead[0] - here[0], ahead[1] - here[1], ahead[2] - here[2]);
    D3DXVec3Normalize(&d, &d);
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
}

// The angle grows evenly with p and ends on a whole number of half turns. A flight of 0.5 s has a
// count of 32, so 16 full turns; one shorter than 1/64 s has no spin.
float CProjectile::SpinAngle(float p) const {
    // The count saturates: a huge flight time has no int32 count.
    const double turns = std::trunc(64.0 * flightTime);
    const double count = turns < 2147483647.0 ? turns : 2147483647.0;
    return static_cast<float>(count) * kPi * p;
}

void CProjectile::arrive() {
    runtime_t& rt = runtime();
    const float s = size;
    SpawnSparkSpray(rt, end, 0xC8C86432u, 4.0f * s);
    const float above[3] = {end[0], end[1] + s, end[2]};
    new CExplode(rt, above, 2.5f * s, 0.0f, 0.0f, 0, 0xC8C85032u, 1, 1, 0.10000000149011612);
    SpawnPrimitiveRoot4(rt, u"circle_04", end, 0.6000000238418579, 15.0f * s, kGlowColour, 5);
    PlaySE(rt, u"ef803", 100, 0.0);
}

void CProjectile::trail(const float origin[3], const float direction[3]) {
    runtime_t& rt = runtime();
    const float s = size;
    if (CBillboard* const puff = register_with(
            u"ball_02", new CBillboard(rt, record(origin, 1.2f * s, 1.2f * s, kGlowColour), 5,
                                       0.699999988079071))) {
        set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 0.0f});
        puff->depth_test = 0;
    }
    for (int i = 0; i < 2; ++i) {
        // The random values are taken in separate statements to fix their order: life, size,
        // angle, radius, vertical part. A refused spark skips the last three, which shifts the
        // draws that follow.
        const double life = 0.8 + static_cast<double>(0.19999999f * draw_u(rt));
        const float h = (0.3f + 0.3f * draw_u(rt)) * s;
        CBillboard* const spark = register_with(
            u"cross_00", new CBillboard(rt, record(origin, h, h, kGlowColour), 5, life));
        if (spark == nullptr)
            continue;
        const float theta = kTwoPi * draw_u(rt);
        const float r = 8.0f - 4.0f * draw_u(rt);
        const float vertical = 8.0f * draw_u(rt) - 4.0f;
        const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
        const float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
        const float lead = 6.0f * s;
        // The first vector adds 6 × size along the flight to a random spread, so the sparks are
        // carried along with the arrow. It scales with size; the -30 on y does not.
        set_track<3>(spark->position_track, TrackBallistic, curve_t(CurveLinear),
                     {lead * direction[0] + s * (r * c), lead * direction[1] + s * vertical,
                      lead * direction[2] + s * (r * sn)},
                     {0.0f, -30.0f, 0.0f});
        set_track<1>(spark->alpha_track, TrackLerpScalar, curve_t(CurveFlicker, rt.random), {0.0f});
        spark->depth_test = 0;
    }
}

bool CProjectile::Update(double dt) {
    runtime_t& rt = runtime();
    if (PassedMark(kLaunchMark)) {
        if (kind == 1) {
            PlaySE(rt, u"ef933", 100, 0.0);
            PlaySE(rt, u"ef037", 100, 0.0);
        } else if (kind == 2) {
            PlaySE(rt, u"ef044", 100, 0.0);
            PlaySE(rt, u"ef037", 100, 0.0);
        }
    }
    // Kind 2 bursts and ends in this step; the others go on being placed at p = 1 until kRest has
    // passed.
    if (time >= flightTime) {
        if (kind == 2) {
            arrive();
            return false;
        }
        if (time >= flightTime + kRest)
            return false;
    }
    const float p = Progress(time);
    float at[3];
    PathPoint(p, at);
    float d[3];
    FlightDirection(p, d);

    float axisValues[3];
    float angle = 0.0f;
    AxisAngleBetween(kUpAxis, d, axisValues, &angle);
    const D3DXVECTOR3 axis(axisValues[0], axisValues[1], axisValues[2]);
    D3DXQUATERNION align;
    D3DXQuaternionRotationAxis(&align, &axis, angle);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION spin;
    D3DXQuaternionRotationAxis(&spin, &up, SpinAngle(p));
    D3DXQUATERNION turn;
    // D3DX applies the left quaternion first: the arrow spins about its own Y axis and is then
    // leaned onto the flight direction. In the other order it would spin about the world's
    // vertical.
    D3DXQuaternionMultiply(&turn, &spin, &align);
    const D3DXVECTOR3 scaling(size, size, size);
    const D3DXVECTOR3 translation(at[0], at[1], at[2]);
    D3DXMATRIX placed;
    D3DXMatrixTransformation(&placed, nullptr, nullptr, &scaling, nullptr, &turn, &translation);
    D3DXMATRIX lead;
    // This shift is applied before scaling and turning, so it runs along the flight direction and
    // grows with size. It shrinks in flight: leadOffset at p = 0, 0.6 of it at p = 0.5 and 0.2 of
    // it at the end.
    D3DXMatrixTranslation(&lead, 0.0f, (1.0f - 0.8f * p) * leadOffset, 0.0f);
    D3DXMatrixMultiply(&world, &lead, &placed);

    // world must be up to date here, since the trail starts from the model origin it places. One
    // call to trail is made per step at most, even when several periods fall in it.
    if (kind == 1 && EmissionCount(time, dt, kTrailPeriod) > 0) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 o;
        D3DXVec3TransformCoord(&o, &zero, &world);
        const float origin[3] = {o.x, o.y, o.z};
        trail(origin, d);
    }
    return true;
}

bool CProjectile::Draw() {
    if (mesh != nullptr) {
        mesh->world = world;
        mesh->flags |= 4u;
        mesh->Update(0.0);
        const graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
        mesh->Render();
    }
    if (glow != nullptr) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 o;
        D3DXVec3TransformCoord(&o, &zero, &world);
        // The glow is moved onto the arrow's origin at each draw. It comes after the mesh, with
        // depth off, so that it lies over the arrow.
        glow->current.position[0] = o.x;
        glow->current.position[1] = o.y;
        glow->current.position[2] = o.z;
        const graphic::render_state_guard_t depth(D3DRS_ZENABLE, 0);
        glow->DrawNow();
    }
    return true;
}

}  // namespace efEffect

efEffect::CProjectile* SpawnGlowArrow(runtime_t& runtime, const float start[3], const float end[3],
                                      float size, double flightTime) {
    const call_scope_t reported(runtime, "SpawnGlowArrow", start, end, size, flightTime);
    float apex[3];
    // Without lift the apex is the plain midpoint and both control points fall on the line, so the
    // arrow flies straight at a steady speed. For size 2 the arrow gets 3 and the glow 4.5.
    RaisedMidpoint(start, end, 0.0f, apex);
    return new efEffect::CProjectile(runtime, 1, start, apex, end, 1.5f * size, flightTime,
                                     2.25f * size);
}

}  // namespace tavrin::effect
