// The neighbour rules of the stage's wall and passage tiles, and the
// variant letters.

#include "field/stage/stage_rules.h"

#include <utility>

#include "base/math/random_range.h"

namespace tavrin::stratum {

namespace {

// Whether floor runs from the side `side` into the diagonal `diagonal`
// through a passage that stops there: both have floor, the side is a
// passage and the diagonal is not.
bool passage_ends(const neighbours_t& a, neighbour_t side, neighbour_t diagonal) {
    // Example: south is a passage with floor and south-west is floor inside a room, so the passage
    // opens into the room at that diagonal.
    return a.floor[side] && a.floor[diagonal] && a.passage[side] && !a.passage[diagonal];
}

// The letter of a straight piece by whether its first and second ends
// continue as passages.
char straight_letter(bool first, bool second) {
    if (second && !first)
        return 'b';
    if (first && !second)
        return 'c';
    return 'a';
}

}  // namespace

// Only floor flags matter here. Diagonals are consulted only when no side has floor, so a wall
// with floor to the south and south-east is still tile 2.
std::int32_t wall_tile(const neighbours_t& a) {
    const bool n = a.floor[kNorth];
    const bool e = a.floor[kEast];
    const bool s = a.floor[kSouth];
    const bool w = a.floor[kWest];
    if (!n && !e && !s && !w) {
        // The first match wins: floor at both south-east and north-west gives 1.
        if (a.floor[kSouthEast])
            return 1;
        if (a.floor[kSouthWest])
            return 3;
        if (a.floor[kNorthEast])
            return 7;
        if (a.floor[kNorthWest])
            return 9;
        return 14;
    }
    // One bit per side, north 8, east 4, south 2, west 1. Floor to the east and south gives 6, the
    // case 4 | 2, hence tile 10.
    const int sides = (n ? 8 : 0) | (e ? 4 : 0) | (s ? 2 : 0) | (w ? 1 : 0);
    switch (sides) {
        case 2:
            return 2;
        case 8:
            return 8;
        case 1:
            return 6;
        case 4:
            return 4;
        case 4 | 2:
            return 10;
        case 1 | 2:
            return 11;
        case 8 | 4:
            return 12;
        case 8 | 1:
            return 13;
        // Opposite sides, three sides or all four have no wall shape of their own and take the
        // filler.
        default:
            return 14;
    }
}

// Keeps a wall straight where a passage enters a room. With floor west, south and south-west, the
// south being passage and the south-west room, this gives 6, while wall_tile would see west and
// south and give the inner corner 11.
std::int32_t passage_wall_tile(const neighbours_t& a) {
    // The tests run west, east, north, south and the first match decides, so their order matters
    // when several sides qualify.
    if (a.floor[kWest] &&
        (passage_ends(a, kSouth, kSouthWest) || passage_ends(a, kNorth, kNorthWest)))
        return 6;
    if (a.floor[kEast] &&
        (passage_ends(a, kSouth, kSouthEast) || passage_ends(a, kNorth, kNorthEast)))
        return 4;
    if (a.floor[kNorth] &&
        (passage_ends(a, kEast, kNorthEast) || passage_ends(a, kWest, kNorthWest)))
        return 8;
    if (a.floor[kSouth] &&
        (passage_ends(a, kEast, kSouthEast) || passage_ends(a, kWest, kSouthWest)))
        return 2;
    return 14;
}

passage_shape_t passage_shape(const neighbours_t& a) {
    const bool n = a.floor[kNorth];
    const bool e = a.floor[kEast];
    const bool s = a.floor[kSouth];
    const bool w = a.floor[kWest];
    // The same bits as in wall_tile, but here they mark the open sides of the passage: north,
    // south and west give 11, junction 4 'a'.
    const int sides = (n ? 8 : 0) | (e ? 4 : 0) | (s ? 2 : 0) | (w ? 1 : 0);
    switch (sides) {
        case 8 | 2 | 1:
            return {4, 'a'};
        case 8 | 4 | 2:
            return {4, 'b'};
        case 4 | 2 | 1:
            return {4, 'c'};
        case 8 | 4 | 1:
            return {4, 'd'};
        case 4 | 2:
            return {3, 'a'};
        case 2 | 1:
            return {3, 'b'};
        case 8 | 4:
            return {3, 'c'};
        case 8 | 1:
            return {3, 'd'};
        case 8 | 2:
            // North is the first end. If it continues as passage while the south opens into a
            // room, the letter is 'c'.
            return {2, straight_letter(a.passage[kNorth], a.passage[kSouth])};
        case 4 | 1:
            return {1, straight_letter(a.passage[kWest], a.passage[kEast])};
        default:
            return {5, 'a'};
    }
}

variant_chooser_t::variant_chooser_t(const RandomState128& seed, std::int32_t version)
    : random_(seed), version_(version) {
    // Every slot starts at 'a', so under version 1 even the first draw for a number is repeated
    // when it gives 'a'.
    last_.fill('a');
}

char variant_chooser_t::choose(std::int32_t number, std::int32_t variants) {
    // A number outside the table shares the last slot; a negative one becomes a huge unsigned
    // value and lands there too.
    const auto slot = static_cast<std::size_t>(number) < last_.size()
                          ? static_cast<std::size_t>(number)
                          : last_.size() - 1;
    char letter = 'a';
    if (version_ >= 2) {
        // A single variant draws nothing, so such tiles leave the sequence unmoved for the tiles
        // after them.
        if (variants > 1) {
            const double u = RandomUniformReal({0.0, 1.0}, random_);
            if (u >= 0.5) {
                if (variants == 2) {
                    letter = 'b';
                } else {
                    // With three variants the range is 1 to 2, so 'a' keeps half of the chance and
                    // 'b' and 'c' share the rest.
                    const std::int32_t pick = RandomRange({1, variants - 1}, random_);
                    letter = static_cast<char>('a' + pick);
                }
            }
        }
    } else {
        const std::int32_t pick = RandomRange({0, variants - 1}, random_);
        letter = static_cast<char>('a' + pick);
        // With one variant a redraw could never differ, so it is skipped.
        if (version_ == 1 && variants >= 2) {
            // The limit ends the loop even if the same letter keeps coming, so a repeat remains
            // possible.
            for (int again = 0; again < 3 && letter == last_[slot]; ++again) {
                const std::int32_t redraw = RandomRange({0, variants - 1}, random_);
                letter = static_cast<char>('a' + redraw);
            }
        }
    }
    last_[slot] = letter;
    return letter;
}

}  // namespace tavrin::stratum
