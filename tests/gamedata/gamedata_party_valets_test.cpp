// The valets: their saved documents, lookups, creation from the unit record
// with the race's stored growth, capture, erasure, the active set, the
// battle state's HP, the level and experience setters with the valet cap,
// and the normalisation of spoofer families.

#include <cfloat>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/saved_state.h"
#include "gamedata_party_util.h"
#include "tlib/tdl_writer.h"

namespace gamedata_party_valets_test {

namespace {

using namespace gamedata_party_test;
using data::level_exp_t;
using data::valet_record_t;
using tavrin::tdl::writer_t;

// Follows valets from creation to erasure. A valet's record lives in one saved map, while its
// banked experience, youriki, rank, capture count, active flag and battle HP live in separate
// parts keyed by the same id, so each operation has to decide which of them it touches. Saved
// parts hold decoded data beside a blob: several tests encode, put the blob back and read again to
// force a decode. Creation draws on the unit table and the race's stored growth, and normalisation
// then completes spoofer families and evens out their values. The cap on levels is cached, so
// cells are set first.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class PartyValets : public PartyTest {};

// Leaves the command flag at its default; a test that needs it sets it afterwards.
valet_record_t record(std::int32_t id, level_exp_t level, std::array<std::int32_t, 4> youkon = {}) {
    valet_record_t v;
    v.unit_id = id;
    v.level = level;
    v.youkon = youkon;
    return v;
}

TEST_F(PartyValets, ValetDocumentRoundTripsWithoutKindZeroAndTheCommandFlag) {
    data::valet_map_t& map = data::valets_for_change();
    // Kind 0 is given 9 so that its loss shows: the document does not carry it and it reads back
    // as 0.
    map[60] = record(60, {4, 6, T(4)}, {9, 1, 2, 3});
    map[60].command = 1;
    map[100] = record(100, {2, 2, T(2)}, {0, 5, 0, 7});
    const data::blob_t blob = data::saved_state().dvalet.blob();
    // Handing the part its own blob makes the next read decode it, instead of returning the map
    // filled above.
    data::saved_state().dvalet.set_blob(blob);
    const data::valet_map_t& read = data::valets();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at(60).youkon, (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(read.at(60).level, (level_exp_t{4, 6, T(4)}));
    // The command flag comes from the unit record again.
    EXPECT_EQ(read.at(60).command, 1);
    EXPECT_EQ(read.at(100).youkon, (std::array<std::int32_t, 4>{0, 5, 0, 7}));
    EXPECT_EQ(read.at(100).command, 0);
}

TEST_F(PartyValets, ValetDocumentSkipsBadIdsAndKeepsDefaultsForShortColumns) {
    // The document is a set of parallel columns: ids, levels, best levels. The id column holds two
    // entries that must be skipped, 0 and a string.
    writer_t w = writer_t::open_array();
    {
        auto ids = w.begin_array();
        w.put_int(0);
        w.put_string("x");
        w.put_int(100);
        w.put_int(110);
    }
    {
        auto levels = w.begin_array();
        w.put_int(8);  // the first accepted id's
    }
    {
        // Columns are matched to the accepted ids, so 9 belongs to 100 and the string to 110,
        // which keeps the default best level 1. The experience column is absent and reads as 0.
        auto best = w.begin_array();
        w.put_int(9);
        w.put_string("bad");
    }
    data::saved_state().dvalet.set_blob(w.finish());
    const data::valet_map_t& read = data::valets();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at(100).level, (level_exp_t{8, 9, 0}));
    EXPECT_EQ(read.at(110).level, (level_exp_t{1, 1, 0}));
    EXPECT_EQ(read.at(110).unit_id, 110);
}

TEST_F(PartyValets, BuildDocumentRoundTripsAndSkipsBadEntries) {
    data::build_records_for_change()[7] = {300, 4, 2, {30, 31, 5}};
    // A negative key is kept; it is 0 that gets skipped, as the hand-made document below shows.
    data::build_records_for_change()[-2] = {1, 2, 3, {4, 5, 6}};
    const data::blob_t blob = data::saved_state().build.blob();
    data::saved_state().build.set_blob(blob);
    EXPECT_EQ(data::build_records().at(7), (data::build_record_t{300, 4, 2, {30, 31, 5}}));
    EXPECT_EQ(data::build_records().at(-2), (data::build_record_t{1, 2, 3, {4, 5, 6}}));

    // Three entries must be dropped: the key 0, a key that is no number, and a value that is no
    // array.
    writer_t w = writer_t::open_object();
    w.put_string("0");
    {
        auto v = w.begin_array();
        w.put_int(1);
    }
    w.put_string("seven");
    {
        auto v = w.begin_array();
        w.put_int(1);
    }
    w.put_string("9");
    w.put_int(5);
    w.put_string("12");
    {
        auto v = w.begin_array();
        w.put_int(6);
        w.put_int(2);
    }
    data::saved_state().build.set_blob(w.finish());
    ASSERT_EQ(data::build_records().size(), 1u);
    // The short array fills the second and third fields with 6 and 2, and the rest read as 0.
    // Entries 7 and -2 are gone, because a new blob replaces the whole map.
    EXPECT_EQ(data::build_records().at(12), (data::build_record_t{0, 6, 2, {0, 0, 0}}));
}

TEST_F(PartyValets, ValetMadeBelowItsBaseLevelBanksTheBaseExperience) {
    // Unit 100 has base level 10. Starting at 1 would lose that growth, so the base level is kept
    // as the best level and its experience, 1000, goes to the bank.
    const data::valet_made_t made = data::get_or_add_valet(100, 1);
    ASSERT_NE(made.record, nullptr);
    EXPECT_TRUE(made.created);
    EXPECT_EQ(made.record->level, (level_exp_t{1, 10, T(1)}));
    EXPECT_EQ(data::valet_best_exp(100), T(10));
    // A larger banked value stays.
    data::erase_valet(100);
    // Erasing left 1000 in the bank. With 4000 there instead, making the valet again must not
    // lower it to the base experience.
    data::saved_state().bexp.get_for_change()[100] = T(20);
    data::get_or_add_valet(100, 1);
    EXPECT_EQ(data::valet_best_exp(100), T(20));
}

TEST_F(PartyValets, ValetMadeAtTheLargestLevelKeepsTheBaseLevelUnderTheCap) {
    // The requested level can lower the start but not raise it: the result is the smallest of the
    // request, the unit's base level and the cap. The largest integer therefore asks for the base
    // level.
    EXPECT_EQ(data::get_or_add_valet(100, kMax).record->level, (level_exp_t{10, 10, T(10)}));
    set_cells({{7, 6}});
    EXPECT_EQ(data::valet_max_level(), 6);
    // The request of 4 gives 2, the base level of unit 110. Nothing lies between the start and the
    // base, so nothing is banked, as the last check shows.
    EXPECT_EQ(data::get_or_add_valet(110, 4).record->level, (level_exp_t{2, 2, T(2)}));
    data::erase_valet(100);
    EXPECT_EQ(data::get_or_add_valet(100, kMax).record->level, (level_exp_t{6, 6, T(6)}));
    EXPECT_FALSE(data::saved_state().bexp.get().contains(110));
}

TEST_F(PartyValets, GetOrAddGivesTheExistingValetAndNothingWithoutAUnit) {
    data::get_or_add_valet(60, 5);
    EXPECT_EQ(data::peek_valet(60)->command, 1);
    data::set_valet_level(60, 8);
    // For an existing valet the level argument is ignored, and the record comes back with the
    // level 8 set above.
    const data::valet_made_t again = data::get_or_add_valet(60, 1);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.record->level.level, 8);
    EXPECT_EQ(data::get_or_add_valet(999, 1).record, nullptr);
    EXPECT_EQ(data::get_or_add_valet(0, 1).record, nullptr);
    // The two failed calls must not have left empty records in the map.
    EXPECT_EQ(data::valet_count(), 1u);
    EXPECT_EQ(data::valet_list(), (std::vector<std::int32_t>{60}));
    EXPECT_EQ(data::valet_list(60), (std::vector<std::int32_t>{60}));
    EXPECT_TRUE(data::valet_list(100).empty());
}

TEST_F(PartyValets, TheRaceBuildRecordIsHandedToTheNextValetOnce) {
    // Cell 188 limits the sum of the youkon kinds, here to 50, so the stored 30, 30 and 5 cannot
    // all fit.
    set_cells({{188, 50}});
    // The key is race 7, shared by units 100 and 110, so whichever is made first takes the record.
    data::build_records_for_change()[7] = {300, 4, 2, {30, 30, 5}};
    data::get_or_add_valet(110, 2);
    // Each kind sees the ones already set: 30, then 20 of 30, then no room.
    EXPECT_EQ(data::valet_info(110), (std::array<std::int32_t, 4>{0, 30, 20, 0}));
    EXPECT_EQ(data::valet_youriki(110), 4);
    // Stored as it was, although unit 110 has no master record (rank limit 0).
    EXPECT_EQ(data::valet_youriki_rank(110), 2);
    EXPECT_EQ(data::valet_best_exp(110), 300);
    EXPECT_TRUE(data::build_records().empty());
    // Same race, but the record was used up by valet 110, so this one starts with nothing.
    data::get_or_add_valet(100, 10);
    EXPECT_EQ(data::valet_info(100), (std::array<std::int32_t, 4>{}));
}

TEST_F(PartyValets, AZeroBuildRecordErasesTheEntries) {
    // Old entries for the id are planted first. Zeros in the record must remove them, not store a
    // 0 or leave the 9.
    data::saved_state().vyriki.get_for_change()[110] = 9;
    data::saved_state().bexp.get_for_change()[110] = 9;
    data::build_records_for_change()[7] = {};
    data::get_or_add_valet(110, 2);
    EXPECT_FALSE(data::saved_state().vyriki.get().contains(110));
    EXPECT_FALSE(data::saved_state().bexp.get().contains(110));
}

TEST_F(PartyValets, CaptureErasesTheCountAndNormalisesTheSpoofers) {
    // The capture count of 53 is dropped whole, not lowered by one, and the count of 100 stays.
    data::saved_state().cvalet.get_for_change() = {{53, 3}, {100, 2}};
    const data::valet_made_t made = data::capture_valet(53, 1);
    ASSERT_NE(made.record, nullptr);
    EXPECT_TRUE(made.created);
    EXPECT_EQ(data::saved_state().cvalet.get(), (data::id_map_t{{100, 2}}));
    // Valet 50 was never captured; normalisation added it as the family partner of 53.
    EXPECT_TRUE(data::is_valet(50));
    EXPECT_EQ(data::capture_valet(999, 1).record, nullptr);
}

TEST_F(PartyValets, EraseKeepsTheBankedEntries) {
    // Made at its base level, so the bank stays empty and the check for 0 further down holds.
    data::get_or_add_valet(100, 10);
    data::set_valet_active(100, true);
    data::set_valet_hp(100, 7.0);
    data::saved_state().vyriki.get_for_change()[100] = 3;
    data::saved_state().cvalet.get_for_change()[100] = 1;
    EXPECT_TRUE(data::erase_valet(100));
    EXPECT_FALSE(data::is_valet(100));
    EXPECT_FALSE(data::is_valet_active(100));
    EXPECT_FALSE(data::status_state().valets.contains(100));
    EXPECT_EQ(data::valet_best_exp(100), 0);  // made at its base level: none banked
    EXPECT_EQ(data::valet_youriki(100), 3);
    EXPECT_TRUE(data::saved_state().cvalet.get().contains(100));
    EXPECT_FALSE(data::erase_valet(0));
}

TEST_F(PartyValets, EraseKeepsAStoredStatusRecordsOtherContent) {
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    status.hp = 12.0;
    data::set_valet_hp(60, 3.0);
    const data::blob_t blob = status.blob();
    // Dropping the record and handing over just the blob leaves the status stored but not yet
    // decoded. Erasing a valet has to load it before removing the HP entry, or the player's 12.0
    // and the other valet's 3.0 would be lost.
    data::drop_status_record();
    data::status_state().parts.set_blob(blob);
    data::erase_valet(100);
    EXPECT_EQ(data::status_state().hp, 12.0);
    EXPECT_EQ(data::valet_hp(60), 3.0);
}

TEST_F(PartyValets, ScriptActivationIsRefusedDuringABattle) {
    FakeBattle battle;
    data::get_or_add_valet(100, 10);
    struct Case {
        bool running;
        std::int32_t id;
        bool active;
        bool result;
        data::id_set_t after;
    };
    // Valet 60 is put in the active set without having been made. The cases run in order on this
    // one set, so each expected set is the starting point of the next. Activating 60 outside a
    // battle fails and also removes the leftover id, while during a battle both directions are
    // refused and the set stays as it is.
    data::saved_state().avalet.get_for_change() = {60};
    const Case cases[] = {
        {true, 100, true, false, {60}},   {false, 0, true, false, {60}},
        {false, 60, true, false, {}},     {false, 100, true, true, {100}},
        {true, 100, false, false, {100}}, {false, 100, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << " " << c.id << " " << c.active);
        battle.running = c.running;
        EXPECT_EQ(data::set_valet_active_by_script(battle, c.id, c.active), c.result);
        EXPECT_EQ(data::saved_state().avalet.get(), c.after);
    }
    data::set_valet_active(0, true);
    EXPECT_FALSE(data::is_valet_active(0));
}

TEST_F(PartyValets, ResetOfTheActiveSetNeverReadsAnOlderBlob) {
    data::saved_state().avalet.get_for_change() = {100, 110};
    const data::blob_t blob = data::saved_state().avalet.blob();
    // The set is now held as a blob that has not been read. A reset that cleared just the decoded
    // set would let the next read bring 100 and 110 back.
    data::saved_state().avalet.set_blob(blob);
    data::reset_active_valets();
    EXPECT_TRUE(data::saved_state().avalet.get().empty());
}

TEST_F(PartyValets, ValetsThatNeverFoughtHaveTheLargestHpAndLive) {
    EXPECT_EQ(data::saved_state().status, nullptr);
    // Reading HP creates the status record, unlike the check whether the player lives. A valet
    // without an entry gets the largest double, so it counts as alive before its first battle.
    EXPECT_EQ(data::valet_hp(100), DBL_MAX);
    EXPECT_NE(data::saved_state().status, nullptr);
    EXPECT_TRUE(data::valet_alive(100));
    EXPECT_EQ(data::valet_hp(0), 0.0);
    EXPECT_FALSE(data::valet_alive(0));
    EXPECT_FALSE(data::set_valet_hp(0, 5.0));
    // Encodes the status so that its blob is valid; otherwise the stale check after the next write
    // would prove nothing.
    data::status_state().blob();
    EXPECT_TRUE(data::set_valet_hp(100, 0.5));
    EXPECT_EQ(data::status_state().parts.blob_valid, 0u);
    EXPECT_FALSE(data::valet_alive(100));
    data::set_valet_hp(100, 1.0);
    EXPECT_TRUE(data::valet_alive(100));
}

TEST_F(PartyValets, LevelAndExperienceSettersUseTheValetCapAndBankTheExperience) {
    set_cells({{8, 30}});
    data::get_or_add_valet(110, 2);
    // Cell 7 is empty, so the cap of 30 comes from cell 8. The request of 50 stops there and T(30)
    // is banked.
    EXPECT_EQ(data::set_valet_level(110, 50), 2);
    EXPECT_EQ(data::valet_level(110), 30);
    EXPECT_EQ(data::valet_best_exp(110), T(30));
    // The valet falls to level 1 and its experience to 10, the bottom of that level. The bank does
    // not follow a fall.
    EXPECT_EQ(data::set_valet_exp(110, -10), -1);
    EXPECT_EQ(data::valet_level(110), 1);
    EXPECT_EQ(data::valet_exp(110), T(1));
    EXPECT_EQ(data::valet_best_exp(110), T(30));
    // Adding 80 to the 10 left gives 90, the threshold of level 3. The best level is still 30,
    // hence kind 1.
    EXPECT_EQ(data::add_valet_exp(110, T(3) - T(1)), 1);
    EXPECT_EQ(data::valet_level(110), 3);
    // A non-valet: 0, but the lookup still marks the valet map stale.
    data::saved_state().dvalet.blob();
    EXPECT_EQ(data::set_valet_level(999, 5), 0);
    EXPECT_EQ(data::saved_state().dvalet.parts().blob_valid, 0u);
    EXPECT_EQ(data::add_valet_exp(0, 5), 0);
}

TEST_F(PartyValets, TheValetCapIsReadOnceFromCell7ThenCell8Then99) {
    EXPECT_EQ(data::valet_max_level(), 99);
    // set_cells also clears the cached cap, so each of these calls makes the next query read the
    // cells again.
    set_cells({{8, 40}});
    EXPECT_EQ(data::valet_max_level(), 40);
    set_cells({{7, 20}, {8, 40}});
    EXPECT_EQ(data::valet_max_level(), 20);
    // Kept for the run: a later configuration does not change it.
    config::reset();
    tree_.Remove("data/btConfig.dat");
    EXPECT_EQ(data::valet_max_level(), 20);
}

TEST_F(PartyValets, RemainingExperienceLevelSpanAndMinimumLevel) {
    // The cap is raised to 150 so that the valet can reach the last row of the level table.
    set_cells({{7, 150}});
    data::get_or_add_valet(100, 10);
    data::valets_for_change().at(100).level.experience = T(10) + 15;
    // Level 11 starts at 1210 and the valet has 1015, so 195 are missing from a span of 210.
    EXPECT_EQ(data::valet_remaining_exp(100), T(11) - T(10) - 15);
    EXPECT_EQ(data::valet_level_span(100), T(11) - T(10));
    // The id 0 is treated as level 1, whose span is 40 - 10 = 30.
    EXPECT_EQ(data::valet_level_span(0), T(2) - T(1));
    EXPECT_EQ(data::valet_remaining_exp(0), 0);
    // The last row: the next level lies beyond the table.
    data::set_valet_level(100, 150);
    EXPECT_EQ(data::valet_remaining_exp(100), 0);
    EXPECT_EQ(data::valet_level_span(100), 0);
    // The level after the largest integer would overflow, so the span has to be 0 without
    // computing it.
    data::valets_for_change().at(100).level.level = kMax;
    EXPECT_EQ(data::valet_level_span(100), 0);
    // The experience already passes level 41 by 5; the remainder is held at 0 instead of turning
    // negative.
    data::valets_for_change().at(100).level = {40, 40, T(41) + 5};
    EXPECT_EQ(data::valet_remaining_exp(100), 0);
    EXPECT_EQ(data::valet_min_level(100), 10);
    EXPECT_EQ(data::valet_min_level(10), 0);
    EXPECT_EQ(data::valet_min_level(999), 0);
}

TEST_F(PartyValets, ALoneSpooferBringsItsFamilyAndAllShareTheLargestValues) {
    set_cells({{188, 50}, {198, 3}, {199, 10}, {201, 20}, {203, 30}});
    data::get_or_add_valet(53, 5);
    // Valet 53 gets values that a fresh valet 50 lacks, so equal values afterwards must have come
    // from 53.
    data::valets_for_change().at(53).level = {12, 14, T(12) + 3};
    data::valets_for_change().at(53).youkon = {1, 10, 20, 5};
    data::saved_state().bexp.get_for_change()[53] = T(14);
    data::set_valet_youriki(53, 25);
    data::saved_state().ryriki.get_for_change()[53] = 2;
    data::normalize_valets();
    EXPECT_EQ(data::valet_list(), (std::vector<std::int32_t>{50, 53}));
    for (const std::int32_t id : {50, 53}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(data::peek_valet(id)->level, (level_exp_t{12, 14, T(12) + 3}));
        EXPECT_EQ(data::valet_best_exp(id), T(14));
        EXPECT_EQ(data::valet_youkon(id, 1), 10);
        // Index 4 gives the sum of kinds 1 to 3, 10 + 20 + 5 = 35. The 1 stored under kind 0 is
        // left out and, as the last check shows, does not spread to valet 50.
        EXPECT_EQ(data::valet_youkon(id, 4), 35);
        EXPECT_EQ(data::valet_youriki(id), 25);
    }
    // Unit 50 has rank-bound entries up to 3; unit 53 has no master record.
    EXPECT_EQ(data::valet_youriki_rank(50), 2);
    EXPECT_EQ(data::valet_youriki_rank(53), 0);
    EXPECT_EQ(data::valet_youkon(50, 0), 0);
}

TEST_F(PartyValets, ALoneSpooferOfTheFamilysLastDigitBringsBothOthers) {
    // Starting from 57 adds both 50 and 53, whereas a lone 53 in the test above added just 50.
    data::get_or_add_valet(57, 5);
    data::set_valet_level(57, 9);
    data::normalize_valets();
    EXPECT_EQ(data::valet_list(), (std::vector<std::int32_t>{50, 53, 57}));
    EXPECT_EQ(data::valet_level(50), 9);
    EXPECT_EQ(data::valet_level(53), 9);
    // Three spoofers: nothing more is added.
    data::normalize_valets();
    EXPECT_EQ(data::valet_count(), 3u);
}

TEST_F(PartyValets, NormalisationFitsYoukonIntoEachValetsRoom) {
    // The family's largest values are 20 and 25, 45 together, but one valet has room for 30.
    // Sharing therefore can't make the two equal, and the outcome depends on the order in which
    // the kinds are set.
    set_cells({{188, 30}});
    data::get_or_add_valet(50, 5);
    data::get_or_add_valet(53, 5);
    data::valets_for_change().at(50).youkon = {0, 20, 0, 0};
    data::valets_for_change().at(53).youkon = {0, 0, 25, 0};
    data::normalize_valets();
    // Each kind's room sees the kinds already set and those not yet set:
    // valet 50 takes 20 of kind 1, leaving 10 for kind 2; valet 53's kind 2
    // still holds 25, leaving 5 for kind 1, and then 25 for kind 2.
    EXPECT_EQ(data::valet_info(50), (std::array<std::int32_t, 4>{0, 20, 10, 0}));
    EXPECT_EQ(data::valet_info(53), (std::array<std::int32_t, 4>{0, 5, 25, 0}));
}

}  // namespace

}  // namespace gamedata_party_valets_test
