// The two report bundles over the dispatcher: the keying of the top-level
// orders, the moment of a suborder line, the message handler's act serial,
// the shape and hug handlers, and golden dumps of both bundles for one
// change of an enemy that holds a hug.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/hooks.h"
#include "conditions_on_mode.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace conditions_testing {
namespace bundles_test {

namespace act = tavrin::battle::act;
using strings = std::vector<std::string>;

class ConditionBundles : public ConditionsFixture {
protected:
    std::unique_ptr<act::action_t> Act(const bu::unit_t& user) {
        tavrin::info::skillinf_t skill{};
        skill.set_i32_at(0, 0x22000001);
        return std::make_unique<act::action_t>(user, skill, act::action_t::creation_t{});
    }
    // The suborder lines of an act's dump (its own line left out).
    static strings Suborders(const act::action_t& action) {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(action);
        EXPECT_TRUE(dump.missing.empty());
        return strings(dump.lines.begin() + 1, dump.lines.end());
    }
    static strings Lines(const act::order_list_t& orders) {
        const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
        EXPECT_TRUE(dump.missing.empty());
        return dump.lines;
    }
    // The class names of the suborders.
    static strings Classes(const act::action_t& action) {
        strings names;
        for (const std::string& line : Suborders(action)) {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
        return names;
    }
    std::uint64_t Serial() { return system().globals->kept.act_serial; }
};

TEST_F(ConditionBundles, ANullViewerKeysByTheUnitAndWaitsInMainAViewerKeysBoth) {
    Conditions({{.id = 0x24000004, .word_flags = 1u << 22}});
    auto enemy = Unit(0, 1);
    auto viewer = Unit(0x01, 0);
    const std::int32_t e = static_cast<std::int32_t>(enemy->serial);
    const std::int32_t v = static_cast<std::int32_t>(viewer->serial);
    for (bu::unit_t* watcher :
         {static_cast<bu::unit_t*>(nullptr), static_cast<bu::unit_t*>(viewer.get())}) {
        SCOPED_TRACE(watcher != nullptr);
        act::order_list_t orders;
        // An icon, two ended lines and the condition display.
        act::report_effect_orders(orders, *enemy, {0x24000001, 0x24000004}, {}, {}, watcher, 0, 0);
        logic::push_actor_condition(orders, *enemy, watcher);
        ASSERT_EQ(orders.size(), 4u);
        for (const act::order_ptr& order : orders) {
            const auto* top = dynamic_cast<const act::toppable_t*>(order.get());
            ASSERT_NE(top, nullptr);
            if (watcher == nullptr) {
                EXPECT_EQ(top->key, e);
                EXPECT_TRUE(top->keys.empty());
                EXPECT_TRUE(top->wait_in_main);
            } else {
                EXPECT_EQ(top->key, 0);
                EXPECT_EQ(top->keys, (std::vector<std::int32_t>{e, v}));
                EXPECT_FALSE(top->wait_in_main);
            }
            EXPECT_FALSE(top->chain_in_stage);
        }
    }
}

TEST_F(ConditionBundles, ALinesMomentFollowsItsTimingOrTheDefault) {
    // 0x24000001's text has timing 0, so the default decides; 0x24000015's
    // has timing 2 (channel 6) whatever the default.
    struct row_t {
        logic::CL_TIMING default_timing;
        std::string first;
    };
    const std::vector<row_t> rows = {
        {5, ""},
        {0, "show_log_t<4>"},
        {-4, "show_log_t<0>"},
        {-3, "show_log_t<1>"},
        {-2, "show_log_t<2>"},
        {-1, "show_log_t<3>"},
        {1, "show_log_t<5>"},
        {2, "show_log_t<6>"},
        {3, "show_log_t<7>"},
        {4, "show_log_t<8>"},
        {9, "show_log_t<4>"},
        {-5, "show_log_t<4>"},
    };
    auto enemy = Unit(0, 1);
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.default_timing);
        auto action = Act(*enemy);
        act::report_effect_suborders(*action, *enemy, {0x24000001, 0x24000015}, {}, {}, 0,
                                     row.default_timing);
        strings expected;
        if (!row.first.empty()) {
            expected.push_back(row.first);
        }
        expected.push_back("show_log_t<6>");
        EXPECT_EQ(Classes(*action), expected);
    }
    // The moment-0 line carries the act counter of now.
    auto action = Act(*enemy);
    act::report_effect_suborders(*action, *enemy, {0x24000001}, {}, {}, 0, -4);
    EXPECT_EQ(Suborders(*action),
              strings{"  show_log_t<0> moment=0 act=41 text=\"K27 [ff8000]Slime[]\" "
                      "suppress=null log_owner=gone"});
}

TEST_F(ConditionBundles, AnEmptyMessageRecordsNothingAndKeepsTheActSerial) {
    auto enemy = Unit(0, 1);
    // Without text 84 the status line is empty.
    battle_kit::texts_t texts = condition_texts();
    texts[2].erase(84);
    texts_.texts(texts);
    act::order_list_t orders;
    act::report_effect_orders(orders, *enemy, {}, {0x24000037}, {}, nullptr, 0, 0);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(Serial(), 41u);
    auto action = Act(*enemy);
    act::report_effect_suborders(*action, *enemy, {}, {0x24000037}, {}, 0, 0);
    EXPECT_TRUE(action->suborders.empty());
    // With the text: one line stamped 41, then the serial moves to 42.
    texts_.texts(condition_texts());
    act::report_effect_orders(orders, *enemy, {}, {0x24000037}, {}, nullptr, 0, 0);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(dynamic_cast<act::log_t&>(*orders[0]).serial, 41u);
    EXPECT_EQ(Serial(), 42u);
}

TEST_F(ConditionBundles, OnlyThePlayersCharacterGetsAFullnessOrder) {
    // Under 0x24000011 both take record 290; the order forms: HP, shape,
    // aura 5, then for the player the fullness; then the terrain aura's
    // first evaluation (kind 2, off).
    auto valet = Unit(0x02, 0, 100);
    auto player = battle_.player(4, 2, 10);
    const strings valet_orders = {"change_hp_t", "modify_actor_t", "change_aura_t",
                                  "change_aura_t"};
    const strings player_orders = {"change_hp_t", "modify_actor_t", "change_aura_t", "change_tp_t",
                                   "change_aura_t"};
    const auto classes = [](const strings& lines) {
        strings names;
        for (const std::string& line : lines) {
            names.push_back(line.substr(0, line.find(' ')));
        }
        return names;
    };
    act::order_list_t orders;
    act::report_effect_orders(orders, *valet, {}, {0x24000011}, {}, nullptr, 0, 0);
    EXPECT_EQ(classes(Lines(orders)), valet_orders);
    orders.clear();
    act::report_effect_orders(orders, *player, {}, {0x24000011}, {}, nullptr, 0, 0);
    EXPECT_EQ(classes(Lines(orders)), player_orders);
    // The fullness: without configuration cells 3 and 4 the maximum is 1,
    // and the stored 40 above it reads as 1.
    const auto& tp = dynamic_cast<act::change_tp_t&>(*orders[3]);
    EXPECT_EQ(tp.max_tp, 1);
    EXPECT_EQ(tp.tp, 1);
    EXPECT_FALSE(tp.flag);
    // The suborder forms.
    auto action = Act(*valet);
    act::report_effect_suborders(*action, *valet, {0x24000011}, {}, {}, 0, 0);
    EXPECT_EQ(Classes(*action),
              (strings{"show_hp_t", "modify_actor_s", "change_aura_so", "show_log_t<4>"}));
    action = Act(*player);
    act::report_effect_suborders(*action, *player, {0x24000011}, {}, {}, 0, -4);
    EXPECT_EQ(Classes(*action), (strings{"show_hp_t", "modify_actor_s", "change_aura_so",
                                         "show_tp_t", "show_log_t<0>"}));
    EXPECT_TRUE(dynamic_cast<act::modify_actor_s&>(*action->suborders[1]).at_zero);
    EXPECT_TRUE(dynamic_cast<act::show_tp_t&>(*action->suborders[3]).show_change);
}

TEST_F(ConditionBundles, ADoubleWithOnlyItsHolderDiscardsAtMoment3) {
    auto player = battle_.player(4, 2, 10);
    auto action = Act(*player);
    act::report_effect_suborders(*action, *player, {}, {0x24000032}, {}, 0, 0);
    EXPECT_EQ(Suborders(*action), strings{"  discard_object_t<3> moment=3 object=live"});
    // Dismissed again: the old double's actor erased over 0.5 s, no holder.
    const std::uint32_t serial = system().bogey->serial;
    action = Act(*player);
    act::report_effect_suborders(*action, *player, {0x24000032}, {}, {}, 0, 0);
    EXPECT_EQ(Suborders(*action),
              (strings{"  erase_actor_t unit=" + std::to_string(serial) + " fade_time=0.5 late=0",
                       "  show_log_t<4> moment=4 act=41 text=\"K273 [80ffff]Ally[]\" "
                       "suppress=null log_owner=gone"}));
}

TEST_F(ConditionBundles, AnEndedHugMovesThePartnerInEverySnapshotAnUnendedOneOnlyQueuesIt) {
    auto partner = Unit(0x01, 0, 100, 3, 2);
    auto other = Unit(0, 1, 100, 6, 2);
    auto action = Act(*partner);
    action->subjects.emplace_back(*partner);
    action->subjects.emplace_back(*other);
    action->warp = std::make_shared<tavrin::Interface::warp_t>();
    // The partner was put down elsewhere since the snapshots were taken.
    partner->footprint = {1, 1, 2, 2};
    act::record_hug_suborders(*action, *partner, false);
    EXPECT_TRUE(action->suborders.empty());
    EXPECT_FALSE(action->warp->enabled);
    ASSERT_EQ(system().globals->per_battle.moved_units.size(), 1u);
    EXPECT_EQ(system().globals->per_battle.moved_units[0].lock(), partner);
    EXPECT_EQ(action->user.to_cell, (act::cell_rect{3, 2, 4, 3}));

    act::record_hug_suborders(*action, *partner, true);
    EXPECT_EQ(Suborders(*action), strings{"  end_hug_so unit=" + std::to_string(partner->serial) +
                                          " cell=(1,1) direction=0"});
    // The shown footprints move; the footprints taken before stay.
    const act::cell_rect moved{1, 1, 2, 2};
    EXPECT_EQ(action->user.to_cell, moved);
    EXPECT_EQ(action->subjects[0].to_cell, moved);
    EXPECT_EQ(action->user.cell, (act::cell_rect{3, 2, 4, 3}));
    EXPECT_EQ(action->subjects[1].to_cell, (act::cell_rect{6, 2, 7, 3}));
    EXPECT_EQ(system().globals->per_battle.moved_units.size(), 2u);
}

TEST_F(ConditionBundles, InsideAnActAReleaseNeverStopsTheDispatch) {
    auto enemy = Unit(0, 1);
    auto action = Act(*enemy);
    act::report_effect_suborders(*action, *enemy, {0x24000028, 0x24000037}, {}, {}, 0, 0);
    EXPECT_EQ(Classes(*action), strings{"show_log_t<8>"});
}

TEST_F(ConditionBundles, TheOrderBundleHandsItsStepsToTheHooks) {
    std::vector<std::string> calls;
    tavrin::battle::battle_hooks_t& hooks = *system().hooks();
    hooks.sight_update_orders.Clear();
    hooks.partner_position_update.Clear();
    hooks.enemy_release.Clear();
    hooks.sight_update_orders.Set([&](bu::player_unit_t& player, act::order_list_t&,
                                      std::int32_t from, std::int32_t to, std::int32_t mode,
                                      bool flag) {
        calls.push_back("sight " + std::to_string(player.serial) + " " + std::to_string(from) +
                        " " + std::to_string(to) + " " + std::to_string(mode) + " " +
                        std::to_string(flag));
    });
    hooks.partner_position_update.Set(
        [&](bu::npc_unit_t& partner, act::order_list_t&, std::int32_t cell, bool flag) {
            calls.push_back("partner " + std::to_string(partner.serial) + " " +
                            std::to_string(cell) + " " + std::to_string(flag));
        });
    hooks.enemy_release.Set([&](bu::enemy_unit_t& unit, act::order_list_t&, bu::unit_t* viewer) {
        calls.push_back("enemy_release " + std::to_string(unit.serial) + " " +
                        std::to_string(viewer != nullptr));
        return true;
    });
    // The player at (4, 2) on the 14-wide floor: cell 2 x 14 + 4 = 32, as
    // both cells, mode 0, flag true.
    auto player = battle_.player(4, 2, 10);
    act::order_list_t orders;
    act::report_effect_orders(orders, *player, {0x24000006}, {}, {0x24000006}, nullptr, 0, 0);
    // An enemy at (9, 1) holding another enemy (an NPC) at (10, 1): the
    // partner's cell 1 x 14 + 10 = 24.
    auto holder = battle_.enemy(9, 1, 100);
    auto held = battle_.enemy(10, 1, 100);
    ASSERT_NE(bu::begin_hug(holder, held), nullptr);
    act::report_effect_orders(orders, *holder, {0x24000007}, {}, {0x24000007}, nullptr, 0, 0);
    // The enemy's release answers true: the sight and message steps are
    // skipped; neither group has an ended text.
    act::report_effect_orders(orders, *holder, {0x24000028, 0x24000037}, {}, {}, player.get(), 0,
                              0);
    EXPECT_EQ(calls, (strings{"sight " + std::to_string(player->serial) + " 32 32 0 1",
                              "partner " + std::to_string(held->serial) + " 24 1",
                              "enemy_release " + std::to_string(holder->serial) + " 1"}));
    // Orders: the hug's end only (the release skipped the status line).
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(dynamic_cast<act::end_hug_t*>(orders[0].get()), nullptr);
}

TEST_F(ConditionBundles, TheConditionDisplayClearsEvenWithoutValuesAndModeTwoShowsAtFinish) {
    auto enemy = Unit(0, 1);
    auto action = Act(*enemy);
    logic::push_actor_condition_so(*action, *enemy, 2);
    logic::push_actor_condition_so(*action, *enemy, 0);
    const std::string e = std::to_string(enemy->serial);
    EXPECT_EQ(
        Suborders(*action),
        (strings{"  actor_condition_so unit=" + e + " at_finish=1 at_end=0 added=[] removed=[]",
                 "  actor_condition_so unit=" + e + " at_finish=0 at_end=0 added=[] removed=[]"}));
}

// One change of an enemy E (record 100, HP 50 of 99.6, at (2, 2)) that
// holds a hug of P (at (3, 2), facing 0): 0x24000001/04/07/28 ->
// 0x24000006/11/37, 0x24000004 carrying icon bit 22. Worked through the
// dispatch:
// 1. 0x28 lost: the release of a unit neither companion nor enemy class
//    answers false (the act form always false).
// 2. E has no friendly bit 0: no double.
// 3. h11 gained, its guard absent: loud. Target record 290 (E is no grade-2
//    enemy and not in the F form). Max 99.6 -> 100.2: floor 100 - floor 99
//    = 1, HP 50 -> 51. Shape 291 (290's appearance), scales 1, form 0,
//    guarded 0, marker 0, footer {"", 51, 100.2, 0} (51 / 100.2 is above
//    the 0.2 pinch ratio). Then the first terrain evaluation: -1, aura 2
//    off.
// 4. 0x06 gained: sight true (orders: nothing for a non-player; act: E
//    queued for the follow-up).
// 6. 0x37 gained: text 84 with E's name, now record 290's "Form".
// 7. 0x07 lost: E's hug ends; P's release cell is its own (3, 2), open
//    floor, so P stays; hug(P, ended).
// 8. The icon word goes from bit 22 to 0: passive {2, off}.
// 9. Ended texts ascending: 0x01 key 27, 0x04 key 36 (flag), 0x07 key 159,
//    0x28 none.
class ConditionGolden : public ConditionBundles {
protected:
    ConditionGolden() {
        Conditions({{.id = 0x24000004, .word_flags = 1u << 22}});
        enemy = Unit(0, 1, 100, 2, 2);
        partner = Unit(0x01, 0, 100, 3, 2);
        bu::begin_hug(enemy, partner);
        e = std::to_string(enemy->serial);
        p = std::to_string(partner->serial);
    }
    const logic::group_list_t before = {0x24000001, 0x24000004, 0x24000007, 0x24000028};
    const logic::group_list_t after = {0x24000006, 0x24000011, 0x24000037};
    std::shared_ptr<record_hp_unit_t> enemy;
    std::shared_ptr<record_hp_unit_t> partner;
    std::string e;
    std::string p;
};

TEST_F(ConditionGolden, TheOrderBundleWatchedByThePartner) {
    act::order_list_t orders;
    act::report_effect_orders(orders, *enemy, before, after, {}, partner.get(), 0, 0);
    // Every order keyed {E, P} with neither flag; the status line takes act
    // 41 and moves the counter, so the ended lines carry 42.
    const std::string k = " key=0 keys=[" + e + "," + p + "] A=0 B=0 mode=0";
    const std::string max = "100.19999694824219";
    EXPECT_EQ(Lines(orders),
              (strings{
                  "change_hp_t" + k + " target=" + e + " change={51 51 " + max +
                      " 0 0 0} rect=[2,2,3,3) is_player=0 is_valet=0 pop=0 delay=0",
                  "modify_actor_t" + k + " target=0 unit=" + e +
                      " rect=[2,2,3,3) force=1 shape=291 shape_a=1 shape_b=1 shape_flag=0 "
                      "skip_effects=0 instant=0 marker=0 footer={\"\" 51 " +
                      max + " 0}",
                  "change_aura_t" + k + " target=" + e + " aura={5 1 1} flag=0",
                  "change_aura_t" + k + " target=" + e + " aura={2 1 1} flag=0",
                  "log_t" + k + " act=41 text=\"K84 [ff8000]Form[]\" link=gone delay=0",
                  "end_hug_t" + k + " target=" + p + " cell_x=3 cell_y=2 direction=0",
                  "set_passive_t" + k + " target=" + e + " passive=2 first_flag=0 second_flag=0",
                  "log_t" + k + " act=42 text=\"K27 [ff8000]Form[]\" link=gone delay=0",
                  "log_t" + k + " act=42 text=\"K36 [ff8000]Form[]\" link=gone delay=0",
                  "log_t" + k + " act=42 text=\"K159 [ff8000]Form[]\" link=gone delay=0",
              }));
    EXPECT_EQ(Serial(), 42u);
    EXPECT_EQ(enemy->raw_hp_value, 51.0);
    EXPECT_EQ(enemy->hug, nullptr);
    EXPECT_TRUE(system().globals->per_battle.moved_units.empty());
}

TEST_F(ConditionGolden, TheSuborderBundleInThePartnersAct) {
    auto action = Act(*partner);
    act::report_effect_suborders(*action, *enemy, before, after, {}, 0, 0);
    // The HP display's role is E's side word (foe byte 1: 0x100 = 256).
    // Lines at channel 4 (timing 0, default 0) and the status line at 8,
    // all stamped 41; the counter does not move inside an act.
    const std::string max = "100.19999694824219";
    EXPECT_EQ(
        Suborders(*action),
        (strings{
            "  show_hp_t id=0 role=256 valet=" + e + " hp=51 hp_max=" + max + " value=0 at_zero=0",
            "  modify_actor_s unit=" + e +
                " shape=291 category=0 size=1 opacity=1 shape_flag=0 marker=0 "
                "footer_text=\"\" max_value=" +
                max + " value=51 footer_arg=0 at_zero=0 rect=[2,2,3,3) guarded=0",
            "  change_aura_so unit=" + e + " aura={5 1 1} flag=0",
            "  change_aura_so unit=" + e + " aura={2 1 1} flag=0",
            "  show_log_t<8> moment=8 act=41 text=\"K84 [ff8000]Form[]\" suppress=null "
            "log_owner=gone",
            "  end_hug_so unit=" + p + " cell=(3,2) direction=0",
            "  set_pasive_so unit=" + e + " passive=2 first_flag=0 second_flag=0",
            "  show_log_t<4> moment=4 act=41 text=\"K27 [ff8000]Form[]\" suppress=null "
            "log_owner=gone",
            "  show_log_t<4> moment=4 act=41 text=\"K36 [ff8000]Form[]\" suppress=null "
            "log_owner=gone",
            "  show_log_t<4> moment=4 act=41 text=\"K159 [ff8000]Form[]\" suppress=null "
            "log_owner=gone",
        }));
    EXPECT_EQ(Serial(), 41u);
    // E (sight) and P (the hug) await the follow-up.
    ASSERT_EQ(system().globals->per_battle.moved_units.size(), 2u);
    EXPECT_EQ(system().globals->per_battle.moved_units[0].lock(), enemy);
    EXPECT_EQ(system().globals->per_battle.moved_units[1].lock(), partner);
}

}  // namespace bundles_test
}  // namespace conditions_testing
