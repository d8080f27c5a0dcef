// The act execution end to end on the kit's two-room floor: confusion, the
// use message, the acts without targets, the actions an act builds and
// the closing (serials, the order appended, the last actor).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/act/action.h"
#include "battle/globals.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/floor_rows.h"
#include "battle/kit/order_dump.h"
#include "battle/logic/action/execute/execute_act.h"
#include "battle/logic/action/relocation.h"
#include "battle/logic/action/use_context.h"
#include "battle/system.h"
#include "battle/unit/kinds/enemy_unit.h"
#include "battle/unit/kinds/player_unit.h"
#include "battle/unit/unit_data_fixture.h"
#include "gamedata/dungeon_record.h"
#include "gamedata/dungeon_streams.h"
#include "gamedata/gamedata_test_util.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_act_execute {

namespace act = tavrin::battle::act;
namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using unit_data::passive;

constexpr std::int32_t hero = 10;
constexpr std::int32_t slime = 500;
constexpr std::int32_t bad_slime = 501;  // passive 114

constexpr std::int32_t strike = 0x22000100;  // one attack row
constexpr std::int32_t twin = 0x22000110;    // two attack rows, both inflicting
constexpr std::int32_t own60 = 0x22000120;   // a row of kind 60 of its own
constexpr std::int32_t plain = 0x22000130;   // attack row without inflict
constexpr std::int32_t marked = 0x22000140;  // spares marked (byte 76 bit 1)
// Byte 84 bit 5 on the first row, bit 2 of byte 83 clear.
constexpr std::int32_t last_actor_skill = 0x22000150;

info::skillinf_t row(std::int32_t id, std::int32_t kind, std::uint8_t byte_32 = 0,
                     std::uint8_t byte_84 = 0) {
    info::skillinf_t r{};
    r.set_i32_at(0, id);
    r.set_i32_at(8, 0x23FFFFFF);
    r.set_i32_at(28, kind);
    r.set_u8_at(32, byte_32);
    r.set_u8_at(84, byte_84);
    return r;
}

class ExecuteAct : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = hero, .bases = {50, 5, 5, 5}},
                       {.id = slime, .bases = {30, 1, 1, 1}},
                       {.id = bad_slime, .bases = {30, 1, 1, 1}}});
        battle_.passives({passive(bad_slime, 114, 0)});
        info::skillinf_t spared = row(marked, 3);
        spared.set_u8_at(76, 0x02);
        rows_ = {row(strike, 3),
                 row(twin, 2, 0x01),
                 row(twin, 2, 0x01),
                 row(own60, 60),
                 row(plain, 2),
                 spared,
                 row(last_actor_skill, 3, 0, 0x20)};
        gamedata_test::write_table(battle_.tree, "btSkill", rows_);
        info::invalidate_tables();
        battle_kit::floor_data_t(battle_.tree)
            .texts({{1, {{hero, "Hero"}, {slime, "Slime"}, {strike, "Strike"}}},
                    {2, {{300, "<unit> uses <skill>"}, {123, "<unit> 123 <skill>"}}}});
        battle_.system().init_token.reset();
        hero_ = battle_.player(2, 2);
    }

    // The first row of `id` in the skill table (an act reads the skill's
    // rows from the table).
    static const info::skillinf_t& skill(std::int32_t id) { return *info::find_skillinf(id); }

    struct run_t {
        std::int32_t result = 0;
        std::shared_ptr<act::action_t> act;
        act::order_list_t orders;
        std::int32_t serials = 0;
    };

    // One act of `user` with `id`; `target` given (empty: computed).
    run_t run(const std::shared_ptr<unit::unit_t>& user, std::int32_t id,
              const std::shared_ptr<unit::unit_t>& target, logic::use_flags_t flags = {},
              std::int32_t no_target = 0, std::int32_t key = -1, std::uint8_t act_flags = 1) {
        run_t out;
        logic::use_context_t use(skill(id), 0, std::weak_ptr<unit::object_t>{}, false);
        use.announce_key = key;
        const std::uint32_t before = battle_.system().globals->kept.action_serial;
        logic::act_inputs_t in(out.orders, out.act, user, use);
        in.use_flags = &flags;
        in.no_target = no_target;
        in.act_flags = act_flags;
        in.given_target = target;
        out.result = logic::execute_act(in);
        out.serials =
            static_cast<std::int32_t>(battle_.system().globals->kept.action_serial - before);
        return out;
    }

    std::vector<std::string> lines(const act::action_t& a) const {
        return battle_kit::dump_act(a).lines;
    }

    battle_kit::floor_battle_t battle_;
    std::vector<info::skillinf_t> rows_;
    std::shared_ptr<unit::player_unit_t> hero_;
};

TEST_F(ExecuteAct, AConfusedUserNeverKeepsItsFacingAndSevenTakesItsDraw) {
    // r uniform in 0..6 on the facing stream; r equal to the facing gives 7.
    std::map<std::int32_t, std::int32_t> seen;
    // A fresh dungeon's streams are 0 (a zero state never moves): seed it.
    tavrin::data::facing_stream(battle_.rig.game.dungeon_for_change())
        .store(tavrin::Xorshift::xorshift_t<32>(2463534242u));
    for (std::int32_t n = 0; n < 200; ++n) {
        hero_->dir = 3;
        tavrin::data::dungeon_state_t& dungeon = battle_.rig.game.dungeon_for_change();
        // The draw the act will make, taken and put back.
        tavrin::data::dungeon_stream_t stream = tavrin::data::facing_stream(dungeon);
        const tavrin::Xorshift::xorshift_t<32> saved = stream.copy();
        const std::int32_t r = stream.uniform_int(0, 6);
        stream.store(saved);
        run(hero_, strike, nullptr, {.view = false, .confused = true}, 1);
        EXPECT_EQ(hero_->dir, r == 3 ? 7 : r);
        ++seen[hero_->dir];
    }
    EXPECT_EQ(seen.count(3), 0u);
    EXPECT_EQ(seen.size(), 7u);
    for (std::int32_t n = 0; n < 50; ++n) {
        hero_->dir = 7;
        run(hero_, strike, nullptr, {.view = false, .confused = true}, 1);
        EXPECT_GE(hero_->dir, 0);
        EXPECT_LE(hero_->dir, 6);
    }
}

TEST_F(ExecuteAct, NoUseMessageWithKeyMinusOneOrWithoutTheFirstActBit) {
    auto enemy = battle_.enemy(3, 2, slime);
    const auto has_line = [this](const run_t& r) {
        for (const std::string& line : lines(*r.act)) {
            if (line.find("uses") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(has_line(run(hero_, strike, enemy, {}, 0, -1, 1)));
    EXPECT_FALSE(has_line(run(hero_, strike, enemy, {}, 0, 300, 0)));
    EXPECT_TRUE(has_line(run(hero_, strike, enemy, {}, 0, 300, 1)));
}

TEST_F(ExecuteAct, WithoutTargetsAndNotAllowedEmptyNothingHappens) {
    // The hero stands alone: the computed outcome reaches nobody.
    const tavrin::data::status_state_t status = battle_.rig.game.status_record;
    const run_t r = run(hero_, strike, nullptr);
    EXPECT_EQ(r.result, logic::act_not_done);
    ASSERT_NE(r.act, nullptr);
    EXPECT_TRUE(r.orders.empty());
    EXPECT_TRUE(r.act->subjects.empty());
    EXPECT_EQ(battle_.rig.game.status_record.mp, status.mp);
    EXPECT_EQ(battle_.rig.game.status_record.fullness, status.fullness);
    // The act's serial alone: no action was built.
    EXPECT_EQ(r.serials, 1);
}

TEST_F(ExecuteAct, NoTargetOneGoesAheadAndIsAppended) {
    const run_t r = run(hero_, strike, nullptr, {}, 1);
    EXPECT_EQ(r.result, logic::act_done);
    ASSERT_EQ(r.orders.size(), 1u);
    EXPECT_EQ(r.orders.front(), r.act);
    // The act rectangle is the user's footprint when nothing was placed.
    EXPECT_EQ(r.act->act_rect, (act::cell_rect{2, 2, 3, 3}));
}

TEST_F(ExecuteAct, TwoInflictingAttackRowsBuildOneInflictAction) {
    // Serials: the act, two attack rows, one inflict, the hero's capture.
    auto enemy = battle_.enemy(3, 2, slime);
    EXPECT_EQ(run(hero_, twin, enemy).serials, 1 + 2 + 1 + 1);
    // Without the inflict bit: no inflict.
    auto other = battle_.enemy(1, 2, slime);
    EXPECT_EQ(run(hero_, plain, other).serials, 1 + 1 + 1);
}

TEST_F(ExecuteAct, PassiveOneFourteenOnATargetAddsTheBadConditionAction) {
    // An enemy user without effect rows that build (a kind-60 row builds
    // nothing): only its bad-condition action when its target has 114.
    auto user = battle_.enemy(10, 2, slime);
    auto plain_target = battle_.enemy(11, 2, slime);
    EXPECT_EQ(run(user, own60, plain_target).serials, 1);
    auto bad_target = battle_.enemy(10, 3, bad_slime);
    EXPECT_EQ(run(user, own60, bad_target).serials, 1 + 1);
}

TEST_F(ExecuteAct, TheActTakesOneSerialAsTheCurrentActSerial) {
    tavrin::battle::battle_globals_t& globals = *battle_.system().globals;
    globals.kept.action_serial = 0xFFFFFFFFu;
    run(hero_, strike, nullptr, {}, 1);
    EXPECT_EQ(globals.kept.current_act_serial, 1u);
}

TEST_F(ExecuteAct, SparedMarksGoToRecordsBelowAHit) {
    auto enemy = battle_.enemy(3, 2, slime);
    const run_t r = run(hero_, marked, enemy);
    ASSERT_EQ(r.result, logic::act_done);
    ASSERT_EQ(r.act->spared_marks.size(), r.act->subjects.size());
    for (std::size_t i = 0; i < r.act->subjects.size(); ++i) {
        EXPECT_EQ(r.act->spared_marks[i], r.act->subjects[i].hit() < 2 ? 1 : 0);
    }
}

TEST_F(ExecuteAct, APlayerActWithAReflectableFirstRowIsTheLastActor) {
    run(hero_, last_actor_skill, nullptr, {}, 1);
    EXPECT_EQ(battle_.system().last_actor.lock(), hero_);
    run(hero_, strike, nullptr, {}, 1);
    EXPECT_EQ(battle_.system().last_actor.lock(), nullptr);
}

TEST(ExecuteActReplay, TwoRunsOfOneActDumpTheSame) {
    std::vector<std::vector<std::string>> dumps;
    for (int n = 0; n < 2; ++n) {
        battle_kit::floor_battle_t battle;
        battle.units({{.id = hero, .bases = {50, 5, 5, 5}}, {.id = slime, .bases = {30, 1, 1, 1}}});
        const std::vector<info::skillinf_t> rows{row(strike, 3)};
        gamedata_test::write_table(battle.tree, "btSkill", rows);
        info::invalidate_tables();
        auto h = battle.player(2, 2);
        auto e = battle.enemy(3, 2, slime);
        logic::use_context_t use(rows.front(), 0, std::weak_ptr<unit::object_t>{}, false);
        act::order_list_t orders;
        std::shared_ptr<act::action_t> out;
        logic::act_inputs_t in(orders, out, h, use);
        logic::use_flags_t flags{};
        in.use_flags = &flags;
        in.given_target = e;
        logic::execute_act(in);
        dumps.push_back(battle_kit::dump_orders(orders).lines);
    }
    EXPECT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);
}

}  // namespace battle_act_execute
