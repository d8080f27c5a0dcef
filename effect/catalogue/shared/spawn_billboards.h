#pragma once

// One-call spawners of short-lived drawables: flares, growing rings,
// camera-facing and ground rings, streaks, spark-ball sparks, shines, wind
// swirls and hit flashes. Each builds its billboards, primitives or
// procedural models on the caller's runtime, registers them, sets their
// textures by key and their tracks, and keeps nothing; what it made ends
// with its lifetime. Random values come from the runtime's presentation
// state, in the order each function lists.
//
//   SpawnBillboard(runtime, u"ball_02", position, 0.5, 2.0f, 0xFFC86432u, 5);
//
// A drawable that does not register (a category without a batch manager)
// ends a single-drawable helper with null (false) and is skipped by a
// helper that makes several; a texture that does not load leaves its
// drawable untextured. No messages are written.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;
class CPrimitive;
class CEffectModel;

// A quad of half size 0 growing to (size, size) along CurveRoot2 (Root4
// for the Root4 forms), at the colour's alpha until 0.7 of the lifetime,
// then fading linearly to 0. The billboards draw without the depth test,
// the primitive (upright about Y) with it.
CBillboard* SpawnBillboard(runtime_t& runtime, const char16_t* key, const float position[3],
                           double lifetime, float size, std::uint32_t colour,
                           std::int32_t category);
CBillboard* SpawnBillboardRoot4(runtime_t& runtime, const char16_t* key, const float position[3],
                                double lifetime, float size, std::uint32_t colour,
                                std::int32_t category);
CPrimitive* SpawnPrimitiveRoot4(runtime_t& runtime, const char16_t* key, const float position[3],
                                double lifetime, float size, std::uint32_t colour,
                                std::int32_t category);
// As SpawnBillboard on a depth-tested primitive in category 5: along
// `direction` (its Y axis turned onto it) when given, else upright about Y.
CPrimitive* SpawnGlowPrimitive(runtime_t& runtime, const char16_t* key, const float position[3],
                               double lifetime, float size, std::uint32_t colour,
                               const float* direction);

// An expanding ring: a 32-segment band from radius 0.5 (colour A) to 1.0
// (colour B) textured "effect06" eight times around with v spanning
// `vSpan`, scaled from 0 to (radius, 0, radius) along CurveRoot2, fading
// from 0.7 of its life. SpawnCylinderModel faces the camera and draws over
// the scene; the Fade form lies flat on the ground, depth-tested. Null when
// the band cannot be built.
CEffectModel* SpawnCylinderModel(runtime_t& runtime, const float position[3], std::uint32_t colourA,
                                 float radius, std::uint32_t colourB, float vSpan, double lifetime);
CEffectModel* SpawnCylinderModelFade(runtime_t& runtime, const float position[3],
                                     std::uint32_t colourA, float radius, std::uint32_t colourB,
                                     float vSpan, double lifetime);

// A "ball_03" streak in category 2 along `direction`, growing from 0.7 of
// (width, length) to (width, length) while it moves `distance` along the
// direction (used as passed).
CPrimitive* SpawnStreakPrimitive(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float length, float width, const float direction[3],
                                 float distance, double lifetime);

// A spark of the first quarter of "spark_ball" that grows from 0.7 of
// (width, height) and moves out along its rotated Y axis to the pivot
// (0, pivotEnd).
CBillboard* SpawnSparkBallBillboard(runtime_t& runtime, const float position[3],
                                    std::uint32_t colour, double lifetime, float height,
                                    float width, float rotation, float pivotEnd);
// The same quarter flipped, shrinking to 0.4 of (width, height) while its
// pivot comes in from (0, pivotStart) to (0, 0.4).
CBillboard* SpawnSparkBallInward(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                 float height, float width, float rotation, float pivotStart,
                                 double lifetime);

// A "circle_18" ring primitive (upright about Y) growing linearly from
// startSize to endSize. Null when it does not register.
CPrimitive* SpawnRingPrimitive(runtime_t& runtime, const float position[3], double lifetime,
                               float startSize, float endSize, std::uint32_t colour,
                               std::int32_t category, std::uint8_t depth);

// Three flares of the colour's RGB ("shine_00" at 0.6 and 1.4 size with
// alphas 0xC8 and 0x64, "ball_03" at 0.4 size with 0xF0) turning linearly
// into `endColour` over the lifetime, `delay` seconds late.
void SpawnShine(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                std::uint32_t endColour, double lifetime, double delay);

// Two shines, then `count` "circle_11" and `count` "circle_30" rings of the
// colour at half its alpha, ring i 0.05 i + delay seconds late. The last
// ring, or null.
CBillboard* SpawnImpactRings(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             float size, std::int32_t count, float flareScale, double delay);

// A "wind_00" swirl (randomly mirrored) orbiting the centre at `radius`
// from `azimuth`, half a turn per second, spinning once per second and
// growing to `endSize`. False when it does not register.
bool SpawnWindSwirl(runtime_t& runtime, float radius, float azimuth, std::int32_t category,
                    double lifetime, const float centre[3], std::uint32_t colour, float size,
                    float endSize);
// A "wind_03" whorl spinning once per second from a random angle while its
// size goes from startSize to endSize.
CBillboard* SpawnWindSpin(runtime_t& runtime, const float position[3], float startSize,
                          float endSize, std::uint32_t colour, std::int32_t category,
                          double lifetime);

// A 0.2 s hit flash: a "ball_03" line in lineColour, a core, a glow and a
// halo in coreColour stretched by `aspect`, and with `sideSparks` two
// "hit2" sparks pushed out along the rotation. The last registered
// billboard, or null.
CBillboard* SpawnHitFlash(runtime_t& runtime, std::uint32_t coreColour, float aspect,
                          std::uint8_t sideSparks, double delay, const float position[3],
                          std::uint32_t lineColour, float size, float rotation);
// A 0.2 s burst of a core, a glow and a halo. The last billboard, or null.
CBillboard* SpawnHitBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float size, double delay);

}  // namespace tavrin::effect
