// Youkon and youriki: the player's pool, the valets' youkon kinds with their
// shared room and price, the youriki value and rank with their caps, rank
// quotes and purchases, and their spread to spoofer families.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata_party_util.h"

namespace gamedata_party_youriki_test {

namespace {

using namespace gamedata_party_test;
using data::youriki_quote_t;
using youkon_t = std::array<std::int32_t, 4>;

// Serves as a stored amount, an increment, a cell value and a purse, so that sums, products and
// index steps which would overflow 32 bits must saturate or stop.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Valet 100 starts with 45 points in kinds 1 to 3 under a cap of 50 from cell 188, so 5 points are
// free. The room, clamp and cost figures in the tests below follow from these numbers and must be
// worked out again if the fixture changes.
class PartyYoukon : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        set_cells({{188, 50}});
        data::get_or_add_valet(100, 10);
        // Written straight into the record, past the setters, so the start amounts do not depend
        // on the clamping under test.
        data::valets_for_change().at(100).youkon = {0, 20, 20, 5};
    }
};

// The setters return the change actually made, not the value asked for or the value stored.
// Without cell 187 the cap is 999, so asking for 1200 from an empty pool reports 999, and asking
// for -5 then stores 0 and reports -999.
TEST_F(PartyYoukon, ThePoolIsClampedToItsCapAndAddingZeroChangesNothing) {
    EXPECT_EQ(data::youkon_limit(), 999);
    EXPECT_EQ(data::set_youkon(1200), 999);
    EXPECT_EQ(data::youkon(), 999);
    EXPECT_EQ(data::set_youkon(-5), -999);
    EXPECT_EQ(data::youkon(), 0);
    // Stores 500 without going through the clamp, so that the pool can stand above the cap of 100
    // set next.
    data::set_int_value(data::youkon_var, 500);
    set_cells({{187, 100}});
    // Adding zero must return early: a pass through the clamp would cut the pool from 500 to 100.
    // The next call, adding -1, does take that path: 499 is clamped to 100, a change of -400.
    EXPECT_EQ(data::add_youkon(0), 0);
    EXPECT_EQ(data::youkon(), 500);
    EXPECT_EQ(data::add_youkon(-1), -400);
    EXPECT_EQ(data::youkon(), 100);
    // A negative cap cell counts as a cap of 0.
    set_cells({{187, -5}});
    EXPECT_EQ(data::youkon_limit(), 0);
    // The sum of 100 and the largest integer must not wrap before it is clamped to the cap of 0,
    // so the whole 100 is lost.
    EXPECT_EQ(data::add_youkon(kMax), -100);
}

// A kind's room is what it already holds plus what kinds 1 to 3 together leave free of the cap.
// With 45 of 50 used, 5 are free: kind 1 may reach 20 + 5 = 25 and kind 3 may reach 5 + 5 = 10.
// Kind 0 gets the same 5 on top of its own amount, though that amount takes nothing from the
// shared room.
TEST_F(PartyYoukon, RoomsShareTheCapOfKinds1To3) {
    struct Case {
        std::int32_t kind;
        std::int32_t room;
    };
    const Case cases[] = {{0, 5}, {1, 25}, {2, 25}, {3, 10}, {4, 50}, {5, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(data::valet_youkon_limit(100, c.kind), c.room) << c.kind;
    }
    // An id without a valet record has no room.
    EXPECT_EQ(data::valet_youkon_limit(999, 1), 0);
    // A stored amount at the top of the range saturates instead of wrapping.
    data::valets_for_change().at(100).youkon = {kMax, 0, 0, 0};
    // The kind's own amount plus the 50 free points would exceed the range.
    EXPECT_EQ(data::valet_youkon_limit(100, 0), kMax);
}

// The calls build on each other, since each change alters the room left for the next. Kind 3 rises
// from 5 to its room of 10 and kind 1 drops to 0, so kind 2 may then grow to 50 - 10 = 40, a gain
// of 20 out of the 100 asked for.
TEST_F(PartyYoukon, SettersClampToTheRoomAndReportTheChange) {
    EXPECT_EQ(data::set_valet_youkon(100, 3, 40), 5);
    EXPECT_EQ(data::valet_youkon(100, 3), 10);
    EXPECT_EQ(data::set_valet_youkon(100, 1, -3), -20);
    EXPECT_EQ(data::valet_youkon(100, 1), 0);
    EXPECT_EQ(data::add_valet_youkon(100, 2, 0), 0);
    EXPECT_EQ(data::add_valet_youkon(100, 2, 100), 20);
    EXPECT_EQ(data::valet_info(100), (youkon_t{0, 0, 40, 10}));
    EXPECT_EQ(data::valet_youkon(100, 4), 50);
    // Unknown ids and id 0 are refused with a change of 0, and reading an unknown valet gives four
    // zeros.
    EXPECT_EQ(data::set_valet_youkon(999, 1, 5), 0);
    EXPECT_EQ(data::set_valet_youkon(0, 1, 5), 0);
    EXPECT_EQ(data::valet_info(999), (youkon_t{}));
}

// Kind 4 can be read and has a limit, as the tests above show, but it is no stored slot: writing
// or pricing it must be refused just like a kind that does not exist. An unchecked index here
// would run past the array of four.
TEST_F(PartyYoukon, KindsOutsideTheFourChangeNothingAndReadZero) {
    // A copy rather than the pointer, because the record itself is compared with it after each
    // refused call.
    const data::valet_record_t before = *data::peek_valet(100);
    for (const std::int32_t kind : {4, 7, -1, kMax}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(data::set_valet_youkon(100, kind, 3), 0);
        EXPECT_EQ(data::add_valet_youkon(100, kind, 3), 0);
        EXPECT_EQ(data::youkon_set_cost(100, kind, 3), 0);
        EXPECT_EQ(*data::peek_valet(100), before);
    }
    EXPECT_EQ(data::valet_youkon(100, 7), 0);
    EXPECT_EQ(data::valet_youkon(100, -1), 0);
    EXPECT_EQ(data::valet_youkon(100, 5), 0);
}

// The cost is the price in cell 189 times the points really gained after clamping to the room. At
// 3 a point, kind 1 asked up to 30 stops at 25 and costs 5 x 3 = 15; lowering a kind costs
// nothing. Quoting leaves the stored amounts alone, so the cases are independent of each other.
TEST_F(PartyYoukon, CostsArePerPointRaisedWithinTheRoom) {
    EXPECT_EQ(data::youkon_set_cost(100, 1, 25), 0);  // cell 189 absent
    set_cells({{188, 50}, {189, 3}});
    struct Case {
        std::int32_t kind;
        std::int32_t target;
        std::int32_t cost;
    };
    const Case cases[] = {{1, 30, 15}, {1, 22, 6}, {1, 10, 0}, {1, -4, 0}, {3, 9, 12}, {0, 9, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(data::youkon_set_cost(100, c.kind, c.target), c.cost)
            << c.kind << " to " << c.target;
    }
    EXPECT_EQ(data::youkon_add_cost(100, 1, 0), 0);
    // The add form prices the same way from the current amount: 20 to 24 is 4 points, so 12.
    EXPECT_EQ(data::youkon_add_cost(100, 1, 4), 12);
    EXPECT_EQ(data::youkon_set_cost(999, 1, 4), 0);
    // A product past the range saturates.
    set_cells({{188, 2000000}, {189, 100000}});
    // About 1.5 million points at 100000 each come to roughly 1.5e11, far beyond 32 bits.
    EXPECT_EQ(data::youkon_set_cost(100, 1, 1500000), kMax);
}

// Kinds 1 to 3 are copied in that order, each clamped to the receiver's remaining room, while kind
// 0 stays the receiver's own. Under a cap of 40, unit 53 takes 10 and 5 and then only 25 of the 30
// points of kind 3. Copying kind 3 first would give another split.
TEST_F(PartyYoukon, SpooferYoukonSpreadsToTheFamilyWithinEachRoom) {
    set_cells({{188, 40}});
    data::get_or_add_valet(50, 5);
    data::get_or_add_valet(53, 5);
    // These amounts add up to 45 in kinds 1 to 3, over the cap of 40, which only a direct write
    // can produce.
    data::valets_for_change().at(50).youkon = {7, 10, 5, 30};
    data::valets_for_change().at(53).youkon = {1, 0, 0, 0};
    data::spread_valet_youkon(50);
    EXPECT_EQ(data::valet_info(53), (youkon_t{1, 10, 5, 25}));
    // A valet outside the family spreads nothing.
    data::valets_for_change().at(100).youkon = {0, 1, 1, 1};
    data::spread_valet_youkon(100);
    EXPECT_EQ(data::valet_info(53), (youkon_t{1, 10, 5, 25}));
}

// Cell 198 holds the number of ranks, and from cell 199 on each rank takes two cells, first its
// threshold and then its price. The middle threshold is the highest on purpose, so that code
// taking the last rank's threshold for the maximum fails.
class PartyYouriki : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // Three ranks needing 10, 30 and 20 youriki, priced 100, 200, 400.
        set_cells({{198, 3}, {199, 10}, {200, 100}, {201, 30}, {202, 200}, {203, 20}, {204, 400}});
        data::get_or_add_valet(50, 5);
    }
};

// Ranks count from 1, and a rank below 1 or above the count in cell 198 has threshold 0. With a
// count of 0, cell 199 is not looked at even though it holds 10.
TEST_F(PartyYouriki, TheCapIsTheLargestRankThreshold) {
    EXPECT_EQ(data::valet_youriki_limit(), 30);
    const std::int32_t thresholds[] = {0, 10, 30, 20, 0};
    for (std::int32_t rank = 0; rank <= 4; ++rank) {
        EXPECT_EQ(data::youriki_rank_threshold(rank), thresholds[rank]) << rank;
    }
    EXPECT_EQ(data::youriki_rank_threshold(-1), 0);
    set_cells({{198, 0}, {199, 10}});
    EXPECT_EQ(data::valet_youriki_limit(), 0);
}

// The scan must end with the table and not with the count, and the cell index for the largest rank
// must not overflow.
TEST_F(PartyYouriki, AHugeRankCountStopsAtTheTablesEnd) {
    set_cells({{198, kMax}, {199, 10}, {201, 30}});
    EXPECT_EQ(data::valet_youriki_limit(), 30);
    EXPECT_EQ(data::youriki_rank_threshold(kMax), 0);
    // The cap starts from 0, so negative thresholds never pull it lower. The new cells replace the
    // earlier set, or the 30 in cell 201 would still count.
    set_cells({{198, kMax}, {199, -10}});
    EXPECT_EQ(data::valet_youriki_limit(), 0);
}

// Each setter reports the change: adding 40 to 25 would give 65, is cut to the cap of 30 and
// reports 5. Zero is stored as a missing map entry, which reads back as 0, and id 0 never creates
// one.
TEST_F(PartyYouriki, ValuesAreClampedAndZeroErasesTheEntry) {
    EXPECT_EQ(data::set_valet_youriki(50, 25), 25);
    EXPECT_EQ(data::set_valet_youriki(50, 25), 0);
    EXPECT_EQ(data::add_valet_youriki(50, 40), 5);
    EXPECT_EQ(data::valet_youriki(50), 30);
    EXPECT_EQ(data::add_valet_youriki(50, 0), 0);
    EXPECT_EQ(data::set_valet_youriki(50, 0), -30);
    EXPECT_FALSE(data::saved_state().vyriki.get().contains(50));
    EXPECT_EQ(data::valet_youriki(50), 0);
    EXPECT_EQ(data::set_valet_youriki(0, 5), 0);
    EXPECT_TRUE(data::saved_state().vyriki.get().empty());
    // Youriki belongs to any unit id, valet or not.
    EXPECT_EQ(data::set_valet_youriki_value(999, 0, 7), 7);
}

// The limit is the smaller of cell 198 and the highest rank bound in the unit's master record. It
// need not be a rank that teaches something: with cell 198 at 2, unit 50 gets 2 although its
// entries are for ranks 1 and 3.
TEST_F(PartyYouriki, RankLimitIsTheLargestRankBoundUnderCell198) {
    EXPECT_EQ(data::valet_youriki_rank_limit(50), 3);   // rank-bound entries 1 and 3
    EXPECT_EQ(data::valet_youriki_rank_limit(100), 3);  // a level window: bound 32767
    EXPECT_EQ(data::valet_youriki_rank_limit(53), 0);   // no master record
    EXPECT_EQ(data::valet_youriki_rank_limit(0), 0);
    set_cells({{198, 2}});
    EXPECT_EQ(data::valet_youriki_rank_limit(50), 2);
    set_cells({{198, 40}});
    EXPECT_EQ(data::valet_youriki_rank_limit(50), 3);
    EXPECT_EQ(data::valet_youriki_rank_limit(100), 40);
}

// Ranks follow the same pattern as the values: clamp, report the change, drop the entry at zero.
// No youriki is set here, so the setter itself does not test the thresholds; that is left to the
// quote.
TEST_F(PartyYouriki, RanksAreClampedToTheLimit) {
    EXPECT_EQ(data::set_valet_youriki_rank(50, 5), 3);
    EXPECT_EQ(data::add_valet_youriki_rank(50, -1), -1);
    EXPECT_EQ(data::valet_youriki_rank(50), 2);
    EXPECT_EQ(data::add_valet_youriki_rank(50, 0), 0);
    // The second argument is the present rank, from which the change is counted: -4 is clamped to
    // 0, which is 2 below it.
    EXPECT_EQ(data::store_valet_youriki_rank(50, 2, -4), -2);
    EXPECT_FALSE(data::saved_state().ryriki.get().contains(50));
    EXPECT_EQ(data::set_valet_youriki_rank(0, 1), 0);
}

// A rank within the unit's limit can still teach nothing, as rank 2 does here, and callers must
// expect 0 for it.
TEST_F(PartyYouriki, RankSkillIsTheRankBoundEntryOfRanks1To15) {
    EXPECT_EQ(data::valet_youriki_rank_skill(50, 1), 0x22000001);
    EXPECT_EQ(data::valet_youriki_rank_skill(50, 3), 0x22000003);
    EXPECT_EQ(data::valet_youriki_rank_skill(50, 2), 0);
    EXPECT_EQ(data::valet_youriki_rank_skill(50, 0), 0);
    EXPECT_EQ(data::valet_youriki_rank_skill(50, 16), 0);
    // The empty rank-bound entry of rank 9 gives nothing.
    EXPECT_EQ(data::valet_youriki_rank_skill(100, 9), 0);
    EXPECT_EQ(data::valet_youriki_rank_skill(0, 1), 0);
}

// The price sums the ranks above the current one up to the target, but the youriki needed is the
// target's own threshold. From rank 1 to 3 that is 200 + 400 = 600 money and 20 youriki, even
// though rank 2 asks for 30. State 1 means the target can be reached as asked, -1 that it can be
// reached after clamping, and 0 that there is nothing to do or the means fall short.
TEST_F(PartyYouriki, QuotesClampTheTargetAndTestTheMoneyAndTheYouriki) {
    data::set_valet_youriki(50, 30);
    data::set_valet_youriki_rank(50, 1);
    struct Case {
        std::int32_t target;
        std::int32_t money;
        std::int32_t youriki;
        youriki_quote_t quote;
    };
    const Case cases[] = {
        // The current rank: nothing to buy, but the youriki needed is told.
        {1, 1000, 30, {0, 0, 10, 1}},
        {3, 1000, 30, {1, 600, 20, 3}},
        {9, 1000, 30, {-1, 600, 20, 3}},
        {3, 599, 30, {0, 600, 20, 3}},
        {3, 1000, 19, {0, 600, 20, 3}},
        // Down: no price; the state says the target differs.
        {0, 0, 0, {1, 0, 0, 0}},
        {-4, 0, 0, {-1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " money " << c.money);
        set_money(c.money);
        // Setting the youriki leaves the rank at 1, so each case quotes from the same starting
        // rank.
        data::set_valet_youriki(50, c.youriki);
        const youriki_quote_t quote = data::youriki_rank_quote_to(50, c.target);
        EXPECT_EQ(quote.state, c.quote.state);
        EXPECT_EQ(quote.price, c.quote.price);
        EXPECT_EQ(quote.youriki_needed, c.quote.youriki_needed);
        EXPECT_EQ(quote.target, c.quote.target);
    }
    EXPECT_EQ(data::youriki_rank_quote_by(50, 2).target, 3);
    EXPECT_EQ(data::youriki_rank_quote_to(0, 2), youriki_quote_t{});
}

// Three prices at the top of the range are summed into one that still fits, and a purse of the
// same size covers it exactly. The threshold cells are left out, so no youriki is needed.
TEST_F(PartyYouriki, RankPricesSaturateInsteadOfWrapping) {
    set_cells({{198, 3}, {200, kMax}, {202, kMax}, {204, kMax}});
    set_money(kMax);
    const youriki_quote_t quote = data::youriki_rank_quote_to(50, 3);
    EXPECT_EQ(quote.price, kMax);
    EXPECT_EQ(quote.state, 1);
    EXPECT_EQ(data::raise_youriki_rank(50, 3), (data::youriki_raise_t{1, true}));
    EXPECT_EQ(money(), 0);
}

// The second argument is a number of ranks to add, not a target. Each purchase takes its quote,
// pays the price, stores the rank and then copies youriki and rank to the family, where each
// member is held to its own limit.
TEST_F(PartyYouriki, RaisingBuysTheQuotedRanksAndSpreadsThemToTheFamily) {
    // Unit 53 learns as unit 50 does.
    gamedata_test::write_table(tree_, "btMaster",
                               std::vector<info::masterinf_t>{
                                   master(50, {{0x22000001, 0x7FFF, 1}, {0x22000003, 0x7FFF, 3}}),
                                   master(53, {{0x22000005, 0x7FFF, 2}})});
    // Makes the lookups read the btMaster table just written instead of rows loaded before.
    info::invalidate_tables();
    data::get_or_add_valet(53, 5);
    data::set_valet_youriki(50, 30);
    set_money(1000);
    EXPECT_EQ(data::raise_youriki_rank(50, 1), (data::youriki_raise_t{1, true}));
    EXPECT_EQ(data::valet_youriki_rank(50), 1);
    EXPECT_EQ(money(), 900);
    // A clamped quote that is affordable is carried out up to the limit.
    EXPECT_EQ(data::raise_youriki_rank(50, 5), (data::youriki_raise_t{1, true}));
    EXPECT_EQ(data::valet_youriki_rank(50), 3);
    EXPECT_EQ(money(), 300);
    EXPECT_EQ(data::valet_youriki(53), 30);
    EXPECT_EQ(data::valet_youriki_rank(53), 2);  // its own limit
    // Nothing more to buy, and refusals.
    EXPECT_EQ(data::raise_youriki_rank(50, 1), data::youriki_raise_t{});
    EXPECT_EQ(data::raise_youriki_rank(50, 0), data::youriki_raise_t{});
    EXPECT_EQ(data::raise_youriki_rank(0, 1), data::youriki_raise_t{});
    // Back to rank 0 with 9 youriki, one short of the first threshold. The 300 money left would
    // cover the price of 100, so the refusal comes from the youriki alone, and nothing may be
    // paid.
    data::set_valet_youriki_rank(50, 0);
    data::set_valet_youriki(50, 9);
    EXPECT_EQ(data::raise_youriki_rank(50, 1), data::youriki_raise_t{});
    EXPECT_EQ(money(), 300);
}

// Id 0 counts as active here, although the setters and quotes above treat it as no unit at all.
TEST_F(PartyYouriki, YourikiIsActiveWithoutTheCommandBit) {
    EXPECT_TRUE(data::youriki_active(0));
    EXPECT_TRUE(data::youriki_active(100));
    EXPECT_FALSE(data::youriki_active(60));
    EXPECT_FALSE(data::youriki_active(999));
}

// Cell 7 gives the level that counts, and one valet reaching it is enough.
TEST_F(PartyYouriki, TheCheckAsksForAValetAtTheCap) {
    set_cells({{7, 20}});
    EXPECT_FALSE(data::youriki_check());
    data::set_valet_level(50, 20);
    EXPECT_TRUE(data::youriki_check());
}

}  // namespace

}  // namespace gamedata_party_youriki_test
