// Hit reactions: splits into one and several units, summons around an
// anchor, the counting boss and the defeat sweep in both forms, with golden
// dumps worked out from the rules' numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/phase/hit_reactions.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_per_target_reactions {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;
using strings = std::vector<std::string>;

// Records: 10 the player; 500 the struck slime; 510 a 1 x 1 split record
// (base HP 20); 511 the same with bit 0x40 of byte 69; 520 a 2 x 2 slime;
// 530 a 3 x 3 slime; 531 a 5 x 5 one that fits nowhere on the floor; 540 a counting boss record;
// 541 a boss record that does not count (bit 2 of byte 75); 600 a floor object of kind 4.
constexpr std::int32_t slime = 500;
constexpr std::int32_t jelly = 510;
constexpr std::int32_t one_hit = 511;
constexpr std::int32_t big_slime = 520;
constexpr std::int32_t giant = 530;
constexpr std::int32_t colossus = 531;
constexpr std::int32_t boss = 540;
constexpr std::int32_t idle_boss = 541;
constexpr std::int32_t trap = 600;
constexpr std::int32_t herb = 0x03000010;

class HitReactions : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10, .bases = {50, 5, 5, 5}},
                       {.id = slime, .bases = {30, 1, 1, 1}},
                       {.id = jelly, .bases = {20, 1, 1, 1}},
                       {.id = one_hit, .bases = {20, 1, 1, 1}, .flags_69 = 0x40},
                       {.id = big_slime, .size = 2, .bases = {40, 1, 1, 1}},
                       {.id = giant, .size = 3, .bases = {60, 1, 1, 1}},
                       {.id = colossus, .size = 5, .bases = {90, 1, 1, 1}},
                       {.id = boss, .bases = {90, 1, 1, 1}},
                       {.id = idle_boss, .bases = {90, 1, 1, 1}, .flags_75 = 0x04},
                       {.id = trap, .kind = 4},
                       {.id = herb, .kind = 6}});
        battle_kit::floor_data_t(battle_.tree)
            .texts({{1, {{10, "Hero"}, {slime, "Slime"}, {jelly, "Jelly"}, {big_slime, "Blob"}}},
                    {2,
                     {{170, "<unit> split off"},
                      {163, "<unit> split apart"},
                      {113, "<unit> called for help"}}}});
        player_ = battle_.player(10, 2);
        skill_.set_i32_at(0, 0x22000100);
    }

    std::unique_ptr<act::action_t> start_act() {
        return std::make_unique<act::action_t>(*player_, skill_, act::action_t::creation_t{});
    }
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> target_at(std::int32_t x, std::int32_t y,
                                                                  std::int32_t id, double hp) {
        auto made = battle_.enemy(x, y, id);
        made->change().hp = hp;
        return made;
    }
    // The act's suborder lines.
    static strings suborders(const act::action_t& act) {
        strings out;
        for (const std::string& line : battle_kit::dump_act(act).lines) {
            if (line.rfind("  ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player_;
    info::skillinf_t skill_{};
};

TEST_F(HitReactions, SplitIntoUnitsHalvesTheHpRoundedUpAndNeverBelowOne) {
    struct case_t {
        double hp;
        double each;
    };
    // max(1, floor((max(1, h) + 1) x 0.5)).
    for (const case_t& c : {case_t{5.0, 3.0}, case_t{0.4, 1.0}, case_t{10.0, 5.0}}) {
        auto target = target_at(2, 2, slime, c.hp);
        auto action = start_act();
        action->subjects.emplace_back(*target);
        const info::unitinf_t* records[] = {info::find_unitinf(jelly), info::find_unitinf(jelly)};
        ASSERT_EQ(logic::split_into_units(*action, 0, *target, records), 2u) << c.hp;
        ASSERT_EQ(action->subjects.size(), 3u);
        for (std::size_t i = 1; i < 3; ++i) {
            auto made = battle_.system().units.at(action->subjects[i].id);
            EXPECT_EQ(made->raw_hp(), c.each) << c.hp;
        }
        // The target's footprint is back where it was.
        EXPECT_EQ(target->footprint, (tavrin::h_rect_t<std::int32_t>{2, 2, 3, 3}));
        for (std::size_t i = 0; i < 3; ++i) {
            battle_.system().units.erase(action->subjects[i].id);
        }
        battle_.system().spawned.clear();
    }
}

TEST_F(HitReactions, ASplitUnitIsCappedAtItsMaximumOnlyWhenItIsNotAbove) {
    struct case_t {
        std::int32_t record;
        double hp;
        double expected;
    };
    const case_t cases[] = {
        {jelly, 50.0, 20.0},  // the maximum 20 is not above 50: capped
        {jelly, 5.0, 5.0},    // 20 is above 5: as it is
        {jelly, 0.3, 1.0},    // at least 1.0
    };
    for (const case_t& c : cases) {
        auto target = target_at(2, 2, slime, c.hp);
        auto action = start_act();
        action->subjects.emplace_back(*target);
        ASSERT_TRUE(logic::split_unit(*action, 0, *target, *info::find_unitinf(c.record)));
        auto made = battle_.system().units.at(action->subjects[1].id);
        EXPECT_EQ(made->raw_hp(), c.expected) << c.hp;
        battle_.system().units.erase(action->subjects[0].id);
        battle_.system().units.erase(action->subjects[1].id);
    }
}

TEST_F(HitReactions, ARecordWithoutAFreeCellIsSkippedAndNothingIsRecorded) {
    // A 5 x 5 record fits nowhere on a floor whose rooms are 4 x 3.
    auto target = target_at(6, 1, slime, 10.0);
    auto action = start_act();
    action->subjects.emplace_back(*target);
    EXPECT_FALSE(logic::split_unit(*action, 0, *target, *info::find_unitinf(colossus)));
    const info::unitinf_t* records[] = {info::find_unitinf(colossus), nullptr};
    EXPECT_EQ(logic::split_into_units(*action, 0, *target, records), 0u);
    logic::summon_request_t request;
    request.records = {info::find_unitinf(colossus)};
    EXPECT_EQ(logic::summon_units(*action, 0, *target, request), 0u);
    EXPECT_TRUE(action->suborders.empty());
    EXPECT_EQ(action->subjects.size(), 1u);
    EXPECT_EQ(action->subjects[0].state, 0);
    EXPECT_TRUE(battle_.system().spawned.empty());
}

TEST_F(HitReactions, ASummonKeepsItsOwnHpFromARatioOfOneAndScalesBelow) {
    struct case_t {
        double ratio;
        double expected;
    };
    // m = 20: ratio 1.0 and 2.0 keep 20; 0.5 gives 10; 0.01 gives max(1, 0.2).
    for (const case_t& c :
         {case_t{1.0, 20.0}, case_t{2.0, 20.0}, case_t{0.5, 10.0}, case_t{0.01, 1.0}}) {
        auto target = target_at(2, 2, slime, 30.0);
        auto action = start_act();
        action->subjects.emplace_back(*target);
        logic::summon_request_t request;
        request.records = {info::find_unitinf(jelly)};
        request.ratio = c.ratio;
        ASSERT_EQ(logic::summon_units(*action, 0, *target, request), 1u);
        auto made = battle_.system().units.at(action->subjects[1].id);
        EXPECT_EQ(made->raw_hp(), c.expected) << c.ratio;
        battle_.system().units.erase(action->subjects[0].id);
        battle_.system().units.erase(action->subjects[1].id);
    }
}

TEST_F(HitReactions, TheSummonSoundIsNamedWithThreeDigitsAndLouderForLargeTargets) {
    EXPECT_EQ(logic::summon_sound_name(7), u"sc007");
    EXPECT_EQ(logic::summon_sound_name(165), u"sc165");
    // 0.75 + 0.25 x clamp((size - 1) x 0.5, 0, 1).
    EXPECT_EQ(logic::summon_sound_volume(1), 0.75f);
    EXPECT_EQ(logic::summon_sound_volume(2), 0.875f);
    EXPECT_EQ(logic::summon_sound_volume(3), 1.0f);
    EXPECT_EQ(logic::summon_sound_volume(5), 1.0f);
    // 0.5 + 0.5 x clamp(size - 2, 0, 1).
    EXPECT_EQ(logic::reaction_shake_strength(1), 0.5);
    EXPECT_EQ(logic::reaction_shake_strength(2), 0.5);
    EXPECT_EQ(logic::reaction_shake_strength(3), 1.0);

    auto target = target_at(2, 2, slime, 30.0);
    auto action = start_act();
    action->subjects.emplace_back(*target);
    logic::summon_request_t request;
    request.records = {info::find_unitinf(jelly)};
    request.sound = 7;
    ASSERT_EQ(logic::summon_units(*action, 0, *target, request), 1u);
    const strings lines = suborders(*action);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "  sound_so se_key=\"sc007\" volume=0.75 at_anchor=1");
}

TEST_F(HitReactions, ALargeTargetSummoningSmallUnitsTakesTheAnchorOfTheSmallestTriple) {
    // The 2 x 2 blob (facing 4: search facing 0) covers (2, 1)-(3, 2) of
    // room 0 (x 1..4, y 1..3; row 0 is wall); the user stands at (1, 3).
    // Facing-0 neighbours in spiral order: (0,-1), (1,0), (-1,0), (0,1), ...
    // With the blob parked at the origin, the positions p (y outer) find:
    //   p (2, 1): (2, 0) wall, (3, 1) free: {0, max(2, 2) = 2, 2 + 2 = 4}
    //   p (3, 1): (3, 0) wall, (4, 1) free: {1, 3, 5}
    //   p (2, 2): (2, 1) free:               {0, max(1, 2) = 2, 1 + 2 = 3}
    //   p (3, 2): (3, 1) free:               {0, 2, 4}
    // The smallest triple {0, 2, 3} makes (2, 2) the anchor; the jelly then
    // takes the anchor's first free neighbour, (2, 1). (From the origin
    // (2, 1) it would have taken (3, 1).)
    player_->footprint = {1, 3, 2, 4};
    auto target = target_at(2, 1, big_slime, 40.0);
    auto action = start_act();
    action->subjects.emplace_back(*target);
    logic::summon_request_t request;
    request.records = {info::find_unitinf(jelly)};
    ASSERT_EQ(logic::summon_units(*action, 0, *target, request), 1u);
    auto made = battle_.system().units.at(action->subjects[1].id);
    EXPECT_EQ(made->footprint, (tavrin::h_rect_t<std::int32_t>{2, 1, 3, 2}));
    EXPECT_EQ(target->footprint, (tavrin::h_rect_t<std::int32_t>{2, 1, 4, 3}));
}

TEST_F(HitReactions, ALivingCountingBossKeepsEveryEnemyOnTheFloor) {
    auto boss_unit = battle_.enemy(9, 1, boss, 0x02);
    auto other = battle_.enemy(11, 1, slime);
    EXPECT_TRUE(logic::has_live_boss(battle_.system()));
    auto action = start_act();
    std::vector<std::string>& calls = battle_.rig.hook_calls;
    calls.clear();
    int handled = 0;
    logic::sweep_enemies_in_act(battle_.system(), *action, {player_->serial},
                                [&](act::unit_t&, tavrin::battle::unit::unit_t&) { ++handled; });
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(action->suborders.empty());
    EXPECT_EQ(calls, (strings{"process_reservations " + std::to_string(player_->serial) + " act"}));
    act::order_list_t orders;
    calls.clear();
    logic::sweep_enemies_orders(battle_.system(), orders, other.get(), 0.5);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(battle_.system().units.size(), 3u);
    EXPECT_EQ(calls,
              (strings{"process_reservations " + std::to_string(other->serial) + " orders"}));

    // A boss that does not count, a fallen boss, a boss-like unit without
    // foe bit 1: none holds the sweep.
    boss_unit->change().hp = 0.5;
    EXPECT_FALSE(logic::has_live_boss(battle_.system()));
    auto idle = battle_.enemy(12, 1, idle_boss, 0x02);
    EXPECT_FALSE(logic::has_live_boss(battle_.system()));
    battle_.enemy(12, 2, boss, 0x01);
    EXPECT_FALSE(logic::has_live_boss(battle_.system()));
}

// Golden: a split of the slime (serial S, 5 HP, facing 4) at (2, 2) into one
// jelly. The search facing is (4 + 4) mod 8 = 0, so spiral position 1 is the
// cell in front, (2, 1), which is free: the jelly (serial J = S + 1, base
// HP 20, level 1) stands there. h = max(1, 5) = 5; its maximum 20 is above
// 5, so set_hp(5, false) keeps 5. Its pinch test (foe byte 1, level 1):
// 5 / 20 = 0.25 above 0.1, so value 0. Suborders: the show-HP {role 0 (no
// ally bits), valet J, 5, 20, 0, at_zero 1}, the erase of S with the token
// (late 1, vanish size 1), the line 170 with the jelly's name in the foe
// colour.
TEST_F(HitReactions, GoldenSplit) {
    auto target = target_at(2, 2, slime, 5.0);
    auto action = start_act();
    action->subjects.emplace_back(*target);
    action->subjects[0].hit() = 2;
    ASSERT_TRUE(logic::split_unit(*action, 0, *target, *info::find_unitinf(jelly)));
    const std::string s = std::to_string(target->serial);
    const std::string j = std::to_string(target->serial + 1);
    EXPECT_EQ(suborders(*action),
              (strings{"  show_hp_t id=0 role=0 valet=" + j + " hp=5 hp_max=20 value=0 at_zero=1",
                       "  erase_actors_t units=[" + s + "] held=live late=1 vanish_size=1",
                       "  show_log_t<4> moment=4 act=1 text=\"[ff8000]Jelly[] split off\" "
                       "suppress=null log_owner=gone"}));
    ASSERT_EQ(action->subjects.size(), 2u);
    EXPECT_EQ(action->subjects[0].state, logic::act_marker);
    EXPECT_EQ(action->subjects[1].hit(), 2);
    auto made = battle_.system().units.at(target->serial + 1);
    EXPECT_EQ(made->footprint, (tavrin::h_rect_t<std::int32_t>{2, 1, 3, 2}));
    EXPECT_EQ(made->dir, 4);
    ASSERT_EQ(battle_.system().spawned.size(), 1u);
    EXPECT_EQ(battle_.system().spawned[0].lock(), made);
}

// Golden: the 2 x 2 blob (serial B, facing 4) at (2, 1) summons a 2 x 2
// blob with ratio 0.5 and sound 12. The first record is not smaller than the
// target, so the anchor is the origin (2, 1); with the blob parked, the
// search from (2, 1) in facing 0 tries (2, 0) (wall) and then (3, 1), whose
// 2 x 2 square (3..4, 1..2) is free: the new blob stands there. Its HP:
// m = 40, 0.5 x 40 = 20. Then, the target size being 2: the shows or the
// direct show (the kit's actors are idle: shown directly, no suborder), the
// erase (vanish size 2), line 113 with the target's name, the shake of
// 0.5 + 0.5 x clamp(0, 0, 1) = 0.5 for both values, and "sc012" at
// 0.75 + 0.25 x clamp(0.5, 0, 1) = 0.875.
TEST_F(HitReactions, GoldenSummon) {
    auto target = target_at(2, 1, big_slime, 40.0);
    auto action = start_act();
    action->subjects.emplace_back(*target);
    logic::summon_request_t request;
    request.records = {info::find_unitinf(big_slime)};
    request.ratio = 0.5;
    request.sound = 12;
    ASSERT_EQ(logic::summon_units(*action, 0, *target, request), 1u);
    const std::string b = std::to_string(target->serial);
    EXPECT_EQ(suborders(*action),
              (strings{"  erase_actors_t units=[" + b + "] held=live late=1 vanish_size=2",
                       "  show_log_t<4> moment=4 act=1 text=\"[ff8000]Blob[] called for help\" "
                       "suppress=null log_owner=gone",
                       "  shake_so strength=0.5 duration=0.5 at_anchor=0 lead=0",
                       "  sound_so se_key=\"sc012\" volume=0.875 at_anchor=1"}));
    auto made = battle_.system().units.at(target->serial + 1);
    EXPECT_EQ(made->raw_hp(), 20.0);
    EXPECT_EQ(made->footprint, (tavrin::h_rect_t<std::int32_t>{3, 1, 5, 3}));
}

// The sweep's board: the player P at (10, 2) makes the act; the slime E1
// (record 500, foe byte 1) at (2, 2), the jelly E2 (record 510) at (3, 2)
// holding the darkness group 0x24000028, and a kind-4 floor object T at
// (4, 3). No unit has foe bit 1, so no boss holds the sweep.
class DefeatSweep : public HitReactions {
protected:
    void SetUp() override {
        HitReactions::SetUp();
        e1_ = battle_.enemy(2, 2, slime);
        e2_ = battle_.enemy(3, 2, jelly);
        tavrin::data::condition_entry_t dark;
        dark.id = 0x24000028;
        e2_->granted_passives()->insert(dark);
        ASSERT_TRUE(e2_->has_group(0x24000028));
        trap_ = battle_.system()
                    .add_floor_object(info::find_unitinf(trap), {4, 3}, 0, 0, nullptr, false)
                    .object;
        ASSERT_NE(trap_, nullptr);
        battle_.rig.hook_calls.clear();
    }
    std::string e1() const { return std::to_string(e1_->serial); }
    std::string e2() const { return std::to_string(e2_->serial); }

    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> e1_;
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> e2_;
    std::shared_ptr<tavrin::battle::unit::lower_t> trap_;
};

// Golden, suborder form: every reservation is processed (the hook: "all");
// T is taken off the floor into one discard suborder (moment 4, held
// live); then E1 and E2 in serial order: each gets its unit-map entry marked
// 0x80000000, a dead_to_hide_like_so {serial, record id, 1} and the
// handler (which removes it here); last the darkness suborder hook.
TEST_F(DefeatSweep, GoldenSweepAsSuborders) {
    auto action = start_act();
    strings handled;
    logic::sweep_enemies_in_act(battle_.system(), *action, {player_->serial},
                                [&](act::unit_t& entry, tavrin::battle::unit::unit_t& enemy) {
                                    EXPECT_EQ(entry.state, logic::act_marker);
                                    handled.push_back(std::to_string(enemy.serial));
                                    battle_.system().units.erase(enemy.serial);
                                });
    EXPECT_EQ(suborders(*action),
              (strings{"  discard_objects_t<4> moment=4 objects=[live]",
                       "  dead_to_hide_like_so unit=" + e1() + " record_id=500 flag=1",
                       "  dead_to_hide_like_so unit=" + e2() + " record_id=510 flag=1"}));
    EXPECT_EQ(handled, (strings{e1(), e2()}));
    EXPECT_EQ(battle_.rig.hook_calls,
              (strings{"process_reservations all act", "push_show_dark_so"}));
    EXPECT_FALSE(battle_.system().lowers->holds_serial(trap_->serial));
    EXPECT_EQ(action->others.size(), 2u);
    EXPECT_EQ(battle_.system().units.size(), 1u);
}

// Golden, order form for an event of P at time 0.5: every reservation; an
// unkeyed del_unit_actor_t for T (key 0, wait in main, fade 0); E1 (no
// holder yet) keyed alone, kind 1; E2 becomes the darkness holder and is
// keyed on [E2, E2], kind 2; both leave the serial map; the darkness order
// for E2 with flag 1.
TEST_F(DefeatSweep, GoldenSweepAsOrders) {
    act::order_list_t orders;
    logic::sweep_enemies_orders(battle_.system(), orders, player_.get(), 0.5);
    const std::string t = std::to_string(trap_->serial);
    EXPECT_EQ(
        battle_kit::dump_orders(orders).lines,
        (strings{"del_unit_actor_t key=0 keys=[] A=0 B=1 mode=0 target=" + t + " fade_time=0",
                 "dead_to_hide_like_t key=" + e1() + " keys=[] A=1 B=0 mode=0 kind=1 unit=" + e1() +
                     " record_id=500 flag=1 time=0.5",
                 "dead_to_hide_like_t key=0 keys=[" + e2() + "," + e2() +
                     "] A=1 B=0 mode=0 kind=2 unit=" + e2() + " record_id=510 flag=1 time=0.5"}));
    EXPECT_EQ(battle_.rig.hook_calls,
              (strings{"process_reservations all orders", "push_show_dark " + e2() + " 1"}));
    EXPECT_EQ(battle_.system().units.size(), 1u);
}

TEST_F(DefeatSweep, AnEnemysCarriedItemsAreDroppedOnTheFloor) {
    e1_->carry_item(tavrin::data::item_t(info::find_unitinf(herb), 2));
    const std::size_t objects = battle_.system().lowers->entries().size();
    auto action = start_act();
    logic::sweep_enemies_in_act(battle_.system(), *action, {player_->serial},
                                [&](act::unit_t&, tavrin::battle::unit::unit_t& enemy) {
                                    battle_.system().units.erase(enemy.serial);
                                });
    EXPECT_FALSE(e1_->any_carried_item([](const tavrin::data::item_t&) { return true; }));
    // The trap left, the herb came.
    EXPECT_EQ(battle_.system().lowers->entries().size(), objects);
    bool herb_found = false;
    for (const auto& entry : battle_.system().lowers->entries()) {
        herb_found =
            herb_found || (entry.object->record != nullptr && entry.object->record->id() == herb);
    }
    EXPECT_TRUE(herb_found);
}

}  // namespace battle_per_target_reactions
