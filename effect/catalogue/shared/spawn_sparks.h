#pragma once

// One-call spawners of sparks and puffs: a rising "ball_02" spark thrown in
// a random direction, rings of ten such sparks around a point in fixed,
// element and type colours, a spinning wind puff, and a flickering ball and
// a pulsing cross streak that travel between two points. Like the other
// spawners (spawn_billboards.h) they build, register and animate billboards
// on the caller's runtime, keep nothing and draw their random values from
// the runtime's presentation state in the order each lists.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;
class CBBAfter;
class CPrimitive;

// A spark of half size (0.8 + 0.2 u) scale thrown sideways up to 5 scale
// units and rising (7.5 + 4.5 u) / 2 + 1 scale units over its life while
// its horizontal motion slows and turns back; its hue goes to endColour,
// its alpha rises over 0.2 of the life and falls from 0.6. Null when it
// does not register.
CBillboard* SpawnBallSpark(runtime_t& runtime, std::uint32_t colour, std::uint32_t endColour,
                           std::int32_t category, double lifetime, const float position[3],
                           float scale);

// An ember: a "ball_02" billboard in category 5 of half size (0.4 + 0.2 u)
// size at a random rotation, living `lifetime` L from `startAge` (its
// initial age; negative: that late), drawn over the scene. It flies out up
// to 5 size units, is drawn back to 0.2 to 0.35 of that reach, rises
// 3.5 to 5 size units over its life, grows to 2.4 times and fades in over
// 0.2 and out from 0.6 of its life. Null when it does not register.
CBillboard* SpawnEmberSpark(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            double lifetime, float size, double startAge);

// Ten points at random angles on the circle of `radius` around the centre
// (0.6 above it for SpawnSparkleRing and SpawnSparkleRingDeepBlue, which
// put two sparks at each), each a 1 s spark of the helper's colours. The
// result of the last spark.
CBillboard* SpawnSparkleRingOrange(runtime_t& runtime, const float centre[3], float radius,
                                   float scale);
CBillboard* SpawnSparkleRing(runtime_t& runtime, const float centre[3], float radius, float scale);
CBillboard* SpawnSparkleRingBlue(runtime_t& runtime, const float centre[3], float radius,
                                 float scale);
CBillboard* SpawnSparkleRingDeepBlue(runtime_t& runtime, const float centre[3], float radius,
                                     float scale);
// In the colour of element 0..6. Mended: the element indexed a table of
// seven without a check; an element outside 0..6 makes nothing, draws
// nothing and gives null.
CBillboard* SpawnElementSparkleRing(runtime_t& runtime, const float centre[3], std::int32_t element,
                                    float radius, float scale);
// In the colour and category of the type (1..7, 12; others white).
CBillboard* SpawnTypedSparkleRing(runtime_t& runtime, const float centre[3], std::int32_t type,
                                  float radius, float scale);

// The colours of the element and typed rings; whether `element` has one.
bool ElementSparkleColour(std::int32_t element, std::uint32_t& colour);
// The colour and category of a typed ring.
void TypedSparkleColour(std::int32_t type, std::uint32_t& colour, std::int32_t& category);

// A "wind_00" puff lying along Y that grows to targetSize and spins at
// 0.5 to 1.0 radians per second either way. Null when it does not
// register.
CPrimitive* SpawnWindPuff(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          double lifetime, float size, float targetSize, std::int32_t category);

// A "ball_02" ball in category 5 travelling from start to end along
// CurveRoot2, its alpha flickering between 0 and the colour's. Null when it
// does not register.
CBillboard* SpawnFlickerBall(runtime_t& runtime, const float start[3], const float end[3],
                             std::uint32_t colour, double lifetime, float size);
// A "cross_00" streak that travels the same way leaving an after-image
// every 0.1 s (each living `lifetime`, which the caller may change), its
// alpha pulsing five times. Null when it does not register.
CBBAfter* SpawnCrossStreak(runtime_t& runtime, const float start[3], const float end[3],
                           std::uint32_t colour, double lifetime, float size);

// Thirty "ball_02" sparkles of 0.7 s in `drawLayer` on the disc of radius
// `size` around the position, rising 6 to 7.5 size (CurvePow2) while they
// grow threefold and their colour goes from the colour at 0.6 of its alpha
// to the colour; fade (0.1, 0.7); the i-th 0.01 i + `delay` seconds late.
void SpawnBallSparkle(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                      std::int32_t drawLayer, double delay);

// |sin(t × 31.415928)| in single precision: five pulses over a life.
float CurveAbsSin1800(double t);

}  // namespace tavrin::effect
