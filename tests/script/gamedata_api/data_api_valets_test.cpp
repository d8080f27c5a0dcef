// The valet rows called from Lua: the queries, the active set and its
// refusals, the level and experience setters with the best experience they
// keep, the level span, the removal, the spoofers, and the MP and floor
// notices that reach the battle through its port.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "data_api_party_fixture.h"
#include "gamedata/party/party.h"

namespace data_api_test {
namespace data_api_valets_test {
namespace {

using DataApiValets = DataApiPartyTest;

TEST_F(DataApiValets, QueriesAnswerZeroOrFalseForTheIdZeroAndStrangers) {
    EXPECT_EQ(eval("BTL_GetValetCount()"), "0");
    add_valet(valet_a, 3, 100);
    // Id 0 is put into the active set on purpose, so that its false answer below comes from a
    // check on the id and not from its absence.
    data::saved_state().avalet.get_for_change() = {0, valet_a};
    (void)data::status_state();
    freshen_party();
    struct case_t {
        const char* call;
        const char* answer;
    };
    // Valet 110 is not owned, yet its minimum level is answered, since that comes from the valet's
    // data and may be negative, as for 120. The maximum level is 99 even for id 0. The remaining
    // experience is the distance to the next level: 160 - 100 = 60.
    const case_t cases[] = {
        {"_BTL_IsValetAlive(0)", "false"},
        {"_BTL_IsValetAlive(100)", "true"},  // never fought: full health
        {"BTL_IsValetExist(0), BTL_IsValetExist(100), BTL_IsValetExist(110)", "false,true,false"},
        {"BTL_IsValetActive(0), BTL_IsValetActive(100), BTL_IsValetActive(110)",
         "false,true,false"},
        {"BTL_GetValetLevel(0), BTL_GetValetLevel(100), BTL_GetValetLevel(110)", "0,3,0"},
        {"BTL_GetValetExp(0), BTL_GetValetExp(100), BTL_GetValetExp(110)", "0,100,0"},
        {"BTL_GetValetMinLevel(100), BTL_GetValetMinLevel(110), BTL_GetValetMinLevel(120)",
         "5,2,-2"},
        {"BTL_GetValetMinLevel(200), BTL_GetValetMinLevel(999), BTL_GetValetMinLevel(0)", "0,0,0"},
        {"_BTL_GetValetMaxLevel(0), _BTL_GetValetMaxLevel(100)", "99,99"},
        {"BTL_GetRemainExp(100), BTL_GetRemainExp(110)", "60,0"},  // T(4) - 100
        {"BTL_GetValetCount()", "1"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(eval(c.call), c.answer) << c.call;
    }
    EXPECT_EQ(stale_party(), "");
    // HP of 0.5 is above 0 and still counts as dead, so a plain test against 0 would give the
    // wrong answer here.
    ASSERT_TRUE(data::set_valet_hp(valet_a, 0.5));
    EXPECT_EQ(eval("_BTL_IsValetAlive(100)"), "false");
}

// Cell 7 wins when both are set, cell 8 serves when 7 is missing, and 99 applies when neither is
// there.
TEST_F(DataApiValets, TheLevelCapComesFromCell7ThenCell8) {
    struct case_t {
        gamedata_test::cells_t cells;
        const char* cap;
    };
    const case_t cases[] = {{{{7, 40}, {8, 50}}, "40"}, {{{8, 50}}, "50"}, {{}, "99"}};
    for (const case_t& c : cases) {
        set_cells(c.cells);
        // The cap is read once and then cached. Without clearing the mark, the second and third
        // cases would still answer 40 from the first.
        data::process_data().valet_caches.max_level_read = false;
        EXPECT_EQ(eval("_BTL_GetValetMaxLevel(7)"), c.cap);
    }
}

TEST_F(DataApiValets, SetValetActiveRefusesStrangersAndRunningBattles) {
    // The fake is declared before its installation, so it is destroyed after it and the port does
    // not outlive its target.
    FakePartyBattle battle;
    PortInstallation<data::battle_port_t> installed(battle);
    add_valet(valet_a, 3, 100);
    data::saved_state().avalet.get_for_change() = {valet_b};
    freshen_party();
    // Not a valet: taken out of the set all the same.
    EXPECT_EQ(eval("BTL_SetValetActive(110, true)"), "false");
    EXPECT_EQ(eval("BTL_IsValetActive(110)"), "false");
    EXPECT_EQ(stale_party(), "avalet");
    EXPECT_EQ(eval("BTL_SetValetActive(100, true), BTL_IsValetActive(100)"), "true,true");
    // Nil is taken as false and deactivates the valet, and the call still answers true because the
    // change was accepted.
    EXPECT_EQ(eval("BTL_SetValetActive(100, nil), BTL_IsValetActive(100)"), "true,false");
    EXPECT_EQ(eval("BTL_SetValetActive(0, true)"), "false");
    EXPECT_EQ(eval("BTL_SetValetActive(100)"),
              frame_error("BTL_SetValetActive", 2, "[no object]", "boolean"));
    // The refused call stopped at its argument check, so the valet stays as the nil call left it.
    EXPECT_EQ(eval("BTL_IsValetActive(100)"), "false");
    // A running battle refuses and changes nothing.
    battle.running = true;
    freshen_party();
    EXPECT_EQ(eval("BTL_SetValetActive(100, true), BTL_IsValetActive(100)"), "false,false");
    EXPECT_EQ(stale_party(), "");
}

// In these cases the kind is 2 when the level passes the old best level, 1 when it rises but stays
// below that, -1 when it falls and 0 when nothing was applied. With a best level of 5, going from
// 3 to 4 gives 1 and going to 22 gives 2.
TEST_F(DataApiValets, SettersReturnTheKindAndKeepTheBestExperience) {
    struct case_t {
        const char* call;
        const char* kind;
        data::level_exp_t after;  // level, best level, experience
        std::int32_t best_exp;
        const char* stale;
    };
    // Experience is fitted to a level that is set. Raising lands on the level's first point,
    // T(99). Lowering lands on its last one: level 2 ends at T(3) - 1 = 89, one short of level 3.
    // Results of 0 experience leave the bexp section alone, because 0 does not beat an absent
    // record.
    const case_t cases[] = {
        {"BTL_SetValetLevel(100, 150)", "2", {99, 99, T(99)}, T(99), "dvalet bexp"},
        {"BTL_SetValetLevel(100, 2)", "-1", {2, 5, T(3) - 1}, T(3) - 1, "dvalet bexp"},
        {"BTL_SetValetExp(100, -10)", "-1", {1, 5, 0}, 0, "dvalet"},
        {"BTL_SetValetExp(100, 5000)", "2", {22, 22, 5000}, 5000, "dvalet bexp"},
        {"BTL_AddValetExp(100, 60)", "1", {4, 5, 160}, 160, "dvalet bexp"},
        {"BTL_AddValetExp(100, -1000)", "-1", {1, 5, 0}, 0, "dvalet"},
        // The sum saturates instead of wrapping below 0.
        {"BTL_AddValetExp(100, 2147483647)", "2", {99, 99, T(100) - 1}, T(100) - 1, "dvalet bexp"},
        // No valet: 0, and the valet map is still written anew.
        {"BTL_SetValetLevel(110, 5)", "0", {3, 5, 100}, 0, "dvalet"},
        {"BTL_AddValetExp(110, 5)", "0", {3, 5, 100}, 0, "dvalet"},
        {"BTL_SetValetExp(0, 5)", "0", {3, 5, 100}, 0, ""},
        // A refused build-up still records the best experience.
        {"BTL_BuildUpValet(100, 0)", "0", {3, 5, 100}, 100, "bexp"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.call);
        add_valet(valet_a, 3, 100);
        // Each case starts from level 3 with a best level of 5 and no banked experience. The bank
        // has to be cleared because it never falls, so a high value from an earlier case would
        // hide what a later one records.
        data::valets_for_change().at(valet_a).level.best_level = 5;
        data::saved_state().bexp.get_for_change().clear();
        freshen_party();
        EXPECT_EQ(eval(c.call), c.kind);
        EXPECT_EQ(data::valets().at(valet_a).level, c.after);
        EXPECT_EQ(data::valet_best_exp(valet_a), c.best_exp);
        EXPECT_EQ(stale_party(), c.stale);
    }
    // The best experience never falls.
    EXPECT_EQ(eval("BTL_SetValetExp(100, 5000), BTL_SetValetExp(100, 10)"), "2,-1");
    EXPECT_EQ(data::valet_best_exp(valet_a), 5000);
    EXPECT_EQ(eval("BTL_SetValetExp(100)"),
              frame_error("BTL_SetValetExp", 2, "[no object]", "number"));
}

// The span is the next level's threshold minus the current one, with the level as the row index:
// level 3 gives 700 - 300 = 400. Level 4 is the last row and gives 0. Levels below 1 count as 1,
// and 2147483647 checks that looking one level further does not overflow.
TEST_F(DataApiValets, TenderExperienceIsTheSpanOfTheCurrentLevel) {
    std::vector<info::levelinf_t> levels(5);
    const std::int32_t rows[] = {0, 0, 100, 300, 700};
    for (std::size_t l = 0; l < levels.size(); ++l) {
        levels[l].set_i32_at(8, rows[l]);
    }
    gamedata_test::write_table(tree_, "btLevel", levels);
    // Tables already loaded are dropped, so the next lookup reads the rows just written.
    info::invalidate_tables();
    add_valet(valet_a, 3, 0);
    struct case_t {
        std::int32_t level;
        const char* span;
    };
    const case_t cases[] = {
        {3, "400"},  {2, "200"},        {1, "100"}, {4, "0"},  // the last level: no next row
        {-5, "100"}, {2147483647, "0"},
    };
    for (const case_t& c : cases) {
        // The level is written straight into the record, because the setters would bring values
        // such as -5 into range before the query saw them.
        data::valets_for_change().at(valet_a).level.level = c.level;
        EXPECT_EQ(eval("BTL_GetTenderExp(100)"), c.span) << c.level;
    }
    // No valet counts as level 1.
    EXPECT_EQ(eval("BTL_GetTenderExp(0), BTL_GetTenderExp(110)"), "100,100");
}

TEST_F(DataApiValets, EraseValetKeepsTheBankedValues) {
    add_valet(valet_a, 3, 100);
    data::saved_state().avalet.get_for_change() = {valet_a};
    // Setting HP gives the valet an entry in the status record, which the erase has to remove
    // along with the valet and its place in the active set.
    ASSERT_TRUE(data::set_valet_hp(valet_a, 5.0));
    data::saved_state().bexp.get_for_change()[valet_a] = 900;
    data::saved_state().vyriki.get_for_change()[valet_a] = 3;
    data::saved_state().ryriki.get_for_change()[valet_a] = 2;
    freshen_party();
    EXPECT_EQ(eval("BTL_EraseValet(100)"), "true");
    EXPECT_EQ(eval("BTL_IsValetExist(100), BTL_IsValetActive(100), BTL_GetValetCount()"),
              "false,false,0");
    EXPECT_EQ(status().valets.count(valet_a), 0u);
    EXPECT_EQ(data::valet_best_exp(valet_a), 900);
    EXPECT_EQ(data::saved_state().vyriki.get().at(valet_a), 3);
    EXPECT_EQ(data::saved_state().ryriki.get().at(valet_a), 2);
    EXPECT_EQ(stale_party(), "dvalet avalet status");
    // Erasing a valet that is not there still answers true; id 0 is refused.
    EXPECT_EQ(eval("BTL_EraseValet(0), BTL_EraseValet(999)"), "false,true");
}

// The active set is emptied whole, including valet_b, which was never added as a valet. The count
// of 3 at the end is valet_a, the spoofer and valet 50, which the normalizing created.
TEST_F(DataApiValets, ResetActiveValetsAndNormalizeSpooferReachTheirOperations) {
    add_valet(valet_a, 3, 100);
    data::saved_state().avalet.get_for_change() = {valet_a, valet_b};
    EXPECT_EQ(eval("select('#', BTL_ResetActiveValets())"), "0");
    EXPECT_TRUE(data::saved_state().avalet.get().empty());
    // A lone spoofer brings its family's other valet at its own level.
    add_valet(spoofer_53, 7, T(7));
    EXPECT_EQ(eval("select('#', BTL_NormalizeSpoofer())"), "0");
    EXPECT_EQ(eval("BTL_IsValetExist(50), BTL_GetValetLevel(50), BTL_GetValetCount()"), "true,7,3");
}

// The rule is to bring the old MP between 0 and the maximum in variable 14, then add the truncated
// delta without limiting the sum again: 12 with a maximum of 10 becomes 10, and adding 5 gives 15.
// A delta below 1 skips both steps, so 12 stays 12 even above the maximum.
TEST_F(DataApiValets, OnChangeMpAddsToTheClampedMpAndAlwaysTellsTheBattle) {
    FakePartyBattle battle;
    PortInstallation<data::battle_port_t> installed(battle);
    // No status record: none is made, the battle is told.
    EXPECT_EQ(run("BTL_OnChangeMP(5)"), "");
    EXPECT_EQ(data::saved_state().status, nullptr);
    EXPECT_EQ(battle.calls, std::vector<std::string>{"on_change_mp"});

    struct case_t {
        const char* name;
        std::vector<std::int32_t> ints;
        std::int32_t mp;
        const char* delta;
        std::int32_t after;
    };
    std::vector<std::int32_t> max_10(15, 0);
    max_10[14] = 10;
    std::vector<std::int32_t> max_negative(15, 0);
    max_negative[14] = -3;
    const case_t cases[] = {
        {"clamped to the maximum, then added", max_10, 12, "5", 15},
        {"a delta of 0 changes nothing", max_10, 12, "0", 12},
        {"a negative delta changes nothing", max_10, 12, "-3", 12},
        {"a negative MP starts from 0", max_10, -4, "3", 3},
        {"no variable 14: maximum 0", {0}, 12, "5", 5},
        {"a negative maximum counts as 0", max_negative, 12, "5", 5},
        {"the delta truncated", max_10, 3, "2.9", 5},
        {"the sum saturates", max_10, 10, "2147483647", 2147483647},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        set_ints(c.ints);
        status().mp = c.mp;
        // Setting the variables and the MP marks sections as well, so the marks are cleared after
        // both and just before the call.
        freshen_party();
        battle.calls.clear();
        EXPECT_EQ(run(std::string("BTL_OnChangeMP(") + c.delta + ")"), "");
        EXPECT_EQ(status().mp, c.after);
        // Only a delta of at least 1 writes the record anew.
        const bool added = std::stod(c.delta) >= 1.0;
        EXPECT_EQ(stale_party(), added ? "status" : "");
        EXPECT_EQ(battle.calls, std::vector<std::string>{"on_change_mp"});
    }
}

TEST_F(DataApiValets, OnInitializedFloorIsTheBattlesAlone) {
    // Without the battle's port: nothing, and no dungeon record.
    EXPECT_EQ(run("BTL_OnInitializedFloor()"), "");
    EXPECT_EQ(data::saved_state().dungeon, nullptr);
    // The port is installed halfway through, so the same call is seen first without a battle and
    // then with one.
    FakePartyBattle battle;
    PortInstallation<data::battle_port_t> installed(battle);
    EXPECT_EQ(run("BTL_OnInitializedFloor()"), "");
    EXPECT_EQ(battle.calls, std::vector<std::string>{"floor_initialized"});
    EXPECT_EQ(data::saved_state().dungeon, nullptr);
    EXPECT_EQ(stale_party(), "");
}

}  // namespace
}  // namespace data_api_valets_test
}  // namespace data_api_test
