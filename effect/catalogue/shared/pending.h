#pragma once

// Stand-ins for the effects that other parts of the program call by name
// but whose bodies are not built yet. Each takes the arguments of the
// effect it stands for, in that effect's order, marks the spot with a smoke
// source (SpawnSmokeTest at its position, scale 1) and writes
// "pending: NAME" to the log once per runtime. Each effect's own change
// replaces its stand-in here with the real body.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;

// In place of constructing efEffect::CProjectile: an arrow of kind 0, 1
// or 2 flying from start over apex to end.
void NewProjectile(runtime_t& runtime, std::int32_t kind, const float start[3], const float apex[3],
                   const float end[3], float size, double flightTime);

// Thirty rising sparkles after `delay` seconds.
void SpawnBallSparkle(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                      std::int32_t drawLayer, double delay);

// Falling maple leaves with a flare.
void SpawnMapleHit(runtime_t& runtime, const float position[3], float size);

// In place of constructing efEffect::CAreaHealing at `position` with radius
// `scale`, the given height, size factor 1.0 and flash size 1.2 × scale.
void SpawnAreaHealing(runtime_t& runtime, const float position[3], float scale, float height);

// Ten white sparks on a ring of `radius`.
void SpawnSparkleRingWhite(runtime_t& runtime, const float position[3], float radius,
                           float sparkSize);

}  // namespace tavrin::effect
