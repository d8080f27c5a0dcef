// The act handlers of the turn driver (no act, still, walk) with the last
// command they record in the player controller, and the refresh of every
// unit's condition display at an act.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_board.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/act_emitters.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/globals.h"
#include "gamedata/tables/unit_records.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_emit_handlers {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
using area_board::board_t;

constexpr std::int32_t marked_id = 610;

// A board whose record 610 carries kind-32 rows (7 with second value 3, 0
// with second value 7: sorted and unique 3, 7) and a kind-95 row of 4.
class handler_board_t : public board_t {
public:
    handler_board_t() : board_t(battle_kit::two_room_floor) {
        battle.unit_records(
            {battle_kit::unit_row({.id = area_board::player_id, .bases = {50, 1, 1, 1}}),
             battle_kit::unit_row({.id = area_board::plain_id, .bases = {20, 1, 1, 1}}),
             battle_kit::unit_row({.id = marked_id, .bases = {20, 1, 1, 1}})});
        battle.passives({unit_data::passive(marked_id, 32, 7, 0, 0, 3),
                         unit_data::passive(marked_id, 32, 0, 0, 0, 7),
                         unit_data::passive(marked_id, 95, 4)});
    }
};

const tavrin::info::skill_entry_t kEarlierEntry{};

class EmitHandlers : public testing::Test {
protected:
    void SetUp() override {
        player_ = board_.player(3, 3);
        player_->dir = 2;
        // An earlier command the handlers overwrite.
        pc_ = logic::pc_of(*player_);
        ASSERT_NE(pc_, nullptr);
        pc_->command_flag = true;
        pc_->command_entry = &kEarlierEntry;
        pc_->command_id = 0x22000042u;
    }

    std::string Where() const {
        return std::to_string(player_->footprint.x0) + "," + std::to_string(player_->footprint.y0) +
               " facing " + std::to_string(player_->dir);
    }

    void ExpectCommand(std::uint32_t id) const {
        EXPECT_FALSE(pc_->command_flag);
        EXPECT_EQ(pc_->command_entry, nullptr);
        EXPECT_EQ(pc_->command_id, id);
    }

    // Runs `handler` as the turn driver does: an empty action, flick 0.
    bool Run(const logic::act_handler& handler, act::order_list_t& orders) {
        std::shared_ptr<act::action_t> action;
        logic::FLICK_WEAPON flick = logic::flick_weapon_none;
        const bool used = handler(orders, action, flick);
        EXPECT_EQ(action, nullptr);
        EXPECT_EQ(flick, logic::flick_weapon_none);
        return used;
    }

    handler_board_t board_;
    std::shared_ptr<tavrin::battle::unit::player_unit_t> player_;
    logic::pc_t* pc_ = nullptr;
};

TEST_F(EmitHandlers, TheNoActHandlerChangesNothing) {
    act::order_list_t orders;
    EXPECT_FALSE(Run(logic::make_no_act_handler(), orders));
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(pc_->command_flag);
    EXPECT_EQ(pc_->command_entry, &kEarlierEntry);
    EXPECT_EQ(pc_->command_id, 0x22000042u);
    EXPECT_EQ(Where(), "3,3 facing 2");
}

TEST_F(EmitHandlers, TheStillHandlerAppendsItsOrderFromTheCallersPair) {
    logic::still_request_t request{-1, 1};
    const logic::act_handler handler = logic::make_still_handler(*player_, &request);
    // The handler reads the pair when it runs, not when it was built.
    request = {5, 0};
    act::order_list_t orders;
    orders.push_back(nullptr);
    EXPECT_FALSE(Run(handler, orders));
    ExpectCommand(0x10000082u);
    ASSERT_EQ(orders.size(), 2u);
    const auto* still = dynamic_cast<const act::still_t*>(orders[1].get());
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->unit, static_cast<std::int32_t>(player_->serial));
    EXPECT_EQ(still->direction, 5);
    EXPECT_FALSE(still->run_in_place);

    request = {-1, 1};
    EXPECT_FALSE(Run(handler, orders));
    const auto* kept = dynamic_cast<const act::still_t*>(orders.back().get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->direction, -1);
    EXPECT_TRUE(kept->run_in_place);
    // Standing still moves nothing here; the order does the presentation.
    EXPECT_EQ(Where(), "3,3 facing 2");
}

// Directions 0 to 8 pass the handler's unsigned test and reach the walking
// step; -1 and 9 only record the command. Direction 0 steps north onto
// (3, 2); direction 8 moves by no offset and the facing stays 2 (a saved
// facing is always 0..7), yet its step records a move order.
TEST_F(EmitHandlers, TheWalkHandlerStepsOnlyForDirectionsZeroToEight) {
    struct case_t {
        std::int32_t direction;
        std::size_t orders;
        const char* at;
    };
    const case_t cases[] = {
        {-1, 0, "3,3 facing 2"},
        {9, 0, "3,3 facing 2"},
        {static_cast<std::int32_t>(0x80000000u), 0, "3,3 facing 2"},
        {8, 1, "3,3 facing 2"},
        {0, 1, "3,2 facing 0"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.direction);
        handler_board_t board;
        auto player = board.player(3, 3);
        player->dir = 2;
        std::int32_t direction = c.direction;
        act::order_list_t orders;
        std::shared_ptr<act::action_t> action;
        logic::FLICK_WEAPON flick = logic::flick_weapon_none;
        EXPECT_FALSE(logic::make_walk_handler(*player, &direction)(orders, action, flick));
        const logic::pc_t* pc = logic::pc_of(*player);
        EXPECT_EQ(pc->command_id, 0x10000081u);
        EXPECT_EQ(pc->command_entry, nullptr);
        EXPECT_FALSE(pc->command_flag);
        ASSERT_EQ(orders.size(), c.orders);
        EXPECT_EQ(std::to_string(player->footprint.x0) + "," +
                      std::to_string(player->footprint.y0) + " facing " +
                      std::to_string(player->dir),
                  c.at);
        if (c.orders == 1) {
            const auto* move = dynamic_cast<const act::move_t*>(orders[0].get());
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->direction, player->dir);
            EXPECT_EQ(move->unit, static_cast<std::int32_t>(player->serial));
        }
    }
}

TEST_F(EmitHandlers, AWalkOrStillNeverCountsAsAUse) {
    std::int32_t direction = 4;
    logic::still_request_t request{-1, 0};
    act::order_list_t orders;
    EXPECT_FALSE(Run(logic::make_walk_handler(*player_, &direction), orders));
    EXPECT_FALSE(Run(logic::make_still_handler(*player_, &request), orders));
    EXPECT_EQ(orders.size(), 2u);
    ExpectCommand(0x10000082u);
}

TEST_F(EmitHandlers, AnEmptyHandlerIsAllowed) {
    const logic::act_handler empty;
    EXPECT_FALSE(static_cast<bool>(empty));
}

// ---- The condition display refresh.

TEST_F(EmitHandlers, ConditionRefreshAppendsOneSuborderPerUnitInSerialOrder) {
    auto enemy = board_.enemy(1, 1, marked_id);
    auto ally = board_.ally(4, 1);
    // The shared common set is dropped, even while someone still holds it;
    // the units' queries that follow build a new one.
    auto common = std::make_shared<const tavrin::battle::common_passive_set_t>();
    board_.globals().kept.common_passives = common;
    tavrin::info::skillinf_t skill{};
    act::action_t action(*player_, skill, {});
    logic::refresh_actor_conditions(action, board_.system());
    EXPECT_NE(board_.globals().kept.common_passives.lock(), common);
    EXPECT_EQ(common.use_count(), 1);

    // Three units, by ascending serial: the player, the enemy, the ally.
    ASSERT_EQ(action.suborders.size(), 3u);
    ASSERT_LT(player_->serial, enemy->serial);
    ASSERT_LT(enemy->serial, ally->serial);
    const std::uint32_t serials[] = {player_->serial, enemy->serial, ally->serial};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto* so = dynamic_cast<const act::actor_condition_so*>(action.suborders[k].get());
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->unit, static_cast<std::int32_t>(serials[k]));
        EXPECT_FALSE(so->at_finish);
        EXPECT_FALSE(so->at_end);
        if (k == 1) {
            EXPECT_EQ(so->added, (std::vector<std::int32_t>{3, 7}));
            EXPECT_EQ(so->removed, (std::vector<std::int32_t>{4}));
        } else {
            EXPECT_TRUE(so->added.empty());
            EXPECT_TRUE(so->removed.empty());
        }
    }
}

TEST_F(EmitHandlers, ConditionRefreshOfAnEmptyBattleAppendsNothing) {
    tavrin::info::skillinf_t skill{};
    act::action_t action(*player_, skill, {});
    board_.system().units.clear();
    logic::refresh_actor_conditions(action, board_.system());
    EXPECT_TRUE(action.suborders.empty());
}

}  // namespace battle_emit_handlers
