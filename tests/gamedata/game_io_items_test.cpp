// The item operations of the game-data interface on the saved lists: the
// shared bodies and the camp's use, equip and unequip.

#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game_io_test_util.h"
#include "gamedata/state/item_rules.h"

namespace game_io_items_test {

namespace {

using namespace game_io_test;
using tavrin::camp::equip_request_t;
using tavrin::camp::result_pair_t;

// Reduces a list to its ids in list order, so one comparison covers both which entries are left
// and where they moved. Stacks, owners and levels are not part of it. The tests below that need
// them read them from the entries themselves, after filling the bag with set_bag and calling the
// interface.
std::vector<std::int32_t> ids_of(const data::item_list_t& list) {
    std::vector<std::int32_t> ids;
    for (const item_t& e : list.entries) {
        ids.push_back(e.id);
    }
    return ids;
}

// The answer tells what became of the entry: 1 when pieces are left, 4 when the last piece went
// and the entry with it, -1 when nothing was used.
TEST_F(GameIoTest, UseItemConsumesOnePieceOnlyWithBothTargets) {
    const item_t target = entry(sword);
    struct use_case_t {
        std::int32_t id;
        std::int32_t stack;
        bool with_target;
        bool with_entry;
        std::int32_t expected;
        std::vector<std::int32_t> bag_after;
        std::int32_t stack_after;  // of the first entry
    };
    // The stack_after of 2 has two sources. In the first row the oil goes from 3 to 2; in the next
    // two rows the first entry is gone and entries[0] is the second whetstone entry with its own
    // stack of 2.
    const std::vector<use_case_t> cases{
        {oil, 3, true, true, 1, {oil, whetstone}, 2},
        {oil, 1, true, true, 4, {whetstone}, 2},  // later entries shift down
        {whetstone, 1, true, true, 4, {whetstone}, 2},
        {oil, 3, false, true, -1, {oil, whetstone}, 3},
        {oil, 3, true, false, -1, {oil, whetstone}, 3},
        {dud, 3, true, true, -1, {dud, whetstone}, 3},      // use kind 3 with a row of kind 14
        {salve, 3, true, true, -1, {salve, whetstone}, 3},  // use kind 2: not through a use
    };
    for (const use_case_t& c : cases) {
        // The extra whetstone entry keeps the bag from becoming empty, so entries[0] below exists
        // even after the first entry was used up.
        set_bag({entry(c.id, c.stack), entry(whetstone, 2)});
        const std::int32_t answer = io_.use_item(0, nullptr, c.with_target ? &target : nullptr,
                                                 c.with_entry ? &target : nullptr);
        EXPECT_EQ(answer, c.expected) << c.id << " stack " << c.stack;
        EXPECT_EQ(ids_of(data::item_bag().get()), c.bag_after) << c.id;
        EXPECT_EQ(data::item_bag().get().entries[0].stack, c.stack_after) << c.id;
    }
    set_bag({entry(oil)});
    // Both targets are given here, so the index is the only reason to refuse: 1 is just past the
    // single entry.
    EXPECT_EQ(io_.use_item(1, nullptr, &target, &target), -1);
    EXPECT_EQ(io_.use_item(-1, nullptr, &target, &target), -1);
}

// The salve counts as usable although use_item refuses it, so a true answer here does not promise
// that use_item will accept the entry.
TEST_F(GameIoTest, IsUsableByUseKindAndSkillRow) {
    set_bag({entry(salve), entry(oil), entry(whetstone), entry(dud), entry(scroll), entry(sword)});
    const std::vector<bool> expected{true, true, true, false, false, false};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        EXPECT_EQ(io_.is_usable(index), expected[i]) << i;
        EXPECT_EQ(io_.usable_count(index), expected[i] ? 1 : 0) << i;
    }
    // Six entries make 5 the last valid index.
    EXPECT_FALSE(io_.is_usable(6));
    EXPECT_FALSE(io_.is_usable(-1));
}

// The pair holds the answer code and the number of pieces taken. Asking for 5 of 3 oils takes 3,
// and the emptied entry goes, which leaves the sword in front. A count of 0 succeeds with nothing
// taken, while a bad index gives -1. The sword can be taken although the hero wears it.
TEST_F(GameIoTest, TakeFromStackTakesUpToTheCount) {
    struct take_case_t {
        std::int32_t index;
        std::int32_t count;
        result_pair_t expected;
        std::vector<std::int32_t> bag_after;
    };
    const std::vector<take_case_t> cases{
        {0, 5, {2, 3}, {sword}}, {0, 2, {2, 2}, {oil, sword}},  {0, 0, {2, 0}, {oil, sword}},
        {1, 1, {2, 1}, {oil}},   {2, 1, {-1, 0}, {oil, sword}}, {-1, 1, {-1, 0}, {oil, sword}},
    };
    for (const take_case_t& c : cases) {
        set_bag({entry(oil, 3), entry(sword, 1, hero)});
        EXPECT_EQ(io_.take_from_stack(&bag_section(), c.index, c.count), c.expected)
            << c.index << " x " << c.count;
        EXPECT_EQ(ids_of(data::item_bag().get()), c.bag_after) << c.index << " x " << c.count;
    }
    // Without a list the answer is the same pair as for a bad index.
    EXPECT_EQ(io_.take_from_stack(nullptr, 0, 1), (result_pair_t{-1, 0}));
}

TEST_F(GameIoTest, TakeFromStackLeavesUntouchedListsClean) {
    set_bag({entry(oil, 3)});
    (void)bag_section().blob();
    // The blob was just built, so its valid mark is set. The mark serves as a trace of writes: it
    // stays 1 as long as the list is not opened for change.
    ASSERT_EQ(bag_section().parts().blob_valid, 1u);
    EXPECT_EQ(io_.take_from_stack(&bag_section(), 4, 1), (result_pair_t{-1, 0}));
    // A count of 0 gets the success code 2 but must still leave the mark alone, so the body has to
    // find out that there is nothing to take before it asks for the mutable list.
    EXPECT_EQ(io_.take_from_stack(&bag_section(), 0, 0), (result_pair_t{2, 0}));
    EXPECT_EQ(bag_section().parts().blob_valid, 1u);
    EXPECT_EQ(io_.take_from_stack(&bag_section(), 0, 1), (result_pair_t{2, 1}));
    EXPECT_EQ(bag_section().parts().blob_valid, 0u);
}

// The two calls do not answer alike. At level 99 can_change_level says no, yet change_level
// answers 2 with 0 levels gained; for a change of 0 the test says yes and the act answers -1.
TEST_F(GameIoTest, ChangeLevelStopsAtTheCapAndNeverLowers) {
    set_cells({{10, 99}});
    struct level_case_t {
        std::int32_t index;
        std::int32_t level;
        std::int32_t delta;
        bool can;
        result_pair_t expected;
        std::int32_t level_after;
    };
    // The second number of the pair is the gain actually made: from 97 with a cap of 99, a change
    // of 5 gives 2. With INT_MAX a plain sum of level and change would overflow before it could be
    // compared with the cap.
    const std::vector<level_case_t> cases{
        {0, 97, 5, true, {2, 2}, 99},
        {0, 97, -1, true, {2, 0}, 97},
        {0, 97, 0, true, {-1, 0}, 97},
        {0, 99, 1, false, {2, 0}, 99},
        {0, 97, INT_MAX, true, {2, 2}, 99},  // no overflow past the cap
        {0, 0, 1, true, {2, 1}, 1},
        {1, 97, 1, false, {2, 0}, 97},  // a stackable item has no level
        {2, 97, 1, false, {2, 0}, 97},  // no entry
    };
    for (const level_case_t& c : cases) {
        set_bag({entry(sword, 1, 0, c.level), entry(oil, 3)});
        EXPECT_EQ(io_.can_change_level(&bag_section(), c.index, c.delta), c.can)
            << c.level << " + " << c.delta;
        EXPECT_EQ(io_.change_level(&bag_section(), c.index, c.delta), c.expected)
            << c.level << " + " << c.delta;
        // Entry 0 is read for indexes 1 and 2 as well, which shows that the sword keeps its level
        // when another index was asked for.
        EXPECT_EQ(data::item_bag().get().entries[0].level, c.level_after)
            << c.level << " + " << c.delta;
    }
}

// No cell 10 is set in this test, and 98 plus 10 still stops at 99 with a gain of 1.
TEST_F(GameIoTest, ChangeLevelCapDefaultsTo99) {
    set_bag({entry(sword, 1, 0, 98)});
    EXPECT_EQ(io_.change_level(&bag_section(), 0, 10), (result_pair_t{2, 1}));
    EXPECT_EQ(data::item_bag().get().entries[0].level, 99);
}

// The destination comes first and the source second; the last argument chooses between one piece
// and the whole stack.
TEST_F(GameIoTest, TransferMovesOnePieceOrTheStack) {
    data::item_list_section_t& storage = data::item_storage();
    storage.get_mutable().limit = -1;
    set_bag({entry(oil, 3), entry(sword, 1, hero)});
    EXPECT_TRUE(io_.can_transfer(&storage, &bag_section(), 0));
    EXPECT_FALSE(io_.can_transfer(&bag_section(), &bag_section(), 0));
    EXPECT_FALSE(io_.can_transfer(&storage, &bag_section(), 2));
    EXPECT_FALSE(io_.can_transfer(&storage, &bag_section(), -1));

    EXPECT_EQ(io_.transfer(&storage, &bag_section(), 0, false), 1);
    EXPECT_EQ(data::item_bag().get().entries[0].stack, 2);
    EXPECT_EQ(io_.transfer(&storage, &bag_section(), 0, true), 1);
    EXPECT_EQ(ids_of(data::item_bag().get()), (std::vector<std::int32_t>{sword}));
    ASSERT_EQ(storage.get().entries.size(), 1u);
    // The single piece and then the remaining 2 end in one storage entry of 3, because equal
    // stackable items join.
    EXPECT_EQ(storage.get().entries[0].stack, 3);

    // A moved piece comes off its wearer.
    EXPECT_EQ(io_.transfer(&storage, &bag_section(), 0, false), 1);
    // The sword does not join the oil and gets an entry of its own.
    ASSERT_EQ(storage.get().entries.size(), 2u);
    EXPECT_EQ(storage.get().entries[1].owner, 0);

    // Refused without a change: a bad index or one list as both ends.
    set_bag({entry(oil, 3)});
    (void)bag_section().blob();
    (void)storage.blob();
    // The blobs of both lists were rebuilt after set_bag, so a mark of 1 further down means that
    // neither list was opened for change by the three refused moves.
    EXPECT_EQ(io_.transfer(&storage, &bag_section(), 1, true), -1);
    EXPECT_EQ(io_.transfer(&bag_section(), &bag_section(), 0, true), -1);
    EXPECT_EQ(io_.transfer(nullptr, &bag_section(), 0, true), -1);
    EXPECT_EQ(bag_section().parts().blob_valid, 1u);
    EXPECT_EQ(storage.parts().blob_valid, 1u);
    EXPECT_EQ(data::item_bag().get().entries[0].stack, 3);
}

// The limit counts entries, not pieces. With oil and a sword the bag is full for mail, but 2 more
// oils fit into the stack of 3 and make it 5.
TEST_F(GameIoTest, AddItemAndItsTest) {
    // Set before set_bag, so the test relies on set_bag replacing the entries and keeping the
    // limit.
    bag().limit = 2;
    set_bag({entry(oil, 3)});
    EXPECT_FALSE(io_.can_add_item(entry(sword, 1, hero)));  // worn by someone
    EXPECT_TRUE(io_.can_add_item(entry(sword)));
    EXPECT_EQ(io_.add_item(entry(sword)), 2);
    EXPECT_FALSE(io_.can_add_item(entry(mail)));   // full
    EXPECT_TRUE(io_.can_add_item(entry(oil, 2)));  // fills the stack
    EXPECT_EQ(io_.add_item(entry(oil, 2)), 2);
    EXPECT_EQ(data::item_bag().get().entries[0].stack, 5);
}

// The four entries cover the combinations of worn and cursed. Only the ring that is both is not
// free; being worn or being cursed alone does not bind an entry.
TEST_F(GameIoTest, FreeEntriesAreNotCursedAndWorn) {
    item_t cursed_worn = entry(ring, 1, hero);
    cursed_worn.flags |= data::item_cursed;
    item_t cursed_loose = entry(ring);
    cursed_loose.flags |= data::item_cursed;
    set_bag({entry(oil), entry(sword, 1, hero), cursed_worn, cursed_loose});
    const std::vector<bool> expected{true, true, false, true};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(io_.is_free_entry(&bag_section(), static_cast<std::int32_t>(i)), expected[i])
            << i;
    }
    EXPECT_FALSE(io_.is_free_entry(&bag_section(), 4));
    EXPECT_FALSE(io_.is_free_entry(nullptr, 0));
}

// The flag lifts the refusal for a curse and nothing else: a bad index or a null request stays
// refused with it. The pair from can_players_equip holds the hero first and the partner second.
TEST_F(GameIoTest, EquipTestsAcceptCursedAnswersOnRequest) {
    item_t worn_cursed = entry(ring, 1, hero);
    worn_cursed.flags |= data::item_cursed;
    set_bag({worn_cursed, entry(ring), entry(sword)});
    // The hero already wears a cursed ring: code 9 for the hero, 0 for the
    // partner.
    EXPECT_EQ(io_.can_players_equip(1, false), (std::pair<bool, bool>{false, true}));
    EXPECT_EQ(io_.can_players_equip(1, true), (std::pair<bool, bool>{true, true}));
    EXPECT_EQ(io_.can_players_equip(9, true), (std::pair<bool, bool>{false, false}));

    const equip_request_t hero_ring{hero, 1};
    EXPECT_FALSE(io_.can_equip(&hero_ring, false));
    EXPECT_TRUE(io_.can_equip(&hero_ring, true));
    // Index 3 is one past the last of the three entries.
    const equip_request_t bad{hero, 3};
    EXPECT_FALSE(io_.can_equip(&bad, true));
    EXPECT_FALSE(io_.can_equip(nullptr, true));

    const equip_request_t off_cursed{hero, 0};
    EXPECT_FALSE(io_.can_unequip(&off_cursed, false));
    EXPECT_TRUE(io_.can_unequip(&off_cursed, true));
    const equip_request_t off_sword{hero, 2};
    // Nobody wears this sword, and taking it off is still allowed.
    EXPECT_TRUE(io_.can_unequip(&off_sword, false));
    EXPECT_FALSE(io_.can_unequip(&bad, true));
    EXPECT_FALSE(io_.can_unequip(nullptr, true));
}

// Equipping changes owners in place and moves no entry, so the indexes stay valid between the two
// calls: the ring stays at 2 and the swords at 0 and 1.
TEST_F(GameIoTest, CampEquipClearsTheCurseAndAnswers2) {
    item_t cursed = entry(ring);
    cursed.flags |= data::item_cursed;
    set_bag({entry(sword, 1, hero), entry(sword), cursed});
    const equip_request_t ring_on{hero, 2};
    EXPECT_EQ(io_.equip_item(&ring_on, nullptr), 2);
    EXPECT_EQ(data::item_bag().get().entries[2].owner, hero);
    EXPECT_FALSE(data::item_bag().get().entries[2].is_cursed());

    // The second sword replaces the first of the same kind.
    const equip_request_t sword_on{hero, 1};
    EXPECT_EQ(io_.equip_item(&sword_on, nullptr), 2);
    EXPECT_EQ(data::item_bag().get().entries[0].owner, 0);
    EXPECT_EQ(data::item_bag().get().entries[1].owner, hero);
    EXPECT_EQ(io_.equip_item(nullptr, nullptr), -1);
}

TEST_F(GameIoTest, UnequipClearsTheOwnerAndChecksItsIndex) {
    set_bag({entry(sword, 1, hero), entry(oil, 2)});
    // Taken before the call because the passives' revision must differ afterwards. Only the
    // difference counts, not its size.
    const std::int32_t revision = data::saved_state().passives.revision;
    const equip_request_t off{hero, 0};
    EXPECT_EQ(io_.unequip_item(&off), 2);
    EXPECT_EQ(data::item_bag().get().entries[0].owner, 0);
    EXPECT_NE(data::saved_state().passives.revision, revision);

    (void)bag_section().blob();
    // Index 2 is the first one past the end. The mark read after the loop shows that the refused
    // calls did not open the bag for change.
    for (const std::int32_t index : {2, -1, 100}) {
        const equip_request_t bad{hero, index};
        EXPECT_EQ(io_.unequip_item(&bad), -1) << index;
    }
    EXPECT_EQ(io_.unequip_item(nullptr), -1);
    EXPECT_EQ(bag_section().parts().blob_valid, 1u);
}

}  // namespace

}  // namespace game_io_items_test
