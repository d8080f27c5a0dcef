// The item-list rules: adding and stacking, equipping, erasing, moving,
// consolidating and finding entries, with their result codes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "item_list_test_util.h"

namespace item_list_test {
namespace {

namespace code = data::item_code;

// The value that -1 becomes as a position. Adding 1 to it wraps to 0, so a bounds test written
// that way would let it through.
constexpr std::size_t minus_one = std::numeric_limits<std::size_t>::max();

// Adds two shorthands to ItemTest: unidentified pieces, and a list reduced to its counts so that a
// whole result fits in one comparison.
class ItemRules : public ItemTest {
protected:
    // Passes identification mode 1, which sets the unidentified bit. Such pieces never merge, not
    // even with each other.
    static item_t unidentified(std::int32_t id, std::int32_t stack = 1) {
        return make(id, stack, 1);
    }
    // Uses count() and not the stack field, so equipment shows up as 1 instead of 0.
    static std::vector<std::int32_t> stacks(const item_list_t& list) {
        std::vector<std::int32_t> out;
        for (const item_t& e : list.entries) {
            out.push_back(e.count());
        }
        return out;
    }
};

void expect_same_lists(const item_list_t& a, const item_list_t& b) {
    EXPECT_EQ(a.limit, b.limit);
    // Stops before the loop when the sizes differ, as the loop would index past the shorter list.
    // The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_TRUE(a.entries[i] == b.entries[i]) << a.entries[i] << " != " << b.entries[i];
    }
}

// A malformed entry is refused as invalid even when the list is unlimited; whether it is full is
// asked only of a well-formed one.
TEST_F(ItemRules, CanAddChecksTheEntryThenTheRoom) {
    // The id says potion and the record says herb, a mismatch that must be refused.
    item_t wrong_record = make(potion);
    wrong_record.info = tavrin::info::find_unitinf(herb);
    item_t unique_potion = make(potion);
    unique_potion.flags |= data::item_unique;
    item_t stackable_sword = make(sword);
    stackable_sword.flags &= ~data::item_unique;
    // One piece in the stack makes sure the entry is refused for its missing unique bit and not
    // for an empty count.
    stackable_sword.stack = 1;
    item_t no_record;
    no_record.id = 0x02000999;
    no_record.stack = 2;
    struct case_t {
        const char* what;
        item_t entry;
        std::vector<item_t> held;
        std::int32_t limit;
        std::int32_t code;
    };
    // Potions stack to 5 and herbs to 99, so this list has room for 2 + 1 = 3 more potions and one
    // more identified herb although all four entries are taken. The unidentified herb offers no
    // room.
    const std::vector<item_t> full{make(potion, 3), make(potion, 4), make(herb, 98),
                                   unidentified(herb, 1)};
    // Limit -1 means no limit, while 0 lets nothing in. Once the entries are used up, an entry is
    // still allowed if all its pieces fit into existing stacks; one without a record never does,
    // even next to an identical one.
    const case_t cases[] = {
        {"id 0", item_t{}, {}, -1, code::invalid},
        {"other record", wrong_record, {}, -1, code::invalid},
        {"unique of kind 6", unique_potion, {}, -1, code::invalid},
        {"stackable of kind 7", stackable_sword, {}, -1, code::invalid},
        {"stackable of kind 5", make(statue), {}, -1, code::invalid},
        {"no pieces", make(potion, 0), {}, -1, code::invalid},
        {"negative pieces", make(potion, -2), {}, -1, code::invalid},
        {"room", make(sword), {make(ring)}, 2, code::allowed},
        {"no record, room", no_record, {}, 1, code::allowed},
        {"unlimited", make(ring), full, -1, code::allowed},
        {"limit -2 is nearly unlimited", make(ring), full, -2, code::allowed},
        {"full, unique", make(ring), full, 4, code::full},
        {"full, pieces fit in two stacks", make(potion, 3), full, 4, code::allowed},
        {"full, one piece too many", make(potion, 4), full, 4, code::full},
        {"full, identified herb fits", make(herb, 1), full, 4, code::allowed},
        {"full, unidentified never merges", unidentified(herb, 1), full, 4, code::full},
        {"full, no record", no_record, {no_record}, 1, code::full},
        {"limit 0", make(potion, 1), {}, 0, code::full},
    };
    for (const case_t& c : cases) {
        const item_list_t list = list_of(c.held, c.limit);
        EXPECT_EQ(list.can_add(c.entry), c.code) << c.what;
    }
}

// add answers the position of the last entry that received pieces. In the first case one piece
// fills the stack of 4 to 5, and the other 6 go into a single new entry at position 1, beyond the
// stack limit of 5.
TEST_F(ItemRules, AddFillsStacksInOrderAndKeepsTheRemainderWhole) {
    struct case_t {
        const char* what;
        std::vector<item_t> held;
        item_t entry;
        std::vector<std::int32_t> stacks;
        std::size_t answer;
    };
    // In the third case one potion tops up entry 0 and two go to entry 2, passing over the herb,
    // so the answer is 2 and no entry is added.
    const case_t cases[] = {
        {"7 onto a 4-stack, limit 5", {make(potion, 4)}, make(potion, 7), {5, 6}, 1},
        {"fits exactly", {make(potion, 4)}, make(potion, 1), {5}, 0},
        {"over two stacks",
         {make(potion, 4), make(herb, 1), make(potion, 3)},
         make(potion, 3),
         {5, 1, 5},
         2},
        {"full stacks are passed", {make(potion, 5)}, make(potion, 2), {5, 2}, 1},
        {"unidentified never merges", {unidentified(herb, 2)}, unidentified(herb, 2), {2, 2}, 1},
        {"unique", {make(ring)}, make(ring), {1, 1}, 1},
    };
    for (const case_t& c : cases) {
        item_list_t list = list_of(c.held, 1);  // add does not look at the limit
        EXPECT_EQ(list.add(c.entry), c.answer) << c.what;
        EXPECT_EQ(stacks(list), c.stacks) << c.what;
    }
    // push_back does no merging: the two potion stacks stay apart, where add would have made one
    // stack of 4.
    item_list_t list;
    list.push_back(make(potion, 2));
    list.push_back(make(potion, 2));
    EXPECT_EQ(stacks(list), (std::vector<std::int32_t>{2, 2}));
}

// Besides the entry itself, can_equip looks for a cursed piece of the same kind on the same unit,
// since that piece could not be taken off to make room. Curses on other kinds or other units do
// not block.
TEST_F(ItemRules, CanEquipLooksAtTheEntryAndTheUnitsCursedPieces) {
    struct case_t {
        const char* what;
        std::vector<item_t> held;
        std::size_t position;
        std::int32_t unit;
        std::int32_t code;
    };
    // In worn, owner 0 means nobody wears the piece and the third argument curses it. A cursed
    // piece is itself refused only while another unit wears it; unworn, it may be put on.
    const case_t cases[] = {
        {"free", {make(armour)}, 0, hero, code::allowed},
        {"unit 0", {make(armour)}, 0, 0, code::no_unit},
        {"weapon, unknown unit", {make(sword)}, 0, 999, code::no_unit},
        {"weapon, no shared class bit", {make(spear)}, 0, hero, code::not_equipment},
        {"stackable", {make(potion)}, 0, hero, code::invalid},
        {"itself cursed and worn by another",
         {worn(armour, other_hero, true)},
         0,
         hero,
         code::cursed},
        {"itself cursed, unworn", {worn(armour, 0, true)}, 0, hero, code::allowed},
        {"a cursed piece of the kind worn",
         {worn(cursed_armour, hero, true), make(armour)},
         1,
         hero,
         code::cursed},
        {"a cursed piece of another kind",
         {worn(ring, hero, true), make(armour)},
         1,
         hero,
         code::allowed},
        {"a cursed piece worn by another",
         {worn(armour, other_hero, true), make(armour)},
         1,
         hero,
         code::allowed},
        {"position -1", {make(armour)}, minus_one, hero, code::not_in_list},
        {"position size", {make(armour)}, 1, hero, code::not_in_list},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(list_of(c.held).can_equip(c.position, c.unit), c.code) << c.what;
    }
}

// equip does not repeat the checks of can_equip: it puts the armour on even though the hero wears
// a cursed one of that kind, which can_equip would refuse. Callers that care must ask first.
TEST_F(ItemRules, EquipTakesOffTheUnitsOtherUncursedPiecesOfTheKind) {
    item_list_t list =
        list_of({worn(armour, hero), worn(ring, hero), worn(cursed_armour, hero, true),
                 worn(armour, other_hero), make(armour)});
    EXPECT_EQ(list.equip(4, hero, false, nullptr), code::worn);
    EXPECT_EQ(list.entries[0].owner, 0);
    EXPECT_EQ(list.entries[1].owner, hero);
    EXPECT_EQ(list.entries[2].owner, hero);  // cursed: stays on
    EXPECT_EQ(list.entries[3].owner, other_hero);
    EXPECT_EQ(list.entries[4].owner, hero);
    // One notification for the armour taken off and one for the piece put on; the entries left
    // alone cause none.
    EXPECT_EQ(notifications(), 2);
}

// With the identify flag set, a cursed piece is offered to the hook, whose answer true lifts the
// curse. Without the flag the curse is cleared unasked.
TEST_F(ItemRules, EquipAnswersAndTheCurse) {
    // Counts the calls of either hook, so a case can show that the hook was not consulted at all.
    int asked = 0;
    const data::curse_hook_t lifts = [&] {
        ++asked;
        return true;
    };
    const data::curse_hook_t stays = [&] {
        ++asked;
        return false;
    };
    struct case_t {
        const char* what;
        item_t entry;
        bool identify;
        // Null means the case runs without a hook, which counts as a refusal: the curse stays.
        const data::curse_hook_t* hook;
        std::int32_t answer;
        bool cursed;
        int asked;
        // Putting the piece on gives one notification and a lifted curse a second. A piece the
        // unit already wears gives none.
        int notified;
    };
    // The first case returns early: the armour keeps its curse although the hook would have lifted
    // it.
    const case_t cases[] = {
        {"already worn", worn(armour, hero, true), true, &lifts, code::worn, true, 0, 0},
        {"no identify flag clears the curse", worn(armour, 0, true), false, &stays, code::worn,
         false, 0, 1},
        {"not cursed", unidentified(armour), true, &stays, code::worn, false, 0, 1},
        {"cursed, hook lifts it", worn(armour, 0, true), true, &lifts, code::worn, false, 1, 2},
        {"always cursed, hook lifts it", unidentified(cursed_armour), true, &lifts, code::worn,
         false, 1, 2},
        {"always cursed, hook refuses", unidentified(cursed_armour), true, &stays,
         code::worn_cursed, true, 1, 1},
        {"always cursed, no hook", unidentified(cursed_armour), true, nullptr, code::worn_cursed,
         true, 0, 1},
    };
    for (const case_t& c : cases) {
        asked = 0;
        notifications() = 0;
        item_list_t list = list_of({c.entry});
        // Stands in for a missing hook, because the conditional below needs a hook object on both
        // sides.
        const data::curse_hook_t none;
        EXPECT_EQ(list.equip(0, hero, c.identify, c.hook != nullptr ? *c.hook : none), c.answer)
            << c.what;
        const item_t& e = list.entries[0];
        EXPECT_EQ(e.owner, hero) << c.what;
        EXPECT_EQ(e.is_cursed(), c.cursed) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(notifications(), c.notified) << c.what;
        // Identification is promised only when the flag is passed. The unidentified bit must be
        // gone too, because is_identified would also be true with both bits set.
        if (c.identify) {
            EXPECT_TRUE(e.is_identified()) << c.what;
            EXPECT_EQ(e.flags & data::item_unidentified, 0u) << c.what;
        }
    }
    notifications() = 0;
    // A bad position must leave the list as it was and notify nobody.
    item_list_t list = list_of({make(armour)});
    EXPECT_EQ(list.equip(1, hero, true, nullptr), code::not_in_list);
    EXPECT_EQ(list.equip(minus_one, hero, true, nullptr), code::not_in_list);
    EXPECT_EQ(list.entries[0].owner, 0);
    EXPECT_EQ(notifications(), 0);
}

// A curse holds a piece only while it is worn: the cursed ring on the hero is refused, the cursed
// armour that nobody wears is allowed.
TEST_F(ItemRules, UnequipAndItsTest) {
    item_list_t list =
        list_of({worn(armour, hero), make(potion), worn(ring, hero, true), worn(armour, 0, true)});
    EXPECT_EQ(list.can_unequip(0), code::allowed);
    EXPECT_EQ(list.can_unequip(1), code::not_equipment);
    EXPECT_EQ(list.can_unequip(2), code::cursed);
    EXPECT_EQ(list.can_unequip(3), code::allowed);
    EXPECT_EQ(list.can_unequip(4), code::not_in_list);
    EXPECT_EQ(list.can_unequip(minus_one), code::not_in_list);
    // These four calls have nothing to take off: two positions outside the list, a stackable and
    // an unworn piece. Each must be a silent no-op.
    list.unequip(4);
    list.unequip(minus_one);
    list.unequip(1);
    list.unequip(3);
    EXPECT_EQ(notifications(), 0);
    // The one call that changes an owner, and so the one that notifies.
    list.unequip(0);
    EXPECT_EQ(list.entries[0].owner, 0);
    EXPECT_EQ(notifications(), 1);
}

// Slots 0, 1 and 2 stand for kinds 7, 8 and 9. The answer is the first match in list order, and
// the list size, here 6, when there is none, so callers must compare with the size before
// indexing.
TEST_F(ItemRules, FindEquippedBySlot) {
    const item_list_t list = list_of({worn(ring, other_hero), make(sword), worn(sword, hero),
                                      worn(armour, hero), worn(ring, hero), worn(ring, hero)});
    EXPECT_EQ(list.find_equipped(hero, 0), 2u);
    EXPECT_EQ(list.find_equipped(hero, 1), 3u);
    EXPECT_EQ(list.find_equipped(hero, 2), 4u);
    EXPECT_EQ(list.find_equipped(hero, 3), 6u);
    EXPECT_EQ(list.find_equipped(hero, -1), 6u);
    // Owner 0 marks an unworn piece, so unit 0 must find nothing, although the sword at position 1
    // has that owner.
    EXPECT_EQ(list.find_equipped(0, 0), 6u);
    EXPECT_EQ(list.find_equipped(other_hero, 0), 6u);
    EXPECT_EQ(list.find_equipped_kind7(hero), 2u);
    EXPECT_EQ(list.find_equipped_kind8(hero), 3u);
}

// Visits the unit's worn pieces in list order and then the replacement, as if it were already on.
// The last argument also leaves out worn pieces of the replacement's kind.
TEST_F(ItemRules, ForEachWornPutsTheReplacementLast) {
    const item_list_t list = list_of({worn(armour, hero), worn(ring, other_hero), worn(ring, hero),
                                      make(potion), worn(sword, hero)});
    const auto walk = [&](std::int32_t unit, const item_t* replacement, bool same_kind) {
        std::vector<std::int32_t> ids;
        // Records the ids in the order of the visits, so that each expectation checks the order as
        // well as the selection.
        data::for_each_worn(list, unit, replacement, same_kind,
                            [&](const item_t& e) { ids.push_back(e.id); });
        return ids;
    };
    using ids_t = std::vector<std::int32_t>;
    EXPECT_EQ(walk(hero, nullptr, false), (ids_t{armour, ring, sword}));
    EXPECT_EQ(walk(0, nullptr, false), ids_t{});
    const item_t new_ring = make(ring);
    // The worn ring and the new one are both visited here, since same_kind is false; the next line
    // drops the worn one.
    EXPECT_EQ(walk(hero, &new_ring, false), (ids_t{armour, ring, sword, ring}));
    EXPECT_EQ(walk(hero, &new_ring, true), (ids_t{armour, sword, ring}));
    // A replacement that is itself a worn entry of the list is visited once, at the end, not
    // twice.
    EXPECT_EQ(walk(hero, &list.entries[0], false), (ids_t{ring, sword, armour}));
    // For unit 0 not even the replacement is visited.
    EXPECT_EQ(walk(0, &new_ring, false), ids_t{});
}

// erase_one answers true only while the entry is still there with fewer pieces. False covers both
// an entry that is gone and a bad position, so it does not mean failure.
TEST_F(ItemRules, EraseOne) {
    item_list_t list = list_of({worn(armour, hero, true), make(potion, 3), worn(ring, hero),
                                make(herb, 1), make(potion, 2)});
    EXPECT_EQ(list.can_erase(0), code::cursed);
    EXPECT_EQ(list.can_erase(1), code::allowed);
    EXPECT_EQ(list.can_erase(5), code::not_in_list);
    EXPECT_EQ(list.can_erase(minus_one), code::not_in_list);

    EXPECT_FALSE(list.erase_one(5, true));
    EXPECT_FALSE(list.erase_one(minus_one, false));
    EXPECT_EQ(list.entries.size(), 5u);

    // A cursed worn piece goes with its owner, unnotified.
    EXPECT_FALSE(list.erase_one(0, false));
    EXPECT_EQ(notifications(), 0);
    EXPECT_EQ(stacks(list), (std::vector<std::int32_t>{3, 1, 1, 2}));
    // The potions are now at position 0; one of the three goes and the entry stays, hence true.
    EXPECT_TRUE(list.erase_one(0, false));
    EXPECT_EQ(stacks(list), (std::vector<std::int32_t>{2, 1, 1, 2}));
    // A worn uncursed piece is taken off first.
    EXPECT_FALSE(list.erase_one(1, false));
    EXPECT_EQ(notifications(), 1);
    EXPECT_FALSE(list.erase_one(1, false));  // one piece: the entry goes
    EXPECT_FALSE(list.erase_one(1, true));   // whole
    EXPECT_EQ(stacks(list), (std::vector<std::int32_t>{2}));
}

// The list the method is called on is the destination. The source's rules, position and curse, are
// asked together with the destination's room for a single piece.
TEST_F(ItemRules, CanMoveOne) {
    item_list_t source = list_of(
        {worn(armour, hero, true), make(potion, 3), item_t{}, worn(ring, hero), make(herb, 2)});
    // Gives the empty entry a count, so that its id of 0 is what makes it invalid.
    source.entries[2].stack = 1;
    // Both entries are used, but the stack of 4 can take one more potion. The herb finds no stack
    // and is refused.
    const item_list_t full = list_of({make(potion, 4), make(sword)}, 2);
    const item_list_t roomy = list_of({}, 5);
    struct case_t {
        const char* what;
        // A pointer, because the first case must pass the very same list as source and
        // destination; a copy with equal contents would not count as the same list.
        const item_list_t* destination;
        std::size_t position;
        std::int32_t code;
    };
    const case_t cases[] = {
        {"same list", &source, 1, code::same_list},
        {"position size", &roomy, 5, code::not_in_list},
        {"position -1", &roomy, minus_one, code::not_in_list},
        {"cursed and worn", &roomy, 0, code::cursed},
        {"one piece of a stack", &roomy, 1, code::allowed},
        {"one piece fits a full list's stack", &full, 1, code::allowed},
        {"empty entry", &roomy, 2, code::invalid},
        {"worn, uncursed", &roomy, 3, code::allowed},
        {"full", &full, 4, code::full},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(c.destination->can_move_one(source, c.position), c.code) << c.what;
    }
}

// move answers whether the source entry still exists and the destination position of the last
// piece. The last argument moves all pieces instead of one. Later steps build on earlier ones, so
// the order of the calls matters.
TEST_F(ItemRules, MoveTakesPiecesOneByOne) {
    item_t rotten = make(potion, 3);
    rotten.rot = 0.5f;
    item_list_t source = list_of({worn(armour, hero), rotten, make(herb, 3)});
    item_list_t destination = list_of({make(herb, 98)});

    // A bad position answers false and the destination's size, here 1, and changes neither list.
    EXPECT_EQ(destination.move(source, 3, true), std::make_pair(false, std::size_t{1}));
    EXPECT_EQ(destination.move(source, minus_one, false), std::make_pair(false, std::size_t{1}));
    EXPECT_EQ(source.entries.size(), 3u);
    EXPECT_EQ(destination.entries.size(), 1u);

    // A worn piece arrives unworn.
    EXPECT_EQ(destination.move(source, 0, false), std::make_pair(false, std::size_t{1}));
    EXPECT_EQ(destination.entries[1].owner, 0);
    EXPECT_EQ(destination.entries[1].id, armour);
    EXPECT_GE(notifications(), 1);
    // One piece of a stack, with its rot.
    EXPECT_EQ(destination.move(source, 0, false), std::make_pair(true, std::size_t{2}));
    EXPECT_EQ(destination.entries[2].stack, 1);
    EXPECT_EQ(destination.entries[2].rot, 0.5f);
    EXPECT_EQ(source.entries[0].stack, 2);
    // All pieces: they merge into the one new stack; the source entry goes.
    EXPECT_EQ(destination.move(source, 0, true), std::make_pair(false, std::size_t{2}));
    EXPECT_EQ(destination.entries[2].stack, 3);
    // Herbs: one fills the stack of 98, two make a new entry.
    EXPECT_EQ(destination.move(source, 0, true), std::make_pair(false, std::size_t{3}));
    EXPECT_EQ(stacks(destination), (std::vector<std::int32_t>{99, 1, 3, 2}));
    EXPECT_TRUE(source.entries.empty());
}

// The destination has one entry and a limit of one, so it can take only 5 - 3 = 2 of the four
// potions. The cursed ring cannot leave its wearer, and the herbs and the armour find no free
// entry.
TEST_F(ItemRules, MoveAllIntoADestinationThatFillsMidStack) {
    item_list_t source =
        list_of({make(potion, 4), worn(ring, hero, true), make(herb, 2), worn(armour, hero)});
    item_list_t destination = list_of({make(potion, 3)}, 1);
    const item_list_t source_before = source;
    const item_list_t destination_before = destination;

    // Starts at -1, so a count that was never written cannot pass for a result.
    std::int32_t asked = -1;
    EXPECT_FALSE(destination.can_move_all(source, asked));
    EXPECT_EQ(asked, 1);
    // can_move_all only works out the outcome: both lists must be exactly as before, and nobody
    // may be notified of a piece being taken off.
    expect_same_lists(source, source_before);
    expect_same_lists(destination, destination_before);
    EXPECT_EQ(notifications(), 0);

    std::int32_t moved = -1;
    EXPECT_FALSE(destination.move_all(source, moved));
    // Counts source entries and not pieces. The potion entry counts although only two of its four
    // pieces went over.
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(stacks(destination), (std::vector<std::int32_t>{5}));
    // The potions that found no room stay in the source; they are not lost when the move stops
    // halfway through a stack.
    EXPECT_EQ(stacks(source), (std::vector<std::int32_t>{2, 1, 2, 1}));
}

TEST_F(ItemRules, MoveAllEmptiesTheSourceWhenEverythingFits) {
    item_list_t source =
        list_of({make(potion, 4), worn(ring, hero), make(potion, 3), unidentified(herb, 2)});
    item_list_t destination = list_of({});
    std::int32_t asked = -1;
    EXPECT_TRUE(destination.can_move_all(source, asked));
    // Four entries, although they hold 4 + 1 + 3 + 2 = 10 pieces.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(source.entries.size(), 4u);
    EXPECT_EQ(notifications(), 0);

    std::int32_t moved = -1;
    EXPECT_TRUE(destination.move_all(source, moved));
    EXPECT_EQ(moved, 4);
    EXPECT_TRUE(source.entries.empty());
    // The potions fill one stack of 5 and then a second; the unidentified
    // herbs come one entry per piece.
    EXPECT_EQ(stacks(destination), (std::vector<std::int32_t>{5, 1, 2, 1, 1}));
    // The ring arrives unworn; taking it off the hero is what the notification check below relies
    // on.
    EXPECT_EQ(destination.entries[1].owner, 0);
    EXPECT_GE(notifications(), 1);

    // Moving a list into itself is refused with a count of 0, since it would otherwise take
    // entries from the list it is adding to.
    item_list_t same = list_of({make(potion)});
    EXPECT_FALSE(same.move_all(same, moved));
    EXPECT_EQ(moved, 0);
}

// The first potions, 2, take the 3 from the last potion entry; the next, 1, take the 4 from the
// entry behind them. That makes two full stacks at positions 0 and 2, and the two emptied entries
// are removed.
TEST_F(ItemRules, ConsolidateFillsPartialStacksFromTheBack) {
    item_t no_record;
    no_record.id = 0x02000999;
    // Marked as identified, so that the missing record is the only thing that keeps these two
    // entries from merging.
    no_record.flags = data::item_identified;
    no_record.stack = 1;
    item_list_t list = list_of({make(potion, 2), make(herb, 10), make(potion, 1), no_record,
                                make(potion, 4), unidentified(potion, 3), make(potion, 3),
                                no_record, make(unlimited, 1), make(unlimited, 1)});
    list.consolidate();
    // Stack limit 0: the last two stay apart.
    EXPECT_EQ(stacks(list), (std::vector<std::int32_t>{5, 10, 5, 1, 3, 1, 1, 1}));
    // The three unidentified potions neither gave nor took pieces; they only moved from position 5
    // to 4 as an entry before them went.
    EXPECT_EQ(list.entries[4].flags & data::item_unidentified, data::item_unidentified);
    EXPECT_EQ(list.entries[5].id, no_record.id);

    // A stack beyond its limit is left as it is; a count below 1 goes as
    // one piece.
    item_list_t odd = list_of({make(potion, 7), make(potion, 1), make(potion, 0)});
    // The count of -3 adds one potion to the entry before it, 1 + 1 = 2, and not -3. The stack of
    // 7 is above the limit of 5 and neither gives nor takes.
    odd.entries[2].stack = -3;
    odd.consolidate();
    EXPECT_EQ(stacks(odd), (std::vector<std::int32_t>{7, 2}));
}

// find ranks the pieces of the asked id and level: the given owner's first, then unworn ones, then
// those worn by others, and within a rank the one with the most appends.
TEST_F(ItemRules, FindPrefersTheOwnersPieceThenUnwornThenOthers) {
    // Owner 0 gives an unworn piece, and extra sets the additional append bit, which find counts
    // like one more append.
    const auto piece = [](std::int32_t owner, std::int32_t level,
                          std::array<std::int32_t, 2> appends, bool extra = false) {
        item_t e = worn(armour, owner);
        e.level = level;
        e.appends = appends;
        if (extra) {
            e.flags |= data::item_extra_append;
        }
        return e;
    };
    // With two appends and the extra bit this piece would score 3 and win among the unworn ones,
    // but being unidentified it must be passed over.
    item_t unknown_best = piece(0, 0, {1, 1}, true);
    unknown_best.flags = (unknown_best.flags & ~data::item_identified) | data::item_unidentified;
    const item_list_t list =
        list_of({unknown_best, piece(0, 0, {1, 0}), piece(0, 0, {0, 1}, true), piece(hero, 0, {}),
                 piece(other_hero, 0, {1, 1}), piece(0, 1, {}), make(potion, 3), make(potion, 1),
                 unidentified(potion, 1), make(potion, 1)});
    struct case_t {
        const char* what;
        std::int32_t id;
        std::int32_t level;
        std::int32_t owner;
        std::size_t found;
    };
    // For owner 30, who wears nothing here, position 2 wins with one append plus the extra bit
    // against the single append at position 1. A result of 10 is the list size and means not
    // found.
    const case_t cases[] = {
        {"the owner's piece before a better unworn one", armour, 0, hero, 3},
        {"unworn: most appends, the extra bit counts", armour, 0, 30, 2},
        {"by level", armour, 1, hero, 5},
        {"no such level", armour, 2, hero, 10},
        {"stackables: smallest count, first on ties", potion, 0, 0, 7},
        {"id 0", 0, 0, 0, 10},
        {"none held", herb, 0, 0, 10},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(list.find(c.id, c.level, c.owner), c.found) << c.what;
    }
    // With no piece of the hero's and none unworn, the search falls back to pieces on other units,
    // where one append beats none.
    const item_list_t worn_by_others = list_of({piece(other_hero, 0, {}), piece(30, 0, {1, 0})});
    EXPECT_EQ(worn_by_others.find(armour, 0, hero), 1u);
}

}  // namespace
}  // namespace item_list_test
