// The white sparkle ring.

#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Draws an angle of its own for each of the ten sparks, so they lie exactly on the circle at the
// height of the position but are not evenly spaced and may bunch together. The sparks start
// together, with no delay between them.
void SpawnSparkleRingWhite(runtime_t& runtime, const float position[3], float radius,
                           float sparkSize) {
    const call_scope_t reported(runtime, "SpawnSparkleRingWhite", position, radius, sparkSize);
    const float* const p = position;
    for (int i = 0; i < 10; ++i) {
        const float a = kTwoPi * draw_u(runtime);
        const float at[3] = {p[0] + radius * std::cos(a), p[1], p[2] + radius * std::sin(a)};
        SpawnBallSpark(runtime, 0x500000FFu, 0x00FFFFFFu, 5, 1.0, at, sparkSize);
    }
}

}  // namespace tavrin::effect
