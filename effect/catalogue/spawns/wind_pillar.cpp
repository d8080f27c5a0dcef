// The wind pillar: four ring pillars, a spark shower and six wind puffs.

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// One ring pillar of the wind pillar, in multiples of the size.
struct wind_ring_t {
    std::uint32_t colour;
    float radius;
    float height;
    // Handed to SpawnRingPillar as it stands, while radius and height are multiplied by the size
    // first: at size 2 the first ring gets 1.6, 16 and 1.0.
    float topRadius;
    std::int32_t layer;
};

constexpr wind_ring_t kWindRings[] = {
    {0xFF5AC8FFu, 0.8f, 8.0f, 1.0f, 2},
    {0xFF5AC8FFu, 1.0f, 4.0f, 2.0f, 2},
    {0x40FFFFFFu, 0.8f, 8.0f, 1.0f, 5},
    {0x40FFFFFFu, 1.0f, 4.0f, 2.0f, 5},
};

}  // namespace

void SpawnWindPillar(runtime_t& runtime, const float point[3], float size, float delay) {
    const call_scope_t reported(runtime, "SpawnWindPillar", point, size, delay);
    const auto late = static_cast<double>(delay);
    for (const wind_ring_t& ring : kWindRings)
        SpawnRingPillar(runtime, point, ring.colour, ring.radius * size, ring.height * size,
                        ring.topRadius, ring.layer, 0.5, late);
    SpawnThrownDebris(runtime, u"ball_03", point, 1.2f * size, 8.0f * size, 0.2f * size,
                      0x6487CDEBu, 5, 12, false, late);
    // The lift is a fixed 0.1 whatever the size.
    const float raised[3] = {point[0], point[1] + 0.1f, point[2]};
    for (int i = 0; i < 6; ++i) {
        // One draw for each puff, taken before the spawn, so a puff that is skipped still uses its
        // random value.
        const float m = (0.8f + 0.4f * draw_u(runtime)) * size;
        // The pillars and debris take the delay as an argument, but a puff carries it in its start
        // time: with no delay the first waits 0.25 s and the last 0.25 + 0.08 * 5 = 0.65 s.
        if (CPrimitive* const puff =
                SpawnWindPuff(runtime, raised, i % 2 != 0 ? 0xA087CDEBu : 0xA0FFFFFFu, 0.6,
                              0.5f * m, 2.0f * m, 5))
            puff->time = -(0.25 + 0.08 * i + late);
    }
}

}  // namespace tavrin::effect
