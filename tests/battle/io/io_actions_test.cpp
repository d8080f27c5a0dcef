// The battle's game-data interface changing the bag and the floor: index
// checks, throws from the bag and from the floor with their thrown effects,
// equipping a cursed piece, the appraisal, drops and swaps through the
// headless screen's pick-up.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/io/io_fixture.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tools/battle_kit/passive_rows.h"

namespace {

using namespace battle_io_kit;
namespace camp = tavrin::camp;

// These tests call the battle's interface object for one bag or floor action and check both its
// answer and what the action left behind. Each builds its skill rows, texts and bag entries first,
// then constructs the interface on the shared battle system with either a recording screen or the
// headless one. Results show up in four places: the returned code, the bag and floor objects, the
// lines of the rig's recorder, and the uses handed to the screen. The recorder lists only grow, so
// a test notes their size before the call and reads from there.
constexpr std::int32_t release_0 = 0x10000020;
// The row a thrown herb is expected to show. Where it is not written, the herb falls back to
// 0x10000030, as the thrown-effect tests check.
constexpr std::int32_t herb_effect = 0x10000034;

// Puts a player on cell (2, 2) for the derived suites. The base constructor has already written
// the unit rows and set the first saved int to 10, so the player is created after its data exists.
// Rows a test writes later must leave the unit table alone, because the player holds its record.
class BattleIoActions : public battle_io_test_t {
protected:
    BattleIoActions() { player_ = battle_.player(2, 2); }

    // Kept so that tests can give passive rows to the unit and match its serial in the recorded
    // hook calls.
    std::shared_ptr<battle::unit::player_unit_t> player_;
};

// The bag holds one entry, so index 1 equals the size and is the first one past the end, while -1
// lies below the range. Each entry point that takes an index has to turn both down without
// touching the bag, the screen or the keep flag.
TEST_F(BattleIoActions, AnIndexAtTheEndOrBelowZeroIsRefused) {
    skills({skill_row(release_0), skill_row(herb_effect), skill_row(herb)});
    bag().entries = {entry(herb, 2)};
    battle::io_t io(system(), screen_);
    const tavrin::info::skillinf_t action = skill_row(0x10000050);
    for (const std::int32_t index : {1, -1}) {
        SCOPED_TRACE(index);
        // Starts as true because a successful drop sets it to false; a refused one has to leave it
        // as it was.
        bool keep = true;
        EXPECT_EQ(io.use_bag_item(&action, index, nullptr), camp::result::refused);
        EXPECT_FALSE(io.can_use_item(index, false));
        EXPECT_FALSE(io.can_put_item(index));
        EXPECT_EQ(io.drop_item(index, &keep), camp::result::refused);
        EXPECT_TRUE(keep);
        EXPECT_FALSE(io.is_droppable(index));
    }
    // A refused use must stop before the screen is called, so the recording screen has nothing.
    EXPECT_TRUE(screen_.uses.empty());
    ASSERT_EQ(bag().entries.size(), 1u);
    // Index 0 is the entry.
    EXPECT_TRUE(io.is_droppable(0));
    EXPECT_TRUE(io.can_put_item(0));
}

// Two routes lead to the screen's targeted start: one takes a bag index and finds the skill by the
// item, the other takes a skill row directly. Both hand their number over as the use's value, 7
// for the herb and 600 for the row.
TEST_F(BattleIoActions, TargetedUsesCarryTheirTargetToTheScreen) {
    skills({skill_row(herb)});
    bag().entries = {entry(herb, 2), entry(sword)};
    battle::io_t io(system(), screen_);
    EXPECT_EQ(io.use_item_on_unit(0, 7, nullptr), camp::result::accepted);
    // The sword has no row of its own.
    EXPECT_EQ(io.use_item_on_unit(1, 7, nullptr), camp::result::refused);
    // This row is not in the written table and is passed by pointer. The 55 goes into the int at
    // offset 28, where skill_row otherwise puts 1.
    const tavrin::info::skillinf_t summon = skill_row(0x10000060, 55);
    EXPECT_EQ(io.use_skill_ex(&summon, 600, nullptr), camp::result::accepted);
    // Three calls but two records, as the refused sword never reached the screen. The assertion
    // also guards the indexing below.
    ASSERT_EQ(screen_.uses.size(), 2u);
    EXPECT_TRUE(screen_.uses[0].targeted);
    EXPECT_EQ(screen_.uses[0].skill, herb);
    EXPECT_EQ(screen_.uses[0].bag_index, 0);
    EXPECT_EQ(screen_.uses[0].value, 7);
    EXPECT_TRUE(screen_.uses[1].targeted);
    EXPECT_EQ(screen_.uses[1].skill, 0x10000060);
    EXPECT_EQ(screen_.uses[1].value, 600);
}

// The sword is in the bag but has no skill row, so the count, the usable check and the cost check
// all answer in the negative instead of failing. Index 2 is past the end and is counted as 0 in
// the same way. The herb counts as 1 although its entry holds two pieces.
TEST_F(BattleIoActions, AnEntryWithoutAnItemRowIsNotApplicable) {
    skills({skill_row(herb)});
    bag().entries = {entry(herb, 2), entry(sword)};
    battle::io_t io(system(), screen_);
    // The herb's row can be paid (it costs nothing): usable.
    EXPECT_EQ(io.usable_count(0), 1);
    EXPECT_TRUE(io.is_usable(0));
    EXPECT_EQ(io.usable_count(1), 0);
    EXPECT_EQ(io.usable_count(2), 0);
    EXPECT_TRUE(io.can_afford_item(&bag().entries[0]));
    EXPECT_FALSE(io.can_afford_item(&bag().entries[1]));
}

// A throw from the bag splits one piece off: 5 becomes 4 in the bag and 1 on the player's cell.
// The new floor piece is hidden, and the screen receives the release skill as the governing row
// with the herb's own effect as the shown one.
TEST_F(BattleIoActions, ThrowingOneOfFiveLeavesFourAndThrowsAHiddenOne) {
    skills({skill_row(release_0), skill_row(herb_effect)});
    bag().entries = {entry(herb, 5)};
    battle::io_t io(system(), screen_);
    // Marks the end of the lines written by the setup, so that the later search for hide_actor
    // covers the throw alone.
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    EXPECT_EQ(io.use_reserved_item(0, nullptr, 0), camp::result::accepted);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].stack, 4);
    const auto lying = items_at(2, 2);
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying[0]->item.stack, 1);
    ASSERT_EQ(screen_.uses.size(), 1u);
    EXPECT_EQ(screen_.uses[0].skill, release_0);
    EXPECT_EQ(screen_.uses[0].shown, herb_effect);
    // The recorded serial comes from locking the use's weak reference and would be 0 if the object
    // were gone, so equality also shows that the thrown piece is still alive.
    EXPECT_EQ(screen_.uses[0].floor_item, lying[0]->serial);
    const auto hidden = built_ops("hide_actor", from);
    ASSERT_EQ(hidden.size(), 1u);
    // The bracket and the comma pin the whole first argument: for serial 5 the search is for (5,
    // which a line about serial 15 does not contain.
    EXPECT_NE(hidden[0].find("(" + std::to_string(lying[0]->serial) + ","), std::string::npos);
}

// With a stack of 1 nothing is left after the split, so the entry is erased instead of staying
// with zero pieces. The sword then moves from index 1 to index 0, which means that indices taken
// before a throw may be stale after it.
TEST_F(BattleIoActions, ThrowingTheLastPieceErasesTheEntry) {
    skills({skill_row(release_0), skill_row(herb_effect)});
    bag().entries = {entry(herb, 1), entry(sword)};
    battle::io_t io(system(), screen_);
    EXPECT_EQ(io.use_reserved_item(0, nullptr, 0), camp::result::accepted);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].id, sword);
}

// The throw from the floor starts from an item and not from an index: the interface looks for a
// match under the player, takes one piece off the lying stack and places it as a second object in
// the same cell, 3 becoming 2 and 1.
TEST_F(BattleIoActions, ALyingStackOfThreeGivesOneThrownPieceFromItsCell) {
    skills({skill_row(release_0), skill_row(herb_effect)});
    const auto stack = lay(entry(herb, 3), 2, 2);
    ASSERT_NE(stack, nullptr);
    battle::io_t io(system(), screen_);
    bool keep = true;
    // A copy, because the call lowers the count in the lying stack's own item while the argument
    // is still in use.
    const item_t wanted = stack->item;
    EXPECT_EQ(io.area_query(&wanted, &keep, nullptr, 0), camp::result::accepted);
    EXPECT_FALSE(keep);
    EXPECT_EQ(stack->item.stack, 2);
    const auto lying = items_at(2, 2);
    ASSERT_EQ(lying.size(), 2u);
    // The order in which the cell lists its objects is not relied on; the thrown piece is
    // whichever is not the original stack.
    const auto thrown = lying[0] == stack ? lying[1] : lying[0];
    EXPECT_EQ(thrown->item.stack, 1);
    ASSERT_EQ(screen_.uses.size(), 1u);
    EXPECT_EQ(screen_.uses[0].floor_item, thrown->serial);
}

// Mode 3 is turned down by the bag throw, the floor throw and both previews. Each has a valid item
// to work on, so the mode is what decides, and the stacks of 2 and 3 must keep their counts.
TEST_F(BattleIoActions, ReleaseModeThreeIsRefusedByEveryThrow) {
    skills({skill_row(release_0), skill_row(0x1000002b), skill_row(0x10000029),
            skill_row(0x1000002a), skill_row(herb_effect)});
    bag().entries = {entry(herb, 2)};
    const auto stack = lay(entry(herb, 3), 2, 2);
    battle::io_t io(system(), screen_);
    bool keep = true;
    const item_t wanted = stack->item;
    EXPECT_EQ(io.use_reserved_item(0, nullptr, 3), camp::result::refused);
    EXPECT_EQ(io.area_query(&wanted, &keep, nullptr, 3), camp::result::refused);
    EXPECT_FALSE(io.preview_throw(0, 3));
    EXPECT_FALSE(io.preview_throw2(0, 3));
    EXPECT_TRUE(keep);
    EXPECT_EQ(bag().entries[0].stack, 2);
    EXPECT_EQ(stack->item.stack, 3);
    EXPECT_TRUE(screen_.uses.empty());
    // The four modes that have a release skill.
    for (const std::int32_t mode : {-1, 0, 1, 2}) {
        // The lookup answers with an optional, and -1 is a valid mode as well, so the accepted
        // range runs from -1 to 2.
        EXPECT_TRUE(battle::release_skill_id(mode).has_value()) << mode;
    }
}

// The thrown-effect table alone: no player, so the unit table may change.
class BattleIoThrownEffects : public battle_io_test_t {};

// The flag passed as the second argument asks for the stronger row. For the sword that is
// 0x10000061 if the table has it, otherwise the plain 0x10000031, so a missing strong row must not
// end in a null result.
TEST_F(BattleIoThrownEffects, Passive128ThrowsTheStrongerRowWhereOneExists) {
    skills({skill_row(0x10000030), skill_row(0x10000031), skill_row(0x10000061)});
    const tavrin::info::skillinf_t* strong = battle::thrown_effect_skill(sword, true);
    ASSERT_NE(strong, nullptr);
    EXPECT_EQ(strong->id(), 0x10000061);
    EXPECT_EQ(battle::thrown_effect_skill(sword, false)->id(), 0x10000031);
    // Writes the table again without the strong row. The call also invalidates the loaded skill
    // rows, so the pointer taken above is not used from here on.
    skills({skill_row(0x10000030), skill_row(0x10000031)});
    EXPECT_EQ(battle::thrown_effect_skill(sword, true)->id(), 0x10000031);
    // A kind without a row of its own falls back to 0x10000030.
    EXPECT_EQ(battle::thrown_effect_skill(herb, false)->id(), 0x10000030);
}

// For this type the effect id follows from the item id with bit 6 set. The stone 0x03000003
// becomes 0x03000043 and leads to row 0x10000043; the second stone already ends in 43 and leads to
// the same row. The bit is set and not added, since adding 0x40 to 0x43 would give 0x83.
TEST_F(BattleIoThrownEffects, TypeCode63ThrowsTheItemsOwnRowWithBitSixSet) {
    constexpr std::int32_t stone_with_bit6 = stone | 0x40;
    auto with_bit6 = battle_kit::unit_row(
        {.id = stone_with_bit6, .appearance = 0x21000063, .kind = 10, .flags_68 = 0x81});
    // The fixture's own rows lack the second stone, and both ids need a unit row of the type under
    // test.
    battle_.unit_records(
        {battle_kit::unit_row({.id = 10}),
         battle_kit::unit_row(
             {.id = stone, .appearance = 0x21000063, .kind = 10, .flags_68 = 0x81}),
         with_bit6});
    skills({skill_row(0x10000030), skill_row(0x10000043)});
    EXPECT_EQ(battle::thrown_effect_skill(stone, false)->id(), 0x10000043);
    EXPECT_EQ(battle::thrown_effect_skill(stone_with_bit6, false)->id(), 0x10000043);
}

// Starts with a cursed sword as the single bag entry and with texts whose words the tests look for
// in the log. Tests about other messages clear the cursed flag first, because the curse adds a log
// line and they count lines exactly.
class BattleIoEquip : public BattleIoActions {
protected:
    BattleIoEquip() {
        texts({{2, {{126, "wear <item>"}, {127, "off <item>"}, {131, "curse <unit>"}}}});
        item_t piece = entry(sword);
        piece.flags |= tavrin::data::item_cursed;
        bag().entries = {piece};
    }
    // How many player refreshes the harness recorded since `from`.
    std::ptrdiff_t placement_refreshes(std::size_t from) const {
        // Whole strings are compared, so a call for serial 12 is not counted for serial 1.
        const std::vector<std::string>& calls = battle_.rig.hook_calls;
        return std::count(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(),
                          "player_placed " + std::to_string(player_->serial));
    }
    // Keeps the order in which the lines were built, which matters because the wear line has to
    // come before the curse line.
    std::vector<std::string> logged(std::size_t from) const {
        std::vector<std::string> out;
        for (const std::string& line : built_ops("log", from)) {
            out.push_back(line);
        }
        return out;
    }
};

// Wearing the cursed sword gives two log lines, one effect and one motion, and then the screen's
// per-step routine runs. That routine is told not to end with a motion here, whereas the run
// without a curse, which plays no motion of its own, ends with one.
TEST_F(BattleIoEquip, ACursedPieceOnThePlayerLogsTheCurseAndPlaysItsMotion) {
    battle::io_t io(system(), screen_);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    // The hook calls are a list of their own, separate from the recorder's lines, and need their
    // own starting mark.
    const std::size_t hooks_from = battle_.rig.hook_calls.size();
    // The 10 is the unit that is to wear the piece and comes back as the entry's owner; the 0
    // points at the sword.
    const camp::equip_request_t request{10, 0};
    EXPECT_EQ(io.equip_item(&request, nullptr), camp::result::accepted);
    // The aftermath refreshes the player once, as after a placement.
    EXPECT_EQ(placement_refreshes(hooks_from), 1);
    const auto lines = logged(from);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("wear"), std::string::npos);
    EXPECT_NE(lines[1].find("curse"), std::string::npos);
    const auto effects = built_ops("play_singly", from);
    ASSERT_EQ(effects.size(), 1u);
    // A reverse search that starts at position 0 can match only there, which makes this a prefix
    // test. The comma keeps 34 from matching a longer number such as 340.
    EXPECT_EQ(effects[0].rfind("play_singly(34,", 0), 0u);
    const auto motions = built_ops("play_motion", from);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_NE(motions[0].find(", 11,"), std::string::npos);
    ASSERT_EQ(screen_.routines.size(), 1u);
    EXPECT_EQ(screen_.routines[0], "-1 still");
    EXPECT_EQ(bag().entries[0].owner, 10);
}

// The piece goes in with the cursed flag set and comes out without it: the passive does not merely
// silence the message, the flag is gone from the bag entry. Equipping still succeeds and logs the
// wear line.
TEST_F(BattleIoEquip, Passive107KeepsTheCurseOff) {
    // The row has to be in place before the equip call, which is where the curse is decided.
    passives_.give(*player_, {{.kind = 107}});
    battle::io_t io(system(), screen_);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    const camp::equip_request_t request{10, 0};
    EXPECT_EQ(io.equip_item(&request, nullptr), camp::result::accepted);
    const auto lines = logged(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("wear"), std::string::npos);
    EXPECT_TRUE(built_ops("play_motion", from).empty());
    EXPECT_FALSE(bag().entries[0].is_cursed());
    ASSERT_EQ(screen_.routines.size(), 1u);
    EXPECT_EQ(screen_.routines[0], "-1 motion");
}

// The equip message: the value of the first kind-58 row (else kind 59)
// whose three condition slots hold against what the player wears, logged
// when it is new after the wear.
TEST_F(BattleIoEquip, TheEquipMessageFollowsTheRowsConditions) {
    // Adds the four message texts under the numbers that the rows carry in r1. The curse text is
    // not needed, as the flag is cleared next.
    texts(
        {{2,
          {{126, "wear <item>"}, {140, "armed"}, {141, "bare"}, {142, "steady"}, {143, "never"}}}});
    bag().entries[0].flags &= ~tavrin::data::item_cursed;
    // One run: the passive rows to give the player and the words expected in the log, in order.
    // The number of words is also the exact number of log lines.
    struct message_case_t {
        const char* name;
        std::vector<battle_kit::passive_row_t> rows;
        std::vector<std::string> texts;
    };
    // The sign of the value sets the condition: a positive item id asks for that piece to be worn,
    // a negative one for it not to be. In the first case the key therefore goes from 141 to 140
    // when the sword is put on.
    const std::vector<message_case_t> cases = {
        // Unarmed the second row holds (141); wearing the sword the first
        // (140): a new key, logged.
        {"new key",
         {{.kind = 58, .value = sword, .r1 = 140.0f}, {.kind = 58, .value = -sword, .r1 = 141.0f}},
         {"wear", "armed"}},
        // A row of value 0 never counts; kind 59 answers the same key before
        // and after: nothing more.
        {"same key", {{.kind = 58, .r1 = 0.0f}, {.kind = 59, .r1 = 142.0f}}, {"wear"}},
        // A condition on another slot's item (the herb, never worn) fails
        // before and after: no key.
        {"no key", {{.kind = 58, .p1 = herb, .r1 = 143.0f}}, {"wear"}},
    };
    // The cases share one player and one bag, so each pass has to start from the unarmed state and
    // put the player's passive table back at its end.
    for (const message_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes off the sword worn by the previous pass. Otherwise the key before the wear would
        // already be the armed one and no change would be seen.
        bag().entries[0].owner = 0;
        const tavrin::data::passive_table_ptr table = player_->own_passives();
        ASSERT_NE(table, nullptr);
        // A copy of the contents and not of the pointer, since the rows given below change the
        // table itself.
        const tavrin::data::passive_table_t before = *table;
        battle_kit::passive_rows_t rows;
        for (const battle_kit::passive_row_t& row : c.rows) {
            rows.give(*player_, {row});
        }
        battle::io_t io(system(), screen_);
        const std::size_t from = battle_.rig.kit.recorder.lines.size();
        const camp::equip_request_t request{10, 0};
        EXPECT_EQ(io.equip_item(&request, nullptr), camp::result::accepted);
        const auto lines = logged(from);
        // Guards the indexing of the expected words. A failure here leaves the whole test, so the
        // restoring lines are skipped, but no later case runs either.
        ASSERT_EQ(lines.size(), c.texts.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.texts[i]), std::string::npos) << lines[i];
        }
        *table = before;
        // Restoring the table is not enough on its own: values the unit has cached from the old
        // rows have to go as well, or they could reach into the next case.
        player_->clear_caches();
    }
}

// The worn state is made by writing the owner directly. Removal answers done where equipping
// answers accepted, sets the owner back to 0 and refreshes the player once, just as putting the
// piece on does.
TEST_F(BattleIoEquip, UnequippingLogsTheRemoval) {
    bag().entries[0].flags &= ~tavrin::data::item_cursed;
    bag().entries[0].owner = 10;
    battle::io_t io(system(), screen_);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    const std::size_t hooks_from = battle_.rig.hook_calls.size();
    const camp::equip_request_t request{10, 0};
    EXPECT_EQ(io.unequip_item(&request), camp::result::done);
    EXPECT_EQ(bag().entries[0].owner, 0);
    EXPECT_EQ(placement_refreshes(hooks_from), 1);
    const auto lines = logged(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("off"), std::string::npos);
}

// Lays out the bag as lens at 0, unknown herb at 1 and unknown sword at 2, and gives the dungeon's
// generator a known state so that a test can replay its roll.
class BattleIoAppraisal : public BattleIoActions {
protected:
    BattleIoAppraisal() {
        skills({skill_row(lens)});
        // The 1 makes an unidentified entry, where the fixture's entry helper passes 2 for an
        // identified one.
        item_t unknown_sword(tavrin::info::find_unitinf(sword), 1);
        item_t unknown_herb(tavrin::info::find_unitinf(unknown), 1);
        bag().entries = {entry(lens, 2), unknown_herb, unknown_sword};
        // The record is loaded before the generator is set (a load would
        // replace it).
        battle_.rig.game.dungeon_record.ensure_loaded();
        // The value must not be zero: a xorshift generator maps zero to itself, and a roll would
        // then leave no trace in the state.
        battle_.rig.game.dungeon_record.generator(1) = 0x2545F491u;
    }
};

// With no chance configured the roll for the whole bag fails, yet it is still made, so the
// generator moves on by one step. Code that skips the roll when the chance is zero would change
// the later random sequence.
TEST_F(BattleIoAppraisal, WithoutCell76OnlyTheChosenItemIsIdentifiedAfterOneRoll) {
    battle::io_t io(system(), screen_);
    // A copy of the entry. The interface has to find the matching entry in the bag and identify
    // that one, which is why the checks below read the bag and not this copy.
    const item_t chosen = bag().entries[1];
    EXPECT_EQ(io.use_item(0, nullptr, nullptr, &chosen), camp::result::accepted);
    EXPECT_TRUE(bag().entries[1].is_identified());
    EXPECT_FALSE(bag().entries[2].is_identified());
    // One roll of the dungeon record's generator.
    tavrin::Xorshift::xorshift_t<32> once(0x2545F491u);
    static_cast<void>(tavrin::chance_with(once, 0.0));
    // Comparing the states catches both a roll left out and a second one too many.
    EXPECT_EQ(battle_.rig.game.dungeon_record.generator(1), once.state());
    ASSERT_EQ(screen_.uses.size(), 1u);
    EXPECT_EQ(screen_.uses[0].skill, lens);
    EXPECT_NE(screen_.uses[0].effect, 0x23000009);
    // One log line for the chosen item, none for a roll that failed.
    EXPECT_EQ(screen_.uses[0].suborders, 1u);
}

TEST_F(BattleIoAppraisal, ASuccessfulRollIdentifiesTheWholeBag) {
    // A chance of 1.0 lets the roll succeed whatever the generator holds. It is set before the
    // lens is used, as the roll happens within that call.
    battle_.config({{76, 1.0}});
    battle::io_t io(system(), screen_);
    const item_t chosen = bag().entries[1];
    EXPECT_EQ(io.use_item(0, nullptr, nullptr, &chosen), camp::result::accepted);
    EXPECT_TRUE(bag().entries[1].is_identified());
    EXPECT_TRUE(bag().entries[2].is_identified());
    ASSERT_EQ(screen_.uses.size(), 1u);
    // The lens row was written with zero at this offset, so the effect id does not come from the
    // test's own data; it marks the roll that succeeded.
    EXPECT_EQ(screen_.uses[0].effect, 0x23000009);
    // The chosen item, the sword and the line of the whole bag.
    EXPECT_EQ(screen_.uses[0].suborders, 3u);
}

// Uses the real screen class without a display, so pick-ups and trap flows actually run instead of
// being merely noted. The script's trace is connected before the screen is made from it, and
// collects the lines that the trap test reads.
class BattleIoFloor : public BattleIoActions {
protected:
    BattleIoFloor() {
        script_.trace = [this](const std::string& line) { trace_.push_back(line); };
        screen_ptr_ = headless();
    }

    std::vector<std::string> trace_;
    std::shared_ptr<battle::main_t> screen_ptr_;
};

// The bag is at its limit of one entry, so picking up first would find no room. The exchange still
// works because the sword leaves as the herb comes in: the bag count stays at 1 and the sword ends
// up on the herb's cell.
TEST_F(BattleIoFloor, ASwapWithAFullBagSucceeds) {
    bag().entries = {entry(sword)};
    bag().limit = 1;
    const auto lying = lay(entry(herb, 1), 2, 2);
    battle::io_t io(system(), *screen_ptr_);
    bool keep = true;
    const item_t wanted = lying->item;
    EXPECT_EQ(io.discard_item(&wanted, &keep, 0), camp::result::swapped);
    EXPECT_FALSE(keep);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].id, herb);
    const auto now = items_at(2, 2);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->item.id, sword);
}

// The herb lies on (3, 3) while the player stands on (2, 2). The refusal has to come before the
// bag entry is taken out, or the sword would be lost.
TEST_F(BattleIoFloor, AFailingSwapChangesNothing) {
    bag().entries = {entry(sword)};
    const auto lying = lay(entry(herb, 1), 3, 3);
    battle::io_t io(system(), *screen_ptr_);
    bool keep = true;
    const item_t wanted = lying->item;
    // Nothing of that kind lies under the player.
    EXPECT_EQ(io.discard_item(&wanted, &keep, 0), camp::result::refused);
    EXPECT_TRUE(keep);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].id, sword);
    EXPECT_EQ(items_at(3, 3).size(), 1u);
    // An entry without an info record is refused before anything changes.
    bag().entries.push_back(item_t{});
    EXPECT_EQ(io.discard_item(&wanted, &keep, 1), camp::result::refused);
    EXPECT_EQ(bag().entries.size(), 2u);
}

// The query only says whether the item would fit; the second call moves it, with both pieces in
// one entry. Repeating the call with the same item is refused, because the cell is empty by then.
TEST_F(BattleIoFloor, PickingUpPutsTheItemIntoTheBag) {
    const auto lying = lay(entry(herb, 2), 2, 2);
    battle::io_t io(system(), *screen_ptr_);
    // The copy stays valid after the floor object has been removed, so it can be passed again at
    // the end.
    const item_t wanted = lying->item;
    EXPECT_TRUE(io.can_store_floor_item(&wanted));
    bool keep = true;
    EXPECT_EQ(io.item_action_test(&wanted, &keep), camp::result::done);
    EXPECT_FALSE(keep);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].stack, 2);
    EXPECT_TRUE(items_at(2, 2).empty());
    EXPECT_EQ(io.item_action_test(&wanted, &keep), camp::result::refused);
}

// The menu finds the trap by its record and can start it, but a flow that ends without an act is
// reported as refused. The trace shows that the flow did run and was not turned down earlier.
TEST_F(BattleIoFloor, TheTrapUnderThePlayerIsFoundButItsFlowIsNoAct) {
    const tavrin::info::unitinf_t* trap = tavrin::info::find_unitinf(pit);
    // A placement that fails gives a null object; the test would then go on without a trap under
    // the player.
    ASSERT_NE(system().add_floor_object(trap, {2, 2}, 0, 0, nullptr, false).object, nullptr);
    battle::io_t io(system(), *screen_ptr_);
    EXPECT_TRUE(io.item_target(trap));
    EXPECT_EQ(io.support_effect(trap), camp::result::refused);
    ASSERT_FALSE(trace_.empty());
    EXPECT_EQ(trace_.back().rfind("menu trap ", 0), 0u);
    EXPECT_NE(trace_.back().find(": no act"), std::string::npos);
    // Another record is not under the player.
    EXPECT_FALSE(io.item_target(tavrin::info::find_unitinf(10)));
}

// All three pieces go down as one object, with one log line and one sound for the entry and not
// one per piece.
TEST_F(BattleIoFloor, ADropPutsTheWholeEntryNearThePlayer) {
    texts({{2, {{8, "drop <item>"}}}});
    bag().entries = {entry(herb, 3)};
    battle::io_t io(system(), *screen_ptr_);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    bool keep = true;
    EXPECT_EQ(io.drop_item(0, &keep), camp::result::done);
    EXPECT_FALSE(keep);
    EXPECT_TRUE(bag().entries.empty());
    // The landing cell is not fixed to the player's own, so a wide area is searched; finding
    // exactly one object also rules out a split stack.
    const auto objects = system().lowers->objects_in_rect({0, 0, 64, 64});
    ASSERT_EQ(objects.size(), 1u);
    const auto dropped = std::dynamic_pointer_cast<battle::unit::litem_t>(objects[0]);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->item.stack, 3);
    EXPECT_EQ(built_ops("log", from).size(), 1u);
    const auto sounds = built_ops("se", from);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("sb050"), std::string::npos);
}

}  // namespace
