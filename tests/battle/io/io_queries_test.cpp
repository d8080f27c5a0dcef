// The battle's game-data interface answering the menus' questions: the
// gauges and lists without a player, the save switch, the deviltry text,
// the party bonus cache, what lies under the player and the captions.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "battle/io/io_fixture.h"
#include "battle/state/data/globals.h"
#include "gamedata/io/camp_io.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"

namespace {

using namespace battle_io_kit;
namespace camp = tavrin::camp;

// These tests ask the battle's interface the questions that menus ask and compare the answers with
// values written directly into the saved game, the system or the data tables. No player exists
// unless a test creates one, which is what separates the stored gauges from the live ones. Several
// tests change a value between two calls on the same interface object, so those answers have to be
// read anew each time. The party bonus list is the exception: it is kept on the system together
// with the level it was built for.
class BattleIoQueries : public battle_io_test_t {};

// Without a player the current value is 0 and the stored one takes the place of the maximum, so
// 37.5 HP reads as 0 of 37.5. Lists are empty and a skill is refused before the screen hears of
// it.
TEST_F(BattleIoQueries, WithoutAPlayerTheGaugesShowTheStoredValues) {
    auto& game = battle_.rig.game;
    game.status_record.hp = 37.5;
    // Stored MP of 12 against a maximum of 9, kept in the int at index 14, gives 9.
    game.status_record.mp = 12;
    game.ints[14] = 9;
    battle::io_t io(system(), screen_);
    EXPECT_FALSE(io.has_player());
    EXPECT_EQ(io.player_hp(), (camp::value_pair_t<double>{0.0, 37.5}));
    // MP above the maximum comes back as the maximum.
    EXPECT_EQ(io.player_mp(), (camp::value_pair_t<std::int32_t>{0, 9}));
    EXPECT_EQ(io.player_hunger().current, 0);
    EXPECT_EQ(io.player_hunger().maximum, game.status_record.hunger());
    // A negative stored value is raised to 0, so the maximum is never below the current value of
    // 0.
    game.status_record.hp = -3.0;
    EXPECT_EQ(io.player_hp(), (camp::value_pair_t<double>{0.0, 0.0}));
    EXPECT_TRUE(io.skill_list().empty());
    EXPECT_TRUE(io.deviltry_list().empty());
    const tavrin::info::skillinf_t row = skill_row(0x10000001);
    EXPECT_FALSE(io.can_use_skill(&row));
    EXPECT_EQ(io.use_skill(&row, nullptr), camp::result::refused);
    EXPECT_TRUE(screen_.uses.empty());
}

// With a player the stored MP becomes the current value, held between 0 and the maximum of 20: -4
// reads as 0 and 7 stays 7. The maximum for HP comes from the unit and not from the saved record.
TEST_F(BattleIoQueries, TheGaugesOfAPlayerAreClampedToItsMaximum) {
    auto player = battle_.player(2, 2);
    auto& game = battle_.rig.game;
    game.ints[14] = 20;
    game.status_record.mp = -4;
    battle::io_t io(system(), screen_);
    EXPECT_EQ(io.player_mp(), (camp::value_pair_t<std::int32_t>{0, 20}));
    // Written after the interface was built, so the second answer shows that the gauge is not
    // remembered.
    game.status_record.mp = 7;
    EXPECT_EQ(io.player_mp(), (camp::value_pair_t<std::int32_t>{7, 20}));
    const camp::value_pair_t<double> hp = io.player_hp();
    EXPECT_EQ(hp.maximum, player->max_hp());
    EXPECT_LE(hp.current, hp.maximum);
}

// The override wins over the disabled flag but does not clear it: with both set the menus are
// open, and they are open again once both are off.
TEST_F(BattleIoQueries, SavingIsAllowedWhileTheDebugOverrideIsSet) {
    battle::io_t io(system(), screen_);
    system().save_disabled = true;
    EXPECT_FALSE(io.menus_unlocked());
    system().globals->kept.debug_save_override = true;
    EXPECT_TRUE(io.menus_unlocked());
    system().globals->kept.debug_save_override = false;
    system().save_disabled = false;
    EXPECT_TRUE(io.menus_unlocked());
}

TEST_F(BattleIoQueries, TheBattleAnswersForTheDungeonAndTheCampDoesNot) {
    battle::io_t io(system(), screen_);
    camp::camp_io_t camp_side;
    EXPECT_TRUE(io.in_dungeon());
    EXPECT_FALSE(camp_side.in_dungeon());
    EXPECT_EQ(camp_side.interface_value(), nullptr);
    // Compared as plain addresses; the battle hands out the system's own view where the camp side
    // answers null.
    EXPECT_EQ(io.interface(), static_cast<void*>(system().interface_view));
    EXPECT_TRUE(io.menu_available());
}

// Three ids cover the outcomes: a row whose value is zero and an id with no row both give empty
// text, while the row with 15 gives a text even though its format is absent.
TEST_F(BattleIoQueries, ADeviltryRowWithoutAValueHasNoText) {
    tavrin::info::deviltryinf_t without{};
    without.set_i32_at(0, 0x10000100);
    tavrin::info::deviltryinf_t with{};
    with.set_i32_at(0, 0x10000101);
    with.set_u16_at(8, 15);
    gamedata_test::write_table(battle_.tree, "btDeviltry", std::vector{without, with});
    // Drops the rows loaded so far, so that the lookup below reads the table just written.
    tavrin::info::tables().deviltry.invalidate();
    battle::io_t io(system(), screen_);
    EXPECT_TRUE(io.dungeon_description_text(0x10000100).empty());
    EXPECT_TRUE(io.dungeon_description_text(0x10000102).empty());
    // Without the format text the number has nowhere to go: the two
    // spaces alone.
    EXPECT_EQ(std::u16string(io.dungeon_description_text(0x10000101).view()), u"  ");
}

// The level is the cache's only key: 4 builds the list, asking again at 4 returns it unchanged,
// and 5 builds it anew.
TEST_F(BattleIoQueries, ThePartyBonusListIsKeptWhileTheLevelStays) {
    battle::io_t io(system(), screen_);
    battle_.rig.game.best_level = 4;
    // Called for its side effect of filling the cache; the list itself is not needed.
    static_cast<void>(io.party_bonus_list());
    EXPECT_EQ(system().party_bonus_level, 4);
    // A party change at the same level leaves the cached list alone.
    tavrin::info::skill_entry_t marker{};
    marker.value = 77;
    // Put straight into the cached list. Getting it back shows that nothing was rebuilt, and its
    // absence at level 5 shows that the list was.
    system().party_bonus_list.push_back(marker);
    const auto kept = io.party_bonus_list();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].value, 77);
    battle_.rig.game.best_level = 5;
    EXPECT_TRUE(io.party_bonus_list().empty());
    EXPECT_EQ(system().party_bonus_level, 5);
}

// Unit 10 is the player, so both questions see the row given to the live unit, even though the
// interface was built before it. Any id that is not the player's takes the other path, through the
// saved data.
TEST_F(BattleIoQueries, Passive107OfAnotherUnitComesFromTheSavedData) {
    auto player = battle_.player(2, 2);
    battle::io_t io(system(), screen_);
    EXPECT_FALSE(io.player_has_passive107());
    EXPECT_FALSE(io.unit_has_passive107(10));
    passives_.give(*player, {{.kind = 107}});
    EXPECT_TRUE(io.player_has_passive107());
    EXPECT_TRUE(io.unit_has_passive107(10));
    // Another id: a table built from the saved data, which grants nothing.
    EXPECT_FALSE(io.unit_has_passive107(20));
}

TEST_F(BattleIoQueries, ObjectsUnderThePlayerAreItemCopiesAndUnhiddenTraps) {
    // The unit table is replaced before the player is created, because units hold on to their
    // records.
    battle_.unit_records({battle_kit::unit_row({.id = 10}),
                          battle_kit::unit_row({.id = herb, .kind = 6, .flags_68 = 0x81}),
                          battle_kit::unit_row({.id = 0x01000001, .kind = 3}),
                          battle_kit::unit_row({.id = 0x01000002, .kind = 4}),
                          battle_kit::unit_row({.id = 0x01000003, .kind = 5, .flags_71 = 0x08})});
    auto player = battle_.player(2, 2);
    ASSERT_NE(lay(entry(herb, 2), 2, 2), nullptr);
    // The traps share the player's cell with the herb. The order of placing them is the order in
    // which their records are expected back.
    for (const std::int32_t id : {0x01000001, 0x01000002, 0x01000003}) {
        ASSERT_NE(
            system()
                .add_floor_object(tavrin::info::find_unitinf(id), {2, 2}, 0, 0, nullptr, false)
                .object,
            nullptr);
    }
    battle::io_t io(system(), screen_);
    const camp::floor_objects_t objects = io.objects_at_player();
    // Floor items and trap records come back in separate lists, so the herb does not count among
    // the records.
    ASSERT_EQ(objects.items.size(), 1u);
    EXPECT_EQ(objects.items[0].id, herb);
    EXPECT_EQ(objects.items[0].stack, 2);
    // The traps of kinds 3 and 4; the passed-over kind 5 is skipped.
    ASSERT_EQ(objects.records.size(), 2u);
    EXPECT_EQ(objects.records[0]->id(), 0x01000001);
    EXPECT_EQ(objects.records[1]->id(), 0x01000002);
    // A hidden trap is not shown.
    for (const auto& object : system().lowers->objects_in_rect({2, 2, 3, 3})) {
        if (auto trap = std::dynamic_pointer_cast<battle::unit::ltrap_t>(object)) {
            // Hides the kind 4 trap alone, leaving one record of the former two.
            trap->hidden = trap->record->id() == 0x01000002;
        }
    }
    const camp::floor_objects_t again = io.objects_at_player();
    ASSERT_EQ(again.records.size(), 1u);
    EXPECT_EQ(again.records[0]->id(), 0x01000001);
}

// Entries live as long as their owners, and each push first settles what is already there. The
// set_caption lines are counted from one mark, so the totals 2, 2 and 3 show which pushes reached
// the facade.
TEST_F(BattleIoQueries, CaptionsFollowTheirOwners) {
    battle::io_t io(system(), screen_);
    // The number is of no interest; the pointer serves as a lifetime that the caption is tied to.
    auto owner = std::make_shared<int>(1);
    const std::size_t from = battle_.rig.kit.recorder.lines.size();
    // A null owner without reset: nothing happens.
    io.push_caption(basic_text(u"first"), {}, false);
    EXPECT_TRUE(io.captions().empty());
    EXPECT_TRUE(built_ops("set_caption", from).empty());
    io.push_caption(basic_text(u"first"), owner, false);
    io.push_caption(basic_text(u"second"), owner, false);
    EXPECT_EQ(io.captions().size(), 2u);
    EXPECT_EQ(built_ops("set_caption", from).size(), 2u);
    // Reset with a null owner: only the stack empties.
    io.push_caption(basic_text(u"third"), {}, true);
    EXPECT_TRUE(io.captions().empty());
    EXPECT_EQ(built_ops("set_caption", from).size(), 2u);
    // Reset, no text, a live owner: one entry without text, the floor name
    // alone.
    io.push_caption({}, owner, true);
    ASSERT_EQ(io.captions().size(), 1u);
    EXPECT_TRUE(io.captions()[0].text.empty());
    EXPECT_EQ(built_ops("set_caption", from).size(), 3u);
    // An expired owner's entry leaves at the next push.
    auto other = std::make_shared<int>(2);
    io.push_caption(basic_text(u"fourth"), other, false);
    // Lets go of the last reference, yet the entry stays on the stack until the next push looks at
    // it.
    other.reset();
    io.push_caption(basic_text(u"fifth"), owner, false);
    // Before the last push the stack holds the entry without text and the fourth; the fourth
    // leaves, the fifth arrives, and the count is 2 again with the fifth at index 1.
    ASSERT_EQ(io.captions().size(), 2u);
    EXPECT_EQ(std::u16string(io.captions()[1].text.view()), u"fifth");
}

}  // namespace
