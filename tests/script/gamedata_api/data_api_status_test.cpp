// The status reset and test rows called from Lua: the status and bag resets
// reach their operations (whose own cases are in status_script_test.cpp and
// tests/gamedata/item_script_test.cpp), the new-game seeds from a known
// generator state, the two test statuses and the entries that only check
// their arguments.

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_api_party_fixture.h"
#include "gamedata/state/item_rules.h"

namespace data_api_test {
namespace data_api_status_test {
namespace {

using DataApiStatus = DataApiPartyTest;

// The argument picks the target. True sends the player and the valet to level 1 with 0 experience,
// while the best level 10 and the valet's best experience 5000 stay. False brings both back from
// those banked values, so the second half works only because the first ran on the same state.
TEST_F(DataApiStatus, ResetStatusReachesTheResetWithItsFlag) {
    data::saved_state().pc.get_for_change().set_exp(1000, 100);  // level 10
    add_valet(valet_a, 22, 5000);
    data::saved_state().avalet.get_for_change().insert(valet_a);
    status().mp = 5;
    freshen_party();

    EXPECT_EQ(eval("_BTL_ResetStatus(true)"), "true");
    EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetPlayerExp(), BTL_GetPlayerBestLevel()"), "1,0,10");
    EXPECT_EQ(eval("BTL_GetValetLevel(100), BTL_GetValetExp(100)"), "1,0");
    EXPECT_EQ(data::valet_best_exp(valet_a), 5000);
    EXPECT_EQ(eval("BTL_IsValetActive(100)"), "false");
    EXPECT_EQ(data::saved_state().status, nullptr);
    EXPECT_EQ(stale_party(), "pc dvalet avalet bexp");

    // nil is false: back to the banked experience.
    EXPECT_EQ(eval("_BTL_ResetStatus(nil)"), "true");
    EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetPlayerExp()"), "10,1000");
    EXPECT_EQ(eval("BTL_GetValetLevel(100), BTL_GetValetExp(100)"), "22,5000");

    // A missing argument is not the same as nil: nil passes as false, an omitted one is refused
    // before anything runs.
    EXPECT_EQ(eval("_BTL_ResetStatus()"),
              frame_error("_BTL_ResetStatus", 1, "[no object]", "boolean"));
}

// Three entries cover one repair each. The hero is in the exist set, so that sword keeps its owner
// and loses its curse. Player 30 is not, so the second owner becomes 0. The third turns from
// unidentified to identified.
TEST_F(DataApiStatus, ResetItemReachesTheBagResetAndMakesNoDungeonRecord) {
    data::saved_state().exist.get_for_change().insert(hero);
    bag().push_back(entry(sword, hero, 1, data::item_cursed));
    bag().push_back(entry(sword, player_30));
    item_t unknown = entry(potion, 0, 3);
    unknown.flags = (unknown.flags & ~data::item_identified) | data::item_unidentified;
    bag().push_back(unknown);
    ASSERT_EQ(data::saved_state().dungeon, nullptr);

    EXPECT_EQ(eval("BTL_ResetItem()"), "true");
    EXPECT_EQ(data::saved_state().dungeon, nullptr);
    ASSERT_EQ(bag_entries().size(), 3u);
    EXPECT_EQ(bag_entries()[0].owner, hero);
    EXPECT_FALSE(bag_entries()[0].is_cursed());
    EXPECT_EQ(bag_entries()[1].owner, 0);
    EXPECT_EQ(bag_entries()[2].flags & (data::item_identified | data::item_unidentified),
              data::item_identified);

    // A record without claims is left as it is; one with claims is emptied.
    (void)data::dungeon_state();
    // Making the empty record may itself mark the section, so the marks are cleared first and what
    // remains comes from the reset.
    freshen_party();
    EXPECT_EQ(eval("BTL_ResetItem()"), "true");
    EXPECT_EQ(stale_party(), "");
    data::dungeon_state_for_change().claim_map.get_for_change()[potion] = {1, 0};
    freshen_party();
    EXPECT_EQ(eval("BTL_ResetItem()"), "true");
    EXPECT_EQ(stale_party(), "dungeon");
    EXPECT_TRUE(data::dungeon_state().claim_map.get().empty());
}

TEST_F(DataApiStatus, ResetGameDataDrawsTheSeedsFromItsOwnState) {
    // These four words are the usual starting state of xorshift128. Its first output is
    // 3701687786, which reads as -593279510 when signed, so the expected values can be worked out
    // independently.
    data::saved_state().expedition_state = {123456789, 362436069, 521288629, 88675123};
    data::saved_state().expedition_seeded = true;
    data::unit_random_states()[1] = 2;
    (void)data::dungeon_state();
    data::dungeon2_state().value_p = 5;
    status().mp = 7;

    EXPECT_EQ(eval("BTL_ResetGameData()"), "true");
    EXPECT_EQ(eval("DAT_GetSigned(8), DAT_GetSigned(9), DAT_GetSigned(10), DAT_GetSigned(11)"),
              "-593279510,458299110,-1794094678,-661847888");
    EXPECT_TRUE(data::unit_random_states().empty());
    EXPECT_EQ(data::saved_state().dungeon, nullptr);
    EXPECT_EQ(data::saved_state().dungeon2, nullptr);
    // Unlike the status reset, this one keeps the status record, so MP is still 7 afterwards.
    ASSERT_NE(data::saved_state().status, nullptr);
    EXPECT_EQ(status().mp, 7);

    // The second reset goes on with outputs five to eight of the same sequence, which shows that
    // the generator state is kept and not seeded again.
    EXPECT_EQ(eval("BTL_ResetGameData()"), "true");
    EXPECT_EQ(eval("DAT_GetSigned(8), DAT_GetSigned(9), DAT_GetSigned(10), DAT_GetSigned(11)"),
              "516391518,-1917697722,-1695017917,717229868");
}

// HP is 31 times the rate plus 0.5, raised to at least 1. A rate of 1 or more stores DBL_MAX
// instead of the product. The rate -3 gives -92.5 and so ends at 1.
TEST_F(DataApiStatus, TestStatus2TakesTheCampsMaximumHp) {
    set_ints({hero});  // the active player: base HP 31
    struct case_t {
        const char* rate;
        double hp;
    };
    const case_t cases[] = {
        {"0.5", 16.0},              // 15.5 + 0.5, kept as a double
        {"0.9", 31.0 * 0.9 + 0.5},  // not rounded
        {"0.01", 1.0},              // 0.81 is raised to 1
        {"0", 1.0},
        {"-3", 1.0},
        {"1", DBL_MAX},
        {"1.5", DBL_MAX},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.rate);
        freshen_party();
        EXPECT_EQ(run(std::string("_BTL_TestStatus2(1, ") + c.rate + ", 12, 3.9, 40, 9, 9, 9, 9)"),
                  "");
        EXPECT_DOUBLE_EQ(status().hp, c.hp);
        EXPECT_EQ(status().mp, 12);
        EXPECT_EQ(status().fullness, 40);
        EXPECT_EQ(status().dp, 3.0f);
        EXPECT_EQ(stale_party(), "pc status");
    }
    // The level with the player cap and the experience fitted to it.
    EXPECT_EQ(run("_BTL_TestStatus2(150, 0.5, -7.8, -2.5, 0, 0, 0, 0, 0)"), "");
    EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetPlayerExp()"), "100,100000");
    EXPECT_EQ(status().mp, -7);
    EXPECT_EQ(status().dp, -2.0f);
    EXPECT_EQ(run("_BTL_TestStatus2(5, 1, 0, 0, 0, 0, 0, 0, 0)"), "");
    EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetPlayerExp()"), "5,250");

    EXPECT_EQ(eval("_BTL_TestStatus2(1, 1, 1, 1, 1, 1, 1, 1)"),
              frame_error("_BTL_TestStatus2", 9, "[no object]", "number"));
}

// The order differs from the second test status: fullness is the seventh number, then come the
// valet's level and HP rate. DP keeps its fraction here, and the valet's HP gets no added 0.5.
TEST_F(DataApiStatus, TestStatusTakesNineNumbers) {
    add_valet(valet_a, 1, 0);
    EXPECT_EQ(run("_BTL_TestStatus(3, 0, 10, 2.5, 9, 9, 20, 4, 0.5)"), "");
    EXPECT_EQ(eval("BTL_GetPlayerLevel(), BTL_GetValetLevel(100)"), "3,4");
    EXPECT_EQ(status().hp, 1.0);
    EXPECT_EQ(status().mp, 10);
    EXPECT_EQ(status().fullness, 20);
    EXPECT_EQ(status().dp, 2.5f);
    EXPECT_EQ(data::valet_hp(valet_a), 30.0);  // 60 x 0.5

    // A surplus argument is refused too, with the found and expected kinds the other way round
    // from a missing one.
    EXPECT_EQ(eval("_BTL_TestStatus(3, 0, 10, 2.5, 9, 9, 20, 4, 0.5, 1)"),
              frame_error("_BTL_TestStatus", 10, "number", "[no object]"));
}

TEST_F(DataApiStatus, FixedAnswersOnlyCheckTheirArguments) {
    EXPECT_EQ(eval("BTL_TestLatestValetLevel(5), BTL_TestLatestValetLevel(-1)"), "false,false");
    // Counting with select tells a call that returns no value from one that returns nil.
    EXPECT_EQ(eval("select('#', _BTL_TestPoint(1, 2, 3, 4))"), "0");
    EXPECT_EQ(eval("_BTL_TestPoint(1, 2, 3)"),
              frame_error("_BTL_TestPoint", 4, "[no object]", "number"));
    EXPECT_EQ(eval("BTL_TestLatestValetLevel()"),
              frame_error("BTL_TestLatestValetLevel", 1, "[no object]", "number"));
    EXPECT_EQ(stale_party(), "");
}

}  // namespace
}  // namespace data_api_status_test
}  // namespace data_api_test
