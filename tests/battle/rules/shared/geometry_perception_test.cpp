// Perception and reach: relation kinds, treatment of special-state units,
// distances, the in-line test from the passage side and the target
// searches, on small ASCII floors.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "field/floor/floor.h"
#include "field/floor/passage_test.h"
#include "gamedata/gamedata_test_util.h"
#include "tlib/info_tables.h"

namespace {

namespace logic = tavrin::battle::logic;
using area_board::board_t;
using rect_t = tavrin::h_rect_t<std::int32_t>;

// A wide passage (every '.' a passage cell) with one wall at (3, 3), and an
// isolated room cell at (7, 1).
// clang-format off
const std::vector<std::string> hall_floor = {
    "#########",
    "#.....#1#",
    "#.....###",
    "#..#..###",
    "#.....###",
    "#########",
};
// clang-format on

// Every cell of the floor, so that only the line test decides.
logic::area_t whole(std::int32_t width, std::int32_t height) {
    logic::area_t cells;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            cells.push_back({x, y});
        }
    }
    return cells;
}

TEST(GeometryReach, UnitsInTheSameRoomReachInLineWhateverTheDiagonal) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.player(1, 1);
    const logic::area_t cells = whole(14, 5);
    // (4, 2) is neither a straight line nor a diagonal from (1, 1).
    for (const rect_t target : {rect_t{4, 2, 5, 3}, rect_t{3, 3, 4, 4}, rect_t{1, 3, 2, 4}}) {
        EXPECT_TRUE(logic::reaches_in_line(*user, target, true, cells)) << target.x0;
    }
}

TEST(GeometryReach, FromAPassageTheLineMustBeStraightAndOpen) {
    board_t board(hall_floor);
    const logic::area_t cells = whole(9, 6);
    struct case_t {
        const char* name;
        std::int32_t ux, uy;
        rect_t target;
        bool reaches;
    };
    const case_t cases[] = {
        // Same column, three cells down: the target's x-range holds the
        // user's.
        {"column", 1, 1, {1, 4, 2, 5}, true},
        {"row", 1, 2, {5, 2, 6, 3}, true},
        // Diagonal n = 3 from (1, 1) to (4, 4): walks (2, 2) and (3, 3);
        // (3, 3) is the wall.
        {"blocked diagonal", 1, 1, {4, 4, 5, 5}, false},
        // From (2, 1) to (5, 4): walks (3, 2) and (4, 3), both open.
        {"open diagonal", 2, 1, {5, 4, 6, 5}, true},
        // dx 3, dy 2: no straight line.
        {"knight", 1, 1, {4, 3, 5, 4}, false},
        // Touching footprints always reach.
        {"adjacent", 2, 2, {3, 3, 4, 4}, true},
    };
    for (const case_t& c : cases) {
        board_t fresh(hall_floor);
        auto user = fresh.enemy(c.ux, c.uy);
        EXPECT_EQ(logic::reaches_in_line(*user, c.target, true, cells), c.reaches) << c.name;
        // Without the line flag a covered cell is enough.
        EXPECT_TRUE(logic::reaches_in_line(*user, c.target, false, cells)) << c.name;
    }
}

TEST(GeometryReach, AnAreaInCentreOrderFindsEveryMember) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.player(2, 2);
    // Centre order around (2, 2): not sorted by rows.
    const logic::area_t cells{{2, 1}, {1, 2}, {3, 2}, {2, 3}, {1, 1}, {3, 3}};
    for (const logic::offset_t& c : cells) {
        EXPECT_TRUE(logic::reaches_in_line(*user, {c.x, c.y, c.x + 1, c.y + 1}, false, cells))
            << c.x << "," << c.y;
    }
    EXPECT_FALSE(logic::reaches_in_line(*user, {4, 3, 5, 4}, false, cells));
}

TEST(GeometryPerception, RelationKindsFollowSidesAndTheFlaggedBit) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto companion = board.ally(2, 1);
    auto enemy = board.enemy(3, 1);
    auto flagged_ally = board.ally(4, 1, 0x02, area_board::flagged_id);
    struct case_t {
        std::int32_t kind;
        bool companion, enemy, flagged_ally;
    };
    // Kind 2 takes the opposite side or a flagged target; 4 the same side
    // or flagged; 5 the opposite side unflagged; 6 unflagged; 7 flagged; 8
    // the opposite side without the record flag; 0 and 9 never.
    const case_t cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, false, true, true},
        {3, true, true, true},    {4, true, false, true},  {5, false, true, false},
        {6, true, true, false},   {7, false, false, true}, {8, false, true, false},
        {9, false, false, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::is_perceivable(*player, *companion, c.kind), c.companion) << c.kind;
        EXPECT_EQ(logic::is_perceivable(*player, *enemy, c.kind), c.enemy) << c.kind;
        EXPECT_EQ(logic::is_perceivable(*player, *flagged_ally, c.kind), c.flagged_ally) << c.kind;
    }
}

TEST(GeometryPerception, SpecialStateTargetsFollowTheTreatmentInForce) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto hidden = board.enemy(3, 2);
    hidden->special_state = true;
    auto& globals = board.globals();
    // Treatment 0: never.
    EXPECT_FALSE(logic::is_perceivable(*player, *hidden, 3));
    {
        // Treatment 1 on its cell (2 x 14 + 3 = 31), then on another cell.
        const auto on = logic::enter_cell_treatment(globals, {5, 31});
        EXPECT_TRUE(logic::is_perceivable(*player, *hidden, 2));
        EXPECT_FALSE(logic::is_perceivable(*player, *hidden, 4));
    }
    {
        const auto off = logic::enter_cell_treatment(globals, {32, -1, 9999});
        EXPECT_FALSE(logic::is_perceivable(*player, *hidden, 2));
    }
    {
        // Treatment 3: like any other target.
        const auto any = logic::enter_treatment_3(globals);
        EXPECT_TRUE(logic::is_perceivable(*player, *hidden, 2));
        EXPECT_FALSE(logic::is_perceivable(*player, *hidden, 4));
    }
    // A locked unit is not in the special state: perceived plainly.
    const auto lock = hidden->lock();
    EXPECT_TRUE(logic::is_perceivable(*player, *hidden, 2));
}

TEST(GeometryPerception, TreatmentTwoCountsTheTargetAsFlagged) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto hidden_ally = board.ally(3, 2);
    hidden_ally->special_state = true;
    tavrin::battle::battle_globals_t& globals = board.globals();
    auto scope = std::make_shared<logic::treatment_record_t>();
    scope->treatment = logic::IS_MEDDLING_UNIT::as_flagged;
    globals.kept.treatments.push_back(scope);
    // Kind 2 takes a flagged ally; kind 6 refuses a flagged target.
    EXPECT_TRUE(logic::is_perceivable(*player, *hidden_ally, 2));
    EXPECT_FALSE(logic::is_perceivable(*player, *hidden_ally, 6));
}

TEST(GeometryPerception, DistancesWidenTheFootprintNeverBelowZero) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.enemy(2, 2);
    auto beside = board.enemy(3, 2);
    auto far = board.enemy(4, 2);
    EXPECT_FALSE(logic::within_distance(*user, *beside, -1));
    EXPECT_FALSE(logic::within_distance(*user, *beside, 0));
    EXPECT_TRUE(logic::within_distance(*user, *beside, 1));
    EXPECT_FALSE(logic::within_distance(*user, *far, 1));
    EXPECT_TRUE(logic::within_distance(*user, *far, 2));
    // Distance -1 is 0: only an overlapping footprint passes.
    EXPECT_TRUE(logic::within_distance(*user, *user, -1));
    EXPECT_TRUE(logic::unit_within_distance(*user, *far, 2, false));
    EXPECT_FALSE(logic::unit_within_distance(*user, *far, -5, false));
    // In view: the target's room, or the widened footprint.
    EXPECT_TRUE(logic::in_view(*user, *far, 0, {0, false}));
    EXPECT_FALSE(logic::in_view(*user, *far, 0, {0, true}));
    EXPECT_TRUE(logic::in_view(*user, *far, -1, {2, false}));
}

TEST(GeometryPerception, FollowingAHugTestsTheHolder) {
    board_t board(battle_kit::two_room_floor);
    auto user = board.enemy(1, 1);
    auto holder = board.enemy(2, 1);
    auto held = board.enemy(4, 3);
    auto hug = tavrin::battle::unit::begin_hug(holder, held);
    ASSERT_NE(hug, nullptr);
    EXPECT_FALSE(logic::unit_within_distance(*user, *held, 1, false));
    EXPECT_TRUE(logic::unit_within_distance(*user, *held, 1, true));
}

TEST(GeometryTargets, TheFirstTargetBySerialThatIsPerceivedAndCovered) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto flagged_ally = board.ally(2, 1, 0x02, area_board::flagged_id);
    auto flagged_enemy = board.enemy(3, 1, area_board::flagged_id);
    auto enemy = board.enemy(2, 2);
    const logic::area_t cells{{2, 1}, {3, 1}, {2, 2}};
    // Kind 2 finds the flagged ally first (lowest serial).
    EXPECT_EQ(logic::find_first_target(*player, 2, false, cells, nullptr, false), flagged_ally);
    // Kind 5 never takes a flagged target: the plain enemy.
    EXPECT_EQ(logic::find_first_target(*player, 5, false, cells, nullptr, false), enemy);
    // An active distance record of 0 leaves nothing beside the player.
    const logic::distance_record_t touching{0, true};
    EXPECT_EQ(logic::find_first_target(*player, 5, false, cells, &touching, false), nullptr);
    const logic::distance_record_t inactive{0, false};
    EXPECT_EQ(logic::find_first_target(*player, 5, false, cells, &inactive, false), enemy);
}

TEST(GeometryTargets, AUnitAtACellCountsWhereItsHugReleasesItInModeOne) {
    board_t board(battle_kit::two_room_floor);
    auto player = board.player(1, 1);
    auto holder = board.enemy(2, 2);
    auto held = board.enemy(3, 3);
    auto hug = tavrin::battle::unit::begin_hug(holder, held);
    ASSERT_NE(hug, nullptr);
    // The holder has not moved: the release cell is the held unit's own.
    const logic::area_t cells{{2, 2}, {3, 3}};
    EXPECT_EQ(logic::find_unit_at_cell(*player, {3, 3}, cells, nullptr, 0), held);
    EXPECT_EQ(logic::find_unit_at_cell(*player, {3, 3}, cells, nullptr, 1), held);
    hug->pos_x = 4;  // the holder moved on: released beside pos now
    hug->pos_y = 2;
    hug->dir = 2;
    EXPECT_EQ(logic::find_unit_at_cell(*player, {3, 3}, cells, nullptr, 1), nullptr);
    EXPECT_EQ(logic::find_unit_at_cell(*player, {2, 2}, cells, nullptr, 1), holder);
}

TEST(GeometryReach, PassageCellsAreNeitherRockNorRoom) {
    board_t board(battle_kit::two_room_floor);
    const auto& floor = *board.system().floor->implementation();
    struct case_t {
        std::int32_t x, y;
        bool passage;
    };
    const case_t cases[] = {{5, 1, true},  {8, 1, true},   {1, 1, false}, {0, 0, false},
                            {6, 2, false}, {-1, 1, false}, {14, 1, false}};
    for (const case_t& c : cases) {
        EXPECT_EQ(tavrin::stratum::is_passage_at(floor, {c.x, c.y}), c.passage)
            << c.x << "," << c.y;
    }
}

// The skill-record forms on a player at (1, 2) whose bare basic attack
// (range 0x220000F1) covers {1, 0} and {2, 0} for every facing.
class RecordReach : public testing::Test {
protected:
    void SetUp() override {
        board_.attack_row(0, {{1, 0}, {2, 0}});
        gamedata_test::write_table(
            board_.battle.tree, "btSkill",
            std::vector<tavrin::info::skillinf_t>{
                // Byte 84 0x60: kind 2 (bit 5, bit 4 clear) and the line flag.
                unit_data::skill(710, area_board::bare_attack_range, 0x60),
                // Byte 84 0x10: kind 1 (bit 5 clear, bit 4 set), no line.
                unit_data::skill(711, area_board::bare_attack_range, 0x10)});
        tavrin::info::skill_table.invalidate();
    }

    board_t board_{battle_kit::two_room_floor};
};

TEST_F(RecordReach, ThePerceptionKindAndLineFlagComeFromByte84) {
    const auto* opponent_skill = tavrin::info::find_skillinf(710);
    const auto* ally_skill = tavrin::info::find_skillinf(711);
    ASSERT_NE(opponent_skill, nullptr);
    EXPECT_EQ(logic::perception_kind_of(opponent_skill), 2);
    EXPECT_TRUE(logic::line_flag_of(opponent_skill));
    EXPECT_EQ(logic::perception_kind_of(ally_skill), 1);
    EXPECT_FALSE(logic::line_flag_of(ally_skill));
    EXPECT_EQ(logic::perception_kind_of(nullptr), 0);

    auto player = board_.player(1, 2);
    auto enemy = board_.enemy(3, 2);
    auto companion = board_.ally(2, 2);
    EXPECT_TRUE(logic::skill_reaches(*player, *enemy, opponent_skill, 2));
    EXPECT_FALSE(logic::skill_reaches(*player, *companion, opponent_skill, 2));
    EXPECT_TRUE(logic::skill_reaches(*player, *companion, ally_skill, 2));
    EXPECT_TRUE(logic::basic_attack_reaches(*player, *enemy, opponent_skill));
    EXPECT_TRUE(logic::basic_attack_reaches_opponent(*player, *enemy));
    EXPECT_FALSE(logic::basic_attack_reaches_opponent(*player, *companion));
    // The first target of each search: the companion (lowest serial) for
    // kind 1, the enemy for the opponent kinds.
    EXPECT_EQ(logic::first_target_for_record(*player, ally_skill, nullptr, false), companion);
    EXPECT_EQ(logic::first_target_for_record(*player, opponent_skill, nullptr, false), enemy);
    EXPECT_EQ(logic::first_basic_attack_target(*player), enemy);
    const logic::distance_record_t near{1, true};
    EXPECT_EQ(logic::first_basic_attack_target_within(*player, &near), nullptr);
    const logic::distance_record_t two{2, true};
    EXPECT_EQ(logic::first_basic_attack_target_within(*player, &two), enemy);
    EXPECT_EQ(logic::first_target_facing(*player, 2, 2, nullptr), enemy);
}

TEST_F(RecordReach, AUnitAtACellByRowUsesTheUsersFacing) {
    auto player = board_.player(1, 2);
    auto enemy = board_.enemy(3, 2);
    logic::rangeinf_t& row = board_.directional_row(720, 1, 0, {{0, -1}, {0, -2}}, {{1, -1}});
    // Facing east the row covers (2, 2) and (3, 2); facing north (1, 1) and
    // (1, 0).
    player->dir = 2;
    EXPECT_EQ(logic::find_unit_at_cell_by_row(*player, {3, 2}, true, &row, nullptr, 0), enemy);
    EXPECT_TRUE(logic::row_reaches_target(*player, *enemy, 2, true, 0, &row));
    player->dir = 0;
    EXPECT_EQ(logic::find_unit_at_cell_by_row(*player, {3, 2}, true, &row, nullptr, 0), nullptr);
    EXPECT_FALSE(logic::row_reaches_target(*player, *enemy, 2, true, 0, &row));
    EXPECT_FALSE(logic::row_reaches_target(*player, *enemy, 2, true, 0, nullptr));
}

}  // namespace
