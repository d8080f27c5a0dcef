// The player rows called from Lua: the entered players, the active player
// and its switches through the battle's port, the alive tests, and the
// level and experience getters and setters with the sections they leave to
// be written anew.

#include <cfloat>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "data_api_party_fixture.h"
#include "gamedata/party/party.h"

namespace data_api_test {
namespace data_api_players_test {
namespace {

using DataApiPlayers = DataApiPartyTest;

// Copies the ids into a set, so the comparisons below do not depend on the order in which the
// players are kept. An id held twice would not show here.
std::set<std::int32_t> entered() {
    const auto& ids = data::entered_players();
    return {ids.begin(), ids.end()};
}

TEST_F(DataApiPlayers, EnteringAndLeavingRefuseOnlyTheIdZero) {
    // Entering twice succeeds both times and leaves the player in the party.
    EXPECT_EQ(eval("BTL_EnterPlayer(20), BTL_EnterPlayer(20)"), "true,true");
    EXPECT_EQ(entered(), (std::set<std::int32_t>{20}));
    EXPECT_EQ(stale_party(), "exist");
    freshen_party();
    // The sections were made fresh just before, so the empty probe after this shows that a refused
    // id does not drop the blob.
    EXPECT_EQ(eval("BTL_EnterPlayer(0), BTL_LeavePlayer(0)"), "false,false");
    EXPECT_EQ(stale_party(), "");
    // The id is cut to a whole number, so 10.7 enters player 10.
    EXPECT_EQ(eval("BTL_EnterPlayer(10.7), BTL_IsExistPlayer(10), BTL_IsExistPlayer(0)"),
              "true,true,false");
    // Leaving a player who never entered is done as well.
    EXPECT_EQ(eval("BTL_LeavePlayer(30), BTL_LeavePlayer(10), BTL_IsExistPlayer(10)"),
              "true,true,false");
    EXPECT_EQ(entered(), (std::set<std::int32_t>{20}));
    EXPECT_EQ(eval("BTL_EnterPlayer()"),
              frame_error("BTL_EnterPlayer", 1, "[no object]", "number"));
}

// Previous and next step through the entered ids and wrap at both ends. With 10, 20 and 30
// entered, previous from 10 gives 30. An active player who is not entered, such as 40, goes to the
// last id for previous and to the first for next. The answer is 0 when there is nobody else to
// switch to or the battle refuses, and the active player then stays as it was.
TEST_F(DataApiPlayers, SwitchesFollowTheEnteredPlayersInIdOrder) {
    FakePartyBattle battle;
    // Declared after the fake, so it is destroyed first and the port is no longer installed when
    // the fake goes away.
    PortInstallation<data::battle_port_t> installed(battle);
    struct case_t {
        const char* name;
        std::vector<std::int32_t> party;
        std::int32_t active;
        std::int32_t refused;
        std::int32_t previous;  // the answer, and the active player after it
        std::int32_t next;      // from the active player as it was
    };
    const case_t cases[] = {
        {"the first wraps to the last", {10, 20, 30}, 10, -1, 30, 20},
        {"the middle one", {10, 20, 30}, 20, -1, 10, 30},
        {"a party of one", {10}, 10, -1, 0, 0},
        {"the active player not entered", {10, 20}, 40, -1, 20, 10},
        {"nobody entered", {}, 10, -1, 0, 0},
        {"the battle refuses", {10, 20}, 10, 20, 0, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        data::saved_state().exist.get_for_change() = {c.party.begin(), c.party.end()};
        battle.refused = c.refused;
        set_ints({c.active});
        EXPECT_EQ(eval("BTL_PrevActivePlayer()"), std::to_string(c.previous));
        EXPECT_EQ(eval("BTL_GetActivePlayer()"),
                  std::to_string(c.previous != 0 ? c.previous : c.active));
        // Put back because a successful previous has already moved the active player, and both
        // directions are meant to start from the same one.
        set_ints({c.active});
        EXPECT_EQ(eval("BTL_NextActivePlayer()"), std::to_string(c.next));
        EXPECT_EQ(eval("BTL_GetActivePlayer()"), std::to_string(c.next != 0 ? c.next : c.active));
    }
    // The Part's walk: previous from 10 makes 30 active, next then 10.
    data::saved_state().exist.get_for_change() = {10, 20, 30};
    battle.refused = -1;
    set_ints({10});
    // Lua evaluates the two calls from left to right, so next starts from 30, the result of
    // previous, and wraps to 10.
    EXPECT_EQ(eval("BTL_PrevActivePlayer(), BTL_NextActivePlayer()"), "30,10");

    // The direct switch: the id 0 never reaches the battle.
    battle.calls.clear();
    EXPECT_EQ(eval("_BTL_SetActivePlayer(20), BTL_GetActivePlayer()"), "true,20");
    EXPECT_EQ(eval("_BTL_SetActivePlayer(0), BTL_GetActivePlayer()"), "false,20");
    battle.refused = 30;
    EXPECT_EQ(eval("_BTL_SetActivePlayer(30), BTL_GetActivePlayer()"), "false,20");
    // The fake notes a switch before it decides on it, so the refused 30 is listed. The missing 0
    // shows that this id was turned down before the port was called.
    EXPECT_EQ(battle.calls, (std::vector<std::string>{"switch 20", "switch 30"}));
}

// No port is installed here, so even a switch to an entered player fails and the stored active
// player is kept. With no integer variables at all the active player reads as 0.
TEST_F(DataApiPlayers, WithoutTheBattlesPortEverySwitchIsRefused) {
    data::saved_state().exist.get_for_change() = {10, 20};
    set_ints({10});
    EXPECT_EQ(eval("_BTL_SetActivePlayer(20), BTL_NextActivePlayer(), BTL_PrevActivePlayer()"),
              "false,0,0");
    EXPECT_EQ(eval("BTL_GetActivePlayer()"), "10");
    set_ints({});
    EXPECT_EQ(eval("BTL_GetActivePlayer()"), "0");
}

TEST_F(DataApiPlayers, ThePlayerIsAliveFromOneHitPointAndNeverMadeAlive) {
    EXPECT_EQ(eval("BTL_IsPlayerAlive()"), "false");
    // Asking whether the player is alive must not create the status record. This has to be checked
    // before status() below, which makes it.
    EXPECT_EQ(data::saved_state().status, nullptr);
    struct case_t {
        double hp;
        const char* alive;
    };
    // The limit is 1 and not just above 0, so 0.5 counts as dead. DBL_MAX would expose a
    // conversion to an integer that cannot hold it.
    for (const case_t c : {case_t{0.5, "false"}, case_t{1.0, "true"}, case_t{-5.0, "false"},
                           case_t{DBL_MAX, "true"}}) {
        status().hp = c.hp;
        EXPECT_EQ(eval("BTL_IsPlayerAlive()"), c.alive) << c.hp;
    }
}

TEST_F(DataApiPlayers, TheBossTestPrefersTheStoredResult) {
    FakePartyBattle battle;
    PortInstallation<data::battle_port_t> installed(battle);
    battle.running = true;
    battle.boss = true;
    // A stored result answers with its boss flag; the battle is not asked.
    data::latest_result_for_change() = {2, 0, 0, false};
    // The battle is running with its boss alive, so an answer taken from it would be true. The
    // false can only be the flag of the stored result.
    EXPECT_EQ(eval("BTL_IsBossAlive()"), "false");
    data::latest_result_for_change() = {0, 0, 0, true};
    battle.running = false;
    EXPECT_EQ(eval("BTL_IsBossAlive()"), "true");
    EXPECT_TRUE(battle.calls.empty());
    // Without one the battle answers.
    data::reset_latest_result();
    // The battle was stopped above, and the fake reports a living boss only while it is running.
    EXPECT_EQ(eval("BTL_IsBossAlive()"), "false");
    battle.running = true;
    EXPECT_EQ(eval("BTL_IsBossAlive()"), "true");
    battle.boss = false;
    EXPECT_EQ(eval("BTL_IsBossAlive()"), "false");
    // One call for each of the three questions asked since the stored result was reset, so the
    // battle is asked anew each time.
    EXPECT_EQ(battle.calls.size(), 3u);
}

TEST_F(DataApiPlayers, LevelSettersReturnTheKindOfTheChange) {
    struct case_t {
        const char* call;
        const char* kind;
        data::level_exp_t after;  // level, best level, experience
    };
    // With T(L) = 10 L^2 the start is level 5, best level 8 and 250 experience. The cases run in
    // order, each from the record the last one left.
    data::saved_state().pc.get_for_change() = {5, 8, T(5)};
    const case_t cases[] = {
        {"BTL_SetPlayerLevel(9)", "2", {9, 9, T(9)}},
        {"BTL_SetPlayerLevel(7)", "-1", {7, 9, T(8) - 1}},
        {"BTL_SetPlayerLevel(7.9)", "0", {7, 9, T(8) - 1}},
        {"BTL_SetPlayerLevel(150)", "2", {100, 100, T(100)}},
        {"BTL_SetPlayerLevel(0)", "-1", {1, 100, 0}},
        {"BTL_SetPlayerExp(1000)", "1", {10, 100, 1000}},
        {"BTL_SetPlayerExp(-50)", "-1", {1, 100, 0}},
    };
    // Kind 2 is a rise that sets a new best level, 1 a rise below the best, 0 no change of level
    // and -1 a fall. Going from 9 to 7 cuts 810 experience to T(8) - 1 = 639, the most level 7 can
    // hold. Level 150 stops at 100. Level 0 becomes level 1 with experience 0, not with T(2) - 1 =
    // 39.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.call);
        freshen_party();
        EXPECT_EQ(eval(c.call), c.kind);
        EXPECT_EQ(data::player_record(), c.after);
        EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetPlayerBestLevel(), BTL_GetPlayerExp()"),
                  std::to_string(c.after.level) + "," + std::to_string(c.after.best_level) + "," +
                      std::to_string(c.after.experience));
        // Expected for the case of kind 0 too: the blob is dropped even when the record comes out
        // unchanged.
        EXPECT_EQ(stale_party(), "pc");
    }
    // The player's cap is configuration cell 6.
    set_cells({{6, 5}});
    // Cell 6 now caps the level at 5. The rise from 1 to 5 stays below the best level of 100, so
    // the kind is 1 and not 2.
    EXPECT_EQ(eval("BTL_SetPlayerLevel(150), BTL_GetPlayerLevel()"), "1,5");
}

// Both ids get the same fixed answer, and no section is touched, but the argument itself is still
// required.
TEST_F(DataApiPlayers, TheBogyAnswersFalse) {
    EXPECT_EQ(eval("_BTL_SetBogy(1), _BTL_SetBogy(-3)"), "false,false");
    EXPECT_EQ(eval("_BTL_SetBogy()"), frame_error("_BTL_SetBogy", 1, "[no object]", "number"));
    EXPECT_EQ(stale_party(), "");
}

}  // namespace
}  // namespace data_api_players_test
}  // namespace data_api_test
