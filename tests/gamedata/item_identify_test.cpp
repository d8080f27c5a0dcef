// Identification of items: outside a battle, at the first meeting of an id
// in an expedition (the claim map, the draw from member 3 and the streak),
// at later meetings, the modes and the curse requests; and the marking of
// a known kind in the bag.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "item_generation_test_util.h"

namespace item_identify_test {

namespace {

using namespace item_generation_test;

// The fixed underlying type lets these ids pass as std::int32_t without a cast. The kinds noted
// here hold only because SetUp writes matching unit records, so an id added here needs a record
// there as well.
enum : std::int32_t {
    sword = 0x03000001,         // kind 7
    known_sword = 0x03000002,   // kind 7, known by default
    secret_sword = 0x03000003,  // kind 7, byte 71 bit 7: never known at the first meeting
    cursed_mail = 0x04000001,   // kind 8, always cursed
    herb = 0x02000001,          // kind 10
};

constexpr std::uint32_t identified = data::item_identified;
constexpr std::uint32_t unidentified = data::item_unidentified;

// Gives each identification rule a unit record of its own and starts every test inside a running
// battle with a fixed seed, so that generator states can be compared exactly.
class Identify : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        // The values after the kind fill record bytes 68, 69 and 71 in that order: 0x04 sets bit 2
        // of byte 68 for cursed_mail, while the 0x80 in third place sets bit 7 of byte 71 for
        // secret_sword.
        write_units({{sword, 7},
                     {known_sword, 7, 0x01},
                     {secret_sword, 7, 0, 0, 0x80},
                     {cursed_mail, 8, 0x04},
                     {herb, 10}});
        battle_.running = true;
        battle_.generators = seeded_set(11);
    }

    static data::claim_state_t claim(std::int32_t id) {
        return data::dungeon_state().claim_state(id);
    }
    // Writes the claim map directly, so a test can begin at a later meeting without running a
    // first one, which might draw or change the streak.
    static void set_claim(std::int32_t id, data::claim_state_t state) {
        data::dungeon_state_for_change().claim_map.get_for_change()[id] = state;
    }
    // Masks off the other flags, such as the curse, so that equipment and stackables compare
    // against the same two constants.
    static std::uint32_t bits(const item_t& entry) {
        return entry.flags & (identified | unidentified);
    }

    FakeBattleLink battle_;
};

TEST_F(Identify, OutsideABattleTheEntryIsIdentified) {
    battle_.running = false;
    // A curse_request of 0 leaves the curse as it is; in the cases below 3 puts one on equipment
    // and -1 takes one off.
    struct case_t {
        std::string name;
        std::int32_t id;
        std::uint32_t flags;
        std::int32_t curse_request;
        bool cursed_after;
    };
    const std::vector<case_t> cases = {
        {"plain", sword, 0, 0, false},
        {"unidentified before", sword, unidentified, 0, false},
        {"curse request", sword, 0, 3, true},
        {"curse lifted", sword, data::item_cursed, -1, false},
        {"stackables take no curse", herb, 0, 3, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        item_t entry = make(c.id);
        entry.flags |= c.flags;
        const generator_set_t before = battle_.generators;
        // Mode 1 would turn a known kind unidentified inside a battle; here it must have no
        // effect. The answer is false because no earlier claim was followed.
        EXPECT_FALSE(entry.identify(battle_, battle_.generators, c.curse_request, 1));
        EXPECT_EQ(bits(entry), identified);
        EXPECT_EQ(entry.is_cursed(), c.cursed_after);
        EXPECT_EQ(battle_.generators, before);
        // The saved state is not reset between cases, so a claim written by one sword case would
        // also show up in the later ones.
        EXPECT_EQ(claim(c.id), data::claim_state_t{});
    }
    // An empty entry is never changed.
    item_t empty;
    EXPECT_FALSE(empty.identify(battle_, battle_.generators, 0, 0));
    EXPECT_EQ(empty.flags, 0u);
}

// The return value tells the meetings apart: false when this call had to decide the claim, true
// when it found one. Claim state 2 stands for a known kind and 1 for an unknown one.
TEST_F(Identify, TheFirstMeetingDecidesAndTheSecondFollowsWithoutADraw) {
    struct case_t {
        std::string name;
        std::int32_t id;
        cells_t cells;
        std::uint8_t claimed;  // the state written at the first meeting
        bool draws;            // whether member 3 is drawn from
    };
    // The first two cases set the probability against the record, 0.0 for a sword known by default
    // and 1.0 for the secret one, to show that the record wins. The herb case gives cells 38 and
    // 39 opposite values, so reading the wrong cell would flip the result.
    const std::vector<case_t> cases = {
        {"known by default", known_sword, {{38, 0.0}}, 2, false},
        {"never at the first meeting", secret_sword, {{38, 1.0}}, 1, false},
        {"probability 1", sword, {{38, 1.0}}, 2, false},
        {"probability 0 (the default)", sword, {}, 1, false},
        {"stackables read cell 39", herb, {{38, 0.0}, {39, 1.0}}, 2, false},
        {"probability 0.5 draws", sword, {{38, 0.5}}, 0, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The sword appears in three cases, so its claim must go or the later ones would be second
        // meetings. The streak is cleared as well, since a run left by one case could force the
        // next answer.
        gamedata_test::ResetSavedState();
        data::identification_streak() = {};
        set_cells(c.cells);
        const generator_set_t before = battle_.generators;
        item_t first = make(c.id);
        EXPECT_FALSE(first.identify(battle_, battle_.generators, 0, 0));
        const data::claim_state_t written = claim(c.id);
        if (c.draws) {
            // Drawing the one uniform real moves member 3 on by two steps.
            EXPECT_EQ(battle_.generators[3], stepped(before[3], 2));
            // The outcome depends on the seed, so either state is accepted here; the check on the
            // entry's bits below then ties the entry to whichever state was written.
            EXPECT_TRUE(written.state == 1 || written.state == 2);
        } else {
            EXPECT_EQ(battle_.generators, before);
            EXPECT_EQ(written.state, c.claimed);
        }
        EXPECT_EQ(written.flag, 0);
        EXPECT_EQ(bits(first), written.state == 2 ? identified : unidentified);

        // The second piece follows the claim without a draw.
        const generator_set_t after_first = battle_.generators;
        item_t second = make(c.id);
        EXPECT_TRUE(second.identify(battle_, battle_.generators, 0, 0));
        EXPECT_EQ(battle_.generators, after_first);
        EXPECT_EQ(bits(second), bits(first));
        EXPECT_EQ(claim(c.id), written);
    }
}

// The claim is set beforehand, so each call is a later meeting: it answers true, draws nothing and
// leaves the claim alone, even where the entry's bits end up disagreeing with it.
TEST_F(Identify, ModesCursesAndHeldBitsDecideAfterTheClaim) {
    struct case_t {
        std::string name;
        std::int32_t id;
        // Given as {state, flag}. With flag 1 the kind stays identified despite mode 1 and a held
        // unidentified bit; with flag 0 either of them is enough to leave the piece unidentified.
        data::claim_state_t claim;
        std::uint32_t flags;
        std::int32_t mode;
        std::uint32_t expected;
    };
    const std::vector<case_t> cases = {
        {"known kind", sword, {2, 0}, 0, 0, identified},
        {"unknown kind", sword, {1, 0}, 0, 0, unidentified},
        {"known for good", sword, {2, 1}, unidentified, 1, identified},
        {"mode 1 on a known kind", sword, {2, 0}, 0, 1, unidentified},
        {"mode 2 on an unknown kind", sword, {1, 0}, 0, 2, identified},
        {"known by default beats mode 1", known_sword, {1, 0}, unidentified, 1, identified},
        {"always cursed", cursed_mail, {2, 0}, identified, 0, unidentified},
        {"cursed piece", sword, {2, 0}, data::item_cursed, 0, unidentified},
        {"held bit 3 stays", sword, {2, 0}, unidentified, 0, unidentified},
        {"held bit 4 stays", sword, {1, 0}, identified, 0, identified},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        gamedata_test::ResetSavedState();
        set_claim(c.id, c.claim);
        item_t entry = make(c.id);
        // Replaces just the two identification bits, so the other flags that make gave the entry
        // from its record stay in place.
        entry.flags = (entry.flags & ~(identified | unidentified)) | c.flags;
        const generator_set_t before = battle_.generators;
        EXPECT_TRUE(entry.identify(battle_, battle_.generators, 0, c.mode));
        EXPECT_EQ(bits(entry), c.expected);
        EXPECT_EQ(battle_.generators, before);
        EXPECT_EQ(claim(c.id), c.claim);
    }
}

TEST_F(Identify, TheStreakForcesAndFollowsTheOutcomes) {
    // Probability 0.1 lies in an outer band: forced from a run of 1.
    set_cells({{38, 0.1}});
    // After a known outcome, a forced low probability answers "not known"
    // without a draw.
    data::identification_streak() = {true, 1};
    // This copy also serves the second part: the forced answer draws nothing, so the generators
    // are still in this state when the drawn entry is identified.
    const generator_set_t before = battle_.generators;
    item_t entry = make(sword);
    entry.identify(battle_, battle_.generators, 0, 0);
    EXPECT_EQ(bits(entry), unidentified);
    EXPECT_EQ(battle_.generators, before);
    EXPECT_EQ(data::identification_streak().invert, false);
    EXPECT_EQ(data::identification_streak().level, 1);

    // A run that is not long enough draws, and the run grows or restarts.
    gamedata_test::ResetSavedState();
    data::identification_streak() = {false, 0};
    item_t drawn = make(sword);
    drawn.identify(battle_, battle_.generators, 0, 0);
    EXPECT_EQ(battle_.generators[3], stepped(before[3], 2));
    const bool known = bits(drawn) == identified;
    EXPECT_EQ(data::identification_streak().invert, known);
    // Both outcomes give level 1 from {false, 0}: another "not known" grows the run from 0 to 1,
    // and a known outcome starts a new run at 1.
    EXPECT_EQ(data::identification_streak().level, 1);

    // Outcomes outside a draw (known by default) leave the streak alone.
    gamedata_test::ResetSavedState();
    const tavrin::band_curve_t streak = data::identification_streak();
    item_t by_default = make(known_sword);
    by_default.identify(battle_, battle_.generators, 0, 0);
    EXPECT_EQ(data::identification_streak().invert, streak.invert);
    EXPECT_EQ(data::identification_streak().level, streak.level);
}

TEST_F(Identify, TheDrawComparesTheRemappedProbability) {
    // p = 0.4 is remapped to (0.4 - 0.3) / 0.15 x 0.176 + 0.299 before the
    // comparison with one uniform real of member 3.
    set_cells({{38, 0.4}});
    double remapped = 0.4;
    // remap changes its argument in place: 0.1 / 0.15 x 0.176 + 0.299 gives about 0.4163, so a
    // draw of 0.41 counts as known although it lies above 0.4.
    tavrin::band_curve_t::remap(remapped, 0);
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        gamedata_test::ResetSavedState();
        // A streak carried over from earlier seeds could force an answer, and the comparison with
        // the draw would no longer hold.
        data::identification_streak() = {};
        battle_.generators = seeded_set(seed);
        // uniform_real advances the generator it is called on, so the expected draw is taken from
        // a copy and identify still finds member 3 at its starting state.
        xorshift_t<64> copy = battle_.generators[3];
        const bool expected = remapped > copy.uniform_real();
        item_t entry = make(sword);
        entry.identify(battle_, battle_.generators, 0, 0);
        EXPECT_EQ(bits(entry), expected ? identified : unidentified) << "seed " << seed;
    }
}

TEST_F(Identify, AKnownKindIsMarkedInTheBag) {
    data::item_list_t& bag = data::item_bag().get_mutable();
    for (const std::int32_t id : {sword, herb, sword}) {
        item_t entry = make(id);
        entry.flags |= unidentified;
        bag.entries.push_back(entry);
    }
    // Marks entries by id, not by position: both swords change, and their unidentified bit must be
    // cleared as well, since bits() has to equal the identified bit alone.
    tavrin::battle::identify_item_kind(sword);
    const auto& entries = data::item_bag().get().entries;
    EXPECT_EQ(bits(entries[0]), identified);
    EXPECT_EQ(bits(entries[1]), unidentified);
    EXPECT_EQ(bits(entries[2]), identified);
    // Id 0 matches no entry here, so the herb must stay unidentified.
    tavrin::battle::identify_item_kind(0);
    EXPECT_EQ(bits(entries[1]), unidentified);
}

}  // namespace

}  // namespace item_identify_test
