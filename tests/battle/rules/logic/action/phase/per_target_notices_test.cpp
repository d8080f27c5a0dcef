// Item notices queued with their time, and the rating cache of the computer
// players' effect test.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "battle/kit/floor_battle.h"
#include "battle/rules/logic/action/phase/item_notices.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_per_target_notices {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;

// Items are looked up in the unit table too, so the herb gets a unit row in SetUp, with kind 6.
constexpr std::int32_t herb = 0x03000010;

class ItemNotices : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10}, {.id = herb, .kind = 6}});
        HighResolutionClockSource source;
        // The lambda reads the member on every call, so a test moves time on by adding to now_ms_.
        source.milliseconds = [this] { return now_ms_; };
        SetHighResolutionClockSourceForTesting(source);
    }
    // The installed source holds a pointer to this fixture, so it must be taken out before the
    // fixture is destroyed.
    void TearDown() override { ResetHighResolutionClockForTesting(); }

    battle_kit::floor_battle_t battle_;
    // A start other than 0 shows that notice times count from the clock's first use and not from
    // the raw reading.
    std::uint32_t now_ms_ = 5000;
};

// A default-made item has a null info pointer; the call must return without adding an entry.
TEST_F(ItemNotices, AnItemWithoutAnInfoRecordQueuesNothing) {
    tavrin::battle::battle_globals_t& globals = *battle_.system().globals;
    logic::queue_item_notice(globals, 1, 2, tavrin::data::item_t{});
    EXPECT_TRUE(globals.kept.item_notices.empty());
}

TEST_F(ItemNotices, ANoticeCarriesTheLongNameTheColourAndTheTimeItWasQueued) {
    tavrin::battle::battle_globals_t& globals = *battle_.system().globals;
    const tavrin::data::item_t item(info::find_unitinf(herb), 2);
    // Without a record the calls below would queue nothing, and the test would go on to read an
    // empty queue.
    ASSERT_NE(item.info, nullptr);
    logic::queue_item_notice(globals, 7, 9, item);  // the clock's first use: 0 s
    now_ms_ += 1500;
    logic::queue_item_notice(globals, 3, 4, item);  // 1.5 s later
    ASSERT_EQ(globals.kept.item_notices.size(), 2u);
    auto it = globals.kept.item_notices.begin();
    EXPECT_EQ(it->first, 0.0);
    EXPECT_EQ(it->second.first_id, 7);
    EXPECT_EQ(it->second.second_id, 9);
    EXPECT_EQ(it->second.kind, 2);
    // The long form: options 0, 5, 10, 3, 8, icon, level, not ignoring the
    // identification.
    EXPECT_EQ(std::u16string(it->second.name.c_str()),
              tavrin::data::item_display_name(item, tavrin::data::item_form::long_name));
    EXPECT_EQ(std::u16string(it->second.colour.c_str()), u"[ffff40]");
    ++it;
    // Times are kept in seconds: 1500 ms after the first notice is 1.5.
    EXPECT_EQ(it->first, 1.5);
    EXPECT_EQ(it->second.first_id, 3);
    // The queue lives across battle starts.
    globals.reset_for_battle();
    EXPECT_EQ(globals.kept.item_notices.size(), 2u);
}

// The rating function counts its calls and answers the code a target's
// record id names.
int rating_calls = 0;
// The code is the record id less 500: record 502 answers 2, and the player's record 10 answers
// -490. The user value has no influence, so a changed answer cannot come from it.
std::int32_t rate_by_record(tavrin::battle::unit::unit_t&, tavrin::battle::unit::unit_t& target,
                            const info::skillinf_t&, std::int32_t user_value) {
    ++rating_calls;
    static_cast<void>(user_value);
    return target.record_id() - 500;
}
// Records the user values it was called with.
std::vector<std::int32_t> rating_users;
// Gives the same codes as rate_by_record, but keeps the user values in call order, which reveals
// both the order of rating and what was passed each time.
std::int32_t rate_recording_user(tavrin::battle::unit::unit_t&,
                                 tavrin::battle::unit::unit_t& target, const info::skillinf_t&,
                                 std::int32_t user_value) {
    rating_users.push_back(user_value);
    return target.record_id() - 500;
}

class RatingCache : public testing::Test {
protected:
    void SetUp() override {
        // Records 500 to 503 stand for the codes 0 to 3 of the rating functions above.
        battle_.units({{.id = 10}, {.id = 500}, {.id = 501}, {.id = 502}, {.id = 503}});
        player_ = battle_.player(2, 2);
        acting_ = battle_.enemy(3, 2, 500);
        // The counter and the list are globals shared by the tests, so they are cleared before
        // each one.
        rating_calls = 0;
        rating_users.clear();
    }
    // Places a new enemy in row 1, clear of the player and the acting unit in row 2. Each call
    // within a test needs its own x.
    logic::rated_target_t holder(std::int32_t id, std::int32_t x) {
        return {battle_.enemy(x, 1, id), false};
    }
    // A mask of 0 lets through both sides in these tests, so only the mask test sets bits.
    static info::skillinf_t row_with_mask(std::uint32_t mask) {
        info::skillinf_t row{};
        row.set_u32_at(72, mask);
        return row;
    }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player_;
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> acting_;
    logic::rating_cache_t cache_;
};

// The second call passes a different user value and still gets the stored 2: the value is not part
// of what the cache compares.
TEST_F(RatingCache, ATargetRatedTwiceIsRatedOnce) {
    const info::skillinf_t row = row_with_mask(0);
    const logic::rated_target_t target = holder(502, 1);
    EXPECT_EQ(logic::rate_target_cached(*acting_, target, row, cache_, &rate_by_record, 0), 2);
    EXPECT_EQ(logic::rate_target_cached(*acting_, target, row, cache_, &rate_by_record, 1), 2);
    EXPECT_EQ(rating_calls, 1);
}

TEST_F(RatingCache, AMaskMismatchIsNeverRatedNorCached) {
    // 0x03: the player's side only (bit 0: any of; bit 1: ally bit 0).
    const info::skillinf_t row = row_with_mask(0x03);
    const logic::rated_target_t enemy = holder(502, 1);
    EXPECT_EQ(logic::rate_target_cached(*acting_, enemy, row, cache_, &rate_by_record, 0), 3);
    // A holder without a unit gets the same answer as a mismatch, 3, with no call to the rating
    // function.
    EXPECT_EQ(logic::rate_target_cached(*acting_, {}, row, cache_, &rate_by_record, 0), 3);
    EXPECT_EQ(rating_calls, 0);
    EXPECT_TRUE(cache_.empty());
    // The player matches and is rated.
    const logic::rated_target_t player{player_, false};
    rate_target_cached(*acting_, player, row, cache_, &rate_by_record, 0);
    EXPECT_EQ(rating_calls, 1);
    EXPECT_EQ(cache_.size(), 1u);
}

// Code 0 marks the holder itself, and code 1 puts the acting unit's current facing into the set.
// Both count as applying and answer true, while code 3 answers false.
TEST_F(RatingCache, RatingIntoAHolderSetsItsFlagOrTheFacing) {
    const info::skillinf_t row = row_with_mask(0);
    std::set<std::int32_t> facings;
    acting_->dir = 6;
    logic::rated_target_t found = holder(500, 1);  // code 0
    EXPECT_TRUE(logic::rate_target_into(*acting_, found, row, cache_, &rate_by_record, &facings));
    EXPECT_TRUE(found.found);
    logic::rated_target_t facing = holder(501, 4);  // code 1
    // The set may be null: the call still answers true, and the facing is just not noted.
    EXPECT_TRUE(logic::rate_target_into(*acting_, facing, row, cache_, &rate_by_record, nullptr));
    EXPECT_TRUE(facings.empty());
    logic::rated_target_t again = holder(501, 5);
    EXPECT_TRUE(logic::rate_target_into(*acting_, again, row, cache_, &rate_by_record, &facings));
    EXPECT_EQ(facings, (std::set<std::int32_t>{6}));
    EXPECT_FALSE(again.found);
    logic::rated_target_t none = holder(503, 6);  // code 3
    EXPECT_FALSE(logic::rate_target_into(*acting_, none, row, cache_, &rate_by_record, &facings));
}

TEST_F(RatingCache, OptionsAreRatedInTheirFacingWithThePlayersFirst) {
    const info::skillinf_t row = row_with_mask(0);
    std::set<std::int32_t> facings;
    // Facing 3 belongs to none of the options, so the checks below can tell an option's facing
    // from the unit's own and show that the latter is restored.
    acting_->dir = 3;
    std::vector<logic::skill_option_t> options(3);
    // Option 0, facing 2: an enemy of code 1, then the player (record 10:
    // code -490, another applying code). With players_first the player is
    // rated first (user value 0), the enemy then with value 2.
    options[0].direction = 2;
    options[0].targets = {holder(501, 1), {player_, false}};
    // Option 1, facing 5: two enemies of code 0 (value +2) and one of 3.
    options[1].direction = 5;
    // Two separate units of record 500: both are rated, so the cache goes by the unit and not by
    // its record.
    options[1].targets = {holder(500, 4), holder(503, 5), holder(500, 6)};
    // Option 2, facing 7: nothing applies.
    options[2].direction = 7;
    options[2].targets = {holder(503, 7)};
    EXPECT_TRUE(
        logic::rate_options(*acting_, options, row, cache_, &rate_recording_user, &facings, true));
    EXPECT_EQ(acting_->dir, 3);
    EXPECT_EQ(options[0].value, 0);
    // Two targets of code 0 add one each; the 503 between them adds nothing.
    EXPECT_EQ(options[1].value, 2);
    EXPECT_EQ(options[2].value, 0);
    // Only option 0 holds a code 1 target, so its facing 2 is noted, not the 3 the unit had before
    // the call.
    EXPECT_EQ(facings, (std::set<std::int32_t>{2}));
    // Player (0), enemy 501 (2); 500 (0), 503 (1: after the first code 0),
    // 500 (1); 503 (0).
    EXPECT_EQ(rating_users, (std::vector<std::int32_t>{0, 2, 0, 1, 1, 0}));

    // With nothing that applies, the answer as a whole is false. The new cache keeps the ratings
    // above out of this check.
    std::vector<logic::skill_option_t> nothing(1);
    nothing[0].targets = {holder(503, 8)};
    logic::rating_cache_t fresh;
    EXPECT_FALSE(
        logic::rate_options(*acting_, nothing, row, fresh, &rate_recording_user, nullptr, false));
}

}  // namespace battle_per_target_notices
