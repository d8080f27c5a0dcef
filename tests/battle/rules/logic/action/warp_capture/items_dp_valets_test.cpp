// The companions bound by deviltry points: live ones with the record's DP
// flag or passive 134 move to the front in their order; the hug group's
// report steps report nothing for a unit without the group.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/warp_capture/dp_valets.h"
#include "battle/rules/logic/action/warp_capture/hug_group_reports.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_items_dp_valets {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// Record 20 gets flags_73 0x04 in SetUp and record 21 does not; their kind and bases are equal, so
// the flag alone tells the two apart.
constexpr std::int32_t bound_id = 20;
constexpr std::int32_t free_id = 21;

class DpValets : public testing::Test {
protected:
    // The records have to be in place before valet() runs, because it looks its id up with
    // find_unitinf.
    void SetUp() override {
        battle_.units({{.id = 10, .kind = 1, .bases = {50, 5, 5, 5}},
                       {.id = bound_id, .kind = 1, .bases = {30, 4, 4, 4}, .flags_73 = 0x04},
                       {.id = free_id, .kind = 1, .bases = {30, 4, 4, 4}},
                       {.id = 22, .kind = 1, .bases = {30, 4, 4, 4}, .flags_73 = 0x04},
                       {.id = 23, .kind = 1, .bases = {30, 4, 4, 4}, .flags_73 = 0x04}});
    }
    // The unit joins the system first and gets its HP afterwards, so a call with 0.0 yields a
    // fallen companion that the caller still holds. Row 2 is fixed, so callers pass a different x
    // for each companion.
    std::shared_ptr<unit::valet_unit_t> valet(std::int32_t id, std::int32_t x, double hp) {
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t init;
        unit::make_init_record(init, &battle_.system(), *battle_.system().serial_counter,
                               info::find_unitinf(id), {x, 2}, 4, side,
                               battle_.system().state().seeds, nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        battle_.system().add_unit(made);
        made->set_hp(hp, false);
        return made;
    }
    battle_kit::floor_battle_t battle_;
};

TEST_F(DpValets, LiveBoundCompanionsComeFirstInTheirOrder) {
    auto a = valet(free_id, 1, 30.0);
    auto b = valet(bound_id, 2, 30.0);
    // A companion's HP is kept by its record id: one id each.
    auto c = valet(22, 3, 0.0);  // fallen
    auto d = valet(23, 4, 12.0);
    std::vector<std::shared_ptr<unit::valet_unit_t>> list{a, b, nullptr, c, d};
    // The list is reordered in place and the returned iterator ends the kept part. Here a (21)
    // lacks the flag, the third slot is null and c (22) has 0 HP, which leaves b and d. What lies
    // from end onwards is not checked.
    const auto end = logic::keep_dp_bound_valets(list.begin(), list.end());
    ASSERT_EQ(end - list.begin(), 2);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], d);
}

// Both report forms are covered: one writes into the action's suborders, the other into a separate
// order list. The first check also relies on a newly built action having no suborders.
TEST_F(DpValets, AUnitWithoutTheHugGroupReportsNothing) {
    auto hero = battle_.player(2, 2, 10);
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22001403);
    row.set_i32_at(28, 2);
    act::action_t act(*hero, row, act::action_t::creation_t{});
    logic::report_passive_group_suborders(act, *hero);
    EXPECT_TRUE(act.suborders.empty());
    act::order_list_t orders;
    logic::report_passive_group_orders(orders, *hero, nullptr);
    EXPECT_TRUE(orders.empty());
}

}  // namespace battle_items_dp_valets
