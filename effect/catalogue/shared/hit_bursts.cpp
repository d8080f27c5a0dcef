// The blue, orange and spark hit bursts with their impact rings.

#include "effect/catalogue/shared/hit_bursts.h"

#include <cstdint>

#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/runtime/call_record.h"

namespace tavrin::effect {

namespace {

// The blue and orange values equal the first flash colour of the matching slash hits, so the rings
// blend with the flash; recolouring one side means changing the other too. The spark value has no
// such twin in SpawnSparkHitFlare.
constexpr std::uint32_t kBlueHit = 0xC85A5AE6u;
constexpr std::uint32_t kOrangeHit = 0xDCC85032u;
constexpr std::uint32_t kSparkHit = 0xF0C85032u;

// Rings start at once and take no delay, so the hit they accompany must start at once as well.
void hit_rings(runtime_t& runtime, const float position[3], std::uint32_t colour, float scale,
               std::int32_t count) {
    SpawnImpactRings(runtime, position, colour, scale, count, 1.0f, 0.0);
}

}  // namespace

void SpawnBlueHitFlash(runtime_t& runtime, const float position[3], float scale, float angle) {
    const call_scope_t reported(runtime, "SpawnBlueHitFlash", position, scale, angle);
    SpawnSlashHitBlue(runtime, position, scale, angle);
    hit_rings(runtime, position, kBlueHit, scale, 1);
}

// The Sparks form brings more and larger ball streaks along with the sparks, so this differs from
// SpawnBlueHitFlash by more than the second ring.
void SpawnBlueHitBurstRings(runtime_t& runtime, const float position[3], float scale, float angle) {
    const call_scope_t reported(runtime, "SpawnBlueHitBurstRings", position, scale, angle);
    SpawnSlashHitBlueSparks(runtime, position, scale, angle);
    hit_rings(runtime, position, kBlueHit, scale, 2);
}

void SpawnOrangeHitFlash(runtime_t& runtime, const float position[3], float scale, float angle) {
    const call_scope_t reported(runtime, "SpawnOrangeHitFlash", position, scale, angle);
    SpawnSlashHitOrange(runtime, position, scale, angle);
    hit_rings(runtime, position, kOrangeHit, scale, 1);
}

// The explicit 0.0 delay keeps the slash pieces in step with the rings.
void SpawnOrangeHitBurstRings(runtime_t& runtime, const float position[3], float scale,
                              float angle) {
    const call_scope_t reported(runtime, "SpawnOrangeHitBurstRings", position, scale, angle);
    SpawnSlashHitOrangeSparks(runtime, position, scale, angle, 0.0);
    hit_rings(runtime, position, kOrangeHit, scale, 2);
}

// Takes no angle, since neither the flare nor the rings can be turned. It uses the flare form,
// without the extra streak sparks of SpawnSparkHit.
void SpawnSparkHitRings(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnSparkHitRings", position, scale);
    SpawnSparkHitFlare(runtime, position, scale);
    hit_rings(runtime, position, kSparkHit, scale, 1);
}

}  // namespace tavrin::effect
