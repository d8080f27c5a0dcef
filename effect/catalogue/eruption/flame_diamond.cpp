// The flame columns in diamonds, and the flame burst hit built on them.

#include <cstdint>
#include <cstdlib>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// Walks the square of cells from -(n - 1) to n - 1 and keeps those within the diamond. For n = 3
// the rows hold 1, 3, 5, 3 and 1 columns, thirteen in all; n = 1 leaves the centre alone.
void SpawnFlameColumnDiamond(runtime_t& runtime, const float position[3], std::int32_t n,
                             float scale, double delay) {
    const call_scope_t reported(runtime, "SpawnFlameColumnDiamond", position, n, scale, delay);
    if (n < 1)
        return;
    const float c = scale / 10.0f;
    const std::int32_t r = n - 1;
    for (std::int32_t j = -r; j <= r; ++j) {
        for (std::int32_t i = -r; i <= r; ++i) {
            if (std::abs(i) + std::abs(j) > r)
                continue;
            const float at[3] = {position[0] + 5.0f * c * static_cast<float>(i), position[1] + 0.0f,
                                 position[2] + 5.0f * c * static_cast<float>(j)};
            // Row 0 is the one that starts exactly `delay` late. With n = 3 and no delay the start
            // times run from 0.04 for row -2 to -0.04 for row 2, so a delay of at least 0.02 (n -
            // 1) is needed to keep the first rows from starting part way in.
            SpawnFlameColumn(runtime, at, 0, 4.0f * c, 8.0f * c, 0, 0.3, -(0.02 * j + delay));
        }
    }
}

void SpawnFlameBurstHit(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnFlameBurstHit", position, scale);
    SpawnFlameColumnDiamond(runtime, position, 3, scale, 0.0);
    // The outermost columns stand 1.0 scale from the centre, just inside this hit's size of 1.2
    // scale.
    new efEffect::CRotateHit(runtime, position, 0xC8C85032u, 0.3, 1.2f * scale);
    PlaySE(runtime, u"ef060", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
    PlaySE(runtime, u"ef073", 100, 0.0);
    PlaySE(runtime, u"ef810", 100, 0.0);
}

}  // namespace tavrin::effect
