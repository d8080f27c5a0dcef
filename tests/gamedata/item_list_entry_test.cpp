// Item entries: identification, interchangeability, equality, ordering,
// copying, construction and the per-entry equip test.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "item_list_test_util.h"

namespace item_list_test {
namespace {

// As values bit 3 is 8 and bit 4 is 16, which matters where the ordering compares flags as
// numbers.
constexpr std::uint32_t bit3 = data::item_unidentified;
constexpr std::uint32_t bit4 = data::item_identified;

// Adds nothing to ItemTest; it gives the entry tests a suite name of their own while they share
// the records of that fixture.
class ItemEntry : public ItemTest {};

// Bit 4 is looked at first and means identified even when bit 3 is set too; bit 3 alone means not
// identified; with neither, the record decides. The potion's record is known by default, the
// herb's is not.
TEST_F(ItemEntry, IdentifiedByBits3And4ElseByTheRecordsDefault) {
    struct case_t {
        std::uint32_t bits;
        bool known_by_default_answer;
        bool not_known_answer;
    };
    const case_t cases[] = {
        {0, true, false},
        {bit3, false, false},
        {bit4, true, true},
        {bit3 | bit4, true, true},
    };
    for (const case_t& c : cases) {
        // The third argument is the identification mode; 0 leaves both bits clear, so the entry
        // carries exactly the bits of the case.
        item_t known = make(potion, 1, 0);
        item_t unknown = make(herb, 1, 0);
        known.flags |= c.bits;
        unknown.flags |= c.bits;
        EXPECT_EQ(known.is_identified(), c.known_by_default_answer) << known;
        EXPECT_EQ(unknown.is_identified(), c.not_known_answer) << unknown;
    }
    // Id 0 is never identified, whatever its bits say. An entry with an id but no record still
    // obeys bit 4, and without it counts as not identified.
    item_t empty;
    empty.flags = bit4;
    EXPECT_FALSE(empty.is_identified());
    item_t no_record;
    no_record.id = 0x02000999;
    EXPECT_FALSE(no_record.is_identified());
    no_record.flags = bit4;
    EXPECT_TRUE(no_record.is_identified());
}

// same_as compares what the player can tell apart: identification counts by its result, not by the
// raw bits, so a herb without bits matches one with bit 3 but not one with bit 4. Saved-form bits,
// owner, stack and rot are ignored, while the curse is not.
TEST_F(ItemEntry, InterchangeableComparesIdNormalisedFlagsLevelAndAppends) {
    struct case_t {
        const char* what;
        item_t a;
        item_t b;
        bool same;
    };
    // The armour variants below are copies of this one with a single field changed, so a failing
    // case points at that field.
    item_t worn_armour = worn(armour, hero);
    worn_armour.appends = {3, 4};
    item_t other_owner = worn_armour;
    other_owner.owner = other_hero;
    item_t one_append_differs = worn_armour;
    one_append_differs.appends[1] = 5;
    item_t other_level = worn_armour;
    other_level.level = 1;
    item_t with_saved_bits = worn_armour;
    with_saved_bits.flags |= data::item_saved_bits;
    item_t cursed = worn_armour;
    cursed.flags |= data::item_cursed;
    item_t potions = make(potion, 3);
    item_t other_stack = make(potion, 4);
    other_stack.rot = 0.5f;
    item_t potion_no_bits = make(potion, 3, 0);
    item_t herb_no_bits = make(herb, 3, 0);
    item_t herb_bit3 = make(herb, 3, 1);
    item_t herb_bit4 = make(herb, 3, 2);
    const case_t cases[] = {
        {"owner differs", worn_armour, other_owner, true},
        {"one append differs", worn_armour, one_append_differs, false},
        {"level differs", worn_armour, other_level, false},
        {"saved-form bits", worn_armour, with_saved_bits, true},
        {"curse", worn_armour, cursed, false},
        {"stack and rot differ", potions, other_stack, true},
        {"known by default, no bits vs bit 4", potion_no_bits, potions, true},
        {"not known, no bits vs bit 3", herb_no_bits, herb_bit3, true},
        {"not known, no bits vs bit 4", herb_no_bits, herb_bit4, false},
        {"other id", potions, herb_bit4, false},
    };
    for (const case_t& c : cases) {
        // Both directions are checked, because a comparison that normalised only one side could
        // still pass one way.
        EXPECT_EQ(c.a.same_as(c.b), c.same) << c.what;
        EXPECT_EQ(c.b.same_as(c.a), c.same) << c.what;
    }
}

TEST_F(ItemEntry, EqualityAddsStackAndRotOrOwner) {
    item_t a = make(potion, 3);
    item_t b = a;
    EXPECT_EQ(a, b);
    b.stack = 4;
    EXPECT_FALSE(a == b);
    // Starts again from a, so that the rot is the only difference left.
    b = a;
    b.rot = 0.25f;
    EXPECT_FALSE(a == b);
    item_t s = worn(sword, hero);
    item_t t = s;
    EXPECT_EQ(s, t);
    t.owner = other_hero;
    EXPECT_FALSE(s == t);
}

// The sequence shows which key goes first: id before flags, and flags before level, since the
// cursed armour of level 0 follows the uncursed one of level 1. Among stackables the stack
// precedes the rot: a stack of 2 with NaN rot still sorts before a stack of 3.
TEST_F(ItemEntry, OrderingFollowsTheKeysInOrder) {
    item_t unique = make(armour);
    // Takes the entry by value, so changing it leaves the shared armour untouched for the next
    // line.
    auto with = [](item_t entry, auto change) {
        change(entry);
        return entry;
    };
    // Each entry sorts before the next.
    const std::vector<item_t> ascending{
        with(make(potion, 2), [](item_t& e) { e.rot = -1.0f; }),
        make(potion, 2),
        with(make(potion, 2), [](item_t& e) { e.rot = 1.0f; }),
        with(make(potion, 2), [](item_t& e) { e.rot = std::numeric_limits<float>::quiet_NaN(); }),
        make(potion, 3),
        make(herb, 1, 1),  // bit 3 (8) before bit 4 (16)
        make(herb, 1, 2),
        with(unique, [](item_t& e) { e.level = -1; }),
        with(unique, [](item_t& e) { e.owner = 30; }),
        with(unique,
             [](item_t& e) {
                 // Sorts after the piece of owner 30 although its own owner is 0, so appends
                 // outrank the owner. The first append decides before the second: {0, 1} comes
                 // before {1, 0}.
                 e.appends = {0, 1};
             }),
        with(unique,
             [](item_t& e) {
                 e.appends = {1, 0};
             }),
        with(unique, [](item_t& e) { e.level = 1; }),
        with(unique, [](item_t& e) { e.flags |= data::item_cursed; }),
    };
    // Compares every pair, not just neighbours: 13 entries make 78 pairs, each tested both ways.
    // Together with the self-comparison this checks the strict ordering that std::sort and
    // std::set require.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        EXPECT_FALSE(item_t::less(ascending[i], ascending[i])) << ascending[i];
        for (std::size_t j = i + 1; j < ascending.size(); ++j) {
            EXPECT_TRUE(item_t::less(ascending[i], ascending[j]))
                << ascending[i] << " < " << ascending[j];
            EXPECT_FALSE(item_t::less(ascending[j], ascending[i]))
                << ascending[j] << " !< " << ascending[i];
        }
    }
    std::vector<item_t> shuffled(ascending.rbegin(), ascending.rend());
    std::sort(shuffled.begin(), shuffled.end(), item_t::less_t{});
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        // Equal position is tested as "neither is less", which also works for the NaN entry
        // whatever operator== makes of NaN.
        EXPECT_FALSE(item_t::less(shuffled[i], ascending[i]) ||
                     item_t::less(ascending[i], shuffled[i]))
            << i;
    }
}

// Plain < is false both ways between NaN and any number, which would make NaN equivalent to 0 and
// to 1 and break the set. Here NaN sorts last and equals itself with either sign, so six inserts
// leave three entries.
TEST_F(ItemEntry, ASetKeyedByTheOrderingKeepsNaNZeroAndOneRots) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::set<item_t, item_t::less_t> keyed;
    for (const float rot : {nan, 0.0f, 1.0f, nan, 1.0f, -nan}) {
        item_t entry = make(potion, 2);
        entry.rot = rot;
        keyed.insert(entry);
    }
    // Has to be an ASSERT: with fewer entries the iterator below would run past the end.
    ASSERT_EQ(keyed.size(), 3u);
    auto it = keyed.begin();
    EXPECT_EQ(it->rot, 0.0f);
    EXPECT_EQ((++it)->rot, 1.0f);
    EXPECT_TRUE(std::isnan((++it)->rot));
}

// Bit 0 marks a unique piece. Assignment carries over the fields that belong to the source's form,
// and the fields of the other form end up zero rather than keeping the target's old values.
TEST_F(ItemEntry, CopyingTakesThePartBit0Names) {
    item_t piece = worn(armour, hero);
    piece.level = 3;
    piece.appends = {1, 2};
    item_t copy = make(potion, 4);
    copy.rot = 0.5f;
    copy = piece;
    EXPECT_EQ(copy, piece);
    // The copy held a stack of 4 and a rot of 0.5 before, and neither may survive under the new
    // flags.
    EXPECT_EQ(copy.stack, 0);
    EXPECT_EQ(copy.rot, 0.0f);

    item_t potions = make(potion, 4);
    potions.rot = 0.5f;
    copy = potions;
    EXPECT_EQ(copy, potions);
    EXPECT_EQ(copy.owner, 0);
    EXPECT_EQ(copy.level, 0);
    EXPECT_EQ(copy.appends, (std::array<std::int32_t, 2>{0, 0}));
}

// A unique piece counts as 1 although its stack field is 0, and a stackable reports level 0.
TEST_F(ItemEntry, CountPairAndUseValue) {
    item_t piece = make(armour);
    piece.level = 7;
    item_t potions = make(potion, 4);
    EXPECT_EQ(piece.count(), 1);
    EXPECT_EQ(potions.count(), 4);
    EXPECT_EQ(piece.id_and_level(), std::make_pair(std::int32_t{armour}, 7));
    EXPECT_EQ(potions.id_and_level(), std::make_pair(std::int32_t{potion}, 0));
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(potions.use_value(), 77);
    EXPECT_EQ(make(herb).use_value(), none);
    EXPECT_EQ(piece.use_value(), none);
    // The id is the potion's but the record pointer is not set; use_value goes by the record and
    // does not look it up by id.
    item_t no_record;
    no_record.id = potion;
    EXPECT_EQ(no_record.use_value(), none);
}

// Mode 0 sets no identification bit, 1 sets bit 3, and 2 and 5 both set bit 4. Equipment also gets
// bit 0, so the sword in mode 1 has 1 + 8 = 9; the statue does not, and is made as a stack of 1.
TEST_F(ItemEntry, MadeFromARecordAndAMode) {
    struct case_t {
        std::int32_t id;
        std::int32_t mode;
        std::uint32_t flags;
    };
    const case_t cases[] = {
        {potion, 0, 0}, {potion, 1, bit3},    {potion, 2, bit4},   {potion, 5, bit4},
        {sword, 0, 1},  {sword, 1, 1 | bit3}, {ring, 2, 1 | bit4}, {statue, 2, bit4},
    };
    for (const case_t& c : cases) {
        const item_t entry(info::find_unitinf(c.id), c.mode);
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.info, info::find_unitinf(c.id));
        EXPECT_EQ(entry.flags, c.flags) << std::hex << c.id << " mode " << c.mode;
        EXPECT_EQ(entry.owner, 0);
        EXPECT_EQ(entry.level, 0);
        EXPECT_EQ(entry.stack, entry.is_unique() ? 0 : 1);
    }
    // Without a record the entry stays empty, and the mode adds no bit.
    const item_t none(nullptr, 2);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.flags, 0u);
}

TEST_F(ItemEntry, WhoMayWearIt) {
    // The added unique bit takes the statue past the test for stackables, so that its kind is what
    // gets it refused.
    item_t kind_5_unique = make(statue);
    kind_5_unique.flags |= data::item_unique;
    item_t no_record;
    no_record.id = 0x03000999;
    no_record.flags = data::item_unique;
    struct case_t {
        const char* what;
        item_t entry;
        std::int32_t unit;
        std::int32_t code;
    };
    // Armour and the ring are allowed even for unit 999, which has no record, but a weapon needs
    // the unit's class bits and answers 8 there. A known unit that shares no class bit gets 7, and
    // an entry that is no wearable piece gets 1.
    const case_t cases[] = {
        {"unit 0", make(armour), 0, 8},
        {"id 0", item_t{}, hero, 1},
        {"no record", no_record, hero, 1},
        {"stackable", make(potion), hero, 1},
        {"armour", make(armour), 999, 0},
        {"kind 9", make(ring), 999, 0},
        {"unique of kind 5", kind_5_unique, hero, 7},
        {"weapon, unknown unit", make(sword), 999, 8},
        {"weapon, shared class bit", make(sword), hero, 0},
        {"weapon, no shared class bit", make(spear), hero, 7},
        {"weapon, other unit's mask", make(sword), other_hero, 7},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(c.entry.can_equip_on(c.unit), c.code) << c.what;
    }
}

}  // namespace
}  // namespace item_list_test
