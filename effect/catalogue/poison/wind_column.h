#pragma once

// A column of wind wisps: flat orange "wind_00" quads stacked over a
// height, each circling the column's axis four times a second of its life,
// spinning, growing and fading. Random values come from the runtime's
// presentation state in the order each function lists.
//
//   SpawnWindColumn(runtime, position, 2.0f, 2.0f * 1.1f + 3.3f, 0.0);
//
// User-interface thread only.

namespace tavrin::effect {

class runtime_t;

// One wisp at `position` (the centre of its circle) of `radius`, from
// `startAngle`, growing from startSize to endSize (CurvePow2) over
// `lifetime`, `delay` seconds late, its texture mirrored in u and v by two
// raw generator steps. Invisible until its first update. False (after its
// draws) when it was refused.
bool SpawnWindWisp(runtime_t& runtime, const float position[3], float startSize, float endSize,
                   float radius, float startAngle, double lifetime, double delay);

// Sixty pairs of wisps over `height` (the pair of index i at f H and (1 -
// f) H up, f = i / 60), their size growing with f and their radius widest
// halfway up; "ef073", "ef810" and "ef098" after the delay.
void SpawnWindColumn(runtime_t& runtime, const float position[3], float scale, float height,
                     double delay);

}  // namespace tavrin::effect
