// The knife skill hits: the wind blade with its delayed burst, and the knife
// hit combos and flurries.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Its alpha is 0xA0 = 160, so SpawnKnifeFlurry derives a streak alpha of 3 × 160 / 4 = 120 = 0x78,
// the same streak colour that SpawnKnifeSkillCombo writes out.
constexpr std::uint32_t kKnifeBlue = 0xA06464C8u;

// One knife hit at H, `t` seconds late: two "hit1" flashes of `flash`, hit
// sparks, with `sparks` a spray in `streak`, the slash streak of `streak`
// turned by `rotation`, and "ef908".
void knife_hit(runtime_t& runtime, const float H[3], float S, double t, std::uint32_t flash,
               std::uint32_t streak, float rotation, bool sparks) {
    // The second flash starts 0.05 s after the first and both last 0.2 s, so they overlap for 0.15
    // s and the pair is over 0.25 s after the hit begins.
    for (int j = 0; j < 2; ++j) {
        CBillboard* const b =
            register_with(u"hit1", new CBillboard(runtime, record(H, 0.0f, 0.0f, flash), 5, 0.2));
        if (b == nullptr)
            continue;
        b->depth_test = 0;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {2.0f * S, 2.0f * S});
        set_envelope(b->alpha_track, 0.0f, 0.7f);
        b->time = -(t + 0.05 * j);
    }
    // These sparks keep one fixed colour whatever the hit's own colours are; only the optional
    // spray below follows the streak.
    SpawnHitSparks(runtime, H, 0xC8C86432u, 0.1f, S, 1.0, t);
    if (sparks)
        SpawnHitSparksN(runtime, H, streak, 0.8f * S, 16, 0.7f, 0.8, t);
    // No null check is needed here, unlike with register_with, because a plain new never returns
    // null. The delay is set afterwards since it is not among the constructor's arguments.
    auto* const slash = new efEffect::CKnifeSkill(runtime, H, 7.5f * S, streak, rotation, 0.7f);
    slash->time = -t;
    // The sound takes its delay as a positive number, while the pieces above carry the same delay
    // as a negative time.
    PlaySE(runtime, u"ef908", 100, t);
}

// The interval asked for, or `fallback` for one of 0 or less.
//
// Mended: a NaN or infinite interval gave NaN start delays, which hold a
// piece back for ever; it takes the fallback too.
double interval_or(double interval, double fallback) {
    // A NaN fails the comparison with 0 and an infinity fails isfinite, so both end in the
    // fallback along with 0 and negative values.
    return interval > 0.0 && std::isfinite(interval) ? interval : fallback;
}

}  // namespace

bool TrackAnchorArc(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float*) {
    // The life must not be 0, since the age is divided by it. With the knife blade's base (π/2,
    // 5π/2) and radius 0.5, c = 0 gives the pivot (0.5, 0) and c = 0.25 gives b = π and the pivot
    // (0, 0.5).
    const float c = curve_of(argument)(age / life);
    const float b = base[0] + (base[1] - base[0]) * c;
    const float r = first[0] + (first[1] - first[0]) * c;
    out[0] = r * std::sin(b);
    out[1] = -r * std::cos(b);
    return true;
}

namespace efEffect {

// Only stores its values. The point has to be copied, because SpawnKnifeSkill04 passes an array on
// its own stack that is gone by the time the burst is made.
CKnifeSkill04::CKnifeSkill04(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, -0.15, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CKnifeSkill04", position, size);
}

bool CKnifeSkill04::Update(double) {
    runtime_t& rt = runtime();
    const float* const Q = position;
    const float S = size;
    // The delays count from the burst and not from the blade: these three rings start at 0, 0.05
    // and 0.1 s, the two white ones below at 0 and 0.08 s.
    for (int i = 0; i < 3; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(rt, u"circle_11", Q, 0.4, 2.2f * S, 0x50644BC8u, 5))
            ring->time = -0.05 * i;
    }
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(rt, u"circle_04", Q, 0.4, 2.6f * S, 0x50FFFFFFu, 5))
            ring->time = -0.08 * i;
    }
    // Played from the update and not from the constructor, so the sounds fall together with the
    // burst after its wait.
    for (const char16_t* key : {u"ef909", u"ef933", u"ef044", u"ef703"})
        PlaySE(rt, key, 100, 0.0);
    // The blue knife burst without its streak: fountain, "circle_30"
    // rings, 24 hit sparks and 32 sparks.
    SpawnSparkSplash(rt, Q, S, 0.0);
    // Ends the effect after one pass; with true the whole burst would be made again on the next
    // update.
    return false;
}

}  // namespace efEffect

void SpawnKnifeSkill04(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnKnifeSkill04", position, size, angle);
    const float* const P = position;
    const float S = size;
    const float turn = angle + kHalfPi;
    // The last two values of the record are not an ordinary pivot but the start and end angles
    // that TrackAnchorArc reads as its base. They lie 5π/2 - π/2 = 2π apart, which is one full
    // circle.
    CPrimitive* const blade = register_with(
        u"wind_00",
        new CPrimitive(runtime,
                       record(P, 0.3f * S, 0.3f * S, 0xC86464C8u, turn, kHalfPi, 5.0f * kHalfPi), 5,
                       0, kUpAxis, 0.3));
    if (blade != nullptr) {
        // One full circle round the point while the blade turns once the
        // other way.
        set_track<2>(blade->size_track, TrackLerp2, curve_t(CurveLinear), {S, S});
        set_track<1>(blade->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {turn - kTwoPi});
        // The arc radius stays at 0.5 of the quad's size, and the size grows from 0.3 S to S, so
        // the blade's centre spirals out from 0.15 S to 0.5 S.
        set_track<2>(blade->pivot_track, TrackAnchorArc, curve_t(CurveLinear), {0.5f, 0.5f});
        set_envelope(blade->alpha_track, 0.1f, 0.7f);
        blade->depth_test = 0;
    }
    const float ahead = 0.8f * S;
    // An angle of 0 points along +z and π/2 along +x; with S = 10 the burst then lies 8 units from
    // the point on that axis.
    const float Q[3] = {P[0] + ahead * std::sin(angle), P[1], P[2] + ahead * std::cos(angle)};
    // Made even when the blade was refused. Its wait of 0.15 s puts the burst at the middle of the
    // blade's 0.3 s sweep.
    new efEffect::CKnifeSkill04(runtime, Q, S);
    PlaySE(runtime, u"ef907", 100, 0.0);
}

void SpawnKnifeSkillCombo(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval) {
    const call_scope_t reported(runtime, "SpawnKnifeSkillCombo", position, count, size, interval);
    const std::int32_t n = count <= 0 ? 2 : count;
    const double step = interval_or(interval, 0.2);
    // All hits are created in this one call and told apart only by their delays: three hits at 0.2
    // s start at 0, 0.2 and 0.4 s. Each slash stands at a right angle to the one before.
    for (std::int32_t k = 0; k < n; ++k) {
        const float rotation = static_cast<float>(k) * kHalfPi + kQuarterPi;
        knife_hit(runtime, position, size, k * step, kKnifeBlue, 0x786464C8u, rotation, false);
    }
}

void SpawnKnifeFlurry(runtime_t& runtime, const float position[3], std::int32_t count, float size,
                      bool sparks, std::uint32_t colour, double interval) {
    const call_scope_t reported(runtime, "SpawnKnifeFlurry", position, count, size, sparks, colour,
                                interval);
    const float* const P = position;
    const float S = size;
    // Multiplying before dividing loses less to rounding: an alpha of 102 gives 306 / 4 = 76,
    // where dividing first would give 75.
    const std::uint32_t streak = with_alpha(colour, 3u * (colour >> 24) / 4u);
    for (std::int32_t k = 0; k < count; ++k) {
        const double t = k * interval;
        // The place on the circle is drawn before the slash rotation, and swapping the two would
        // change the picture for the same random state. With S = 10, b = 0 puts the hit at (14, 7,
        // 0) from the point.
        const float b = draw_u(runtime) * kTwoPi;
        const float H[3] = {P[0] + 1.4f * S * std::cos(b), P[1] + 0.7f * S,
                            P[2] + 1.4f * S * std::sin(b)};
        const float rotation = draw_u(runtime) * kTwoPi;
        knife_hit(runtime, H, S, t, colour, streak, rotation, sparks);
    }
}

void SpawnKnifeFlurryDefault(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnKnifeFlurryDefault", position, size);
    // The last of the 16 hits starts 15 × 0.03 = 0.45 s after the call.
    SpawnKnifeFlurry(runtime, position, 16, size, false, kKnifeBlue, 0.03);
}

void SpawnKnifeFlurrySlow(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval) {
    const call_scope_t reported(runtime, "SpawnKnifeFlurrySlow", position, count, size, interval);
    // The count has to be replaced here, because SpawnKnifeFlurry makes nothing for 0 or less.
    // With both defaults the last hit starts at 5 × 0.06 = 0.3 s.
    SpawnKnifeFlurry(runtime, position, count <= 0 ? 6 : count, size, false, kKnifeBlue,
                     interval_or(interval, 0.06));
}

void SpawnKnifeFlurryFast(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, double interval) {
    const call_scope_t reported(runtime, "SpawnKnifeFlurryFast", position, count, size, interval);
    // Differs from the slow flurry only in its fallbacks; given a positive count and a positive
    // finite interval, both pass on the same values.
    SpawnKnifeFlurry(runtime, position, count <= 0 ? 16 : count, size, false, kKnifeBlue,
                     interval_or(interval, 0.03));
}

}  // namespace tavrin::effect
