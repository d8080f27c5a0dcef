// The players of the party: entering and leaving, the active player and the
// forward and backward switch, the player record's level and experience,
// and whether the player lives.

#include <cfloat>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/party/party.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata_party_util.h"
#include "tlib/game_values.h"

namespace {

using namespace gamedata_party_test;

// Checks who is in the party and who is active. Entered ids form an ordered set in the saved
// state, while the active id sits in an integer variable that entering and leaving do not touch. A
// switch picks the neighbouring id from the set and asks the battle port to make the change; the
// fake port writes the variable through its setter and records the ids it accepted. The remaining
// tests cover the player's level record under the cap and the HP limit for being alive.
class PartyPlayers : public PartyTest {};

// Entering twice and leaving without having entered both succeed, so true means that the id was
// valid, not that the set changed.
TEST_F(PartyPlayers, EnterAndLeaveRefuseOnlyTheIdZero) {
    EXPECT_TRUE(data::enter_player(20));
    EXPECT_TRUE(data::enter_player(20));
    EXPECT_TRUE(data::enter_player(10));
    EXPECT_FALSE(data::enter_player(0));
    EXPECT_EQ(data::entered_players(), (data::id_set_t{10, 20}));
    EXPECT_EQ(data::entered_player_count(), 2u);
    EXPECT_TRUE(data::is_player_entered(20));
    EXPECT_FALSE(data::is_player_entered(0));
    EXPECT_TRUE(data::leave_player(30));
    EXPECT_FALSE(data::leave_player(0));
    EXPECT_TRUE(data::leave_player(20));
    EXPECT_EQ(data::entered_players(), (data::id_set_t{10}));
}

TEST_F(PartyPlayers, EnteringMarksTheStoredSetStale) {
    // Asking for the blob makes the cached copy valid first. A change that left it valid would let
    // an outdated set be saved.
    data::saved_state().exist.blob();
    ASSERT_EQ(data::saved_state().exist.parts().blob_valid, 1u);
    data::enter_player(10);
    EXPECT_EQ(data::saved_state().exist.parts().blob_valid, 0u);
}

TEST_F(PartyPlayers, NextAndPreviousSelectionWrapsAndStartsFromTheEnds) {
    struct Case {
        data::id_set_t entered;
        std::int32_t active;
        std::int32_t next;
        std::int32_t prev;
    };
    // Next is the smallest id above the active one, or the first if there is none; previous
    // mirrors this. The active id need not be in the set: 30 against {10, 20} gives next 10 by
    // wrapping and previous 20. An empty set gives 0.
    const Case cases[] = {
        {{10, 20}, 20, 10, 10},     {{10, 20}, 30, 10, 20},
        {{10, 20}, 10, 20, 20},     {{10, 20, 30}, 10, 20, 30},
        {{10, 20, 30}, 30, 10, 20}, {{10, 20, 30}, 0, 10, 30},
        {{20}, 20, 20, 20},         {{}, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        data::entered_players_for_change() = c.entered;
        data::set_int_value(data::active_player_var, c.active);
        EXPECT_EQ(data::active_player(), c.active);
        EXPECT_EQ(data::next_entered_player(), c.next);
        EXPECT_EQ(data::prev_entered_player(), c.prev);
    }
}

TEST_F(PartyPlayers, SwitchesCallTheBattleOnlyForAnotherPlayer) {
    FakeBattle battle;
    data::enter_player(10);
    data::enter_player(20);
    data::enter_player(30);
    data::set_int_value(data::active_player_var, 10);
    EXPECT_EQ(data::switch_to_prev_player(battle), 30);
    EXPECT_EQ(data::active_player(), 30);
    // The variable the foundation reads is the same one.
    EXPECT_EQ(tavrin::data::first_int_value(), 30);
    EXPECT_EQ(data::switch_to_next_player(battle), 10);
    EXPECT_EQ(battle.switches, (std::vector<std::int32_t>{30, 10}));
    EXPECT_EQ(tavrin::data::int_value_partner(2), 20);

    // The neighbour of 10 is 20, which the fake now refuses, so the switch returns 0 and the
    // variable keeps 10.
    battle.refused = 20;
    EXPECT_EQ(data::switch_to_next_player(battle), 0);
    EXPECT_EQ(data::active_player(), 10);

    data::leave_player(20);
    data::leave_player(30);
    // Player 10 is its own neighbour now. The battle is not asked, and the list of accepted
    // switches stays at two.
    EXPECT_EQ(data::switch_to_next_player(battle), 0);
    EXPECT_EQ(data::switch_to_prev_player(battle), 0);
    EXPECT_EQ(battle.switches.size(), 2u);
}

TEST_F(PartyPlayers, LeavingTheActivePlayerKeepsVariableZero) {
    data::enter_player(10);
    data::enter_player(20);
    data::set_int_value(data::active_player_var, 20);
    data::leave_player(20);
    EXPECT_EQ(data::active_player(), 20);
    // The active id 20 has left the set, yet the search still starts from it and wraps to 10.
    EXPECT_EQ(data::next_entered_player(), 10);
}

TEST_F(PartyPlayers, ChangingTheActivePlayerResetsTheStatusCaches) {
    data::status_state_t& status = data::status_state();
    status.cached_sight_radius = 4;
    FakeBattle battle;
    data::enter_player(10);
    data::enter_player(20);
    data::set_int_value(data::active_player_var, 10);
    // Set again because making player 10 active may already have cleared it, and the check below
    // must see the effect of the switch.
    status.cached_sight_radius = 4;
    data::switch_to_next_player(battle);
    EXPECT_EQ(status.cached_sight_radius, 0);
}

TEST_F(PartyPlayers, PlayerLevelAndExperienceUseTheCapOfCell6) {
    EXPECT_EQ(data::player_level(), 1);
    // The returned kinds are 2 for a new best level, 1 for a rise below the best, 0 for the same
    // level and -1 for a fall.
    EXPECT_EQ(data::set_player_level(150), 2);
    EXPECT_EQ(data::player_record(), (data::level_exp_t{100, 100, T(100)}));
    EXPECT_EQ(data::set_player_level(100), 0);
    EXPECT_EQ(data::set_player_level(7), -1);
    EXPECT_EQ(data::player_best_level(), 100);
    EXPECT_EQ(data::set_player_exp(-50), -1);
    EXPECT_EQ(data::player_level(), 1);
    EXPECT_EQ(data::player_exp(), T(1));

    set_cells({{6, 20}});
    // T(30) means level 30, above the cap of 20. The rise from level 1 stays below the best level
    // 100, hence kind 1, and the experience is cut to 4409, one below level 21.
    EXPECT_EQ(data::set_player_exp(T(30)), 1);
    EXPECT_EQ(data::player_level(), 20);
    EXPECT_EQ(data::player_exp(), T(21) - 1);
    // At the cap the experience keeps accumulating.
    EXPECT_EQ(data::set_player_exp(T(40)), 0);
    EXPECT_EQ(data::player_exp(), T(40));
    EXPECT_EQ(data::saved_state().pc.parts().blob_valid, 0u);
}

TEST_F(PartyPlayers, PlayerLivesWithAStatusRecordOfAtLeastOneHp) {
    // Without a status record the player does not live, and asking must not create one, as the
    // next line checks.
    EXPECT_FALSE(data::player_alive());
    EXPECT_EQ(data::saved_state().status, nullptr);
    struct Case {
        double hp;
        bool alive;
    };
    const Case cases[] = {{DBL_MAX, true}, {1.0, true}, {0.5, false}, {-3.0, false}};
    for (const Case& c : cases) {
        data::status_state_t& status = data::status_state();
        status.ensure_loaded();
        status.hp = c.hp;
        EXPECT_EQ(data::player_alive(), c.alive) << c.hp;
    }
}

}  // namespace
