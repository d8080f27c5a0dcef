// The darkness check and its display: a side's darkness lasts while a
// kind-131 unit of that side stands on the floor.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/logic/action/field_states/battle_rules_logic_action_field_states_install.h"
#include "battle/rules/logic/action/field_states/darkness.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/hooks.h"
#include "field_board.h"

namespace battle_field_darkness {

using namespace field_board;
using strings = std::vector<std::string>;

// Each test sets the stored darkness values and the units that back them separately, so the two
// can disagree. The hero carries no kind-131 passive and so backs neither side, though it stands
// on the floor in every test.
class Darkness : public Board {
protected:
    // The base set-up must come first: it registers the unit records and the passive that unit_at
    // relies on.
    void SetUp() override {
        Board::SetUp();
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    }
    // Replaces the whole state, whatever units stand. Without this call the pointer stays null,
    // which means no darkness at all.
    void pair(float friendly, float hostile) {
        battle().floor_settings.darkness = std::make_unique<tavrin::battle::darkness_state_t>();
        battle().floor_settings.darkness->friendly_side = friendly;
        battle().floor_settings.darkness->hostile_side = hostile;
    }
    // 0.6f widened to a double is not exactly 0.6, so expected texts take the number from the
    // kit's formatter instead of a typed literal.
    static std::string level(float value) { return battle_kit::dump_double(value); }
    // Unlike suborders(), this keeps the first dump line, since a bare order list has no line for
    // an act to skip.
    std::vector<std::string> order_lines(const act::order_list_t& orders) {
        const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
        EXPECT_TRUE(dump.missing.empty());
        return dump.lines;
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
};

TEST_F(Darkness, WithoutAPairNothingIsRecordedWhateverUnitsStand) {
    unit_at(0x20000002, sides(0, 0x01), 4, 2, monster_id, true);
    const logic::darkness_check_t check = logic::check_darkness(battle());
    EXPECT_FALSE(check.changed);
    EXPECT_EQ(check.level, 0.0f);
    act::order_list_t orders;
    logic::push_show_dark(battle(), orders, hero_.get(), true);
    EXPECT_TRUE(orders.empty());
    // The act is only built, never run, so its suborders can come only from the direct push below.
    start(hero_, state_row(2, 0));
    logic::push_show_dark_so(battle(), *act_);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(battle().floor_settings.darkness, nullptr);
}

TEST_F(Darkness, TheOnlySourceFallingWithTheOtherSideAt0DeletesThePairAndShows0) {
    auto caster = unit_at(0x20000002, sides(0, 0x01), 4, 2, monster_id, true);
    pair(0.0f, 0.5f);
    // With the caster standing, 0.5 is backed and nothing changes, so the change seen later comes
    // from the removal alone.
    EXPECT_FALSE(logic::check_darkness(battle()).changed);
    // The local pointer still keeps the unit alive; leaving the battle's unit list is what ends
    // its darkness.
    battle().units.erase(caster->serial);
    start(hero_, state_row(2, 0));
    logic::push_show_dark_so(battle(), *act_);
    EXPECT_EQ(battle().floor_settings.darkness, nullptr);
    EXPECT_EQ(suborders(), strings{"show_dark_so level=0 mode=1"});
}

// Step 4 answers changed even when both values were already 0.0: the pair
// goes.
TEST_F(Darkness, APairWithoutAnySourceIsDeletedAsAChange) {
    pair(0.0f, 0.0f);
    const logic::darkness_check_t check = logic::check_darkness(battle());
    EXPECT_TRUE(check.changed);
    EXPECT_EQ(check.level, 0.0f);
    EXPECT_EQ(battle().floor_settings.darkness, nullptr);
}

// The friendly 0.3 drops to 0 while the hostile 0.6 keeps its source, so the pair survives and the
// level is max(0, 0.6) = 0.6. An order is recorded although the larger value was 0.6 before too.
// Its key 536870913 is the hero's serial 0x20000001.
TEST_F(Darkness, ASideLosingItsSourceDropsTo0AndTheLargerSideIsStillShown) {
    auto friendly = unit_at(0x20000002, sides(0x02, 0), 3, 2, monster_id, true);
    unit_at(0x20000003, sides(0, 0x01), 4, 2, monster_id, true);
    pair(0.3f, 0.6f);
    battle().units.erase(friendly->serial);
    act::order_list_t orders;
    logic::push_show_dark(battle(), orders, hero_.get(), false);
    EXPECT_EQ(battle().floor_settings.darkness->friendly_side, 0.0f);
    EXPECT_EQ(battle().floor_settings.darkness->hostile_side, 0.6f);
    EXPECT_EQ(order_lines(orders),
              strings{"show_dark_t key=536870913 keys=[] A=0 B=0 mode=0 darkness=" + level(0.6f) +
                      " dark_arg=1"});
}

TEST_F(Darkness, EverySideStillSourcedRecordsNothing) {
    unit_at(0x20000002, sides(0x02, 0), 3, 2, monster_id, true);
    unit_at(0x20000003, sides(0, 0x01), 4, 2, monster_id, true);
    pair(0.3f, 0.6f);
    act::order_list_t orders;
    // With no change there is no order to key or chain, so neither the null unit nor the flag
    // leaves a trace.
    logic::push_show_dark(battle(), orders, nullptr, true);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(battle().floor_settings.darkness->friendly_side, 0.3f);
}

// One unit with both side bytes is a source of both sides; a unit without
// passive 131 is none.
TEST_F(Darkness, OneUnitCanSourceBothSidesAndOthersSourceNone) {
    unit_at(0x20000002, sides(0x02, 0x01), 3, 2, monster_id, true);
    unit_at(0x20000003, sides(0, 0x01), 4, 2, monster_id, false);
    pair(0.4f, 0.4f);
    const logic::darkness_check_t check = logic::check_darkness(battle());
    EXPECT_FALSE(check.changed);
    EXPECT_EQ(check.level, 0.4f);
}

// The installed slots: the order keyed by the hook's value and chained
// after everything for the flag (0x100), the suborder form; a slot another
// filler took first is a wiring fault.
TEST_F(Darkness, TheInstalledSlotsKeyAndChainTheOrderAsAsked) {
    tavrin::battle::battle_hooks_t hooks;
    logic::install_field_state_hooks(hooks);
    ASSERT_TRUE(hooks.push_show_dark);
    ASSERT_TRUE(hooks.push_show_dark_so);
    // No source stands for the 0.7, so the check drops it to 0; both sides are then 0, the pair is
    // deleted and the order shows darkness 0.
    pair(0.7f, 0.0f);
    act::order_list_t orders;
    hooks.push_show_dark(battle(), orders, 0, true);
    EXPECT_EQ(order_lines(orders),
              strings{"show_dark_t key=0 keys=[] A=0 B=1 mode=0 darkness=0 dark_arg=1"});
    EXPECT_EQ(battle().floor_settings.darkness, nullptr);

    tavrin::battle::battle_hooks_t filled;
    filled.push_show_dark_so.Set([](tavrin::battle::state_t&, act::action_t&) {});
    // The death is expected only in debug builds; with NDEBUG defined the statement just runs.
    EXPECT_DEBUG_DEATH(logic::install_field_state_hooks(filled),
                       "the hook slot \"battle.push_show_dark_so\" is filled twice");
}

}  // namespace battle_field_darkness
