// The arrow: its path, flight, ribbon, arrival and tip sparkles.

#include "effect/catalogue/arrow/arrow.h"

#include "effect/catalogue/arrow/flash.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/math/math_helpers.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_object.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/billboard_param.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Time between two ribbon points, in the units of the effect's clock, as are the three constants
// below.
constexpr double kPointPeriod = 0.03;
constexpr double kSparklePeriod = 0.02;
constexpr double kLaunchMark = 0.01;
// How long the effect may stay after the flight ends, so that the ribbon and its heads can run out
// instead of vanishing on arrival.
constexpr double kRestTime = 0.2;

// The colours an arrow (energy 0) or an energy bolt (1) takes.
struct arrow_colours_t {
    const char16_t* ribbon;
    // v0 and v1 bound the strip of the ribbon texture that is used: the last quarter for the
    // arrow, the first quarter for the bolt.
    float v0;
    float v1;
    std::uint32_t head;
    float streak[3];  // red, green, blue in 0..1
    // This and the colours below are packed as 0xAARRGGBB and are used by arrive(), each for the
    // spawn it is named after.
    std::uint32_t hitBurst;
    std::uint32_t ballStreaks;
    std::uint32_t hitSparks;
    std::uint32_t sparkSpray;
    std::uint32_t explode;
    std::uint32_t rotateHit;
};

// Any nonzero energy selects the bolt. Both tables are built once and live to the end of the
// program, so callers may hold the reference.
const arrow_colours_t& colours_of(std::uint8_t energy) {
    static const arrow_colours_t arrow{u"beam_02",
                                       0.75f,
                                       1.0f,
                                       0xFF969632u,
                                       {200.0f / 255.0f, 80.0f / 255.0f, 50.0f / 255.0f},
                                       0xDCC85032u,
                                       0x8CC86432u,
                                       0xF0C85032u,
                                       0xC8C86432u,
                                       0xC8C85032u,
                                       0xC8FF6446u};
    static const arrow_colours_t bolt{u"beam_00",
                                      0.0f,
                                      0.25f,
                                      0xFF6464C8u,
                                      {50.0f / 255.0f, 50.0f / 255.0f, 200.0f / 255.0f},
                                      0xDC3232C8u,
                                      0x8C6464C8u,
                                      0xF03232C8u,
                                      0xC86464C8u,
                                      0xDC3232C8u,
                                      0xC887CDEBu};
    return energy != 0 ? bolt : arrow;
}

// One channel in 0..1 as a byte: × 255 + 0.5 truncated, 0 at or below 0,
// 255 at or above 1 (NaN 0).
std::uint32_t rounded_byte(float value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also takes this
    // branch and never reaches the integer cast.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // For example 0.5 gives 127.5 + 0.5 = 128, and 200/255 comes back as 200.
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

// Alpha is the last argument but the top byte: (1, 0, 0, 0.5) gives 0x80FF0000.
std::uint32_t rounded_argb(float r, float g, float b, float a) {
    return (rounded_byte(a) << 24) | (rounded_byte(r) << 16) | (rounded_byte(g) << 8) |
           rounded_byte(b);
}

// The rotation that turns (0, 1, 0) onto `direction`: its axis and angle.
void turn_from_up(const float direction[3], D3DXVECTOR3& axis, float& angle) {
    float a[3];
    AxisAngleBetween(kUpAxis, direction, a, &angle);
    axis = D3DXVECTOR3(a[0], a[1], a[2]);
}

// A point on one quadratic piece: A + 2t (C - A) + t² (A - 2C + B).
void quadratic(const float a[3], const float b[3], const float c[3], float t, float out[3]) {
    // t = 0 gives a and t = 1 gives b; c only pulls the curve and is not passed through, t = 0.5
    // being a/4 + c/2 + b/4. t is not clamped, and FlightDirection relies on that.
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + 2.0f * t * (c[i] - a[i]) + t * t * (a[i] - 2.0f * c[i] + b[i]);
}

}  // namespace

namespace efEffect {

// The parts depend on the arguments: energy 0 gets the mesh, and a tip glow if it is charged; a
// trailWidth above 0 gets the ribbon with its two heads. A bolt has neither mesh nor tip glow, so
// its ribbon is what makes it visible.
CArrow::CArrow(runtime_t& runtime, const float start[3], const float control[3], const float end[3],
               float size, float trailWidth, float streakWidth, std::int32_t chargeLevel,
               std::int32_t impactLevel, std::uint8_t energy, double flightTime)
    : CEffect(runtime, trailWidth > 0.0f || chargeLevel >= 1 ? 5 : 0, 1, 1, 0.0, 1),
      // Mended: a flight time of 0 or below (or NaN, or unending) made the
      // progress 0 / 0 and the path and matrix NaN; such an arrow arrives at
      // once.
      flightTime(std::isfinite(flightTime) && flightTime > 0.0 ? flightTime : 0.0),
      start{start[0], start[1], start[2]},
      control{control[0], control[1], control[2]},
      end{end[0], end[1], end[2]},
      size(size),
      trailWidth(trailWidth),
      streakWidth(streakWidth),
      energy(energy),
      chargeLevel(chargeLevel),
      impactLevel(impactLevel) {
    const call_scope_t reported(runtime, this, "CArrow", start, control, end, size, trailWidth,
                                streakWidth, chargeLevel, impactLevel, energy, flightTime);
    // Gives the matrix a defined value for a Draw that comes before the first Update.
    D3DXMatrixIdentity(&world);
    const arrow_colours_t& colours = colours_of(energy);
    if (energy == 0) {
        LoadEffectMesh(runtime, mesh, u"arrow01", u"arrow");
        if (chargeLevel >= 1) {
            // Inside this body plain flightTime is the raw parameter; this->flightTime is the
            // member that was cleaned of NaN, infinite and negative values. Lifetimes have to use
            // the member.
            tipGlow = std::make_unique<CBillboard>(
                runtime, record(start, 1.5f * size, 1.5f * size, 0xFF6464C8u), 5, this->flightTime);
            LoadEffectTexture(runtime, tipGlow->texture, u"ball_02");
        }
    }
    if (trailWidth > 0.0f) {
        // The arrow owns the ribbon and runs it by hand: Update advances its clock and feeds it
        // points, Draw draws it.
        trail = std::make_unique<CEffectBeam>(runtime, 0x96FFFFFFu, 0, 0.2, trailWidth, -20.0f);
        trail->flags |= CEffect::kKeep;
        LoadEffectTexture(runtime, trail->texture, colours.ribbon);
        trail->v0 = colours.v0;
        trail->v1 = colours.v1;
        trail->depth_test = 0;
        trail->Deactivate();
        const float half[2] = {4.0f * trailWidth, 4.0f * trailWidth};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (const char16_t* key : {u"shine_00", u"ball_02"}) {
            BillboardParam param;
            InitBillboardParam(&param, start, half, colours.head, uv, 0.0f);
            // The heads live half a flight longer than the flight itself: with a flight time of
            // 0.4 they last 0.6. Until the first point is added they are also what makes
            // ribbon_alive() true.
            auto* const head = new CBillboard(runtime, param, 5, 1.5 * this->flightTime);
            LoadEffectTexture(runtime, head->texture, key);
            set_envelope(head->alpha_track, 0.1f, 0.8f);
            head->depth_test = 0;
            trail->AddHead(head);
        }
    }
}

CArrow::~CArrow() {
    // Left to the member destructors, the glow and the ribbon would go after the mesh is released;
    // the resets make them go first.
    tipGlow.reset();
    trail.reset();
    ReleaseEffectMesh(mesh);
}

// The share of the flight done at a given time. With a flight time of 0.5, time 0.2 gives 0.4 and
// time 0.7 gives 1. Only the upper end is clamped; a time before 0 gives a negative share.
float CArrow::Progress(double at) const {
    if (!(flightTime > 0.0))
        return 1.0f;
    const double p = at / flightTime;
    return p < 1.0 ? static_cast<float>(p) : 1.0f;
}

// The path is two quadratic pieces joined at control, so the arrow passes through control at p =
// 0.5. Each piece's pull point lies a quarter of the start-to-end chord before or after control,
// which gives both pieces the same tangent at the joint, so there is no kink. With x running 0, 4,
// 8 the pull points are 2 and 6, and p = 0.25 gives x = 2.
void CArrow::PathPoint(float p, float out[3]) const {
    float c[3];
    if (p < 0.5f) {
        for (int i = 0; i < 3; ++i)
            c[i] = control[i] - 0.25f * (end[i] - start[i]);
        quadratic(start, control, c, 2.0f * p, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        c[i] = control[i] + 0.25f * (end[i] - start[i]);
    // 2p - 1 maps the second half of the flight, 0.5 to 1, onto the piece's own 0 to 1.
    quadratic(control, end, c, 2.0f * p - 1.0f, out);
}

// Picks the same piece and pull point as PathPoint, so a change to the path's shape has to be made
// in both.
void CArrow::FlightDirection(float p, float out[3]) const {
    const bool first = p < 0.5f;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = first ? control[i] - 0.25f * (end[i] - start[i])
                     : control[i] + 0.25f * (end[i] - start[i]);
    const float* const a = first ? start : control;
    const float* const b = first ? control : end;
    const float t = first ? 2.0f * p : 2.0f * p - 1.0f;
    float here[3];
    float ahead[3];
    quadratic(a, b, c, t, here);
    // The direction is the difference to a point 0.1 further along the piece. At arrival this
    // samples t = 1.1, beyond the end, where the polynomial simply continues; clamping it to 1
    // would leave a zero difference and no direction.
    quadratic(a, b, c, t + 0.1f, ahead);
    D3DXVECTOR3 d(ahead[0] - here[0], ahead[1] - here[1], ahead[2] - here[2]);
    D3DXVec3Normalize(&d, &d);
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
}

float CArrow::SpinAngle(float p) const {
    // The turns' count saturates: a huge flight time has no int32 count.
    const double turns = std::trunc(64.0 * flightTime);
    const double count = turns < 2147483647.0 ? turns : 2147483647.0;
    return static_cast<float>(count * static_cast<double>(kPi) * static_cast<double>(p));
}

// The ribbon lives while it has unexpired points or a head left. No ribbon also answers false, so
// Update tests trail separately to tell a finished ribbon from an absent one.
bool CArrow::ribbon_alive() const {
    return trail != nullptr && !(trail->all_expired != 0 && trail->heads.empty());
}

// The charge levels add up: level 1 plays two sounds, level 2 four, level 3 and above seven.
// Without a charge the impact level decides whether a second sound joins the basic one.
void CArrow::launch_sounds() {
    runtime_t& rt = runtime();
    if (chargeLevel <= 0) {
        if (impactLevel != 0)
            PlaySE(rt, u"ef044", 100, 0.0);
        PlaySE(rt, u"ef037", 100, 0.0);
        return;
    }
    PlaySE(rt, u"ef933", 100, 0.0);
    PlaySE(rt, u"ef037", 100, 0.0);
    if (chargeLevel == 1)
        return;
    PlaySE(rt, u"ef044", 100, 0.0);
    PlaySE(rt, u"ef048", 100, 0.0);
    if (chargeLevel == 2)
        return;
    for (const char16_t* key : {u"ef082", u"ef703", u"ef931"})
        PlaySE(rt, key, 100, 0.0);
}

// Impact levels add up too: level 3 plays everything of levels 1 and 2 as well. The spawned
// effects belong to the runtime and no pointer to them is kept, so they are not tied to the
// arrow's end.
void CArrow::arrive() {
    runtime_t& rt = runtime();
    const arrow_colours_t& colours = colours_of(energy);
    const float s = size;
    // The constructor does not take this flag, so it must be set on the arrow before it arrives.
    // It replaces the whole impact, whatever the level.
    if (arrivalBurst != 0) {
        SpawnSparkBall(rt, end, 3.0f * s, FLT_MAX, FLT_MAX, true, 3.0f, 6.0f * s, true, 4, 0.0);
        return;
    }
    if (impactLevel >= 1) {
        SpawnHitBurst(rt, end, colours.hitBurst, 4.0f * s, 0.0);
        SpawnBallStreaks(rt, end, colours.ballStreaks, 0.15f, 4.4f * s, 8, 0.6, 0.0);
        SpawnHitSparksN(rt, end, colours.hitSparks, 4.8f * s, 12, 0.5f, 0.8, 0.0);
        SpawnRingPulse(rt, end, 0x506464C8u, 4.0f * s, 0.0);
        PlaySE(rt, u"sb023", 100, 0.0);
    }
    if (impactLevel >= 2) {
        SpawnSparkSpray(rt, end, colours.sparkSpray, 4.0f * s);
        // The explosion is centred one arrow size above the end point: size 2 and an end height of
        // 1 put it at 3.
        const float above[3] = {end[0], end[1] + s, end[2]};
        new CExplode(rt, above, 2.5f * s, 0.0f, 0.0f, 0, colours.explode, 1, 1,
                     static_cast<double>(0.1f));
        SpawnPrimitiveRoot4(rt, u"circle_04", end, static_cast<double>(0.6f), 15.0f * s,
                            0xC86464C8u, 5);
        PlaySE(rt, u"ef060", 100, 0.0);
    }
    if (impactLevel >= 3) {
        new CRotateHit(rt, end, colours.rotateHit, 0.3, 7.0f * s);
        PlaySE(rt, u"ef803", 100, 0.0);
    }
    // The leaf burst comes on top of the levels above and needs a nonzero impact level; the flag
    // alone does nothing.
    if (impactLevel != 0 && leafBurst != 0)
        SpawnMapleHit(rt, end, 5.0f * s);
}

void CArrow::tip_sparkles(const float tip[3], const float direction[3]) {
    runtime_t& rt = runtime();
    const float s = size;
    // register_with can give null, so the result is checked before any track is set, here and in
    // the loop below.
    if (CBillboard* const glow = register_with(
            u"ball_02", new CBillboard(rt, record(tip, 1.2f * s, 1.2f * s, 0xC86464C8u), 5,
                                       static_cast<double>(0.7f)))) {
        // Shrinks the glow to nothing over its life, from 1.2 times the arrow's size.
        set_track<2>(glow->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 0.0f});
        glow->depth_test = 0;
    }
    for (int i = 0; i < 2; ++i) {
        const double life = 0.8 + 0.2 * static_cast<double>(draw_u(rt));
        const float h = (0.3f + 0.3f * draw_u(rt)) * s;
        CBillboard* const b =
            register_with(u"cross_00", new CBillboard(rt, record(tip, h, h, 0xC86464C8u), 5, life));
        if (b == nullptr)
            continue;
        const float a = kTwoPi * draw_w(rt);
        // With draws of 0.5 the sideways speed r is 6 and the lift is 0. The sideways part points
        // anywhere in the horizontal plane and is added to a forward speed of 6 along the flight.
        const float r = 8.0f - 4.0f * draw_u(rt);
        const float lift = 8.0f * draw_u(rt) - 4.0f;
        // The speeds scale with the arrow's size but the downward pull of 30 does not, so sparkles
        // of a larger arrow spread further before they drop.
        set_track<3>(
            b->position_track, TrackBallistic, curve_t(CurveLinear),
            {6.0f * s * direction[0] + s * (r * std::cos(a)), 6.0f * s * direction[1] + s * lift,
             6.0f * s * direction[2] + s * (r * std::sin(a))},
            {0.0f, -30.0f, 0.0f});
        set_track<1>(b->alpha_track, TrackLerpScalar, curve_t(CurveFlicker, rt.random), {0.0f});
        b->depth_test = 0;
    }
}

bool CArrow::Update(double dt) {
    if (PassedMark(kLaunchMark))
        launch_sounds();
    // The arrived flag makes the impact happen once. A charged arrow arrives without any impact
    // effects; those belong to charge 0. With a flight time of 0 this is reached as soon as the
    // clock is at 0 or later.
    if (arrived == 0 && time >= flightTime) {
        arrived = 1;
        if (chargeLevel == 0)
            arrive();
    }
    // The ribbon is advanced before the end test below, so a ribbon that runs out in this step
    // ends the effect in this step.
    if (ribbon_alive()) {
        trail->time += dt;
        trail->Update(dt);
    }
    // False ends the effect. An arrow with a ribbon ends when the ribbon has run out or at flight
    // time + 0.2, whichever is first; one without a ribbon uses the time alone. A flight of 0.4 is
    // over by 0.6.
    if ((trail != nullptr && !ribbon_alive()) || time >= flightTime + kRestTime)
        return false;
    if (trail != nullptr) {
        const arrow_colours_t& colours = colours_of(energy);
        const float streak[4] = {colours.streak[0], colours.streak[1], colours.streak[2],
                                 200.0f / 255.0f};
        // The tube's alpha of 0 is not what shows: SpawnTrailTube writes its own alphas over it.
        const float tube[4] = {colours.streak[0], colours.streak[1], colours.streak[2], 0.0f};
        const std::uint32_t n = EmissionCount(time, dt, kPointPeriod);
        for (std::uint32_t k = 0; k < n; ++k) {
            // Points due within a long step are placed at their own times, not all at the current
            // one, which keeps the ribbon's curve even at low frame rates. With time 0.5, dt 0.1
            // and three points due, they fall at 0.40, 0.43 and 0.46.
            const double tk = time - dt + kPointPeriod * k;
            const float p = Progress(tk);
            float point[3];
            PathPoint(p, point);
            trail->AddPoint(point);
            // Streaks stop one period short of arrival: for a flight of 0.4 they need tk below
            // 0.37. Ribbon points go on after arrival, all at the end point, because Progress
            // stays at 1.
            if (streakWidth > 0.0f && tk + kPointPeriod < flightTime) {
                float d[3];
                FlightDirection(p, d);
                for (int i = 0; i < 3; ++i)
                    SpawnTrailStreak(runtime(), point, d, streak, 2.0f * trailWidth, streakWidth);
                if (chargeLevel >= 3)
                    SpawnTrailTube(runtime(), point, d, tube, streakWidth);
            }
        }
    }
    const float p = Progress(time);
    float head[3];
    PathPoint(p, head);
    // Points are added only every 0.03, so the ribbon's end is moved to the arrow's present place
    // in each step; otherwise it would trail behind the head between points.
    if (trail != nullptr)
        trail->SetLastPoint(head);
    float d[3];
    FlightDirection(p, d);

    D3DXVECTOR3 axis;
    float angle = 0.0f;
    turn_from_up(d, axis, angle);
    D3DXQUATERNION align;
    D3DXQuaternionRotationAxis(&align, &axis, angle);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION spin;
    D3DXQuaternionRotationAxis(&spin, &up, SpinAngle(p));
    D3DXQUATERNION q;
    // D3DX applies the left factor first: the arrow spins about its own long axis, the model's y,
    // and is then turned onto the flight direction. Swapped, it would spin about the world's
    // vertical.
    D3DXQuaternionMultiply(&q, &spin, &align);
    const D3DXVECTOR3 scaling(size, size, size);
    const D3DXVECTOR3 at(head[0], head[1], head[2]);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scaling, nullptr, &q, &at);
    D3DXMATRIX ahead;
    // Pushes the model forward along its own axis, by 3 units at launch and 0.6 on arrival.
    D3DXMatrixTranslation(&ahead, 0.0f, 3.0f * (1.0f - 0.8f * p), 0.0f);
    // The shift comes before the scaling and turning, so it grows with the size and follows the
    // flight direction: at size 2 it is 6 units at launch and 1.2 on arrival.
    D3DXMatrixMultiply(&world, &ahead, &m);

    // However many periods a long step covers, it gives one set of sparkles, unlike the ribbon
    // points above.
    if (chargeLevel >= 1 && EmissionCount(time, dt, kSparklePeriod) > 0) {
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 tip;
        // The model's origin taken through world is the shifted point ahead of the path, not the
        // path point itself.
        D3DXVec3TransformCoord(&tip, &origin, &world);
        const float t[3] = {tip.x, tip.y, tip.z};
        tip_sparkles(t, d);
    }
    return true;
}

// The order matters for what covers what: the ribbon first, then the mesh, then the glow over
// both.
bool CArrow::Draw() {
    if (ribbon_alive())
        trail->Draw();
    if (mesh != nullptr) {
        mesh->world = world;
        mesh->flags |= 4u;
        // A step of 0 lets the mesh take up the new matrix and flags without advancing its time.
        mesh->Update(0.0);
        const graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
        mesh->Render();
    }
    if (tipGlow != nullptr) {
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 tip;
        D3DXVec3TransformCoord(&tip, &origin, &world);
        // The glow does not follow the arrow by itself, so its position is written from the
        // current matrix before each draw.
        tipGlow->current.position[0] = tip.x;
        tipGlow->current.position[1] = tip.y;
        tipGlow->current.position[2] = tip.z;
        // With the depth test off, the glow is not hidden by the mesh just drawn at the same
        // place.
        const graphic::render_state_guard_t depth(D3DRS_ZENABLE, 0);
        tipGlow->DrawNow();
    }
    return true;
}

}  // namespace efEffect

// Sends off a charged arrow without impact and adds a flash at its start, though the name speaks
// of a hit. The flash sizes are constants, so size changes the arrow but not the flash.
CPrimitive* SpawnArrowHitSmall(runtime_t& runtime, bool energy, double flightTime,
                               const float from[3], const float to[3], float size) {
    const call_scope_t reported(runtime, "SpawnArrowHitSmall", energy, flightTime, from, to, size);
    // With the midpoint as control, the path is a straight line flown at even speed.
    const float mid[3] = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f,
                          (from[2] + to[2]) * 0.5f};
    new efEffect::CArrow(runtime, from, mid, to, size, 0.7f * size, 0.0f, 1, 0, energy ? 1 : 0,
                         flightTime);
    const std::uint32_t c = energy ? 0x646464C8u : 0x64C86432u;
    for (int i = 0; i < 4; ++i) {
        const float rotation = kTwoPi * draw_u(runtime);
        CBillboard* const b = register_with(
            u"hit1", new CBillboard(runtime, record(from, 0.0f, 0.0f, c, rotation), 5, 0.2));
        if (b == nullptr)
            continue;
        // The flash cards start at size 0 and open to 4.
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {4.0f, 4.0f});
        set_envelope(b->alpha_track, 0.0f, 0.7f);
        b->depth_test = 0;
    }
    D3DXVECTOR3 dir(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    D3DXVec3Normalize(&dir, &dir);
    const float d[3] = {dir.x, dir.y, dir.z};
    // A shot onto its own start has no direction: the glows stand upright.
    const float* const along = d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f ? d : nullptr;
    SpawnGlowPrimitive(runtime, u"circle_11", from, 0.4, 10.0f, c, along);
    if (CPrimitive* const late =
            SpawnGlowPrimitive(runtime, u"circle_11", from, 0.4, 10.0f, c, along))
        late->time = -0.08;
    // Only this last, white glow is returned; the caller gets no hold on the arrow or the other
    // parts.
    return SpawnGlowPrimitive(runtime, u"circle_04", from, 0.4, 20.0f, 0x64FFFFFFu, along);
}

efEffect::CAutoLight* SpawnSparkSpray(runtime_t& runtime, const float position[3],
                                      std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnSparkSpray", position, colour, size);
    for (int i = 0; i < 24; ++i) {
        const double life = 0.3 + 0.2 * static_cast<double>(draw_u(runtime));
        const float h = (0.3f + 0.4f * draw_u(runtime)) * 0.7f;
        // The remainder is 0 to 126, so alpha lies between 128 and 254.
        const std::uint32_t alpha = 128u + XorShift128Next(runtime.random) % 127u;
        CBillboard* const b = register_with(
            u"ball_03",
            new CBillboard(runtime, record(position, h, h, with_alpha(colour, alpha)), 5, life));
        if (b == nullptr)
            continue;
        const float r = (0.6f + 0.6f * draw_u(runtime)) * size;
        float d[3];
        RandomDirection(d, runtime.random);
        // The spray is a narrow column: the sideways reach is 0.6 r and the height 3 r, with the
        // absolute value sending each spark upward. At size 1 and a draw of 0.5, r is 0.9, so up
        // to 0.54 sideways and 2.7 up.
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {position[0] + 0.6f * r * d[0], position[1] + std::fabs(3.0f * r * d[1]),
                      position[2] + 0.6f * r * d[2]});
        set_envelope(b->alpha_track, 0.2f, 0.8f);
        // Clears only the alpha of the present colour, so the spark starts transparent and its
        // alpha track has to bring it in.
        b->current.colour &= 0x00FFFFFFu;
        b->depth_test = 0;
    }
    float rgba[4];
    UnpackColor4f(colour, rgba);
    // Casting the float constants keeps their float rounding; the plain double literals would be
    // slightly different values.
    return SpawnAutoLight(runtime, position, rgba, 3.0f * size, 0.05, static_cast<double>(0.3f),
                          static_cast<double>(0.2f));
}

CPrimitive* SpawnTrailStreak(runtime_t& runtime, const float point[3], const float direction[3],
                             const float colour[4], float spread, float width) {
    const call_scope_t reported(runtime, "SpawnTrailStreak", point, direction, colour, spread,
                                width);
    const double life = (0.4 + 0.2 * draw_U(runtime)) * 0.35;
    // The streak is a thin needle: with draws of 0.5 it is 0.04 by 1.2 widths.
    const float hw = (0.02f + 0.04f * draw_u(runtime)) * width;
    const float hh = (0.8f + 0.8f * draw_u(runtime)) * width;
    const float c = 0.7f + 0.2f * draw_u(runtime);
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    turn_from_up(direction, axis, angle);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, angle);
    const float e = kTwoPi * draw_w(runtime);
    // A random direction on the circle around the up axis. The matrix that turns up onto the
    // flight direction makes it perpendicular to the flight, so streaks start on a ring around the
    // path, 0.8 of spread out for a draw of 0.5.
    const D3DXVECTOR3 across_local(std::cos(e), 0.0f, std::sin(e));
    D3DXVECTOR3 across;
    D3DXVec3TransformNormal(&across, &across_local, &m);
    const float k = c * spread;
    const float q[3] = {point[0] + k * across.x, point[1] + k * across.y, point[2] + k * across.z};
    // The opacity is drawn here, so the alpha in the caller's colour is not used.
    const float f = 0.6f + 0.4f * draw_u(runtime);
    const std::uint32_t argb = rounded_argb(colour[0], colour[1], colour[2], f);
    CPrimitive* const p = register_with(
        u"effect06", new CPrimitive(runtime, record(q, hw, hh, argb), 5, 0, kUpAxis, life));
    if (p == nullptr)
        return nullptr;
    // The streak drifts from the ring to 1.25 times its radius and, by the negative y, at least
    // two widths back against the flight. It is measured from the path point, not from the
    // streak's start.
    const D3DXVECTOR3 back_local(1.25f * k * std::cos(e), -(2.0f + draw_u(runtime)) * width,
                                 1.25f * k * std::sin(e));
    D3DXVECTOR3 back;
    D3DXVec3TransformNormal(&back, &back_local, &m);
    const float target[3] = {point[0] + back.x, point[1] + back.y, point[2] + back.z};
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveLinear),
                 {target[0], target[1], target[2]});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // Replaces the up axis given at construction with the streak's own line of motion, so the
    // needle lies along its path.
    D3DXVECTOR3 along(target[0] - q[0], target[1] - q[1], target[2] - q[2]);
    D3DXVec3Normalize(&along, &along);
    p->axis[0] = along.x;
    p->axis[1] = along.y;
    p->axis[2] = along.z;
    p->mode = 1;
    p->face_camera = 1;
    return p;
}

CEffectModel* SpawnTrailTube(runtime_t& runtime, const float point[3], const float direction[3],
                             const float colour[4], float width) {
    const call_scope_t reported(runtime, "SpawnTrailTube", point, direction, colour, width);
    const float angle = kTwoPi * draw_u(runtime);
    const std::uint32_t argb = rounded_argb(colour[0], colour[1], colour[2], colour[3]);
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = point[i];
    // The tube starts with no thickness and one width of length; the scale track below opens it to
    // half a width across and three widths long.
    param.scale[0] = 0.0f;
    param.scale[1] = width;
    param.scale[2] = 0.0f;
    param.angle = angle;
    param.first_colour = argb;
    param.last_colour = argb;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.98f;
    param.uv[2] = 3.0f;
    param.uv[3] = 0.0f;
    auto* const model = new CEffectModel(runtime, &param, 0.225, 5);
    // If the cylinder cannot be built, the half-made model is deleted here and the caller gets
    // null.
    if (!model->model.BuildCylinder(20, 1.0f, 0.9f)) {
        delete model;
        return nullptr;
    }
    LoadEffectTexture(runtime, model->texture, u"effect09");
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2),
                 {0.5f * width, 3.0f * width, 0.5f * width});
    set_envelope(model->alpha_track, 0.35f, 0.4f);
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float sky[4] = {0.117647067f, 0.568627477f, 1.0f, 0.0f};
    model->model.SetRingColor(white, sky, curve_t(CurveLinear));
    // Overwrites the alpha of both colours set above, 150 at first and 100 at last, so the
    // caller's alpha has no effect while its red, green and blue stay.
    model->base.first_colour = with_alpha(model->base.first_colour, 150u);
    model->base.last_colour = with_alpha(model->base.last_colour, 100u);
    // Turns the tube onto the flight direction; the axis is copied, so the caller's array need not
    // outlive the call.
    model->turn_to_axis = 1;
    for (int i = 0; i < 3; ++i)
        model->axis[i] = direction[i];
    return model;
}

}  // namespace tavrin::effect
