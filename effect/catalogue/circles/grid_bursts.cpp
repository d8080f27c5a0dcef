// The thunder and ice bursts of the element blasts.

#include "effect/catalogue/circles/circles.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

void SpawnThunderBlast(runtime_t& runtime, const float position[3], float power, double delay) {
    (void)position;
    (void)power;
    PlaySE(runtime, u"ef153", 100, delay);
    PlaySE(runtime, u"ef931", 100, delay);
}

void SpawnElementIceBurst(runtime_t& runtime, const float position[3], float power, double delay) {
    (void)runtime;
    (void)position;
    (void)power;
    (void)delay;
}

}  // namespace tavrin::effect
