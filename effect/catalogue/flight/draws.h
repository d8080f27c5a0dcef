#pragma once

// The draws and pieces the flights share: ranges over the presentation
// generator, random directions, bolt segment counts and the quads laid in
// world space. Inside effect/catalogue/flight only.

#include <cstdint>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"

namespace tavrin::effect {

class runtime_t;
class CLightningVolt;

namespace flight {

// The shared draws under the names the flights use.
using spawn::random_direction;
using spawn::rnd;
using spawn::unit;
// -1 when the low bit of one raw generator step is set, else +1.
float random_sign(runtime_t& runtime);
// 4 + (one RandomRange draw over [0, 2147483647]) mod 4.
std::int32_t segment_count(runtime_t& runtime);

// The unit vector of v (D3DXVec3Normalize); a zero vector stays zero.
void normalise_or_zero(const float v[3], float out[3]);

// A world quad with its orientation and the two orientation flags;
// registered with its texture, or null.
CPrimitive* world_quad(runtime_t& runtime, const char16_t* key, const BillboardParam& param,
                       std::int32_t category, double lifetime, const float axis[3],
                       std::uint8_t mode, std::uint8_t faceCamera);

// A registered bolt from `start` through `bend` to `end` with pointed ends,
// textured "thunder_04" when `thunderTexture` is set (else its own); null
// when it did not register (it is deleted then).
CLightningVolt* pointed_volt(runtime_t& runtime, const float start[3], const float bend[3],
                             const float end[3], float width, float segmentLength,
                             std::int32_t segments, double lifetime, bool thunderTexture);

}  // namespace flight
}  // namespace tavrin::effect
