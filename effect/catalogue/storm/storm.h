#pragma once

// The fire storm and the pieces it is built from:
//
//   SpawnRisingSmoke   one smoke billboard that rises and stretches while
//                      it fades in and out
//
// Random values come from the runtime's presentation state in the order
// each function lists. A piece that its manager refuses is skipped.
//
//   SpawnRisingSmoke(runtime, position, 0x64C85032u, 0.4, 2.0f, 12.0f, 4.0f);
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;

// A "smoke_00" billboard in category 5 at `position` of size s' = (0.4 +
// 0.2 u) × size, rising linearly by `rise` while it grows to (2.4 s',
// 2.4 s' × stretch); its alpha rises over the first 0.2 of the lifetime
// and falls from 0.6. The billboard (callers may set its age for a
// delay), or null when it did not register.
CBillboard* SpawnRisingSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             double lifetime, float size, float rise, float stretch);

}  // namespace tavrin::effect
