// The link refreshes of a changed unit (its partner's and its own passive
// group 0x24000007 pass, then an NPC's show), in the order form and the act
// form, and the visibility query they end with.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action_board.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"

namespace battle_action_protocol_links {

using namespace action_board;

// The fixture replaces four hooks with recorders that append to trace_, so a test can compare the
// exact order in which a refresh calls them. The holder is an NPC and the held one a plain unit,
// joined by one hug, so both the show and its absence can be tested.
class LinkRefresh : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        auto& hooks = rig_.root.hooks;
        hooks.passive_group_24000007_orders.Clear();
        hooks.passive_group_24000007_orders.Set([this](unit::unit_t& unit, act::order_list_t&) {
            trace_.push_back("orders " + name(unit));
        });
        hooks.passive_group_24000007_suborders.Clear();
        hooks.passive_group_24000007_suborders.Set([this](unit::unit_t& unit, act::action_t&) {
            trace_.push_back("suborders " + name(unit));
        });
        hooks.emit_show_order.Clear();
        hooks.emit_show_order.Set([this](unit::npc_unit_t& unit, act::order_list_t&, bool flag,
                                         const act::emit_context_t*) {
            trace_.push_back("show " + name(unit) + (flag ? " animated" : ""));
        });
        hooks.emit_show_suborder.Clear();
        hooks.emit_show_suborder.Set([this](unit::npc_unit_t& unit, act::action_t&, bool flag) {
            trace_.push_back("show suborder " + name(unit) + (flag ? " animated" : ""));
        });
        holder_ = npc(0x20000001);
        held_ = unit_at(0x20000002, side_of(0x01, 0), 3, 2);
        // One hug_t is reached from both sides, through hug on the holder and hugged_by on the
        // held unit. This is what lets link_partner answer in either direction.
        holder_->hug = std::make_shared<unit::hug_t>();
        unit::take_part(holder_->hug->holder_serial, holder_->hug->holder, holder_);
        unit::take_part(holder_->hug->held_serial, holder_->hug->held, held_);
        held_->hugged_by = holder_->hug;
        // Starts non-null so that a test can see the refresh reset it.
        holder_->hide_token = std::make_shared<std::int32_t>(1);
    }
    // Built by hand because the show hooks take an npc_unit_t, while unit_at supplies the plain
    // test unit. The unit must also be added to system_, as done here.
    std::shared_ptr<battle_kit::test_npc_t> npc(std::uint32_t serial) {
        unit::init_record_t init;
        init.system = system_;
        init.serial = serial;
        init.record = &records_[1];
        init.side = side_of(0, 1);
        auto made = std::make_shared<battle_kit::test_npc_t>(init);
        system_->add_unit(made);
        return made;
    }
    // Keeps the low byte of the serial, so 0x20000001 reads "1" and 0x20000002 reads "2" in the
    // trace.
    static std::string name(const unit::unit_t& unit) { return std::to_string(unit.serial & 0xFF); }

    std::vector<std::string> trace_;
    std::shared_ptr<battle_kit::test_npc_t> holder_;
    std::shared_ptr<battle_kit::test_unit_t> held_;
    act::order_list_t orders_;
};

TEST_F(LinkRefresh, ThePartnersPassComesFirstThenTheUnitsThenTheShow) {
    EXPECT_EQ(logic::link_partner(*holder_), held_);
    EXPECT_EQ(logic::link_partner(*held_), holder_);
    logic::refresh_linked_units(*holder_, orders_);
    EXPECT_EQ(trace_, (std::vector<std::string>{"orders 2", "orders 1", "show 1 animated"}));
    EXPECT_EQ(holder_->hide_token, nullptr) << "the hidden flag is cleared";
}

TEST_F(LinkRefresh, ADeadPartnerAndAUnitOfAnotherClassAreLeftOut) {
    // A value of 0.5 already counts as dead although it is above zero; 10.0 below brings the
    // partner back.
    held_->raw_hp_value = 0.5;
    logic::refresh_linked_units(*holder_, orders_);
    EXPECT_EQ(trace_, (std::vector<std::string>{"orders 1", "show 1 animated"}));
    trace_.clear();
    held_->raw_hp_value = 10.0;
    // Started from the held unit, the partner is the NPC and goes first. Being the partner does
    // not earn it a show: that depends on the unit the refresh was called for.
    logic::refresh_linked_units(*held_, orders_);
    EXPECT_EQ(trace_, (std::vector<std::string>{"orders 1", "orders 2"})) << "no show";
}

TEST_F(LinkRefresh, TheActFormRecordsSuborders) {
    // The held unit is the act's user, but the order follows the unit passed to the call: the
    // holder's partner, 2, still comes first.
    start_act(held_, effect_row(3));
    logic::trigger_passive_group_24000007(*holder_, *act_);
    EXPECT_EQ(trace_,
              (std::vector<std::string>{"suborders 2", "suborders 1", "show suborder 1 animated"}));
    EXPECT_EQ(holder_->hide_token, nullptr);
}

TEST_F(LinkRefresh, EmptyHooksRecordNothing) {
    // These are the two hooks the order form reaches for the holder. With both empty the hide
    // token is still reset, so that step must not depend on a hook being set.
    rig_.root.hooks.passive_group_24000007_orders.Clear();
    rig_.root.hooks.emit_show_order.Clear();
    logic::refresh_linked_units(*holder_, orders_);
    EXPECT_TRUE(trace_.empty());
    EXPECT_TRUE(orders_.empty());
    EXPECT_EQ(holder_->hide_token, nullptr);
}

TEST_F(LinkRefresh, AHidingStealthyUnitIsNotVisible) {
    EXPECT_TRUE(holder_->is_visible());
    EXPECT_TRUE(held_->is_visible());
    holder_->stealthy = true;
    // Both flags are needed to hide the unit: hiding stays true below, and dropping stealthy alone
    // makes it visible again. The hide token set in SetUp is still there when the first check
    // finds the holder visible.
    tavrin::battle::logic::ai_of(*holder_)->hiding = true;
    EXPECT_FALSE(holder_->is_visible());
    holder_->stealthy = false;
    EXPECT_TRUE(holder_->is_visible());
}

}  // namespace battle_action_protocol_links
