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

// Falling maple leaves with a flare.
void SpawnMapleHit(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
