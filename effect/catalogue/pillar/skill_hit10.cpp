// The piercing impact, its spark mote and the spawns built from it.

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/pillar/models.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using pillar::model_record;
using pillar::new_model;
using pillar::set_along;
using pillar::set_alphas;

namespace {

// The span of the path: every stream reaches its end (f = 1) at 0.35 s.
constexpr double kSpan = 0.35;

// f_k = min(0.35, t - dt + c k) / 0.35.
float path_fraction(double t, double dt, double offset, std::uint32_t k) {
    // The minimum caps the fraction at 1, which keeps 1 - f from going negative before the callers
    // take its square root. With t 0.2, dt 0.1, offset 0.08 and k 1, the time is 0.18 s and the
    // fraction about 0.51.
    return static_cast<float>(std::min(kSpan, t - dt + offset * k) / kSpan);
}

// Turns byte colours into the 0 to 1 floats that SetRingColor is given; 200 becomes about 0.78.
// The alpha is left at 0 because the callers set the alphas separately through set_alphas.
std::array<float, 4> ring(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 0.0f};
}

}  // namespace

namespace efEffect {

// The axis is copied as given, not normalised. Update multiplies it by distances, so it should
// have unit length; an axis of length 2 would double the path. The reach is 12 times the size and
// is the base for most lengths in Update.
CSkillHit10::CSkillHit10(runtime_t& runtime, const float position[3], const float axis[3],
                         bool sounds, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      axis{axis[0], axis[1], axis[2]},
      reach(12.0f * size),
      size(size),
      sounds(sounds) {
    const call_scope_t reported(runtime, this, "CSkillHit10", position, axis, sounds, size);
}

// Spawns a burst at the start and then several streams that move along the axis with the clock.
// Each stream has its own period, but all turn time into a place on the path through
// path_fraction. The order of the blocks matters, because a failed model in the cone train or the
// base rings returns at once and skips what follows.
bool CSkillHit10::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const P = position;
    const float* const A = axis;
    const float R = reach;
    const float s = size;
    const double t = time;

    // The tip cones.
    if (PassedMark(0.01)) {
        // The tip lies a fixed 0.8 along the axis and does not grow with the size of the effect.
        const float tip[3] = {P[0] + 0.8f * A[0], P[1] + 0.8f * A[1], P[2] + 0.8f * A[2]};
        for (int j = 0; j < 2; ++j) {
            bool built = false;
            CEffectModel* const cone = new_model(
                rt, model_record(tip, {0.0f, -2.0f, 0.0f}, 0.0f, 0x64C83232u, {0, 0, 4, 1}), 0.42,
                16, 1.4f, 0.1f, built);
            if (!built) {
                // Here a failed cone is merely skipped, so the other one, the sounds and the
                // streams still follow.
                delete cone;
                continue;
            }
            LoadEffectTexture(rt, cone->texture, u"effect06");
            // The height stays at -2 while the radius opens from 0 to the full reach.
            set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2), {R, -2.0f, R});
            const float turn = draw_u(rt) * kPi / 4.0f;
            // Each cone draws its own angle of up to an eighth of a turn, and the second takes it
            // with the opposite sign, so the two twist against each other.
            set_track<1>(cone->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                         {j == 0 ? turn : -turn});
            set_envelope(cone->alpha_track, 0.3f, 0.4f);
            const auto from = ring(200.0f, 50.0f, 50.0f);
            const std::array<float, 4> to{1.0f, 1.0f, 1.0f, 0.0f};
            cone->model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
            set_alphas(*cone, 100, 50);
            set_along(*cone, A);
        }
        // The sounds hang on the same mark as the cones, so a hit started with a negative time is
        // heard as late as it is seen. Callers that spawn many hits can turn them off by the flag.
        if (sounds) {
            for (const char16_t* key : {u"se910", u"se911", u"ef060", u"ef073", u"ef704"})
                PlaySE(rt, key, 100, 0.0);
        }
    }

    // The cone train.
    const std::uint32_t trains = EmissionCount(t, dt, 0.08);
    for (std::uint32_t k = 0; k < trains; ++k) {
        // Places this cone on the path. With reach 12 and t - dt 0.16, the first cone has f about
        // 0.46 and sits about 4.9 along the axis.
        const float f = path_fraction(t, dt, 0.08, k);
        const float w = 1.0f - f;
        const float along = 0.9f * R * f;
        const float Q[3] = {P[0] + A[0] * along, P[1] + A[1] * along, P[2] + A[2] * along};
        const float turn = draw_u(rt) * kTwoPi;
        bool built = false;
        CEffectModel* const cone =
            new_model(rt, model_record(Q, {0.0f, -1.0f, 0.0f}, turn, 0x641E91FFu, {0, 0, 6, 1}),
                      0.37, 16, 1.0f, 0.4f, built);
        if (!built) {
            delete cone;
            // Ends the whole effect, not just this cone: later blocks do not run in this call, and
            // the false result is the same as at the end of the span.
            return false;
        }
        LoadEffectTexture(rt, cone->texture, u"effect06");
        // The square root keeps the cones wide for most of the path and closes them quickly near
        // the end. With reach 12, f 0.46 gives a width of about 8.8, and f 1 gives 0.
        const float wide = std::sqrt(w) * R;
        set_track<3>(cone->scale_track, TrackLerp3, curve_t(CurveRoot2), {wide, -1.0f, wide});
        set_envelope(cone->alpha_track, 0.35f, 0.4f);
        const auto from = ring(30.0f, 145.0f, 255.0f);
        const std::array<float, 4> to{1.0f, 1.0f, 1.0f, 0.0f};
        cone->model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
        set_alphas(*cone, 100, 150);
        set_along(*cone, A);

        const float back = 0.2f * s;
        // The disc sits slightly behind its cone, towards the start of the path, by a fifth of the
        // size.
        const float at[3] = {Q[0] - back * A[0], Q[1] - back * A[1], Q[2] - back * A[2]};
        if (CPrimitive* const disc = register_with(
                u"circle_11",
                new CPrimitive(rt, record(at, 0.0f, 0.0f, 0xC83232C8u), 5, 1, A, 0.37))) {
            // As the reach is 12 sizes, this is 0.6 of the cone's width, so disc and cone shrink
            // in step. If the factor 12 in the constructor changes, this 7.2 must follow.
            const float d = 7.2f * s * std::sqrt(w);
            set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRoot2), {d, d});
            set_envelope(disc->alpha_track, 0.35f, 0.4f);
        }
    }

    // The wind swirls: the offset is 0.01 though the period is 0.015.
    const std::uint32_t swirls = EmissionCount(t, dt, 0.015);
    for (std::uint32_t k = 0; k < swirls; ++k) {
        const float f = path_fraction(t, dt, 0.01, k);
        // Swirls born further along live for a shorter time, down to 0 at f 1. At f 0.75 the root
        // is 0.5, so the life lies between 0.15 and 0.5 s.
        const double life = std::sqrt(1.0f - f) * (0.3 + 0.7 * draw_U(rt));
        const float along = 0.9f * R * f;
        const float Q[3] = {P[0] + A[0] * along, P[1] + A[1] * along, P[2] + A[2] * along};
        const float turn = draw_u(rt) * kTwoPi;
        // The remainder gives 0 to 49, so the alpha lies between 100 and 149.
        const std::uint32_t alpha = 100u + XorShift128Next(rt.random) % 50u;
        if (CPrimitive* const swirl = register_with(
                u"wind_00",
                new CPrimitive(rt, record(Q, 0.0f, 0.0f, with_alpha(0xC83232u, alpha), turn), 5, 1,
                               A, life))) {
            set_track<2>(swirl->size_track, TrackLerp2, curve_t(CurveRoot2),
                         {0.75f * R, 0.75f * R});
            set_envelope(swirl->alpha_track, 0.2f, 0.45f);
        }
    }

    // The base rings.
    if (t < 0.3) {
        // These rings stay at the position itself and use no path fraction. They stop at 0.3 s, a
        // little before the other streams.
        const std::uint32_t rings = EmissionCount(t, dt, 0.08);
        for (std::uint32_t k = 0; k < rings; ++k) {
            const float turn = draw_u(rt) * kTwoPi;
            bool built = false;
            CEffectModel* const band = new_model(
                rt,
                model_record(P, {0.35f * R, 0.0f, 0.35f * R}, turn, 0x3287CDEBu, {0, 0, 3, 0.8f}),
                0.29, 16, 1.0f, 1.0f, built);
            if (!built) {
                delete band;
                // Like a failed cone in the train, this ends the effect and also skips the spark
                // motes of this step.
                return false;
            }
            LoadEffectTexture(rt, band->texture, u"effect01");
            // The band starts flat at 0.35 of the reach and draws in to zero width while it rises
            // to twice the reach. With reach 12 that is from 4.2 wide to 24 high.
            set_track<3>(band->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {0.0f, 2.0f * R, 0.0f});
            set_track<4>(band->uv_track, TrackLerpRect, curve_t(CurveRoot2),
                         {0.0f, 0.0f, 1.0f, 1.0f});
            set_envelope(band->alpha_track, 0.3f, 0.6f);
            const auto from = ring(135.0f, 205.0f, 235.0f);
            const auto to = ring(200.0f, 80.0f, 50.0f);
            band->model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
            set_alphas(*band, 50, 100);
            set_along(*band, A);

            if (CPrimitive* const disc = register_with(
                    u"Circle_11",
                    new CPrimitive(rt, record(P, 0.0f, 0.0f, 0x64C89664u), 5, 1, A, 0.29))) {
                set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRoot2),
                             {0.4f * R, 0.4f * R});
                set_envelope(disc->alpha_track, 0.2f, 0.3f);
            }
        }
    }

    // The spark motes: the offset is 0.08 though the period is 0.045.
    const std::uint32_t batches = EmissionCount(t, dt, 0.045);
    for (std::uint32_t k = 0; k < batches; ++k) {
        // The larger offset makes no difference for the first batch of a step, but moves each
        // further one ahead by 0.08 / 0.35, about 0.23 of the path, where the period alone would
        // give about 0.13.
        const float f = path_fraction(t, dt, 0.08, k);
        const float along = 0.9f * R * f;
        const float Q[3] = {P[0] + A[0] * along, P[1] + A[1] * along, P[2] + A[2] * along};
        for (int m = 0; m < 8; ++m) {
            const double life = 0.2 + 0.15 * draw_U(rt);
            const float z = 0.25f + 0.1f * draw_u(rt);
            // The eight motes of a batch start from the same point and part through their own
            // random directions. They fly about half the reach, but their size of 0.25 to 0.35
            // does not scale with the effect.
            SpawnSkillHitMote(rt, Q, 0xFFC86432u, life, 0.5f * R, z, true);
        }
    }

    return t < kSpan;
}

}  // namespace efEffect

// Spawns one billboard that flies from the point in a random direction and slips away if it cannot
// be registered. The alpha byte of the given colour is replaced, so just its other three bytes
// count.
void SpawnSkillHitMote(runtime_t& runtime, const float point[3], std::uint32_t colour,
                       double lifetime, float distance, float size, bool depthTest) {
    const call_scope_t reported(runtime, "SpawnSkillHitMote", point, colour, lifetime, distance,
                                size, depthTest);
    // The remainder gives 0 to 126, so the alpha lies between 128 and 254.
    const std::uint32_t alpha = 128u + XorShift128Next(runtime.random) % 127u;
    CBillboard* const mote = CBillboard::Register(
        new CBillboard(runtime, record(point, size, size, with_alpha(colour, alpha)), 5, lifetime));
    if (mote == nullptr)
        return;
    const bool second = (XorShift128Next(runtime.random) & 1u) != 0;
    LoadEffectTexture(runtime, mote->texture, second ? u"ball_05" : u"ball_03");
    const float elevation = draw_u(runtime) * kTwoPi;
    const float azimuth = draw_u(runtime) * kTwoPi;
    float D[3];
    DirectionFromAngles(elevation, azimuth, D);
    // The flight length varies by a fifth either way; a distance of 6 gives 4.8 to 7.2.
    const float far = distance * (0.8f + 0.4f * draw_u(runtime));
    set_track<3>(mote->position_track, TrackLerp3, curve_t(CurveRoot2),
                 {point[0] + D[0] * far, point[1] + D[1] * far, point[2] + D[2] * far});
    set_envelope(mote->alpha_track, 0.4f, 0.65f);
    // Clears the alpha of the current colour alone. The record handed to the constructor carries
    // the drawn alpha, so the two differ on purpose at this point.
    mote->current.colour = with_alpha(colour, 0);
    mote->depth_test = depthTest ? 1 : 0;
}

// Spawns an upright hit with two white glows 0.08 s apart. The hit takes a tenth of the size: size
// 10 gives a CSkillHit10 of size 1 with a reach of 12, and glows of 20.
void SpawnSkillHit10(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnSkillHit10", position, size, delay);
    for (const double late : {delay, 0.08 + delay}) {
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_04", position, 0.4,
                                                        2.0f * size, 0x64FFFFFFu, nullptr))
            glow->time = -late;
    }
    auto* const hit = new efEffect::CSkillHit10(runtime, position, kUpAxis, true, 0.1f * size);
    // The delay is a negative start time, so the cones, streams and sounds of the hit all shift
    // together.
    hit->time = -delay;
}

// One hit in the centre at once, then six around it 0.3 s later. The white glow is returned to the
// caller and can be null, as the checks on the other glows show.
CPrimitive* SpawnSkillHit10Ring(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSkillHit10Ring", position, size);
    const float* const P = position;
    for (int i = 0; i < 6; ++i) {
        const float angle = static_cast<float>(i) * 1.0471976f;
        // The step is a sixth of a full turn and the circle's radius is the size itself. With size
        // 10, the hit for i 1 stands 5 along x and about 8.66 along z from the centre.
        const float at[3] = {P[0] + size * std::cos(angle), P[1], P[2] + size * std::sin(angle)};
        SpawnSkillHit10(runtime, at, 0.7f * size, 0.3);
    }
    SpawnSkillHit10(runtime, P, size, 0.0);
    PlaySE(runtime, u"ef933", 100, 0.0);
    // These are queued for 0.3 s to fall in with the six outer hits, which also play their own
    // sounds.
    for (const char16_t* key : {u"ef933", u"ef073", u"ef704"})
        PlaySE(runtime, key, 100, 0.3);
    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", P, 0.4, 2.0f * size,
                                                        0x64C86432u, nullptr))
            glow->time = -late;
    }
    return SpawnGlowPrimitive(runtime, u"circle_04", P, 0.4, 4.0f * size, 0x64FFFFFFu, nullptr);
}

// A full hit in the centre, then three pairs of smaller ones moving outwards along the x axis in
// both directions.
void SpawnSkillHit10Cross(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSkillHit10Cross", position, size);
    const float* const P = position;
    SpawnSkillHit10(runtime, P, size, 0.0);
    constexpr float kShrink[3] = {0.8f, 0.7f, 0.6f};
    for (int i = 1; i <= 3; ++i) {
        // The offsets are world units, not scaled by the size.
        const float side = 5.0f * static_cast<float>(i);
        // The tenth that SpawnSkillHit10 applies has to be repeated here, because these hits are
        // built directly and so come without glows. With size 10 the pairs have sizes 0.8, 0.7 and
        // 0.6.
        const float hitSize = 0.1f * size * kShrink[i - 1];
        for (const float sign : {1.0f, -1.0f}) {
            const float at[3] = {P[0] + sign * side, P[1], P[2]};
            // Only the innermost pair has its sounds on; the outer four hits are silent.
            auto* const hit = new efEffect::CSkillHit10(runtime, at, kUpAxis, i == 1, hitSize);
            // The pairs start 0.15, 0.30 and 0.45 s after the centre, so the cross seems to spread
            // outwards.
            hit->time = -0.15 * i;
        }
    }
    PlaySE(runtime, u"ef933", 100, 0.0);
}

}  // namespace tavrin::effect
