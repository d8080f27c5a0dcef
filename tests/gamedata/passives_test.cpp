/*
 * Checks how passive rows gather into tables for items, units and valets, and how the queries, the
 * hash container and the party bonuses read them. The PassiveTables fixture writes small unit and
 * passive tables, then the tests make item entries or set game variables, have the game code build
 * a table from them, and compare the carrier ids that ids_of reads back. Rows are told apart by
 * kind and carrier id, so a wrong source shows as a wrong id. The saved state is shared by the
 * builders and is reset around each PassiveTest, while the party bonus tests write their own rows
 * and entered players.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/items/passives.h"
#include "gamedata/party/party.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/variables.h"
#include "gamedata/unit_tables/conditions.h"
#include "passives_test_util.h"

namespace passives_test {
namespace {

using data::item_t;
using info::passive_kind;

// In the flag names the letter is the flag byte of the unit record and the digit its bit, counted
// from 0: A5 is 0x20 in byte A, B2 is 0x04 in byte B, E2 is 0x04 in byte E. The values of group_15
// and learned_skill have no unit record; they occur just in passive rows.
enum : std::int32_t {
    hero = 10,
    partner = 20,
    valet = 100,
    plain_valet = 110,  // flag E2: no common valet group
    sword = 0x03000001,
    armour = 0x04000001,
    potion = 0x02000001,             // flag A6: its own id per piece
    ring = 0x05000001,               // flag A5: shares its flag-1 rows while worn
    amulet = 0x05000002,             // flag B2: shares its kind-61 rows while worn
    blocker = 0x24000014,            // an armour record carrying the passive 0x24000014
    blocker_elsewhere = 0x24000015,  // another passive under kind 3
    group_15 = 0x2C000050,           // the group of integer variable 15
    learned_skill = 500,
};

// The arguments are id, unit kind and the flag bytes A, B and E. A piece that make() builds must
// have its record here, because make() looks it up by id.
std::vector<info::unitinf_t> units() {
    return {
        unit(hero, 0),
        unit(partner, 0),
        unit(valet, 1),
        unit(plain_valet, 1, 0, 0, 0x04),
        unit(potion, 6, 0x40),
        unit(sword, 7, 0x08),
        unit(armour, 8, 0x08),
        unit(ring, 9, 0x20),
        unit(amulet, 9, 0, 0x04),
        unit(blocker, 8),
        unit(blocker_elsewhere, 8),
    };
}

// The arguments are carrier id, word 1, kind, flags, word 2 and first parameter. Kinds are mostly
// different from carrier to carrier, so finding a kind tells which source gave it. Kind 7 is
// shared by hero and sword, and kind 3 by the armour and both blockers, on purpose: tests need one
// kind from two carriers.
std::vector<info::passiveinf_t> rows() {
    std::vector<info::passiveinf_t> r = {
        row(hero, 1, 7),
        row(hero, 2, 8),
        row(partner, 1, 9),
        row(valet, 1, 70),
        row(valet, 2, 71, 0x00, learned_skill),
        row(valet, 3, 72, 0x04, learned_skill),
        row(plain_valet, 1, 70),
        row(potion, 1, 52),
        row(sword, 1, 7),
        row(armour, 1, 3),
        row(ring, 1, 53, 0x02),
        row(ring, 2, 54),
        row(amulet, 1, 61),
        row(amulet, 2, 62),
        row(group_15, 1, 40),
        row(blocker, 1, 3),
        row(blocker_elsewhere, 1, 3),
        row(data::common_passive_group, 1, 100),
        row(data::common_valet_passive_group, 1, 73),
        row(0x24800001, 1, 50),  // weapon append 3
        row(0x24400001, 1, 50),  // armour append 3
        row(0x24410001, 1, 51),  // armour extra-append bit
        row(0x24810001, 1, 51),  // weapon extra-append bit
        row(0x24810002, 1, 55),  // weapon append 1
        row(0x24800008, 1, 56),  // weapon append 9
        row(0x2C010200, 1, 81),  // what youkon kind 1 point 256 would alias
        row(0x2C0101FF, 1, 82),
    };
    // Gives the groups 0x2C010201 to 0x2C010206, one for each of six points of youkon kind 2. The
    // sixth row lets a test see that a table built for five points was not built again for six.
    for (std::int32_t t = 1; t <= 6; ++t) {
        r.push_back(row(0x2C010200 | t, 1, 80));
    }
    return r;
}

class PassiveTables : public PassiveTest {
protected:
    // The base step must come first, since it resets the saved state and invalidates the loaded
    // tables before this test's rows are written.
    void SetUp() override {
        PassiveTest::SetUp();
        write_units(units());
        write_passives(rows());
    }

    // The owner is the wearing unit, and 0 means unworn. It is kept just for unique pieces, so a
    // potion gets owner 0 whatever is passed. The id must be one that units() writes.
    static item_t make(std::int32_t id, std::int32_t owner = 0) {
        item_t entry(info::find_unitinf(id), 2);
        entry.owner = entry.is_unique() ? owner : 0;
        return entry;
    }
    // Replaces the whole bag, so a second call in one test also takes away the pieces of the
    // first.
    static void bag(const std::vector<item_t>& entries) {
        data::item_bag().get_mutable().entries = entries;
    }
};

// --- the item passive table ---

struct item_case_t {
    const char* name;
    std::int32_t id;
    // The owner stored in the piece; 0 leaves it unworn.
    std::int32_t wearer;
    // Two append numbers, where 0 means none. For the sword 3 gives group 0x24800001, 1 gives
    // 0x24810002 and 9 gives 0x24800008; armour has groups of its own, so 3 gives 0x24400001
    // there.
    std::array<std::int32_t, 2> appends;
    bool extra;
    // Applied to pieces that are not unique; the unique ones keep the stack they were made with.
    std::int32_t stack;
    // The unit the table is asked for, which may differ from the wearer.
    std::int32_t owner;
    // Second argument of passive_table. With it set, armour worn by the partner still gives the
    // hero its own row and its append row; without it a sword worn by the partner gives the hero
    // nothing.
    bool flag;
    std::int32_t kind;
    // Expected carrier ids of `kind`, one per count, so an entry of count 2 appears twice.
    std::vector<std::int32_t> ids;
    std::size_t size;  // every entry of the table
};

// A table holds a count per entry, so equal appends do not add entries: appends {3, 3} on the
// sword make two entries, its own row and group 0x24800001 with count 2, while appends {1, 9} make
// three. A potion stack of 4 is likewise one entry with count 4, and a stack of 0 still counts 1.
TEST_F(PassiveTables, ItemTableFollowsTheRecordFlagsAndAppends) {
    const std::vector<item_case_t> cases = {
        {"weapon appends {3, 3}",
         sword,
         hero,
         {3, 3},
         false,
         1,
         hero,
         false,
         50,
         {0x24800001, 0x24800001},
         2},
        {"weapon append 1 and 9", sword, hero, {1, 9}, false, 1, hero, false, 55, {0x24810002}, 3},
        {"armour extra bit", armour, hero, {0, 0}, true, 1, hero, false, 51, {0x24410001}, 2},
        {"armour append 3 with the flag",
         armour,
         partner,
         {3, 0},
         false,
         1,
         hero,
         true,
         50,
         {0x24400001},
         2},
        {"appends of another owner", sword, partner, {3, 3}, true, 1, hero, false, 50, {}, 0},
        {"bit-6 stack of 4",
         potion,
         0,
         {0, 0},
         false,
         4,
         hero,
         false,
         52,
         {potion, potion, potion, potion},
         1},
        {"bit-6 stack of 0 counts 1", potion, 0, {0, 0}, false, 0, hero, false, 52, {potion}, 1},
        {"shared rows worn by another",
         ring,
         partner,
         {0, 0},
         false,
         1,
         hero,
         false,
         53,
         {ring},
         1},
        {"shared rows unworn", ring, 0, {0, 0}, false, 1, hero, false, 53, {}, 0},
        {"own rows for the owner", ring, hero, {0, 0}, false, 1, hero, false, 54, {ring}, 2},
        {"unworn piece for owner 0", ring, 0, {0, 0}, false, 1, 0, false, 54, {ring}, 2},
    };
    for (const item_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        item_t entry = make(c.id, c.wearer);
        entry.appends = c.appends;
        if (c.extra) {
            entry.flags |= data::item_extra_append;
        }
        // A unique piece must not have its stack overwritten by the case's number, so the field is
        // left alone there.
        if (!entry.is_unique()) {
            entry.stack = c.stack;
        }
        const data::passive_table_t table = entry.passive_table(c.owner, c.flag);
        EXPECT_EQ(ids_of(table, c.kind), c.ids);
        // The size catches extra rows of kinds the case does not ask for. The ring worn by the
        // partner gives the hero one entry, its kind-53 row; a second entry would mean that the
        // kind-54 row had leaked.
        EXPECT_EQ(table.size(), c.size);
    }
}

TEST_F(PassiveTables, CountPassivesSumsTheCountsOfARow) {
    item_t entry = make(sword, hero);
    entry.appends = {3, 3};
    const data::passive_table_t table = entry.passive_table(hero, false);
    // The result maps a row to its summed count. Both appends name the same row, so there is one
    // key with the count 2.
    const data::passive_counts_t counts = data::count_passives(table, passive_kind(50));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.begin()->first->carrier_id(), 0x24800001);
    EXPECT_EQ(counts.begin()->second, 2u);
    EXPECT_TRUE(data::count_passives(table, passive_kind(99)).empty());
    // Needs both the kind and the id to match: the sword has no kind-3 row, and a default item has
    // no record to give any.
    EXPECT_FALSE(entry.has_passive_24000014());
    EXPECT_FALSE(item_t().has_passive_24000014());
    // Found under kind 3 whoever wears the piece.
    EXPECT_TRUE(make(blocker).has_passive_24000014());
    EXPECT_TRUE(make(blocker, partner).has_passive_24000014());
    // This piece does have a kind-3 row, but its carrier is 0x24000015, so testing the kind alone
    // would wrongly answer true.
    EXPECT_FALSE(make(blocker_elsewhere).has_passive_24000014());
}

TEST(ItemBorneKinds, AreTheListedKinds) {
    std::vector<std::int32_t> borne;
    // The sweep starts below zero and runs past the highest listed kind, so a kind that was added
    // by mistake within that span fails as much as a missing one.
    for (std::int32_t k = -1; k <= 200; ++k) {
        if (data::is_item_borne_kind(passive_kind(k))) {
            borne.push_back(k);
        }
    }
    EXPECT_EQ(borne, (std::vector<std::int32_t>{2, 3, 22, 23, 32, 50, 55, 56, 62, 63, 95}));
}

// --- unit tables ---

TEST_F(PassiveTables, UnitTableGathersItsSources) {
    // The sword brings one row under its own id and one through append 3, so the unit's table has
    // to take both from the bag.
    item_t sword_entry = make(sword, hero);
    sword_entry.appends = {3, 0};
    bag({sword_entry});
    data::passive_table_t table;
    data::build_unit_passives(table, hero);
    EXPECT_EQ(ids_of(table, 100), (std::vector<std::int32_t>{data::common_passive_group}));
    // The same kind from the own id and from an item: two entries of count 1.
    EXPECT_EQ(ids_of(table, 7), (std::vector<std::int32_t>{hero, sword}));
    EXPECT_EQ(ids_of(table, 50), (std::vector<std::int32_t>{0x24800001}));
    // The counts are keyed by row, not by kind. The hero's row and the sword's row are two keys
    // with count 1 each, so their sum is checked rather than a single entry.
    const data::passive_counts_t counts = data::count_table_passives(passive_kind(7), table);
    std::uint32_t total = 0;
    for (const auto& [r, n] : counts) {
        total += n;
    }
    EXPECT_EQ(total, 2u);
    // Variables 15 and 16 are not set in this test, so the group under kind 40 must stay out.
    EXPECT_TRUE(ids_of(table, 40).empty());
}

TEST_F(PassiveTables, TheSameRowTwiceCollectsCountTwo) {
    // Variable 16 names the unit and variable 15 its own id: the own rows
    // come twice, and their collected count is 2.
    data::set_int_value(data::passive_group_var, hero);
    data::set_int_value(data::passive_unit_var, hero);
    data::passive_table_t table;
    data::build_unit_passives(table, hero);
    const data::passive_counts_t counts =
        data::collect_passives(passive_kind(7), table, nullptr, nullptr);
    // Both copies come from the same row, so they fold into one key; two keys would mean that rows
    // were compared by something other than their identity.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.begin()->second, 2u);
}

// Variable 15 holds the group and variable 16 the unit that receives it. The same setting is read
// for both units, and just the partner, who is named, gets the kind-40 row.
TEST_F(PassiveTables, Variable16NamingTheUnitAddsTheGroupOfVariable15) {
    data::set_int_value(data::passive_group_var, group_15);
    data::set_int_value(data::passive_unit_var, partner);
    data::passive_table_t hero_table;
    data::build_unit_passives(hero_table, hero);
    EXPECT_TRUE(ids_of(hero_table, 40).empty());
    data::passive_table_t partner_table;
    data::build_unit_passives(partner_table, partner);
    EXPECT_EQ(ids_of(partner_table, 40), (std::vector<std::int32_t>{group_15}));
}

TEST_F(PassiveTables, PiecesSharingKind61GiveOtherUnitsOnlyThoseRows) {
    // Both pieces are worn by the partner, so whatever the hero's table holds of them came through
    // sharing.
    bag({make(amulet, partner), make(ring, partner)});
    data::passive_table_t hero_table;
    data::build_unit_passives(hero_table, hero);
    EXPECT_EQ(ids_of(hero_table, 61), (std::vector<std::int32_t>{amulet}));
    EXPECT_TRUE(ids_of(hero_table, 62).empty());
    // The ring shares only its flag-1 row.
    EXPECT_EQ(ids_of(hero_table, 53), (std::vector<std::int32_t>{ring}));
    EXPECT_TRUE(ids_of(hero_table, 54).empty());
    // The wearer holds the amulet's rows once.
    data::passive_table_t partner_table;
    data::build_unit_passives(partner_table, partner);
    EXPECT_EQ(ids_of(partner_table, 61), (std::vector<std::int32_t>{amulet}));
    // Kind 62 is not shared, so its presence shows that the wearer takes the piece's full rows.
    // The single kind-61 entry shows that sharing does not add the row a second time for the
    // wearer.
    EXPECT_EQ(ids_of(partner_table, 62), (std::vector<std::int32_t>{amulet}));
    // An unworn amulet shares nothing.
    bag({make(amulet, 0)});
    // A new table is needed here because building adds to the table it is given; reusing
    // hero_table would keep the shared rows from before.
    data::passive_table_t unworn;
    data::build_unit_passives(unworn, hero);
    EXPECT_TRUE(ids_of(unworn, 61).empty());
}

TEST_F(PassiveTables, GlobalTableFollowsVariable0AndIsDroppedByAChange) {
    data::set_int_value(data::active_player_var, hero);
    const data::passive_table_ptr first = data::global_passives();
    // Comparing the pointers, not the contents, shows that the second call hands back the stored
    // table instead of building an equal one.
    EXPECT_EQ(data::global_passives(), first);
    // The unit that variable 0 names shares the global table, while another unit gets a stored
    // table of its own.
    EXPECT_EQ(data::unit_passives(hero), first);
    EXPECT_EQ(ids_of(*first, 7), (std::vector<std::int32_t>{hero}));
    const data::passive_table_ptr other = data::unit_passives(partner);
    EXPECT_EQ(data::unit_passives(partner), other);
    EXPECT_EQ(ids_of(*other, 9), (std::vector<std::int32_t>{partner}));

    // Changing variable 0 must drop the unit tables as well as the global one, since which unit
    // uses the global table depends on that variable.
    data::set_int_value(data::active_player_var, partner);
    EXPECT_EQ(data::saved_state().passives.global, nullptr);
    EXPECT_TRUE(data::saved_state().passives.units.empty());
    const data::passive_table_ptr second = data::global_passives();
    EXPECT_EQ(ids_of(*second, 9), (std::vector<std::int32_t>{partner}));
    EXPECT_TRUE(ids_of(*second, 7).empty());
    // The old table lives on with its holder.
    EXPECT_EQ(ids_of(*first, 7), (std::vector<std::int32_t>{hero}));
}

TEST_F(PassiveTables, RevisionStepsUnsignedAndSkipsZero) {
    // The step is done as unsigned and the result 0 is passed over: -1 is 0xFFFFFFFF, which wraps
    // to 0 and so becomes 1. The largest positive value goes on to the smallest negative one
    // without signed overflow.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
        {0, 1},
        {1, 2},
        {-1, 1},
        {-2, -1},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& [before, after] : cases) {
        data::saved_state().passives.revision = before;
        data::on_equipment_changed();
        EXPECT_EQ(data::saved_state().passives.revision, after) << before;
    }
}

TEST_F(PassiveTables, StatusBlobStaysValidWhenItsCachesAreAlreadyReset) {
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    // Called for its effect: it makes the blob and marks it valid. The bytes themselves are not
    // needed.
    static_cast<void>(status.blob());
    ASSERT_EQ(status.parts.blob_valid, 1u);
    data::on_equipment_changed();
    EXPECT_EQ(status.parts.blob_valid, 1u);
    // Any one cache that differs resets all three and marks the blob stale.
    const std::vector<std::array<std::int32_t, 3>> cases = {{5, -1, 0}, {0, 3, 0}, {0, -1, 2}};
    for (const auto& c : cases) {
        // The previous round left the blob stale, so it has to be made valid again, or the check
        // for 0 below would prove nothing.
        static_cast<void>(status.blob());
        status.cached_sight_radius = c[0];
        status.cached_passive_mask = c[1];
        status.cached_passive_choice = c[2];
        data::on_equipment_changed();
        EXPECT_EQ(status.parts.blob_valid, 0u);
        EXPECT_TRUE(status.caches_reset());
    }
}

// --- valets ---

info::skill_entry_t learned(const unsigned char* bytes) {
    // The entry is made from the caller's bytes, so those bytes should outlive it; the valet test
    // keeps both arrays in its own frame.
    return {info::learn_entry_ref_t(bytes), 0, 1};
}

TEST_F(PassiveTables, ValetRowsFollowTheLearnedSkills) {
    unsigned char skill_bytes[12] = {};
    const std::int32_t id = learned_skill;
    // The skill id sits in the first four bytes of an entry, and the rest stays zero. Copying
    // avoids an aligned integer access into a byte array.
    std::memcpy(skill_bytes, &id, 4);
    unsigned char other_bytes[12] = {};
    // Skill 501 is named by no valet row, so learning it must leave the result as if nothing were
    // learned.
    const std::int32_t other = learned_skill + 1;
    std::memcpy(other_bytes, &other, 4);
    const info::unitinf_t& record = *info::find_unitinf(valet);

    struct case_t {
        std::vector<info::skill_entry_t> skills;
        bool common;
        std::vector<std::int32_t> kinds;
    };
    // Row 2 (kind 71) names the skill without flag 0x04 and holds while the skill is not learned.
    // Row 3 (kind 72) names it with the flag and holds once it is learned. Kind 70 has no
    // condition, and kind 73 comes with the common valet group.
    const std::vector<case_t> cases = {
        {{}, false, {70, 71}},
        {{learned(other_bytes)}, false, {70, 71}},
        {{learned(other_bytes), learned(skill_bytes)}, false, {70, 72}},
        {{}, true, {70, 71, 73}},
    };
    for (const case_t& c : cases) {
        // Starts empty in each round, because a holder that already has a table would be returned
        // unchanged and the case's skills ignored.
        data::passive_table_ptr holder;
        const data::passive_table_ptr table =
            data::valet_passives(holder, record, c.skills, c.common);
        EXPECT_EQ(table, holder);
        std::vector<std::int32_t> kinds;
        for (std::int32_t k : {70, 71, 72, 73}) {
            if (table->contains(passive_kind(k))) {
                kinds.push_back(k);
            }
        }
        EXPECT_EQ(kinds, c.kinds);
    }
    // Flag E2 keeps the common group away.
    data::passive_table_ptr holder;
    data::valet_passives(holder, *info::find_unitinf(plain_valet), {}, true);
    EXPECT_FALSE(holder->contains(passive_kind(73)));
    // A held table is handed back as it is.
    const data::passive_table_ptr held = holder;
    // The holder was filled for plain_valet and is now asked about another record. Getting the
    // same pointer, still without kind 71, shows that neither the record nor the skills are looked
    // at again.
    EXPECT_EQ(data::valet_passives(holder, record, {}, false), held);
    EXPECT_FALSE(held->contains(passive_kind(71)));
}

TEST_F(PassiveTables, YoukonPointsAddOneGroupEach) {
    data::valet_record_t& v = data::saved_state().dvalet.get_for_change()[valet];
    v = data::make_valet_record(valet);
    // Five points of youkon kind 2 add the groups 0x2C010200 | 1 to 0x2C010200 | 5, one row each.
    v.youkon[2] = 5;
    const info::unitinf_t& record = *info::find_unitinf(valet);
    data::passive_table_ptr holder;
    data::valet_youkon_passives(holder, record, {}, false);
    EXPECT_EQ(ids_of(*holder, 80), (std::vector<std::int32_t>{0x2C010201, 0x2C010202, 0x2C010203,
                                                              0x2C010204, 0x2C010205}));
    // A held table stays as it is.
    v.youkon[2] = 6;
    data::valet_youkon_passives(holder, record, {}, false);
    EXPECT_EQ(ids_of(*holder, 80).size(), 5u);
    // A table made by valet_passives first is not given youkon groups.
    data::passive_table_ptr plain;
    data::valet_passives(plain, record, {}, false);
    // Whichever of the two functions fills the holder first decides its contents, so callers that
    // want the youkon groups must not share a holder with plain valet tables.
    data::valet_youkon_passives(plain, record, {}, false);
    EXPECT_TRUE(ids_of(*plain, 80).empty());
}

TEST_F(PassiveTables, YoukonGroupsStopAtPoint255) {
    data::valet_record_t& v = data::saved_state().dvalet.get_for_change()[valet];
    v = data::make_valet_record(valet);
    const info::unitinf_t& record = *info::find_unitinf(valet);
    // A group id is 0x2C010000 plus the kind shifted left by 8 plus the point. Kind 1 with point
    // 255 gives 0x2C0101FF, and one more would carry into the kind and give 0x2C010200. The
    // amounts are the first one too large, one further on, and the largest integer.
    for (const std::int32_t amount : {256, 300, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(amount);
        v.youkon[1] = amount;
        data::passive_table_ptr holder;
        data::valet_youkon_passives(holder, record, {}, false);
        // Point 255 is there; point 256 would alias kind 2's group 0.
        EXPECT_EQ(ids_of(*holder, 82), (std::vector<std::int32_t>{0x2C0101FF}));
        EXPECT_TRUE(ids_of(*holder, 81).empty());
    }
}

// --- queries ---

TEST_F(PassiveTables, HasPassiveCallsTheTestCountTimesAndStopsAtTheFirstPass) {
    item_t stack = make(potion);
    // A stack of 3 makes one entry with count 3, which is what lets the number of calls differ
    // from the number of entries.
    stack.stack = 3;
    const data::passive_table_t table = stack.passive_table(hero, false);
    int calls = 0;
    const data::passive_test_t counting = [&calls](const info::passiveinf_t&) {
        ++calls;
        return false;
    };
    EXPECT_FALSE(data::has_passive(passive_kind(52), table, nullptr, nullptr, counting));
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_FALSE(data::any_passive_in(table, passive_kind(52), counting));
    EXPECT_EQ(calls, 3);
    calls = 0;
    // Passing on the second of three calls shows both halves of the rule: a failed call is
    // followed by another for the same row, and a passed one ends the search.
    EXPECT_TRUE(data::has_passive(passive_kind(52), table, nullptr, nullptr,
                                  [&calls](const info::passiveinf_t&) { return ++calls == 2; }));
    EXPECT_EQ(calls, 2);
    calls = 0;
    // The potion has no kind-53 row, so the test function must not be called at all.
    EXPECT_FALSE(data::has_passive(passive_kind(53), table, nullptr, nullptr, counting));
    EXPECT_EQ(calls, 0);
}

TEST_F(PassiveTables, HasPassiveWithAnEmptyTestAnswersFalse) {
    data::passive_table_t table;
    // The hero's kind-7 row must be in the table, so that the query reaches a row for which it
    // needs the test.
    data::add_passives_by_id(hero, table, 1);
    bool answer = true;
    // In a debug build the statement runs in a child process that is expected to die, so `answer`
    // here keeps its first value. With NDEBUG it runs in this process and the answer can be
    // checked.
    EXPECT_DEBUG_DEATH(
        { answer = data::has_passive(passive_kind(7), table, nullptr, nullptr, nullptr); },
        "needs a test");
#ifdef NDEBUG
    EXPECT_FALSE(answer);
#else
    static_cast<void>(answer);
#endif
}

TEST_F(PassiveTables, ConditionEntriesAndExtraRowsCount) {
    write_conditions({condition(hero, 0)});
    data::passive_table_t table;
    data::condition_table_t conditions;
    // A condition entry of the hero's row 2 (kind 8) and one without a row.
    conditions.insert(data::make_condition_entry(hero, 2, 3.0));
    // The hero has no row with word 1 equal to 9, so this entry leads to no passive row.
    conditions.insert(data::make_condition_entry(hero, 9, 3.0));
    const info::passiveinf_t* partner_row = &info::equal_range_passiveinf(partner)[0];
    const data::extra_passives_t extra = {{passive_kind(9), partner_row},
                                          {passive_kind(9), nullptr}};
    const data::passive_test_t any = [](const info::passiveinf_t&) { return true; };
    // The table is empty here, so a true answer can come just from the condition entry; the next
    // line shows that by taking the condition table away.
    EXPECT_TRUE(data::has_passive(passive_kind(8), table, &conditions, nullptr, any));
    EXPECT_FALSE(data::has_passive(passive_kind(8), table, nullptr, nullptr, any));
    EXPECT_TRUE(data::has_passive(passive_kind(9), table, nullptr, &extra, any));
    // No row has kind 0. An entry without a row must not be taken for one of that kind, even
    // though the test would accept whatever it is given.
    EXPECT_FALSE(data::has_passive(passive_kind(0), table, &conditions, &extra, any));

    // The table now adds the hero's rows with count 2, and the condition entry refers to the same
    // kind-8 row, so the two sources sum to 3 under one key.
    data::add_passives_by_id(hero, table, 2);
    const data::passive_counts_t counts =
        data::collect_passives(passive_kind(8), table, &conditions, &extra);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.begin()->second, 3u);
    EXPECT_EQ(data::count_table_and_condition_passives(passive_kind(8), table, &conditions)
                  .begin()
                  ->second,
              3u);
    EXPECT_EQ(data::collect_passives(passive_kind(9), table, &conditions, &extra).at(partner_row),
              1u);
    // A test filters every source.
    EXPECT_TRUE(data::collect_passives(passive_kind(8), table, &conditions, &extra,
                                       [](const info::passiveinf_t&) { return false; })
                    .empty());
}

TEST_F(PassiveTables, CollectedRowsAreOrderedByTablePosition) {
    data::passive_table_t table;
    // The rows go in as 6, 1, 3, so an order that followed insertion would differ from the
    // expected 1, 3, 6, which is their order in the passive table.
    data::add_passives_by_id(0x2C010206, table, 1);
    data::add_passives_by_id(0x2C010201, table, 1);
    data::add_passives_by_id(0x2C010203, table, 1);
    std::vector<std::int32_t> order;
    for (const auto& [r, n] : data::collect_passives(passive_kind(80), table, nullptr, nullptr)) {
        order.push_back(r->carrier_id());
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{0x2C010201, 0x2C010203, 0x2C010206}));
}

TEST_F(PassiveTables, GlobalTableConsultsTheStatusConditionsOnlyWithAStatusRecord) {
    write_conditions({condition(hero, 0)});
    // The partner is the active unit, so the hero's kind-8 row is not in the global table. A hit
    // for that kind below must therefore come from a condition table.
    data::set_int_value(data::active_player_var, partner);
    const data::passive_table_ptr global = data::global_passives();
    data::condition_table_t passed;
    passed.insert(data::make_condition_entry(hero, 2, 3.0));
    const data::passive_test_t any = [](const info::passiveinf_t&) { return true; };
    const info::passive kind = passive_kind(8);

    // No status record: no condition table, even a passed one.
    ASSERT_EQ(data::saved_state().status, nullptr);
    EXPECT_FALSE(data::has_passive(kind, *global, &passed, nullptr, any));
    EXPECT_TRUE(data::collect_passives(kind, *global, &passed, nullptr).empty());
    // The queries must not create a status record by looking for one, as that would change what
    // later queries and saves see.
    EXPECT_EQ(data::saved_state().status, nullptr);
    // Another table takes the passed one.
    data::passive_table_t other;
    EXPECT_TRUE(data::has_passive(kind, other, &passed, nullptr, any));

    // With a status record its table is the default; a passed one wins.
    data::status_state_t& status = data::status_state();
    status.ensure_loaded();
    EXPECT_FALSE(data::has_passive(kind, *global, nullptr, nullptr, any));
    // The status record has no such condition at this point, so the hit shows that the passed
    // table is used in place of the record's own.
    EXPECT_TRUE(data::has_passive(kind, *global, &passed, nullptr, any));
    status.conditions.insert(data::make_condition_entry(hero, 2, 3.0));
    EXPECT_TRUE(data::has_passive(kind, *global, nullptr, nullptr, any));
    EXPECT_EQ(data::collect_passives(kind, *global, nullptr, nullptr).size(), 1u);
}

TEST_F(PassiveTables, KindSets) {
    const data::passive_kind_set_t set = {passive_kind(3), passive_kind(5), passive_kind(3)};
    EXPECT_EQ(set.size(), 2u);
    data::passive_table_t table;
    data::add_passives_by_id(hero, table, 1);
    EXPECT_TRUE(data::kind_in_set(passive_kind(5), set));
    EXPECT_FALSE(data::kind_in_set(passive_kind(7), set));
    // Kind 7 is missing from the set and comes from the hero's rows, kind 3 below is the opposite
    // case, and kind 9 belongs to the partner and is in neither.
    EXPECT_TRUE(data::kind_in_set_or_table(passive_kind(7), set, table));
    EXPECT_TRUE(data::kind_in_set_or_table(passive_kind(3), set, table));
    EXPECT_FALSE(data::kind_in_set_or_table(passive_kind(9), set, table));
}

TEST_F(PassiveTables, NoRowsAndCountZeroAddNothing) {
    data::passive_table_t table;
    data::add_passives_by_id(hero, table, 0);
    // No row has this carrier, so even a count of 5 adds nothing.
    data::add_passives_by_id(0x7777, table, 5);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(data::sorted_unique_keys(table).empty());
}

// --- the hash container ---

TEST(PassiveHash, FnvAndOneInsertSequenceOneOrder) {
    // These are the 32-bit FNV-1a hashes of the value's four bytes, pinned because the order of a
    // table's entries depends on them.
    EXPECT_EQ(data::fnv1a_32(0), 0x4B95F515u);
    EXPECT_EQ(data::fnv1a_32(1), 0xFB69B604u);
    auto fill = [](data::passive_table_t& table) {
        for (std::int32_t i = 0; i < 700; ++i) {
            // The 700 entries spread over 97 kinds, so many share a kind. Kind 7, for example,
            // gets the ids 1, 98, 195 and so on up to 680.
            table.insert({passive_kind(i * 7 % 97), {data::passive_t{i, i % 3, nullptr}, 1u}});
        }
    };
    data::passive_table_t a;
    data::passive_table_t b;
    fill(a);
    fill(b);
    // The bucket count is part of what fixes the order, so the growth is checked as well as the
    // result.
    EXPECT_EQ(a.bucket_count(), 1024u);
    std::vector<std::int32_t> order_a;
    std::vector<std::int32_t> order_b;
    for (const auto& e : a) {
        order_a.push_back(e.second.first.id);
    }
    for (const auto& e : b) {
        order_b.push_back(e.second.first.id);
    }
    EXPECT_EQ(order_a, order_b);
    EXPECT_EQ(order_a.size(), 700u);
    // The entries of one kind stay together, in insertion order.
    std::vector<std::int32_t> of_kind;
    auto [first, last] = a.equal_range(passive_kind(7));
    for (auto it = first; it != last; ++it) {
        of_kind.push_back(it->second.first.id);
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 700; ++i) {
        if (i * 7 % 97 == 7) {
            expected.push_back(i);
        }
    }
    EXPECT_EQ(of_kind, expected);
}

TEST(PassiveHash, AnElementOfTheTableMayBeInsertedAgainWhileItGrows) {
    data::passive_table_t table;
    for (std::int32_t i = 0; i < 8; ++i) {
        table.insert({passive_kind(i), {data::passive_t{100 + i, 0, nullptr}, 1u}});
    }
    ASSERT_EQ(table.bucket_count(), 8u);
    // Copied before the insert, since growing may move the entries and the later comparisons need
    // the old values.
    const auto first = *table.begin();
    table.insert(*table.begin());  // the ninth element grows the table
    EXPECT_EQ(table.bucket_count(), 64u);
    auto [from, to] = table.equal_range(first.first);
    std::vector<std::int32_t> ids;
    for (auto it = from; it != to; ++it) {
        ids.push_back(it->second.first.id);
    }
    // The ids differ from kind to kind, so two equal ids show that the inserted copy was taken
    // whole although its source lay in the table being grown.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{first.second.first.id, first.second.first.id}));
}

// --- party bonuses ---

info::passiveinf_t bonus(std::int32_t kind, std::int32_t skill, std::int32_t player,
                         std::int16_t from, std::int16_t to, float value1 = 0.0f) {
    info::passiveinf_t r = row(data::common_passive_group, 2, kind, 0, 0, skill);
    // The level window shares one 32-bit field, the start in the low half and the end in the high
    // half: 5 and 10 give 0x000A0005. Going through uint16 keeps a negative start from spreading
    // its sign bits over the end.
    r.set_i32_at(20, static_cast<std::int32_t>(static_cast<std::uint16_t>(from)) |
                         (static_cast<std::int32_t>(to) << 16));
    r.set_i32_at(28, player);
    std::memcpy(r.bytes + 32, &value1, 4);
    return r;
}

class PartyBonuses : public PassiveTest {
protected:
    void SetUp() override {
        PassiveTest::SetUp();
        write_passives({
            bonus(145, 900, hero, 5, 10),
            bonus(145, 901, partner, 1, 99),
            bonus(145, 902, info::passiveinf_t::disabled_player, 1, 99),
            bonus(145, 0, hero, 1, 99),
            bonus(146, 910, hero, 1, 99, 32767.5f),
            bonus(146, 911, hero, 1, 99, std::nanf("")),
            bonus(146, 912, partner, 1, 99, 3.0f),
            row(data::common_passive_group, 1, 100),
        });
        // Just the hero has entered at first; a test that wants bonuses adds the partner, because
        // one player alone gets none.
        data::entered_players_for_change().insert(hero);
    }
    static std::vector<std::int32_t> skills(std::int32_t kind, std::int32_t level) {
        std::vector<info::skill_entry_t> out;
        // The 7 is an arbitrary flag that must come back in the entries. The helper checks it
        // here, so its callers compare nothing but skill ids.
        data::party_bonus_passives(out, kind, level, 7);
        std::vector<std::int32_t> ids;
        for (const info::skill_entry_t& e : out) {
            ids.push_back(e.entry.skill_id());
            EXPECT_EQ(e.flag, 7);
        }
        return ids;
    }
};

TEST_F(PartyBonuses, NeedTwoEnteredPlayers) {
    EXPECT_TRUE(skills(145, 5).empty());
    data::party_bonus_table_t table;
    data::build_party_bonus_table(table, 5);
    EXPECT_TRUE(table.empty());
    data::entered_players_for_change().insert(partner);
    EXPECT_EQ(skills(145, 5), (std::vector<std::int32_t>{900, 901}));
}

TEST_F(PartyBonuses, RowsFollowTheirWindowAndSwitches) {
    data::entered_players_for_change().insert(partner);
    // Skill 900 has the window 5 to 10, so it holds for 5 <= level < 10. Skill 901 covers the
    // tested levels and stays as a control, while the rows with the disabled player or skill 0
    // must not appear.
    const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> cases = {
        {4, {901}}, {5, {900, 901}}, {9, {900, 901}}, {10, {901}},  // the window's end is excluded
    };
    for (const auto& [level, expected] : cases) {
        EXPECT_EQ(skills(145, level), expected) << level;
    }
    // Kind 146: a value 1 truncating to 32767 disables, NaN does not.
    EXPECT_EQ(skills(146, 5), (std::vector<std::int32_t>{911, 912}));
    std::vector<info::skill_entry_t> out;
    data::party_bonus_passives(out, 145, 5, 0);
    ASSERT_EQ(out.size(), 2u);
    // The entry's value carries the player that the bonus row names, here the hero for skill 900
    // and the partner for 901.
    EXPECT_EQ(out[0].value, hero);
    EXPECT_EQ(out[1].value, partner);
}

TEST_F(PartyBonuses, LacksPlayer) {
    data::entered_players_for_change().insert(partner);
    data::party_bonus_table_t table;
    data::build_party_bonus_table(table, 5);
    struct case_t {
        std::int32_t skill;
        std::int32_t player;
        bool lacks;
    };
    // A player lacks a bonus when the skill has an entry that does not name that player. Skill 905
    // has no row, 902 is switched off, and skill 0 or player 0 is no real question, so these
    // answer false.
    const std::vector<case_t> cases = {
        {900, partner, true}, {900, hero, false}, {901, hero, true},  {901, partner, false},
        {0, partner, false},  {900, 0, false},    {902, hero, false}, {905, partner, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(data::party_bonus_lacks_player(c.skill, table, c.player), c.lacks)
            << c.skill << " " << c.player;
    }
    // A row filed by hand joins its skill's entry.
    const info::passiveinf_t extra = bonus(145, 900, partner, 1, 2);
    // The row's window is 1 to 2 while the table was built for level 5. It is filed all the same,
    // so the window is checked while building and not here.
    data::insert_party_bonus(table, extra);
    EXPECT_FALSE(data::party_bonus_lacks_player(900, table, partner));
    EXPECT_EQ(table.count(900), 1u);
}

}  // namespace
}  // namespace passives_test
