// Placement and stepping tests of where a unit may stand: placement modes,
// companions that let party units pass, diagonal corners, the player's
// slide along obstacles and the meddler record.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"

namespace {

namespace logic = tavrin::battle::logic;
using area_board::board_t;
using rect_t = tavrin::h_rect_t<std::int32_t>;

// Passages only: two wall corners around (2, 1), a wall at (3, 1).
// clang-format off
const std::vector<std::string> corner_floor = {
    "#######",
    "##.#..#",
    "#.#...#",
    "#######",
};
// clang-format on

TEST(GeometryPlacement, DiagonalStepsNeedBothSideCellsOpen) {
    struct case_t {
        const char* name;
        std::int32_t x, y, facing;
        bool can;
    };
    const case_t cases[] = {
        // (1, 2) to (2, 1): sides (1, 1) and (2, 2) are both walls.
        {"between two corners", 1, 2, 1, false},
        // (3, 2) to (4, 1): side (3, 1) a wall, (4, 2) open.
        {"past a wall", 3, 2, 1, false},
        // (4, 2) to (5, 1): sides (4, 1) and (5, 2) open.
        {"open square", 4, 2, 1, true},
        // (3, 2) to (3, 1): a straight step into the wall.
        {"into a wall", 3, 2, 0, false},
        // (4, 2) to (4, 1): straight steps look at the destination only.
        {"straight", 4, 2, 0, true},
        // A facing outside 0..7 moves nothing: the unit's own cell.
        {"no facing", 4, 2, 9, true},
    };
    for (const case_t& c : cases) {
        board_t board(corner_floor);
        auto unit = board.enemy(c.x, c.y);
        EXPECT_EQ(logic::can_step(*unit, c.facing, 0), c.can) << c.name;
    }
}

TEST(GeometryPlacement, ModeOneLetsUnhuggedCompanionsBeStoodOn) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto companion = board.ally(2, 1);
    auto enemy = board.enemy(3, 2);
    EXPECT_TRUE(logic::placement_test(*player, 1, {2, 1, 3, 2}, nullptr));
    EXPECT_FALSE(logic::placement_test(*player, 1, {3, 2, 4, 3}, nullptr));
    // A companion in a hug (holding another unit) blocks.
    auto held = board.enemy(4, 3);
    auto hug = tavrin::battle::unit::begin_hug(companion, held);
    ASSERT_NE(hug, nullptr);
    EXPECT_FALSE(logic::placement_test(*player, 1, {2, 1, 3, 2}, nullptr));
    // Mode 2 looks at the floor only; walls fail in every mode.
    EXPECT_TRUE(logic::placement_test(*player, 2, {3, 2, 4, 3}, nullptr));
    EXPECT_FALSE(logic::placement_test(*player, 2, {0, 0, 1, 1}, nullptr));
}

TEST(GeometryPlacement, OnlyFlaggedUnitsLetAPasserThrough) {
    board_t board(battle_kit::two_room_floor);
    auto passer = board.enemy(1, 1, area_board::passer_id);
    auto plain_mover = board.enemy(1, 3);
    auto flagged = board.enemy(2, 1, area_board::flagged_id);
    auto plain = board.enemy(3, 1);
    struct case_t {
        const char* name;
        tavrin::battle::unit::unit_t* mover;
        rect_t rect;
        bool fits;
    };
    const case_t cases[] = {
        {"passer onto a flagged unit", passer.get(), {2, 1, 3, 2}, true},
        {"passer onto a plain unit", passer.get(), {3, 1, 4, 2}, false},
        {"plain onto a flagged unit", plain_mover.get(), {2, 1, 3, 2}, false},
        {"passer onto free floor", passer.get(), {4, 1, 5, 2}, true},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::placement_test(*c.mover, 0, c.rect, nullptr), c.fits) << c.name;
        EXPECT_EQ(logic::placement_test(*c.mover, 3, c.rect, nullptr), c.fits) << c.name;
    }
    EXPECT_TRUE(logic::fits_at(*passer, 0, {2, 1}, nullptr));
    EXPECT_FALSE(logic::fits_at(*passer, 0, {3, 1}, nullptr));
}

// A party unit walking into a companion: the companion lets it pass when it
// may move, has not seen its turn end, has not acted and ranks after the
// mover (a clear flag before a set one, then the smaller rank first).
TEST(GeometryPlacement, AHigherRankedPartyUnitPassesAnIdleLowerRankedCompanion) {
    struct case_t {
        const char* name;
        tavrin::battle::formation_entry_t mover_rank;
        tavrin::battle::formation_entry_t companion_rank;
        bool acted, turn_end_seen, unable, ranked;
        bool passes;
    };
    const case_t cases[] = {
        {"higher rank", {1, false}, {2, false}, false, false, false, true, true},
        {"lower rank", {3, false}, {2, false}, false, false, false, true, false},
        {"equal rank", {2, false}, {2, false}, false, false, false, true, false},
        {"clear flag first", {5, false}, {1, true}, false, false, false, true, true},
        {"set flag after", {1, true}, {5, false}, false, false, false, true, false},
        {"acted", {1, false}, {2, false}, true, false, false, true, false},
        {"turn end seen", {1, false}, {2, false}, false, true, false, true, false},
        {"may not move", {1, false}, {2, false}, false, false, true, true, false},
        {"no rank", {1, false}, {2, false}, false, false, false, false, false},
    };
    for (const case_t& c : cases) {
        board_t board(battle_kit::two_room_floor);
        auto mover = board.ally(1, 1);
        auto idle = board.ally(2, 1);
        tavrin::battle::system_t& system = board.system();
        system.formation[static_cast<std::int32_t>(mover->serial)] = c.mover_rank;
        if (c.ranked) {
            system.formation[static_cast<std::int32_t>(idle->serial)] = c.companion_rank;
        }
        logic::ai_of(*idle)->acted = c.acted;
        logic::ai_of(*idle)->flag_b = c.turn_end_seen;
        if (c.unable) {
            board.battle.rig.unable_to_move.insert(static_cast<std::int32_t>(idle->serial));
        }
        EXPECT_EQ(logic::placement_test(*mover, 0, {2, 1, 3, 2}, nullptr), c.passes) << c.name;
        const auto blocker = logic::find_blocking_unit(system.units, *mover, {2, 1, 3, 2});
        EXPECT_EQ(blocker == system.units.end(), c.passes) << c.name;
    }
}

TEST(GeometryPlacement, SpecialStateBlockersGoIntoTheMeddlerRecord) {
    board_t board(battle_kit::two_room_floor);
    auto mover = board.enemy(1, 1);
    auto hiding = board.enemy(2, 1);
    hiding->stealthy = true;
    logic::ai_of(*hiding)->hiding = true;
    auto hiding_flagged = board.enemy(3, 1, area_board::flagged_id);
    hiding_flagged->stealthy = true;
    logic::ai_of(*hiding_flagged)->hiding = true;

    logic::meddler_record_t keyless;
    EXPECT_FALSE(logic::placement_test(*mover, 0, {2, 1, 3, 2}, &keyless));
    ASSERT_NE(keyless.units, nullptr);
    EXPECT_EQ(keyless.units->count(-1), 1u);
    EXPECT_EQ(keyless.units->find(-1)->second, hiding);
    EXPECT_GE(keyless.units->bucket_count(), 8u);
    EXPECT_EQ(keyless.units->max_load_factor(), 1.0f);

    logic::meddler_record_t keyed;
    keyed.key = 7;
    EXPECT_FALSE(logic::placement_test(*mover, 0, {2, 1, 3, 2}, &keyed));
    EXPECT_EQ(keyed.units->count(7), 1u);
    // A flagged blocker and a plain one are not recorded.
    logic::meddler_record_t untouched;
    EXPECT_FALSE(logic::placement_test(*mover, 0, {3, 1, 4, 2}, &untouched));
    EXPECT_EQ(untouched.units, nullptr);
}

// The player at (1, 1) of the two-room floor: north (1, 0) and west (0, 1)
// are walls, east (2, 1) and south (1, 2) open. Angles: 0 north, growing
// clockwise.
TEST(GeometryPlacement, ThePlayerSlidesAlongWallsTowardsTheInputAngle) {
    struct case_t {
        const char* name;
        std::int32_t facing;
        float angle;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {"free step", 2, 1.5707964f, 2},
        // Blocked north, the input exactly on it: within one degree.
        {"on the blocked facing", 0, 0.0f, -1},
        {"within a degree", 0, 0.01f, -1},
        // Leaning east: turned by +2 to east, which is free.
        {"leaning east", 0, 0.3f, 2},
        // Leaning west: turned by -2 to west, a wall.
        {"leaning west", 0, -0.3f, -1},
        {"no angle", 0, std::nanf(""), -1},
        // North-east blocked: east free (p+), north not (p-): east.
        {"north-east", 1, 0.7853982f, 2},
        // North-west: north and west both walls.
        {"north-west", 7, 5.497787f, -1},
        {"no facing", 8, 0.0f, -1},
    };
    for (const case_t& c : cases) {
        board_t board(battle_kit::two_room_floor);
        auto player = board.player(1, 1);
        EXPECT_EQ(logic::slide_direction(*player, c.facing, c.angle), c.expected) << c.name;
    }
}

TEST(GeometryPlacement, AUnitAheadThatIsNoCompanionStopsTheSlide) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(2, 2);
    auto enemy = board.enemy(2, 1);
    EXPECT_EQ(logic::slide_direction(*player, 0, 0.3f), -1);
    enemy->side.foe = 0;
    enemy->side.ally = 0x02;
    // A companion ahead: the player may stand on it in mode 1.
    EXPECT_EQ(logic::slide_direction(*player, 0, 0.3f), 0);
}

// Spiral positions for facing 0 (a = 4, two quarter turns): n = 1 base
// {0, 1} turned to {0, -1}, the wall (1, 0); n = 2 base {-1, 0} turned to
// {1, 0}: (2, 1), open, and record 500's kind 0 asks the floor only.
TEST(GeometryPlacement, AFreeCellNearIsTheFirstOpenSpiralNeighbour) {
    board_t board(battle_kit::two_room_floor);
    auto unit = board.enemy(3, 3);
    const logic::free_cell_t free = logic::free_cell_near({1, 1}, 0, *unit);
    EXPECT_TRUE(free.found);
    EXPECT_EQ(free.cell, (tavrin::horizontal_t<std::int32_t>{2, 1}));
}

}  // namespace
