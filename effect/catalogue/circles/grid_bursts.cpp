// The thunder and ice bursts of the element blasts.

#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// A diamond grid of half-size 2 with cells 2 k apart, its bolts in colour
// and only the centre's ball.
void SpawnThunderBlast(runtime_t& runtime, const float position[3], float power, double delay) {
    const call_scope_t reported(runtime, "SpawnThunderBlast", position, power, delay);
    const float k = 0.28f * power + 0.1f;
    SpawnThunderGrid(runtime, position, 2, k, false, true, 1.0f, 2.0f * k, true, delay);
    PlaySE(runtime, u"ef153", 100, delay);
    PlaySE(runtime, u"ef931", 100, delay);
}

// Nine ice spikes with wind, spread 4 k, untilted beyond their offsets.
void SpawnElementIceBurst(runtime_t& runtime, const float position[3], float power, double delay) {
    const call_scope_t reported(runtime, "SpawnElementIceBurst", position, power, delay);
    const float k = 0.2f * power + 0.1f;
    SpawnIceSpikeBurst(runtime, position, 0.6f * k, 0.9f * k, 0.0f, 1.0f, 4.0f * k, delay);
}

}  // namespace tavrin::effect
