// The elemental explosion with its coloured glows.

#include <cstdint>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// The alpha is 0x64, or 100, in every case, and an unlisted element falls back to green as in
// ByakoColours.
std::uint32_t ElementGlowColour(std::int32_t element) {
    switch (element) {
        case 1:
            return 0x64C86432u;
        case 4:
            return 0x64969632u;
        case 5:
            return 0x64C86496u;
        case 7:
            return 0x646464C8u;
        default:
            return 0x6464FA14u;
    }
}

// The pieces are created at once and held back through negative times, so the delay must be
// applied to each one. For a delay of 0.5 the coloured glows start at -0.5 and -0.58, the white
// glow and the explosion at -0.5.
void SpawnElementExplosion(runtime_t& runtime, const float position[3], std::int32_t element,
                           float size, double delay) {
    const call_scope_t reported(runtime, "SpawnElementExplosion", position, element, size, delay);
    const float s = size;
    const std::uint32_t glow = ElementGlowColour(element);
    for (int i = 0; i < 2; ++i) {
        if (CPrimitive* const made =
                SpawnGlowPrimitive(runtime, u"circle_11", position, 0.4, 3.0f * s, glow, nullptr))
            made->time = -(delay + 0.08 * i);
    }
    if (CPrimitive* const made = SpawnGlowPrimitive(runtime, u"circle_04", position, 0.4, 6.0f * s,
                                                    0x64FFFFFFu, nullptr))
        made->time = -delay;
    // Gets the element itself rather than the glow colour, so an unlisted value reaches it
    // unchanged.
    auto* const explosion = new efEffect::CExplosion(runtime, position, s, true, 1.0f, element);
    explosion->time = -delay;
}

}  // namespace tavrin::effect
