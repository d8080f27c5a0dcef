// The conditions a defeated unit's kind-125 passives put on other units and
// their presentation: the collection by unit record id in serial order, the
// grant from no granting unit, and the act and top-level emitters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/condition_presentation.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/conditions/condition_board.h"
#include "tools/battle_kit/state/order_dump.h"

namespace condition_board {
namespace death_test {

constexpr std::int32_t poison = 0x24000001;
constexpr std::int32_t quiet = 0x24000040;
constexpr std::int32_t resisted = 0x24000041;
constexpr std::int32_t death_carrier = 0x70000001;
constexpr std::int32_t absent_carrier = 0x70000002;
constexpr std::int32_t resisted_carrier = 0x70000003;

class DeathConditions : public Board {
protected:
    DeathConditions() {
        // Two rows of the same condition on record 100, one on record 102;
        // `resisted` has no group rows, so no grant adds it.
        Tables({Condition({.id = poison, .lo = 3, .hi = 3}),
                Condition({.id = quiet, .lo = 3, .hi = 3}),
                Condition({.id = resisted, .lo = 3, .hi = 3})},
               {carrier_row(death_carrier, 125, 100, poison),
                carrier_row(death_carrier, 125, 100, poison),
                carrier_row(death_carrier, 125, 102, quiet),
                carrier_row(death_carrier, 125, 100, 0x24000099),
                carrier_row(absent_carrier, 125, 999, poison),
                carrier_row(resisted_carrier, 125, 100, resisted)},
               {}, {resisted});
        defeated_ = Unit(0, 1, 101, 2, 2);
    }
    std::shared_ptr<conditions_testing::record_hp_unit_t> defeated_;
};

TEST_F(DeathConditions, AnAbsentUnitIdOrAResistedConditionChangesAndReportsNothing) {
    auto other = Unit(0, 1, 100, 3, 2);
    // Without passive kind 125: nothing.
    EXPECT_TRUE(logic::collect_death_conditions(system(), *defeated_).empty());
    Give(*defeated_, absent_carrier);
    Give(*defeated_, resisted_carrier);
    EXPECT_TRUE(logic::collect_death_conditions(system(), *defeated_).empty());
    EXPECT_TRUE(logic::group_list_of(*other).empty());
}

TEST_F(DeathConditions, TwoRowsOfOneConditionGiveTwoRowsForEveryUnitOfTheRecord) {
    auto first = Unit(0, 1, 100, 3, 2);
    auto third = Unit(0x04, 0, 102, 4, 2);
    auto second = Unit(0x04, 0, 100, 5, 2);
    Give(*defeated_, death_carrier);
    const logic::death_conditions_t collected =
        logic::collect_death_conditions(system(), *defeated_);
    // Serial order: first, third, second; the row naming no record is
    // skipped.
    ASSERT_EQ(collected.size(), 3u);
    auto it = collected.begin();
    EXPECT_EQ(it->second.unit, first);
    EXPECT_EQ(it->second.rows.size(), 2u);
    EXPECT_EQ(it->second.ids, (std::vector<std::int32_t>{poison, poison}));
    ++it;
    EXPECT_EQ(it->second.unit, third);
    EXPECT_EQ(it->second.ids, std::vector<std::int32_t>{quiet});
    ++it;
    EXPECT_EQ(it->second.unit, second);
    EXPECT_EQ(it->second.rows.size(), 2u);
    EXPECT_TRUE(first->has_group(poison));
    EXPECT_TRUE(third->has_group(quiet));
}

// Header K234, the renewed line of the held condition (K25: it holds it
// now and, by its current lists, before), none for a condition without a
// line, then the icons with both flags.
TEST_F(DeathConditions, TheActFormLogsTheHeaderAndLinesAndAlwaysRefreshesTheIcons) {
    auto unit = Unit(0, 1, 100, 3, 2);
    Start(defeated_);
    logic::grant_condition(nullptr, *unit, Record(poison), 0, logic::unset_turns, 0);
    logic::grant_condition(nullptr, *unit, Record(quiet), 0, logic::unset_turns, 0);
    logic::emit_condition_suborders(*act_, *unit, {&Record(poison), &Record(quiet)});
    const strings lines = Suborders();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    const std::string tail = " suppress=null log_owner=gone";
    EXPECT_EQ(lines[0], "  show_log_t<8> moment=8 act=41 text=\"K234 [ff8000]Slime[]\"" + tail);
    EXPECT_EQ(lines[1], "  show_log_t<8> moment=8 act=41 text=\"K25 [ff8000]Slime[]\"" + tail);
    EXPECT_EQ(lines[2].rfind("  actor_condition_so unit=" + std::to_string(unit->serial), 0), 0u)
        << lines[2];
    // No line at all: still the icons.
    act_->suborders.clear();
    logic::emit_condition_suborders(*act_, *unit, {&Record(quiet)});
    ASSERT_EQ(act_->suborders.size(), 2u);
    const auto* icons = dynamic_cast<act::actor_condition_so*>(act_->suborders.back().get());
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->at_finish);
    EXPECT_TRUE(icons->at_end);
}

TEST_F(DeathConditions, TheTopLevelFormAppendsLogOrdersAndTheActorCondition) {
    auto unit = Unit(0, 1, 100, 3, 2);
    logic::grant_condition(nullptr, *unit, Record(poison), 0, logic::unset_turns, 0);
    act::order_list_t orders;
    logic::emit_condition_orders(orders, *unit, {&Record(poison), &Record(quiet)});
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_NE(dynamic_cast<act::log_t*>(orders[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<act::log_t*>(orders[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<act::actor_condition_t*>(orders[2].get()), nullptr);
}

}  // namespace death_test
}  // namespace condition_board
