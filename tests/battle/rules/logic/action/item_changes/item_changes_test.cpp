// The item-changing actions on the vital board: the oust's hit test and
// transfer with its lines and reports, the appraisal in both modes, the
// sweets change, the refinement and the append.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/item_changes/appraise.h"
#include "battle/rules/logic/action/item_changes/bag_changes.h"
#include "battle/rules/logic/action/item_changes/oust.h"
#include "battle/rules/logic/action/vitals/vitals_board.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/condition_table.h"

namespace battle_item_changes {

using namespace vitals_board;
using tavrin::data::item_t;

// Passed as the rate of an appraise row, NaN selects the mode that appraises every unidentified
// entry; 0.0f and 1.0f are ordinary rates and select the mode that picks one. NaN differs from
// every real rate, so a rate of 0 still means a pick that misses.
constexpr float nan_rate = std::numeric_limits<float>::quiet_NaN();

// Items (kind 6 stackables, kind 7 weapons, kind 8 armour) and the sweets
// (byte 74 bit 1).
constexpr std::int32_t herb_id = 0x02000021;
constexpr std::int32_t scroll_id = 0x02000022;
constexpr std::int32_t known_id = 0x02000023;  // known by default
// The three sweets go into btUnit in this order, and the draw's remainder counts along it:
// remainder 0 is Toffee. Reordering them changes the names the seeded tests expect.
constexpr std::int32_t candy_a = 0x02000031;
constexpr std::int32_t candy_b = 0x02000032;
constexpr std::int32_t candy_c = 0x02000033;
constexpr std::int32_t sword_id = 0x03000041;
constexpr std::int32_t blade_id = 0x03000042;
constexpr std::int32_t shield_id = 0x04000043;
// Passive groups: named and transferable, unnamed and transferable,
// transferable but kept from companions, not transferable.
constexpr std::int32_t haste_group = 0x24000101;
// The four groups stand in the order of conditions_, so grant() takes 0 for haste, 1 for ward, 2
// for bound and 3 for fixed.
constexpr std::int32_t ward_group = 0x24000102;
constexpr std::int32_t bound_group = 0x24000103;
constexpr std::int32_t fixed_group = 0x24000104;
// The generators' indexes in the record (generator n at n - 1).
constexpr std::size_t sweets_generator = 17;
// The appraisal's pick steps this generator and the sweets draw steps the one above. A test seeds
// the one its action uses and reads the state back to count the draws.
constexpr std::size_t choice_generator = 19;
// A seed and its first three states (x ^= x << 13, x ^= x >> 17,
// x ^= x << 5): 723471715, 2497366906, 2064144800.
constexpr std::uint32_t seed = 2463534242u;

// Adds items, sweets and passive groups to the vital board. Oust and appraise go through run(),
// while sweets, refine and append go through global(). The results are then read from the bag, the
// written lines, the claims in identified_ and the change counters of rig_.game.
class ItemChanges : public VitalsBoard {
protected:
    // The base set-up comes first: the rows below are appended to the board's own records, so its
    // units stay in the table that is written afterwards.
    void SetUp() override {
        VitalsBoard::SetUp();
        for (const auto& row :
             std::vector<battle_kit::unit_row_t>{{.id = herb_id, .kind = 6},
                                                 {.id = scroll_id, .kind = 6},
                                                 {.id = known_id, .kind = 6, .flags_68 = 0x01},
                                                 {.id = candy_a, .kind = 6, .flags_74 = 0x02},
                                                 {.id = candy_b, .kind = 6, .flags_74 = 0x02},
                                                 {.id = candy_c, .kind = 6, .flags_74 = 0x02},
                                                 {.id = sword_id, .kind = 7},
                                                 {.id = blade_id, .kind = 7},
                                                 {.id = shield_id, .kind = 8}}) {
            records_.push_back(battle_kit::unit_row(row));
        }
        gamedata_test::write_table(tree_, "btUnit", records_);
        // Without this, lookups could still answer from a table loaded before the write, and
        // item() would then store a null record for the new ids.
        info::invalidate_tables();
        // Group 1 holds the names by id and group 2 the line templates by key. Ward, bound and
        // fixed have no name here, and that is why moving them writes no line.
        texts_.texts({{1,
                       {{10, "Hero"},
                        {500, "Slime"},
                        {700, "Imp"},
                        {herb_id, "Herb"},
                        {scroll_id, "Scroll"},
                        {known_id, "Bread"},
                        {candy_a, "Toffee"},
                        {candy_b, "Fudge"},
                        {candy_c, "Gumdrop"},
                        {sword_id, "Sword"},
                        {blade_id, "Blade"},
                        {shield_id, "Shield"},
                        {haste_group, "Haste"}}},
                      {2,
                       {{86, "<item> cursed"},
                        {103, "<item> appraised"},
                        {104, "<item> +<num>"},
                        {105, "<item> gains a slot"},
                        {106, "<item> becomes <item2>"},
                        {141, "took <col> from <unit>"},
                        {142, "we took <col> from <unit>"},
                        {152, "nothing to appraise"},
                        {153, "appraisal failed"},
                        {252, "now <item>"},
                        {253, "<item> turned into <item2>"}}}});
        // The claims load the record: load it first, so that the seeded
        // generators stay as set.
        dungeon().ensure_loaded();
        // In byte 50, 0x40 makes a group transferable and 0x04 keeps it from companions, so 0x44
        // is a group an enemy can take and a companion cannot. With 0x00 nobody takes it.
        conditions_ = {condition(haste_group, 0x40), condition(ward_group, 0x40),
                       condition(bound_group, 0x44), condition(fixed_group, 0x00)};
    }

    // All other bytes stay zero, so a group differs from the others in its id and its transfer
    // flags alone.
    static info::conditioninf_t condition(std::int32_t id, std::uint8_t flags_50) {
        info::conditioninf_t c{};
        c.set_i32_at(0, id);
        c.set_u8_at(50, flags_50);
        return c;
    }
    // Grants the group (its record at index `at`) to a test unit, keyed by
    // a passive kind of its own.
    void grant(battle_kit::test_unit_t& unit, std::size_t at) {
        tavrin::data::condition_entry_t entry;
        entry.id = conditions_[at].i32_at(0);
        // The entry points into conditions_ and owns nothing: the deque must not be refilled while
        // a unit still holds a granted group.
        entry.condition = &conditions_[at];
        entry.value = 5.0;
        // Distinct keys let one unit hold several groups at once: index 0 gives 300, index 3 gives
        // 303.
        entry.key = 300 + static_cast<std::int32_t>(at);
        unit.groups.insert(entry);
    }

    tavrin::data::item_list_t& bag() { return rig_.game.bag_list; }
    // With no flags the entry is unidentified unless its record is known by default. An id missing
    // from btUnit gives a null info, which the test of the short line relies on.
    static item_t item(std::int32_t id, std::uint32_t flags = 0) {
        item_t made;
        made.id = id;
        made.info = info::find_unitinf(id);
        made.flags = flags;
        made.stack = 1;
        return made;
    }
    // A unique entry worn by `owner` (0: unworn) at refinement `level`.
    static item_t worn(std::int32_t id, std::int32_t owner, std::int32_t level = 0) {
        item_t made;
        made.id = id;
        made.info = info::find_unitinf(id);
        made.flags = tavrin::data::item_unique | tavrin::data::item_identified;
        made.owner = owner;
        made.level = level;
        return made;
    }
    // Keeps the bag's order, so a comparison shows both which entry changed and that the others
    // kept their places.
    std::vector<std::int32_t> bag_ids() {
        std::vector<std::int32_t> ids;
        for (const item_t& entry : bag().entries) {
            ids.push_back(entry.id);
        }
        return ids;
    }
    // The identification bits (3 and 4) of every entry.
    std::vector<std::uint32_t> id_bits() {
        // Reads the entry's own bits, not the record's default: an item known by default, with
        // neither bit set, shows as 0 here.
        std::vector<std::uint32_t> bits;
        for (const item_t& entry : bag().entries) {
            bits.push_back(entry.flags &
                           (tavrin::data::item_unidentified | tavrin::data::item_identified));
        }
        return bits;
    }
    // Runs the pass that precedes the per-target compute, where the sweets, refine and append
    // actions do their whole work, and hands back the action's own answer.
    bool global(logic::has_global_before_compute_t& action) {
        return action.global_before_compute(targets_);
    }

    std::deque<info::conditioninf_t> conditions_;
};

// Appraising swaps one bit for the other: an entry that was `forced` ends as exactly `known`, with
// bit 3 cleared. The expected lists below depend on that.
constexpr std::uint32_t known = tavrin::data::item_identified;
constexpr std::uint32_t forced = tavrin::data::item_unidentified;

// ---- oust

TEST_F(ItemChanges, OustingFromOneselfMovesNothingAndAnswersTrue) {
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    grant(*slime, 0);
    // Row kind 23 is the oust; the planner's lookup further down uses the same number. The slime
    // is both user and target here, and its one transferable group must stay where it is.
    auto& oust = make<logic::oust_t>(slime, vital_row(23, 0, 0, 0, 0.0f));
    EXPECT_TRUE(run(oust, slime));
    EXPECT_EQ(slime->groups.size(), 1u);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(user_target_->conditions_changed, 0);
}

TEST_F(ItemChanges, ACompanionCannotOustRowsKeptFromCompanions) {
    auto pixie = plain(0x20000010, side_of(0x02, 0), rec_second);
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    grant(*slime, 2);  // transferable, bit 2: kept from companions
    grant(*slime, 3);  // not transferable
    auto& oust = make<logic::oust_t>(pixie, vital_row(23, 0, 0, 0, 0.0f));
    logic::target_t& target = target_of(slime);
    EXPECT_FALSE(oust.is_hit(target));
    // A target with nothing to take is refused before an answer is stored, so the memo holds no
    // entry for it.
    EXPECT_TRUE(oust.hit_memo.empty());
    act::subject_t& subject = oust.subject_for(*slime);
    // In hit(), 0 is a hit and 1 a miss. Forcing a hit shows that compute checks for transferable
    // groups itself and turns the result back into a miss.
    subject.hit() = 0;
    EXPECT_FALSE(oust.compute(subject, target));
    EXPECT_EQ(subject.hit(), 1);
    EXPECT_EQ(slime->groups.size(), 2u);
    EXPECT_TRUE(pixie->groups.empty());
    // The planner's worth is 2 when the user could take nothing from the target and 0 when it
    // could take something, as the imp's case below shows.
    EXPECT_EQ(logic::oust_worth(*pixie, *slime, *oust.row, 0), 2);
    // Another enemy takes the kept row.
    auto imp = plain(0x20000030, side_of(0, 1), rec_reacting);
    EXPECT_TRUE(logic::has_transferable(*imp, *slime));
    EXPECT_EQ(logic::oust_worth(*imp, *slime, *oust.row, 0), 0);
    // An object-like giver is untouchable.
    auto post = plain(0x20000040, side_of(0, 1), rec_object);
    // Haste is transferable, so the refusal comes from the giver's record and not from its groups.
    grant(*post, 0);
    EXPECT_FALSE(logic::has_transferable(*imp, *post));
}

TEST_F(ItemChanges, TheHitTestRemembersItsAnswer) {
    auto imp = plain(0x20000030, side_of(0, 1), rec_reacting);
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    grant(*slime, 0);
    auto& oust = make<logic::oust_t>(imp, vital_row(23, 0, 0, 0, 0.0f));
    logic::target_t& target = target_of(slime);
    EXPECT_TRUE(oust.is_hit(target));
    ASSERT_EQ(oust.hit_memo.count(slime.get()), 1u);
    // The memo is keyed by the unit's address and uses the coding of hit(): 0 for a hit.
    EXPECT_EQ(oust.hit_memo[slime.get()], 0);
    // Overwriting the stored answer proves that the second call reads the memo: the slime still
    // holds Haste, so a fresh test would hit again.
    oust.hit_memo[slime.get()] = 1;
    EXPECT_FALSE(oust.is_hit(target));
}

// The enemy imp ousts the slime's three transferable groups (one named);
// the untransferable one stays. One line (key 141: the acting unit is no
// ally), "<unit>" the slime in the enemy colour, "<col>" the name as it
// is; both units' changes are reported.
TEST_F(ItemChanges, MovedGroupsGetALineOnlyWhenNamedAndAreAllReported) {
    auto imp = plain(0x20000030, side_of(0, 1), rec_reacting);
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    // Index 3 is the group that cannot move, so three of the four change hands.
    for (std::size_t at = 0; at < 4; ++at) {
        grant(*slime, at);
    }
    auto& oust = make<logic::oust_t>(imp, vital_row(23, 0, 0, 0, 0.0f));
    logic::target_t& target = target_of(slime);
    EXPECT_TRUE(run(oust, slime));
    EXPECT_EQ(lines(), strings{"took Haste from [ff8000]Slime[]"});
    // The taker's list comes out in ascending id order, and the bound group is in it because the
    // imp is no companion.
    EXPECT_EQ(logic::group_list_of(*imp),
              (std::vector<std::int32_t>{haste_group, ward_group, bound_group}));
    EXPECT_EQ(logic::group_list_of(*slime), std::vector<std::int32_t>{fixed_group});
    // The mark is 1 for each unit although three groups moved: it says that the unit's conditions
    // changed, not how many did.
    EXPECT_EQ(user_target_->conditions_changed, 1);
    EXPECT_EQ(target.conditions_changed, 1);
}

TEST_F(ItemChanges, AnAllyOustsWithTheFriendlyText) {
    auto hero = plain(0x20000010, side_of(0x01, 0), rec_hero);
    auto slime = plain(0x20000020, side_of(0, 1), rec_enemy);
    grant(*slime, 0);
    grant(*slime, 1);
    auto& oust = make<logic::oust_t>(hero, vital_row(23, 0, 0, 0, 0.0f));
    EXPECT_TRUE(run(oust, slime));
    // Two groups move and one line appears, since ward has no name. The hero's side selects key
    // 142 in place of 141.
    EXPECT_EQ(lines(), strings{"we took Haste from [ff8000]Slime[]"});
    EXPECT_TRUE(slime->groups.empty());
    // A fallen target is not ousted.
    auto imp = plain(0x20000030, side_of(0, 1), rec_reacting);
    grant(*imp, 0);
    // A value of 0.5 is above zero and still counts as fallen, so the oust must not test for raw
    // hit points of zero.
    imp->raw_hp_value = 0.5;
    auto& second = make<logic::oust_t>(hero, vital_row(23, 0, 0, 0, 0.0f));
    EXPECT_FALSE(run(second, imp));
    EXPECT_EQ(imp->groups.size(), 1u);
}

TEST_F(ItemChanges, ThePlannerTableHoldsTheOustTest) {
    // Compares the function pointers, so the planner judges an oust by the same test the cases
    // above call directly.
    EXPECT_EQ(logic::ai_usability_test(23), &logic::oust_worth);
}

// ---- appraise

TEST_F(ItemChanges, AppraisingAllNamesEveryUnidentifiedEntry) {
    auto hero = player();
    // Entries 0 and 2 need appraising. The bread is known by default with no bits set, and the
    // last herb is identified already, so neither gets a line or a new bit.
    bag().entries = {item(scroll_id), item(known_id), item(herb_id, forced), item(herb_id, known)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, nan_rate));
    EXPECT_TRUE(run(appraise, hero));
    EXPECT_EQ(lines(), (strings{"[ffff40]{00}Scroll[] appraised", "[ffff40]{00}Herb[] appraised"}));
    EXPECT_EQ(id_bits(), (std::vector<std::uint32_t>{known, 0, known, known}));
    EXPECT_EQ(identified_, (logic::identified_set_t{herb_id, scroll_id}));
}

// One pick among three entries of one id: every entry of the id is
// identified, one line.
TEST_F(ItemChanges, AppraisingOneIdentifiesItsWholeKind) {
    auto hero = player();
    // Whichever of the three scrolls is picked, the result is the same, so the generator needs no
    // seed here.
    bag().entries = {item(known_id), item(scroll_id), item(scroll_id, forced), item(scroll_id)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    EXPECT_TRUE(run(appraise, hero));
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Scroll[] appraised"});
    EXPECT_EQ(id_bits(), (std::vector<std::uint32_t>{0, known, known, known}));
    EXPECT_EQ(identified_, logic::identified_set_t{scroll_id});
}

// Two candidates, the item-choice generator seeded: its first output
// 723471715 >> 1 = 361735857 is accepted (below the rejection bound) and
// picks 361735857 mod 2 = 1, the second candidate. The rate 1.0 lands
// without a draw.
TEST_F(ItemChanges, TheOnePickDrawsOnceFromTheItemChoiceGenerator) {
    auto hero = player();
    dungeon().g[choice_generator] = seed;
    // The bread is no candidate, so the second candidate is bag entry 2. Were it counted,
    // 361735857 mod 3 = 0 would pick the herb instead.
    bag().entries = {item(herb_id), item(known_id), item(scroll_id, forced)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    EXPECT_TRUE(run(appraise, hero));
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Scroll[] appraised"});
    EXPECT_EQ(id_bits(), (std::vector<std::uint32_t>{0, 0, known}));
    // Exactly one step from the seed: the pick took it, and the sure hit added none.
    EXPECT_EQ(dungeon().g[choice_generator], 723471715u);
}

TEST_F(ItemChanges, AppraisingOneWithoutACandidateOrAHitFails) {
    auto hero = player();
    // Known by default with bits 3 and 4 clear, and identified: nothing.
    bag().entries = {item(known_id), item(herb_id, known)};
    auto& none = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    EXPECT_FALSE(run(none, hero));
    // Having no candidate and missing the test write different lines, keys 152 and 153, though
    // both answer false.
    EXPECT_EQ(lines(), strings{"nothing to appraise"});
    EXPECT_TRUE(identified_.empty());
    // Bit 3 without bit 4 is a candidate even when known by default; a
    // rate of 0 misses without a draw, and a pick among one candidate
    // draws nothing either.
    dungeon().g[choice_generator] = seed;
    bag().entries = {item(known_id, forced)};
    auto& missed = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 0.0f));
    EXPECT_FALSE(run(missed, hero));
    EXPECT_EQ(lines(), strings{"appraisal failed"});
    EXPECT_EQ(id_bits(), std::vector<std::uint32_t>{forced});
    // The seed is untouched, which proves that neither the single-candidate pick nor the zero rate
    // stepped the generator.
    EXPECT_EQ(dungeon().g[choice_generator], seed);
    // With a hit it is appraised.
    auto& hit = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, 1.0f));
    EXPECT_TRUE(run(hit, hero));
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Bread[] appraised"});
    EXPECT_EQ(identified_, logic::identified_set_t{known_id});
}

TEST_F(ItemChanges, AMissedAppraisalOfAllChangesNothing) {
    auto hero = player();
    bag().entries = {item(scroll_id)};
    auto& appraise = make<logic::appraise_t>(hero, vital_row(36, 0, 0, 0, nan_rate));
    act::subject_t& subject = appraise.subject_for(*hero);
    // Sets the miss by hand and calls compute directly, without the hit pass. When appraising all,
    // a miss writes no "appraisal failed" line, unlike the single pick.
    subject.hit() = 1;
    EXPECT_FALSE(appraise.compute(subject, target_of(hero)));
    EXPECT_EQ(id_bits(), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(lines().empty());
}

// ---- sweets

TEST_F(ItemChanges, SweetsWithoutAnAimedEntryLeaveTheBag) {
    auto hero = player();
    bag().entries = {item(herb_id)};
    auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    const int changes = rig_.game.bag_changes;
    // No target item was set on the use, so the change is refused and the bag's change counter
    // stays put, even though the bag holds a herb.
    EXPECT_FALSE(global(sweets));
    EXPECT_EQ(rig_.game.bag_changes, changes);
    EXPECT_EQ(bag_ids(), std::vector<std::int32_t>{herb_id});
}

// The sweets generator seeded: one step gives s = 723471715; (s >> 1) mod 3
// = 361735857 mod 3 = 0 (the digit sum 45): the first candidate, Toffee.
// Without the step it would be 1231767121 mod 3 = 1, with two steps
// 1248683453 mod 3 = 2.
TEST_F(ItemChanges, TheAimedEntryBecomesTheDrawnSweets) {
    auto hero = player();
    dungeon().g[sweets_generator] = seed;
    item_t aimed = item(herb_id);
    // A stack above 1 shows that the change replaces the item and keeps the count, which the line
    // then prints as x3.
    aimed.stack = 3;
    // The second herb, at entry 2, is not aimed at. It stays a herb but becomes identified along
    // with its whole kind.
    bag().entries = {item(scroll_id), aimed, item(herb_id)};
    auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    use_->target_item_id = herb_id;
    // Index and id must name the same entry for it to be taken directly; a mismatch leads to the
    // search tested further down.
    use_->target_bag_index = 1;
    EXPECT_TRUE(global(sweets));
    EXPECT_EQ(dungeon().g[sweets_generator], 723471715u);
    EXPECT_EQ(bag_ids(), (std::vector<std::int32_t>{scroll_id, candy_a, herb_id}));
    // The record pointer has to follow the id; left alone, the entry would be called Toffee by id
    // and still read the herb's data.
    EXPECT_EQ(bag().entries[1].info, info::find_unitinf(candy_a));
    EXPECT_EQ(bag().entries[1].stack, 3);
    // Both kinds identified in the bag and claimed.
    EXPECT_EQ(id_bits(), (std::vector<std::uint32_t>{0, known, known}));
    EXPECT_EQ(identified_, (logic::identified_set_t{herb_id, candy_a}));
    EXPECT_EQ(lines(), strings{"[ffff40]Herb[] turned into [ffff40]{00}Toffee x3[]"});
    // A second change claims nothing new.
    identified_.clear();
    auto& again = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    use_->target_item_id = herb_id;
    use_->target_bag_index = 2;
    EXPECT_TRUE(global(again));
    EXPECT_TRUE(identified_.count(herb_id) == 0);
}

TEST_F(ItemChanges, AnIndexAtAnotherIdFallsBackToTheIdsEntries) {
    struct case_t {
        const char* what;
        std::vector<item_t> entries;
        std::int32_t index;
        std::size_t changed;
    };
    // In the first case entry 1 is a scroll, so the herbs are searched and the identified one at 2
    // beats the earlier one at 0. In the second none is identified, so the first herb, at 1, wins
    // over the one at 2. Read unsigned, -1 becomes 4294967295, past the end like 5, and both take
    // the same search.
    const case_t cases[] = {
        {"the first identified entry of the id",
         {item(herb_id), item(scroll_id), item(herb_id, known)},
         1,
         2},
        {"the first entry of the id", {item(scroll_id), item(herb_id), item(herb_id)}, 0, 1},
        {"a negative index, read unsigned", {item(herb_id), item(herb_id, known)}, -1, 1},
        {"an index past the end", {item(herb_id)}, 5, 0},
    };
    auto hero = player();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        bag().entries = c.entries;
        auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
        use_->target_item_id = herb_id;
        use_->target_bag_index = c.index;
        EXPECT_TRUE(global(sweets));
        for (std::size_t i = 0; i < bag().entries.size(); ++i) {
            if (i == c.changed) {
                // The generator is not seeded here, so the test asks that the entry changed and
                // not which sweets it became.
                EXPECT_NE(bag().entries[i].id, herb_id) << i;
            } else {
                EXPECT_EQ(bag().entries[i].id, c.entries[i].id) << i;
            }
        }
    }
    // An id the bag does not hold.
    bag().entries = {item(scroll_id)};
    auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    use_->target_item_id = herb_id;
    // The search finds no herb at all, so the change fails and the scroll is not taken in its
    // place.
    EXPECT_FALSE(global(sweets));
    EXPECT_EQ(bag_ids(), std::vector<std::int32_t>{scroll_id});
}

TEST_F(ItemChanges, WithoutSweetsRecordsTheEntryStays) {
    for (info::unitinf_t& record : records_) {
        // Clearing byte 74 takes the sweets mark from every record while the rows themselves stay,
        // so the herb still has its record and the draw has no candidates.
        record.set_u8_at(74, 0);
    }
    gamedata_test::write_table(tree_, "btUnit", records_);
    info::invalidate_tables();
    auto hero = player();
    dungeon().g[sweets_generator] = seed;
    bag().entries = {item(herb_id)};
    auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    use_->target_item_id = herb_id;
    EXPECT_FALSE(global(sweets));
    EXPECT_EQ(bag_ids(), std::vector<std::int32_t>{herb_id});
    // The entry is not even identified and the seed below is unmoved: the lack of candidates is
    // found before anything is changed or drawn.
    EXPECT_EQ(id_bits(), std::vector<std::uint32_t>{0});
    EXPECT_EQ(dungeon().g[sweets_generator], seed);
    EXPECT_TRUE(lines().empty());
}

// An entry without a record writes key 252 naming the new entry.
TEST_F(ItemChanges, AnEntryWithoutARecordWritesTheShortLine) {
    auto hero = player();
    dungeon().g[sweets_generator] = seed;
    item_t lost = item(0x02000099);
    // Stops the test at once if the id ever gains a record, since the longer line of key 253 would
    // then be the right one.
    ASSERT_EQ(lost.info, nullptr);
    bag().entries = {lost};
    auto& sweets = make<logic::sweets_t>(hero, vital_row(78, 0, 0, 0, 0.0f));
    use_->target_item_id = 0x02000099;
    EXPECT_TRUE(global(sweets));
    EXPECT_EQ(lines(), strings{"now [ffff40]{00}Toffee[]"});
    EXPECT_EQ(bag_ids(), std::vector<std::int32_t>{candy_a});
}

// ---- refine

TEST_F(ItemChanges, RefiningRaisesTheFirstWornEntryOfTheKind) {
    auto hero = player();
    // Owner 10 is the hero, 20 somebody else and 0 nobody. Entries 0 and 1 are swords but not the
    // hero's, so entry 2 is the first match and goes from 2 to 2 + 3 = 5. The hero's blade after
    // it is left alone.
    bag().entries = {worn(sword_id, 20, 1), worn(sword_id, 0, 1), worn(sword_id, 10, 2),
                     worn(blade_id, 10, 0)};
    // The row adds 3 levels to an item of kind 7, a weapon.
    auto& refine = make<logic::refine_t>(hero, vital_row(14, 3, 7, 0, 0.0f));
    const std::int32_t revision = rig_.game.revision;
    EXPECT_TRUE(global(refine));
    EXPECT_EQ(bag().entries[0].level, 1);
    EXPECT_EQ(bag().entries[1].level, 1);
    EXPECT_EQ(bag().entries[2].level, 5);
    EXPECT_EQ(bag().entries[3].level, 0);
    EXPECT_NE(rig_.game.revision, revision);
    // The entry is named as it was before the change, +2, and the number is the gain, not the new
    // level.
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Sword +2[] +3"});
}

TEST_F(ItemChanges, RefiningStopsAtTheCap) {
    struct case_t {
        const char* what;
        std::int32_t level;
        std::int32_t add;
        std::int32_t cap;  // 0: the cell is missing
        std::int32_t after;
        bool notice;
        strings lines;
    };
    // The line gives the real gain: 95 + 10 = 105 is cut to 99, so it says +4. A level above the
    // cap is lowered without a line: 15 + 1 becomes 12. 2147483640 + 100 would overflow 32 bits
    // and has to end at 99, and -2147483600 - 100 stops at the smallest 32-bit value.
    const case_t cases[] = {
        {"above the cap: lowered, no line", 15, 1, 12, 12, true, {}},
        {"at the cap: nothing", 99, 5, 0, 99, false, {}},
        {"raised to the cap", 95, 10, 0, 99, true, {"[ffff40]{00}Sword +95[] +4"}},
        {"no wrap past the cap", 2147483640, 100, 0, 99, true, {}},
        {"no wrap below", -2147483600, -100, 0, std::numeric_limits<std::int32_t>::min(), true, {}},
    };
    auto hero = player();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Config cell 10 holds the cap. A case with cap 0 writes no cell, and the cap is then 99.
        texts_.config(c.cap != 0 ? gamedata_test::cells_t{{10, c.cap}} : gamedata_test::cells_t{});
        bag().entries = {worn(sword_id, 10, c.level)};
        auto& refine = make<logic::refine_t>(hero, vital_row(14, c.add, 7, 0, 0.0f));
        const std::int32_t revision = rig_.game.revision;
        // Refining answers true as soon as a worn entry is found, even when the level is at the
        // cap and does not move.
        EXPECT_TRUE(global(refine));
        EXPECT_EQ(bag().entries[0].level, c.after);
        // The revision moves exactly when the level does: the case already at 99 leaves it alone.
        EXPECT_EQ(rig_.game.revision != revision, c.notice);
        EXPECT_EQ(lines(), c.lines);
    }
    EXPECT_EQ(logic::refined_value(2147483640, 100, 99), 99);
    // The sum lies far below the 32-bit range and is held at its lower end instead of wrapping to
    // a positive level.
    EXPECT_EQ(logic::refined_value(-2147483647, std::numeric_limits<std::int32_t>::min(), 99),
              std::numeric_limits<std::int32_t>::min());
}

TEST_F(ItemChanges, RefiningWithoutAWornEntryFails) {
    auto hero = player();
    // Each entry fails on one point: a sword worn by another, a sword nobody wears, and the hero's
    // own shield, which is kind 8 and not 7.
    bag().entries = {worn(sword_id, 20, 1), worn(sword_id, 0, 1), worn(shield_id, 10, 1)};
    auto& refine = make<logic::refine_t>(hero, vital_row(14, 3, 7, 0, 0.0f));
    const int changes = rig_.game.bag_changes;
    EXPECT_FALSE(global(refine));
    EXPECT_EQ(rig_.game.bag_changes, changes);
    EXPECT_EQ(bag().entries[0].level, 1);
    EXPECT_EQ(bag().entries[1].level, 1);
}

// ---- append

TEST_F(ItemChanges, AppendingTouchesEveryWornWeaponOfTheUser) {
    auto hero = player();
    // The hero's weapons are entries 0 and 4. Unlike refining, which stops at the first match, the
    // append goes on through the bag and changes both.
    bag().entries = {worn(sword_id, 10), worn(sword_id, 20), worn(blade_id, 0), worn(shield_id, 10),
                     worn(blade_id, 10)};
    // Append 41 sets the curse and has its own text, key 86.
    auto& cursing = make<logic::append_t>(hero, vital_row(15, 41, 1, 0, 0.0f));
    EXPECT_TRUE(global(cursing));
    EXPECT_EQ(lines(), (strings{"[ffff40]{00}Sword[] cursed", "[ffff40]{00}Blade[] cursed"}));
    std::vector<bool> cursed;
    for (const item_t& entry : bag().entries) {
        cursed.push_back(entry.is_cursed());
    }
    EXPECT_EQ(cursed, (std::vector<bool>{true, false, false, false, true}));
    // Cursed already: nothing changes, still true.
    const std::int32_t revision = rig_.game.revision;
    auto& again = make<logic::append_t>(hero, vital_row(15, 41, 1, 0, 0.0f));
    EXPECT_TRUE(global(again));
    EXPECT_TRUE(lines().empty());
    // An entry that is cursed already is skipped without a line or a new revision, so repeating
    // the action is harmless to the bag.
    EXPECT_EQ(rig_.game.revision, revision);
}

TEST_F(ItemChanges, TheAppendLineNamesTheEntryBeforeAndAfter) {
    auto hero = player();
    bag().entries = {worn(sword_id, 10)};
    // Append 19 sets a flag on the entry and does not fill a slot; its line is key 105.
    auto& extra = make<logic::append_t>(hero, vital_row(15, 19, 1, 0, 0.0f));
    EXPECT_TRUE(global(extra));
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Sword[] gains a slot"});
    EXPECT_NE(bag().entries[0].flags & tavrin::data::item_extra_append, 0u);
    auto& plain_append = make<logic::append_t>(hero, vital_row(15, 3, 1, 0, 0.0f));
    EXPECT_TRUE(global(plain_append));
    // Any append without a special case, such as 3, goes into the first free slot of the entry and
    // is reported with key 106, which names the entry twice.
    EXPECT_EQ(bag().entries[0].appends[0], 3);
    // No append words in the texts: both names read alike.
    EXPECT_EQ(lines(), strings{"[ffff40]{00}Sword[] becomes [ffff40]{00}Sword[]"});
    // p1 of 0: nothing at all.
    bag().entries = {worn(blade_id, 10)};
    // The same curse as above with its second number 0 where the others have 1: the answer is
    // still true, but the bag is not marked as changed.
    auto& idle = make<logic::append_t>(hero, vital_row(15, 41, 0, 0, 0.0f));
    const int changes = rig_.game.bag_changes;
    EXPECT_TRUE(global(idle));
    EXPECT_EQ(rig_.game.bag_changes, changes);
    EXPECT_FALSE(bag().entries[0].is_cursed());
}

}  // namespace battle_item_changes
