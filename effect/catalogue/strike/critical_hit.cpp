// The critical hit: two strikes slanted by the camera, their flashes and
// the spark spray.

#include <array>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kFirstMark = 0.01;
constexpr double kSecondMark = 0.15;
constexpr float kFiveDegrees = 0.08726646f;
constexpr float kFifteenDegrees = 0.2617994f;
// −25° and −15°. With the random ±5° added in strike(), the first strike tilts 20° to 30° below
// the camera pitch value and the second 10° to 20°.
constexpr float kFirstTilt = -0.4363323f;
constexpr float kSecondTilt = -0.2617994f;

// One row describes one billboard of the flash that accompanies each strike; SpawnFlash walks the
// table in order.
struct flash_row_t {
    bool flashColour;  // else 0x3CFFFFFF
    std::array<float, 4> uv;
    double lifetime;
    std::int32_t layer;
    float factor;  // of 30 s
};

// At scale 1 the rows grow to 7.5, 12 and 12. The first and third share a quarter of the texture
// but differ in colour and layer; the second uses another quarter and is gone sooner.
constexpr flash_row_t kFlashes[3] = {
    {true, {0.5f, 0.5f, 1.0f, 1.0f}, 0.4, 5, 0.25f},
    {true, {0.0f, 0.5f, 0.5f, 1.0f}, 0.28, 5, 0.4f},
    {false, {0.5f, 0.5f, 1.0f, 1.0f}, 0.4, 6, 0.4f},
};

}  // namespace

namespace efEffect {

// Stores what the strikes need and starts the gathering effect at once, ahead of the first mark.
// `unused` goes into the call record and nowhere else.
CCriticalHit::CCriticalHit(runtime_t& runtime, const float position[3], std::uint32_t strikeColour,
                           std::uint32_t flashColour, std::uint32_t unused, float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      scale(scale),
      strikeColour(strikeColour),
      flashColour(flashColour) {
    const call_scope_t reported(runtime, this, "CCriticalHit", position, strikeColour, flashColour,
                                unused, scale);
    // Held from here until the destructor releases it, so the texture that the streaks and flashes
    // draw from is kept across the wait for the second mark.
    hold_texture(runtime, resources, u"recite_0");
    // The casts keep the rounded float values: 0.15f widens to about 0.150000006, so a plain 0.15
    // would pass a slightly different number.
    new CConcentrate(runtime, position, 40.0f * scale, 0.2f, 0x786464C8u, 5,
                     static_cast<double>(0.15f), static_cast<double>(0.005f));
}

CCriticalHit::~CCriticalHit() {
    ReleaseHolder(resources);
}

bool CCriticalHit::Update(double) {
    // Mended: one step over both marks made only the first strike; each
    // mark crossed makes its strike, in order.
    if (strikes == 0 && PassedMark(kFirstMark))
        strike();
    // Tested after the first strike has raised the counter, so a single step from 0 to 0.2 makes
    // both strikes. An else here would lose the second.
    if (strikes == 1 && PassedMark(kSecondMark))
        strike();
    // False as soon as the second strike is out; the pieces it spawned have lifetimes of their
    // own.
    return strikes < 2;
}

// Finds a random strike axis relative to the camera, then spawns a streak and a disc on it, with a
// flash and a spray. The up vector is rolled about Z first, then yawed with the camera, then
// tilted about the camera's right; changing that order changes the slant.
void CCriticalHit::strike() {
    runtime_t& rt = runtime();
    const bool first = strikes == 0;
    const CEffectView& view = rt.view;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION yaw;
    D3DXQuaternionRotationAxis(&yaw, &up, view.yaw);
    // 2u − 1 turns a draw from 0 to 1 into one from −1 to 1, so the jitter goes both ways.
    const float tilt =
        (first ? kFirstTilt : kSecondTilt) + (2.0f * draw_u(rt) - 1.0f) * kFiveDegrees + view.pitch;
    D3DXQUATERNION pitch;
    D3DXQuaternionRotationAxis(&pitch, &view.right, tilt);
    D3DXQUATERNION slant;
    D3DXQuaternionMultiply(&slant, &yaw, &pitch);
    float roll0 = 0.0f;
    // The first strike leans 45° to a random side, and the jitter below makes that 30° to 60°. The
    // second keeps 0 and stays within 15° of no roll; it also skips this draw, so the two strikes
    // use up different amounts of random numbers.
    if (first)
        roll0 = (draw_bit(rt) & 1u) != 0 ? kQuarterPi : -kQuarterPi;
    const float roll = roll0 + (2.0f * draw_u(rt) - 1.0f) * kFifteenDegrees;
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, roll);
    D3DXMATRIX turned;
    D3DXMatrixRotationQuaternion(&turned, &slant);
    D3DXMATRIX both;
    D3DXMatrixMultiply(&both, &turn, &turned);
    D3DXVECTOR3 d;
    D3DXVec3TransformNormal(&d, &up, &both);
    const float axis[3] = {d.x, d.y, d.z};

    const float z = first ? scale : 1.2f * scale;
    // At scale 1 the first strike is 40.5 to 49.5 long and the second, a fifth larger, 48.6 to
    // 59.4.
    const float length = (0.9f + 0.2f * draw_u(rt)) * 45.0f * z;

    CPrimitive* const streak =
        register_with(u"recite_0", new CPrimitive(rt,
                                                  record(position, 0.0f, 0.0f, strikeColour, 0.0f,
                                                         0.0f, 0.0f, {0.6f, 0.1f, 0.9f, 0.4f}),
                                                  5, 1, axis, 0.5));
    if (streak != nullptr) {
        set_track<2>(streak->size_track, TrackLerp2, curve_t(CurveRoot4), {length, length});
        set_envelope(streak->alpha_track, 0.0f, 0.7f);
        streak->depth_test = 0;
    }
    CPrimitive* const disc = register_with(
        u"circle_01",
        new CPrimitive(rt, record(position, 0.0f, 0.0f, strikeColour), 5, 1, axis, 0.5));
    if (disc != nullptr) {
        // Tied to the streak's random length, so the disc stays in proportion to it from strike to
        // strike.
        const float reach = 0.87f * length;
        set_track<2>(disc->size_track, TrackLerp2, curve_t(CurveRoot4), {reach, reach});
        set_envelope(disc->alpha_track, 0.0f, 0.7f);
        disc->depth_test = 0;
    }
    SpawnFlash();
    SpawnBallSpray(rt, position, 0xFFC86432u, 8.0f * scale);
    // Opens the way for the second mark in Update and, at 2, ends the effect; without it the
    // second strike would not come.
    ++strikes;
}

void CCriticalHit::SpawnFlash() {
    runtime_t& rt = runtime();
    for (const flash_row_t& row : kFlashes) {
        const std::uint32_t colour = row.flashColour ? flashColour : 0x3CFFFFFFu;
        CBillboard* const b = register_with(
            u"recite_0",
            new CBillboard(rt, record(position, 0.0f, 0.0f, colour, 0.0f, 0.0f, 0.0f, row.uv),
                           row.layer, row.lifetime));
        if (b == nullptr)
            continue;
        // Each billboard starts at size 0 and grows to this: scale 2 with factor 0.4 gives 24.
        const float target = 30.0f * scale * row.factor;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {target, target});
        set_envelope(b->alpha_track, 0.0f, 0.7f);
        b->depth_test = 0;
    }
}

}  // namespace efEffect

// Throws 24 small balls from the point in random directions, each with its own life, size, alpha
// and distance. A ball that did not register is skipped, along with its remaining draws.
void SpawnBallSpray(runtime_t& runtime, const float point[3], std::uint32_t colour, float radius) {
    const call_scope_t reported(runtime, "SpawnBallSpray", point, colour, radius);
    for (int i = 0; i < 24; ++i) {
        // The draws stand in separate statements, which fixes their order; inside one argument
        // list C++ would leave it open and the same random state could give another spray.
        const double life = 0.3 + 0.2 * static_cast<double>(draw_u(runtime));
        const float size = (0.3f + 0.4f * draw_u(runtime)) * 0.7f;
        // Replaces the alpha of `colour` with 128 to 254, since the remainder of 127 is at most
        // 126.
        const std::uint32_t alpha = 128u + XorShift128Next(runtime.random) % 127u;
        CBillboard* const b = register_with(
            u"ball_03",
            new CBillboard(runtime, record(point, size, size, with_alpha(colour, alpha)), 5, life));
        if (b == nullptr)
            continue;
        const float reach = (0.6f + 0.6f * draw_u(runtime)) * radius;
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        float d[3];
        DirectionFromAngles(elevation, azimuth, d);
        // Together with the factor above, a ball travels 0.9 to 1.8 times the radius: 7.2 to 14.4
        // for a radius of 8.
        const float out = 1.5f * reach;
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {point[0] + d[0] * out, point[1] + d[1] * out, point[2] + d[2] * out});
        set_envelope(b->alpha_track, 0.2f, 0.8f);
        // The live colour starts without alpha although the record carries one, so the ball is not
        // seen at full strength before its envelope has run.
        b->current.colour = colour & 0x00FFFFFFu;
        b->depth_test = 0;
    }
}

void SpawnCriticalHit(runtime_t& runtime, const float position[3], std::uint32_t strikeColour,
                      std::uint32_t flashColour) {
    const call_scope_t reported(runtime, "SpawnCriticalHit", position, strikeColour, flashColour);
    // Fixes the scale at 1, so the gathering is given size 40 and the spray radius 8.
    new efEffect::CCriticalHit(runtime, position, strikeColour, flashColour, 0, 1.0f);
}

}  // namespace tavrin::effect
