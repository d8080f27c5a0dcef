// The thunder beam with its spiralling trails, the thunder bomb and the
// planet spark that fans beams and sets bombs off.

#include "effect/catalogue/thunder/thunder_beam.h"

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Builds lightning effects that emit by the clock: a period is turned into the number of events
// due in the current step, and for the beam and the bomb's arcs event j is placed j periods after
// the step's start. The planet spark starts beams one after another and later sets off bombs. A
// beam feeds two trails from one spiral and its negation, throws bolts and sparks along them, and
// after its emission ends lives on until both trails have run out. Beams and bombs belong to the
// registry, while the trails and the planet spark's billboard are owned and stepped by their
// effects.
constexpr double kPointPeriod = 0.03;
constexpr double kCracklePeriod = 0.06;
constexpr float kTurns = 9.424778f;  // one and a half turns in radians
constexpr double kArcPeriod = 0.02;
constexpr double kRayPeriod = 0.01;
constexpr double kSparkPeriod = 0.005;
constexpr double kBeamPeriod = 0.2;
constexpr std::int32_t kPlanetBeams = 4;
constexpr float kBeamTurn = 0.17453292f;  // ten degrees
constexpr double kBombMark = 1.4;
constexpr double kPlanetEnd = 3.2;

// One look of the beam. v0 and v1 bound the quarter of the trail texture that is used, so they
// must be changed together with the texture key.
struct beam_colours_t {
    std::uint32_t glow;
    const char16_t* trail;
    float v0;
    float v1;
};

constexpr beam_colours_t kBlueBeam{0xFF6464C8u, u"beam_00", 0.5f, 0.75f};
constexpr beam_colours_t kGoldBeam{0xFF969632u, u"beam_02", 0.75f, 1.0f};

// S(a, b) = (cos a cos b, sin b, sin a cos b) at `radius` from `centre`.
void on_sphere(const float centre[3], float radius, float a, float b, float out[3]) {
    out[0] = centre[0] + radius * (std::cos(a) * std::cos(b));
    out[1] = centre[1] + radius * std::sin(b);
    out[2] = centre[2] + radius * (std::sin(a) * std::cos(b));
}

// +1 or -1 by bit 0 of one raw step.
float draw_sign(runtime_t& rt) {
    return draw_bit(rt) == 1 ? 1.0f : -1.0f;
}

// Mended: a lifetime of 0 or below (or NaN) made the fractions infinite
// or NaN and the points not finite; such a beam stands at its end.
float fraction(double at, double lifetime) {
    if (!(lifetime > 0.0))
        return 1.0f;
    // Only the upper end is clamped: with a lifetime of 1.2, a time of 0.6 gives 0.5 and 1.8 gives
    // 1, while a time before the start gives a negative fraction.
    return static_cast<float>(std::min(1.0, at / lifetime));
}

}  // namespace

// Halfway through a bomb's 0.7 s the factor is 0.4 + 0.6 * 0.35 / 0.7 = 0.7. The duration is a
// divisor and must be above 0.
float ThunderBombGrowth(double instant, double duration) {
    return static_cast<float>(std::min(1.0, 0.4 + 0.6 * instant / duration));
}

namespace efEffect {

CThunderBeam::CThunderBeam(runtime_t& runtime, const float centre[3], float size, float radius,
                           float startAngle, bool blue, bool plainBolts, double lifetime)
    : CEffect(runtime, 5, 1, 1, 0.0, 1),
      lifetime(lifetime),
      centre{centre[0], centre[1], centre[2]},
      size(size),
      radius(radius),
      startAngle(startAngle),
      blue(blue ? 1 : 0),
      plainBolts(plainBolts ? 1 : 0) {
    const call_scope_t reported(runtime, this, "CThunderBeam", centre, size, radius, startAngle,
                                blue, plainBolts, lifetime);
    const beam_colours_t& colours = blue ? kBlueBeam : kGoldBeam;
    for (std::unique_ptr<CEffectBeam>& trail : trails) {
        trail = std::make_unique<CEffectBeam>(runtime, 0x96FFFFFFu, 1, 0.7, size, -20.0f);
        LoadEffectTexture(runtime, trail->texture, colours.trail);
        trail->v0 = colours.v0;
        trail->v1 = colours.v1;
        trail->depth_test = 0;
        // The unique_ptr owns the trail, so it must not stay in the registry as well: there it
        // would be stepped a second time and deleted at its end.
        trail->flags |= CEffect::kKeep;
        trail->Deactivate();
        for (const char16_t* key : {u"shine_00", u"ball_02"}) {
            // Each trail carries two glows. They live 1.5 times the beam's lifetime, 1.8 s for a
            // beam of 1.2 s, and TrailFinished waits for them, so they also keep the beam itself
            // alive.
            auto* const head = new CBillboard(
                runtime, record(centre, 8.0f * size, 8.0f * size, colours.glow), 5, 1.5 * lifetime);
            LoadEffectTexture(runtime, head->texture, key);
            set_envelope(head->alpha_track, 0.1f, 0.8f);
            head->depth_test = 0;
            trail->AddHead(head);
        }
    }
}

CThunderBeam::~CThunderBeam() = default;

// The result is relative to the centre, which lets callers negate it for the mirrored trail. With
// radius 20, start angle 0 and o = 0.5 the angle is a quarter turn less three quarters, giving
// (-10, 0, 0). The spiral stays in the horizontal plane.
void CThunderBeam::SpiralPoint(float o, float out[3]) const {
    const float q = kHalfPi - kTurns * o + startAngle;
    const float r = radius * o;
    out[0] = std::cos(q) * r;
    out[1] = 0.0f;
    out[2] = std::sin(q) * r;
}

// Expired points alone are not enough, as the glows may outlast them. A missing trail counts as
// finished; i must be 0 or 1.
bool CThunderBeam::TrailFinished(int i) const {
    const CEffectBeam* const trail = trails[static_cast<std::size_t>(i)].get();
    return trail == nullptr || (trail->all_expired != 0 && trail->heads.empty());
}

// Runs in a fixed order: step the trails, report the end if both are finished, then emit. Once
// emission is over the beam still returns true, so that the trails can fade before the registry
// deletes it.
bool CThunderBeam::Update(double dt) {
    for (int i = 0; i < 2; ++i) {
        CEffectBeam* const trail = trails[static_cast<std::size_t>(i)].get();
        if (trail == nullptr)
            return false;
        if (!TrailFinished(i)) {
            // The trail is out of the registry, so its clock has to be advanced here, before its
            // own update reads it.
            trail->time += dt;
            trail->Update(dt);
        }
    }
    if (TrailFinished(0) && TrailFinished(1))
        return false;
    if (emissionFinished != 0)
        return true;

    const std::uint32_t points = EmissionCount(time, dt, kPointPeriod);
    for (std::uint32_t j = 0; j < points; ++j) {
        const float o = fraction(time - dt + kPointPeriod * j, lifetime);
        float p[3];
        SpiralPoint(o, p);
        const float out[3] = {centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]};
        const float mirror[3] = {centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
        trails[0]->AddPoint(out);
        trails[1]->AddPoint(mirror);
        // A long step may hold several events past the end; stopping here avoids piling up points
        // on the spiral's last position.
        if (o >= 1.0f)
            break;
    }
    {
        float p[3];
        SpiralPoint(fraction(time, lifetime), p);
        const float out[3] = {centre[0] + p[0], centre[1] + p[1], centre[2] + p[2]};
        const float mirror[3] = {centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
        // Points are laid only every 0.03 s. Moving the newest one to the present time in each
        // update keeps the trail's tip gliding along the spiral instead of jumping.
        trails[0]->SetLastPoint(out);
        trails[1]->SetLastPoint(mirror);
    }

    const std::uint32_t crackles = EmissionCount(time, dt, kCracklePeriod);
    // crackle may end the emission, so the flag is tested again before each further event of the
    // same step.
    for (std::uint32_t j = 0; j < crackles && emissionFinished == 0; ++j)
        crackle(time - dt + kCracklePeriod * j);
    return true;
}

// Random values are drawn into named variables one statement at a time, which fixes their order;
// moving a draw changes every value after it.
void CThunderBeam::crackle(double s) {
    runtime_t& rt = runtime();
    float p1[3];
    float p0[3];
    float p2[3];
    // The bolt follows the last 0.12 s of the spiral: it starts at the position for s, bends near
    // the one 0.06 s earlier and ends at the one 0.12 s earlier.
    SpiralPoint(fraction(s, lifetime), p1);
    SpiralPoint(fraction(s - 0.06, lifetime), p0);
    SpiralPoint(fraction(s - 0.12, lifetime), p2);

    float offset[3];
    RandomDirection(offset, rt.random);
    for (float& v : offset)
        v *= 6.0f * size;
    const float width = size / 0.4f * (0.3f + 0.9f * draw_u(rt));
    const float jitter = 2.0f + 2.0f * draw_u(rt);
    // Draws from 0 up to 1 give 4 to 7 segments. Width, jitter, segments and offset are drawn once
    // and shared by all four bolts.
    const std::int32_t segments = SaturateToInt32(std::trunc(4.0f + 4.0f * draw_u(rt)));
    for (const float side : {1.0f, -1.0f}) {
        float from[3];
        float bend[3];
        float to[3];
        for (int i = 0; i < 3; ++i) {
            from[i] = centre[i] + side * p1[i];
            // The offset is added unmirrored, so both sides bend in the same direction in space
            // although their end points are mirror images.
            bend[i] = centre[i] + side * p0[i] + offset[i];
            to[i] = centre[i] + side * p2[i];
        }
        for (int k = 0; k < 2; ++k) {
            auto* const bolt = new ::tavrin::effect::CLightningVolt(rt, from, bend, to, width,
                                                                    jitter, segments, 0.7);
            // A registered bolt belongs to the registry. One that was not taken in has no owner
            // and must be deleted here, before anything else touches it.
            if ((bolt->flags & CEffect::kRegistered) == 0) {
                delete bolt;
                continue;
            }
            if (plainBolts == 0)
                LoadEffectTexture(rt, bolt->texture, u"thunder_04");
            bolt->pointed_ends = 1;
            bolt->depth_test = 0;
        }
    }

    const std::uint32_t glow = (blue != 0 ? kBlueBeam : kGoldBeam).glow;
    float c = 0.0f;
    for (int pair = 0; pair < 5; ++pair) {
        // Sparks are strewn over the last 0.6 s of the path rather than at its tip. c is declared
        // outside the loop because the value of the fifth pair decides below whether emission
        // ends.
        c = fraction(s - 0.6 * static_cast<double>(draw_u(rt)), lifetime);
        const float q = kHalfPi - kTurns * c + startAngle;
        // The spark sits within a tenth of the spiral's radius: where the spiral is at 10, it
        // lands between 9 and 11.
        const float rr = (0.9f + 0.2f * draw_u(rt)) * radius * c;
        const float Q[3] = {std::cos(q) * rr, 0.0f, std::sin(q) * rr};
        const double life = 0.2 + 0.1 * draw_U(rt);
        const float sz = (1.2f + 2.4f * draw_u(rt)) * size;
        for (const float side : {1.0f, -1.0f}) {
            const float at[3] = {centre[0] + side * Q[0], centre[1] + side * Q[1],
                                 centre[2] + side * Q[2]};
            CBillboard* const spark =
                register_with(u"ball_02", new CBillboard(rt, record(at, sz, sz, glow), 5, life));
            if (spark == nullptr)
                continue;
            set_track<1>(spark->alpha_track, TrackFadeInHoldOut, curve_t(CurveFlicker, rt.random),
                         {0.0f}, {1.0f});
            spark->depth_test = 0;
        }
    }
    // Emission outlasts the lifetime by a random time, since c reaches 1 only when s less its
    // random setback does. For a lifetime of 1.2 s that happens between about 1.2 and 1.8 s.
    if (c >= 1.0f)
        emissionFinished = 1;
}

bool CThunderBeam::Draw() {
    for (int i = 0; i < 2; ++i) {
        CEffectBeam* const trail = trails[static_cast<std::size_t>(i)].get();
        if (trail == nullptr)
            return false;
        if (!TrailFinished(i))
            trail->Draw();
    }
    return true;
}

CThunderBomb::CThunderBomb(runtime_t& runtime, const float centre[3], float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 1), centre{centre[0], centre[1], centre[2]}, scale(scale) {
    const call_scope_t reported(runtime, this, "CThunderBomb", centre, scale);
    SpawnCylinderModel(runtime, centre, 0x00969632u, 20.0f * scale, 0xFFC85032u, 1.0f, 0.8);
}

bool CThunderBomb::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t arcs = EmissionCount(time, dt, kArcPeriod);
    for (std::uint32_t j = 0; j < arcs; ++j) {
        // Each arc takes the growth at its own moment, not at the end of the step, so a long step
        // still shows the sphere growing.
        const float f = ThunderBombGrowth(time - dt + kArcPeriod * j, duration);
        const double life = 0.2 + 0.15 * static_cast<double>(draw_u(rt));
        const float run = 0.4f + 0.4f * draw_u(rt);
        const float width = 2.0f * scale * (0.1f + 0.1f * draw_u(rt)) * f;
        // At scale 2 the radius is 3.6 to 4.4 at the start, where f is 0.4, and 9 to 11 once f is
        // 1.
        const float R = 5.0f * scale * (0.9f + 0.2f * draw_u(rt)) * f;
        const float a = kTwoPi * draw_u(rt);
        const float b = kTwoPi * draw_u(rt);
        const float s1 = draw_sign(rt);
        // Each angle sweeps a quarter to a half turn either way, so no arc collapses into a point.
        const float da = s1 * (kHalfPi * draw_u(rt) + kHalfPi);
        const float s2 = draw_sign(rt);
        const float db = s2 * (kHalfPi * draw_u(rt) + kHalfPi);
        float from[3];
        float bend[3];
        float to[3];
        on_sphere(centre, R, a, b, from);
        // Half of both sweeps gives a bend that lies on the sphere too, which bows the arc round
        // the ball instead of through it.
        on_sphere(centre, R, a + da / 2.0f, b + db / 2.0f, bend);
        on_sphere(centre, R, a + da, b + db, to);
        CLightningRun* const bolt =
            SpawnLightningRun(rt, u"thunder_04", from, bend, to, width, scale, 15, run, life);
        bolt->depth_test = 0;
    }

    const std::uint32_t rays = EmissionCount(time, dt, kRayPeriod);
    for (std::uint32_t j = 0; j < rays; ++j) {
        // A failed coin skips the event before any other draw, so about half of the events make a
        // ray.
        if (draw_bit(rt) != 1)
            continue;
        // Rays use this random factor in place of the growth, so they have full reach from the
        // first update: at scale 2, R is 7.2 to 13.2 and the ray ends five times as far out.
        const float g = 0.8f + 0.4f * draw_u(rt);
        const double life = 0.2 + 0.15 * static_cast<double>(draw_u(rt));
        const float width = 2.0f * scale * (0.1f + 0.1f * draw_u(rt)) * g * 1.5f;
        const float R = 5.0f * scale * (0.9f + 0.2f * draw_u(rt)) * g;
        float d[3];
        RandomDirection(d, rt.random);
        const float end[3] = {centre[0] + 5.0f * R * d[0], centre[1] + 5.0f * R * d[1],
                              centre[2] + 5.0f * R * d[2]};
        // d is reused for the bend, so the end point has to be computed before this second draw.
        RandomDirection(d, rt.random);
        const float middle[3] = {(end[0] + centre[0]) / 2.0f + R * d[0],
                                 (end[1] + centre[1]) / 2.0f + R * d[1],
                                 (end[2] + centre[2]) / 2.0f + R * d[2]};
        // A jitter of 0 (scale 0) takes the bolts' default from the path.
        CLightningRun* const ray =
            SpawnLightningRun(rt, u"thunder_04", centre, middle, end, width, scale, 20, 0.4f, life);
        ray->depth_test = 0;
    }

    const std::uint32_t sparks = EmissionCount(time, dt, kSparkPeriod);
    for (std::uint32_t k = 0; k < sparks; ++k) {
        const double life = 0.5 + 0.3 * static_cast<double>(draw_u(rt));
        // Odd sparks are twice the size of even ones for the same draw. k restarts with every
        // update, so the first two sparks of each step get the other colour.
        const float sz = (draw_u(rt) + 1.0f) * scale * ((k & 1u) != 0 ? 1.0f : 0.5f);
        const float distance = (4.0f + 3.0f * draw_u(rt)) * scale;
        float d[3];
        RandomDirection(d, rt.random);
        const float target[3] = {centre[0] + distance * d[0], centre[1] + distance * d[1],
                                 centre[2] + distance * d[2]};
        CBillboard* const spark =
            SpawnFlickerBall(rt, centre, target, k < 2 ? 0xFFC85032u : 0xFF969632u, life, sz);
        if (spark != nullptr)
            spark->depth_test = 0;
    }
    return duration > time;
}

CPlanetThunderSpark::CPlanetThunderSpark(runtime_t& runtime, const float centre[3],
                                         double startTime)
    : CEffect(runtime, 5, 1, 1, startTime, 0), centre{centre[0], centre[1], centre[2]} {
    const call_scope_t reported(runtime, this, "CPlanetThunderSpark", centre, startTime);
    billboard =
        std::make_unique<CBillboard>(runtime, record(centre, 100.0f, 100.0f, 0xFFFFFFFFu), 5, 1.0);
}

CPlanetThunderSpark::~CPlanetThunderSpark() = default;

bool CPlanetThunderSpark::Update(double dt) {
    if (billboard == nullptr)
        return false;
    runtime_t& rt = runtime();
    // Only the billboard is held back by the run mask; the beams and bombs below go by the
    // effect's own time.
    const double step = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    billboard->time += step;
    billboard->Update(step);

    // A beam starts when the step crosses a multiple of 0.2 s: going from 0.17 to 0.22 the
    // quotient passes from 0.85 to 1.1. A step over several multiples still starts only one.
    if (beamsStarted < kPlanetBeams &&
        std::floor(time / kBeamPeriod) != std::floor((time - dt) / kBeamPeriod)) {
        // The beam registers itself and the registry deletes it, so the pointer is not kept. The
        // count is raised afterwards, giving the first beam 0 degrees and the fourth 30.
        new CThunderBeam(rt, centre, 0.4f, 20.0f, static_cast<float>(beamsStarted) * kBeamTurn,
                         false, false, 1.2);
        ++beamsStarted;
    }
    if (PassedMark(kBombMark)) {
        for (int i = 0; i < 2; ++i)
            new CThunderBomb(rt, centre, 2.0f);
        new CExplode(rt, centre, 6.0f, 3.0f, 24.0f, 1, 0x00C85032u, 1, 0, 0.8);
        new CExplode(rt, centre, 4.0f, 2.0f, 24.0f, 1, 0x00C85032u, 1, 0, 0.8);
        for (const char16_t* key : {u"ef146b", u"ef153", u"ef931", u"ef803"})
            PlaySE(rt, key, 100, 0.0);
    }
    // Mended: the end was only seen in the update that crossed 3.2 s, so a
    // spark started beyond it never ended; it ends once the time is there.
    return time < kPlanetEnd;
}

// Appends to the caller's list without clearing it, and adds nothing when there is no billboard.
void CPlanetThunderSpark::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (billboard == nullptr)
        return;
    float r[4];
    billboard->GetScreenRect(r);
    rects.push_back({r[0], r[1], r[2], r[3]});
}

}  // namespace efEffect
}  // namespace tavrin::effect
