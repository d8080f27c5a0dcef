// Flying fire: the private head with its after-image trail, the fire
// balls, the diving breath and the trails.

#include <cmath>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Flying fire moves 20 units per second.
constexpr float kFireReach = 20.0f;
// Smoke behind flying fire, every 0.025 s.
constexpr double kFlightSmokePeriod = 0.025;

// Builds flying fire and the effects that consist of one such flight. Trails reduce to straight
// flights and these to a general path, which yields two billboards on the same track: a head
// handed to the caller, who must step it, and a registered after-image trail that runs by itself.
// The fire ball and the diving breath first cut their direction with the ground to get an end
// point and a flight time, while the rotating ball supplies an orbit. Their shared base steps the
// head, drops smoke at it and ends when it ends.
BillboardTrack<3> lerp_path(const float end[3]) {
    BillboardTrack<3> path;
    set_track<3>(path, TrackLerp3, curve_t(CurveLinear), {end[0], end[1], end[2]});
    return path;
}

// Cuts the ray from `start` along `reach` (the 20 units of one second)
// with y = 0: the seconds to get there, and `end` the point. The flight is
// taken from the vertical component alone.
//
// Mended: the cut divided by the horizontal component too, so a vertical
// direction gave 0 / 0 and a horizontal one a division by zero, and their
// NaN or infinity reached the tracks; a direction that never reaches y = 0
// (level, away from the ground, or none) now flies 1 s, 20 units.
double ground_cut(const float start[3], const float reach[3], float end[3]) {
    // Since reach is the distance of one second, the quotient is in seconds. From y = 10 with a
    // vertical reach of -20 it is -10 / -20 = 0.5 s; with +20 it is -0.5, a direction leading away
    // from the ground.
    const float drop = 0.0f - start[1];
    const float flight = drop / reach[1];
    // Written as a negated comparison so that NaN is refused along with negative times. The
    // division above may already have given infinity or NaN, but such a value is discarded here.
    if (reach[1] == 0.0f || !std::isfinite(flight) || !(flight >= 0.0f)) {
        for (int i = 0; i < 3; ++i)
            end[i] = start[i] + reach[i];
        return 1.0;
    }
    end[0] = start[0] + flight * reach[0];
    // Set to 0 outright, so rounding cannot leave the end slightly above or below the ground. The
    // z of reach is ignored on this branch; both callers pass 0 there.
    end[1] = 0.0f;
    end[2] = start[2];
    return flight;
}

}  // namespace

// The insets are taken from signed differences, so the rectangle shrinks whichever edge has the
// larger value. Edges 0, 100, 50, 0 give insets of 10 and 20 and become 10, 80, 40, 20, leaving
// 60% of each dimension.
screen_rect_t ShrunkScreenRect(const CBillboard& billboard) {
    float r[4];
    billboard.GetScreenRect(r);
    const float w = (r[2] - r[0]) * 0.2f;
    const float h = (r[1] - r[3]) * 0.2f;
    return {r[0] + w, r[1] - h, r[2] - w, r[3] + h};
}

// Head and trail each get the path and the same lifetime, which keeps them together without a link
// between them. The caller owns the head; the trail is registered and must not be deleted through
// it.
std::unique_ptr<CBillboard> SpawnFirePath(runtime_t& runtime, const float start[3], double lifetime,
                                          float size, std::uint32_t headColour,
                                          std::uint32_t trailColour, const BillboardTrack<3>& path,
                                          std::uint8_t trailDepth) {
    const call_scope_t reported(runtime, "SpawnFirePath", start, lifetime, size, headColour,
                                trailColour, path, trailDepth);
    auto head =
        std::make_unique<CBillboard>(runtime, record(start, size, size, headColour), 5, lifetime);
    head->position_track = path;
    CBBAfter* const trail = register_with(
        u"smoke", new CBBAfter(runtime, record(start, size, size, trailColour), 5, lifetime));
    // A trail that fails to register costs only the visible tail: the head is still returned, so
    // the effect flies, smokes and ends as usual.
    if (trail != nullptr) {
        trail->position_track = path;
        set_track<2>(trail->size_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 0.0f});
        // The second value of 1 puts the start of the fade-out at the very end of life, so the
        // trail vanishes by shrinking instead.
        set_envelope(trail->alpha_track, 0.1f, 1.0f);
        // The values go through float on purpose of matching single precision: 0.3f widens to
        // about 0.30000001, not 0.3. An image every 0.033 s living 0.3 s means about nine are
        // visible at once.
        trail->interval = static_cast<double>(0.033f);
        trail->after_lifetime = static_cast<double>(0.3f);
        trail->depth_test = trailDepth;
    }
    return head;
}

std::unique_ptr<CBillboard> SpawnFireFlight(runtime_t& runtime, const float start[3],
                                            const float end[3], double lifetime, float size,
                                            std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnFireFlight", start, end, lifetime, size, colour);
    return SpawnFirePath(runtime, start, lifetime, size, colour, colour, lerp_path(end), 0);
}

// The angle counts from +x towards +y and z stays fixed: angle π/2 with distance 30 ends 30 units
// straight above the start.
std::unique_ptr<CBillboard> SpawnFireTrail(runtime_t& runtime, const float start[3],
                                           std::uint32_t colour, float angle, float distance,
                                           double duration, float size) {
    const call_scope_t reported(runtime, "SpawnFireTrail", start, colour, angle, distance, duration,
                                size);
    const float end[3] = {start[0] + distance * std::cos(angle),
                          start[1] + distance * std::sin(angle), start[2]};
    return SpawnFireFlight(runtime, start, end, duration, size, colour);
}

namespace efEffect {

CFlyingFire::CFlyingFire(runtime_t& runtime, double startTime)
    : CFlyingFire(runtime, startTime, 5) {
    const call_scope_t reported(runtime, this, "CFlyingFire", startTime);
}

// The head is still null after this, so each derived constructor has to set it; otherwise the
// first update reports the end.
CFlyingFire::CFlyingFire(runtime_t& runtime, double startTime, std::int32_t category)
    : CEffect(runtime, category, 1, 1, startTime, 1) {
    const call_scope_t reported(runtime, this, "CFlyingFire", startTime, category);
}

CFlyingFire::~CFlyingFire() = default;

// The end comes from the head's own lifetime; the flight field is not read here. In the step in
// which the head ends, the function returns before the smoke, so nothing is dropped at the end
// point.
bool CFlyingFire::Update(double dt) {
    if (head == nullptr)
        return false;
    runtime_t& rt = runtime();
    const double step = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    // The private head's clock is moved by hand with the masked step, so a paused group freezes
    // the fire in place.
    head->time += step;
    if (!head->Update(step))
        return false;
    const std::uint32_t n = EmissionCount(time, step, kFlightSmokePeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        const float s = (0.7f + 0.1f * draw_u(rt)) * size;
        if (CBillboard* const puff =
                SpawnSmokeBillboardAt(rt, head->current.position, colour, s, nullptr, 0.4))
            puff->depth_test = 0;
    }
    return true;
}

void CFlyingFire::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (head != nullptr)
        rects.push_back(ShrunkScreenRect(*head));
}

// Only the direction of (dirX, dirY) counts, not its length. For (3, -4) the unit vector is (0.6,
// -0.8) and the reach (12, -16); from y = 8 the flight takes 0.5 s and ends 6 units along x at y =
// 0.
CFireBall::CFireBall(runtime_t& runtime, const float position[3], float dirX, float size,
                     std::uint32_t colour, float dirY, double startTime)
    : CFlyingFire(runtime, startTime) {
    const call_scope_t reported(runtime, this, "CFireBall", position, dirX, size, colour, dirY,
                                startTime);
    this->size = size;
    this->colour = colour;
    start[0] = position[0];
    start[1] = position[1];
    start[2] = position[2] - 1.0f;
    float d[3] = {dirX, dirY, 0.0f};
    const float norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero or NaN length takes the other branch, which avoids dividing by it. The reach is then
    // 0, so the ball stays at its start for the 1 s fallback.
    if (norm > 0.0f) {
        for (float& v : d)
            v /= norm;
    } else {
        d[0] = d[1] = 0.0f;
    }
    const float reach[3] = {kFireReach * d[0], kFireReach * d[1], kFireReach * d[2]};
    flight = ground_cut(start, reach, end);
    head = SpawnFireFlight(runtime, start, end, flight, size, colour);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

// The position is used as the orbit's centre, without the z - 1 of the other flights, and end
// merely repeats it, since the path lives in the track.
CRotateFireBall::CRotateFireBall(runtime_t& runtime, const float position[3], float size,
                                 float turn, double startTime)
    : CFlyingFire(runtime, startTime) {
    const call_scope_t reported(runtime, this, "CRotateFireBall", position, size, turn, startTime);
    this->size = size;
    colour = 0xC8C85032u;
    flight = 3.0;
    for (int i = 0; i < 3; ++i)
        start[i] = end[i] = position[i];
    const float from = kTwoPi * turn;
    // Both ways make one full circle: turn 0.25 runs from π/2 to 5π/2, turn -0.25 from -π/2 to
    // -5π/2. A turn of 0 goes the positive way. For size 2 the radius grows from 0 to 10.
    const float to = turn >= 0.0f ? from + kTwoPi : from - kTwoPi;
    BillboardTrack<3> orbit;
    set_track<3>(orbit, TrackOrbit, curve_t(CurveLinear), {0.0f, from, 0.0f},
                 {0.0f, to, 5.0f * size});
    head = SpawnFirePath(runtime, start, flight, size, colour, colour, orbit, 0);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

CFireBreath2::CFireBreath2(runtime_t& runtime, const float position[3], std::uint32_t colour,
                           float tilt, double startTime, float side, float size)
    : CFlyingFire(runtime, startTime) {
    const call_scope_t reported(runtime, this, "CFireBreath2", position, colour, tilt, startTime,
                                side, size);
    this->size = size;
    this->colour = colour;
    start[0] = position[0];
    start[1] = position[1];
    start[2] = position[2] - 1.0f;
    // A tilt of 0.25 gives -π/4 and a reach of about (14.1, -14.1), so from y = 7.07 the dive
    // takes 0.5 s. A negative side flips only the x direction, because π - a has the same sine; a
    // side of 0 does not mirror.
    float a = tilt * -kPi;
    if (side < 0.0f)
        a = kPi - a;
    const float reach[3] = {kFireReach * std::cos(a), kFireReach * std::sin(a), 0.0f};
    // This fills the end point as well as the time, so it must run before the head is spawned from
    // both.
    flight = ground_cut(start, reach, end);
    head = SpawnFireFlight(runtime, start, end, flight, size, colour);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
}

}  // namespace efEffect

}  // namespace tavrin::effect
