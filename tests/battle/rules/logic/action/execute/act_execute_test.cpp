// The act execution end to end on the kit's two-room floor: confusion, the
// use message, the acts without targets, the actions an act builds and
// the closing (serials, the order appended, the last actor).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/rules/unit/warping.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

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
// Byte 82 bit 5: the act is shown to every unit.
constexpr std::int32_t watched_skill = 0x22000160;
// Byte 85 bit 0 and a group-1 name: the default message is text 123.
constexpr std::int32_t named_skill = 0x22000170;
// An MP cost of 3 (byte 4).
constexpr std::int32_t costly = 0x22000180;
// Byte 87 bit 7 and a group-1 name: text 161 once a proper target is found.
constexpr std::int32_t deferred = 0x22000190;
// Byte 70 bit 1: not a proper target.
constexpr std::int32_t shade = 502;
// Default messages by the skill's bits, each with a group-1 name: a pair
// skill (ids 0x14xxxxxx, with a speaker), byte 84 bit 0, byte 81 bit 4 and
// byte 85 bit 2.
constexpr std::int32_t pair_skill = 0x14000010;
constexpr std::int32_t item_skill = 0x22000200;
constexpr std::int32_t side_skill = 0x22000210;
constexpr std::int32_t id_skill = 0x22000220;
// A base row (effect kind 1): the use throws its floor item.
constexpr std::int32_t throw_skill = 0x22000240;
// An item record (kind 6) for the thrown object.
constexpr std::int32_t stone = 700;
// A plain row whose word 8 names the default motion 0x23000001.
constexpr std::int32_t moving_skill = 0x221001A0;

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
                       {.id = bad_slime, .bases = {30, 1, 1, 1}},
                       {.id = shade, .bases = {30, 1, 1, 1}, .flags_70 = 0x02},
                       {.id = stone, .kind = 6}});
        battle_.passives({passive(bad_slime, 114, 0)});
        info::skillinf_t spared = row(marked, 3);
        spared.set_u8_at(76, 0x02);
        info::skillinf_t deferred_row = row(deferred, 3);
        deferred_row.set_u8_at(87, 0x80);
        info::skillinf_t costly_row = row(costly, 3);
        costly_row.set_u8_at(4, 3);
        info::skillinf_t named = row(named_skill, 3);
        named.set_u8_at(85, 0x01);
        info::skillinf_t moving = row(moving_skill, 3);
        moving.set_i32_at(8, 0x23000001);
        info::skillinf_t watched = row(watched_skill, 3);
        watched.set_u8_at(82, 0x20);
        info::skillinf_t item_row = row(item_skill, 3, 0, 0x01);
        info::skillinf_t side_row = row(side_skill, 3);
        side_row.set_u8_at(81, 0x10);
        info::skillinf_t id_row = row(id_skill, 3);
        id_row.set_u8_at(85, 0x04);
        rows_ = {row(strike, 3),
                 row(twin, 2, 0x01),
                 row(twin, 2, 0x01),
                 row(own60, 60),
                 row(plain, 2),
                 spared,
                 row(last_actor_skill, 3, 0, 0x20),
                 watched,
                 named,
                 costly_row,
                 deferred_row,
                 row(pair_skill, 3),
                 item_row,
                 side_row,
                 id_row,
                 row(throw_skill, info::skillinf_t::kind_base),
                 moving};
        gamedata_test::write_table(battle_.tree, "btSkill", rows_);
        info::invalidate_tables();
        battle_kit::floor_data_t(battle_.tree)
            .texts({{1,
                     {{hero, "Hero"},
                      {slime, "Slime"},
                      {strike, "Strike"},
                      {named_skill, "Wave"},
                      {deferred, "Later"},
                      {pair_skill, "Duet"},
                      {item_skill, "Herb"},
                      {side_skill, "Cry"},
                      {id_skill, "Rune"}}},
                    {2,
                     {{300, "<unit> uses <skill>"},
                      {123, "<unit> 123 <skill>"},
                      {161, "<unit> 161"},
                      {266, "<unit> 266 <str> <skill>"},
                      {125, "<unit> 125 <skill>"},
                      {180, "<unit> 180 <skill>"},
                      {181, "<unit> 181 <skill>"},
                      {124, "<unit> 124"}}}});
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
        use.partner_id = speaker_;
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
    // The use's speaker unit id (0: none).
    std::int32_t speaker_ = 0;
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

TEST_F(ExecuteAct, TheDefaultMessageOfAPlainSkillIsText123) {
    // Key 0, no base row, no forcing, byte 84 bit 7 clear, a group-1 name,
    // byte 87 bit 7 clear, not a pair skill, byte 84 bit 0 and byte 81 bit 4
    // clear, byte 85 bit 0 set: text 123 with the user's coloured name and
    // the skill's name. The strike has no byte 85 bit: no message.
    const auto message_lines = [this](const run_t& r) {
        std::vector<std::string> out;
        for (const std::string& line : lines(*r.act)) {
            if (line.find(" 123 ") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    };
    const run_t named = run(hero_, named_skill, nullptr, {}, 1, 0, 1);
    const std::vector<std::string> found = message_lines(named);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("Hero"), std::string::npos);
    EXPECT_NE(found[0].find("Wave"), std::string::npos);
    EXPECT_TRUE(message_lines(run(hero_, strike, nullptr, {}, 1, 0, 1)).empty());
}

TEST_F(ExecuteAct, TheDefaultMessageFollowsTheSkillsBits) {
    // Key 0, no base row, no forcing, byte 84 bit 7 and byte 87 bit 7 clear,
    // a group-1 name: the first bit that applies picks the text, always
    // with the user's coloured name.
    struct case_t {
        const char* name;
        std::int32_t skill;
        bool enemy_user;
        std::int32_t speaker;
        std::vector<std::string> parts;  // all in one log line
    };
    const std::vector<case_t> cases = {
        // The speaker's group-1 text goes into "<str>".
        {"pair skill with a speaker", pair_skill, false, slime, {"Hero", " 266 ", "Slime", "Duet"}},
        {"byte 84 bit 0", item_skill, false, 0, {"Hero", " 125 ", "Herb"}},
        // The player is on the player's side (ally byte not 0).
        {"byte 81 bit 4, player side", side_skill, false, 0, {"Hero", " 180 ", "Cry"}},
        {"byte 81 bit 4, ally byte 0", side_skill, true, 0, {"Slime", " 181 ", "Cry"}},
        // The item form of a skill id names nothing.
        {"byte 85 bit 2", id_skill, false, 0, {"Hero", " 124"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        speaker_ = c.speaker;
        std::shared_ptr<unit::unit_t> user = hero_;
        if (c.enemy_user) {
            user = battle_.enemy(8, 2, slime);
        }
        const run_t r = run(user, c.skill, nullptr, {}, 1, 0, 1);
        std::size_t matching = 0;
        for (const std::string& line : lines(*r.act)) {
            bool all = true;
            for (const std::string& part : c.parts) {
                all = all && line.find(part) != std::string::npos;
            }
            matching += all ? 1 : 0;
        }
        EXPECT_EQ(matching, 1u);
    }
    // Without a speaker the pair skill falls through to the later bits
    // (none here): no message.
    speaker_ = 0;
    for (const std::string& line : lines(*run(hero_, pair_skill, nullptr, {}, 1, 0, 1).act)) {
        EXPECT_EQ(line.find(" 266 "), std::string::npos);
    }
}

TEST_F(ExecuteAct, AThrownObjectSpentOnATargetLeavesTheFloor) {
    // A base first row whose floor item is alive: step 41 settles the
    // throw. The given target is one target context, so the act keeps a
    // per-target record; without the hit mode 1 the stone is spent on it
    // (kind 1) and taken off the floor.
    unit::item_init_record_t init;
    init.system = &battle_.system();
    init.serial = battle_.system().take_serial();
    init.record = info::find_unitinf(stone);
    init.x = 3;
    init.y = 2;
    init.item.id = stone;
    init.item.info = info::find_unitinf(stone);
    auto thrown = std::make_shared<unit::litem_t>(init);
    battle_.system().lowers->add(thrown);
    auto enemy = battle_.enemy(4, 2, slime);

    act::order_list_t orders;
    std::shared_ptr<act::action_t> made;
    logic::use_context_t use(thrown, skill(throw_skill), 0);
    use.announce_key = -1;
    logic::use_flags_t flags{};
    logic::act_inputs_t in(orders, made, hero_, use);
    in.use_flags = &flags;
    in.given_target = enemy;
    EXPECT_EQ(logic::execute_act(in), 1);
    ASSERT_NE(made, nullptr);
    ASSERT_FALSE(made->subjects.empty());
    ASSERT_NE(made->throw_record, nullptr);
    EXPECT_EQ(made->throw_record->serial, static_cast<std::int32_t>(thrown->serial));
    EXPECT_EQ(made->throw_record->kind, 1);
    EXPECT_FALSE(battle_.system().lowers->holds_serial(thrown->serial));
}

TEST_F(ExecuteAct, TheDeferredMessageWaitsForAProperTarget) {
    const auto count_161 = [this](const run_t& r) {
        std::size_t n = 0;
        for (const std::string& line : lines(*r.act)) {
            n += line.find(" 161") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    auto ghost = battle_.enemy(3, 2, shade);
    EXPECT_EQ(count_161(run(hero_, deferred, ghost, {}, 0, 0, 1)), 0u);
    auto proper = battle_.enemy(1, 2, slime);
    EXPECT_EQ(count_161(run(hero_, deferred, proper, {}, 0, 0, 1)), 1u);
}

TEST_F(ExecuteAct, AComputerUnitWithItsSetEnabledRemembersTheSkill) {
    auto user = battle_.enemy(10, 2, slime);
    auto target = battle_.enemy(11, 2, slime);
    logic::ai_t* ai = logic::ai_of(*user);
    ASSERT_NE(ai, nullptr);
    run(user, strike, target);
    EXPECT_TRUE(ai->seen_set.empty());
    ai->set_enabled = true;
    run(user, strike, target);
    EXPECT_EQ(ai->seen_set, (std::set<std::int32_t>{strike}));
}

TEST_F(ExecuteAct, ARelocatedComputerUnitStampsTheStepCounterOfItsPartner) {
    // A relocation makes the use allowed empty; its partner decides the
    // stamp: the player -> turn_a = the first step counter, a companion ->
    // turn_b = the second.
    tavrin::data::dungeon2_state_t& dungeon2 = battle_.rig.game.dungeon2_for_change();
    dungeon2.step_counter_a = 7;
    dungeon2.step_counter_b = 9;
    auto user = battle_.enemy(10, 2, slime);
    logic::ai_t* ai = logic::ai_of(*user);
    ASSERT_NE(ai, nullptr);
    for (const bool companion : {false, true}) {
        auto partner = companion ? std::shared_ptr<unit::unit_t>(battle_.enemy(11, 3, slime))
                                 : std::shared_ptr<unit::unit_t>(hero_);
        if (companion) {
            partner->side.foe = 0;
            partner->side.ally = unit::side_t::ally_valet;
        }
        auto warping = std::make_shared<logic::warping_t>(logic::warping_t::home_t{10, 2, 4});
        warping->partner = partner;
        run_t out;
        logic::use_context_t use(skill(strike), 0, std::weak_ptr<unit::object_t>{}, false);
        use.announce_key = -1;
        logic::act_inputs_t in(out.orders, out.act, user, use);
        const logic::use_flags_t flags{};
        in.use_flags = &flags;
        in.warping = warping;
        EXPECT_EQ(logic::execute_act(in), logic::act_done);
        EXPECT_EQ(companion ? ai->turn_b : ai->turn_a, companion ? 9 : 7);
    }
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

// The act's motion is the skill row's word 8, or the skill id when word 8
// is 0x23ffffff; a user without passive kinds 112 and 169 keeps it. Only
// the default motion 0x23000001 lets the turn driver mark a double use.
TEST_F(ExecuteAct, TheActsMotionIsTheRowsMotionOrTheSkillItself) {
    const run_t own = run(hero_, strike, nullptr, {}, 1);
    ASSERT_NE(own.act, nullptr);
    EXPECT_EQ(own.act->motion_id, strike);
    const run_t named = run(hero_, moving_skill, nullptr, {}, 1);
    ASSERT_NE(named.act, nullptr);
    EXPECT_EQ(named.act->motion_id, 0x23000001);
}

TEST_F(ExecuteAct, AUseWithoutTargetsPaysOnlyWhenItHappens) {
    tavrin::data::status_state_t& status = battle_.rig.game.status_record;
    status.mp = 20;
    // The maximum MP is integer variable 14.
    battle_.rig.game.set_int_value(14, 30);
    // Not allowed empty: nothing happens, nothing is paid.
    EXPECT_EQ(run(hero_, costly, nullptr).result, logic::act_not_done);
    EXPECT_EQ(status.mp, 20);
    // no_target 1: the act happens and pays its 3 MP.
    EXPECT_EQ(run(hero_, costly, nullptr, {}, 1).result, logic::act_done);
    EXPECT_EQ(status.mp, 17);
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

TEST_F(ExecuteAct, APlayerSideActWithByte82Bit5IsBroadcastToTheUnits) {
    auto& calls = battle_.rig.hook_calls;
    calls.clear();
    run(hero_, strike, nullptr, {}, 1);
    EXPECT_TRUE(calls.empty());
    run(hero_, watched_skill, nullptr, {}, 1);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"broadcast_to_units " + std::to_string(hero_->serial)}));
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
