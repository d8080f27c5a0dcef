// The pinch entry of an HP change on the action board: a unit that drops
// into a pinch without dying offers its kind-148 passive skills once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/presence.h"
#include "battle/rules/logic/action/action_board.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/defeat/hp_change.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_defeat_pinch {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;

// Checks what the action board keeps after a unit loses HP, falls or is removed. SetUp writes a
// skill row and a party bonus row that name the same skill id; each test then seats a unit, gives
// it passive rows where the case needs them, and calls the logic functions directly. Results are
// read where each function leaves them: the late reactions, the dungeon record, an order list or
// the recorded hook calls. Rows and hooks have to be in place before the call under test.
constexpr std::int32_t pinch_trigger = 148;
constexpr std::int32_t pinch_skill = 0x13000011;

class DefeatPinch : public action_board::Board {
protected:
    void SetUp() override {
        Board::SetUp();
        battle().init_token.reset();
        // Offset 0 holds the id, so the passive that links to pinch_skill leads to this row and
        // the queued skill reports the same id.
        info::skillinf_t row{};
        row.set_i32_at(0, pinch_skill);
        row.set_i32_at(28, 2);
        write_skills({row});
        const info::passiveinf_t& bonus = rows_.make({.kind = 145, .value = pinch_skill, .p3 = 30});
        tavrin::data::insert_party_bonus(battle().party_bonus_table, bonus);
        battle().party_bonus_table_level = rig_.game.player_best_level();
    }

    battle_kit::passive_rows_t rows_;
};

TEST_F(DefeatPinch, EnteringAPinchQueuesThePinchSkillsOnce) {
    auto unit = unit_at(0x20000001, action_board::side_of(1, 0));
    battle().register_in_party_chain(unit);
    rows_.give(*unit, {{.link = pinch_skill,
                        .kind = pinch_trigger,
                        .value = 100,
                        .p1 = 100,
                        .p2 = 100,
                        .r1 = 1.0f}});
    unit->max_hp_value = 100.0;
    unit->raw_hp_value = 100.0;
    // total and changes are set together and agree: one change of -85 makes a total of -85, taking
    // 100 to 15.
    logic::hp_change_t record;
    record.max_hp = 100.0;
    record.total = -85;
    record.changes = {-85};
    tavrin::battle::act::order_list_t orders;
    EXPECT_FALSE(logic::apply_hp_change(orders, *unit, record, nullptr));
    EXPECT_EQ(unit->raw_hp_value, 15.0);
    // The second queue: the pinch trigger's skills go to the late reactions.
    ASSERT_EQ(battle().late_reactions.size(), 1u);
    EXPECT_EQ(battle().late_reactions.front()->skill->id(), pinch_skill);
    // Already in a pinch: a later loss offers nothing, even in a new act.
    logic::advance_act_serial(globals());
    // The loss takes 15 to 10, still in the pinch. With the act serial moved on, a limit per act
    // could not explain the queue staying at one entry.
    logic::hp_change_t again;
    again.max_hp = 100.0;
    again.total = -5;
    again.changes = {-5};
    EXPECT_FALSE(logic::apply_hp_change(orders, *unit, again, nullptr));
    EXPECT_EQ(battle().late_reactions.size(), 1u);
}

TEST_F(DefeatPinch, ANothingRecordRecordsNothing) {
    auto unit = unit_at(0x20000002, action_board::side_of(0, 1));
    unit->max_hp_value = 10.0;
    unit->raw_hp_value = 10.0;
    // Total and changes stay at their defaults. The call still writes the unit's maximum of 10
    // into the record, which it takes by reference, yet adds no order.
    logic::hp_change_t record;
    tavrin::battle::act::order_list_t orders;
    EXPECT_FALSE(logic::apply_hp_change(orders, *unit, record, nullptr));
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(record.max_hp, 10.0);
}

TEST_F(DefeatPinch, AFallenValetWithPassive134IsRemembered) {
    auto valet = unit_at(0x20000003, action_board::side_of(2, 0), 4, 3);
    valet->dir = 6;
    // First call without the passive: the record stays null, so what appears after the second call
    // is due to kind 134.
    logic::remember_fallen_valet(battle(), *valet);
    EXPECT_EQ(rig_.game.dungeon_record.extra, nullptr);
    rows_.give(*valet, {{.kind = 134}});
    logic::remember_fallen_valet(battle(), *valet);
    ASSERT_NE(rig_.game.dungeon_record.extra, nullptr);
    const auto& kept = *rig_.game.dungeon_record.extra;
    EXPECT_EQ(kept[0], 4);
    EXPECT_EQ(kept[1], 3);
    EXPECT_EQ(kept[2], 6);
    EXPECT_EQ(kept[6], 10);
}

TEST_F(DefeatPinch, UnitEventsHideKeyedAndRemoveActorsByTheirCapture) {
    auto unit = unit_at(0x20000004, action_board::side_of(0, 4), 1, 1);
    tavrin::battle::act::order_list_t orders;
    logic::emit_dead_to_hide(battle(), orders, *unit, 0);
    ASSERT_EQ(orders.size(), 1u);
    // The key and target 536870916 are the serial 0x20000004 in decimal, and the half-open
    // footprint covers the single cell 1, 1.
    EXPECT_EQ(battle_kit::dump_orders(orders).lines.at(0),
              "dead_to_hide_t key=536870916 keys=[] A=0 B=1 mode=0 reserved=0 enabled=1 "
              "target=536870916 unit_id=10 footprint=[1,1,2,2) friendly=0 special=1 spare=0 "
              "style=0");
    tavrin::battle::act::order_list_t removals;
    // With a source list the removal takes its keys and B is 0; with a null source it has no keys
    // and B is 1.
    const std::vector<std::int32_t> source{7, 8};
    logic::emit_del_unit_actor({&removals, &source}, *unit);
    logic::emit_del_unit_actor({&removals, nullptr}, *unit);
    const auto lines = battle_kit::dump_orders(removals).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "del_unit_actor_t key=0 keys=[7,8] A=0 B=0 mode=0 target=536870916 "
              "fade_time=0.5");
    EXPECT_EQ(lines[1],
              "del_unit_actor_t key=0 keys=[] A=0 B=1 mode=0 target=536870916 "
              "fade_time=0.5");
}

TEST_F(DefeatPinch, Passive131AddsTheDarknessOrderAfterTheHide) {
    auto unit = unit_at(0x20000005, action_board::side_of(2, 0), 1, 1);
    rows_.give(*unit, {{.kind = 131}});
    rig_.fill_hooks();
    // Dropping earlier calls lets the exact comparison below prove that the hide made one hook
    // call.
    rig_.hook_calls.clear();
    tavrin::battle::act::order_list_t orders;
    logic::emit_dead_to_hide(battle(), orders, *unit, 3);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(rig_.hook_calls, std::vector<std::string>{"push_show_dark 0 1"});

    // A companion with 131 falling inside an act: the suborder form.
    start_act(unit, action_board::effect_row(2));
    logic::defeat_context_t context;
    context.system = &battle();
    rig_.hook_calls.clear();
    logic::register_defeat(context, *act_, {}, *unit, 1, 1);
    EXPECT_TRUE(context.companion_fell);
    // A search rather than an equality, so other hook calls made by register_defeat do not matter.
    EXPECT_NE(std::find(rig_.hook_calls.begin(), rig_.hook_calls.end(), "push_show_dark_so"),
              rig_.hook_calls.end());
}

}  // namespace battle_defeat_pinch
