#pragma once

// The effect factory: effects by number. Game data, puppets, actor auras,
// pop-up numbers and scripts name an effect by a number from 1 to 733; the
// factory makes that number's effects (each number's case, wired as its
// effects are built) and hands back the number's main effect for the
// numbers that have one. A number outside 1..733, a number without a case,
// and 106, 108 and 109 make the default mark instead: one smoke source
// (SpawnSmokeTest) at the position with the scale, and nothing comes back.
//
//   EffectRequest request;
//   request.number = 714;
//   request.scale[0] = 1.0f;
//   EffectHandle trap = SpawnEffect(runtime, request);   // the active circle
//
// Effects that come back active belong to the registry; inactive ones to
// the handle (effect_handle.h). The factory keeps no state and never changes
// the request.
//
// User-interface thread only.

#include <cstdint>

#include "device/effect_request.h"
#include "effect/factory/effect_handle.h"

namespace tavrin::effect {

class runtime_t;

EffectHandle SpawnEffect(runtime_t& runtime, const EffectRequest& request);

// The request of SpawnEffectAt: the number, position, scale and target
// (null: the target is (0, 0, 0)); every other field 0.
EffectRequest EffectRequestAt(std::int32_t number, const float position[3], const float* target,
                              float scale);

// SpawnEffect of EffectRequestAt.
EffectHandle SpawnEffectAt(runtime_t& runtime, std::int32_t number, const float position[3],
                           const float* target, float scale);
// SpawnEffectAt with scale 1 and no target.
EffectHandle SpawnEffectSimple(runtime_t& runtime, std::int32_t number, const float position[3]);

// Whether `number` runs a case of its own (false: the default mark).
bool HasEffectCase(std::int32_t number);

}  // namespace tavrin::effect
