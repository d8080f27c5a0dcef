#pragma once

// The colours of hits by element type (1 fire, 2 water, 3 wind, 4 earth,
// 5 dark, 6 light); a type outside 1..6 takes the default row. Pure
// tables: any thread.

#include <cstdint>

namespace tavrin::effect {

// The sparks of a spark burst (ARGB).
std::uint32_t ElementSparkColour(std::int32_t type);
// Its flare and the flare's end (RGB, alpha 0).
std::uint32_t ElementShineColour(std::int32_t type);
std::uint32_t ElementShineEndColour(std::int32_t type);

// The four colours of a set, written through the pointers that are not
// null: A the flash sets, B the burst sets with a softer core, C the burst
// sets with a full one.
void ElementColourSetA(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth);
void ElementColourSetB(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth);
void ElementColourSetC(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                       std::uint32_t* third, std::uint32_t* fourth);

// The line and core colours of an element hit flash.
struct hit_flash_colours_t {
    std::uint32_t line;
    std::uint32_t core;
};
hit_flash_colours_t ElementHitFlashColours(std::int32_t type);

}  // namespace tavrin::effect
