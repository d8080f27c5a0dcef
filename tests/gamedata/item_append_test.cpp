// Appends of weapons and armour: adding and asking, the item random state
// of integer variable 23, and the roll of a piece for a floor (appends,
// extra append, curse and level).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item_generation_test_util.h"

namespace item_append_test {

namespace {

using namespace item_generation_test;

// The slots, kinds and flags noted here come from the rows that SetUp writes, so an entry and its
// row have to be changed together.
enum : std::int32_t {
    sword = 0x03000001,         // kind 7, two slots
    knife = 0x03000002,         // kind 7, one slot
    mail = 0x04000001,          // kind 8, two slots
    blocker_mail = 0x04000002,  // kind 8, one slot, an own row naming 0x24000014 under kind 3
    cursed_mail = 0x04000003,   // kind 8, always cursed
    ring = 0x05000001,          // kind 9
    potion = 0x02000001,        // kind 6
    first_sword = 0x03000003,   // kind 7, one slot, flag B1: append 1 when none rolled
    heavy_sword = 0x03000004,   // kind 7, one slot, power 1.5
    rowed_sword = 0x03000005,   // kind 7, one slot, one own kind-2 row
};

class Appends : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        // Each row gives id and kind, then flags. In the first flag byte 0x08 grants the second
        // slot and 0x04 makes a piece always cursed; 0x02 in the next byte is flag B1. The last
        // value of heavy_sword is its power, which lowers the rolled level.
        write_units({{sword, 7, 0x08},
                     {knife, 7},
                     {mail, 8, 0x08},
                     {blocker_mail, 8},
                     {cursed_mail, 8, 0x04},
                     {ring, 9},
                     {potion, 6},
                     {first_sword, 7, 0, 0x02},
                     {heavy_sword, 7, 0, 0, 0, 1.5f},
                     {rowed_sword, 7}});
        // Only these two pieces have rows of their own. The first blocks the extra append, and the
        // second counts towards the level offset even when no append was rolled.
        write_passives({passive(blocker_mail, 0x24000014, 3), passive(rowed_sword, 1, 2)});
    }
};

struct add_case_t {
    std::string name;
    std::int32_t id;
    std::array<std::int32_t, 2> appends;
    std::uint32_t flags;  // or'ed into the new entry's flags
    std::int32_t append;
    bool answer;
    std::array<std::int32_t, 2> after;  // the slots afterwards (sorted when drawn)
    std::uint32_t flags_after;          // the bits of cursed and extra afterwards
};

TEST_F(Appends, AddAppendFollowsTheSlotAndCurseRules) {
    const std::uint32_t cursed = data::item_cursed;
    const std::uint32_t extra = data::item_extra_append;
    // Ids 41 and 19 set a flag and leave the slots alone; other ids go into a slot. With both
    // slots full, one that holds a different id is replaced, so 3 onto {3, 5} gives {3, 3} and a
    // second 3 onto that is refused. Id 1 is not taken twice. Stackables and rings take none of
    // what is tried on them here.
    const std::vector<add_case_t> cases = {
        {"id below 1", sword, {0, 0}, 0, 0, false, {0, 0}, 0},
        {"negative id", sword, {0, 0}, 0, -3, false, {0, 0}, 0},
        {"curse", sword, {0, 0}, 0, 41, true, {0, 0}, cursed},
        {"curse on a cursed piece", sword, {0, 0}, cursed, 41, false, {0, 0}, cursed},
        {"curse on an always-cursed piece", cursed_mail, {0, 0}, 0, 41, false, {0, 0}, 0},
        {"curse on a stackable", potion, {0, 0}, 0, 41, false, {0, 0}, 0},
        {"append on a ring", ring, {0, 0}, 0, 3, false, {0, 0}, 0},
        {"extra append", mail, {0, 0}, 0, 19, true, {0, 0}, extra},
        {"extra append blocked by 0x24000014", blocker_mail, {0, 0}, 0, 19, false, {0, 0}, 0},
        {"3 onto {3, 5} replaces the 5", sword, {3, 5}, 0, 3, true, {3, 3}, 0},
        {"3 onto {5, 3} replaces the 5", sword, {5, 3}, 0, 3, true, {3, 3}, 0},
        {"1 onto a held 1", sword, {1, 4}, 0, 1, false, {1, 4}, 0},
        {"3 onto {3, 3}", sword, {3, 3}, 0, 3, false, {3, 3}, 0},
        {"into an empty two-slot piece", sword, {0, 0}, 0, 6, true, {0, 6}, 0},
        {"beside a filled slot", mail, {5, 0}, 0, 6, true, {5, 6}, 0},
        {"one slot replaced", knife, {4, 0}, 0, 3, true, {0, 3}, 0},
        {"one slot holding the id", knife, {3, 0}, 0, 3, false, {0, 3}, 0},
        {"one empty slot", knife, {0, 0}, 0, 7, true, {0, 7}, 0},
    };
    for (const add_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        item_t entry = make(c.id);
        entry.appends = c.appends;
        entry.flags |= c.flags;
        // A known state other than 0, so that a draw would show as a change. At 0 the state would
        // be seeded afresh and nothing could be compared.
        set_item_random(12345u);
        const item_t before = entry;
        // The question must give the same answer as the real call but change neither the entry nor
        // variable 23. That is why it is asked first, with both checked before add_append runs.
        EXPECT_EQ(entry.would_add_append(c.append), c.answer);
        EXPECT_EQ(entry, before);
        EXPECT_EQ(item_random(), 12345);
        EXPECT_EQ(entry.add_append(c.append), c.answer);
        std::array<std::int32_t, 2> slots = entry.appends;
        // A copy is sorted because the order of the slots may depend on a draw. Zeros move to the
        // front, so a single 6 is expected as {0, 6}. The entry itself keeps its real order for
        // the last check.
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(slots, c.after);
        // Only the curse and extra bits are compared, as a new entry may carry other flags.
        EXPECT_EQ(entry.flags & (cursed | extra), c.flags_after);
        // Filled slots come first.
        EXPECT_FALSE(entry.appends[0] == 0 && entry.appends[1] != 0);
    }
}

TEST_F(Appends, DrawsComeFromVariable23AndAreWrittenBack) {
    // A placement into an empty slot shuffles: one draw.
    item_t entry = make(sword);
    entry.appends = {5, 0};
    set_item_random(12345u);
    ASSERT_TRUE(entry.add_append(6));
    EXPECT_NE(item_random(), 12345);
    // The state written back must not be 0, because 0 means not seeded and the next draw would
    // start afresh.
    EXPECT_NE(item_random(), 0);

    // Variable 23 at 0: a freshly seeded state is taken and written back.
    item_t fresh = make(sword);
    // The seed taken here is not known, so only the result is checked: a state other than 0, and
    // the append in the first slot whatever the shuffle did.
    set_item_random(0u);
    ASSERT_TRUE(fresh.add_append(3));
    EXPECT_NE(item_random(), 0);
    EXPECT_EQ(fresh.appends, (std::array<std::int32_t, 2>{3, 0}));

    // The same state gives the same choice between two replaceable slots.
    std::vector<std::array<std::int32_t, 2>> outcomes;
    for (int run = 0; run < 2; ++run) {
        item_t pair = make(sword);
        pair.appends = {4, 5};
        // Neither 4 nor 5 equals the new 3, so either slot may be replaced and a draw decides.
        // Setting 777 before each run makes the two choices equal. Which slot it picks is left
        // open on purpose.
        set_item_random(777u);
        ASSERT_TRUE(pair.add_append(3));
        EXPECT_NE(item_random(), 777);
        outcomes.push_back(pair.appends);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    EXPECT_TRUE(outcomes[0] == (std::array<std::int32_t, 2>{3, 5}) ||
                outcomes[0] == (std::array<std::int32_t, 2>{4, 3}));

    // Replacing the only other slot draws nothing.
    item_t single = make(sword);
    // One slot already holds 3, so only the 5 can go. With nothing to choose, variable 23 keeps
    // its 777.
    single.appends = {3, 5};
    set_item_random(777u);
    ASSERT_TRUE(single.add_append(3));
    EXPECT_EQ(item_random(), 777);
}

TEST_F(Appends, CountsAndQueriesUseTheSlotsInUse) {
    item_t knife_entry = make(knife);
    knife_entry.appends = {3, 4};  // the second slot of a one-slot piece is not in use
    // The queries stop at the number of slots the record grants. The 4 stored in the second place
    // of a one-slot piece is neither found nor counted.
    EXPECT_TRUE(knife_entry.has_append(3));
    EXPECT_FALSE(knife_entry.has_append(4));
    EXPECT_EQ(knife_entry.append_count(), 1);
    knife_entry.flags |= data::item_extra_append;
    // The extra append takes no slot but counts as one more here: 1 slot + 1 extra = 2.
    EXPECT_EQ(knife_entry.append_count_with_extra(), 2);

    item_t sword_entry = make(sword);
    sword_entry.appends = {3, 0};
    // An empty slot holds 0, so asking for append 0 tells whether a slot is still free.
    EXPECT_TRUE(sword_entry.has_append(0));
    EXPECT_EQ(sword_entry.append_count(), 1);
    EXPECT_EQ(sword_entry.append_count_with_extra(), 1);
    sword_entry.appends = {3, 4};
    EXPECT_EQ(sword_entry.append_count(), 2);
    // A default-made entry has no append to count and must answer 0.
    EXPECT_EQ(item_t().append_count(), 0);
}

// ---- rolls

class Rolls : public Appends {
protected:
    // Rolls a new entry of `id` on the floor with `set`.
    item_t roll(std::int32_t id, const info::floorinf_t& f, generator_set_t& set,
                std::int32_t curse_request = 0, std::int32_t mode = 0) {
        // A new entry for each roll, because a piece whose slots are already full would not be
        // rolled. The generator set is passed by reference, so the caller sees how far it
        // advanced.
        item_t entry = make(id);
        entry.roll_appends(battle_, f, set, 0, curse_request, mode);
        return entry;
    }

    // As set up here the link stands for being outside a battle, so rolled pieces come out
    // identified without a draw for it.
    FakeBattleLink battle_;
};

TEST_F(Rolls, EveryRollTakesExactlyOneStepOfMemberZero) {
    // Every candidate at 50%: the copy of member 0 draws several times.
    std::vector<info::droppedinf_t> rows;
    for (const std::int32_t c : {1, 3, 4, 5, 6, 7, 8, 9}) {
        rows.push_back(drop(c, 50));
        rows.push_back(drop(c + 20, 50));
    }
    rows.push_back(drop(19, 50));
    rows.push_back(drop(41, 50));
    write_drops(rows);
    // The arguments are floor level 10, the stage id and the window of item levels, here 1 to 20.
    const info::floorinf_t f = floor(10, 0x25000002, 1, 20);
    // The ring and the potion are included because pieces that take no appends must advance the
    // set by the same one step.
    for (const std::int32_t id : {sword, knife, mail, ring, potion}) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << std::hex << id << " seed " << seed);
            generator_set_t set = seeded_set(seed);
            const generator_set_t before = set;
            roll(id, f, set);
            // The many draws of a roll come from a copy of member 0, and the member itself moves
            // on by one. What is rolled next therefore does not depend on how many candidates this
            // piece had.
            EXPECT_EQ(set[0], stepped(before[0], 1));
            EXPECT_EQ(set[3], before[3]);  // no identification draw outside a battle
        }
    }
}

TEST_F(Rolls, SameSetSameResult) {
    std::vector<info::droppedinf_t> rows;
    for (const std::int32_t c : {1, 3, 4, 5, 6, 7, 8, 9}) {
        rows.push_back(drop(c, 40));
    }
    rows.push_back(drop(19, 30));
    rows.push_back(drop(41, 30));
    write_drops(rows);
    const info::floorinf_t f = floor(10, 0x25000002, 1, 20);
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        generator_set_t a = seeded_set(seed);
        generator_set_t b = seeded_set(seed);
        // Placing an append may also draw from variable 23, so the same set alone is not enough.
        // It has to be put back to 99 before the second roll, or the slots could come out
        // differently.
        set_item_random(99u);
        const item_t first = roll(sword, f, a);
        set_item_random(99u);
        const item_t second = roll(sword, f, b);
        EXPECT_EQ(first, second);
        // Equal sets afterwards show that the second roll drew just as the first did, besides
        // giving the same item.
        EXPECT_EQ(a, b);
    }
}

TEST_F(Rolls, CertainRowsFillTheSlotsAndRollExtraAndCurseOnce) {
    // Every chance is 100, so the outcome does not depend on the seed, and one set can serve all
    // the rolls below.
    write_drops({drop(5, 100), drop(25, 100), drop(19, 100), drop(39, 100), drop(41, 100)});
    generator_set_t set = seeded_set(3);
    const info::floorinf_t f = floor(10, 0x25000002, 1, 1);
    const item_t two = roll(sword, f, set);
    // Rows 5 and 25 together fill both slots with append 5. No id above 20 ends up in a slot.
    EXPECT_EQ(two.appends, (std::array<std::int32_t, 2>{5, 5}));
    EXPECT_NE(two.flags & data::item_extra_append, 0u);
    EXPECT_TRUE(two.is_cursed());
    const item_t armour = roll(mail, f, set);
    EXPECT_EQ(armour.appends, (std::array<std::int32_t, 2>{5, 5}));
    // The blocker keeps its extra-append bit clear.
    const item_t blocked = roll(blocker_mail, f, set);
    EXPECT_EQ(blocked.appends[0], 5);
    EXPECT_EQ(blocked.flags & data::item_extra_append, 0u);
    // An always-cursed record is not cursed by the roll (its record is).
    EXPECT_FALSE(roll(cursed_mail, f, set).is_cursed());
    // A piece whose slots are full rolls nothing: no extra, no curse.
    item_t full = make(knife);
    // Set by hand and rolled directly, because the helper would make an empty piece. The one slot
    // in use is taken, so the certain rows for extra and curse must not act either.
    full.appends = {3, 0};
    full.roll_appends(battle_, f, set, 0, 0, 0);
    EXPECT_EQ(full.appends[0], 3);
    EXPECT_EQ(full.flags & (data::item_extra_append | data::item_cursed), 0u);
}

TEST_F(Rolls, TheCurseFreeStageNeverCurses) {
    write_drops({drop(41, 100)});
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        generator_set_t set = seeded_set(seed);
        const generator_set_t before = set;
        // The stage id decides: on 0x25000001 even a certain curse row does nothing, and member 2
        // of the set is not advanced. The same row on 0x25000002 does curse, which shows that the
        // row itself works.
        EXPECT_FALSE(roll(sword, floor(10, 0x25000001, 1, 1), set).is_cursed());
        EXPECT_EQ(set[2], before[2]);
        EXPECT_TRUE(roll(sword, floor(10, 0x25000002, 1, 1), set).is_cursed());
    }
}

TEST_F(Rolls, RankRowsTakePartByTheirModeFlags) {
    // Flags are those of the rank row. Modes 0 and 2 look at bit 0, mode 1 at bit 4 for rank 1 and
    // bit 5 for rank 2, and mode 3 at bit 7. For example, 0x21 has bits 0 and 5 set but not 4, so
    // mode 1 with rank 1 leaves the row out and rolls nothing.
    struct case_t {
        std::string name;
        std::int32_t mode;
        std::int32_t rank;
        std::uint8_t flags;
        std::int32_t expected;  // the append rolled
    };
    // Rank row 3 certain, dungeon row 3 never, dungeon row 4 never.
    const std::vector<case_t> cases = {
        {"mode 0 allowed by bit 0", 0, 0, 0x01, 3},
        {"mode 0 without bit 0", 0, 0, 0x10, 0},
        {"mode 2 allowed by bit 0", 2, 1, 0x01, 3},
        {"mode 1 rank 1 by bit 4", 1, 1, 0x10, 3},
        {"mode 1 rank 1 without bit 4", 1, 1, 0x21, 0},
        {"mode 1 rank 2 by bit 5", 1, 2, 0x20, 3},
        {"mode 3 rank 3 by bit 7", 3, 3, 0x80, 3},
        {"mode 3 rank 2 without bit 7", 3, 2, 0x01, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        data::set_dungeon_mode(c.mode, c.rank, 0, false);
        // The mode picks the drop file of the dungeon, and in mode 1 the rank picks between two.
        // Mode 2 shares btDropped with mode 0. A wrong name here would leave the roll without its
        // zero rows.
        const std::string dungeon = c.mode == 1
                                        ? (c.rank == 1 ? "btDroppedkaeraz1" : "btDroppedkaeraz2")
                                    : c.mode == 3 ? "btDroppedkodoku1"
                                                  : "btDropped";
        // The dungeon's own rows are at 0, so a rolled 3 can only come from the rank table written
        // next.
        gamedata_test::write_table(tree_, dungeon,
                                   std::vector<info::droppedinf_t>{drop(3, 0), drop(4, 0)});
        gamedata_test::write_table(tree_, "btDroppednormal",
                                   std::vector<info::droppedinf_t>{drop(3, 100, c.flags)});
        // The files are rewritten for each case, so tables loaded in an earlier pass have to be
        // dropped before the roll.
        info::invalidate_tables();
        generator_set_t set = seeded_set(1);
        // The knife has one slot, so its first append is the whole result.
        EXPECT_EQ(roll(knife, floor(10, 0x25000002, 1, 1), set).appends[0], c.expected);
    }
}

TEST_F(Rolls, FlagB1AddsAppendOneWhenNoCandidateWasRolled) {
    write_drops({});
    generator_set_t set = seeded_set(1);
    const info::floorinf_t f = floor(10, 0x25000002, 1, 1);
    // With no drop rows nothing can be rolled, and the flag supplies append 1. The knife below
    // lacks the flag and stays empty.
    EXPECT_EQ(roll(first_sword, f, set).appends[0], 1);
    EXPECT_EQ(roll(knife, f, set).appends[0], 0);
    write_drops({drop(6, 100)});
    // A rolled append takes precedence: the piece holds 6, and append 1 is not put in its place.
    EXPECT_EQ(roll(first_sword, f, set).appends[0], 6);
}

TEST_F(Rolls, LevelFromTheWindowTheOffsetThePowerAndTheCap) {
    write_drops({});
    struct case_t {
        std::string name;
        cells_t cells;
        std::int32_t id;
        std::int16_t low;
        std::int16_t high;
        std::int32_t expected;
    };
    // The rolled base is lowered by the power, and halves go to the even number: 4 - 1.5 = 2.5
    // gives 2, 5 - 1.5 = 3.5 gives 4. A positive offset raises the low end, so 3.5 rounds to 4 and
    // turns 1..3 into 5..3, an empty window that yields 5. A negative one lowers the high end: 6 -
    // 2 = 4.
    const std::vector<case_t> cases = {
        {"window 3..3", {}, knife, 3, 3, 3},
        {"empty window takes the low end", {}, knife, 7, 2, 7},
        {"power 1.5 from base 4", {}, heavy_sword, 4, 4, 2},
        {"power 1.5 from base 5 (3.5 to even)", {}, heavy_sword, 5, 5, 4},
        // One own row: n = 1; v = 2.5 (cells 103 = 105): offset 2 raises
        // the low end from 1 to 3.
        {"offset 2.5 rounds to 2", {{103, 2.5}, {105, 2.5}}, rowed_sword, 1, 3, 3},
        {"offset 3.5 rounds to 4", {{103, 3.5}, {105, 3.5}}, rowed_sword, 1, 3, 5},
        {"negative offset lowers the high end", {{103, -2.0}, {105, -2.0}}, rowed_sword, 4, 6, 4},
        // v interpolated at floor level 10 between cell 102 = 0 and 104 =
        // 20: t = 0.5, v = 0 + (4 - 0) x 0.5 = 2.
        {"interpolated offset", {{102, 0.0}, {104, 20.0}, {105, 4.0}}, rowed_sword, 1, 3, 3},
        {"no appends, no own rows: no offset", {{103, 5.0}, {105, 5.0}}, knife, 2, 2, 2},
        {"capped by cell 10", {{10, 5}}, knife, 9, 9, 5},
        {"capped below by -cell 10", {{10, 5}}, knife, -9, -9, -5},
        {"a negative cap counts as 0", {{10, -3}}, knife, 9, 9, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        set_cells(c.cells);
        generator_set_t set = seeded_set(4);
        // The floor level stays at 10 for every case, as the interpolated one is worked out for
        // that level. Only the window changes.
        EXPECT_EQ(roll(c.id, floor(10, 0x25000002, c.low, c.high), set).level, c.expected);
    }
    // A wide window: every base lies inside it.
    set_cells({});
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        generator_set_t set = seeded_set(seed);
        // Neither cells nor power alter this piece, so the level is the drawn base itself. Only
        // its limits are checked, not how the values are spread.
        const std::int32_t level = roll(knife, floor(10, 0x25000002, 2, 6), set).level;
        EXPECT_GE(level, 2);
        EXPECT_LE(level, 6);
    }
}

TEST_F(Rolls, OutsideABattleTheRolledPieceIsIdentified) {
    write_drops({});
    generator_set_t set = seeded_set(1);
    // The last two arguments are the curse request and the mode. The drop table is empty, so the
    // curse checked below can only come from the request.
    const item_t entry = roll(knife, floor(10, 0x25000002, 1, 1), set, 7, 1);
    EXPECT_NE(entry.flags & data::item_identified, 0u);
    EXPECT_EQ(entry.flags & data::item_unidentified, 0u);
    EXPECT_TRUE(entry.is_cursed());  // the curse request
}

TEST_F(Rolls, InitRollsUniquePiecesAndStacksTheOthers) {
    write_drops({});
    generator_set_t set = seeded_set(1);
    const info::floorinf_t f = floor(10, 0x25000002, 3, 3);
    item_t piece = make(knife);
    // Given a floor, this runs the full roll: the window 3..3 forces level 3, and member 0
    // advances by the usual single step.
    piece.init_default(battle_, &f, set, 0);
    EXPECT_EQ(piece.level, 3);
    // The expected state is built from a second set with the same seed, because the first one has
    // already moved on.
    EXPECT_EQ(set[0], stepped(seeded_set(1)[0], 1));

    item_t without_floor = make(knife);
    // Without a floor there is no window to roll from. The level stays 0, but the piece is still
    // marked as identified.
    without_floor.init_default(battle_, nullptr, set, 0);
    EXPECT_EQ(without_floor.level, 0);
    EXPECT_NE(without_floor.flags & data::item_identified, 0u);

    item_t stack = make(potion);
    // A stackable takes the count it is given, here 7, as its stack.
    stack.init(battle_, &f, set, 0, 7, 0, 0);
    EXPECT_EQ(stack.stack, 7);
    item_t stack_default = make(potion);
    // A preset count that must not survive: the default form overwrites the 5 with the record's
    // own number.
    stack_default.stack = 5;
    stack_default.init_default(battle_, &f, set, 0);
    EXPECT_EQ(stack_default.stack, 1);  // the record's initial stack
}

}  // namespace

}  // namespace item_append_test
