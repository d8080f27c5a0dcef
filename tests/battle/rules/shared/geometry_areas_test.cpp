// Skill areas: a range row's offsets per facing, translated to the user's
// footprint and filtered by the floor rules of its option bits, on small
// ASCII floors. Every expected list is worked out by hand in the comments.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/kit/state/range_rows.h"
#include "battle/rules/range/range_offsets.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/skill_reach.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "gamedata/gamedata_test_util.h"
#include "support/committed_fixture.h"
#include "support/source_tree.h"
#include "tlib/info_tables.h"

namespace {

namespace logic = tavrin::battle::logic;
using area_board::board_t;
using logic::offset_list_t;

std::string area_text(const offset_list_t& cells) {
    std::string out;
    for (const logic::offset_t& c : cells) {
        out += "{" + std::to_string(c.x) + "," + std::to_string(c.y) + "}";
    }
    return out;
}

struct turned_case_t {
    const char* name;
    std::int32_t size;
    std::int32_t facing;
    offset_list_t expected;
};

// The north shape {0, -1}, {0, -2} turned clockwise by facing / 2 quarter
// turns: q = 1 maps {x, y} to {-y, x}, q = 2 to {-x, -y}, q = 3 to {y, -x};
// a footprint of size s then shifts by {s - 1, 0}, {s - 1, s - 1} or
// {0, s - 1}. Results in row order.
TEST(GeometryAreaOffsets, TheNorthShapeTurnsOntoEveryEvenFacing) {
    const turned_case_t cases[] = {
        {"north", 1, 0, {{0, -2}, {0, -1}}},
        // {0, -1} -> {1, 0}, {0, -2} -> {2, 0}.
        {"east", 1, 2, {{1, 0}, {2, 0}}},
        // {0, -1} -> {0, 1}, {0, -2} -> {0, 2}.
        {"south", 1, 4, {{0, 1}, {0, 2}}},
        // {0, -1} -> {-1, 0}, {0, -2} -> {-2, 0}.
        {"west", 1, 6, {{-2, 0}, {-1, 0}}},
        // Size 2 east: {1, 0} and {2, 0} shifted by {1, 0}.
        {"size 2 east", 2, 2, {{2, 0}, {3, 0}}},
        // Size 2 south: {0, 1}, {0, 2} shifted by {1, 1}.
        {"size 2 south", 2, 4, {{1, 2}, {1, 3}}},
    };
    for (const turned_case_t& c : cases) {
        board_t board({"###", "#1#", "###"});
        logic::rangeinf_t& row = board.directional_row(7, c.size, 0, {{0, -1}, {0, -2}}, {{1, -1}});
        EXPECT_EQ(area_text(logic::sorted_area_offsets(&row, 0, c.facing)), area_text(c.expected))
            << c.name;
    }
}

// With option bit 17 the odd facings mirror the north-east shape: facing 3
// mirrors y, 7 mirrors x, 5 both ((s - 1) - v); without it facing 3 is a
// quarter turn. North-east shape {1, -1}, {2, -1}, size 1.
TEST(GeometryAreaOffsets, OptionBit17MirrorsTheOddFacings) {
    struct case_t {
        std::uint32_t option;
        std::int32_t facing;
        offset_list_t expected;
    };
    const case_t cases[] = {
        // y -> -y: {1, 1}, {2, 1}.
        {0x20000, 3, {{1, 1}, {2, 1}}},
        // South-west, both axes: {-1, 1}, {-2, 1}; row order puts -2 first.
        {0x20000, 5, {{-2, 1}, {-1, 1}}},
        // x -> -x: {-1, -1}, {-2, -1}.
        {0x20000, 7, {{-2, -1}, {-1, -1}}},
        // Turned once: {1, -1} -> {1, 1}, {2, -1} -> {1, 2}.
        {0, 3, {{1, 1}, {1, 2}}},
        // Turned three times: {1, -1} -> {-1, -1}, {2, -1} -> {-1, -2}.
        {0, 7, {{-1, -2}, {-1, -1}}},
    };
    for (const case_t& c : cases) {
        board_t board({"###", "#1#", "###"});
        logic::rangeinf_t& row =
            board.directional_row(7, 1, c.option, {{0, -1}}, {{1, -1}, {2, -1}});
        EXPECT_EQ(area_text(logic::sorted_area_offsets(&row, 0, c.facing)), area_text(c.expected))
            << "option " << c.option << " facing " << c.facing;
    }
}

// Facing 8 names no list of a row given per direction; a plain row has one
// shape for every facing, 8 included.
TEST(GeometryAreaOffsets, FacingEightOnARowPerDirectionGivesNothing) {
    board_t board({"###", "#1#", "###"});
    logic::rangeinf_t& turned = board.directional_row(7, 1, 0, {{0, -1}}, {{1, -1}});
    // The union cache is filled first, so the plain lists hold offsets.
    EXPECT_FALSE(logic::all_direction_offsets(&turned, 0).empty());
    offset_list_t out;
    logic::area_offsets(out, &turned, 0, 8);
    logic::area_offsets(out, &turned, 1, 8);
    EXPECT_TRUE(out.empty());
    logic::rangeinf_t& plain = board.plain_row(8, 1, 0, {{0, -1}});
    logic::area_offsets(out, &plain, 0, 8);
    EXPECT_EQ(area_text(out), "{0,-1}");
}

TEST(GeometryAreaOffsets, OffsetsForAnIdComeFromTheSizeOneRow) {
    board_t board({"###", "#1#", "###"});
    board.directional_row(7, 1, 0, {{0, -1}, {0, -2}}, {{1, -1}});
    board.directional_row(7, 2, 0, {{5, 5}}, {{5, 5}});
    EXPECT_EQ(area_text(logic::range_offsets_for_id(board.globals(), 7, 0, 2)), "{1,0}{2,0}");
    EXPECT_TRUE(logic::range_offsets_for_id(board.globals(), 99, 0, 2).empty());
}

// A sealed pocket: the user at (1, 1), the walled cell A = (3, 1) and the
// open column x = 6 below B = (6, 1).
// clang-format off
const std::vector<std::string> pocket_floor = {
    "########",
    "#1#.##.#",
    "######.#",
    "######.#",
    "########",
};
// clang-format on

// Spreading (bit 11) walks the cells nearest first. A = (3, 1) (squared
// distance 4) has no open neighbour at all, so it is not supported and the
// list is cut there; B = (6, 1) (distance 25) would be supported (its
// neighbour (6, 2) is open and so is (6, 3) beyond it) but goes with the
// cut. Without A in the shape, B stays.
TEST(GeometryAreaRules, SpreadingCutsAtTheFirstUnsupportedCell) {
    board_t board(pocket_floor);
    auto user = board.player(1, 1);
    logic::rangeinf_t& both = board.plain_row(20, 1, logic::area_option::spread, {{2, 0}, {5, 0}});
    EXPECT_EQ(area_text(logic::apply_area_rules({{2, 0}, {5, 0}}, &both, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "");
    logic::rangeinf_t& far = board.plain_row(21, 1, logic::area_option::spread, {{5, 0}});
    EXPECT_EQ(area_text(logic::apply_area_rules({{5, 0}}, &far, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "{6,1}");
}

// Own room (bit 10) with open floor (bit 9) on the two-room floor (room 0
// x 1..4, corridor x 5..8 on row 1, room 1 x 9..12).
TEST(GeometryAreaRules, OwnRoomKeepsTheRoomOrTheCellsJoinedInACorridor) {
    board_t board(battle_kit::two_room_floor);
    const std::uint32_t option = logic::area_option::open_floor | logic::area_option::own_room;
    logic::rangeinf_t& row = board.plain_row(30, 1, option, {});
    // In the room at (3, 1): cells (1, 1), (2, 1), (4, 1), (5, 1), (6, 1) are
    // all open; (5, 1) and (6, 1) are corridor cells and go.
    auto in_room = board.player(3, 1);
    const offset_list_t line{{-2, 0}, {-1, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(area_text(logic::apply_area_rules(line, &row, board.system(), in_room.get(),
                                                in_room->footprint, false, 1)),
              "{1,1}{2,1}{4,1}");
    // In the corridor at (6, 1): cells (4, 1), (8, 1), (7, 1), (9, 1). The
    // flood from (6, 1) takes (7, 1), then (8, 1), then (9, 1); (4, 1) has
    // no taken neighbour ((5, 1) is not in the area) and goes. Row order.
    auto in_corridor = board.enemy(6, 1);
    const offset_list_t gap{{-2, 0}, {2, 0}, {1, 0}, {3, 0}};
    EXPECT_EQ(area_text(logic::apply_area_rules(gap, &row, board.system(), in_corridor.get(),
                                                in_corridor->footprint, false, 1)),
              "{7,1}{8,1}{9,1}");
}

// Walls next to the user (bit 15) survive the open-floor filter (bit 9).
// The user at (1, 1) of the two-room floor; offsets {-1, -1}, {0, -1},
// {1, -1}, {-1, 0}, {1, 0} give (0, 0), (1, 0), (2, 0), (0, 1) (walls, all
// within distance 1) and (2, 1) (open). Open filter: (2, 1); walls
// appended, row order (0,0) (1,0) (2,0) (0,1) (2,1), then centre order
// around (1, 1) keeping ties in that order: distance 1 for (1,0), (0,1),
// (2,1), distance 2 for (0,0), (2,0).
TEST(GeometryAreaRules, WallsBesideTheUserStayAfterTheOpenFloorFilter) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.player(1, 1);
    const offset_list_t ring{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}};
    logic::rangeinf_t& with_walls =
        board.plain_row(40, 1, logic::area_option::open_floor | logic::area_option::walls, {});
    EXPECT_EQ(area_text(logic::apply_area_rules(ring, &with_walls, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "{1,0}{0,1}{2,1}{0,0}{2,0}");
    logic::rangeinf_t& open_only = board.plain_row(41, 1, logic::area_option::open_floor, {});
    EXPECT_EQ(area_text(logic::apply_area_rules(ring, &open_only, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "{2,1}");
}

// Joined (bit 8) with open floor: a flood from the footprint through the
// area. The user at (1, 1); cells (2, 1), (4, 1), (3, 1), (4, 3) in that
// order, all open: pass 1 takes (2, 1) (beside the user), skips (4, 1),
// takes (3, 1), skips (4, 3); pass 2 takes (4, 1); pass 3 takes nothing, so
// (4, 3), joined to nothing taken, goes. Row order afterwards.
TEST(GeometryAreaRules, JoinedCellsFloodFromTheFootprint) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.player(1, 1);
    logic::rangeinf_t& row =
        board.plain_row(50, 1, logic::area_option::open_floor | logic::area_option::joined, {});
    EXPECT_EQ(
        area_text(logic::apply_area_rules({{1, 0}, {3, 0}, {2, 0}, {3, 2}}, &row, board.system(),
                                          user.get(), user->footprint, false, 1)),
        "{2,1}{3,1}{4,1}");
}

// No row, or a row without bits 9 and 11: the translated offsets as they
// came. Offsets that leave the 32-bit range when translated are dropped
// rather than wrapped onto the floor.
TEST(GeometryAreaRules, WithoutFloorRulesTheOffsetsAreTranslated) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.enemy(3, 2);
    const std::int32_t unset = logic::unset_coordinate;
    const offset_list_t offsets{{1, 0}, {unset, 0}, {0, -1}, {0x7FFFFFFF, 0}};
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, nullptr, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "{4,2}{" + std::to_string(std::int64_t{unset} + 3) + ",2}{3,1}");
}

// A plain row whose offsets all lie off the eight lines has no in-line
// offsets: its in-line list is the no-cell marker {-32768, -32768}, a plain
// offset that lands far off the floor (no unset value read as a number),
// and the open-floor filter drops it; over all facings it counts as empty.
TEST(GeometryAreaRules, APlainRowWithNoInLineOffsetsGivesTheFarMarkerCell) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.enemy(3, 2);
    logic::rangeinf_t& bare = board.plain_row(22, 1, 0, {{1, 2}, {2, 1}});
    const offset_list_t in_line = logic::sorted_area_offsets(&bare, 1, 0);
    EXPECT_EQ(in_line, (offset_list_t{{-32768, -32768}}));
    EXPECT_EQ(area_text(logic::apply_area_rules(in_line, &bare, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "{-32765,-32766}");
    EXPECT_EQ(
        area_text(logic::apply_area_rules(logic::sorted_area_offsets(&bare, 0, 0), &bare,
                                          board.system(), user.get(), user->footprint, false, 1)),
        "{5,3}{4,4}");
    logic::rangeinf_t& open = board.plain_row(23, 1, logic::area_option::open_floor, {{1, 2}});
    EXPECT_EQ(
        area_text(logic::apply_area_rules(logic::sorted_area_offsets(&open, 1, 0), &open,
                                          board.system(), user.get(), user->footprint, false, 1)),
        "");
    EXPECT_TRUE(logic::all_direction_offsets(&bare, 1).empty());
}

// A unit that holds another takes the held unit's cell along (hug flag,
// switch 1), inserted in row order; with switch 0, or once the held unit
// is released, nothing is added.
TEST(GeometryAreaRules, AHolderTakesTheHeldUnitsCellAlong) {
    board_t board(battle_kit::two_room_floor);
    auto holder = board.enemy(2, 2);
    auto held = board.enemy(4, 3);
    auto hug = tavrin::battle::unit::begin_hug(holder, held);
    ASSERT_NE(hug, nullptr);
    EXPECT_TRUE(logic::holds_without_being_held(*holder));
    const offset_list_t offsets{{1, 0}, {0, -1}};
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, nullptr, board.system(), holder.get(),
                                                holder->footprint, true, 1)),
              "{2,1}{3,2}{4,3}");
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, nullptr, board.system(), holder.get(),
                                                holder->footprint, true, 0)),
              "{3,2}{2,1}");
    holder->hug.reset();
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, nullptr, board.system(), holder.get(),
                                                holder->footprint, true, 1)),
              "{3,2}{2,1}");
}

// The basic attack of a unit without a skill record uses range 0x220000F1.
// East of an enemy at (2, 2), facing 2, the north shape {0, -1} turns to
// {1, 0}: cell (3, 2). Over all facings the union of the turned shapes
// (north {0,-1}, east {1,0}, south {0,1}, west {-1,0}, diagonals from
// {1,-1}): the 8 neighbours in row order.
TEST(GeometryAreaRules, TheBasicAttackAreaPerFacingAndOverAllFacings) {
    board_t board(battle_kit::two_room_floor);
    board.table()->rows[logic::range_key(area_board::bare_attack_range, 1)] = [] {
        logic::rangeinf_t row;
        row.id = area_board::bare_attack_range;
        row.size = 1;
        row.offsets = logic::make_offsets(true);
        (*row.offsets->directional)[0] = {{0, -1}};
        (*row.offsets->directional)[1] = {{1, -1}};
        return row;
    }();
    auto user = board.enemy(2, 2);
    EXPECT_EQ(area_text(logic::basic_attack_area_facing(*user, 2)), "{3,2}");
    EXPECT_EQ(area_text(logic::basic_attack_area(*user)),
              "{1,1}{2,1}{3,1}{1,2}{3,2}{1,3}{2,3}{3,3}");
}

// Spreading with joined cells (bits 11 and 8): the user's own cell comes
// first in centre order. It is supported only through a neighbour beyond
// which the floor is open; in the sealed pocket nothing is, so without a
// hug the list is cut at once, and a holder keeps its own cell (the cut
// falls after it).
TEST(GeometryAreaRules, AHolderKeepsItsOwnCellWhenSpreadingJoinedCells) {
    board_t board(pocket_floor);
    auto user = board.enemy(1, 1);
    auto held = board.enemy(6, 3);
    logic::rangeinf_t& row =
        board.plain_row(22, 1, logic::area_option::spread | logic::area_option::joined, {});
    const offset_list_t offsets{{0, 0}, {5, 0}};
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, &row, board.system(), user.get(),
                                                user->footprint, false, 1)),
              "");
    auto hug = tavrin::battle::unit::begin_hug(user, held);
    ASSERT_NE(hug, nullptr);
    // Switch 0: the held unit's cell is not added; the own cell stays.
    EXPECT_EQ(area_text(logic::apply_area_rules(offsets, &row, board.system(), user.get(),
                                                user->footprint, true, 0)),
              "{1,1}");
}

// A skill of one of the reserved range ids gives cell 183's reach at once,
// whatever the other skills; without one the farthest offset counts, at
// least cell 182's 3.
TEST(GeometryAreaReach, AReservedRangeIdGivesCell183) {
    board_t board(battle_kit::two_room_floor);
    board.battle.config({{183, 7}});
    board.plain_row(730, 1, 0, {{0, -5}});
    gamedata_test::write_table(board.battle.tree, "btSkill",
                               std::vector<tavrin::info::skillinf_t>{
                                   unit_data::skill(740, 730),
                                   unit_data::skill(741, static_cast<std::int32_t>(0x220000F6u)),
                                   unit_data::skill(742, static_cast<std::int32_t>(0x220000FBu))});
    tavrin::info::skill_table.invalidate();
    auto unit = board.player(2, 2);
    const auto reach = [&unit](std::vector<std::int32_t> ids) {
        std::vector<tavrin::battle::unit::learn_entry_t> entries;
        for (const std::int32_t id : ids) {
            entries.emplace_back(id, 0, 99, 1.0f);
        }
        std::vector<logic::skill_candidate_t> list;
        for (const auto& entry : entries) {
            list.push_back({entry.ref(), 0, 1});
        }
        return logic::skill_reach(list, *unit);
    };
    EXPECT_EQ(reach({740}), 5);
    EXPECT_EQ(reach({740, 741}), 7);
    EXPECT_EQ(reach({741}), 7);
    // 0x220000FB is not reserved; it has no row here.
    EXPECT_EQ(reach({742}), 3);
}

// The range table of the area probes (gametool battle probe area) is the
// kit's document; BATTLE_WRITE_FIXTURES=1 rewrites the committed file.
TEST(GeometryAreaFixture, TheCommittedProbeTableIsTheKitDocument) {
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "battle" / "rules" / "shared" / "fixtures" / "area" /
            "data" / "btRange.dat",
        battle_kit::area_fixture_document(), "BATTLE_WRITE_FIXTURES");
}

}  // namespace
