// The perception passes and their report on the kit's perception floor:
// hide markers, the level a companion's marker records, the sighting sets
// with the exclamation of a reappearing enemy, the dungeon record's reveal
// and a held unit judged by its holder.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ai_board.h"
#include "battle/rules/logic/ai/battle_rules_logic_ai_install.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/scenarios/perception_floors.h"

namespace battle_ai_perception {

namespace logic = tavrin::battle::logic;
using battle_kit::perception_battle_t;
using battle_kit::perception_serial;

// The units of the "two_room" floor by their numbers.
const std::uint32_t viewer = perception_serial(0);
const std::uint32_t plain_enemy = perception_serial(1);
const std::uint32_t companion = perception_serial(2);
const std::uint32_t unrevealed_enemy = perception_serial(3);
const std::uint32_t quiet_enemy = perception_serial(4);
const std::uint32_t hiding_enemy = perception_serial(5);

class Perception : public ::testing::Test {
protected:
    perception_battle_t battle_{*battle_kit::find_perception_floor("two_room")};

    std::string describe(const logic::scoped_t& report) {
        return battle_kit::describe_perception(report, battle_.system());
    }
    bool has_marker(std::uint32_t serial) {
        return battle_.unit(serial)->actor_attachment != nullptr;
    }
};

// The corridor row of the probe's table: a viewer in no room perceives
// nothing; every shown object but the player gets a marker (the companion's
// at its kind-91 value 0.375), and every enemy, whatever its group or
// hiding, goes out of sight.
const char* const corridor_row =
    "revealed 0 exclamations 0\n"
    "hidden 536870914:0 536870915:0.375 536870916:0 536870917:0 536870918:0\n"
    "visible\n"
    "out_of_sight 536870914 536870916 536870917 536870918\n"
    "reappeared\n";

TEST_F(Perception, AViewerInACorridorHidesEveryShownObjectButThePlayer) {
    ASSERT_EQ(battle_.room_of(viewer), -1);
    const logic::scoped_t report = battle_.room_pass(viewer);
    EXPECT_EQ(describe(report), corridor_row);
    EXPECT_TRUE(report.used);
    EXPECT_FALSE(has_marker(viewer));
    EXPECT_TRUE(has_marker(companion));
}

TEST_F(Perception, ARepeatedPassAddsNoRevealAndNoMarker) {
    const logic::scoped_t first = battle_.room_pass(viewer);
    const std::shared_ptr<void> marker = battle_.unit(plain_enemy)->actor_attachment;
    const logic::scoped_t second = battle_.room_pass(viewer);
    EXPECT_TRUE(second.hidden.empty());
    EXPECT_TRUE(second.revealed.empty());
    EXPECT_EQ(battle_.unit(plain_enemy)->actor_attachment, marker);

    // Seen twice: the marker comes back once.
    battle_.move(viewer, 2, 1);
    const logic::scoped_t back = battle_.room_pass(viewer);
    const logic::scoped_t again = battle_.room_pass(viewer);
    // In a room every object counts as seen: the five markers come back,
    // with the exclamation of the plain and the unrevealed enemy.
    EXPECT_EQ(back.revealed.size(), 7u);
    EXPECT_TRUE(again.revealed.empty());
    EXPECT_TRUE(again.hidden.empty());
}

TEST_F(Perception, InARoomTheRoomItsSightAndWhatItKnowsAreVisible) {
    battle_.move(viewer, 2, 1);
    // Room 0: the plain enemy and the hiding one stand in it (the hiding
    // one is not targetable: seen, not visible); the companion at (7, 1)
    // is 5 cells away, beyond the sight radius 2, but known.
    const logic::scoped_t report =
        battle_.room_pass(viewer, {static_cast<std::int32_t>(companion)});
    EXPECT_EQ(report.visible_serials,
              (std::set<std::int32_t>{static_cast<std::int32_t>(plain_enemy),
                                      static_cast<std::int32_t>(companion)}));
    EXPECT_TRUE(report.hidden.empty()) << "in a room every object counts as seen";
}

TEST_F(Perception, WithTheSettingOffTheSightingSetsStayUntouched) {
    battle_.rig.exclamation = 0;
    const logic::scoped_t lost = battle_.room_pass(viewer);
    EXPECT_EQ(lost.hidden.size(), 5u) << "markers are still made";
    battle_.move(viewer, 2, 1);
    const logic::scoped_t seen = battle_.room_pass(viewer);
    EXPECT_TRUE(battle_.system().out_of_sight.empty());
    EXPECT_TRUE(battle_.system().reappeared.empty());
    EXPECT_EQ(describe(seen).substr(0, 26), "revealed 5 exclamations 0\n");
}

TEST_F(Perception, AnEnemySeenLostAndSeenAgainRaisesOneExclamationPerReappearance) {
    battle_.move(viewer, 2, 1);
    const logic::scoped_t first = battle_.room_pass(viewer);
    EXPECT_TRUE(battle_.system().reappeared.empty()) << "never out of sight before";
    for (int round = 0; round < 2; ++round) {
        battle_.move(viewer, 6, 1);
        const logic::scoped_t lost = battle_.room_pass(viewer);
        EXPECT_TRUE(battle_.system().out_of_sight.contains(static_cast<std::int32_t>(plain_enemy)));
        battle_.move(viewer, 2, 1);
        const logic::scoped_t back = battle_.room_pass(viewer);
        // In a room every object counts as seen, so all five markers come
        // back; the plain enemy and the unrevealed one (536870916) reappear,
        // each appending the one shared node; the quiet and the hiding enemy
        // only leave the out-of-sight set. Visible: the room-0 enemy alone
        // (the companion is 5 cells away, the hiding one not targetable).
        EXPECT_EQ(describe(back),
                  "revealed 7 exclamations 2\n"
                  "hidden\n"
                  "visible 536870914\n"
                  "out_of_sight\n"
                  "reappeared 536870914 536870916\n")
            << "round " << round;
    }
}

TEST_F(Perception, TheQuietGroupAndAHidingEnemyNeverRaiseAnExclamation) {
    battle_.room_pass(viewer);
    // Seen from room 1: the quiet enemy comes back without one.
    battle_.move(viewer, 10, 1);
    const logic::scoped_t in_room_1 = battle_.room_pass(viewer);
    EXPECT_FALSE(battle_.system().out_of_sight.contains(static_cast<std::int32_t>(quiet_enemy)));
    EXPECT_FALSE(battle_.system().reappeared.contains(static_cast<std::int32_t>(quiet_enemy)));
    EXPECT_TRUE(battle_.system().reappeared.contains(static_cast<std::int32_t>(unrevealed_enemy)));
    // And from room 0 the hiding one.
    battle_.move(viewer, 2, 1);
    const logic::scoped_t in_room_0 = battle_.room_pass(viewer);
    EXPECT_FALSE(battle_.system().out_of_sight.contains(static_cast<std::int32_t>(hiding_enemy)));
    EXPECT_FALSE(battle_.system().reappeared.contains(static_cast<std::int32_t>(hiding_enemy)));
    EXPECT_TRUE(battle_.system().reappeared.contains(static_cast<std::int32_t>(plain_enemy)));
}

TEST_F(Perception, TheDungeonRecordRevealsEnemiesWithoutKind85InAnotherRoom) {
    battle_.move(viewer, 2, 1);
    const auto unrevealed = battle_.unit(unrevealed_enemy);
    const auto quiet = battle_.unit(quiet_enemy);
    EXPECT_EQ(logic::reveal_mode(battle_.system()), 1);
    EXPECT_FALSE(logic::is_revealed(*quiet, 1));
    EXPECT_FALSE(
        battle_.room_pass(viewer).visible_serials.contains(static_cast<std::int32_t>(quiet_enemy)));

    battle_.rig.game.dungeon_record.floor_start_flags |= 0x02u;
    EXPECT_EQ(logic::reveal_mode(battle_.system()), 2);
    EXPECT_TRUE(logic::is_revealed(*quiet, 2));
    EXPECT_FALSE(logic::is_revealed(*unrevealed, 2));
    const logic::scoped_t report = battle_.room_pass(viewer);
    EXPECT_TRUE(report.visible_serials.contains(static_cast<std::int32_t>(quiet_enemy)));
    EXPECT_FALSE(report.visible_serials.contains(static_cast<std::int32_t>(unrevealed_enemy)));
    // Other modes ask the record's kind: the plain enemy's record has kind
    // 1, the quiet one's 0.
    EXPECT_TRUE(logic::is_revealed(*battle_.unit(plain_enemy), 0));
    EXPECT_FALSE(logic::is_revealed(*quiet, 3));
    battle_.rig.game.dungeon_record.floor_start_flags = 0;
    EXPECT_FALSE(logic::is_revealed(*battle_.unit(plain_enemy), 0));
    // Only enemies are revealed.
    EXPECT_FALSE(logic::is_revealed(*battle_.unit(companion), 2));
}

TEST_F(Perception, AHeldUnitIsJudgedByItsHolder) {
    const auto holder = battle_.unit(companion);  // (7, 1), next to the viewer
    const auto held = battle_.unit(plain_enemy);  // (2, 2), far away
    ASSERT_NE(tavrin::battle::unit::begin_hug(holder, held), nullptr);
    const auto seen_object = battle_.unit(viewer);
    logic::scoped_t report;
    logic::perceive_object(report, *seen_object, 2, *held, 1);
    EXPECT_TRUE(report.hidden.empty());
    EXPECT_TRUE(report.visible_serials.contains(static_cast<std::int32_t>(plain_enemy)));

    // The sight pass judges it the same way; the others beyond reach hide.
    logic::scoped_t sight = battle_.sight_pass(viewer);
    EXPECT_TRUE(sight.visible_serials.contains(static_cast<std::int32_t>(plain_enemy)));
    EXPECT_TRUE(sight.visible_serials.contains(static_cast<std::int32_t>(companion)));
    EXPECT_EQ(sight.hidden.size(), 3u);
}

TEST(PerceptionHooks, TheVisibilityRefreshAddsWhatThePlayerPerceives) {
    ai_board::board_t board;
    auto player = board.battle.player(2, 1);
    auto near = board.make<ai_board::test_enemy_t>(0x20000101, ai_board::enemy_side, 4, 3);
    auto far = board.make<ai_board::test_enemy_t>(0x20000102, ai_board::enemy_side, 10, 2);
    tavrin::battle::battle_hooks_t hooks;
    logic::install_ai_hooks(hooks);
    // Room 0 holds the near enemy; the far one stands in room 1. What the
    // caller brought stays.
    std::set<std::int32_t> out{7};
    hooks.perceive_in_room(board.system(), *player, 0, out);
    EXPECT_EQ(out, (std::set<std::int32_t>{7, static_cast<std::int32_t>(near->serial)}));
    // By sight (the player's radius, 2 here): (4, 3) is 2 cells from (2, 1).
    ASSERT_EQ(player->sight().radius, 2);
    std::set<std::int32_t> seen;
    hooks.perceive_in_sight(board.system(), *player, seen);
    EXPECT_EQ(seen, (std::set<std::int32_t>{static_cast<std::int32_t>(near->serial)}));
    EXPECT_NE(far->actor_attachment, nullptr) << "the far enemy got its hide marker";
}

}  // namespace battle_ai_perception
