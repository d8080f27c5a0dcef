// The flame knife strike: an orange knife strike over a square of flame
// columns.

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// Spawns the whole strike in one call and staggers it by start times: the knife strike takes no
// delay, while the columns, the rotating hit and the sounds wait about 0.2 s. Each length scales
// with the size.
void SpawnFlameKnifeStrike(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnFlameKnifeStrike", position, size);
    const float* const p = position;
    const float s = size;
    SpawnKnifeStrike(runtime, p, 0.6f * s, 1.5707964f, 0xDCC85032u);
    const float c = s / 10.0f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const float at[3] = {p[0] + 5.0f * c * static_cast<float>(i), p[1] + 0.0f,
                                 p[2] + 5.0f * c * static_cast<float>(j)};
            // The start time is minus the delay, so the rows at j = -1, 0 and 1 begin after 0.18,
            // 0.20 and 0.22 s.
            SpawnFlameColumn(runtime, at, 0, 4.0f * c, 8.0f * c, 0, 0.3, -(0.02 * j + 0.2));
        }
    }
    auto* const hit = new efEffect::CRotateHit(runtime, p, 0xF0C83232u, 0.3, 1.2f * s);
    hit->time = -0.2;
    for (const char16_t* key : {u"ef060", u"ef061", u"ef073", u"ef810"})
        PlaySE(runtime, key, 100, 0.2);
}

}  // namespace tavrin::effect
