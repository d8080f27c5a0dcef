// The stage's neighbour rules (wall tiles, passage walls, passage shapes)
// on 3 x 3 pictures of a cell's surroundings, and the variant letters
// against the seed's draws.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "field/stage/stage_rules.h"

namespace stage_load_rules {

using tavrin::stratum::neighbours_t;

// A cell's surroundings as three rows of three: 'F' floor of a room, 'P'
// floor of a passage, anything else a wall; the middle is the cell itself.
neighbours_t around(const std::string& north, const std::string& middle, const std::string& south) {
    // N, NE, E, SE, S, SW, W, NW.
    const char at[8] = {north[1], north[2], middle[2], south[2],
                        south[1], south[0], middle[0], north[0]};
    neighbours_t n;
    for (std::size_t d = 0; d < 8; ++d) {
        n.floor[d] = at[d] == 'F' || at[d] == 'P';
        n.passage[d] = at[d] == 'P';
    }
    return n;
}

struct wall_case_t {
    const char* rows[3];
    std::int32_t tile;
};

TEST(StageRules, WallTilesFollowTheFloorAround) {
    const wall_case_t cases[] = {
        {{"###", "#X#", "#F#"}, 2},
        {{"#F#", "#X#", "###"}, 8},
        {{"###", "FX#", "###"}, 6},
        {{"###", "#XF", "###"}, 4},
        {{"###", "#XF", "#F#"}, 10},
        {{"###", "FX#", "#F#"}, 11},
        {{"#F#", "#XF", "###"}, 12},
        {{"#F#", "FX#", "###"}, 13},
        {{"#F#", "#X#", "#F#"}, 14},
        {{"###", "FXF", "###"}, 14},
        {{"#F#", "FXF", "###"}, 14},
        {{"#F#", "FXF", "#F#"}, 14},
        // Corners only: the first of south-east, south-west, north-east,
        // north-west.
        {{"###", "#X#", "##F"}, 1},
        {{"###", "#X#", "F##"}, 3},
        {{"##F", "#X#", "###"}, 7},
        {{"F##", "#X#", "###"}, 9},
        {{"F##", "#X#", "##F"}, 1},
        {{"###", "#X#", "###"}, 14},
        // Sides decide over corners; passages count as floor.
        {{"F#F", "#XP", "FPF"}, 10},
    };
    for (const wall_case_t& c : cases)
        EXPECT_EQ(tavrin::stratum::wall_tile(around(c.rows[0], c.rows[1], c.rows[2])), c.tile)
            << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
}

TEST(StageRules, PassageWallsFaceTheFloorAPassageRunsInto) {
    const wall_case_t cases[] = {
        // Below a one-cell passage between two rooms: west side, the
        // passage north running into a room north-west: 6.
        {{"FPF", "FXF", "F#F"}, 6},
        {{"F#F", "FXF", "FPF"}, 6},
        // Only the east side has floor: 4.
        {{"#PF", "#XF", "###"}, 4},
        // North floor, the passage east running into a room north-east: 8.
        {{"#FF", "#XP", "###"}, 8},
        // South floor, the passage east running into a room south-east: 2.
        {{"###", "#XP", "#FF"}, 2},
        // A corridor's side, and a passage turning into a passage: 14.
        {{"PPP", "#X#", "###"}, 14},
        {{"PP#", "PX#", "###"}, 14},
        {{"###", "#X#", "###"}, 14},
    };
    for (const wall_case_t& c : cases)
        EXPECT_EQ(tavrin::stratum::passage_wall_tile(around(c.rows[0], c.rows[1], c.rows[2])),
                  c.tile)
            << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
}

struct shape_case_t {
    const char* rows[3];
    std::int32_t shape;
    char letter;
};

TEST(StageRules, PassageShapesFollowTheirOpenSides) {
    const shape_case_t cases[] = {
        {{"#P#", "PX#", "#P#"}, 4, 'a'},
        {{"#P#", "#XP", "#P#"}, 4, 'b'},
        {{"###", "PXP", "#P#"}, 4, 'c'},
        {{"#P#", "PXP", "###"}, 4, 'd'},
        {{"###", "#XP", "#P#"}, 3, 'a'},
        {{"###", "PX#", "#P#"}, 3, 'b'},
        {{"#P#", "#XP", "###"}, 3, 'c'},
        {{"#P#", "PX#", "###"}, 3, 'd'},
        // Straight pieces by their ends (north then south, west then east)
        // continuing as passages: both or neither 'a', only the second 'b',
        // only the first 'c'.
        {{"#P#", "#X#", "#P#"}, 2, 'a'},
        {{"#F#", "#X#", "#F#"}, 2, 'a'},
        {{"#F#", "#X#", "#P#"}, 2, 'b'},
        {{"#P#", "#X#", "#F#"}, 2, 'c'},
        {{"###", "FXF", "###"}, 1, 'a'},
        {{"###", "PXP", "###"}, 1, 'a'},
        {{"###", "FXP", "###"}, 1, 'b'},
        {{"###", "PXF", "###"}, 1, 'c'},
        // A crossing, a dead end and a single cell.
        {{"#P#", "PXP", "#P#"}, 5, 'a'},
        {{"###", "PX#", "###"}, 5, 'a'},
        {{"###", "#X#", "###"}, 5, 'a'},
    };
    for (const shape_case_t& c : cases) {
        const tavrin::stratum::passage_shape_t shape =
            tavrin::stratum::passage_shape(around(c.rows[0], c.rows[1], c.rows[2]));
        EXPECT_EQ(shape.shape, c.shape) << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
        EXPECT_EQ(shape.letter, c.letter) << c.rows[0] << "/" << c.rows[1] << "/" << c.rows[2];
    }
}

// Seeds to try the letters on.
std::vector<RandomState128> seeds() {
    std::vector<RandomState128> all;
    RandomState128 maker{11u, 22u, 33u, 44u};
    for (int i = 0; i < 64; ++i) {
        RandomState128 s;
        for (std::uint32_t& word : s)
            word = XorShift128Next(maker);
        all.push_back(s);
    }
    return all;
}

TEST(StageVariants, FromVersionTwoHalfTheDrawsGiveTheFirstLetter) {
    std::set<char> seen;
    for (const RandomState128& seed : seeds()) {
        for (const std::int32_t variants : {2, 5}) {
            tavrin::stratum::variant_chooser_t chooser(seed, 2);
            RandomState128 reference = seed;
            const double d1 = XorShift128Next(reference);
            const double d2 = XorShift128Next(reference);
            const double u = (d1 + d2 * 4294967296.0) / 18446744073709551616.0;
            char expected = 'a';
            if (u >= 0.5)
                expected = variants == 2
                               ? 'b'
                               : static_cast<char>('a' + RandomRange({1, variants - 1}, reference));
            const char letter = chooser.choose(5, variants);
            EXPECT_EQ(letter, expected);
            EXPECT_EQ(chooser.random(), reference) << "the draws taken";
            if (variants == 5)
                seen.insert(letter);
        }
    }
    EXPECT_EQ(seen, (std::set<char>{'a', 'b', 'c', 'd', 'e'}));
}

TEST(StageVariants, OneVariantTakesNoDraw) {
    const RandomState128 seed{5u, 6u, 7u, 8u};
    for (const std::int32_t version : {0, 1, 2, 3}) {
        tavrin::stratum::variant_chooser_t chooser(seed, version);
        EXPECT_EQ(chooser.choose(14, 1), 'a');
        EXPECT_EQ(chooser.random(), seed) << "version " << version;
    }
}

TEST(StageVariants, BeforeVersionTwoTheLetterIsUniform) {
    for (const RandomState128& seed : seeds()) {
        tavrin::stratum::variant_chooser_t chooser(seed, 0);
        RandomState128 reference = seed;
        for (int i = 0; i < 4; ++i) {
            const std::int32_t pick = RandomRange({0, 3}, reference);
            EXPECT_EQ(chooser.choose(5, 4), static_cast<char>('a' + pick));
        }
        EXPECT_EQ(chooser.random(), reference);
    }
}

TEST(StageVariants, VersionOneDrawsAgainWhileTheLastLetterComesUp) {
    int kept_a = 0;
    for (const RandomState128& seed : seeds()) {
        tavrin::stratum::variant_chooser_t chooser(seed, 1);
        RandomState128 reference = seed;
        // The first cell of a number meets the last letter 'a': up to four
        // draws, the first 'b' wins.
        char expected = 'a';
        for (int draw = 0; draw < 4 && expected == 'a'; ++draw)
            expected = static_cast<char>('a' + RandomRange({0, 1}, reference));
        const char first = chooser.choose(5, 2);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(chooser.random(), reference);
        kept_a += first == 'a' ? 1 : 0;
        // The next one meets that letter; other numbers keep their own.
        char next = static_cast<char>('a' + RandomRange({0, 1}, reference));
        for (int again = 0; again < 3 && next == first; ++again)
            next = static_cast<char>('a' + RandomRange({0, 1}, reference));
        EXPECT_EQ(chooser.choose(5, 2), next);
        EXPECT_EQ(chooser.random(), reference);
    }
    EXPECT_LT(kept_a, 16) << "'a' only when four draws all give it";
}

}  // namespace stage_load_rules
