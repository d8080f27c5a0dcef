// The enemies' disguise and growth at their turn end, on the kit's
// two-room floor: room 0 at x 1..4, room 1 at x 9..12 (y 1..3), the
// doorways (5, 1) and (8, 1), the corridor between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/vitals/disguise_growth.h"
#include "battle/rules/logic/action/vitals/level_actions.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_vitals_disguise {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using strings = std::vector<std::string>;

constexpr std::int32_t enemy_id = 500;
constexpr std::int32_t shy_id = 501;             // an enemy that never disguises (chance 0)
constexpr std::int32_t blocked_id = 0x24000099;  // a condition with byte 51 bit 0x04

info::conditioninf_t condition(std::int32_t id, std::uint8_t byte_51 = 0) {
    info::conditioninf_t row{};
    row.set_i32_at(0, id);
    row.set_u8_at(51, byte_51);
    return row;
}

class Disguise : public ::testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10, .bases = {50, 5, 5, 5}},
                       {.id = enemy_id, .bases = {20, 1, 1, 1}},
                       {.id = shy_id, .bases = {20, 1, 1, 1}}});
        std::vector<info::passiveinf_t> rows;
        rows.push_back(battle_kit::passive_row({.carrier = enemy_id, .kind = 84, .r2 = 1.0f}));
        rows.push_back(battle_kit::passive_row({.carrier = shy_id, .kind = 84, .r2 = 0.0f}));
        for (const std::int32_t group :
             {logic::disguised_group, logic::growing_group, logic::grown_group,
              logic::growth_blocked_group, blocked_id}) {
            rows.push_back(battle_kit::passive_row({.carrier = group, .kind = 1}));
        }
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.carrier_id() < b.carrier_id(); });
        battle_.passives(rows);
        gamedata_test::write_table(
            battle_.tree, "btCondition",
            std::vector<info::conditioninf_t>{
                condition(logic::disguised_group), condition(logic::growing_group),
                condition(logic::grown_group), condition(logic::growth_blocked_group),
                condition(blocked_id, 0x04)});
        info::invalidate_tables();
        texts_.texts({{1, {{10, "Hero"}, {enemy_id, "Slime"}}},
                      {2, {{3, "<unit> up"}, {4, "<unit> down"}, {22, "<unit> grows: <str>"}}}});
    }

    void grant(unit::unit_t& unit, std::int32_t group) {
        ASSERT_TRUE(unit.add_passive_group(info::find_conditioninf(group), 1.0).changed) << group;
    }
    strings dump(const act::order_list_t& orders) const {
        return battle_kit::dump_orders(orders).lines;
    }

    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t texts_{battle_.tree};
};

TEST_F(Disguise, AnUnseenEnemyInARoomAwayFromItsDoorwaysDisguises) {
    // Chance 1.0 always lands (no draw is needed for it).
    auto player = battle_.player(1, 3);
    auto enemy = battle_.enemy(11, 3, enemy_id);
    act::order_list_t orders;
    EXPECT_TRUE(logic::try_disguise(*enemy, orders, nullptr));
    EXPECT_TRUE(enemy->has_group(logic::disguised_group));
    // Still disguised with nobody next to it: the turn end stops again.
    act::order_list_t again;
    EXPECT_TRUE(logic::try_disguise(*enemy, again, nullptr));
    EXPECT_TRUE(again.empty());
}

TEST_F(Disguise, ADisguisedEnemyNextToThePlayerIsRevealedAndGoesOn) {
    auto player = battle_.player(10, 2);
    auto enemy = battle_.enemy(11, 3, enemy_id);
    grant(*enemy, logic::disguised_group);
    act::order_list_t orders;
    EXPECT_FALSE(logic::try_disguise(*enemy, orders, nullptr));
    EXPECT_FALSE(enemy->has_group(logic::disguised_group));
    EXPECT_FALSE(logic::reveal_disguise(*enemy, orders, nullptr));
}

TEST_F(Disguise, NoDisguiseWhereItWouldShow) {
    struct case_t {
        std::string what;
        std::int32_t x;
        std::int32_t y;
        std::int32_t id;
    };
    // The player stands in room 0 at (1, 3), out of every enemy's sight.
    const case_t cases[] = {
        {"in the corridor", 6, 1, enemy_id},
        {"beside the doorway (8, 1)", 9, 2, enemy_id},
        {"on the doorway's row", 9, 1, enemy_id},
        {"with a chance of 0", 11, 3, shy_id},
    };
    auto player = battle_.player(1, 3);
    std::uint32_t k = 0;
    for (const case_t& c : cases) {
        auto enemy = battle_.enemy(c.x, c.y, c.id);
        act::order_list_t orders;
        EXPECT_FALSE(logic::try_disguise(*enemy, orders, nullptr)) << c.what;
        EXPECT_FALSE(enemy->has_group(logic::disguised_group)) << c.what;
        battle_.system().units.erase(enemy->serial);
        ++k;
    }
    EXPECT_EQ(k, 4u);
}

TEST_F(Disguise, NoDisguiseInSightOfThePlayerOrUnderABlockingCondition) {
    auto player = battle_.player(10, 1);
    auto seen = battle_.enemy(12, 3, enemy_id);
    act::order_list_t orders;
    // Same room: the player is in view.
    EXPECT_FALSE(logic::try_disguise(*seen, orders, nullptr));
    battle_.system().units.erase(player->serial);
    battle_.system().player_cache.reset();
    auto far_player = battle_.player(1, 3);
    grant(*seen, blocked_id);
    EXPECT_FALSE(logic::try_disguise(*seen, orders, nullptr));
    EXPECT_FALSE(seen->has_group(logic::disguised_group));
}

// ---- Growth

TEST_F(Disguise, AGrowingEnemyGainsALevelAndLosesBothGroups) {
    auto player = battle_.player(1, 3);
    auto enemy = battle_.enemy(11, 3, enemy_id, 0x03);
    grant(*enemy, logic::growing_group);
    grant(*enemy, logic::grown_group);
    const std::int32_t before = enemy->level();
    act::order_list_t orders;
    logic::enemy_growth(*enemy, orders, nullptr);
    EXPECT_EQ(enemy->level(), before + 1);
    EXPECT_FALSE(enemy->has_group(logic::growing_group));
    EXPECT_FALSE(enemy->has_group(logic::grown_group));
    const strings lines = dump(orders);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("change_lv_t"), std::string::npos) << lines[0];
    // Keyed to the enemy alone without a viewer; the player's serial as the
    // other unit of a rise.
    const auto* level = dynamic_cast<const act::change_lv_t*>(orders[0].get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->key, static_cast<gameid::UNIT_ID>(enemy->serial));
    EXPECT_TRUE(level->wait_in_main);
    EXPECT_EQ(level->other_unit, static_cast<gameid::UNIT_ID>(player->serial));
    // The enemy's setter answers 2: its best level rose with it.
    EXPECT_EQ(level->pop_count, 2);
    EXPECT_EQ(level->level, before + 1);
    EXPECT_TRUE(level->log_text == u"[ff8000]Slime[] grows: [ff8000]Slime[] up");
    ASSERT_NE(level->payload, nullptr);
    EXPECT_EQ(*std::static_pointer_cast<std::int32_t>(level->payload), 1);
}

TEST_F(Disguise, AViewerKeysTheLevelOrderToBoth) {
    auto player = battle_.player(1, 3);
    auto enemy = battle_.enemy(11, 3, enemy_id, 0x03);
    grant(*enemy, logic::growing_group);
    act::order_list_t orders;
    logic::enemy_growth(*enemy, orders, player.get());
    const auto* level = dynamic_cast<const act::change_lv_t*>(orders.at(0).get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->key, 0u);
    EXPECT_EQ(level->keys,
              (std::vector<gameid::UNIT_ID>{static_cast<gameid::UNIT_ID>(player->serial),
                                            static_cast<gameid::UNIT_ID>(enemy->serial)}));
}

TEST_F(Disguise, ABlockedGrowthChangesNothing) {
    auto enemy = battle_.enemy(11, 3, enemy_id, 0x03);
    grant(*enemy, logic::growing_group);
    grant(*enemy, logic::growth_blocked_group);
    const std::int32_t before = enemy->level();
    act::order_list_t orders;
    logic::enemy_growth(*enemy, orders, nullptr);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(enemy->level(), before);
    EXPECT_TRUE(enemy->has_group(logic::growing_group));
}

TEST_F(Disguise, TheSecondGroupAloneIsKept) {
    auto enemy = battle_.enemy(11, 3, enemy_id, 0x03);
    grant(*enemy, logic::grown_group);
    act::order_list_t orders;
    logic::enemy_growth(*enemy, orders, nullptr);
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(enemy->has_group(logic::grown_group));
}

TEST_F(Disguise, AnUnchangedLevelStillRemovesTheGroup) {
    // An enemy at its maximum level: the setter reports no change.
    auto enemy = battle_.enemy(11, 3, enemy_id, 0x03);
    logic::change_level(*enemy, enemy->max_level());
    const std::int32_t top = enemy->level();
    ASSERT_EQ(top, enemy->max_level());
    grant(*enemy, logic::growing_group);
    act::order_list_t orders;
    logic::enemy_growth(*enemy, orders, nullptr);
    EXPECT_EQ(enemy->level(), top);
    EXPECT_FALSE(enemy->has_group(logic::growing_group));
    for (const std::string& line : dump(orders)) {
        EXPECT_EQ(line.find("change_lv_t"), std::string::npos) << line;
    }
}

}  // namespace battle_vitals_disguise
