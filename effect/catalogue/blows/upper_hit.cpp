// The upper hits and their twinkle bursts.

#include <cmath>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Seconds between the twinkle bursts of both upper hits.
constexpr double kBurstPeriod = 0.05;
constexpr double kStreakPeriod = 0.01;
// Streaks are made in steps that begin before this age, which at kStreakPeriod comes to about 25
// of them.
constexpr double kStreakPhase = 0.25;
constexpr float kDegree = 0.017453292f;
// Equal to 0.2 π, or 36 degrees: the furthest a streak tilts from its lean when the squared draw
// is 1.
constexpr float kStreakSpread = 0.6283185f;

// The sparks' fountain of both upper hits.
struct fountain_t {
    float disc;  // the radius of the start disc is u × disc
    // Scales the spark size, the launch speed and the downward pull together, so a larger hit
    // keeps the shape of its fountain.
    float q;
    std::uint32_t colour;  // RGB
    float sideways;        // s a m (0 for the larger hit)
    float up;              // g
};

// Makes 24 sparks on a flat disc round the position and gives each a launch velocity and a
// downward pull. CUpperHitEx calls it directly with a sideways push; CUpperHitEx2 comes through
// SpawnUpperHitSparks, which has none.
void spark_fountain(runtime_t& rt, const float position[3], const fountain_t& f) {
    for (int i = 0; i < 24; ++i) {
        const float th = kTwoPi * draw_w(rt);
        const float v = draw_u(rt) * f.disc;
        const float at[3] = {position[0] + std::cos(th) * v, position[1],
                             position[2] + std::sin(th) * v};
        const float half = (0.15f + 0.35f * draw_u(rt)) * f.q;
        // The remainder is 0 to 114, so alpha lies between 140 and 254; it goes on top of the RGB
        // in f.colour.
        const std::uint32_t alpha = 140u + XorShift128Next(rt.random) % 115u;
        const double life = 0.8 + 0.4 * draw_U(rt);
        CBillboard* const spark = register_with(
            u"ball_02",
            new CBillboard(rt, record(at, half, half, with_alpha(f.colour, alpha)), 5, life));
        float d[3];
        // The direction and the three draws after it come before the null check, so a failed spark
        // does not shift the random sequence for the next.
        RandomDirection(d, rt.random);
        const float w = 1.8f - 1.4f * draw_u(rt);
        const float reach = (1.0f + draw_u(rt)) * f.q;
        const float lift = (7.0f + 7.0f * draw_u(rt)) * f.q;
        if (spark == nullptr)
            continue;
        // The first triple is the launch and the second the pull. The lift already holds q and is
        // multiplied by it again, so it grows with the square: for q = 2 and a draw of 0.5 it is
        // 21, then 42 at launch. An up of -1 throws the sparks down instead.
        set_track<3>(spark->position_track, TrackBallistic, curve_t(CurveLinear),
                     {(f.sideways + w * d[0] * reach) * f.q, (f.up * lift + w * d[1]) * f.q,
                      w * d[2] * reach * f.q},
                     {0.0f, -15.0f * f.q, 0.0f});
        set_envelope(spark->alpha_track, 0.0f, 0.7f);
    }
}

// A CSmoke of white-grey puffs started 0.2 s into its life.
efEffect::CSmoke* smoke_at(runtime_t& rt, const float point[3], float radius,
                           std::uint32_t colour) {
    auto* const smoke = new efEffect::CSmoke(rt, point, 1.0f, 0.0f, radius, colour, nullptr, 0.012);
    smoke->time = 0.2;
    return smoke;
}

// One streak of the upper hits at the position: lifetime, length, width,
// alpha, rotation spread and drift drawn in that order.
void upper_streak(runtime_t& rt, const float position[3], float reach, std::uint32_t colour,
                  float lean) {
    const double life = 0.4 + 0.1 * draw_U(rt);
    const float l = (1.6f + 0.99999988f * draw_u(rt)) * 1.6f;
    const float u = draw_u(rt);
    // One draw sets both length and tilt, so streaks that lean further out are shorter. For u =
    // 0.5, r2 is 0.25: the length factor is 0.9 and the tilt 0.157 rad. Squaring gathers most of
    // the streaks near the lean.
    const float r2 = u * u;
    const float length = (1.0f - 0.4f * r2) * l * reach;
    const float width = (0.002f + 0.018f * draw_u(rt)) * length;
    const std::uint32_t alpha = 160u + XorShift128Next(rt.random) % 80u;
    // The lowest bit of a fresh draw picks the side of the lean.
    const bool minus = (XorShift128Next(rt.random) & 1u) != 0;
    const float rotation = minus ? lean - kStreakSpread * r2 : lean + kStreakSpread * r2;
    const float drift = 2.7f + 0.5f * draw_u(rt);
    SpawnSparkBallBillboard(rt, position, with_alpha(colour, alpha), life, length, width, rotation,
                            drift);
}

// The burst parameter of burst c in a step of dt ending at t.
float burst_progress(double t, double dt, std::int32_t c) {
    // t - dt is where the step began. A step that begins at 0.1 with c = 2 gives 2 × (0.1 + 0.1) =
    // 0.4; the callers stop once the result reaches 1.
    return static_cast<float>(2.0 * ((t - dt) + kBurstPeriod * c));
}

// Twelve white streaks leaning by rho, from a disc 3 units wide around
// `centre`.
void slash_streaks(runtime_t& rt, const float centre[3], float s, float rho) {
    const float reach = 0.35f * s;
    for (int i = 0; i < 12; ++i) {
        const double life = 0.4 + 0.1 * draw_U(rt);
        const float length = (1.0f - 0.4f * rho) * (1.6f + 0.99999988f * draw_u(rt)) * 1.6f * reach;
        const float width = (0.002f + 0.018f * draw_u(rt)) * length;
        const std::uint32_t alpha = 160u + XorShift128Next(rt.random) % 80u;
        // Radius and angle place the start on a level disc, with the height kept at the centre's.
        const float r = 3.0f * draw_u(rt);
        const float th = kTwoPi * draw_w(rt);
        const float at[3] = {centre[0] + r * std::cos(th), centre[1], centre[2] + r * std::sin(th)};
        const float drift = 2.7f + 0.5f * draw_u(rt);
        CBillboard* const streak = SpawnSparkBallBillboard(rt, at, with_alpha(0x00FFFFFFu, alpha),
                                                           life, length, width, rho, drift);
        // Drawn even when the streak is missing, which keeps the later streaks' draws in place.
        const double start = -0.2 * draw_U(rt);
        if (streak != nullptr)
            streak->time = start;
    }
}

// The smoke, when made, is handed back.
CEffect* slash_burst(runtime_t& rt, const EffectRequest& request, float degrees, bool smoke) {
    const float s = request.scale[0];
    const float a = request.rotation[0];
    const float* const p = request.position;
    const float raised[3] = {p[0], p[1] + 0.3f, p[2]};
    SpawnCylinderModelFade(rt, raised, 0x506464C8u, 3.0f * s, 0x64C85032u, 1.0f, 0.4);
    // A second, identical cylinder starts 0.07 s behind the first and reads as its echo; it is
    // tested for null because its time is set here.
    if (CEffectModel* const second =
            SpawnCylinderModelFade(rt, raised, 0x506464C8u, 3.0f * s, 0x64C85032u, 1.0f, 0.4))
        second->time = -0.07;
    CEffect* made = nullptr;
    if (smoke) {
        // The puff is raised with the scale: for s = 4 it sits 0.3 + 0.5 = 0.8 above the position.
        const float puff[3] = {p[0], p[1] + (0.3f + s / 8.0f), p[2]};
        made = smoke_at(rt, puff, 0.8f * s, 0xA0F0F0F0u);
    }
    // The streaks' disc is moved 1.5 units to the side that a points to, and the same a signs the
    // lean: 25 degrees with a = 1 is 0.436 rad, and a = -1 mirrors it.
    const float centre[3] = {p[0] + 1.5f * a, p[1] + 0.3f, p[2]};
    slash_streaks(rt, centre, s, a * (degrees * kDegree));
    PlaySE(rt, u"ef061", 100, 0.0);
    PlaySE(rt, u"ef933", 100, 0.0);
    return made;
}

}  // namespace

namespace efEffect {

// Only stores its settings. The billboards wait for Update, so a caller can still set time first,
// as SpawnUpperTwinkleLine does to stagger a row of these.
CTwinkleBom::CTwinkleBom(runtime_t& runtime, const float centre[3], std::uint32_t colour,
                         float spread, double lifetime, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      centre{centre[0], centre[1], centre[2]},
      size(size),
      colour(colour),
      spread(spread) {
    const call_scope_t reported(runtime, this, "CTwinkleBom", centre, colour, spread, lifetime,
                                size);
}

// The first call makes two blasts, the last third of the effect's run adds rounds of sparks, and
// the effect ends at 0.9 of lifetime. The billboards have lifetimes of their own and play on after
// that.
bool CTwinkleBom::Update(double dt) {
    runtime_t& rt = runtime();
    // A flag rather than a test of time, so the blasts come once whatever age the effect was
    // started at.
    if (started == 0) {
        started = 1;
        for (int i = 0; i < 2; ++i) {
            const float rotation = kTwoPi * draw_w(rt);
            CBillboard* const blast = register_with(
                u"explo_00",
                new CBillboard(rt, record(centre, size / 2.0f, size / 2.0f, colour, rotation), 5,
                               lifetime));
            if (blast == nullptr)
                continue;
            set_track<2>(blast->size_track, TrackLerp2, curve_t(CurveRoot2), {size, size});
            set_envelope(blast->alpha_track, 0.2f, 0.7f);
            blast->depth_test = 0;
        }
    }
    // With a lifetime of 0.4 the sparks begin at 0.24, come in rounds of 20 every 0.06 s, and stop
    // when the effect ends at 0.36.
    if (time >= 0.6f * lifetime) {
        const std::uint32_t k = EmissionCount(time, dt, 0.15f * lifetime);
        for (std::uint32_t j = 0; j < k; ++j) {
            for (int i = 0; i < 20; ++i) {
                float d[3];
                RandomDirection(d, rt.random);
                // The square root pushes sparks outwards: a draw of 0.25 gives half the spread
                // instead of a quarter.
                const float r = std::sqrt(draw_u(rt)) * spread;
                const float s = (0.05f + 0.35f * draw_u(rt)) * size;
                // The spark travels from 0.5 to 0.9 of r along its direction, so it moves away
                // from the centre while it doubles in size.
                const float from[3] = {centre[0] + 0.5f * r * d[0], centre[1] + 0.5f * r * d[1],
                                       centre[2] + 0.5f * r * d[2]};
                CBillboard* const spark = register_with(
                    u"ball_02", new CBillboard(rt, record(from, s / 2.0f, s / 2.0f, colour), 5,
                                               0.6f * lifetime));
                if (spark == nullptr)
                    continue;
                set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                             {centre[0] + 0.9f * r * d[0], centre[1] + 0.9f * r * d[1],
                              centre[2] + 0.9f * r * d[2]});
                set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveRoot2), {s, s});
                set_envelope(spark->alpha_track, 0.1f, 0.7f);
                spark->depth_test = 0;
            }
        }
    }
    return time < 0.9f * lifetime;
}

// Makes the parts that come once: the ring billboard, the smoke if asked for, the spark fountain
// and the sounds. Update then adds bursts and streaks over time. The smoke flag does more than add
// smoke: it also decides whether sparks and bursts go up or down, and variant 1 switches the
// colours.
CUpperHitEx::CUpperHitEx(runtime_t& runtime, const float position[3], std::uint8_t smoke,
                         std::uint8_t variant, float facing, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      facing(facing),
      size(size),
      smoke(smoke),
      variant(variant) {
    const call_scope_t reported(runtime, this, "CUpperHitEx", position, smoke, variant, facing,
                                size);
    const float s = size;
    SpawnBillboardRoot4(runtime, u"circle_11", position, 0.7, 3.0f * s,
                        variant == 1 ? 0xC8C86432u : 0xC8643296u, 5);
    if (smoke != 0) {
        const float puff[3] = {position[0], position[1] + s / 8.0f, position[2]};
        smoke_at(runtime, puff, s, 0xA0F0F0F0u);
    }
    const float m = smoke != 0 ? 0.7f : 1.0f;
    // The values go in by field order. For s = 8, facing 1 and smoke set, the disc is 4, q is 2,
    // the sideways push 5.6 and up is 1; without smoke the push is 8 and up is -1.
    spark_fountain(runtime, position,
                   {s / 2.0f, s / 4.0f, variant == 1 ? 0x00C86432u : 0x00643296u, s * facing * m,
                    smoke != 0 ? 1.0f : -1.0f});
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061", u"ef064", u"ef933"})
        PlaySE(runtime, key, 100, 0.0);
}

// Sends a trail of shrinking CTwinkleBom bursts along a curve, with streaks at the position during
// the first quarter second. The bursts counter carries over between steps and feeds
// burst_progress; the effect lasts until a burst reaches full progress.
bool CUpperHitEx::Update(double dt) {
    runtime_t& rt = runtime();
    const float s = size;
    const float g = smoke != 0 ? 1.0f : -1.0f;
    const std::uint32_t k = EmissionCount(time, dt, kBurstPeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        const float up = burst_progress(time, dt, bursts);
        // x moves evenly with progress while y goes through CurveRoot2, so the trail bends instead
        // of running straight. Smoke makes it rise and keeps it narrow, 0.55 against 1.5.
        const float at[3] = {position[0] + s * facing * (smoke != 0 ? 0.55f : 1.5f) * up,
                             position[1] + g * 1.5f * s * CurveRoot2(up), position[2]};
        // For s = 4 the burst size falls from 3 at the start to 1.4 at full progress.
        const float b = s * (0.75f - 0.4f * up);
        new CTwinkleBom(rt, at, variant == 1 ? 0x80C84146u : 0x80964B96u, 1.1f * b, 0.4, b);
        // Tested after the burst is made, so the one at the end of the path still appears. Leaving
        // here also skips the streaks of this step.
        if (up >= 1.0f)
            return false;
        ++bursts;
    }
    // Compares the start of the step, so a step that straddles the limit still makes its full
    // number of streaks.
    if (time - dt < kStreakPhase) {
        const std::uint32_t n = EmissionCount(time, dt, kStreakPeriod);
        // 20 degrees for the rising hit and 140 for the falling one; facing mirrors the lean.
        const float lean = (smoke != 0 ? 20.0f * kDegree : 140.0f * kDegree) * facing;
        for (std::uint32_t j = 0; j < n; ++j)
            upper_streak(rt, position, 0.35f * s, variant == 1 ? 0x00C84146u : 0x00964B96u, lean);
    }
    return true;
}

// The larger hit has no facing and no smoke flag: it goes straight up and the smoke is part of it.
// Variant 1 picks the blue colours here, whereas in CUpperHitEx it picks the orange ones.
CUpperHitEx2::CUpperHitEx2(runtime_t& runtime, const float position[3], std::uint8_t variant,
                           float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      variant(variant) {
    const call_scope_t reported(runtime, this, "CUpperHitEx2", position, variant, size);
    const float s = size;
    SpawnBillboardRoot4(runtime, u"circle_11", position, 0.7, 10.0f * s,
                        variant == 1 ? 0xC86464C8u : 0xC8C86432u, 5);
    const float puff[3] = {position[0], position[1] + s / 3.0f, position[2]};
    smoke_at(runtime, puff, 2.0f * s, 0xA0C8C8C8u);
    SpawnUpperHitSparks(runtime, position, variant == 1 ? 0x006464C8u : 0x00C86432u, s);
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061", u"ef803", u"ef064", u"ef077"})
        PlaySE(runtime, key, 100, 0.0);
}

// Works like CUpperHitEx::Update, with the trail going straight up and the streaks centred on a
// lean of 0 at twice the reach.
bool CUpperHitEx2::Update(double dt) {
    runtime_t& rt = runtime();
    const float s = size;
    const std::uint32_t k = EmissionCount(time, dt, kBurstPeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        const float up = burst_progress(time, dt, bursts);
        // At s = 2 and progress 0.5 the burst sits 3 units up and b is 2.2; at full progress it is
        // 6 units up and b is 1.4.
        const float at[3] = {position[0], position[1] + 3.0f * s * up, position[2]};
        const float b = s * (1.5f - 0.8f * up);
        new CTwinkleBom(rt, at, variant == 1 ? 0x804641C8u : 0x80C84146u, 1.1f * b, 0.4, b);
        // The last burst is already made at this point; returning ends the effect without counting
        // it.
        if (up >= 1.0f)
            return false;
        ++bursts;
    }
    if (time - dt < kStreakPhase) {
        const std::uint32_t n = EmissionCount(time, dt, kStreakPeriod);
        for (std::uint32_t j = 0; j < n; ++j)
            upper_streak(rt, position, 0.7f * s, variant == 1 ? 0x004641C8u : 0x00C84146u, 0.0f);
    }
    return true;
}

}  // namespace efEffect

// Runs the fountain straight up, with a disc and a q twice those CUpperHitEx uses for the same
// size. Only the RGB of colour matters, since each spark draws its own alpha.
void SpawnUpperHitSparks(runtime_t& runtime, const float position[3], std::uint32_t colour,
                         float size) {
    const call_scope_t reported(runtime, "SpawnUpperHitSparks", position, colour, size);
    spark_fountain(runtime, position, {size, size / 2.0f, colour, 0.0f, 1.0f});
}

// The narrow form: streaks lean 25 degrees and the smoke is made, so there is an effect to return.
CEffect* SpawnUpperSlashBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnUpperSlashBurst", request);
    return slash_burst(runtime, request, 25.0f, true);
}

// The wide form leans the streaks 115 degrees and makes no smoke, which leaves nothing to hand
// back.
void SpawnUpperSlashBurstWide(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnUpperSlashBurstWide", request);
    slash_burst(runtime, request, 115.0f, false);
}

// Throws twelve stones up from the position and returns the smoke, which is the only part a caller
// can still adjust.
CEffect* SpawnDebrisBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnDebrisBurst", request);
    const float s = request.scale[0];
    const float* const p = request.position;
    for (int i = 0; i < 12; ++i) {
        const float half = (0.1f + 0.1f * draw_u(runtime)) * s;
        const double life = 0.4 + 0.1 * draw_U(runtime);
        const float rotation = kTwoPi * draw_w(runtime);
        CBillboard* const stone = register_with(
            u"stone_01",
            new CBillboard(runtime, record(p, half, half, 0xC86464C8u, rotation), 5, life));
        // Drawn before the null check so that a missing stone leaves the draws of the others
        // unchanged.
        const float th = kTwoPi * draw_w(runtime);
        const float m = (0.8f + 0.4f * draw_u(runtime)) * s;
        const double start = -0.2 * draw_U(runtime);
        if (stone == nullptr)
            continue;
        // The added 1 lifts the circle of end points so that it rests on the position: th = 0 ends
        // 2 × m above it, and th = π ends back at it. No stone finishes below its start.
        set_track<3>(stone->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {p[0] + std::sin(th) * m, p[1] + (std::cos(th) + 1.0f) * m, p[2] + 0.0f});
        set_envelope(stone->alpha_track, 0.1f, 0.7f);
        stone->depth_test = 0;
        stone->time = start;
    }
    const float puff[3] = {p[0], p[1] + (0.3f + s / 8.0f), p[2]};
    CEffect* const smoke = smoke_at(runtime, puff, 0.8f * s, 0xA0F0F0F0u);
    for (const char16_t* key : {u"ef060", u"ef061", u"ef803"})
        PlaySE(runtime, key, 100, 0.0);
    return smoke;
}

// Lays four smoke puffs out along x on the side a points to, then twelve streaks across the start
// of the line. The line's length comes from param1 and the streaks' from the scale.
CEffect* SpawnThrustSmokeLine(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnThrustSmokeLine", request);
    const float s = request.scale[0];
    const float a = request.rotation[0];
    const float* const p = request.position;
    const float b = 0.4f * request.param1();
    CEffect* first = nullptr;
    for (int i = 0; i < 4; ++i) {
        const auto fi = static_cast<float>(i);
        // With param1 = 10 and a = 1, b is 4: the puffs stand at x offsets 0, 2.4, 4.8 and 7.2,
        // each 0.2 higher than the last, and their radii fall from 2.8 to 1.6.
        const float at[3] = {p[0] + b * a * 0.6f * fi, p[1] + (0.05f * b * fi - 2.0f), p[2]};
        CEffect* const smoke = smoke_at(runtime, at, (0.7f - 0.1f * fi) * b, 0xA0F0F0F0u);
        // Keeps the puff nearest the position as the one to return.
        first = first != nullptr ? first : smoke;
    }
    // Scales up to 4 give no shift; beyond that the streaks start further behind the position, 4
    // units for s = 6 and a = 1.
    const float back = -2.0f * std::max(0.0f, s - 4.0f) * a;
    for (int i = 0; i < 12; ++i) {
        const double life = 0.3 + 0.05 * draw_U(runtime);
        const float length = (1.6f + 0.99999988f * draw_u(runtime)) * 1.2f * 0.35f * s;
        const float width = (0.002f + 0.018f * draw_u(runtime)) * length;
        const std::uint32_t alpha = 160u + XorShift128Next(runtime.random) % 80u;
        const float r = 3.0f * draw_u(runtime);
        const float th = kTwoPi * draw_w(runtime);
        // The disc stands upright in y and z, across the line, unlike the level discs of the upper
        // hits.
        const float at[3] = {p[0] + back, p[1] + r * std::sin(th), p[2] + r * std::cos(th)};
        const float drift = 2.7f + 0.5f * draw_u(runtime);
        CBillboard* const streak = SpawnSparkBallBillboard(
            runtime, at, with_alpha(0x00FFFFFFu, alpha), life, length, width, a * kHalfPi, drift);
        const double start = -0.1 * draw_U(runtime);
        if (streak != nullptr)
            streak->time = start;
    }
    PlaySE(runtime, u"ef061", 100, 0.0);
    PlaySE(runtime, u"ef933", 100, 0.0);
    return first;
}

// Puts SpawnThrustSmokeLine, a shine, four cylinders, a row of twinkle bursts and a lightning volt
// on one request. The smoke that SpawnThrustSmokeLine returns is dropped here; the caller gets the
// volt.
CEffect* SpawnUpperTwinkleLine(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnUpperTwinkleLine", request);
    const float s = request.scale[0];
    const float a = request.rotation[0];
    const float* const p = request.position;
    const float height = request.param1();
    SpawnThrustSmokeLine(runtime, request);
    SpawnShine(runtime, p, 0x00C86432u, 0.7f * s, 0x00C83232u, 0.3, 0.0);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const std::uint32_t colourA = 0x50C86432u;
            if (CEffectModel* const ring =
                    SpawnCylinderModel(runtime, p, colourA, 1.3f * s, 0x64C83232u, 1.0f, 0.4))
                ring->time = -(0.15 * i + 0.07 * j);
        }
    }
    // Mended: the count came from the request unchecked; it is held to
    // 0..1000 (NaN and negative values make none).
    const std::int32_t n = CountFromValue(height / 3.0f);
    const float b = 0.2f * s;
    for (std::int32_t i = 0; i < n; ++i) {
        // For a height of 12 and a = 1, n is 4 and the bursts stand at 0, 3, 6 and 9, one step
        // short of the far end. With n at 0 the loop does not run, so there is no division by
        // zero.
        const float at[3] = {p[0] + height * a * static_cast<float>(i) / static_cast<float>(n),
                             p[1] + (draw_u(runtime) - 0.5f) * b, p[2]};
        auto* const burst = new efEffect::CTwinkleBom(runtime, at, 0x80C86432u, 1.1f * b, 0.4, b);
        // Each burst starts 0.04 s after the one before, so the row lights up outwards from the
        // position.
        burst->time = -0.04 * i;
    }
    const float start[3] = {p[0], p[1], p[2] - 1.0f};
    return new efEffect::CLightningVolt(runtime, start, 0.25f * s, 1, request.time, a, height);
}

}  // namespace tavrin::effect
