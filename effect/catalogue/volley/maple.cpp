// The vortex of maple leaves round a fire vortex.

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/math/random_range.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Builds the vortex in one call: the fire vortex first, then five stacked maple falls, then the
// leaves one by one. Each leaf takes its own random start on a ring, flight time and spin, and is
// driven by tracks set once, so nothing here runs again later. Negative start times spread the
// leaves out.
constexpr int kVortexLeaves = 100;
// The leaves close in on a point this far above the position.
constexpr float kVortexRise = 12.0f;

// Leaf i of the vortex.
void vortex_leaf(runtime_t& runtime, const float p[3], int i) {
    const double T = 0.7 * RandomUniformReal({0.9, 1.1}, runtime.random);
    const float a = kTwoPi * draw_u(runtime);
    const float k = RandomFloatRange(std::pair{0.9f, 1.1f}, runtime.random);
    const float dy = 6.0f * RandomFloatRange(std::pair{-0.2f, 0.2f}, runtime.random);
    const float z = 6.0f * RandomFloatRange(std::pair{0.075f, 0.125f}, runtime.random);
    const float rotation = kTwoPi * draw_u(runtime);
    // The factor k varies the radius by a tenth either way, from 16.2 to 19.8. The offsets are
    // kept because the path below needs them again.
    const float dx = 18.0f * k * std::cos(a);
    const float dz = 18.0f * k * std::sin(a);
    const float at[3] = {p[0] + dx, p[1] + dy, p[2] + dz};
    // Even leaves are white and slightly translucent, odd ones red and opaque.
    const std::uint32_t colour = i % 2 == 0 ? 0xC8FFFFFFu : 0xFFC83232u;
    CPrimitive* const leaf = register_with(
        u"maple", new CPrimitive(runtime, record(at, z, z, colour, rotation), 3, 0, kUpAxis, T));
    if (leaf == nullptr)
        return;
    // The first point is the target; the second is the start mirrored through the position and
    // then lowered by kVortexRise.
    set_track<3>(leaf->position_track, TrackParabolaLerp, curve_t(CurveRoot2),
                 {p[0], p[1] + kVortexRise, p[2]}, {p[0] - dx, p[1] - dy - kVortexRise, p[2] - dz});
    const float rate = (16.0f * draw_u(runtime) - 8.0f) * kPi;
    const float start = (0.6f * draw_u(runtime) - 0.3f) * kPi;
    set_track<2>(leaf->size_track, TrackFlip, curve_t(CurveLinear), {0.0f, z}, {start, rate});
    set_envelope(leaf->alpha_track, 0.03f, 0.9f);
    // Leaf 99 starts 0.495 s late and flies at most 0.77 s, so the last leaf is done by about 1.27
    // s.
    leaf->time = -(0.005 * i);
}

}  // namespace

void SpawnMapleVortex(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnMapleVortex", position);
    const float* const p = position;
    SpawnFireVortex(runtime, p, 6.0f);
    for (int i = 0; i < 5; ++i) {
        const float at[3] = {p[0], p[1] + 1.2f * static_cast<float>(i), p[2]};
        SpawnMapleFall(runtime, at, 6.0f, 0.6 + 0.15 * i);
    }
    for (int i = 0; i < kVortexLeaves; ++i)
        vortex_leaf(runtime, p, i);
}

}  // namespace tavrin::effect
