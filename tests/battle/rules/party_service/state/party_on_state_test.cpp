// The party's services on the battle's state alone: no battle system, no
// facade and no party presentation port. The player is made, registered
// and placed as in a battle and the switch follows its rules; nothing is
// presented, so every chain answered is null.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/state_board.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/party_service/party_services.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/state/data/state.h"
#include "gamedata/gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;
namespace unit = tavrin::battle::unit;

// Each test gets a fresh board over a unit table of two records, 10 and 20, so that a player made
// from one can be exchanged for the other. SetUp writes the table first and then invalidates the
// loaded ones, so the next read finds these rows. The tests go through set_player on the state and
// then replace_player or switch_player. The outcome shows in three places that have to agree: the
// state's unit map, its current player and ints[0] of the game data, which holds the player's
// record id.
class PartyOnState : public testing::Test {
protected:
    void SetUp() override {
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<tavrin::info::unitinf_t>{battle_kit::unit_row({.id = 10}),
                                                 battle_kit::unit_row({.id = 20})});
        tavrin::info::invalidate_tables();
        board_.game.ints.resize(23, 0);
        board_.game.entered_ids = {10, 20};
    }
    // Invalidated again so that rows read from this test's tree do not reach the tests that
    // follow.
    void TearDown() override { tavrin::info::invalidate_tables(); }

    battle::state_t& state() { return board_.state; }
    // The environment only borrows the board's state and game, so it must not outlive the fixture.
    battle::party_env_t env() { return {&board_.state, &board_.game, nullptr, {}}; }
    // Counts by the ally bit over the whole unit map instead of asking for the current player: an
    // old player left behind by an exchange would make this 2. Empty map entries are skipped.
    std::size_t player_side_units() {
        std::size_t count = 0;
        for (const auto& [serial, each] : state().units) {
            if (each != nullptr && (each->side.ally & unit::side_t::ally_player) != 0) {
                ++count;
            }
        }
        return count;
    }

    file_testing::FileTree tree_;
    battle_kit::state_board_t board_;
};

TEST_F(PartyOnState, TheServicesLinkNoPresentation) {
    EXPECT_EQ(battle::party_presentation(), nullptr);
}

TEST_F(PartyOnState, APlayerIsPlacedOnAGivenCellWithoutAnyActor) {
    state().player_setup_pending = true;
    const battle::set_player_result_t placed = state().set_player(10, {2, 3}, -1, true);
    ASSERT_TRUE(placed.ok);
    EXPECT_EQ(placed.chain, nullptr);
    EXPECT_TRUE(placed.placed.empty());
    const auto player = state().get_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->record_id(), 10);
    EXPECT_EQ(player->x, 2);
    EXPECT_EQ(player->y, 3);
    // The set-up passed -1 in place of a direction, and the unit still ends with 4.
    EXPECT_EQ(player->dir, 4);
    EXPECT_EQ(player->battle_state, &state());
    EXPECT_EQ(player->system, &state());
    EXPECT_EQ(player->system->mode(), nullptr) << "a battle of its state alone has no mode";
    EXPECT_EQ(state().units.at(player->serial), player);
    EXPECT_EQ(board_.game.ints[0], 10);
    // No floor: the player's cell index stays unset. The set-up is taken
    // even though nothing is shown.
    EXPECT_EQ(state().player_cell, -1);
    EXPECT_FALSE(state().player_setup_pending);
}

TEST_F(PartyOnState, TheExchangeLeavesOnePlayerWithTheCarriedHp) {
    ASSERT_TRUE(state().set_player(10, {2, 3}, 4, true).ok);
    // This copy of the pointer keeps the old unit alive, so its serial can still be read once the
    // map has dropped it.
    const auto old = state().get_player();
    ASSERT_NE(old, nullptr);
    // With 0 HP both limits of the carried value meet: the cap gives 0, then the floor raises it
    // to 1.
    board_.game.status().hp = 0.0;
    const battle::spawned_unit_t made = state().replace_player(20, {2, 3}, 4, 0);
    ASSERT_NE(made.unit, nullptr);
    EXPECT_EQ(made.chain, nullptr);
    EXPECT_EQ(state().get_player(), made.unit);
    EXPECT_EQ(made.unit->record_id(), 20);
    EXPECT_EQ(state().units.count(old->serial), 0u);
    EXPECT_EQ(player_side_units(), 1u);
    EXPECT_EQ(board_.game.ints[0], 20);
    // Never more than the old player had (none), never below 1.
    EXPECT_EQ(board_.game.status().hp, 1.0);
}

TEST_F(PartyOnState, WithoutAScreenOnlyAForcedSwitchIsDone) {
    ASSERT_TRUE(state().set_player(10, {2, 3}, 4, true).ok);
    battle::party_env_t party = env();
    // Refused, and record 10 must remain the player. The same call with only the last argument
    // changed then succeeds, so that flag alone decides.
    EXPECT_FALSE(battle::switch_player(party, 20, 1, false).done);
    EXPECT_EQ(state().get_player()->record_id(), 10);
    const battle::player_switch_t forced = battle::switch_player(party, 20, 1, true);
    ASSERT_TRUE(forced.done);
    ASSERT_NE(forced.unit, nullptr);
    EXPECT_EQ(forced.unit->record_id(), 20);
    EXPECT_EQ(battle::current_player_record_id(&state()), 20);
}

TEST_F(PartyOnState, TheFiguresAreNotShownAndTheChainIsKept) {
    ASSERT_TRUE(state().set_player(10, {2, 3}, 4, true).ok);
    const auto player = state().get_player();
    EXPECT_EQ(state().present_player(player.get()), nullptr);
    EXPECT_EQ(state().present_dp_gauge(nullptr), nullptr);
    // Raised by hand, so that a clearing by either of the two calls below would be noticed.
    state().mp_raised = true;
    battle::on_change_mp(state());
    state().settle_party(nullptr, {});
    // Only the presentation takes the raised MP's animation.
    EXPECT_TRUE(state().mp_raised);
}

}  // namespace
