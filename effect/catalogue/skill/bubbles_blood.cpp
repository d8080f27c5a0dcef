// The poison bubbles, the rising whirl and the blood scatter and drip.

#include <cmath>

#include "base/math/math_helpers.h"
#include "device/effect_request.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kBubblePeriod = 0.1;
// Multiplies the burst count in Update, so a step in which two bursts fall due makes 20 bubbles.
constexpr int kBubblesPerBurst = 10;
constexpr double kBubbleEnd = 1.0;

// A sheet held on its last frame after 0.7 s.
SpriteAnimParam frames(float cell, std::uint32_t columns) {
    // The cell must be 1 / columns for the grid to span the whole sheet, as both uses keep it:
    // 0.25 with 4 and 0.5 with 2. The count stays 4 for either grid.
    SpriteAnimParam sprite;
    sprite.mode = 2;
    sprite.duration = 0.7;
    sprite.frame_width = cell;
    sprite.frame_height = cell;
    sprite.columns = columns;
    sprite.rows = columns;
    sprite.count = 4;
    sprite.first = 0;
    sprite.curve = curve_t(CurveLinear);
    return sprite;
}

// A 0.7 s sprite in category 2, depth test off, or null.
CBBSprite* sheet(runtime_t& rt, const char16_t* key, const BillboardParam& param,
                 const SpriteAnimParam& frames) {
    // The 0.7 s life equals the duration set in frames(), so the animation runs out just as the
    // sprite does; change both together.
    auto* const made = new CBBSprite(rt, param, 2, 0.7);
    made->sprite = frames;
    // From here on only the returned pointer is used, as registration can give null.
    CBBSprite* const sprite = register_with(key, made);
    if (sprite != nullptr)
        sprite->depth_test = 0;
    return sprite;
}

// A blood sprite growing to twice its half size `e`.
CBBSprite* blood(runtime_t& rt, const char16_t* key, const float at[3], float e) {
    // White at full alpha leaves the tint to the texture. The sprite is returned so that
    // SpawnBloodScatter can delay it.
    CBBSprite* const sprite = sheet(rt, key, record(at, e, e, 0xFFFFFFFFu), frames(0.25f, 4));
    if (sprite == nullptr)
        return nullptr;
    set_track<2>(sprite->size_track, TrackLerp2, curve_t(CurveLinear), {2.0f * e, 2.0f * e});
    set_envelope(sprite->alpha_track, 0.1f, 0.8f);
    return sprite;
}

// A billboard in category 5, depth test off, or null.
CBillboard* flat_sprite(runtime_t& rt, const char16_t* key, const BillboardParam& param,
                        double life) {
    CBillboard* const made = register_with(key, new CBillboard(rt, param, 5, life));
    if (made != nullptr)
        made->depth_test = 0;
    return made;
}

}  // namespace

namespace efEffect {

CBubblePoison::CBubblePoison(runtime_t& runtime, const float position[3], const float direction[3],
                             std::uint32_t colour, float reach)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      direction{direction[0], direction[1], direction[2]},
      reach(reach),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CBubblePoison", position, direction, colour, reach);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    // Finds the turn from the Y axis to the direction; Update uses it to tilt a flat ring of
    // offsets square to the flight. `this->` is needed because the parameter hides the member. The
    // matrix is built once, so a later change to `direction` would not tilt the ring.
    AxisAngleBetween(up, this->direction, &axis.x, &angle);
    D3DXMatrixRotationAxis(&rotation, &axis, angle);
    PlaySE(runtime, u"ef807z", 100, 0.0);
    PlaySE(runtime, u"ef703", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
}

// Emits whole bursts for the step and then reports whether the second of emission is still
// running. It reads `time` but does not advance it.
bool CBubblePoison::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kBubblePeriod) * kBubblesPerBurst;
    for (std::uint32_t j = 0; j < n; ++j) {
        // All four draws of a bubble are made before the null check, so one that does not register
        // uses up the same random values and leaves the later bubbles unchanged.
        const float b = 0.6f + 0.4f * draw_u(rt);
        CBBSprite* const bubble =
            sheet(rt, u"bubble_00", record(position, b, b, colour), frames(0.5f, 2));
        const float th = kTwoPi * draw_w(rt);
        const D3DXVECTOR3 ring(std::cos(th), 0.0f, std::sin(th));
        D3DXVECTOR3 w;
        // Treats the vector as a point, which is harmless because the matrix is a pure rotation
        // without translation.
        D3DXVec3TransformCoord(&w, &ring, &rotation);
        const float c = 0.6f * draw_u(rt);
        const float k = (0.8f + 0.4f * draw_u(rt)) * reach;
        if (bubble == nullptr)
            continue;
        // The sideways part c is multiplied by the same k as the direction, so the bubbles spread
        // in a cone. With reach 2 and draws of 0.5, c is 0.3 and k is 2: along (0, 1, 0) with w =
        // (1, 0, 0) the bubble ends at offset (0.6, 2, 0).
        set_track<3>(
            bubble->position_track, TrackLerp3, curve_t(CurveRoot2),
            {position[0] + (direction[0] + c * w.x) * k, position[1] + (direction[1] + c * w.y) * k,
             position[2] + (direction[2] + c * w.z) * k});
        set_envelope(bubble->alpha_track, 0.1f, 0.7f);
    }
    // Tested after the emission, so the step that reaches the end can still make bubbles, and
    // these keep their own 0.7 s life.
    return time < kBubbleEnd;
}

}  // namespace efEffect

void SpawnRisingWhirl(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnRisingWhirl", request);
    const float* const p = request.position;
    const float s = request.scale[0];
    const float foot[3] = {p[0], p[1] - s, p[2]};
    for (int i = 0; i < 20; ++i) {
        // The 0.05 step per streak is absolute and does not follow the scale. At s = 1 and a draw
        // of 0.5 the last streak has h = 1.95.
        const float h = (0.05f * static_cast<float>(i) + s) * (0.9f + 0.2f * draw_u(runtime));
        const double life = 0.4 + 0.1 * draw_U(runtime);
        CBillboard* const streak =
            flat_sprite(runtime, u"ball_02",
                        record(foot, h / 2.0f, 0.0f, 0xC86464C8u, 0.0f, 0.0f, -1.0f), life);
        if (streak == nullptr)
            continue;
        // Each streak starts h / 2 wide with no height and stretches to 1.25 h by 5 h.
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveLinear), {1.25f * h, 5.0f * h});
        // Odd streaks make half a turn one way and even ones the other, so neighbours cross.
        set_track<1>(streak->rotation_track, TrackLerpScalar, curve_t(CurveRoot2),
                     {i % 2 != 0 ? kPi : -kPi});
        set_envelope(streak->alpha_track, 0.4f, 0.9f);
        // Streaks start 0.05 s apart, the last 0.95 s late.
        streak->time = 0.0 - 0.05 * i;
    }
    // Two glows open from nothing around the position itself, not the foot; at s = 1 they reach
    // 2.5 by 5 and 5 by 10.
    for (const float f : {2.5f * s, 5.0f * s}) {
        CBillboard* const glow =
            flat_sprite(runtime, u"ball_03", record(p, 0.0f, 0.0f, 0xFF6464C8u), 1.5);
        if (glow == nullptr)
            continue;
        set_track<2>(glow->size_track, TrackLerp2, curve_t(CurveRoot2), {f, 2.0f * f});
        set_envelope(glow->alpha_track, 0.1f, 0.8f);
    }
    PlaySE(runtime, u"ef104", 100, 0.0);
}

void SpawnBloodScatter(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodScatter", position, size);
    const float q = size / 3.0f;
    for (int i = 0; i < 24; ++i) {
        float d[3];
        RandomDirection(d, runtime.random);
        // The square root pushes drops outward: a draw of 0.25 already lands at half of the 3.8 q
        // reach.
        const float r = std::sqrt(draw_u(runtime)) * 3.8f * q;
        const float at[3] = {position[0] + r * d[0], position[1] + r * d[1],
                             position[2] + r * d[2]};
        const float e = (0.5f + 0.5f * draw_u(runtime)) * q;
        if (CBBSprite* const drop = blood(runtime, u"blood_00", at, e))
            drop->time = 0.0 - (0.28 + 0.02 * i);
    }
    // Made without delay, so it shows before the drops. For size 3, q is 1 and the blot grows from
    // 2.8 to 5.6.
    blood(runtime, u"blood_00", position, 2.8f * q);
    PlaySE(runtime, u"ef098", 100, 0.0);
    PlaySE(runtime, u"sb022", 100, 0.0);
    PlaySE(runtime, u"sb023", 100, 0.0);
}

void SpawnBloodDrip(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodDrip", position, size);
    // The same size as the central blot of SpawnBloodScatter, with another texture and no random
    // draws here.
    blood(runtime, u"blood_01", position, 2.8f * size / 3.0f);
    PlaySE(runtime, u"se089", 100, 0.0);
}

}  // namespace tavrin::effect
