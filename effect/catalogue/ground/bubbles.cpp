// The bubbles: one rising bubble with its sway track, and the splash.

#include <cmath>

#include "base/math/random.h"
#include "device/effect_request.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Builds a bubble that sways as it rises, and a burst of streaks, rings and bubbles, out of pieces
// that then animate themselves. Each spawner draws its random values, registers a piece, and gives
// it tracks for position, size or alpha; after that the piece needs no owner. The sway function
// here is one such track: it adds a sideways wave to a plain interpolation and is used by the
// single bubble. Since the draws come from one shared state, moving a draw or a loop changes the
// values the later pieces receive.
bool TrackLerpSway(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float* second) {
    const auto t = static_cast<float>(age / life);
    const float c = curve_of(argument)(t);
    // Three half waves fit in a life, so the offset is zero at t = 0, 1/3, 2/3 and 1. With reach
    // growing, a sway of 1 gives about +0.33 at t = 1/6, -0.6 at 1/2 and +0.87 at 5/6.
    const auto wave = static_cast<float>(std::sin(3.0f * kPi * t));
    const float reach = 0.2f + 0.8f * t;
    // `first` is an absolute end point, while `second` is an offset added on top.
    for (int i = 0; i < 3; ++i)
        out[i] = base[i] + (first[i] - base[i]) * c + second[i] * wave * reach;
    return true;
}

void SpawnBubble(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBubble", position, size);
    const float s = (0.4f + 0.200000018f * draw_u(runtime)) * size;
    auto* const made =
        new CBBSprite(runtime, record(position, 0.2f * s, 0.2f * s, 0xC8C86496u), 5, 1.8);
    made->sprite.mode = 2;
    // Equal to the sprite's lifetime of 1.8 s, so change both together.
    made->sprite.duration = 1.8;
    made->sprite.frame_width = 0.5f;
    made->sprite.frame_height = 0.5f;
    made->sprite.columns = 2;
    made->sprite.rows = 2;
    made->sprite.count = 4;
    made->sprite.first = 0;
    made->sprite.curve = curve_t(CurvePow3);
    CBBSprite* const b = register_with(u"bubble_00", made);
    if (b == nullptr)
        return;
    // Only the parity of this draw matters: even sways towards -x first, odd towards +x.
    const std::int32_t draw = RandomRange(RandomRangePair{0, 2147483647}, runtime.random);
    const float k = draw % 2 == 0 ? -1.0f : 1.0f;
    const float sway = k * (0.6f + 0.399999976f * draw_u(runtime)) * size;
    set_track<3>(b->position_track, TrackLerpSway, curve_t(CurveLinear),
                 {position[0], position[1] + 4.0f * size, position[2]}, {sway, 0.0f, 0.0f});
    // Grows fivefold, from the recorded 0.2 s to s.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {s, s});
}

namespace {

void splash_streak(runtime_t& runtime, const float p[3], float reach) {
    const float rotation = draw_u(runtime) * kTwoPi;
    // The width, 0.105 to 0.1575, ignores `reach`; only length and distance follow the scale.
    const float w = (1.4f + 0.699999928f * draw_u(runtime)) * 0.15f * 0.5f;
    const float h = (0.4f + 0.2f * draw_u(runtime)) * reach * 1.7f;
    CPrimitive* const b = register_with(
        u"ball_03",
        new CPrimitive(runtime, record(p, w, 0.0f, 0x8C6464C8u, rotation), 5, 0, kUpAxis, 0.21));
    if (b == nullptr)
        return;
    float dir[3];
    random_direction(runtime, dir);
    // The sign only reverses the flight along `dir`, so `dir` still serves as the streak's axis
    // below.
    const float d = -(1.2f + 0.599999905f * draw_u(runtime)) * reach;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {w / 2.0f, h});
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                 {p[0] + dir[0] * d, p[1] + dir[1] * d, p[2] + dir[2] * d});
    set_envelope(b->alpha_track, 0.0f, 0.8f);
    b->depth_test = 0;
    // A negative time delays the start, here by up to 0.03 s, so the streaks do not leave
    // together.
    b->time = -0.03 * draw_U(runtime);
    b->mode = 1;
    b->face_camera = 1;
    for (int i = 0; i < 3; ++i)
        b->axis[i] = dir[i];
}

void splash_bubble(runtime_t& runtime, const float p[3], float reach, float f) {
    // Size depends on `f` alone: 0.28 to 0.42 at f = 1, half that at 0.5.
    const float z = (1.4f + 0.7f * draw_u(runtime)) * 0.4f * 0.5f * f;
    CBillboard* const b = register_with(
        u"Bubble_add", new CBillboard(runtime, record(p, z, z, 0xA0FFFFFFu), 5, 0.49));
    if (b == nullptr)
        return;
    float dir[3];
    random_direction(runtime, dir);
    const float d = -(1.2f + 0.6f * draw_u(runtime)) * reach;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                 {p[0] + dir[0] * d, p[1] + dir[1] * d, p[2] + dir[2] * d});
    set_envelope(b->alpha_track, 0.0f, 0.9f);
    b->depth_test = 0;
    b->time = -0.07 * draw_U(runtime);
}

}  // namespace

void SpawnBubbleSplash(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnBubbleSplash", request);
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnBillboard(runtime, u"ball_02", p, 0.2, 0.4f * s, 0xDC3232C8u, 5);
    SpawnBillboard(runtime, u"ball_02", p, 0.2, 0.9f * s, 0xDC3232C8u, 5);
    SpawnBillboard(runtime, u"hit1", p, 0.2, 1.2f * s, 0xDC3232C8u, 5);
    for (int i = 0; i < 8; ++i)
        splash_streak(runtime, p, 1.1f * s);
    SpawnBillboard(runtime, u"circle_11", p, 0.4, 1.5f * s, 0x646464C8u, 5);
    // Same ring again, 0.05 s behind the first.
    if (CBillboard* const ring =
            SpawnBillboard(runtime, u"circle_11", p, 0.4, 1.5f * s, 0x646464C8u, 5))
        ring->time = -0.05;
    // Ten full-size bubbles, then ten of half size.
    for (int i = 0; i < 20; ++i)
        splash_bubble(runtime, p, 1.4f * s, i < 10 ? 1.0f : 0.5f);
    PlaySE(runtime, u"sb002", 100, 0.0);
    PlaySE(runtime, u"sb005", 100, 0.0);
}

}  // namespace tavrin::effect
