// The act's support functions for defeats, on the kit's two-room floor:
// registration, causes, facings and count rolls.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// SetUp writes a unit row for each of these ids. The weapon and the herb differ in kind, 7 and 10.
constexpr std::int32_t support_enemy_id = 500;
constexpr std::int32_t support_weapon_id = 0x02000020;
constexpr std::int32_t support_herb_id = 0x02000021;

// Holds what a defeat inside an act needs: the act that collects suborders and serials, the use
// that caused it, and the context that gathers the fallen units. Tests call the support functions
// directly on these and read back the act, the context and the system.
class DefeatSupport : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10, .bases = {50, 5, 5, 5}},
                       {.id = support_enemy_id, .bases = {20, 1, 1, 1}, .experience = 9.0f},
                       {.id = support_weapon_id, .kind = 7},
                       {.id = support_herb_id, .kind = 10}});
        // The enemy's kind-102 rows: one of 0.0, one certain. Written before
        // any unit is made (a table reload frees the records units point at).
        battle_.passives(
            {battle_kit::passive_row({.carrier = support_enemy_id, .kind = 102}),
             battle_kit::passive_row(
                 {.carrier = support_enemy_id, .word_1 = 1, .kind = 102, .r1 = 1.0f})});
        battle_.config({});
        battle_.rig.game.ints.resize(23, 0);
        difficulty_ = info::default_difficultyinf();
        system().difficulty = &difficulty_;
        player_ = battle_.player(2, 2);
        // The id goes in before the act and the use context are built from the skill.
        skill_.set_i32_at(0, 0x22000100);
        act_ = std::make_unique<act::action_t>(*player_, skill_, act::action_t::creation_t{});
        use_ = std::make_unique<logic::use_context_t>(skill_, 0, std::weak_ptr<unit::object_t>{},
                                                      false);
        // The context is the only way register_defeat gets to the system, so it has to be linked
        // before any test calls it.
        context_.system = &system();
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }

    battle_kit::floor_battle_t battle_;
    info::difficultyinf_t difficulty_;
    // Declared ahead of the act and the use context made from it, so it is destroyed after them.
    // Its flag bytes start at zero; a test sets the ones it needs.
    info::skillinf_t skill_{};
    std::shared_ptr<unit::player_unit_t> player_;
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::defeat_context_t context_;
};

// Two records are kept with different rules: fallen gets an entry for every fall, while
// defeated_serials gets one per unit. The second decides whether a fall is reported.
TEST_F(DefeatSupport, AUnitHitTwiceInOneActIsReportedOnceAndLeavesTheMapAtItsFirstFall) {
    auto foe = battle_.enemy(3, 2, support_enemy_id, 1);
    // The test's own pointer keeps the unit alive after it leaves the system's map, which the
    // second call relies on.
    const std::uint32_t serial = foe->serial;
    logic::defeat_cause_info_t cause;
    cause.killer = player_.get();
    logic::register_defeat(context_, *act_, cause, *foe, 3, 2);
    EXPECT_EQ(system().units.count(serial), 0u);
    EXPECT_EQ(context_.fallen.size(), 1u);
    EXPECT_EQ(game().kill_changes, 1);
    // Taken after the first fall, so the later comparison shows that the second fall queued
    // nothing.
    const std::size_t suborders = act_->suborders.size();
    logic::register_defeat(context_, *act_, cause, *foe, 3, 2);
    EXPECT_EQ(context_.fallen.size(), 2u);
    EXPECT_EQ(act_->defeated_serials.size(), 1u);
    // The second fall reports nothing: no kill entry, no new suborders.
    EXPECT_EQ(game().kill_changes, 1);
    EXPECT_EQ(act_->suborders.size(), suborders);
}

TEST_F(DefeatSupport, AHostileUnitLeavesTheRegisterAndACompanionSetsTheFlag) {
    auto boss = battle_.enemy(3, 2, support_enemy_id, 0x02);
    // The register is keyed by serial, converted to a signed value.
    system().hostile_register.insert(static_cast<std::int32_t>(boss->serial));
    logic::register_defeat(context_, *act_, {}, *boss, 3, 2);
    EXPECT_TRUE(system().hostile_register.empty());
    // An enemy's fall must not raise the flag.
    EXPECT_FALSE(context_.companion_fell);
}

TEST_F(DefeatSupport, KillerZeroRegistersNothing) {
    auto foe = battle_.enemy(3, 2, support_enemy_id, 1);
    // Both flags are true, yet killer 0 still returns false and leaves the unit on the map. It is
    // the same case that gives cause -1 in the table below.
    EXPECT_FALSE(logic::defeat_by_cause(context_, *act_, 0, *foe, *use_, true, true, 3, 2));
    EXPECT_TRUE(context_.fallen.empty());
    EXPECT_EQ(system().units.count(foe->serial), 1u);
}

// Needs no floor, because the cause depends on four inputs alone: the killer's serial, the skill,
// and the two flags.
TEST(DefeatCause, TheCauseFollowsTheKillerAndTheFlags) {
    info::skillinf_t plain{};
    info::skillinf_t own{};
    // The id is what marks this skill; in all else it equals the plain one.
    own.set_i32_at(0, logic::own_rule_skill_id);
    const logic::use_context_t use(plain, 0, std::weak_ptr<unit::object_t>{}, false);
    const logic::use_context_t own_use(own, 0, std::weak_ptr<unit::object_t>{}, false);
    const struct {
        std::uint32_t killer;
        bool own_skill, flag_a, flag_b;
        std::int32_t cause;
    } cases[] = {
        {0, false, true, true, -1},           {0x80000000u, false, true, true, 6},
        {0x20000001u, false, true, true, 5},  {0x20000001u, true, false, false, 5},
        {0x20000001u, false, true, false, 2}, {0x20000001u, false, false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logic::defeat_cause_of(c.killer, c.own_skill ? own_use : use, c.flag_a, c.flag_b),
                  c.cause)
            << std::hex << c.killer << " " << c.own_skill << c.flag_a << c.flag_b;
    }
}

// Two units on one cell have no direction between them, so the result is the own facing turned by
// half of the eight directions: 1 + 4 = 5. A unit compared with itself gives -1.
TEST_F(DefeatSupport, FacingTowardAUnitOnTheSameCellTurnsTheOwnFacingAround) {
    auto a = battle_.enemy(3, 2, support_enemy_id, 1);
    auto b = battle_.enemy(3, 2, support_enemy_id, 1);
    a->dir = 1;
    EXPECT_EQ(logic::facing_toward(*a, *b), 5);
    EXPECT_EQ(logic::facing_toward(*a, *a), -1);
    // 9 lies outside the eight facings 0 to 7, so there is nothing to turn around and the answer
    // is -1.
    a->dir = 9;
    EXPECT_EQ(logic::facing_toward(*a, *b), -1);
    // (3, 2) to (2, 2): west is direction 6.
    a->dir = 0;
    // On different cells the positions decide, and the unit's own facing of 0 plays no part.
    EXPECT_EQ(logic::facing_toward(*a, *player_), 6);
}

TEST_F(DefeatSupport, CountRollsTakeOneStepOfTheirStream) {
    battle_.config({{228, 1.0}, {231, 0.5}});
    // A reference, so it shows the live state of the stream after every roll.
    std::uint32_t& word = game().dungeon_record.generator(25);
    word = 12345u;
    // Works out the expected next state on a separate generator, leaving the game's stream alone.
    // Comparing with it proves exactly one draw, not merely that the word changed.
    const auto one_step = [](std::uint32_t state) {
        tavrin::Xorshift::xorshift_t<32> g(state);
        g.step();
        return g.state();
    };
    // Only cell 231 is set: the pick is 3, capped at n.
    EXPECT_EQ(logic::roll_count(system(), 5), 3);
    EXPECT_EQ(word, one_step(12345u));
    const std::uint32_t before = word;
    EXPECT_EQ(logic::roll_count(system(), 2), 2);
    EXPECT_EQ(word, one_step(before));
    EXPECT_EQ(logic::roll_count(system(), 1), 1);
    const std::uint32_t still = word;
    // With nothing to count the function returns before drawing, so the stream stays where it was.
    EXPECT_EQ(logic::roll_count(system(), 0), 0);
    EXPECT_EQ(word, still);
    // No chance: 0, and the stream still moves once.
    battle_.config({{228, 0.0}, {231, 0.5}});
    // The chance is drawn before it fails, so a result of 0 with n above 0 still costs one step,
    // unlike n = 0.
    EXPECT_EQ(logic::roll_count(system(), 5), 0);
    EXPECT_EQ(word, one_step(still));
    // Chance without weights: 1.
    battle_.config({{228, 1.0}});
    EXPECT_EQ(logic::roll_count(system(), 5), 1);
}

// Both group questions ask whether at least one id in the list fits. An empty list therefore has
// nothing missing.
TEST_F(DefeatSupport, CellsAndGroupsAnswerForTheirUnit) {
    auto foe = battle_.enemy(3, 2, support_enemy_id, 1);
    EXPECT_FALSE(logic::some_group_present({0x24000001}, *foe));
    EXPECT_TRUE(logic::some_group_missing({0x24000001}, *foe));
    EXPECT_FALSE(logic::some_group_missing({}, *foe));
    info::skillinf_t flagged{};
    flagged.set_u8_at(84, 0x20);
    // Not free for command: no cells.
    EXPECT_TRUE(logic::collect_cells(system(), flagged, *foe).empty());
    EXPECT_TRUE(logic::collect_cells(system(), skill_, *foe).empty());
    EXPECT_TRUE(logic::collect_passive_rows(*foe, 2, 1).empty());
}

TEST_F(DefeatSupport, AFollowUpReactionCarriesKey265) {
    std::deque<std::unique_ptr<tavrin::battle::reaction_t>> queue;
    // The queue takes ownership of the reaction. The 20 and the 3 end up as partner id and use
    // flags, while the key is set by the function.
    logic::queue_followup_reaction(player_, queue, 20, 3);
    // Has to stop the test on failure, since front on an empty queue is undefined.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front()->announce_key, 265);
    EXPECT_EQ(queue.front()->partner_id, 20);
    EXPECT_EQ(queue.front()->use_flags, 3u);
}

TEST_F(DefeatSupport, ABagEntryOfTheUseIsConsumedOnce) {
    tavrin::data::item_list_t& bag = game().bag_list;
    bag.entries.push_back(tavrin::data::item_t(info::find_unitinf(support_herb_id), 0));
    // Points into the bag's vector, so it holds only until the entries change. That is why the
    // pointer is taken again after the later push_back.
    const tavrin::data::item_t* entry = &bag.entries[0];
    EXPECT_TRUE(logic::consume_bag_item(system(), *act_, entry));
    // The entry is gone from the bag, so the caller's pointer is cleared too and cannot be used by
    // mistake or consumed twice.
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(act_->used_item_ids, std::vector<std::int32_t>{support_herb_id});
    EXPECT_TRUE(bag.entries.empty());
    // An entry outside the bag, or none, is not consumed.
    const tavrin::data::item_t outside(info::find_unitinf(support_herb_id), 0);
    const tavrin::data::item_t* other = &outside;
    // The item has the same herb id as the one just used. It is refused because it is not an
    // element of the bag, and the caller's pointer stays as it was.
    EXPECT_FALSE(logic::consume_bag_item(system(), *act_, other));
    EXPECT_EQ(other, &outside);
    // A cursed unique item held by a unit stays.
    bag.entries.push_back(tavrin::data::item_t(info::find_unitinf(support_weapon_id), 0));
    // The flags and the owner together make the entry one that must stay; 10 is the player's
    // record id.
    bag.entries[0].flags |= 0x21;
    bag.entries[0].owner = 10;
    const tavrin::data::item_t* held = &bag.entries[0];
    EXPECT_FALSE(logic::consume_bag_item(system(), *act_, held));
    EXPECT_EQ(bag.entries.size(), 1u);
}

TEST_F(DefeatSupport, AWeaponIsErodedByATargetsCertainRow) {
    tavrin::data::item_t weapon(info::find_unitinf(support_weapon_id), 0);
    // Set before the push, because the bag stores a copy.
    weapon.owner = 10;
    game().bag_list.entries.push_back(weapon);
    auto foe = battle_.enemy(3, 2, support_enemy_id, 1);
    logic::target_t target(foe);
    const std::vector<logic::target_t*> marked{&target};
    // Set before the use context below is built, so that context is made from a skill that can
    // erode.
    skill_.set_u8_at(83, 0x02);
    const logic::use_context_t use(skill_, 0, std::weak_ptr<unit::object_t>{}, false);
    // A copy this time, not a reference, so that it can be compared with the stream after the
    // call.
    const std::uint32_t word = game().dungeon_record.generator(25);
    // The target carries two rows of kind 102, one of 0.0 and one of 1.0. The row of 0.0 must not
    // end the search, as the other one alone is enough.
    EXPECT_TRUE(logic::weapon_eroded(system(), use, *player_, marked));
    // A value of 1.0 decides without a draw.
    EXPECT_EQ(game().dungeon_record.generator(25), word);
    // A skill without byte 83 bit 1 erodes nothing.
    info::skillinf_t plain{};
    const logic::use_context_t plain_use(plain, 0, std::weak_ptr<unit::object_t>{}, false);
    EXPECT_FALSE(logic::weapon_eroded(system(), plain_use, *player_, marked));
    // A user that is not the player erodes nothing.
    EXPECT_FALSE(logic::weapon_eroded(system(), use, *foe, marked));
}

}  // namespace
