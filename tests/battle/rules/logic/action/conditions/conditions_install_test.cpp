// The condition family's installation: the builders of its kinds in the
// battle's root and the hooks it fills (the attack's counter conditions and
// the death-passive handovers).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/rules/logic/action/conditions/battle_rules_logic_action_conditions_install.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/derived_conditions.h"
#include "battle/rules/logic/action/conditions/refresh.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "condition_board.h"

namespace condition_board {
namespace install_test {

constexpr std::int32_t poison = 0x24000001;

class ConditionInstall : public Board {
protected:
    ConditionInstall() {
        Tables({Condition({.id = poison, .lo = 3, .hi = 3})});
        user_unit_ = Unit(0, 1, 100, 2, 2);
        Start(user_unit_);
    }
    std::shared_ptr<conditions_testing::record_hp_unit_t> user_unit_;
};

TEST_F(ConditionInstall, TheKitsRootBuildsTheFamilysClassesAndTheImplicitOnes) {
    struct case_t {
        std::int32_t kind;
        bool (*is)(logic::action_t&);
    };
    const case_t cases[] = {
        {4, [](logic::action_t& a) { return dynamic_cast<logic::condition_t*>(&a) != nullptr; }},
        {5, [](logic::action_t& a) { return dynamic_cast<logic::refresh_t*>(&a) != nullptr; }},
        {6, [](logic::action_t& a) { return dynamic_cast<logic::balloon_t*>(&a) != nullptr; }},
        {28, [](logic::action_t& a) { return dynamic_cast<logic::inflict_t*>(&a) != nullptr; }},
        {47, [](logic::action_t& a) { return dynamic_cast<logic::greed_t*>(&a) != nullptr; }},
        {61,
         [](logic::action_t& a) { return dynamic_cast<logic::copy_conditions_t*>(&a) != nullptr; }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        const info::skillinf_t row = effect({.kind = c.kind});
        logic::action_ptr built =
            logic::make_action(*act_, *user_, identified_, *use_, row, nullptr);
        ASSERT_NE(built, nullptr);
        EXPECT_TRUE(c.is(*built));
    }
    // A real row of an implicit kind builds nothing; the synthetic rows
    // build the implicit classes.
    const info::skillinf_t sixty = effect({.kind = logic::implicit_bad_condition_kind});
    EXPECT_EQ(logic::make_action(*act_, *user_, identified_, *use_, sixty, nullptr), nullptr);
    logic::action_ptr bad = logic::make_bad_condition(
        *act_, *user_, identified_, *use_,
        logic::make_synthetic_row(logic::implicit_bad_condition_kind), nullptr);
    EXPECT_NE(dynamic_cast<logic::bad_condition_t*>(bad.get()), nullptr);
    logic::action_ptr hug = logic::make_hug_condition(
        *act_, *user_, identified_, *use_,
        logic::make_synthetic_row(logic::implicit_hug_condition_kind), nullptr);
    EXPECT_NE(dynamic_cast<logic::hug_condition_t*>(hug.get()), nullptr);
}

TEST_F(ConditionInstall, ACounterConditionRowIsAppliedWithTheDefenderAsItsUser) {
    tavrin::battle::battle_hooks_t hooks;
    logic::install_condition_hooks(hooks);
    ASSERT_TRUE(static_cast<bool>(hooks.counter_condition));
    EXPECT_TRUE(static_cast<bool>(hooks.condition_handover_orders));
    EXPECT_TRUE(static_cast<bool>(hooks.condition_handover_suborders));
    // The defender (an enemy) counters the act's user with a certain poison.
    auto defender = Unit(0x04, 0, 100, 3, 2);
    const info::skillinf_t row = effect({.kind = 4, .word_32 = poison, .real_52 = 100.0f});
    int lines = 0;
    hooks.counter_condition(*act_, row, *defender, *user_unit_, [&lines] { ++lines; });
    EXPECT_TRUE(user_unit_->has_group(poison));
    EXPECT_FALSE(defender->has_group(poison));
    // No reflection: the deferred line is the attack's, not called here.
    EXPECT_EQ(lines, 0);
}

// The counter slot is filled once: a second fill is a wiring fault, not a
// silent keep of the first.
TEST(ConditionInstallSlots, ASecondFillOfTheCounterSlotIsAWiringFault) {
    tavrin::battle::battle_hooks_t hooks;
    hooks.counter_condition.Set([](act::action_t&, const info::skillinf_t&, bu::unit_t&,
                                   bu::unit_t&, std::function<void()>) {});
    EXPECT_DEBUG_DEATH(logic::install_condition_hooks(hooks), "is filled twice");
}

}  // namespace install_test
}  // namespace condition_board
