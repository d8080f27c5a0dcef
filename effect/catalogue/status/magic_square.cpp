// The magic square: a spinning ring under a point, repeated.

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/status/status.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

constexpr double kSquarePeriod = 0.1;
// A ring lives for five periods, so about five of them overlap once the square is running.
constexpr double kRingLife = 0.5;

}  // namespace

CMagicSquare::CMagicSquare(runtime_t& runtime, const float position[3], float size,
                           std::uint32_t colour, float spin, double lifetime)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour),
      spin(spin) {
    const call_scope_t reported(runtime, this, "CMagicSquare", position, size, colour, spin,
                                lifetime);
}

void CMagicSquare::SetPosition(const float value[3]) {
    for (int i = 0; i < 3; ++i)
        position[i] = value[i];
}

void CMagicSquare::SetParam3(std::uint32_t value) {
    endAtLife = value == 0 ? 1 : 0;
}

bool CMagicSquare::Update(double dt) {
    // This comes before the emission, so the update that ends the square makes no further ring.
    // Rings made earlier run out their own lives.
    if (endAtLife != 0 && time >= lifetime)
        return false;
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kSquarePeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        const float point[3] = {position[0], position[1] + 0.3f, position[2]};
        // The start angle follows the square's own time, so successive rings carry the spin on.
        // Rings made in the same update share one angle, since the time stands still inside the
        // loop.
        const auto rotation = static_cast<float>(time * spin);
        CPrimitive* const ring = register_with(
            u"s_ring0", new CPrimitive(rt, record(point, size, size, colour, rotation), 5, 0,
                                       kUpAxis, kRingLife));
        if (ring == nullptr)
            continue;
        ring->face_camera = 0;
        // The end angle is absolute. With a spin of 1 a ring made at 2 s turns from 2.0 to 2.2
        // over its 0.5 s, which is slower than the start angle advances.
        set_track<1>(ring->rotation_track, TrackLerpScalar, curve_t(CurveLinear),
                     {rotation + 0.2f * spin});
        set_envelope(ring->alpha_track, 0.1f, 0.7f);
        ring->depth_test = 1;
    }
    // The test at the top is the one way to end, so with endAtLife at 0 the square goes on past
    // its lifetime.
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
