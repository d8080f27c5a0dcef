// The youkon and youriki rows called from Lua: the player's pool with its
// cap, the valets' kinds with their shared room and price, the youriki value
// and rank with their caps and erasure at 0, the rank skills of the master
// record, the youriki marks and the two commands that do nothing; with the
// saved sections each call leaves to be written anew.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_api_party_fixture.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"

namespace data_api_test {
namespace data_api_youkon_test {
namespace {

// The call may list several Lua calls, and the answer is then their results joined by commas, as
// in "99,999" for an adder followed by its getter.
struct step_t {
    const char* call;
    const char* answer;
};

// A master record whose learn entries are {skill, condition, rank}.
struct learn_t {
    std::int32_t skill;
    std::int16_t condition;
    std::int16_t rank;
};
// Entries are 12 bytes each from byte 8: the skill in the first 4, then two 16-bit values. Entry 1
// therefore has its skill at byte 20, its condition at 24 and its rank at 26. The record starts
// zeroed, so whatever is not set here stays 0.
info::masterinf_t master(std::int32_t unit_id, const std::vector<learn_t>& entries) {
    info::masterinf_t m{};
    m.set_i32_at(0, unit_id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m.set_i32_at(8 + 12 * i, entries[i].skill);
        m.set_u16_at(12 + 12 * i, static_cast<std::uint16_t>(entries[i].condition));
        m.set_u16_at(14 + 12 * i, static_cast<std::uint16_t>(entries[i].rank));
    }
    return m;
}

// The condition that binds an entry to a rank. An entry with another condition is passed over by
// the rank skill lookup, whatever its rank field holds.
constexpr std::int16_t kByRank = 0x7FFF;

class DataApiYoukon : public DataApiPartyTest {
protected:
    // The base set-up runs first because the table is written into its file tree. The tables are
    // invalidated after the write so that the new btMaster is the one looked up.
    void SetUp() override {
        DataApiPartyTest::SetUp();
        const std::vector<learn_t> entries = {
            {0x22000009, 1, 1},                         // a level window
            {0x22000001, kByRank, 1}, {0, kByRank, 2},  // empty
            {0x22000002, kByRank, 2}, {0x22000016, kByRank, 16},
        };
        gamedata_test::write_table(tree_, "btMaster",
                                   std::vector<info::masterinf_t>{master(valet_a, entries)});
        info::invalidate_tables();
        add_valet(valet_a, 3, 100);
    }

    // Steps share the state, so each starts from what the one before it left. The steps also count
    // on the calls of one list running from left to right, so that a getter sees what the setter
    // before it stored.
    void run_steps(const std::vector<step_t>& steps) {
        for (const step_t& s : steps) {
            EXPECT_EQ(eval(s.call), s.answer) << s.call;
        }
    }
    // Stores the amounts straight into the map, past the room check of the script calls, which
    // lets a test start above the shared cap. The party is freshened afterwards so that a later
    // stale check shows only what the script calls touched.
    static void set_valet_youkon(std::int32_t id, std::array<std::int32_t, 4> amounts) {
        data::valets_for_change().at(id).youkon = amounts;
        freshen_party();
    }
    // Tells an erased entry from a stored 0, which the getter cannot do, since it answers 0 for
    // both.
    static std::size_t youriki_entries(std::int32_t id) {
        return data::saved_state().vyriki.get().count(id);
    }
    static std::size_t rank_entries(std::int32_t id) {
        return data::saved_state().ryriki.get().count(id);
    }
};

// The setter and the adder answer the change that was made, not the new amount, so each step reads
// the pool back as well.
TEST_F(DataApiYoukon, ThePlayersPoolIsClampedToItsCap) {
    // Integer variable 4; 0 while the variables are fewer.
    set_ints({1, 2, 3, 4});
    EXPECT_EQ(eval("BTL_GetYoukon()"), "0");
    data::set_int_value(data::youkon_var, 900);
    freshen_party();
    // 900 + 300 is 1200, which is cut to the cap of 999; the change answered is 99.
    run_steps({
        {"BTL_GetYoukonLimit(), BTL_GetYoukon()", "999,900"},
        {"BTL_AddYoukon(300), BTL_GetYoukon()", "99,999"},
    });
    EXPECT_EQ(stale_party(), "ivalue");
    data::set_int_value(data::youkon_var, 900);
    run_steps({
        // Added in 64 bits: the largest delta still ends at the cap.
        {"BTL_AddYoukon(2147483647), BTL_GetYoukon()", "99,999"},
        {"BTL_SetYoukon(-5), BTL_GetYoukon()", "-999,0"},
        {"BTL_SetYoukon(2.9), BTL_GetYoukon()", "2,2"},
    });
    // A lowered cap: adding 0 leaves the pool above it untouched.
    set_cells({{187, 100}});
    data::set_int_value(data::youkon_var, 500);
    freshen_party();
    run_steps({
        {"BTL_GetYoukonLimit(), BTL_AddYoukon(0), BTL_GetYoukon()", "100,0,500"},
    });
    EXPECT_EQ(stale_party(), "");
    // Unlike 0, a real change brings the pool under the lowered cap: 500 - 1 is 499, cut to 100,
    // so a delta of -1 answers -400.
    run_steps({{"BTL_AddYoukon(-1), BTL_GetYoukon()", "-400,100"}});
    // A negative cap cell counts as a cap of 0.
    set_cells({{187, -5}});
    EXPECT_EQ(eval("BTL_GetYoukonLimit()"), "0");
}

TEST_F(DataApiYoukon, ValetKindsShareOneCap) {
    set_cells({{188, 50}});
    set_valet_youkon(valet_a, {0, 10, 20, 5});
    // Cell 188 is the shared cap, and a kind's room is that cap less the other kinds: for kind 2
    // it is 50 - (0 + 10 + 5) = 35. Kind 4 stands for all four together, with the whole cap as its
    // limit and the sum 35 as its amount. Valet 0, a stranger and kind 5 answer 0.
    run_steps({
        {"_BTL_GetValetYoukonLimit(100, 2), _BTL_GetValetYoukonLimit(100, 4)", "35,50"},
        {"_BTL_GetValetYoukonLimit(100, 0), _BTL_GetValetYoukonLimit(100, 5)", "15,0"},
        {"_BTL_GetValetYoukon(100, 4), _BTL_GetValetYoukon(100, 5)", "35,0"},
        {"_BTL_GetValetYoukon(0, 1), _BTL_GetValetYoukon(110, 1)", "0,0"},
        {"_BTL_GetValetYoukonLimit(0, 4), _BTL_GetValetYoukonLimit(110, 4)", "0,0"},
    });
    EXPECT_EQ(stale_party(), "");
    // Setting kind 2 to 40 stops at its room of 35, a change of 15, and the sum is then 50.
    // Emptying kind 1 frees 10 points, which is just what kind 3 can take: 5 + 100 is cut to 50 -
    // 35 = 15, a change of 10.
    run_steps({
        {"BTL_SetValetYoukon(100, 2, 40), _BTL_GetValetYoukon(100, 2)", "15,35"},
        {"_BTL_GetValetYoukon(100, 4), _BTL_GetValetYoukonLimit(100, 4)", "50,50"},
        {"_BTL_GetValetYoukonLimit(100, 1)", "10"},
        {"BTL_AddValetYoukon(100, 1, -30), _BTL_GetValetYoukon(100, 1)", "-10,0"},
        {"BTL_AddValetYoukon(100, 3, 100), _BTL_GetValetYoukon(100, 3)", "10,15"},
    });
    EXPECT_EQ(stale_party(), "dvalet");
    // The kinds past the shared cap: kind 0's room is below 0, and a set
    // stores 0, not the negative room.
    set_valet_youkon(valet_a, {0, 30, 30, 0});
    // The others hold 60 of 50, hence the room of -10. Kind 4 is a sum and can be read but not
    // changed, so adding to it answers 0 and leaves 60.
    run_steps({
        {"_BTL_GetValetYoukonLimit(100, 0)", "-10"},
        {"BTL_SetValetYoukon(100, 0, 5), _BTL_GetValetYoukon(100, 0)", "0,0"},
        {"BTL_SetValetYoukon(100, 5, 5), BTL_SetValetYoukon(100, -1, 5)", "0,0"},
        {"BTL_AddValetYoukon(100, 4, 5), _BTL_GetValetYoukon(100, 4)", "0,60"},
    });
    EXPECT_EQ(data::valet_info(valet_a), (std::array<std::int32_t, 4>{0, 30, 30, 0}));
}

// A valet id of 0 or a delta of 0 is refused before the map is taken. The other calls also answer
// 0, yet they mark the valets' section to be written, even when the amount set is the one already
// there.
TEST_F(DataApiYoukon, ValetSettersTakeTheMapForChangingExceptForRefusals) {
    set_cells({{188, 50}});
    set_valet_youkon(valet_a, {0, 10, 20, 5});
    struct case_t {
        const char* call;
        const char* answer;
        const char* stale;
    };
    const case_t cases[] = {
        {"BTL_SetValetYoukon(0, 1, 5)", "0", ""},
        {"BTL_AddValetYoukon(100, 1, 0)", "0", ""},
        {"BTL_AddValetYoukon(0, 1, 5)", "0", ""},
        // A stranger or a kind that names no amount: nothing changes, but the
        // map was taken for changing.
        {"BTL_SetValetYoukon(110, 1, 5)", "0", "dvalet"},
        {"BTL_AddValetYoukon(999, 1, 5)", "0", "dvalet"},
        {"BTL_SetValetYoukon(100, 5, 5)", "0", "dvalet"},
        {"BTL_SetValetYoukon(100, 1, 10)", "0", "dvalet"},
    };
    for (const case_t& c : cases) {
        // Freshened before each call, so that the mark seen afterwards comes from that call alone.
        freshen_party();
        EXPECT_EQ(eval(c.call), c.answer) << c.call;
        EXPECT_EQ(stale_party(), c.stale) << c.call;
    }
    EXPECT_EQ(data::valet_info(valet_a), (std::array<std::int32_t, 4>{0, 10, 20, 5}));
    // A missing argument is an error and not a 0: the message names argument 3, what was found
    // there and what was expected.
    EXPECT_EQ(eval("BTL_SetValetYoukon(100, 1)"),
              frame_error("BTL_SetValetYoukon", 3, "[no object]", "number"));
}

// The cost is the price in cell 189 times the points really gained. From 20 to 25 that is 5 * 3 =
// 15; a wish for 100 ends at the room of 35 and costs 15 * 3 = 45. Staying level or going down
// costs nothing.
TEST_F(DataApiYoukon, RaisingAKindCostsItsPricePerPointUpToTheRoom) {
    set_valet_youkon(valet_a, {0, 10, 20, 5});
    struct case_t {
        gamedata_test::cells_t cells;
        const char* call;
        const char* cost;
    };
    const case_t cases[] = {
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(100, 2, 20)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(100, 2, 10)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(100, 2, 25)", "15"},
        // Only up to the room of 35.
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(100, 2, 100)", "45"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(0, 2, 25)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(110, 2, 25)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeSetYoukonCost(100, 5, 25)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeAddYoukonCost(100, 2, 5)", "15"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeAddYoukonCost(100, 2, 1000)", "45"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeAddYoukonCost(100, 2, 0)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeAddYoukonCost(100, 2, -5)", "0"},
        {{{188, 50}, {189, 3}}, "BTL_ComputeAddYoukonCost(0, 2, 5)", "0"},
        // Without a price, or with a negative one, raising is free.
        {{{188, 50}}, "BTL_ComputeSetYoukonCost(100, 2, 30)", "0"},
        {{{188, 50}, {189, -3}}, "BTL_ComputeSetYoukonCost(100, 2, 30)", "0"},
    };
    for (const case_t& c : cases) {
        // Each case brings its full set of cells; the case without cell 189 relies on the price of
        // the earlier cases being gone.
        set_cells(c.cells);
        EXPECT_EQ(eval(c.call), c.cost) << c.call;
    }
    // Asking for a cost changes nothing that is saved.
    EXPECT_EQ(stale_party(), "");
}

TEST_F(DataApiYoukon, YourikiIsCappedByTheLargestRankNeedAndErasedAtZero) {
    set_cells({{198, 3}, {199, 10}, {201, 30}, {203, 20}});
    // The needs here are 10, 30 and 20, and the cap is the largest of them, not the last. A set to
    // 50 therefore stores 30, and going on to 12 answers 12 - 30 = -18.
    run_steps({
        {"BTL_GetValetYourikiLimit()", "30"},
        {"BTL_SetValetYouriki(100, 50), BTL_GetValetYouriki(100)", "30,30"},
        {"BTL_SetValetYouriki(100, 12), BTL_GetValetYouriki(100)", "-18,12"},
    });
    EXPECT_EQ(youriki_entries(valet_a), 1u);
    // 12 - 20 stops at 0, so the change is -12. Adding 7 afterwards starts again from 0.
    run_steps({
        {"BTL_AddValetYouriki(100, -20), BTL_GetValetYouriki(100)", "-12,0"},
        {"BTL_SetValetYouriki(0, 5), BTL_AddValetYouriki(0, 5), BTL_GetValetYouriki(0)", "0,0,0"},
        {"BTL_AddValetYouriki(100, 0), BTL_AddValetYouriki(100, 7)", "0,7"},
    });
    // Reaching exactly 0 must drop the entry from the map, which the count below proves.
    EXPECT_EQ(eval("BTL_AddValetYouriki(100, -7)"), "-7");
    EXPECT_EQ(youriki_entries(valet_a), 0u);
    // With no needs given the cap is 0, so a set to 5 changes nothing.
    set_cells({});
    EXPECT_EQ(eval("BTL_GetValetYourikiLimit(), BTL_SetValetYouriki(100, 5)"), "0,0");
}

TEST_F(DataApiYoukon, RanksStayWithinTheLimitOfTheMasterRecord) {
    set_cells({{198, 3}});
    // A wished rank of 5 is cut to the limit of 3. Valet 110 has no row in the table written by
    // the fixture, so its limit is 0 and a set leaves it at 0.
    run_steps({
        {"BTL_GetValetYourikiRankLimit(100), BTL_GetValetYourikiRankLimit(110)", "3,0"},
        {"BTL_GetValetYourikiRankLimit(0)", "0"},
        {"BTL_SetValetYourikiRank(100, 5), BTL_GetValetYourikiRank(100)", "3,3"},
        {"BTL_AddValetYourikiRank(100, -1), BTL_GetValetYourikiRank(100)", "-1,2"},
        {"BTL_AddValetYourikiRank(100, 0), BTL_AddValetYourikiRank(0, 1)", "0,0"},
        {"BTL_SetValetYourikiRank(110, 1), BTL_GetValetYourikiRank(110)", "0,0"},
    });
    EXPECT_EQ(rank_entries(valet_a), 1u);
    // 2 - 5 stops at 0, a change of -2, and the entry is erased rather than kept with a 0.
    EXPECT_EQ(eval("BTL_AddValetYourikiRank(100, -5), BTL_GetValetYourikiRank(100)"), "-2,0");
    EXPECT_EQ(rank_entries(valet_a), 0u);
}

TEST_F(DataApiYoukon, ARankSkillIsTheFirstRankBoundEntryOfThatRank) {
    struct case_t {
        const char* call;
        std::int32_t skill;
    };
    const case_t cases[] = {
        // Not the level-window entry before it, though its bound reads 1.
        {"BTL_GetValetYourikiRankSkill(100, 1)", 0x22000001},
        // The empty entry of rank 2 is passed over.
        {"BTL_GetValetYourikiRankSkill(100, 2)", 0x22000002},
        {"BTL_GetValetYourikiRankSkill(100, 3)", 0},
        // Outside 1 to 15 nothing is looked up, though an entry has rank 16.
        {"BTL_GetValetYourikiRankSkill(100, 16)", 0},
        {"BTL_GetValetYourikiRankSkill(100, 0)", 0},
        {"BTL_GetValetYourikiRankSkill(100, -1)", 0},
        {"BTL_GetValetYourikiRankSkill(110, 1)", 0},
        {"BTL_GetValetYourikiRankSkill(0, 1)", 0},
    };
    for (const case_t& c : cases) {
        // The script answers in decimal, so the hexadecimal skill is turned into the same text:
        // 0x22000001 becomes "570425345".
        EXPECT_EQ(eval(c.call), std::to_string(c.skill)) << c.call;
    }
}

TEST_F(DataApiYoukon, YourikiMarksAndTheLevelCapCheck) {
    run_steps({
        {"_BTL_IsActiveYouriki(0), _BTL_IsActiveYouriki(100)", "true,true"},
        {"_BTL_IsActiveYouriki(130), _BTL_IsActiveYouriki(999)", "false,false"},
        {"BTL_CheckYouriki()", "false"},
    });
    // A record under the id 0 does not count.
    data::valets_for_change()[0].level = {99, 99, 0};
    EXPECT_EQ(eval("BTL_CheckYouriki()"), "false");
    data::valets_for_change().erase(0);
    add_valet(valet_b, 99, 0);
    EXPECT_EQ(eval("BTL_CheckYouriki()"), "true");
    freshen_party();
    // select('#', ...) counts the results, so 0 shows that the commands return nothing at all, not
    // even a nil.
    EXPECT_EQ(eval("select('#', BTL_ActivateYouriki()), select('#', BTL_InactivateYouriki())"),
              "0,0");
    EXPECT_EQ(stale_party(), "");
    // The commands take no arguments, and one too many is an error that names its place and its
    // type.
    EXPECT_EQ(eval("BTL_ActivateYouriki(1)"),
              frame_error("BTL_ActivateYouriki", 1, "number", "[no object]"));
    EXPECT_EQ(eval("BTL_InactivateYouriki(true)"),
              frame_error("BTL_InactivateYouriki", 1, "boolean", "[no object]"));
}

}  // namespace
}  // namespace data_api_youkon_test
}  // namespace data_api_test
