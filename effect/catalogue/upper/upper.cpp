// The spawns that make rising pillars.

#include "effect/catalogue/upper/upper.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

namespace {

// Shared by the three single-colour spawns, which differ just in the colour they pass. The pointer
// handed back is not the caller's to delete: the registry owns the pillar, and the pointer is good
// only while the effect lives.
efEffect::CUpper* upper_in_five(runtime_t& runtime, const float position[3], float radius,
                                std::uint32_t colour) {
    return new efEffect::CUpper(runtime, position, radius, colour, 1.0f, true, 5);
}

// Three pairs of silent pillars in category 2, pair i 0.3 i s late.
void upper_triple(runtime_t& runtime, const float position[3], float radius, float heightScale,
                  std::uint32_t second) {
    for (int i = 0; i < 3; ++i) {
        // Black is created before the coloured pillar in each pair, and both get the same radius,
        // height and start time.
        for (const std::uint32_t colour : {0xC8000000u, second}) {
            // The pillars are made silent because the callers play their sounds once for the whole
            // set of six.
            auto* const pillar =
                new efEffect::CUpper(runtime, position, radius, colour, heightScale, false, 2);
            // Start times are 0, -0.3 and -0.6, so the last pair begins 0.6 s after the call.
            pillar->time = -0.3 * i;
        }
    }
}

}  // namespace

// The packed colour reads alpha 200, red 200, green 80, blue 50; the red variant lowers green to
// 50.
efEffect::CUpper* SpawnUpperOrange(runtime_t& runtime, const float position[3], float radius) {
    const call_scope_t reported(runtime, "SpawnUpperOrange", position, radius);
    return upper_in_five(runtime, position, radius, 0xC8C85032u);
}

efEffect::CUpper* SpawnUpperRed(runtime_t& runtime, const float position[3], float radius) {
    const call_scope_t reported(runtime, "SpawnUpperRed", position, radius);
    return upper_in_five(runtime, position, radius, 0xC8C83232u);
}

efEffect::CUpper* SpawnUpperWhite(runtime_t& runtime, const float position[3], float radius) {
    const call_scope_t reported(runtime, "SpawnUpperWhite", position, radius);
    return upper_in_five(runtime, position, radius, 0xC8FFFFFFu);
}

void SpawnUpperTriple(runtime_t& runtime, const float position[3], float radius) {
    const call_scope_t reported(runtime, "SpawnUpperTriple", position, radius);
    upper_triple(runtime, position, radius, 1.0f, 0xC8C85032u);
    PlaySE(runtime, u"ef026", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
}

// Differs from SpawnUpperTriple in the height scale, the second colour and two further sounds; the
// timing of the pairs is the same.
void SpawnUpperTripleLow(runtime_t& runtime, const float position[3], float radius) {
    const call_scope_t reported(runtime, "SpawnUpperTripleLow", position, radius);
    upper_triple(runtime, position, radius, 0.3f, 0xC8C83232u);
    for (const char16_t* key : {u"ef026", u"ef098", u"sb022", u"sb023"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
