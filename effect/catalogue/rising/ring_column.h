#pragma once

// Ring columns: a rising column of light. Ten flat textured rings stack up
// a vertical column one after another, each turning slowly, while blue
// sparks rise and stretch around it. Two functions build the pieces, two
// compose them; nothing is kept, every piece is a world-space primitive or
// billboard in draw layer 5 that ends with its lifetime. Random values come
// from the runtime's presentation state, in the order each function lists.
// A piece that does not register is skipped.
//
//   SpawnRingColumnBurst(runtime, position, 1.0f);   // one column, 20 sparks
//
// User-interface thread only.

namespace tavrin::effect {

class runtime_t;

// The height of every column, whatever its size.
inline constexpr float kRingColumnHeight = 9.0f;

// Ten flat rings of `texture`, size (size, size), ring i at height
// i / 10 × height above the position, turned by 0.06 i and turning a
// further 0.4 over its 1.4 s, colour 0x502828C8 rising over the first
// 10 % of the life and falling from 70 %, depth-tested, starting 0.06 i s
// late.
void SpawnRingColumn(runtime_t& runtime, const float position[3], const char16_t* texture,
                     float size, float height);

// One "ball_02" spark `delay` seconds late, living 0.8 + 0.4 U s (U a
// RandomUnit draw): at a random angle b (u × 2π) and distance √u × k ×
// radius (k = 1 + 0.200000048 u, drawn before the root's u), one fifth of
// the height up; it grows from nothing to (width, 4 width) and rises a
// further (0.8 + 0.8 u) × height, colour 0x646464C8 rising over 10 % and
// falling from 80 %, depth-tested.
void SpawnColumnSpark(runtime_t& runtime, const float position[3], float radius, float height,
                      float width, double delay);

// One "s_ring0" column of `size`, two sparks (size / 6 wide within `size`)
// every 0.05 s for ten steps, and "ef805", "ef071", "ef108".
void SpawnRingColumnBurst(runtime_t& runtime, const float position[3], float size);

// Five "s_ring0" columns of 0.4 size on a circle of 0.6 size around the
// position (the j-th at angle 2π j / 5 from +z toward +x), a "circle_04"
// column of `size` in the middle, three sparks every 0.05 s for ten steps,
// and "ef805", "ef071", "ef108", "ef107".
void SpawnRingColumnCluster(runtime_t& runtime, const float position[3], float size);

}  // namespace tavrin::effect
