// The step entries: the double use's motion marks, the weapon flick, the
// state ends, the kind-4 removal and the debug sweep, the step opening,
// the identification claim, the use and attack entries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn/step_entries.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace driver_entries {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// The id that the fixture registers as a kind-4 row; an object made under it is one that
// defeat_all_enemies must remove.
constexpr std::int32_t trap_id = 0x01000010;

// Builds a new two-room board for each test, because the tests change the battle's floor settings,
// step counters and floor objects. The helpers make the inputs that the entries work on: acts for
// an order list, and floor objects in the battle's lowers.
class DriverEntries : public testing::Test {
protected:
    void SetUp() override {
        board_ = std::make_unique<area_board::board_t>(
            battle_kit::two_room_floor,
            std::vector<battle_kit::unit_row_t>{{.id = trap_id, .kind = 4}});
        // Text 149 is the line the alert test expects back from its log order, so the two strings
        // must stay equal.
        battle_kit::floor_data_t(board_->battle.tree)
            .texts({{2, {{149, "The alert is over."}, {263, ""}}}});
        battle().init_token.reset();
    }
    tavrin::battle::system_t& battle() { return board_->system(); }

    // Makes an act of `user` whose skill carries the two bytes that mark_double_motion chooses by.
    // The motion id is set after construction, so a test decides whether the act still has the
    // default key.
    std::shared_ptr<act::action_t> act_of(const unit::unit_t& user, std::uint8_t byte85,
                                          std::uint8_t byte86, std::int32_t motion) {
        info::skillinf_t skill{};
        skill.set_i32_at(0, 0x22000200);
        skill.set_u8_at(85, byte85);
        skill.set_u8_at(86, byte86);
        auto made = std::make_shared<act::action_t>(user, skill, act::action_t::creation_t{});
        made->motion_id = motion;
        return made;
    }
    // Puts an object into the battle's lowers and returns a shared pointer to it, so a test can
    // still read its serial after the battle has removed it.
    std::shared_ptr<unit::lower_t> floor_object(std::uint32_t serial, std::int32_t id,
                                                std::int32_t x, std::int32_t y) {
        unit::trap_init_record_t init;
        init.system = &battle();
        init.serial = serial;
        init.record = info::find_unitinf(id);
        init.x = x;
        init.y = y;
        // Both ids get the same class here, so only the record tells a kind-4 object from another
        // one.
        auto made = std::make_shared<unit::ltrap_t>(init);
        battle().lowers->add(made);
        return made;
    }

    std::unique_ptr<area_board::board_t> board_;
};

// The third argument of mark_double_motion is the list size before the half was added: 0 for the
// first act, 1 for the second. Each call therefore sees exactly one new act, and the last argument
// tells the first half from the second.
TEST_F(DriverEntries, ADoubleUseMarksEachHalfOfItsOneAct) {
    auto player = board_->player(2, 2);
    struct case_t {
        std::uint8_t byte85, byte86;
        std::int32_t first, second;
    };
    // Only 0x01 in byte 85 together with 0x08 in byte 86 gives the pair 0x23020000 and 0x23020001;
    // either one alone falls back to 0x23020002 and 0x23020003.
    const case_t cases[] = {{0x01, 0x08, 0x23020000, 0x23020001},
                            {0x01, 0x00, 0x23020002, 0x23020003},
                            {0x00, 0x08, 0x23020002, 0x23020003}};
    for (const case_t& c : cases) {
        act::order_list_t orders;
        orders.push_back(act_of(*player, c.byte85, c.byte86, logic::default_motion_key));
        EXPECT_TRUE(logic::mark_double_motion(orders, *player, 0, true));
        EXPECT_EQ(static_cast<act::action_t&>(*orders[0]).motion_id, c.first);
        orders.push_back(act_of(*player, c.byte85, c.byte86, logic::default_motion_key));
        EXPECT_TRUE(logic::mark_double_motion(orders, *player, 1, false));
        EXPECT_EQ(static_cast<act::action_t&>(*orders[1]).motion_id, c.second);
    }
}

TEST_F(DriverEntries, NoMarkUnlessExactlyOneActOfTheUnitWithTheDefaultKeyWasAdded) {
    auto player = board_->player(2, 2);
    auto enemy = board_->enemy(3, 2);
    act::order_list_t orders;
    // Two orders since the count.
    orders.push_back(act_of(*player, 1, 8, logic::default_motion_key));
    orders.push_back(act_of(*player, 1, 8, logic::default_motion_key));
    // Counting from 0, both acts are new, so neither can be taken as the one half and both keep
    // their key.
    EXPECT_FALSE(logic::mark_double_motion(orders, *player, 0, true));
    // None since the count.
    EXPECT_FALSE(logic::mark_double_motion(orders, *player, 2, true));
    // Another unit's act, another key, an order that is not an act.
    orders.push_back(act_of(*enemy, 1, 8, logic::default_motion_key));
    // From here the count rises by one with each order pushed (2, 3, 4), so only the newest order
    // is judged and each refusal has a single cause.
    EXPECT_FALSE(logic::mark_double_motion(orders, *player, 2, true));
    orders.push_back(act_of(*player, 1, 8, 0x23000005));
    EXPECT_FALSE(logic::mark_double_motion(orders, *player, 3, true));
    orders.push_back(std::make_shared<act::show_alert_t>(0, 0, true));
    EXPECT_FALSE(logic::mark_double_motion(orders, *player, 4, true));
    // A refusal must leave the acts untouched: order 0 still has the default key and order 3 the
    // key it was made with.
    EXPECT_EQ(static_cast<act::action_t&>(*orders[0]).motion_id, logic::default_motion_key);
    EXPECT_EQ(static_cast<act::action_t&>(*orders[3]).motion_id, 0x23000005);
}

TEST_F(DriverEntries, AFlickWithoutAWeaponIsRefusedAndKeepsTheFacing) {
    auto player = board_->player(2, 2);
    // Set to a known value first, so that a turn made before the refusal would show.
    player->dir = 3;
    act::order_list_t orders;
    EXPECT_FALSE(logic::flick_weapon(orders, *player));
    EXPECT_EQ(player->dir, 3);
    EXPECT_TRUE(orders.empty());
}

TEST_F(DriverEntries, TheAlertEndsOnItsLastStepWithItsShowOrderAndLine) {
    auto player = board_->player(2, 2);
    // A reference to the battle's own pointer, not a copy: end_alert empties it when the alert
    // ends, and the test sees that through the same name.
    auto& slot = battle().floor_settings.alert;
    slot = std::make_unique<tavrin::battle::alert_state_t>();
    // Level 2 takes two calls: the first returns false and adds no order, the second ends the
    // alert.
    slot->level = 2;
    act::order_list_t orders;
    const std::weak_ptr<unit::unit_t> acting = player;
    EXPECT_FALSE(logic::end_alert(orders, acting, slot, battle()));
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(logic::end_alert(orders, acting, slot, battle()));
    // The state is freed on the ending call, which is why the third call below finds nothing to
    // end and returns false.
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(orders.size(), 2u);
    const auto* shown = dynamic_cast<const act::show_alert_t*>(orders[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->on);
    EXPECT_EQ(shown->key, static_cast<std::int32_t>(player->serial));
    const auto* line = dynamic_cast<const act::log_t*>(orders[1].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::u16string(line->log_text.view()), u"The alert is over.");
    EXPECT_FALSE(logic::end_alert(orders, acting, slot, battle()));
}

TEST_F(DriverEntries, TheSilenceEndsUnkeyedWithoutAnEmptyLine) {
    auto& slot = battle().floor_settings.anacoustic;
    slot = std::make_unique<tavrin::battle::alert_state_t>();
    // With level 1 the very first call is the ending one.
    slot->level = 1;
    act::order_list_t orders;
    // The empty weak pointer names no acting unit, so the show order carries key 0 where the alert
    // test got the player's serial.
    EXPECT_TRUE(logic::end_anacoustic(orders, {}, slot, battle()));
    // One order only: the show order, with no log line after it.
    ASSERT_EQ(orders.size(), 1u);
    const auto* shown = dynamic_cast<const act::show_anacoustic_t*>(orders[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->key, 0);
}

TEST_F(DriverEntries, WinWithoutEnemiesRemovesOnlyTheKind4Objects) {
    auto player = board_->player(2, 2);
    auto trap_a = floor_object(0x20000801, trap_id, 3, 1);
    auto other = floor_object(0x20000802, area_board::plain_id, 4, 1);
    auto trap_b = floor_object(0x20000803, trap_id, 1, 3);
    const act::order_list_t orders = logic::defeat_all_enemies(battle());
    // In the list's cell order: (3, 1) then (1, 3).
    ASSERT_EQ(orders.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* removal = dynamic_cast<const act::del_unit_actor_t*>(orders[i].get());
        ASSERT_NE(removal, nullptr);
        // The removals belong to no acting unit and take no fade time, unlike an order keyed by a
        // unit's serial.
        EXPECT_EQ(removal->key, 0);
        EXPECT_EQ(removal->fade_time, 0.0);
    }
    EXPECT_EQ(static_cast<const act::del_unit_actor_t&>(*orders[0]).target,
              static_cast<std::int32_t>(trap_a->serial));
    EXPECT_EQ(static_cast<const act::del_unit_actor_t&>(*orders[1]).target,
              static_cast<std::int32_t>(trap_b->serial));
    // The object at (4, 1) lies among the lowers like the traps but has another record, so it must
    // survive.
    EXPECT_TRUE(battle().lowers->holds_serial(other->serial));
    EXPECT_FALSE(battle().lowers->holds_serial(trap_a->serial));
    // Floor objects are not counted in `units`; the player is the only entry.
    EXPECT_EQ(battle().units.size(), 1u);
    (void)player;
}

TEST_F(DriverEntries, WinDefeatsPlainEnemiesBeforeGradeTwoOnes) {
    auto player = board_->player(2, 2);
    // The grade-two enemy is created first, so creation order alone would list it first; the
    // expected order has to come from the grades.
    auto grade2 = board_->enemy(3, 2, area_board::plain_id, 0x03);
    auto plain = board_->enemy(4, 2, area_board::plain_id, 0x01);
    const act::order_list_t orders = logic::defeat_all_enemies(battle());
    std::vector<std::int32_t> dying;
    for (const auto& order : orders) {
        // Defeats may bring other orders with them, so only the death animations are collected and
        // compared.
        if (const auto* d = dynamic_cast<const act::dead_anime_t*>(order.get())) {
            dying.push_back(d->target);
        }
    }
    EXPECT_EQ(dying, (std::vector<std::int32_t>{static_cast<std::int32_t>(plain->serial),
                                                static_cast<std::int32_t>(grade2->serial)}));
    // The defeated enemies have left the unit map by the time the orders are returned; the orders
    // only carry the serials on.
    EXPECT_EQ(battle().units.size(), 1u);
    EXPECT_EQ(battle().units.begin()->second, player);
}

TEST_F(DriverEntries, BeginStepAdvancesTheStepCountersAndClearsThePerStepState) {
    auto player = board_->player(2, 2);
    auto& steps = board_->battle.rig.game.dungeon2_for_change();
    // Two different start values, so that mixing up the counters would show: 4 becomes 5 and 9
    // becomes 10. The flag and the map entry are filled in so that clearing them can be seen.
    steps.step_counter_a = 4;
    steps.step_counter_b = 9;
    steps.step_flag = true;
    steps.step_map[3] = {};
    logic::begin_step(battle());
    EXPECT_EQ(steps.step_counter_a, 5);
    EXPECT_EQ(steps.step_counter_b, 10);
    EXPECT_FALSE(steps.step_flag);
    EXPECT_TRUE(steps.step_map.empty());
    (void)player;
}

TEST_F(DriverEntries, AnIdIsClaimedOnce) {
    // Id 0 is refused even on its first try. For a real id the battle remembers the claim, so the
    // same call answers true once and then false.
    EXPECT_FALSE(logic::identify_and_claim(battle(), 0));
    EXPECT_TRUE(logic::identify_and_claim(battle(), 0x03000010));
    EXPECT_FALSE(logic::identify_and_claim(battle(), 0x03000010));
}

TEST_F(DriverEntries, AnAttackWithoutABasicAttackSkillRunsTheDriverWithNoUse) {
    auto player = board_->player(2, 2);
    // Read before the run and compared as a difference, so the test does not depend on where the
    // counter starts.
    const std::uint64_t counter = battle().globals->kept.act_serial;
    const act::order_list_t orders = logic::run_turn_with_attack(*player, false);
    ASSERT_FALSE(orders.empty());
    // Even with no attack to carry out, the turn runs to its end and closes with the turn-end
    // order.
    EXPECT_NE(dynamic_cast<const act::turnend_t*>(orders.back().get()), nullptr);
    EXPECT_GE(battle().globals->kept.act_serial, counter + 1);
}

TEST_F(DriverEntries, AUseRecordsItsIdInThePlayersControllerUntilTheTurnCounts) {
    auto player = board_->player(2, 2);
    info::skillinf_t skill{};
    // The id at offset 0 of the record is the value the controller is expected to hold as its
    // command id after the run.
    skill.set_i32_at(0, 0x22000222);
    logic::use_context_t use(skill, 0, std::weak_ptr<unit::object_t>{}, false);
    const std::uint64_t counter = battle().globals->kept.act_serial;
    const act::order_list_t orders = logic::run_turn_with_use(*player, true, use);
    // Two advances before the driver; the handler runs the act itself (no
    // per-unit entry, so no third), and nobody else decides.
    EXPECT_EQ(battle().globals->kept.act_serial, counter + 2);
    // A follow-only step counts no turn: the controller keeps the use id.
    EXPECT_EQ(logic::pc_of(*player)->command_id, 0x22000222u);
    ASSERT_FALSE(orders.empty());
}

TEST_F(DriverEntries, ADoubleUseIsTheRecordsByte82Bit7) {
    info::skillinf_t skill{};
    EXPECT_FALSE(logic::is_double_use(skill));
    // 0x80 is bit 7 alone; the zeroed record above shows that the answer is false without it.
    skill.set_u8_at(82, 0x80);
    EXPECT_TRUE(logic::is_double_use(skill));
}

}  // namespace driver_entries
