// DP gains and decay, the newly available deviltry skills and their
// orders and suborders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/vitals/dp_changes.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/state/order_dump.h"
#include "vitals_board.h"

namespace battle_vitals_dp {

using namespace vitals_board;

constexpr std::int32_t free_skill = 0x22000400;   // cost 0
constexpr std::int32_t cheap_skill = 0x22000401;  // cost 10
constexpr std::int32_t dear_skill = 0x22000402;   // cost 30

// The index of level 99 over the three records, in table order: the
// running counts 1, 2, 3 at the costs 0, 10, 30 give the rates
// (0 - 0) / (1 - 0) = 0 at 0, (10 - 0) / (2 - 1) = 10 at 10 and
// (30 - 10) / (3 - 2) = 20 at 30; the cap is 30.
class Dp : public VitalsBoard {
protected:
    void SetUp() override {
        VitalsBoard::SetUp();
        std::vector<info::skillinf_t> skills;
        for (const auto& [id, cost] :
             {std::pair{free_skill, 0}, std::pair{cheap_skill, 10}, std::pair{dear_skill, 30}}) {
            info::skillinf_t row = action_board::effect_row(1, 0, 0, 0, 0, id);
            row.set_i16_at(6, static_cast<std::int16_t>(cost));
            skills.push_back(row);
        }
        gamedata_test::write_table(tree_, "btSkill", skills);
        std::vector<info::deviltryinf_t> devils;
        for (const std::int32_t id : {free_skill, cheap_skill, dear_skill}) {
            info::deviltryinf_t row{};
            row.set_i32_at(0, id);
            row.set_i32_at(16, id);
            devils.push_back(row);
        }
        gamedata_test::write_table(tree_, "btDeviltry", devils);
        info::invalidate_tables();
        texts_.texts(
            {{1,
              {{10, "Hero"}, {free_skill, "Free"}, {cheap_skill, "Cheap"}, {dear_skill, "Dear"}}},
             {2, {{145, "<skill> awakens"}}}});
        hero_ = player();
    }
    float& dp() { return rig_.game.status_record.dp; }
    strings dump(const act::order_list_t& orders) const {
        return battle_kit::dump_orders(orders).lines;
    }
    // A companion bound to the DP by passive 134.
    std::shared_ptr<battle_kit::test_unit_t> bound_valet(std::uint32_t serial) {
        auto made = plain(serial, side_of(0x02, 0), rec_second, 3, 3);
        give(*made, {.kind = 134});
        return made;
    }

    std::shared_ptr<unit::player_unit_t> hero_;
};

TEST_F(Dp, TheIndexOfLevel99GivesTheCapAndTheRates) {
    const auto index = logic::deviltry_index_99(battle());
    EXPECT_EQ(index->maximum(), 30);
    EXPECT_EQ(index->gauge(), (std::map<std::int32_t, float>{{0, 0.0f}, {10, 10.0f}, {30, 20.0f}}));
    // Kept: the second call answers the same index.
    EXPECT_EQ(logic::deviltry_index_99(battle()), index);
}

TEST_F(Dp, AFirstGainUnlocksTheFreeSkillAndThoseItReachesInTableOrder) {
    // From 0: the first threshold above 0 is 10 (rate 10): 1 x 10 + 0 = 10.
    // The free skill (cost 0) and the cheap one (10 <= 10) become available.
    const logic::dp_gain_t gain = logic::apply_dp_gain(battle(), *hero_, 1);
    EXPECT_TRUE(gain.changed);
    EXPECT_EQ(gain.dp, 10);
    EXPECT_EQ(gain.skills, (std::vector<std::int32_t>{free_skill, cheap_skill}));
    EXPECT_EQ(dp(), 10.0f);
    EXPECT_EQ(hero_->dp_pending, std::vector<std::int32_t>{dear_skill});
    // From 10: the first threshold above 10 is 30 (rate 20): 10 + 20 = 30.
    const logic::dp_gain_t next = logic::apply_dp_gain(battle(), *hero_, 1);
    EXPECT_EQ(next.dp, 30);
    EXPECT_EQ(next.skills, std::vector<std::int32_t>{dear_skill});
}

TEST_F(Dp, AGainCutByTheCapToTheCurrentValueMakesNoOrder) {
    dp() = 30.0f;
    const int changes = rig_.game.status_changes;
    act::order_list_t orders;
    logic::emit_dp_orders(orders, *hero_, 5, nullptr);
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(dp(), 30.0f);
    EXPECT_EQ(rig_.game.status_changes, changes);
    EXPECT_FALSE(hero_->dp_pending_built);
}

TEST_F(Dp, ANegativeDpCountsAsZero) {
    // int(-5) = -5: the first threshold above it is 0, whose rate is 0:
    // 1 x 0 + max(-5, 0) = 0, which differs from -5: stored as 0.
    dp() = -5.0f;
    const logic::dp_gain_t gain = logic::apply_dp_gain(battle(), *hero_, 1);
    EXPECT_TRUE(gain.changed);
    EXPECT_EQ(gain.dp, 0);
    EXPECT_EQ(dp(), 0.0f);
    // The free skill counts as reached with the first change.
    EXPECT_EQ(gain.skills, std::vector<std::int32_t>{free_skill});
}

TEST_F(Dp, ANanDpFromABadSaveCountsAsZero) {
    dp() = std::numeric_limits<float>::quiet_NaN();
    const logic::dp_gain_t gain = logic::apply_dp_gain(battle(), *hero_, 1);
    EXPECT_TRUE(gain.changed);
    EXPECT_EQ(gain.dp, 10);
    EXPECT_EQ(dp(), 10.0f);
}

TEST_F(Dp, TheOrdersAreTheDpChangeThenOneLinePerSkill) {
    act::order_list_t orders;
    logic::emit_dp_orders(orders, *hero_, 1, nullptr);
    const strings lines = dump(orders);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_NE(lines[0].find("change_dp_t"), std::string::npos);
    EXPECT_NE(lines[0].find("dp=10"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[ff80ff]Free[] awakens"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("[ff80ff]Cheap[] awakens"), std::string::npos) << lines[2];
}

TEST_F(Dp, TheDpOrderIsKeyedToThePlayerOrToTheSource) {
    act::order_list_t orders;
    logic::emit_change_dp(orders, *hero_, -3, nullptr);
    const std::vector<gameid::UNIT_ID> source{0x20000044u};
    logic::emit_change_dp(orders, *hero_, 7, &source);
    ASSERT_EQ(orders.size(), 2u);
    const auto* own = dynamic_cast<const act::toppable_t*>(orders[0].get());
    const auto* sourced = dynamic_cast<const act::toppable_t*>(orders[1].get());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(sourced, nullptr);
    EXPECT_EQ(own->key, static_cast<gameid::UNIT_ID>(hero_->serial));
    EXPECT_TRUE(own->keys.empty());
    EXPECT_FALSE(own->chain_in_stage);
    EXPECT_TRUE(own->wait_in_main);
    EXPECT_EQ(sourced->key, 0u);
    EXPECT_EQ(sourced->keys, source);
    EXPECT_FALSE(sourced->chain_in_stage);
    EXPECT_FALSE(sourced->wait_in_main);
    EXPECT_NE(dump(orders)[0].find("dp=0"), std::string::npos);
}

TEST_F(Dp, TheSuborderFormShowsTheDpAndTheLines) {
    start_act(hero_, rows_kept_.emplace_back(vital_row(2, 0, 0, 0, 0.0f)));
    logic::emit_dp_suborders(battle(), *act_, 1);
    const strings shown = suborders();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("show_dp_t"), std::string::npos);
    EXPECT_EQ(lines(), (strings{"[ff80ff]Free[] awakens", "[ff80ff]Cheap[] awakens"}));
}

TEST_F(Dp, NewSkillsFlashEveryCompanion) {
    auto valet = plain(0x20000030, side_of(0x02, 0), rec_second, 3, 3);
    valet->raw_hp_value = 0.0;  // dead ones too
    act::order_list_t orders;
    logic::emit_dp_orders(orders, *hero_, 1, nullptr);
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_NE(dump(orders)[3].find("flash_unit_t"), std::string::npos);
}

TEST_F(Dp, TheDecayRunsOnlyWithALiveBoundCompanionAndStaysWithinTheCap) {
    struct case_t {
        float before;
        float after;
        bool leaving;
    };
    // Cell 70 absent: decay 1.0. 40 (above the cap) -> min(39, 30) = 30;
    // 0.5 -> 0 and the companions leave.
    const case_t cases[] = {{5.0f, 4.0f, false},
                            {40.0f, 30.0f, false},
                            {0.5f, 0.0f, true},
                            {1.5f, 0.5f, true},
                            {0.0f, 0.0f, true}};
    dp() = 5.0f;
    EXPECT_FALSE(logic::decay_dp(battle(), *hero_).changed);
    EXPECT_EQ(dp(), 5.0f);
    auto valet = bound_valet(0x20000030);
    for (const case_t& c : cases) {
        dp() = c.before;
        const logic::dp_decay_t decay = logic::decay_dp(battle(), *hero_);
        EXPECT_TRUE(decay.changed);
        EXPECT_EQ(dp(), c.after) << c.before;
        EXPECT_EQ(decay.dp, static_cast<std::int32_t>(c.after)) << c.before;
        EXPECT_EQ(decay.leaving.size(), c.leaving ? 1u : 0u) << c.before;
    }
    // A fallen companion no longer keeps the decay going.
    valet->raw_hp_value = 0.0;
    dp() = 5.0f;
    EXPECT_FALSE(logic::decay_dp(battle(), *hero_).changed);
}

TEST_F(Dp, TheDecayAmountIsCell70) {
    texts_.config({{70, 2.5}});
    bound_valet(0x20000030);
    dp() = 5.0f;
    logic::decay_dp(battle(), *hero_);
    EXPECT_EQ(dp(), 2.5f);
}

TEST_F(Dp, AnEmptyIndexGainsNothing) {
    gamedata_test::write_table(tree_, "btDeviltry", std::vector<info::deviltryinf_t>{});
    info::invalidate_tables();
    battle().globals->kept.deviltry_index_99.reset();
    dp() = 0.0f;
    const logic::dp_gain_t gain = logic::apply_dp_gain(battle(), *hero_, 5);
    EXPECT_FALSE(gain.changed);
    EXPECT_EQ(dp(), 0.0f);
}

}  // namespace battle_vitals_dp
