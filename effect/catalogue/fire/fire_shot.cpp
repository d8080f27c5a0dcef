// The fire shot: straight or arcing, trailing smoke, with two ground
// flames where it lands.

#include <algorithm>
#include <cmath>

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

namespace efEffect {

namespace {

// Works out the whole flight when the shot is made: the constructor fixes the end point, hands the
// path to a head billboard and prepares the ground flames with clocks set back. Update then drives
// head and flames by hand, since the shot owns both, and lays smoke where the head has just
// arrived. The shot lasts beyond the flight until its flames have ended. SpawnFireShot adds a
// burst of smoke at the start and turns the request into the constructor's arguments;
// SpawnFireShotFlare puts a shine in front of a straight shot without flames.
constexpr double kShotSmokePeriod = 0.025;

}  // namespace

CFireShoot::CFireShoot(runtime_t& runtime, const float position[3], float direction, float size,
                       std::uint32_t colour, float speed, float lifetime, float arc,
                       std::uint8_t groundFlames, double startTime)
    : CEffect(runtime, 5, 1, 1, startTime, 1),
      lifetime(lifetime != 0.0f ? lifetime : 1.0),
      start{position[0], position[1], position[2] - 1.0f},
      end{position[0], position[1], position[2] - 1.0f},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CFireShoot", position, direction, size, colour,
                                speed, lifetime, arc, groundFlames, startTime);
    const float v = speed != 0.0f ? speed : 20.0f;
    // The reach uses the values after their defaults: speed 0 and lifetime 0 give 20 units in 1
    // second.
    const float d = v * static_cast<float>(this->lifetime);
    // Direction 1 gives angle 0, towards +x; direction -1 gives -pi, towards -x, with a sine of
    // almost 0, so the height is kept.
    const float a = (direction - 1.0f) * kHalfPi;
    end[0] += d * std::cos(a);
    end[1] += d * std::sin(a);
    // An arcing shot comes down at height 0, whatever height it left from.
    if (arc > 0.0f)
        end[1] = 0.0f;
    BillboardTrack<3> path;
    set_track<3>(path, TrackArcThroughMid, curve_t(CurveLinear), {end[0], end[1], end[2]},
                 {0.0f, arc, 0.0f});
    head = SpawnFirePath(runtime, start, this->lifetime, size, 0xC8C85032u, colour, path, 1);
    head->running |= CBillboard::kRunPosition;
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef063", 100, 0.0);
    if (groundFlames == 0)
        return;
    EffectRequest flame;
    flame.number = 116;
    for (int i = 0; i < 3; ++i)
        flame.position[i] = end[i];
    flame.scale[0] = 0.5f * size;
    flame.set_param1(3.0f);
    // Both rows have their first column on the landing point and step away from it to opposite
    // sides. With a scale of half the size, the columns stand 0.75 * size apart for direction 1.
    for (const float angle : {direction, -direction}) {
        flame.rotation[0] = angle;
        auto child = std::make_unique<CGroundFlame>(runtime, flame, 0xC8643296u, 0, 0);
        // The flame waits below 0 until 0.1 s before the flight ends: a lifetime of 1 gives -0.9.
        child->time = -std::max(0.0, this->lifetime - 0.1);
        children.push_back(std::move(child));
    }
}

CFireShoot::~CFireShoot() {
    head.reset();
    children.clear();
}

bool CFireShoot::Update(double dt) {
    if (head == nullptr)
        return false;
    runtime_t& rt = runtime();
    const double step = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    for (auto it = children.begin(); it != children.end();) {
        CGroundFlame& child = **it;
        child.time += step;
        // The first test keeps a waiting flame in the list without updating it. Only a flame that
        // stays advances the iterator, as erase already returns the next element.
        if (child.time < 0.0 || child.Update(step)) {
            ++it;
            continue;
        }
        it = children.erase(it);
    }
    if (time >= lifetime)
        return !children.empty();
    head->time += step;
    if (!head->Update(step))
        return !children.empty();
    const std::uint32_t n = EmissionCount(time, step, kShotSmokePeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        // The head has moved by now, so the puffs of this step share its new position.
        const float s = (0.7f + 0.1f * draw_u(rt)) * size;
        SpawnSmokeBillboardAt(rt, head->current.position, colour, s, nullptr, 0.4);
    }
    return true;
}

void CFireShoot::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (head != nullptr && time < lifetime)
        rects.push_back(ShrunkScreenRect(*head));
    for (const std::unique_ptr<CGroundFlame>& child : children) {
        if (child->time >= 0.0)
            child->CollectScreenRects(rects);
    }
}

}  // namespace efEffect

efEffect::CFireShoot* SpawnFireShot(runtime_t& runtime, const EffectRequest& request,
                                    std::uint32_t colour, std::uint8_t arc,
                                    std::uint8_t groundFlames) {
    const call_scope_t reported(runtime, "SpawnFireShot", request, colour, arc, groundFlames);
    const float* const p = request.position;
    const float a = request.rotation[0];
    const float s = request.scale[0];
    for (int f = 1; f <= 4; ++f) {
        // Angles of 22.5 to 90 degrees, mirrored by side, make eight puffs. The added 0.7 shifts
        // them along the shot's direction: at f = 4 the cosine is about 0 and the puff still lies
        // 0.7 * k ahead.
        const float b = static_cast<float>(f) * kPi / 8.0f;
        for (const float side : {-1.0f, 1.0f}) {
            const float k = 2.0f + draw_u(runtime);
            const float offset[3] = {(std::cos(b) + 0.7f) * a * k, side * std::sin(b) * k, 0.0f};
            const float size = (0.3f + 0.1f * draw_u(runtime)) * s;
            if (CBillboard* const puff =
                    SpawnSmokeBillboardAt(runtime, p, colour, size, offset, 0.4))
                puff->depth_test = 0;
        }
    }
    // With arc set, param2 is the arc height and a tenth of it the lifetime, so 10 means height 10
    // in 1 second. Without arc it is the lifetime itself.
    const float p2 = request.param2;
    return new efEffect::CFireShoot(runtime, p, a, s, colour, request.param1(),
                                    arc != 0 ? p2 / 10.0f : p2, arc != 0 ? p2 : 0.0f, groundFlames,
                                    request.time);
}

efEffect::CFireShoot* SpawnFireShotFlare(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnFireShotFlare", request);
    SpawnShine(runtime, request.position, 0xC86432u, 2.0f * request.scale[0], 0x00C83232u, 0.5,
               0.0);
    return SpawnFireShot(runtime, request, 0xC8C85032u, 0, 0);
}

}  // namespace tavrin::effect
