#pragma once

// The hit bursts the factory's common hit numbers make: a slash hit (a hit
// flash turned by `angle`, radians, with ball streaks, and streak sparks
// for the burst forms) or the spark hit's flare, then impact rings in the
// hit's colour (one ring for the flashes, two for the burst forms). They
// keep nothing and play no sound; a scale of 0 still makes every piece.
//
//   SpawnOrangeHitFlash(runtime, position, 1.0f, 0.0f);
//
// User-interface thread only.

namespace tavrin::effect {

class runtime_t;

void SpawnBlueHitFlash(runtime_t& runtime, const float position[3], float scale, float angle);
void SpawnBlueHitBurstRings(runtime_t& runtime, const float position[3], float scale, float angle);
void SpawnOrangeHitFlash(runtime_t& runtime, const float position[3], float scale, float angle);
void SpawnOrangeHitBurstRings(runtime_t& runtime, const float position[3], float scale,
                              float angle);
void SpawnSparkHitRings(runtime_t& runtime, const float position[3], float scale);

}  // namespace tavrin::effect
