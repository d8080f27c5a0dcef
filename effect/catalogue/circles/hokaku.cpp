// The capture circle's turning rings and its implosion of motes and
// streaks.

#include <cmath>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// One mote of the implosion: it drops from high above its ground point
// onto it, growing threefold while it takes on the full colour.
void implosion_mote(runtime_t& runtime, const float position[3], std::uint32_t colour,
                    std::uint32_t faded, float s, double startAge) {
    // The random draws run in a fixed order: ground point, height, width. They all come from the
    // runtime's random source, so moving or adding one changes the look of every later piece for
    // the same random sequence.
    float ground[3];
    DrawDiscPoint(runtime, position, s, ground);
    // A draw of 0 puts the start 8 s above the ground point and a draw of 1 puts it 10 s above.
    const float h = (draw_u(runtime) * 0.5f + 2.0f) * s * 4.0f;
    const float w = (draw_u(runtime) * 0.2f + 0.2f) * s;
    const float top[3] = {ground[0], ground[1] + h, ground[2]};
    CBillboard* const b =
        register_with(u"ball_02", new CBillboard(runtime, record(top, w, 2.0f * w, faded), 5, 0.7));
    if (b == nullptr)
        return;
    // The caller passes zero or a negative age, which holds the mote back until its clock has
    // counted up to 0.
    b->time = startAge;
    // The record gave the starting point, `top`, and the track gives the end, so only y changes
    // during the fall.
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                 {ground[0], ground[1], ground[2]});
    // Both sides are tripled from (w, 2 w), which keeps the mote twice as tall as it is wide.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {3.0f * w, 6.0f * w});
    set_track<4>(b->colour_track, TrackLerpColor, curve_t(CurveLinear), colour_floats(colour));
    set_envelope(b->alpha_track, 0.1f, 0.9f);
}

// One streak of the implosion: a needle from outside and above the circle
// flying in to a point of its rim, along its line and turned toward the
// camera.
void implosion_streak(runtime_t& runtime, const float position[3], std::uint32_t faded, float s,
                      double startAge) {
    const float v = (draw_u(runtime) * 0.2f + 0.2f) * s;
    // The target lies between 0.9 s and 1.0 s from the centre, so the streaks do not all end on
    // one exact circle.
    const float k = draw_u(runtime) * 0.10000002f + 0.9f;
    const float b = draw_u(runtime) * kTwoPi;
    const float r = k * s;
    const float cb = std::cos(b);
    const float sb = std::sin(b);
    const float q1[3] = {position[0] + cb * r, position[1], position[2] + sb * r};
    const float outer = 1.25f * r;
    const float q2[3] = {position[0] + cb * outer, position[1], position[2] + sb * outer};
    const float y2 = q2[1] + (draw_u(runtime) * 0.9000001f + 1.8f) * s;
    // The start carries the line from q1 through (q2.x, y2, q2.z) on by three more lengths.
    // Horizontally that is 1.25 r + 3 × 0.25 r = 2 r from the centre. A rise of 1.8 s at y2
    // becomes 7.2 s at the start.
    const float start[3] = {q2[0] + 3.0f * (q2[0] - q1[0]), y2 + 3.0f * (y2 - q1[1]),
                            q2[2] + 3.0f * (q2[2] - q1[2])};
    D3DXVECTOR3 along{start[0] - q1[0], start[1] - q1[1], start[2] - q1[2]};
    // Normalising a vector of zero length gives zeros, which is what the exact comparison below
    // relies on.
    D3DXVec3Normalize(&along, &along);
    // Mended: with a size of 0 the streak starts on its target and its line
    // has no direction; it then stands upright instead of taking a zero
    // axis.
    const float axis[3] = {along.x, along.y, along.z};
    const bool none = along.x == 0.0f && along.y == 0.0f && along.z == 0.0f;
    CPrimitive* const p =
        register_with(u"ball_03", new CPrimitive(runtime, record(start, 0.1f * v, 2.0f * v, faded),
                                                 5, 1, none ? kUpAxis : axis, 0.7));
    if (p == nullptr)
        return;
    p->face_camera = 1;
    p->time = startAge;
    set_track<3>(p->position_track, TrackLerp3, curve_t(CurveRoot2), {q1[0], q1[1], q1[2]});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
}

}  // namespace

namespace efEffect {

CHokaku::CHokaku(runtime_t& runtime, const float position[3], std::uint32_t colour, float spin,
                 double duration, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour),
      spin(spin) {
    const call_scope_t reported(runtime, this, "CHokaku", position, colour, spin, duration, size);
}

// A ring lives 0.5 s against an emission interval of 0.1 s, so several overlap at a time. Each is
// registered as an effect of its own and plays out its life after this one has ended.
bool CHokaku::Update(double dt) {
    const std::uint32_t n = EmissionCount(time, dt, 0.1);
    const float at[3] = {position[0], position[1] + 0.3f, position[2]};
    // The starting angle follows the effect's clock, so a new ring takes up the turn where the
    // clock stands. With a spin of 1, a ring made at time 2 starts at angle 2.0 and heads for 2.2.
    const float r0 = static_cast<float>(time * spin);
    for (std::uint32_t k = 0; k < n; ++k) {
        CPrimitive* const p = register_with(
            u"s_ring0",
            new CPrimitive(runtime(), record(at, size, size, colour, r0), 5, 0, kUpAxis, 0.5));
        if (p == nullptr)
            continue;
        set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {r0 + spin * 0.2f});
        set_envelope(p->alpha_track, 0.1f, 0.7f);
    }
    // The test comes after the emission, so the update that ends the effect can still make rings.
    return duration > time;
}

}  // namespace efEffect

// Elements count from 1, so element 3 reads entry 2, 0x6432C832. Zero, negative values and
// anything above 7 take the grey fallback instead of reading outside the table.
std::uint32_t CaptureElementColour(std::int32_t element) {
    static constexpr std::uint32_t kColours[7] = {
        0x6EFA5032u, 0x823C3CFAu, 0x6432C832u, 0x64789632u, 0x785032A0u, 0x6EC88232u, 0x6E64A0DCu};
    return element >= 1 && element <= 7 ? kColours[element - 1] : 0x64787878u;
}

void SpawnHokakuImplosion(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, double delay) {
    const call_scope_t reported(runtime, "SpawnHokakuImplosion", position, colour, size, delay);
    // The alpha byte is scaled in double and truncated: 0x80 is 128, 128 × 0.6 is 76.8, and the
    // result is 76. Motes start at this weaker alpha and streaks keep it.
    const std::uint32_t faded =
        with_alpha(colour, static_cast<std::uint32_t>(
                               static_cast<std::int32_t>(static_cast<double>(colour >> 24) * 0.6)));
    // Each pair starts 0.01 s after the one before. With no delay the first begins at once and the
    // last at 0.59 s, and as each piece lives 0.7 s the implosion is over at about 1.29 s.
    for (int i = 0; i < 60; ++i) {
        const double age = -0.01 * i - delay;
        implosion_mote(runtime, position, colour, faded, size, age);
        implosion_streak(runtime, position, faded, size, age);
    }
}

}  // namespace tavrin::effect
