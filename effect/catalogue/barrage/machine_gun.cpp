// The machine gun's shot: the muzzle flashes and motes, the bullet and the
// held tracer with its rectangle.

#include <memory>

#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// A 0.25 s muzzle flash of `key` growing to (s, s) along CurveRoot4 at a
// random turn.
void muzzle_flash(runtime_t& runtime, const char16_t* key, const float position[3], float s) {
    // Drawn ahead of registration, so a refused flash uses up one random value all the same and
    // later draws keep their places.
    const float turn = kTwoPi * draw_u(runtime);
    CBillboard* const flash = register_with(
        key, new CBillboard(runtime, record(position, 0.0f, 0.0f, 0xFFFF5032u, turn), 5, 0.25));
    if (flash == nullptr)
        return;
    set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot4), {s, s});
    set_envelope(flash->alpha_track, 0.2f, 0.65f);
    flash->depth_test = 0;
}

}  // namespace

namespace efEffect {

CMachineGun::CMachineGun(runtime_t& runtime, const float position[3], float length, double lifetime,
                         double startTime, float direction, float width)
    : CEffect(runtime, 5, 1, 1, startTime, 0), lifetime(lifetime), direction(direction) {
    const call_scope_t reported(runtime, this, "CMachineGun", position, length, lifetime, startTime,
                                direction, width);
    const float* const P = position;
    const float a = length;
    const float k = direction;
    const float w = width;

    // Held rather than registered, so it moves on only through this shot's Update and is deleted
    // with it.
    tracer = std::make_unique<CBillboard>(runtime, record(P, 0.0f, w, 0xC8FFFFFFu, 0.0f, -k, 0.0f),
                                          5, lifetime);
    set_track<2>(tracer->size_track, TrackLerp2, curve_t(CurveLinear), {a, w});

    // Registered on its own: it does not depend on the shot being stepped, and a refused bullet
    // leaves the tracer working.
    if (CBillboard* const bullet = register_with(
            u"ball_03",
            new CBillboard(runtime, record(P, w, w / 4.0f, 0xC8C86432u), 5, lifetime))) {
        // Flies along x only. A length of 10 with direction -1 ends 10 below the starting x,
        // matching the tracer's half length.
        set_track<3>(bullet->position_track, TrackLerp3, curve_t(CurveLinear),
                     {P[0] + k * a, P[1] + 0.0f, P[2] + 0.0f});
        set_envelope(bullet->alpha_track, 0.1f, 0.9f);
        bullet->depth_test = 0;
    }

    PlaySE(runtime, u"ef044", 100, 0.0);
}

CMachineGun::~CMachineGun() = default;

bool CMachineGun::Update(double dt) {
    if (tracer == nullptr)
        return false;
    // With its groups stopped the tracer is still updated, but with a step of 0, so it stays at
    // its present age.
    const double step = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    if (time >= lifetime)
        return false;
    // The time is advanced by hand before the update, as no manager does it for a held billboard.
    tracer->time += step;
    return tracer->Update(step);
}

// Example: a rectangle from (100, 50) to (300, 100) becomes (100, 60) to (200, 90) for direction
// 1, and (200, 60) to (300, 90) for -1. A direction of 0 counts as positive.
void CMachineGun::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (tracer == nullptr)
        return;
    float r[4];
    tracer->GetScreenRect(r);
    float left = r[0];
    float top = r[1];
    float right = r[2];
    float bottom = r[3];
    // 60 % of the height about the middle.
    const float height = bottom - top;
    // Both cuts use the height taken beforehand, so the middle stays where it was.
    top += 0.2f * height;
    bottom -= 0.2f * height;
    // The half nearer the gun's side of the streak.
    const float half = (right - left) * 0.5f;
    if (direction < 0.0f)
        left += half;
    else
        right -= half;
    rects.push_back({left, top, right, bottom});
}

}  // namespace efEffect

// One scale value sizes everything: at 2 the flashes grow to 2, the glow is 6 and the tracer's
// half height is 0.5.
efEffect::CMachineGun* SpawnMachineGunShot(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnMachineGunShot", request);
    const float* const P = request.position;
    const float s = request.scale[0];

    muzzle_flash(runtime, u"hit1", P, s);
    muzzle_flash(runtime, u"shine_00", P, s);

    for (int i = 0; i < 5; ++i) {
        // Life and size are drawn in separate statements because the order in which call arguments
        // are evaluated is not fixed, and the random sequence must be.
        const double life = 0.25 + 0.1 * draw_U(runtime);
        const float size = 0.1f + 0.1f * draw_u(runtime);
        SpawnSkillHitMote(runtime, P, 0xC8C85032u, life, s, size, false);
    }

    if (CBillboard* const glow = register_with(
            u"ball_02",
            new CBillboard(runtime, record(P, 3.0f * s, 3.0f * s, 0x46C85032u), 5, 0.25))) {
        set_envelope(glow->alpha_track, 0.05f, 0.7f);
        glow->depth_test = 0;
    }

    // Nothing registers the shot here, so the caller has to activate it, or step and delete it.
    return new efEffect::CMachineGun(runtime, P, request.param1(), 0.25, request.time,
                                     request.rotation[0], s / 4.0f);
}

}  // namespace tavrin::effect
