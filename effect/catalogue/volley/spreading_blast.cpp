// The spreading blast: orange blasts spreading over the ground in a cross.

#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

namespace {

struct blast_t {
    float x;
    float z;
    double delay;
};

// The cross of step 5: the four neighbours, the four diagonals, the four
// cells two steps out.
constexpr blast_t kBlasts[12] = {
    {5.0f, 0.0f, 0.0},  {-5.0f, 0.0f, 0.0},  {0.0f, 5.0f, 0.0},  {0.0f, -5.0f, 0.0},
    {5.0f, -5.0f, 0.1}, {-5.0f, 5.0f, 0.1},  {5.0f, 5.0f, 0.1},  {-5.0f, -5.0f, 0.1},
    {10.0f, 0.0f, 0.2}, {-10.0f, 0.0f, 0.2}, {0.0f, 10.0f, 0.2}, {0.0f, -10.0f, 0.2},
};

// 1.25 pi as a float.
constexpr float kBlastRotation = 3.926991f;

}  // namespace

void SpawnSpreadingBlast(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSpreadingBlast", position, size);
    const float s = size;
    for (const blast_t& blast : kBlasts) {
        const float at[3] = {position[0] + blast.x, position[1] + 0.0f, position[2] + blast.z};
        const double t = blast.delay;
        SpawnHitFlash(runtime, 0xDCC85032u, 1.2f, 1, t, at, 0xA0C85032u, s, kBlastRotation);
        SpawnBallStreaks(runtime, at, 0x8CC86432u, 0.15f, 1.1f * s, 8, 0.6, t);
        SpawnImpactRings(runtime, at, 0xDCC85032u, s, 1, 1.0f, t);
    }
    PlaySE(runtime, u"ef044", 100, 0.0);
    PlaySE(runtime, u"sb001", 100, 0.0);
    PlaySE(runtime, u"sb022", 100, 0.0);
    PlaySE(runtime, u"ef703", 100, 0.0);
}

}  // namespace tavrin::effect
