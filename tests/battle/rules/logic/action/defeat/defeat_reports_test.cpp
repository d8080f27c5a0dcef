// The defeat reports and the HP application on the kit's two-room floor:
// the two defeat bundles, the reward bundle, the order that ends a
// defeated unit's presence, the player's defeat record, an act's kill
// rewards, and the HP change with its death presentation. The goldens of
// the last tests are worked out by hand from the rules in their comments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/defeat/hp_change.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/result_record.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/order_dump.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// Runs the defeat and HP rules on a small floor built from hand-written tables and checks the
// orders and state they leave. Outside an act the functions append to an order list the test owns;
// inside one they append suborders to the fixture's act. For a full defeat the HP change comes
// first and returns true on death, having added the gauge, pop-ups and death motion, and the
// report then adds the rewards and ends with the hide. Rewards and results also change the shared
// game state. The last test replays one defeat on two separate battles.
constexpr std::int32_t reports_enemy_id = 500;
constexpr std::int32_t reports_quiet_id = 502;
constexpr std::int32_t reports_item_id = 0x02000010;

// GoogleTest builds a new fixture for each test, so the act's suborders and the latest result
// start anew.
class DefeatReports : public testing::Test {
protected:
    // The tables are written before the player is made, because the player is unit 10 of the rows
    // below, and the act comes last because it takes both the player and the skill row.
    void SetUp() override {
        battle_.units({{.id = 10, .bases = {50, 5, 5, 5}},
                       {.id = reports_enemy_id, .bases = {20, 1, 1, 1}, .experience = 9.0f},
                       {.id = reports_quiet_id, .bases = {20, 1, 1, 1}, .flags_69 = 0x40},
                       {.id = reports_item_id, .kind = 6}});
        battle_.config({});
        // Each text starts with its own letter, so a test can tell from the first letter which key
        // a line was built from: E is key 20, P is key 182 and D is key 111.
        battle_kit::floor_data_t(battle_.tree)
            .texts({{2,
                     {{20, "E <unit> <num>"},
                      {182, "P <unit> <num>"},
                      {203, "Y <unit> <num>"},
                      {224, "M <unit> <num>"},
                      {110, "F <unit>"},
                      {111, "D <unit>"}}}});
        // Makes slots 0 to 22 exist, so the kill reward test can read its money from slot 3.
        game().ints.resize(23, 0);
        difficulty_ = info::default_difficultyinf();
        // The system keeps a pointer to the fixture's copy, so a test that changes difficulty_
        // after SetUp changes the rules in force.
        system().difficulty = &difficulty_;
        player_ = battle_.player(2, 2);
        skill_.set_i32_at(0, 0x22000100);
        act_ = std::make_unique<act::action_t>(*player_, skill_, act::action_t::creation_t{});
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    // Places the enemy in the player's row, by default on the next cell, 3, 2. foe and id change
    // places in the call to the kit; foe holds the hostile bits, 0x01 unless a test asks for
    // others.
    std::shared_ptr<unit::enemy_unit_t> enemy(std::int32_t x = 3, std::uint8_t foe = 1,
                                              std::int32_t id = reports_enemy_id) {
        return battle_.enemy(x, 2, id, foe);
    }
    // Dumps the order through a list of one, since the dumper takes lists. An order of another
    // type gives a marker that no text search here matches, so the test fails with an assertion
    // and not on a null pointer.
    static std::string log_text(const act::order_ptr& order) {
        const auto* log = dynamic_cast<const act::log_t*>(order.get());
        if (log == nullptr) {
            return "<not a log>";
        }
        return battle_kit::dump_orders(act::order_list_t{order}).lines.at(0);
    }
    // Returns null both for an empty list and for a last order of another type, so callers assert
    // on it before reading fields. The pointer is borrowed; the list keeps the order alive.
    template <class T>
    static const T* last_of(const act::order_list_t& orders) {
        return orders.empty() ? nullptr : dynamic_cast<const T*>(orders.back().get());
    }

    battle_kit::floor_battle_t battle_;
    info::difficultyinf_t difficulty_;
    info::skillinf_t skill_{};
    std::shared_ptr<unit::player_unit_t> player_;
    std::unique_ptr<act::action_t> act_;
};

TEST_F(DefeatReports, ARemovalOutsideAnActStillEndsWithAKeyedHide) {
    auto foe = enemy();
    act::order_list_t orders;
    // The last argument asks for no key, but with no killer the hide is keyed by the unit's serial
    // and waits in main all the same.
    act::report_defeat_orders(system(), orders, nullptr, *foe, {}, logic::defeat_cause_no_killer, 0,
                              false);
    const auto* hide = last_of<act::dead_to_hide_t>(orders);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->key, static_cast<std::int32_t>(foe->serial));
    EXPECT_FALSE(hide->chain_in_stage);
    EXPECT_TRUE(hide->wait_in_main);
    EXPECT_EQ(hide->target, static_cast<std::int32_t>(foe->serial));
    EXPECT_EQ(hide->unit_id, reports_enemy_id);
    EXPECT_EQ(hide->style, 0);

    // An unkeyed defeat of the step follows the unit's own commands.
    auto second = enemy(4);
    // A second list keeps the first hide out of last_of. With the player as killer and a plain
    // cause the key is 0 and neither flag is set.
    act::order_list_t step;
    act::report_defeat_orders(system(), step, player_.get(), *second, {}, logic::defeat_cause_plain,
                              0, false);
    const auto* plain = last_of<act::dead_to_hide_t>(step);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->key, 0);
    EXPECT_FALSE(plain->wait_in_main);
    EXPECT_FALSE(plain->chain_in_stage);
}

// The battle's dead time starts unset and keeps the longest death motion of
// the units defeated so far: 0.75 seconds for the kit's actors, 0 for a
// unit without an actor, which leaves it.
TEST_F(DefeatReports, TheDeadTimeKeepsTheLongestDeathMotion) {
    EXPECT_TRUE(std::isnan(system().dead_time));
    auto bare = enemy();
    act::order_list_t orders;
    act::report_defeat_orders(system(), orders, player_.get(), *bare, {}, 0, 0, false);
    // The unset value is not a number, and ordered comparisons with that are false, so even a
    // death of length 0 has to replace it explicitly.
    EXPECT_EQ(system().dead_time, 0.0);
    // Spawned through the system so that it has an actor, unlike the units the enemy helper makes.
    const auto shown = system().spawn_unit(info::find_unitinf(reports_enemy_id), {5, 2}, 0, 0, 1,
                                           false, false, false, nullptr, 0, 0);
    ASSERT_NE(shown.unit, nullptr);
    act::report_defeat_orders(system(), orders, player_.get(), *shown.unit, {}, 0, 0, false);
    EXPECT_EQ(system().dead_time, 0.75);
    auto later = enemy(4);
    act::report_defeat_orders(system(), orders, player_.get(), *later, {}, 0, 0, false);
    EXPECT_EQ(system().dead_time, 0.75);
}

TEST_F(DefeatReports, ALeavingCompanionHidesWithStyle3) {
    auto foe = enemy();
    act::order_list_t orders;
    // The unit passes as its own killer. Cause 3 and style 3 are separate arguments, and the final
    // true asks for a keyed hide, which waits in main.
    act::report_defeat_orders(system(), orders, foe.get(), *foe, {}, 3, 3, true);
    const auto* hide = last_of<act::dead_to_hide_t>(orders);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->style, 3);
    EXPECT_TRUE(hide->wait_in_main);
}

TEST_F(DefeatReports, TheLatestResultIsWrittenOnce) {
    auto foe = enemy();
    int handed = 0;
    // An empty body is enough: the handler counts only callbacks that hold a function, and the
    // system's own must be empty afterwards, showing that it was handed over.
    system().pending_defeat = [] {};
    const logic::pending_defeat_handler_t handler = [&handed](std::function<void()>&& callback) {
        handed += callback ? 1 : 0;
    };
    logic::record_player_defeat(system(), foe.get(), *player_, 0, nullptr, handler);
    // A copy, so that the second call is compared with the values as first written.
    const tavrin::data::latest_result_t first = game().latest_result;
    EXPECT_EQ(first.result, 3);
    // Killer hostile bit 0x01 -> cause bit 0x04; no boss alive.
    EXPECT_EQ(first.flags, 0x04u);
    EXPECT_EQ(first.value, reports_enemy_id);
    EXPECT_FALSE(first.boss_alive);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(static_cast<bool>(system().pending_defeat));
    // No killer and cause 1 would give other flags, 0x20 in the table below, so an equal result
    // shows that the second write was skipped.
    logic::record_player_defeat(system(), nullptr, *player_, 1, nullptr, handler);
    EXPECT_EQ(game().latest_result, first);
    EXPECT_EQ(handed, 1);
}

TEST(DefeatResultFlags, CausesAndKillersSetTheFlagBits) {
    battle_kit::floor_battle_t battle;
    battle.units({{.id = 10, .bases = {50, 5, 5, 5}}, {.id = reports_enemy_id}});
    battle.config({});
    auto player = battle.player(2, 2);
    // This boss, hostile bit 0x02, stays on the floor through the cases, which is why boss_alive
    // is expected true in each.
    auto boss = battle.enemy(3, 2, reports_enemy_id, 0x02);
    const struct {
        bool self, with_record;
        std::int32_t cause;
        std::uint32_t flags;
        std::int32_t value;
    } cases[] = {
        // Killed by itself: 0x40 and the player's sides; id 10 is a player
        // id, stored as 0.
        {true, false, 0, 0x41u, 0},
        // No killer at all: 0x40; cause 1 turns it into 0x20.
        {false, false, 1, 0x20u, 0},
        // A killer record with hostile 0x02: 0x08; cause 4 adds 0x80.
        {false, true, 4, 0x88u, 77},
        // Cause 5: 0x40 cleared, bit 0x01 of the second byte.
        {false, false, 5, 0x100u, 0},
        {false, false, 3, 0x40u, 0},
    };
    for (const auto& c : cases) {
        // The result is written once, so without this reset each later case would read the flags
        // of the first. The third case then builds 0x08 | 0x80 = 0x88 from nothing.
        battle.rig.game.latest_result = {};
        // Built for every case but passed only where with_record is set; its 77 then comes back as
        // the value and its 0x02 as flag 0x08.
        logic::killer_record_t record{77, 0, 0x02, {}};
        logic::record_player_defeat(battle.system(), c.self ? player.get() : nullptr, *player,
                                    c.cause, c.with_record ? &record : nullptr, nullptr);
        EXPECT_EQ(battle.rig.game.latest_result.flags, c.flags) << c.cause;
        EXPECT_EQ(battle.rig.game.latest_result.value, c.value) << c.cause;
        EXPECT_TRUE(battle.rig.game.latest_result.boss_alive);
    }
}

TEST_F(DefeatReports, AnActOfKind1GivesNoExperienceButMoneyAndDrops) {
    auto foe = enemy();
    foe->add_money(12);
    foe->carry_item(tavrin::data::item_t(info::find_unitinf(reports_item_id), 0));
    // The final 1 is the kind. It withholds only the experience: the 12 money still reach slot 3
    // and the item still leaves the foe.
    logic::grant_act_kill_rewards(system(), *act_, player_.get(), *foe, 1);
    EXPECT_TRUE(system().kill_flag);
    EXPECT_EQ(game().level_record.experience, 0);
    EXPECT_EQ(game().int_value(3), 12);
    const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
    std::size_t money_lines = 0;
    std::size_t exp_lines = 0;
    std::size_t holders = 0;
    for (const std::string& line : dump.lines) {
        money_lines += line.find("text=\"M ") != std::string::npos ? 1 : 0;
        exp_lines += line.find("text=\"E ") != std::string::npos ||
                             line.find("text=\"P ") != std::string::npos
                         ? 1
                         : 0;
        holders += line.rfind("  discard_object_t<7> moment=7", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(money_lines, 1u);
    EXPECT_EQ(exp_lines, 0u);
    EXPECT_EQ(holders, 1u);
    EXPECT_FALSE(foe->any_carried_item([](const tavrin::data::item_t&) { return true; }));

    // Kind 2 pays experience: 10 x cell 25 (1.0), the player's share 5.
    auto second = enemy(4);
    logic::grant_act_kill_rewards(system(), *act_, player_.get(), *second, 2);
    EXPECT_EQ(game().level_record.experience, 5);
}

TEST_F(DefeatReports, LinesOfNothingAreWrittenOnlyByTheRewardBundle) {
    auto foe = enemy();
    act::order_list_t orders;
    // The set writes into orders when a handler is called, not when it is made, so the list must
    // outlive it.
    const logic::defeat_handlers_t order_set =
        logic::make_defeat_order_handlers(system(), orders, *foe, {});
    order_set.on_exp(*player_, *foe, 0);
    order_set.on_money(*foe, 0);
    order_set.on_youriki(41, *foe, 0);
    EXPECT_TRUE(orders.empty());
    const logic::defeat_handlers_t sub_set =
        logic::make_defeat_suborder_handlers(system(), *act_, {});
    sub_set.on_exp(*player_, *foe, 0);
    EXPECT_TRUE(act_->suborders.empty());
    // Unlike the two sets above, this one writes a line for an amount of 0, so the count goes from
    // 0 to 1.
    const logic::defeat_handlers_t rewards = logic::report_defeat_rewards(system(), *act_);
    rewards.on_exp(*foe, *player_, 0);
    ASSERT_EQ(act_->suborders.size(), 1u);
    // The first unit is not on the player's side: key 20 names it.
    EXPECT_NE(battle_kit::dump_act(*act_).lines.back().find("text=\"E "), std::string::npos);
    // The player first: key 182 names the second unit.
    rewards.on_exp(*player_, *foe, 5);
    const std::string line = battle_kit::dump_act(*act_).lines.back();
    EXPECT_NE(line.find("text=\"P "), std::string::npos) << line;
    // The leading space and closing quote pin the whole number: 15 would not match.
    EXPECT_NE(line.find(" 5\""), std::string::npos) << line;

    // The same player and foe as in the call above, but the order set uses key 20, where the
    // reward set chose key 182.
    order_set.on_exp(*player_, *foe, 7);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(log_text(orders[0]).find("text=\"E "), std::string::npos);
    EXPECT_NE(log_text(orders[0]).find(" 7\""), std::string::npos);
}

TEST_F(DefeatReports, AValetTurnOfNothingRecordsNothing) {
    auto foe = enemy();
    act::order_list_t orders;
    const logic::defeat_handlers_t order_set =
        logic::make_defeat_order_handlers(system(), orders, *foe, {});
    // The second argument decides: 0 writes nothing even though the third is 3.
    order_set.on_race_value(41, 0, 3);
    EXPECT_TRUE(orders.empty());
    order_set.on_race_value(41, 2, 3);
    EXPECT_EQ(orders.size(), 1u);
    const logic::defeat_handlers_t sub_set =
        logic::make_defeat_suborder_handlers(system(), *act_, {});
    sub_set.on_race_value(41, 0, 3);
    EXPECT_TRUE(act_->suborders.empty());
    sub_set.on_race_value(41, 2, 3);
    ASSERT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(battle_kit::dump_act(*act_).lines.back(), "  show_valet_turn_t race=41 a=0 b=2 c=3");
}

TEST_F(DefeatReports, ADroppedItemsHolderIsReleasedAtTheActsEnd) {
    auto foe = enemy();
    const logic::drop_handler_t drop = logic::make_drop_suborder_handler(system(), *act_);
    auto holder = std::make_shared<int>(1);
    std::weak_ptr<int> watch = holder;
    // Moving the holder in leaves the suborder as the only owner. A copy kept here would hold the
    // count above zero, and watch would not expire after the clear.
    drop(*foe, nullptr, nullptr, std::shared_ptr<void>(std::move(holder)));
    ASSERT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(battle_kit::dump_act(*act_).lines.back(),
              "  discard_object_t<7> moment=7 object=live");
    EXPECT_FALSE(watch.expired());
    act_->suborders.clear();
    EXPECT_TRUE(watch.expired());

    act::order_list_t orders;
    const logic::drop_handler_t order_drop = logic::make_drop_order_handler(system(), orders, 77);
    order_drop(*foe, nullptr, nullptr, std::make_shared<int>(2));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(battle_kit::dump_orders(orders).lines.at(0),
              "discard_t key=77 keys=[] A=0 B=1 mode=0 tokens=[live]");
}

// ---- HP changes.

TEST_F(DefeatReports, AProtectedPlayerEndsAtOneHpAndTheGaugeShowsTheCorrectedChange) {
    // Bit 0x04 of byte 192 turns the protection on: 5 - 20 = -15 is raised to 1, and total is
    // rewritten as 1 - 5 = -4.
    difficulty_.set_u8_at(192, 0x04);
    // The player's HP is kept in the status record, which is why it is set there and not on the
    // unit.
    game().status_record.hp = 5.0;
    logic::hp_change_t record;
    record.max_hp = 50.0;
    record.total = -20;
    record.changes = {-20};
    act::order_list_t orders;
    EXPECT_FALSE(logic::apply_hp_change(orders, *player_, record, nullptr));
    EXPECT_EQ(player_->raw_hp(), 1.0);
    EXPECT_EQ(record.total, -4);
    const auto* gauge = dynamic_cast<const act::change_hp_t*>(orders.at(0).get());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->change.requested_delta, -4.0);
    EXPECT_EQ(gauge->change.old_value, 5.0);
    EXPECT_EQ(gauge->change.new_value, 1.0);
}

TEST_F(DefeatReports, AGainStopsAtTheMaximumOnTheGaugeAndInTheStoredHp) {
    // Regeneration at full HP: 30 of 30 gaining 1 stays 30 (stored and on
    // the gauge); the requested change stays 1. Below full, 28 + 5 stops at
    // 30 and 28 + 1 is 29.
    struct case_t {
        double hp;
        std::int32_t gain;
        double expected;
    };
    for (const case_t& c : {case_t{30.0, 1, 30.0}, case_t{28.0, 5, 30.0}, case_t{28.0, 1, 29.0}}) {
        SCOPED_TRACE(testing::Message() << c.hp << " + " << c.gain);
        // The player and the enemy store HP in different places, so each is set in its own way to
        // the same start.
        game().status_record.hp = c.hp;
        auto foe = enemy();
        foe->put_hp(c.hp, false, 30.0);
        for (unit::unit_t* target :
             {static_cast<unit::unit_t*>(player_.get()), static_cast<unit::unit_t*>(foe.get())}) {
            logic::hp_change_t record;
            record.max_hp = 30.0;
            record.total = c.gain;
            record.changes = {c.gain};
            act::order_list_t orders;
            EXPECT_FALSE(logic::apply_hp_change(orders, *target, record, nullptr));
            EXPECT_EQ(target->raw_hp(), c.expected);
            const auto* gauge = dynamic_cast<const act::change_hp_t*>(orders.at(0).get());
            ASSERT_NE(gauge, nullptr);
            EXPECT_EQ(gauge->change.old_value, c.hp);
            EXPECT_EQ(gauge->change.new_value, c.expected);
            EXPECT_EQ(gauge->change.max_value, 30.0);
            // 28 + 5 shows the split: new_value stops at 30 while the requested change is still 5.
            EXPECT_EQ(gauge->change.requested_delta, c.gain);
        }
    }
}

TEST_F(DefeatReports, ThreeChangesPopUpAQuarterSecondApart) {
    auto foe = enemy();
    logic::hp_change_t record;
    record.max_hp = 20.0;
    record.total = -3;
    record.changes = {-1, -1, -1};
    // The waits add up to the first delay, 0.5 + 0.05 = 0.55, and each further change adds 0.25.
    record.wait_a = 0.5;
    record.wait_b = 0.05;
    act::order_list_t orders;
    EXPECT_FALSE(logic::apply_hp_change(orders, *foe, record, nullptr));
    std::vector<double> delays;
    for (const auto& order : orders) {
        if (const auto* pop = dynamic_cast<const act::pop_hp_t*>(order.get())) {
            delays.push_back(pop->delay);
        }
    }
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_DOUBLE_EQ(delays[0], 0.55);
    EXPECT_DOUBLE_EQ(delays[1], 0.80);
    EXPECT_DOUBLE_EQ(delays[2], 1.05);
}

TEST_F(DefeatReports, ABusySurvivorGetsItsGaugeButNoPopUps) {
    auto foe = enemy();
    tavrin::Interface::interface_t& facade = *system().interface_view;
    // Busyness is looked up by serial in the interface, so the unit needs an actor there, and then
    // a motion for that actor to play.
    facade.sub_container()->push(
        facade.create_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
            foe->serial, 1005, 0, 1.0, true, tavrin::Interface::grid_cell_t{3, 2})));
    facade.sub_container()->push(facade.play_motion(foe->serial, 8));
    ASSERT_TRUE(facade.is_actor_busy(foe->serial));
    const auto pops = [](const act::order_list_t& orders) {
        std::size_t n = 0;
        for (const auto& order : orders) {
            n += dynamic_cast<const act::pop_hp_t*>(order.get()) != nullptr ? 1 : 0;
        }
        return n;
    };
    logic::hp_change_t record;
    record.max_hp = 20.0;
    record.total = -2;
    record.changes = {-2};
    act::order_list_t orders;
    EXPECT_FALSE(logic::apply_hp_change(orders, *foe, record, nullptr));
    EXPECT_EQ(pops(orders), 0u);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(dynamic_cast<const act::change_hp_t*>(orders[0].get()), nullptr);
    // A dying unit always gets its numbers.
    logic::hp_change_t lethal;
    // The first loss left 18 of 20, so -40 kills, and nothing in between has ended the actor's
    // motion.
    lethal.max_hp = 20.0;
    lethal.total = -40;
    lethal.changes = {-40};
    act::order_list_t last;
    EXPECT_TRUE(logic::apply_hp_change(last, *foe, lethal, nullptr));
    EXPECT_EQ(pops(last), 1u);
}

TEST_F(DefeatReports, AQuietDeathKeepsItsMotionButHasNoLine) {
    auto quiet = enemy(3, 1, reports_quiet_id);
    logic::hp_change_t record;
    record.max_hp = 20.0;
    record.total = -30;
    record.changes = {-30};
    act::order_list_t orders;
    EXPECT_TRUE(logic::apply_hp_change(orders, *quiet, record, nullptr));
    // The dead unit is gone from the system's map; the serial can still be read because the test
    // holds its own shared pointer.
    EXPECT_EQ(system().units.count(quiet->serial), 0u);
    bool line = false;
    bool motion = false;
    for (const auto& order : orders) {
        line = line || dynamic_cast<const act::log_t*>(order.get()) != nullptr;
        motion = motion || dynamic_cast<const act::dead_anime_t*>(order.get()) != nullptr;
    }
    EXPECT_FALSE(line);
    EXPECT_TRUE(motion);
}

// Golden: an enemy (record 500, level 1, 20 HP) falls to a 25-point loss
// outside an act, with no viewer, then its defeat is reported as orders.
//  - apply_hp_change: total -25 -> change_hp_t keyed by the enemy (key =
//    serial, wait_in_main), old 20, new -5, max 20, change -25, pinch 1
//    (footer 1), delay 0; one pop_hp_t {0, -25, -25, -25}, negative, at
//    0 + 0; death: the line "D <unit>" (key 111: not friendly, no reward
//    object) as a log_t keyed by the enemy; no voice (byte 0x46 bit 0x20
//    clear); dead_anime_t {serial, 0} keyed by the enemy with its chaining
//    flags clear (no viewer); no group death (hostile bit 0x02 clear).
//  - report_defeat_orders (killer the player, cause 0, keyed false): exp
//    10 x 1.0 shared: the player's 5 -> log_t "E <player> 5" keyed 0,
//    keys {player, enemy}; money 0 -> nothing; DP: cell 48 + 0 scaled ->
//    the hook "dp_orders"; no carried items; dead_to_hide_t key 0, both
//    flags clear, style 0.
TEST_F(DefeatReports, GoldenOfADefeatOutsideAnAct) {
    auto foe = enemy();
    const std::string s = std::to_string(foe->serial);
    const std::string p = std::to_string(player_->serial);
    logic::hp_change_t record;
    record.max_hp = 20.0;
    record.total = -25;
    record.changes = {-25};
    act::order_list_t orders;
    ASSERT_TRUE(logic::apply_hp_change(orders, *foe, record, nullptr));
    act::report_defeat_orders(system(), orders, player_.get(), *foe, {}, 0, 0, false);
    const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
    EXPECT_TRUE(dump.missing.empty());
    std::vector<std::string> kinds;
    for (const std::string& line : dump.lines) {
        // Keeps the type name and the fields from key up to mode, dropping the rest. substr takes
        // a length, hence the subtraction; a line without a key field would throw out_of_range.
        kinds.push_back(line.substr(0, line.find(' ')) +
                        line.substr(line.find(" key="), line.find(" mode=") - line.find(" key=")));
    }
    // The first four come from the HP change and the last two from the report, so this also fixes
    // the order of the two calls.
    const std::vector<std::string> expected = {
        "change_hp_t key=" + s + " keys=[] A=0 B=1",
        "pop_hp_t key=" + s + " keys=[] A=0 B=1",
        "log_t key=" + s + " keys=[] A=0 B=1",
        "dead_anime_t key=" + s + " keys=[] A=0 B=0",
        "log_t key=0 keys=[" + p + "," + s + "] A=0 B=0",
        "dead_to_hide_t key=0 keys=[] A=0 B=0",
    };
    EXPECT_EQ(kinds, expected);
    EXPECT_NE(dump.lines[4].find(" 5\""), std::string::npos) << dump.lines[4];
    EXPECT_NE(dump.lines.back().find("style=0"), std::string::npos);
}

// Golden: the same enemy registered as defeated inside the player's act
// (suborders of the act): the exp line "E <player> 5" as show_log_t<8>;
// money 0 -> nothing; no drops; no dead_to_hide_t.
TEST_F(DefeatReports, GoldenOfADefeatInsideAnAct) {
    auto foe = enemy();
    // The HP change is not run here, so no gauge, pop-up or death motion is expected, only what
    // the report adds.
    act::report_defeat_suborders(system(), *act_, player_.get(), *foe, &skill_, 0, {});
    const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
    EXPECT_TRUE(dump.missing.empty());
    std::vector<std::string> subs;
    for (const std::string& line : dump.lines) {
        if (line.rfind("  ", 0) == 0) {
            // Cuts the type name out of an indented line: for show_log_t<8> after two spaces, the
            // next space is at 15, and 15 - 2 = 13 characters are kept.
            subs.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    EXPECT_EQ(subs, (std::vector<std::string>{"show_log_t<8>"}));
    EXPECT_NE(dump.lines.back().find(" 5\""), std::string::npos) << dump.lines.back();
}

TEST(DefeatReplay, TwoRunsOfOneDefeatAreByteIdentical) {
    const auto run = [] {
        battle_kit::floor_battle_t battle;
        battle.units({{.id = 10, .bases = {50, 5, 5, 5}},
                      {.id = reports_enemy_id, .bases = {20, 1, 1, 1}, .experience = 9.0f},
                      {.id = reports_item_id, .kind = 6}});
        battle.config({{228, 1.0}, {230, 1.0}});
        auto player = battle.player(2, 2);
        auto foe = battle.enemy(3, 2, reports_enemy_id, 0x04);
        foe->add_money(25);
        foe->carry_item(tavrin::data::item_t(info::find_unitinf(reports_item_id), 0));
        logic::hp_change_t record;
        record.max_hp = 20.0;
        record.total = -30;
        // Two changes with one total: -10 - 20 = -30, enough to kill 20 HP.
        record.changes = {-10, -20};
        act::order_list_t orders;
        logic::apply_hp_change(orders, *foe, record, nullptr);
        act::report_defeat_orders(battle.system(), orders, player.get(), *foe, {}, 0, 0, false);
        std::vector<std::string> lines = battle_kit::dump_orders(orders).lines;
        lines.push_back(std::to_string(logic::roll_count(battle.system(), 3)));
        // Drawing on after the defeat exposes a run that used up more or fewer random numbers,
        // even if its orders look the same.
        lines.push_back(std::to_string(battle.rig.game.dungeon_record.generator(25)));
        lines.push_back(std::to_string(battle.system().state().trap_generator.state()));
        return lines;
    };
    // Compares the runs only with each other, so a changed rule that stays repeatable passes here
    // and must be caught by the goldens.
    EXPECT_EQ(run(), run());
}

}  // namespace
