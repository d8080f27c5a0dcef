// One-cell steps: stumbling, wobbling and the cautious side-step, the move
// order a step records, the alert beside an enemy, and the neighbour lists
// the pickers try. The draws of the dungeon record's stumbling streams (G7
// first, G6 second) and of the AI's stream 0 are pinned by goldens that
// stepping_vectors.py works out from the recipes.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/kit/standin_screen.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "field/floor/floor.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
using area_board::board_t;

constexpr std::int32_t stumbler_id = 600;
constexpr std::int32_t wobbler_id = 601;
constexpr std::int32_t cautious_id = 602;
constexpr std::int32_t paced_id = 603;
constexpr std::int32_t threat_skill = 700;

// The boards of this file: the plain records with some HP, the three
// passive carriers and a record with a step time of 15 frames (offset 24).
class stepping_board_t : public board_t {
public:
    explicit stepping_board_t(const std::vector<std::string>& rows = battle_kit::two_room_floor)
        : board_t(rows) {
        std::vector<tavrin::info::unitinf_t> records;
        for (const battle_kit::unit_row_t& row : std::vector<battle_kit::unit_row_t>{
                 {.id = area_board::player_id, .bases = {50, 1, 1, 1}},
                 {.id = area_board::plain_id, .bases = {20, 1, 1, 1}},
                 {.id = stumbler_id, .bases = {20, 1, 1, 1}},
                 {.id = wobbler_id, .bases = {20, 1, 1, 1}},
                 {.id = cautious_id, .bases = {20, 1, 1, 1}},
                 {.id = paced_id, .bases = {20, 1, 1, 1}}}) {
            records.push_back(battle_kit::unit_row(row));
        }
        records.back().set_i32_at(24, 15);
        battle.unit_records(records);
        battle.passives({unit_data::passive(stumbler_id, 26, 0),
                         unit_data::passive(wobbler_id, 43, 0),
                         unit_data::passive(cautious_id, 166, 0)});
    }

    std::uint32_t& g6() { return battle.rig.game.dungeon_record.generator(6); }
    std::uint32_t& g7() { return battle.rig.game.dungeon_record.generator(7); }

    // A screen whose prepared-use question answers `prepared`.
    void screen(bool prepared) {
        screen_ = std::make_shared<battle_kit::standin_screen_t>();
        screen_->prepared = prepared;
        port_.show(system(), screen_);
    }

private:
    battle_kit::standin_screen_port_t port_;
    std::shared_ptr<battle_kit::standin_screen_t> screen_;
};

const act::move_t& only_move(const act::order_list_t& orders) {
    EXPECT_EQ(orders.size(), 1u);
    const auto* move = dynamic_cast<const act::move_t*>(orders.at(0).get());
    EXPECT_NE(move, nullptr);
    return *move;
}

std::string where(const tavrin::battle::unit::unit_t& unit) {
    return std::to_string(unit.footprint.x0) + "," + std::to_string(unit.footprint.y0) +
           " facing " + std::to_string(unit.dir);
}

TEST(GeometryStepping, APlainStepMovesTurnsAndRecordsItsOrder) {
    stepping_board_t board;
    auto enemy = board.enemy(2, 2, paced_id);
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *enemy, 1, 0, 3, false));
    EXPECT_EQ(where(*enemy), "3,3 facing 3");
    EXPECT_EQ(enemy->footprint.x1, 4);
    EXPECT_EQ(enemy->footprint.y1, 4);
    const act::move_t& move = only_move(orders);
    EXPECT_EQ(move.unit, static_cast<std::int32_t>(enemy->serial));
    EXPECT_EQ(move.cell_x, 3);
    EXPECT_EQ(move.cell_y, 3);
    EXPECT_EQ(move.direction, 3);
    // 15 frames at 30 per second.
    EXPECT_EQ(move.duration, 0.5);
    EXPECT_FALSE(move.first_step);
    EXPECT_FALSE(move.second_step);
    EXPECT_FALSE(move.block_fast_forward);
    // Not the player's side: pace 1 in a situation other than 0.
    EXPECT_EQ(move.speed_mode, 1);
    EXPECT_EQ(move.regard_unit, 0);
}

// The facing is saved with the unit: a direction outside 0..7 moves nothing
// and keeps the old facing, yet records an order.
TEST(GeometryStepping, ADirectionOutsideTheEightKeepsTheFacing) {
    stepping_board_t board;
    auto enemy = board.enemy(2, 2);
    enemy->dir = 5;
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *enemy, 0, 0, 9, false));
    EXPECT_EQ(where(*enemy), "2,2 facing 5");
    const act::move_t& move = only_move(orders);
    EXPECT_EQ(move.direction, 5);
    EXPECT_TRUE(std::isnan(move.duration));
    EXPECT_EQ(move.speed_mode, 0);
}

// Kind 26 with the draws of stepping_vectors.py (cells 32 and 33 absent:
// both chances 0.5). From G7 = 0x12345678 the chance draw gives u < 0.5
// (a hit) and leaves G7 = 0x155B24A3.
// - G6 = 0x9ABCDEF0: u >= 0.5 (no stumble in place), then r = 6 from one
//   more output, G6 = 0xB08965DD; facing 0, (6 + 0) mod 8 = 6 differs and
//   the west cell (1, 2) is free: the step goes west.
// - G6 = 0x12345678: u < 0.5: a stumble in place, G6 = 0x155B24A3.
// - G7 = 0xDEADBEEF: u >= 0.5, a miss, G7 = 0x8E1D9142, G6 not drawn.
TEST(GeometryStepping, StumblingDrawsFromTheDungeonStreams) {
    struct case_t {
        const char* name;
        std::uint32_t g7, g6;
        bool moves;
        const char* at;
        std::uint32_t g7_after, g6_after;
    };
    const case_t cases[] = {
        {"random direction", 0x12345678u, 0x9ABCDEF0u, true, "1,2 facing 6", 0x155B24A3u,
         0xB08965DDu},
        {"in place", 0x12345678u, 0x12345678u, false, "2,2 facing 0", 0x155B24A3u, 0x155B24A3u},
        {"miss", 0xDEADBEEFu, 0x9ABCDEF0u, true, "3,2 facing 2", 0x8E1D9142u, 0x9ABCDEF0u},
    };
    for (const case_t& c : cases) {
        stepping_board_t board;
        auto unit = board.enemy(2, 2, stumbler_id);
        unit->dir = 0;
        board.g7() = c.g7;
        board.g6() = c.g6;
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 2, false)) << c.name;
        EXPECT_EQ(orders.size(), c.moves ? 1u : 0u) << c.name;
        EXPECT_EQ(where(*unit), c.at) << c.name;
        EXPECT_EQ(board.g7(), c.g7_after) << c.name;
        EXPECT_EQ(board.g6(), c.g6_after) << c.name;
        EXPECT_GE(board.battle.rig.game.dungeon_changes, 1) << c.name;
    }
}

// Six requests east from (6, 6), facing north, in an 11 x 11 room where
// every neighbour is free; stepping_vectors.py's walk from G7 = 0x12345678,
// G6 = 0x9ABCDEF0: a random turn to r = 6 (west), a miss (east), a turn to
// r = 3, a miss, then two stumbles in place. Each line is the position,
// the facing and both stream words after the step; the orders are those of
// the four moves. Two runs give the same transcript.
TEST(GeometryStepping, AStumblingWalkFollowsItsTranscript) {
    std::vector<std::string> rows{"#############"};
    for (int i = 0; i < 11; ++i) {
        rows.push_back("#11111111111#");
    }
    rows.push_back("#############");
    const std::vector<std::string> expected{
        "5,6 facing 6 155b24a3 b08965dd", "6,6 facing 2 81b3ac98 b08965dd",
        "7,7 facing 3 29a8e24d 81aea586", "8,7 facing 2 c5186e29 81aea586",
        "8,7 facing 2 3ab14b11 61437ba0", "8,7 facing 2 4e0f25f8 61dfc04a",
    };
    std::vector<std::string> runs[2];
    for (auto& transcript : runs) {
        stepping_board_t board(rows);
        auto unit = board.enemy(6, 6, stumbler_id);
        unit->dir = 0;
        board.g7() = 0x12345678u;
        board.g6() = 0x9ABCDEF0u;
        act::order_list_t orders;
        for (int step = 0; step < 6; ++step) {
            EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 2, false));
            char words[32];
            std::snprintf(words, sizeof words, " %x %x", board.g7(), board.g6());
            transcript.push_back(where(*unit) + words);
        }
        ASSERT_EQ(orders.size(), 4u);
        for (const auto& order : orders) {
            const auto* move = dynamic_cast<const act::move_t*>(order.get());
            ASSERT_NE(move, nullptr);
            transcript.push_back("move " + std::to_string(move->cell_x) + "," +
                                 std::to_string(move->cell_y) + " " +
                                 std::to_string(move->direction));
        }
    }
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 6), expected);
    EXPECT_EQ(std::vector<std::string>(runs[0].begin() + 6, runs[0].end()),
              (std::vector<std::string>{"move 5,6 6", "move 6,6 2", "move 7,7 3", "move 8,7 2"}));
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(GeometryStepping, CertainStumblesStayInPlaceWithoutAnOrder) {
    stepping_board_t board;
    board.battle.config({{32, 1.0}, {33, 1.0}});
    auto unit = board.enemy(2, 2, stumbler_id);
    board.g7() = 0x12345678u;
    board.g6() = 0x9ABCDEF0u;
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 2, false));
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(where(*unit), "2,2 facing 4");
    // Chances of 1 take no draw.
    EXPECT_EQ(board.g7(), 0x12345678u);
    EXPECT_EQ(board.g6(), 0x9ABCDEF0u);
    // A steady step is never disturbed.
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 2, true));
    EXPECT_EQ(where(*unit), "3,2 facing 2");
}

// p1 = 1, p2 = 0: no chance draw; r comes from G6 = 0x9ABCDEF0's first
// output: r = 0 (G6 = 0x2D391661). Facing 0 is skipped: direction 1.
TEST(GeometryStepping, AStumbleTurnsAwayFromTheFacingNotFromTheRequest) {
    stepping_board_t board;
    board.battle.config({{32, 1.0}, {33, 0.0}});
    auto unit = board.enemy(2, 2, stumbler_id);
    unit->dir = 0;
    board.g6() = 0x9ABCDEF0u;
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 0, false));
    EXPECT_EQ(where(*unit), "3,1 facing 1");
    EXPECT_EQ(board.g6(), 0x2D391661u);
}

TEST(GeometryStepping, AStumbleWithEveryWayBlockedTakesTheRequest) {
    stepping_board_t board({"###", "#1#", "###"});
    board.battle.config({{32, 1.0}, {33, 0.0}});
    auto unit = board.enemy(1, 1, stumbler_id);
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 2, false));
    EXPECT_EQ(where(*unit), "2,1 facing 2");
}

TEST(GeometryStepping, APreparedUseKeepsThePlayerFromStumbling) {
    stepping_board_t board;
    board.battle.config({{32, 1.0}, {33, 1.0}});
    static const tavrin::info::passiveinf_t stumble_row =
        unit_data::passive(area_board::player_id, 26, 0);
    board.battle.rig.game.player_table->insert(
        {tavrin::info::passive_kind(26), {{area_board::player_id, 0, &stumble_row}, 1u}});
    auto player = board.player(2, 2);
    ASSERT_TRUE(player->has_passive(26));
    board.screen(true);
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *player, 0, 0, 2, false));
    EXPECT_EQ(where(*player), "3,2 facing 2");
    const act::move_t& move = only_move(orders);
    EXPECT_TRUE(move.first_step);
    EXPECT_EQ(move.regard_unit, static_cast<std::int32_t>(player->serial));
    // The prepared use: no alert, the fastest pace.
    EXPECT_FALSE(move.block_fast_forward);
    EXPECT_EQ(move.speed_mode, 2);
    // Without it the certain stumble keeps the player in place.
    board.screen(false);
    act::order_list_t more;
    EXPECT_TRUE(logic::step_unit(more, *player, 0, 0, 2, false));
    EXPECT_TRUE(more.empty());
}

// Kind 43 in situation 1 draws only the sign from G6: 0x9ABCDEF0 gives
// u >= 0.5, sign +1 (G6 = 0xF15302FB), so east (2) becomes south-east (3).
// Situation 2 never deviates and draws nothing. Situation 0 first draws a
// chance from G7: 0xDEADBEEF misses (G7 = 0x8E1D9142).
TEST(GeometryStepping, WobblingDeviatesBySituation) {
    struct case_t {
        const char* name;
        std::int32_t situation;
        std::uint32_t g7, g6;
        const char* at;
        std::uint32_t g7_after, g6_after;
    };
    const case_t cases[] = {
        {"situation 1", 1, 0xDEADBEEFu, 0x9ABCDEF0u, "3,3 facing 3", 0xDEADBEEFu, 0xF15302FBu},
        {"situation 2", 2, 0xDEADBEEFu, 0x9ABCDEF0u, "3,2 facing 2", 0xDEADBEEFu, 0x9ABCDEF0u},
        {"situation 0 miss", 0, 0xDEADBEEFu, 0x9ABCDEF0u, "3,2 facing 2", 0x8E1D9142u, 0x9ABCDEF0u},
        // G7 = 0x12345678 hits (G7 = 0x155B24A3), then the sign as above.
        {"situation 0 hit", 0, 0x12345678u, 0x9ABCDEF0u, "3,3 facing 3", 0x155B24A3u, 0xF15302FBu},
    };
    for (const case_t& c : cases) {
        stepping_board_t board;
        auto unit = board.enemy(2, 2, wobbler_id);
        board.g7() = c.g7;
        board.g6() = c.g6;
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *unit, c.situation, 0, 2, false)) << c.name;
        EXPECT_EQ(where(*unit), c.at) << c.name;
        EXPECT_EQ(board.g7(), c.g7_after) << c.name;
        EXPECT_EQ(board.g6(), c.g6_after) << c.name;
    }
}

// With avoid_objects 1 a deviation onto a cell holding an object of record
// 1015 is refused: the wobbler at (2, 2) walking east with sign +1 (G6 =
// 0x9ABCDEF0, situation 1) tries south-east (3, 3), holding the object, then
// north-east (3, 1).
TEST(GeometryStepping, AWobbleShunsObjectsWhenAskedTo) {
    for (const std::int32_t avoid : {0, 1}) {
        stepping_board_t board;
        std::vector<tavrin::info::unitinf_t> records{
            battle_kit::unit_row({.id = wobbler_id, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row({.id = 1015, .kind = 6})};
        board.battle.unit_records(records);
        auto unit = board.enemy(2, 2, wobbler_id);
        tavrin::battle::unit::lower_init_record_t init;
        init.system = &board.system();
        init.serial = board.system().take_serial();
        init.record = tavrin::info::find_unitinf(1015);
        init.x = 3;
        init.y = 3;
        board.system().lowers->add(tavrin::battle::make_lower(init));
        board.g6() = 0x9ABCDEF0u;
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *unit, 1, avoid, 2, false));
        EXPECT_EQ(where(*unit), avoid == 1 ? "3,1 facing 1" : "3,3 facing 3");
    }
}

// A wobbling companion at (2, 1) walking east with sign +1: south-east
// (3, 2) no longer touches the player at (1, 1), north-east (3, 0) is a
// wall, so it keeps east (3, 1). Without a player character it deviates.
TEST(GeometryStepping, AWobblingCompanionStaysBesideThePlayer) {
    for (const bool with_player : {true, false}) {
        stepping_board_t board;
        if (with_player) {
            board.player(1, 1);
        }
        auto companion = board.ally(2, 1, 0x02, wobbler_id);
        board.g6() = 0x9ABCDEF0u;
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *companion, 1, 0, 2, false));
        EXPECT_EQ(where(*companion), with_player ? "3,1 facing 2" : "3,2 facing 3");
        EXPECT_TRUE(only_move(orders).second_step);
    }
}

// The cautious side-step. The player at (1, 2) attacks along the row: its
// basic attack (skill 700, byte 84 0x60: perception kind 2, line flag)
// covers (2, 2) and (3, 2).
class CautiousStep : public testing::Test {
protected:
    void SetUp() override {
        board_.attack_row(0, {{1, 0}, {2, 0}});
        gamedata_test::write_table(board_.battle.tree, "btSkill",
                                   std::vector<tavrin::info::skillinf_t>{unit_data::skill(
                                       threat_skill, area_board::bare_attack_range, 0x60)});
        tavrin::info::skill_table.invalidate();
        static const tavrin::info::passiveinf_t attack_row =
            unit_data::passive(area_board::player_id, 94, threat_skill);
        board_.battle.rig.game.player_table->insert(
            {tavrin::info::passive_kind(94), {{area_board::player_id, 0, &attack_row}, 1u}});
    }

    stepping_board_t board_;
};

TEST_F(CautiousStep, AnEnemyInARoomSideStepsTheThreatenedCell) {
    auto player = board_.player(1, 2);
    ASSERT_NE(player->basic_attack().record, nullptr);
    struct case_t {
        const char* name;
        std::int32_t x, y, dir;
        const char* at;
    };
    const case_t cases[] = {
        // South-west into (2, 2), threatened: d0 = 1 from the player's cell.
        // 45 degrees first: west (2, 1) is 1 away and safe; south (3, 2) is
        // 2 away (farther than d0) and threatened.
        {"side-step", 3, 1, 5, "2,1 facing 6"},
        // East into (4, 1): not covered, stepped as asked.
        {"safe request", 3, 1, 2, "4,1 facing 2"},
    };
    for (const case_t& c : cases) {
        auto unit = board_.enemy(c.x, c.y, cautious_id);
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, c.dir, false)) << c.name;
        EXPECT_EQ(where(*unit), c.at) << c.name;
        board_.system().units.erase(static_cast<std::int32_t>(unit->serial));
    }
}

TEST_F(CautiousStep, OnlyEnemiesInRoomsAvoidingNoObjectsSideStep) {
    auto player = board_.player(1, 2);
    // With avoid_objects 1 the request stands.
    auto unit = board_.enemy(3, 1, cautious_id);
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 1, 5, false));
    EXPECT_EQ(where(*unit), "2,2 facing 5");
    // A unit on the player's side with the passive walks straight in.
    auto ally = board_.ally(3, 3, 0x02, cautious_id);
    EXPECT_TRUE(logic::step_unit(orders, *ally, 0, 0, 7, false));
    EXPECT_EQ(where(*ally), "2,2 facing 7");
}

TEST_F(CautiousStep, InACorridorTheRequestStands) {
    // The player at (5, 1) in the corridor covers (6, 1) and (7, 1).
    auto player = board_.player(5, 1);
    auto unit = board_.enemy(7, 1, cautious_id);
    act::order_list_t orders;
    EXPECT_TRUE(logic::step_unit(orders, *unit, 0, 0, 6, false));
    EXPECT_EQ(where(*unit), "6,1 facing 6");
}

// A player-side step that ends beside a live enemy that is busy (not free
// for a command) sets the alert; with "BtlSkipEnable" it never does.
TEST(GeometryStepping, AnAlertBesideABusyLiveEnemyUnlessSkipping) {
    for (const bool skip : {false, true}) {
        stepping_board_t board;
        board.battle.rig.skip_enable = skip ? 1 : 0;
        // The player steps from (1, 2) to (2, 2), beside the enemy at (3, 3).
        auto player = board.player(1, 2);
        auto enemy = board.enemy(3, 3);
        ASSERT_GE(enemy->raw_hp(), 1.0);
        act::order_list_t orders;
        EXPECT_TRUE(logic::step_unit(orders, *player, 0, 0, 2, false));
        EXPECT_EQ(only_move(orders).block_fast_forward, !skip) << skip;
        EXPECT_EQ(only_move(orders).speed_mode, 0);
        EXPECT_EQ(board.globals().kept.last_adjacent_enemy.lock(),
                  skip ? nullptr : std::shared_ptr<tavrin::battle::unit::unit_t>(enemy));
    }
}

TEST(GeometryStepping, NoAlertFarFromEnemiesAndTheCacheIsCleared) {
    stepping_board_t board;
    auto player = board.player(1, 2);
    auto enemy = board.enemy(4, 2);
    board.globals().kept.last_adjacent_enemy = enemy;
    act::order_list_t orders;
    // (1, 2) to (1, 1): the enemy is 3 cells away.
    EXPECT_TRUE(logic::step_unit(orders, *player, 0, 0, 0, false));
    EXPECT_FALSE(only_move(orders).block_fast_forward);
    EXPECT_TRUE(board.globals().kept.last_adjacent_enemy.expired());
    // An enemy free for a command (in the special state) is no reason.
    enemy->special_state = true;
    enemy->footprint = {2, 1, 3, 2};
    act::order_list_t more;
    EXPECT_TRUE(logic::step_unit(more, *player, 0, 0, 4, false));
    EXPECT_FALSE(only_move(more).block_fast_forward);
}

// Floor objects beside the new cell set the alert too, except a trap whose
// "ext" flag is set and objects of record 1014. Record 800 is a trap kind
// (3), 1014 the plain object.
TEST(GeometryStepping, AnAlertBesideAFloorObject) {
    struct case_t {
        const char* name;
        std::int32_t record;
        bool ext;
        std::int32_t x, y;
        bool alert;
    };
    const case_t cases[] = {
        {"trap beside", 800, false, 3, 3, true},
        {"trap with ext", 800, true, 3, 3, false},
        {"plain object", 1014, false, 3, 3, false},
        {"two cells away", 800, false, 4, 3, false},
    };
    for (const case_t& c : cases) {
        stepping_board_t board;
        std::vector<tavrin::info::unitinf_t> records{
            battle_kit::unit_row({.id = area_board::player_id, .bases = {50, 1, 1, 1}}),
            battle_kit::unit_row({.id = 800, .kind = 3}),
            battle_kit::unit_row({.id = 1014, .kind = 6})};
        board.battle.unit_records(records);
        auto player = board.player(1, 2);
        tavrin::battle::unit::trap_init_record_t init;
        init.system = &board.system();
        init.serial = board.system().take_serial();
        init.record = tavrin::info::find_unitinf(c.record);
        init.x = c.x;
        init.y = c.y;
        init.ext = c.ext;
        board.system().lowers->add(tavrin::battle::make_ltrap(init));
        act::order_list_t orders;
        // (1, 2) to (2, 2).
        EXPECT_TRUE(logic::step_unit(orders, *player, 0, 0, 2, false)) << c.name;
        EXPECT_EQ(only_move(orders).block_fast_forward, c.alert) << c.name;
    }
}

TEST(GeometryNeighbours, ANeighbourRecordIndexesItsCellOnTheFloor) {
    stepping_board_t board;
    const auto* floor = board.system().floor->implementation();
    const logic::neighbour_t east({2, 2}, 2, floor);
    EXPECT_EQ(east.dir, 2);
    EXPECT_EQ(east.x, 3);
    EXPECT_EQ(east.y, 2);
    EXPECT_EQ(east.index, 2 * 14 + 3);
    const logic::neighbour_t off({0, 0}, 7, floor);
    EXPECT_EQ(off.x, -1);
    EXPECT_EQ(off.index, -1);
    const logic::neighbour_t stay({4, 4}, -1, floor);
    EXPECT_EQ(stay.x, 4);
    EXPECT_EQ(stay.index, 4 * 14 + 4);
}

// AI stream 0 at state 1: the upward Fisher-Yates pass over directions 0..7
// gives 0, 7, 6, 5, 1, 4, 2, 3 and leaves 0xA2460108EBBD9E71
// (stepping_vectors.py).
TEST(GeometryNeighbours, ShuffledNeighboursFollowAIStreamZero) {
    stepping_board_t board;
    auto unit = board.enemy(2, 2);
    logic::ai_of(*unit)->stream[0] = logic::stream_t(1u);
    std::vector<std::int32_t> dirs;
    for (const logic::neighbour_t& n : logic::shuffled_neighbours(*unit)) {
        dirs.push_back(n.dir);
        EXPECT_EQ(n.index, n.y * 14 + n.x);
    }
    EXPECT_EQ(dirs, (std::vector<std::int32_t>{0, 7, 6, 5, 1, 4, 2, 3}));
    EXPECT_EQ(logic::ai_of(*unit)->stream[0].state(), 0xA2460108EBBD9E71ull);
}

TEST(GeometryNeighbours, TryStepsStopsAtAStayRecord) {
    stepping_board_t board;
    auto unit = board.enemy(2, 2);
    const auto* floor = board.system().floor->implementation();
    const logic::neighbour_t west({2, 2}, 6, floor);
    const logic::neighbour_t stay({2, 2}, -1, floor);
    const logic::neighbour_t north_wall({2, 1}, 0, floor);
    act::order_list_t orders;
    EXPECT_EQ(logic::try_steps(orders, *unit, 0, 0, {stay, west}, 0), -1);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(logic::try_steps(orders, *unit, 0, 0, {}, 0), 0);
    // (2, 2) north is (2, 1), open; from (2, 1) north is the wall.
    EXPECT_EQ(logic::try_steps(orders, *unit, 0, 0, {north_wall, west}, 0), 1);
    EXPECT_EQ(where(*unit), "2,1 facing 0");
    EXPECT_FALSE(logic::try_neighbours(orders, *unit, 0, 0, {north_wall}));
    EXPECT_TRUE(logic::try_neighbours(orders, *unit, 2, 0, {west}));
    EXPECT_EQ(where(*unit), "1,1 facing 6");
}

TEST(GeometryNeighbours, AnEmptyTrailGivesZeroAndKeepsTheEntryTarget) {
    stepping_board_t board;
    auto unit = board.enemy(2, 2);
    logic::ai_of(*unit)->entry_target = 33;
    act::order_list_t orders;
    EXPECT_EQ(logic::step_off_trail(orders, *unit, 0), 0);
    EXPECT_EQ(logic::ai_of(*unit)->entry_target, 33u);
    EXPECT_TRUE(orders.empty());
}

// Stream 0 at state 1 shuffles the directions to 0, 7, 6, 5, 1, 4, 2, 3.
// The trail (newest first) holds the cells of direction 7 (1, 1) and
// direction 0 (2, 1): off-trail cells first in shuffled order (6, 5, 1, 4,
// 2, 3), then the older trail cell (0) before the newer (7). West (1, 2) is
// free: the step goes there.
TEST(GeometryNeighbours, SteppingOffTheTrailTriesFreshCellsFirst) {
    stepping_board_t board;
    auto unit = board.enemy(2, 2);
    logic::ai_t* ai = logic::ai_of(*unit);
    ai->stream[0] = logic::stream_t(1u);
    ai->recent_cells = {1 * 14 + 1, 1 * 14 + 2};
    ai->entry_target = 33;
    act::order_list_t orders;
    EXPECT_EQ(logic::step_off_trail(orders, *unit, 0), 1);
    EXPECT_EQ(ai->entry_target, 0xFFFFFFFFu);
    EXPECT_EQ(where(*unit), "1,2 facing 6");
}

// A board installs the screen port while it lives: one board per test.
TEST(GeometryNeighbours, AnEnclosedUnitHasNothingToStepTo) {
    stepping_board_t closed({"###", "#1#", "###"});
    auto shut = closed.enemy(1, 1);
    logic::ai_of(*shut)->recent_cells = {4};
    act::order_list_t orders;
    EXPECT_EQ(logic::step_off_trail(orders, *shut, 0), -1);
}

}  // namespace
