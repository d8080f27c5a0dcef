#pragma once

// The rules of a stage build that look only at a cell's neighbours and at
// the seed: which wall tile or passage shape a cell gets, and which variant
// letter a tile takes.

#include <array>
#include <cstdint>

#include "base/math/random.h"

namespace tavrin::stratum {

// A cell's eight neighbours, by direction.
enum neighbour_t : std::uint8_t {
    kNorth,
    kNorthEast,
    kEast,
    kSouthEast,
    kSouth,
    kSouthWest,
    kWest,
    kNorthWest
};

// Of each neighbour: whether it has floor (its floor byte is not 0) and
// whether it is a passage cell (its kind is not wall and its room not above
// 0).
struct neighbours_t {
    std::array<bool, 8> floor{};
    std::array<bool, 8> passage{};
};

// The wall tile of a wall cell by its neighbours' floor: with no side (north,
// east, south, west) of floor, the outer corner of the first diagonal of
// floor in the order south-east 1, south-west 3, north-east 7, north-west 9,
// else 14; otherwise by the sides of floor: south 2, north 8, west 6, east
// 4, east and south 10, west and south 11, north and east 12, north and west
// 13, any other combination 14.
std::int32_t wall_tile(const neighbours_t& around);

// The wall tile of a wall cell beside a passage: 6, 4, 8 or 2 when the
// floor on that side (west, east, north, south) runs along a passage that
// leaves it into a side of floor which is not passage, else 14.
std::int32_t passage_wall_tile(const neighbours_t& around);

// A passage tile: its shape and orientation letter.
struct passage_shape_t {
    std::int32_t shape = 5;
    char letter = 'a';
};

// The passage tile of a passage cell by the floor of its four sides:
// junctions (4) and corners (3) by their open sides, straight pieces (2
// north-south, 1 west-east) lettered by which of their ends (first north or
// west, second south or east) continue as passages: 'b' only the second, 'c'
// only the first, 'a' both or neither; everything else 5 'a'.
passage_shape_t passage_shape(const neighbours_t& around);

// The variant letters of one build: drawn from a copy of the stage seed,
// with each tile number's last letter remembered (from 'a') for the cells
// and the border alike.
class variant_chooser_t {
public:
    variant_chooser_t(const RandomState128& seed, std::int32_t version);

    // The letter of tile `number` (0 to 14) with `variants` letters (at
    // least 1). Version 2 and later: 'a' for one variant; otherwise u of
    // two draws ((d1 + d2 2^32) / 2^64) below 0.5 gives 'a', else 'b' for two
    // variants or a uniform letter from 'b' on. Versions below 2: a uniform
    // letter; version 1 draws again, at most three more times, while it
    // equals the number's last letter.
    char choose(std::int32_t number, std::int32_t variants);

    const RandomState128& random() const { return random_; }

private:
    RandomState128 random_;
    std::int32_t version_;
    std::array<char, 15> last_;
};

}  // namespace tavrin::stratum
