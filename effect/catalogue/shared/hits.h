#pragma once

// The visible hit of an attack, built from the spawn helpers: spark bursts
// and flashes in the colours of an element (element_colours.h), blast and
// spark hits, slash hits, ring pulses, blood splashes, crosses and slash
// crosses. Like the helpers they build on the caller's runtime, keep
// nothing and draw their random values from the runtime's presentation
// state in the order each lists; a piece that does not register is
// skipped. Those that return a billboard return the last one made (null
// when none registered); callers may ignore it.
//
//   SpawnBlastHit(runtime, position, 1.0f);
//
// User-interface thread only.

#include <cstdint>

#include "device/effect_request.h"

namespace tavrin::effect {

class runtime_t;
class CBillboard;

// Sixteen "ball_03" sparks of sparkColour thrown up and out under gravity
// 20, a shine from flareColour to flareEndColour, and "sb002" for a size
// up to 3, else "sb000".
void SpawnElementSparkBurst(runtime_t& runtime, const float position[3], std::uint32_t sparkColour,
                            float size, std::uint32_t flareColour, std::uint32_t flareEndColour);
// The burst at the request's position and scale in the colours of the
// element in its first parameter.
void SpawnElementSparkBurstForRequest(runtime_t& runtime, const EffectRequest& request);

// Three "cross_01" crosses 0.1 s apart shrinking from six times the size
// to the size within 0.36 s, and "ef014" (90 %), "ef044" three times and
// "ef109b".
CBillboard* SpawnCrossBurst(runtime_t& runtime, const float position[3], float size);

// The hit builders: ball bursts, impact rings, shines and streak sparks in
// the builders' fixed colours.
void SpawnBlastHit(runtime_t& runtime, const float position[3], float size);
void SpawnBlastHitSmall(runtime_t& runtime, const float position[3], float size);
void SpawnSparkHitFlare(runtime_t& runtime, const float position[3], float size);
void SpawnSparkHit(runtime_t& runtime, const float position[3], float size);

// Slash hits: a hit flash turned by `rotation` with ball streaks (and
// streak sparks for the Sparks forms), orange, rose or blue.
void SpawnSlashHitOrange(runtime_t& runtime, const float position[3], float size, float rotation);
void SpawnSlashHitOrangeSparks(runtime_t& runtime, const float position[3], float size,
                               float rotation, double delay);
void SpawnSlashHitRose(runtime_t& runtime, const float position[3], float size, float rotation);
void SpawnSlashHitBlue(runtime_t& runtime, const float position[3], float size, float rotation);
void SpawnSlashHitBlueSparks(runtime_t& runtime, const float position[3], float size,
                             float rotation);

// Two "circle_11" rings of 1.5 size, 0.05 s apart after `delay`, the
// colour at half its alpha.
CBillboard* SpawnRingPulse(runtime_t& runtime, const float position[3], std::uint32_t colour,
                           float size, double delay);

// Twelve "blood_00" sprites thrown out around the position; the Big form
// adds one at the centre.
CBillboard* SpawnBloodSplash(runtime_t& runtime, const float position[3], float size);
CBillboard* SpawnBloodSplashBig(runtime_t& runtime, const float position[3], float size);

// Two "hit2" streaks pushed back along the rotation, the second 0.02 s
// later.
CBillboard* SpawnSlashStreakPair(runtime_t& runtime, const float position[3], float size,
                                 float rotation, float aspect, double lifetime);
// Two slash lines of three streak pairs each, crossing at the position in
// the plane facing the camera, then streaks, rings and shines 0.2 s later.
void SpawnCrossSlash(runtime_t& runtime, const float position[3], float size, float angle);

// The rotation of an element hit flash: `degrees` (plus 360 when
// negative), mirrored to 360 minus it when `angle` is negative, in
// radians.
float ElementHitFlashRotation(float degrees, float angle);
// A 0.2 s hit flash in the colours of the element in the request's second
// parameter, turned by its first parameter (degrees), of its scale,
// `delay` seconds late. The last billboard, or null.
CBillboard* SpawnElementHitFlash(runtime_t& runtime, const EffectRequest& request, double delay);
// The flash at once, and "sb024".
CBillboard* SpawnElementHitFlashSE(runtime_t& runtime, const EffectRequest& request);

// (t / 0.3)^(1/4) below 0.3 (two square roots), 1 from 0.3 on.
float CurveRoot4Early(double t);

}  // namespace tavrin::effect
