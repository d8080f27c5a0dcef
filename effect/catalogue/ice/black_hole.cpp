// The black hole and the orb bursts.

#include <cmath>
#include <memory>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Raises a black hole from rings and a thunder ball, and lays out two bursts of dots, one on a
// sphere and one on a circle turned with the view. CBlackHole works through its Update: once its
// clock passes a mark it spawns the visible parts and leaves them alone, while its private holder
// goes on being stepped and decides when the effect ends. The bursts keep no state; each works out
// its positions once, passes them to orb_dot and finishes with blinking_rings. Parts due later get
// a negative clock instead of being queued.
constexpr double kRaiseMark = 0.01;
constexpr int kLatitudes = 30;
constexpr int kLongitudes = 6;
constexpr int kRingDots = 60;
// This has to stay a full turn divided by kLongitudes: six steps of 60 degrees close the circle,
// and changing one constant alone leaves a gap or doubles dots.
constexpr float kSixth = 1.0471976f;  // π / 3

// A ring in category `category` growing to `size` along CurveRoot16 over
// `life`, fading from the start; depth test off.
void black_hole_ring(runtime_t& runtime, const float position[3], std::uint32_t colour,
                     std::int32_t category, const char16_t* key, float size, double life) {
    CBillboard* const ring = register_with(
        key, new CBillboard(runtime, record(position, 0.0f, 0.0f, colour), category, life));
    if (ring == nullptr)
        return;
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot16), {size, size});
    set_envelope(ring->alpha_track, 0.0f, 0.8f);
    ring->depth_test = 0;
}

// Three "circle_11" rings of half size R that blink on and off over
// `life`, from `time`.
void blinking_rings(runtime_t& runtime, const float centre[3], float r, std::uint32_t colour,
                    double life, double time, bool depthOff) {
    for (int i = 0; i < 3; ++i) {
        CBillboard* const ring = register_with(
            u"circle_11", new CBillboard(runtime, record(centre, r, r, colour), 5, life));
        if (ring == nullptr)
            continue;
        // The three rings share one place and size, and only the blinking tells them apart.
        // CurveBlink steps the runtime's own random state at each evaluation, so the rings do not
        // blink together, and every evaluation also shifts what later draws receive.
        set_track<1>(ring->alpha_track, TrackFadeInHoldOut, curve_t(CurveBlink, runtime.random),
                     {0.0f}, {1.0f});
        if (depthOff)
            ring->depth_test = 0;
        ring->time = time;
    }
}

// A "ball_02" dot fading in over the first tenth of its life and out over
// the last.
CBillboard* orb_dot(runtime_t& runtime, const float at[3], float s, std::uint32_t colour,
                    double life) {
    CBillboard* const dot =
        register_with(u"ball_02", new CBillboard(runtime, record(at, s, s, colour), 5, life));
    if (dot != nullptr)
        set_envelope(dot->alpha_track, 0.1f, 0.9f);
    return dot;
}

}  // namespace

float CurveBlink(double, RandomState128& random) {
    return (XorShift128Next(random) & 1u) == 0 ? 1.0f : 0.0f;
}

std::uint32_t OrbSphereColour(std::int32_t type) {
    constexpr std::uint32_t kColours[7] = {0xE6C83232u, 0xFF3232C8u, 0xA064F064u, 0xA0969632u,
                                           0xF0643296u, 0xB4C86432u, 0xA0FFFFFFu};
    // The range test comes before the index, which keeps type - 1 within 0..6: type 3 reads entry
    // 2, 0xA064F064, while 0 and 8 take the fallback.
    return type >= 1 && type <= 7 ? kColours[type - 1] : 0xA0FFFFFFu;
}

std::uint32_t OrbRingColour(std::int32_t type) {
    constexpr std::uint32_t kColours[7] = {0xE6C83232u, 0xFF3232C8u, 0xA064F064u, 0xA0969632u,
                                           0xF0643296u, 0xB4C86432u, 0xFF3232C8u};
    return type >= 1 && type <= 7 ? kColours[type - 1] : 0xA06464C8u;
}

namespace efEffect {

CBlackHole::CBlackHole(runtime_t& runtime, const float position[3], double startTime, float radius,
                       double life)
    : CEffect(runtime, 5, 1, 1, startTime, 1),
      life(life),
      position{position[0], position[1], position[2]},
      radius(radius) {
    const call_scope_t reported(runtime, this, "CBlackHole", position, startTime, radius, life);
    // The effect is the holder's sole owner and has to step it itself. The size starts at 0
    // because the track below supplies the growth.
    holder =
        std::make_unique<CBillboard>(runtime, record(position, 0.0f, 0.0f, 0xFFFFFFFFu), 5, life);
    set_track<2>(holder->size_track, TrackLerp2, curve_t(CurveRoot16), {radius, radius});
}

CBlackHole::~CBlackHole() = default;

bool CBlackHole::Update(double dt) {
    if (holder == nullptr)
        return false;
    runtime_t& rt = runtime();
    // Without a common mask bit the step is 0: the holder is still updated, but does not age.
    const double d = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    if (PassedMark(kRaiseMark)) {
        // For a radius of 15 the ball gets size 16.5 and width 1, the "circle_19" ring grows to 21
        // and the other two to 15.
        SpawnThunderBall(rt, position, 1, life, 1.1f * radius, radius / 15.0f);
        black_hole_ring(rt, position, 0xB4643296u, 5, u"circle_19", 1.4f * radius, life);
        for (int i = 0; i < 2; ++i)
            black_hole_ring(rt, position, 0xFFFFFFFFu, 6, u"circle_02", radius, life);
    }
    holder->time += d;
    return holder->Update(d);
}

void CBlackHole::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder == nullptr)
        return;
    float r[4];
    holder->GetScreenRect(r);
    rects.push_back({r[0], r[1], r[2], r[3]});
}

}  // namespace efEffect

void SpawnOrbSphere(runtime_t& runtime, const float centre[3], std::int32_t type, float r) {
    const call_scope_t reported(runtime, "SpawnOrbSphere", centre, type, r);
    const std::uint32_t colour = OrbSphereColour(type);
    const float s = 0.2f * r;
    for (int c = 0; c < kLatitudes; ++c) {
        // Delay and lifetime add up to 1.6 s for each latitude, so the dots end together: c = 15
        // waits 0.2 s and lives 1.4 s.
        const float delay = 0.4f * static_cast<float>(c) / static_cast<float>(kLatitudes);
        // Runs from -90 degrees at c = 0 through the equator at c = 15 to 84 degrees at c = 29, so
        // the top pole itself gets no dot. At the bottom cos(d) is about 0 and the six dots fall
        // on one point.
        const float d = kPi * static_cast<float>(c) / static_cast<float>(kLatitudes) - kPi / 2.0f;
        const double lifetime = 1.6 - static_cast<double>(delay);
        for (int i = 0; i < kLongitudes; ++i) {
            const float angle = static_cast<float>(i) * kSixth;
            const float at[3] = {centre[0] + std::cos(angle) * std::cos(d) * r,
                                 centre[1] + std::sin(d) * r,
                                 centre[2] + std::sin(angle) * std::cos(d) * r};
            if (CBillboard* const dot = orb_dot(runtime, at, s, colour, lifetime))
                dot->time = -static_cast<double>(delay);
        }
    }
    // Starting 0.4 s late with a life of 1.2 s, the rings end with the dots at 1.6 s.
    blinking_rings(runtime, centre, r, colour, 1.2, -0.4, true);
    PlaySE(runtime, u"ef048", 100, 0.0);
    PlaySE(runtime, u"ef075b", 100, 0.0);
    PlaySE(runtime, u"ef228", 100, 0.4);
    PlaySE(runtime, u"ef109b", 100, 0.4);
}

void SpawnOrbRing(runtime_t& runtime, const float centre[3], std::int32_t type, float r) {
    const call_scope_t reported(runtime, "SpawnOrbRing", centre, type, r);
    const std::uint32_t colour = OrbRingColour(type);
    const float s = 0.2f * r;
    const CEffectView& view = runtime.view;
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXQUATERNION yaw;
    D3DXQUATERNION pitch;
    D3DXQUATERNION roll;
    D3DXQuaternionRotationAxis(&yaw, &up, view.yaw);
    D3DXQuaternionRotationAxis(&pitch, &view.right, view.pitch);
    D3DXQuaternionRotationAxis(&roll, &view.direction, view.roll);
    D3DXQUATERNION q;
    // D3DXQuaternionMultiply applies its first operand first, so the circle is turned by yaw, then
    // pitch, then roll. Swapping operands would give a different facing.
    D3DXQuaternionMultiply(&q, &yaw, &pitch);
    D3DXQuaternionMultiply(&q, &q, &roll);
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &q);
    for (int i = 0; i < kRingDots; ++i) {
        const float e = kTwoPi * static_cast<float>(i) / static_cast<float>(kRingDots);
        const D3DXVECTOR3 flat{std::cos(e), std::sin(e), 0.0f};
        D3DXVECTOR3 dir;
        D3DXVec3TransformNormal(&dir, &flat, &turn);
        // The turned vector keeps length 1, so r alone sets the distance from the centre.
        const float at[3] = {centre[0] + r * dir.x, centre[1] + r * dir.y, centre[2] + r * dir.z};
        orb_dot(runtime, at, s, colour, 0.6);
    }
    blinking_rings(runtime, centre, r, colour, 0.6, 0.0, false);
}

}  // namespace tavrin::effect
