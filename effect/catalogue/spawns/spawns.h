#pragma once

// Small fire-and-forget spawns built on the healing's light burst (CCombo)
// and the arrow's thrown debris:
//
//   SpawnComboByKind   a light burst in the colours of a kind, in update
//                      group 2
//   SpawnShikigami     the paper charm shooting up and settling, then two
//                      light bursts, rising sparkles and two sounds 0.7 s
//                      later
//   SpawnWindPillar    four ring pillars, a spark shower and six wind puffs
//
// They keep nothing; random values come from the runtime's presentation
// state in the order each lists; a piece that does not register is
// skipped.
//
//   SpawnWindPillar(runtime, position, 1.0f, 0.0f);
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;

namespace efEffect {
class CCombo;
}

// The light burst (CCombo with its sound, in layer 5) in the colours of
// `kind`: 1 red, 2 and 7 blue, 3 green, 4 yellow, 5 purple, 6 orange, any
// other grey; created in update group 2, the caller's group-2 flag given
// back afterwards.
//
// Mended: the flag was cleared afterwards, so a caller's own setting was
// lost; it is as the caller left it.
efEffect::CCombo* SpawnComboByKind(runtime_t& runtime, const float position[3], float scale,
                                   std::int32_t kind);

// The "shikigami" charm over 1 s in layer 2, shooting up to three times
// `size` above the point and settling back to `size` above it, growing to
// half the size with a blink, facing the camera about its upright axis;
// 0.7 s later a blue light burst, a white one in layer 2, blue sparkles,
// "ef082" and "ef109".
//
// Mended: at size 0 the upright axis was a zero vector normalised (NaN);
// it stays (0, 1, 0).
void SpawnShikigami(runtime_t& runtime, const float point[3], float size);

// Four ring pillars of 0.5 s (sky blue and faint white, tall and narrow
// or short and wide), twelve "ball_03" sparks thrown up, then six wind
// puffs 0.25 s after the pillars and 0.08 s apart; everything `delay`
// seconds late.
void SpawnWindPillar(runtime_t& runtime, const float point[3], float size, float delay);

}  // namespace tavrin::effect
