// The defeat resolution on the kit's two-room floor: what a defeat grants
// and records, by cause and by the defeated unit's records.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/rules/logic/action/defeat/defeat_resolution.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/game_seeder.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// These ids tie the rows written in SetUp to the units and items built later. A test unit made
// with another id would find no row of its own in the table.
constexpr std::int32_t resolution_item_id = 0x02000010;
constexpr std::int32_t resolution_enemy_id = 500;
constexpr std::int32_t resolution_object_id = 510;

// Every report of the resolution as a line.
struct resolution_log_t {
    // Lines stay in the order the handlers ran. Each begins with a fixed word that the tests
    // search for.
    std::vector<std::string> lines;

    // The handlers capture this, so the log has to outlive every call made through them. They
    // change nothing in the game; state such as stored experience or money comes from the
    // resolution itself and is checked separately.
    logic::defeat_handlers_t handlers() {
        logic::defeat_handlers_t h;
        h.on_exp = [this](const unit::unit_t& u, const unit::unit_t& d, std::int32_t n) {
            lines.push_back("exp " + std::to_string(u.serial) + " " + std::to_string(d.serial) +
                            " " + std::to_string(n));
        };
        h.on_youriki = [this](std::int32_t id, const unit::unit_t&, std::int32_t n) {
            lines.push_back("youriki " + std::to_string(id) + " " + std::to_string(n));
        };
        h.on_money = [this](const unit::unit_t&, std::int32_t n) {
            lines.push_back("money " + std::to_string(n));
        };
        h.on_dp_gain = [this](std::int32_t n) { lines.push_back("dp " + std::to_string(n)); };
        // Only the fact of the call is kept, because the three values are dropped.
        h.on_race_value = [this](std::int32_t, std::int32_t, std::int32_t) {
            lines.push_back("race");
        };
        h.on_level = [this](const unit::unit_t& u, const unit::unit_t&,
                            const info::level_result_t& r, std::int32_t old, bool first) {
            lines.push_back("level " + std::to_string(u.serial) + " " + std::to_string(r.kind) +
                            " " + std::to_string(old) + " " + (first ? "1" : "0"));
        };
        h.on_drop = [this](const unit::unit_t&, const std::shared_ptr<unit::litem_t>&,
                           const std::shared_ptr<tavrin::driver::has_push_t>&,
                           std::shared_ptr<void>&&) { lines.push_back("drop"); };
        // The number written is the size of the first id list. The second list and the condition
        // records are ignored.
        h.on_conditions = [this](const unit::unit_t&, const unit::unit_t&,
                                 std::vector<const info::conditioninf_t*>,
                                 const logic::condition_ids_t& ids, const logic::condition_ids_t&) {
            lines.push_back("conditions " + std::to_string(ids.size()));
        };
        h.on_revive_mark = [this] { lines.push_back("revive"); };
        return h;
    }
    // Matches by prefix, since rfind with position 0 can only find a match at the start. "money
    // 10" would therefore also accept "money 100"; a test that needs the exact amount compares
    // whole lines with std::find.
    bool has(const std::string& start) const {
        for (const std::string& line : lines) {
            if (line.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

constexpr std::int32_t resolution_condition_id = 0x24000050;

// Each test makes an enemy beside the player, loads it with money or an item, calls resolve and
// then compares two things: the lines the handlers wrote and the state left in the game and the
// system. The tables come first, the player after them, and the enemies last, inside the tests.
class DefeatResolution : public testing::Test {
protected:
    void SetUp() override {
        // Record 10 is the player's. The enemy and the object are both worth 9 experience, so a
        // missing grant for the object cannot come from a worth of zero.
        battle_.units({{.id = 10, .bases = {50, 5, 5, 5}},
                       {.id = resolution_enemy_id, .bases = {20, 1, 1, 1}, .experience = 9.0f},
                       {.id = resolution_object_id,
                        .bases = {1, 0, 0, 0},
                        .experience = 9.0f,
                        .flags_70 = 0x02},
                       {.id = resolution_item_id, .kind = 6}});
        // The record-500 enemies' two kind-125 rows name one condition for
        // the units of record 10 (value: the unit record id, p1: the
        // condition); the condition has one group row, so the grant adds
        // it. Written before any unit is made (a table reload frees the
        // records units point at).
        info::conditioninf_t condition{};
        condition.set_i32_at(0, resolution_condition_id);
        gamedata_test::write_table(battle_.tree, "btCondition", std::vector{condition});
        battle_.passives(
            {battle_kit::passive_row({.carrier = resolution_object_id,
                                      .kind = 125,
                                      .value = 10,
                                      .p1 = resolution_condition_id}),
             battle_kit::passive_row({.carrier = resolution_object_id,
                                      .word_1 = 1,
                                      .kind = 125,
                                      .value = 10,
                                      .p1 = resolution_condition_id}),
             battle_kit::passive_row({.carrier = resolution_condition_id, .kind = 200})});
        battle_.config({});
        // The tests read and write values 3, 19, 20 and 21, all below this size.
        game().ints.resize(23, 0);
        difficulty_ = info::default_difficultyinf();
        // The system is given the address of the fixture's copy, so a test can change difficulty_
        // after SetUp and the next resolve sees it.
        system().difficulty = &difficulty_;
        player_ = battle_.player(2, 2);
    }
    tavrin::battle::system_t& system() { return battle_.system(); }
    battle_kit::game_seeder_t& game() { return battle_.rig.game; }
    // Places the unit at (3, 2), next to the player at (2, 2). A test that needs a second enemy
    // asks battle_ for another cell. The foe value comes first, so choosing another record means
    // passing it too.
    std::shared_ptr<unit::enemy_unit_t> enemy(std::uint8_t foe = 1,
                                              std::int32_t id = resolution_enemy_id) {
        return battle_.enemy(3, 2, id, foe);
    }
    void carry_item(unit::enemy_unit_t& enemy) {
        enemy.carry_item(tavrin::data::item_t(info::find_unitinf(resolution_item_id), 0));
    }
    // Uses a new log for each call, so the lines belong to one defeat only, while game state
    // carries over between calls. The player is passed whatever the cause is; a removal without a
    // killer is told apart by the cause alone.
    std::vector<std::string> resolve(unit::unit_t& defeated, std::int32_t cause) {
        resolution_log_t log;
        logic::resolve_defeat(system(), player_.get(), defeated, nullptr, cause, log.handlers());
        return log.lines;
    }

    // Members are destroyed in reverse order, so the player is released before the battle it was
    // made in.
    battle_kit::floor_battle_t battle_;
    info::difficultyinf_t difficulty_;
    std::shared_ptr<unit::player_unit_t> player_;
};

// The unit is given an item and 40 money on purpose: an empty log then shows that both were
// withheld, not that there was nothing to give.
TEST_F(DefeatResolution, ARemovalWithoutAKillerRecordsOnlyTheDeathPosition) {
    auto boss = enemy(0x02);
    carry_item(*boss);
    boss->add_money(40);
    const std::vector<std::string> lines = resolve(*boss, logic::defeat_cause_no_killer);
    EXPECT_TRUE(lines.empty());
    // Centre cell (3, 2) of the one-cell footprint, less 2; facing 4.
    EXPECT_EQ(game().int_value(19), 1);
    EXPECT_EQ(game().int_value(20), 0);
    EXPECT_EQ(game().int_value(21), boss->dir);
    EXPECT_EQ(game().kill_changes, 0);
    EXPECT_FALSE(system().kill_flag);
    // The predicate accepts any item, so this asks whether the unit still carries something at
    // all.
    EXPECT_TRUE(boss->any_carried_item([](const tavrin::data::item_t&) { return true; }));
}

// Checks the reports and the stored state side by side: a handler line alone would not prove that
// the amount reached the records.
TEST_F(DefeatResolution, AnOrdinaryDefeatSharesExperienceAndPaysMoneyAndDrops) {
    auto foe = enemy();
    carry_item(*foe);
    foe->add_money(40);
    const std::vector<std::string> lines = resolve(*foe, logic::defeat_cause_plain);
    // base 9, level 1 on a floor of reference level 0: diff 1, v = 9 + 1 =
    // 10; factor 1.0; the player's share int(0.5 x 10) = 5.
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          "exp " + std::to_string(player_->serial) + " " +
                              std::to_string(foe->serial) + " 5") != lines.end());
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "money 40") != lines.end());
    // DP: an ordinary enemy killed by the player, k = 0: cell 48 (default 1)
    // scaled by the battle.
    EXPECT_TRUE(resolution_log_t{lines}.has("dp "));
    // One item was carried, so exactly one drop may be reported. has would not notice a second
    // one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "drop"), 1);
    EXPECT_TRUE(system().kill_flag);
    EXPECT_EQ(game().kill_set.count(resolution_enemy_id), 1u);
    // The same 5 that was reported, stored on top of a starting value of 0.
    EXPECT_EQ(game().level_record.experience, 5);
    EXPECT_EQ(game().int_value(3), 40);
}

// The experience step must not end the resolution early when the worth is 0; money and drops
// follow regardless.
TEST_F(DefeatResolution, AUnitWorthNoExperienceStillPaysMoneyAndDrops) {
    difficulty_.set_u8_at(192, info::difficultyinf_t::no_experience);
    auto foe = enemy();
    carry_item(*foe);
    foe->add_money(7);
    const std::vector<std::string> lines = resolve(*foe, logic::defeat_cause_plain);
    EXPECT_FALSE(resolution_log_t{lines}.has("exp "));
    EXPECT_TRUE(resolution_log_t{lines}.has("money 7"));
    EXPECT_TRUE(resolution_log_t{lines}.has("drop"));
}

// The gain of a valet who is away goes straight into its record: neither an experience nor a level
// line is written for it. It must not depend on anyone on the floor being able to gain.
TEST_F(DefeatResolution, ADeadPlayerAndNoValetOnTheFloorStillLetAbsentValetsGain) {
    // The player is dead by the status record; the unit itself stays on the floor and is still
    // passed to the resolution.
    game().status_record.hp = 0.0;
    tavrin::data::valet_record_t valet;
    valet.unit_id = 41;
    valet.level = tavrin::data::level_exp_t{};
    game().valet_records[41] = valet;
    // Puts the ceiling at 100 + 5 = 105, well above the gain, so the full share of 5 is kept.
    game().best_exps[41] = 100;
    auto foe = enemy();
    const std::vector<std::string> lines = resolve(*foe, logic::defeat_cause_plain);
    EXPECT_FALSE(resolution_log_t{lines}.has("exp "));
    EXPECT_FALSE(resolution_log_t{lines}.has("level "));
    // min(5 + 0, 100 + 5) - 0 = 5.
    EXPECT_EQ(game().valet_records[41].level.experience, 5);
    EXPECT_EQ(game().level_record.experience, 0);
}

// The report and the store are separate: at the cap the experience line still appears, but the
// record stays at 0 and no level is gained.
TEST_F(DefeatResolution, APlayerAtTheLevelCapIsToldButStoresNothing) {
    battle_.config({{6, 1}});
    auto foe = enemy();
    const std::vector<std::string> lines = resolve(*foe, logic::defeat_cause_plain);
    EXPECT_TRUE(resolution_log_t{lines}.has("exp " + std::to_string(player_->serial)));
    EXPECT_FALSE(resolution_log_t{lines}.has("level "));
    EXPECT_EQ(game().level_record.experience, 0);
}

// The amount reported is what was really added. From 90 under a cap of 100, a purse of 40 adds and
// reports 10; the next purse adds 0 and writes no line.
TEST_F(DefeatResolution, MoneyStopsAtTheCapAndAGainOfNothingIsNotReported) {
    battle_.config({{9, 100}});
    game().set_int_value(3, 90);
    auto first = enemy();
    first->add_money(40);
    EXPECT_TRUE(resolution_log_t{resolve(*first, logic::defeat_cause_plain)}.has("money 10"));
    EXPECT_EQ(game().int_value(3), 100);
    // Stands on (4, 2), since the first enemy was placed on (3, 2).
    auto second = battle_.enemy(4, 2, resolution_enemy_id, 1);
    second->add_money(40);
    EXPECT_FALSE(resolution_log_t{resolve(*second, logic::defeat_cause_plain)}.has("money"));
    EXPECT_EQ(game().int_value(3), 100);
}

TEST_F(DefeatResolution, DeathPassivesRunEvenForARemovalWithoutAKiller) {
    auto object = enemy(1, resolution_object_id);
    // Without the rows the rest of the test would prove nothing, so it stops here if they are
    // absent.
    ASSERT_TRUE(object->has_passive(125));
    // A reward object stops at its own step; a plain unit of the same rows:
    object->record = info::find_unitinf(resolution_enemy_id);
    // The two rows name one condition for record 10 (the player): both
    // grants add it, the player's list holds it once.
    const std::vector<std::string> lines = resolve(*object, logic::defeat_cause_no_killer);
    // Comparing the whole list also shows that nothing else was reported, and that two rows naming
    // one condition give a single id.
    EXPECT_EQ(lines, std::vector<std::string>{"conditions 1"});
    EXPECT_TRUE(player_->has_group(resolution_condition_id));
}

TEST_F(DefeatResolution, FloorRewardsAreAskedUnlessTheUnitsAiForbidsThem) {
    // Hook calls pile up over the whole test, so the counts below are running totals: 1, then 2,
    // then still 2.
    const auto asked = [this] {
        std::size_t n = 0;
        for (const std::string& call : battle_.rig.hook_calls) {
            n += call.rfind("reward_id ", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    auto foe = enemy();
    resolve(*foe, logic::defeat_cause_plain);
    EXPECT_EQ(asked(), 1u);
    // The reward id given: {id, centre of the player's footprint (2, 2)}
    // joins the reward list.
    battle_.rig.reward_id_answer = 0x02000099;
    auto second = battle_.enemy(4, 2, resolution_enemy_id, 1);
    resolve(*second, logic::defeat_cause_plain);
    EXPECT_EQ(asked(), 2u);
    const std::int32_t width = system().floor_state->width;
    // The queue is flat: the id, then the cell as y * width + x. Holding just this one pair, it
    // also shows that the first defeat, asked before an answer was set, added nothing.
    EXPECT_EQ(game().dungeon2_record.queue,
              (std::deque<std::uint32_t>{0x02000099u, static_cast<std::uint32_t>(2 * width + 2)}));
    auto quiet = battle_.enemy(5, 2, resolution_enemy_id, 1);
    quiet->ai = std::make_shared<logic::ai_t>(*quiet);
    // The unit is otherwise like the two before it, so the unchanged total is due to this flag.
    quiet->ai->no_rewards = true;
    resolve(*quiet, logic::defeat_cause_plain);
    EXPECT_EQ(asked(), 2u);
}

// Money is loaded and the record is worth experience, yet none of it is granted and the kill is
// not counted either.
TEST_F(DefeatResolution, ARewardObjectGrantsNothing) {
    auto object = enemy(1, resolution_object_id);
    object->add_money(40);
    system().reward_object = object;
    const std::vector<std::string> lines = resolve(*object, logic::defeat_cause_plain);
    EXPECT_FALSE(resolution_log_t{lines}.has("exp"));
    EXPECT_FALSE(resolution_log_t{lines}.has("money"));
    EXPECT_FALSE(resolution_log_t{lines}.has("dp"));
    EXPECT_EQ(game().kill_changes, 0);
    EXPECT_FALSE(system().kill_flag);
    // The test still holds the object through its own pointer, so an expired link means the
    // resolution cleared it, not that the unit was freed.
    EXPECT_TRUE(system().reward_object.expired());
}

// Asks for the value directly, before it is split into shares: the 10 here becomes the player's 5
// in an ordinary defeat.
TEST_F(DefeatResolution, TheExperienceValueFollowsItsRules) {
    auto foe = enemy();
    EXPECT_EQ(logic::defeat_exp(system(), *foe), 10.0);
    // An empty level table and a level far above the floor: ceil(d x 9 x
    // 0.04 + 9) with the table's term dropped; d = 5 - 0.
    foe->set_level(5);
    // In numbers: 5 x 9 x 0.04 = 1.8, plus 9 is 10.8, rounded up to 11.
    EXPECT_EQ(logic::defeat_exp(system(), *foe), std::ceil(5 * 9.0 * 0.04 + 9.0));
    difficulty_.set_u8_at(192, info::difficultyinf_t::no_experience);
    // The difficulty setting wins over the level: the unit is still at level 5 and is worth 0.
    EXPECT_EQ(logic::defeat_exp(system(), *foe), 0.0);
}

}  // namespace
