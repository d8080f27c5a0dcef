// The fire burst: a ball that flies, explodes and throws eight trails.

#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Runs a burst in two phases told apart by whether the ball exists. While it does, the update
// steps it; when it ends, the explosion is spawned at its last position, eight trails replace it
// and the ball is dropped. From then on the trails are stepped and removed one by one, and the
// effect ends when none is left. The spawn function must hand over the ball before the first
// update, since a burst with neither ball nor trails ends at once.
constexpr double kBurstSmokePeriod = 0.025;
constexpr int kTrailCount = 8;

// One smoke puff (depth test off) behind the burst's fire at `point`.
void burst_smoke(runtime_t& rt, const efEffect::CFireBurst& burst, const float point[3]) {
    const float s = (0.7f + 0.1f * draw_u(rt)) * burst.scale;
    if (CBillboard* const puff = SpawnSmokeBillboardAt(rt, point, burst.colour, s, nullptr, 0.4))
        puff->depth_test = 0;
}

}  // namespace

namespace efEffect {

CFireBurst::CFireBurst(runtime_t& runtime, const EffectRequest& request, std::uint32_t colour)
    : CEffect(runtime, 5, 1, 1, request.time, 1),
      position{request.position[0], request.position[1], request.position[2] - 1.0f},
      scale(request.scale[0]),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CFireBurst", request, colour);
}

CFireBurst::~CFireBurst() = default;

bool CFireBurst::Update(double dt) {
    runtime_t& rt = runtime();
    // While the run mask shares no bit with this effect's mask the step is 0, so ball and trails
    // stand still but the burst stays alive.
    const double step = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    // Mended: the update set the scope for group 2 and cleared it on every
    // return, so the value its caller had was lost; it is given back.
    const group2_guard_t scope(rt, (updateMask & 2u) != 0 || rt.spawn_scope != 0);
    if (ball == nullptr) {
        // Erasing deletes the billboard and yields the next iterator, so the loop advances by
        // itself only past trails that live on.
        for (auto it = trails.begin(); it != trails.end();) {
            CBillboard& trail = **it;
            trail.time += step;
            if (trail.Update(step)) {
                ++it;
                continue;
            }
            it = trails.erase(it);
        }
        if (trails.empty())
            return false;
    } else {
        // The ball is in no registry, so nothing else advances it; its time has to move before its
        // own update reads it.
        ball->time += step;
        if (!ball->Update(step)) {
            // This points into the ball itself, so the ball may be released only after the ring
            // and all trails have been spawned from it.
            const float* const at = ball->current.position;
            SpawnCylinderModel(rt, at, 0x8CFFFFFFu, 6.0f * scale, colour, 1.0f, 0.7);
            const std::int32_t draw = RandomRange(RandomRangePair{0, 0x7FFFFFFF}, rt.random);
            // The offset is π/8, half the 45 degree spacing, so an even draw turns the star to lie
            // between the directions an odd draw gives.
            const float offset = (draw % 2) == 0 ? 0.3926991f : 0.0f;
            trails.clear();
            // The trails cover 30 units in 1.5 s, which is 20 units per second.
            for (int i = 0; i < kTrailCount; ++i)
                trails.push_back(SpawnFireTrail(rt, at, colour,
                                                static_cast<float>(i) * kQuarterPi + offset, 30.0f,
                                                1.5, 0.3f * scale));
            for (const char16_t* key : {u"ef060", u"ef061", u"ef064", u"ef063"})
                PlaySE(rt, key, 100, 0.0);
            ball.reset();
        }
    }
    // All puffs of one step land at the fire's current position, not spread along the distance
    // covered. In the step of the explosion the ball is already gone, so the smoke goes to the new
    // trails.
    const std::uint32_t k = EmissionCount(time, step, kBurstSmokePeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        if (ball != nullptr) {
            burst_smoke(rt, *this, ball->current.position);
            continue;
        }
        for (const std::unique_ptr<CBillboard>& trail : trails)
            burst_smoke(rt, *this, trail->current.position);
    }
    return true;
}

// Trails are made only in the step that drops the ball, so either the ball or the trails give
// rectangles, not both.
void CFireBurst::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (ball != nullptr)
        rects.push_back(ShrunkScreenRect(*ball));
    for (const std::unique_ptr<CBillboard>& trail : trails)
        rects.push_back(ShrunkScreenRect(*trail));
}

}  // namespace efEffect

efEffect::CFireBurst* SpawnFireBurst(runtime_t& runtime, const EffectRequest& request,
                                     std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnFireBurst", request, colour);
    // Mended: the scope was cleared at the end instead of given back.
    const group2_guard_t scope(runtime, request.param2 != 0.0f);
    // The burst registers itself here, so the returned pointer is borrowed and the caller must not
    // delete it.
    auto* const burst = new efEffect::CFireBurst(runtime, request, colour);
    // With p1 = 0.25 the angle is -π/4, down along +x. A negative request angle mirrors it to
    // 5π/4, down along -x.
    float angle = request.param1() * -kPi;
    if (request.rotation[0] < 0.0f)
        angle = kPi - angle;
    burst->angle = angle;
    const float y = request.position[1];
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float distance = std::sqrt((std::fabs(c / s) * y) * (std::fabs(c / s) * y) + (y * s) * (y * s));
    double duration = std::fabs(y / 18.0f);
    // Mended: a level flight divided by a sine of 0 and handed an infinite
    // distance to the trail; it flies 1 s, 20 units.
    if (s == 0.0f || !std::isfinite(distance) || !std::isfinite(duration)) {
        distance = 20.0f;
        duration = 1.0;
    }
    // The flight starts at the burst's position, which already has z - 1, not at the request's.
    // The burst owns the returned head and must step it.
    burst->ball =
        SpawnFireTrail(runtime, burst->position, colour, angle, distance, duration, burst->scale);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
    return burst;
}

}  // namespace tavrin::effect
