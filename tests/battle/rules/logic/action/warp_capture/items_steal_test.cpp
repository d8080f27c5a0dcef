// Stealing and taking: the bag steal's candidates and draw, a stack split,
// the money-only thief, the companion's full bag, the money cap and a take
// cut to what the party holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/warp_capture/steal_take.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_items_steal {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
namespace data = tavrin::data;

// Drives the steal and take actions on a small battle floor and checks what moves between the bag,
// the money and the units. A test places units and goods, builds a steal_t or take_t with make,
// then asks is_hit or forces compute with run. The outcome is read back from the bag, the target's
// counters, the log lines and the generator states. make has to come before run and lines, which
// use the action and the act it stores.
constexpr std::int32_t hero_id = 10;
constexpr std::int32_t aide_id = 20;
constexpr std::int32_t thief_id = 500;
constexpr std::int32_t coin_thief_id = 501;
constexpr std::int32_t potion_id = 0x02000001;
constexpr std::int32_t sword_id = 0x02000002;
constexpr std::int32_t rock_id = 0x02000003;
constexpr std::int32_t coin_id = 0x02000004;
// Position of the state that data::loot_stream advances. Tests copy this one element into a fresh
// dungeon_state_t, repeat the expected draws there and compare the two states, so a missing or
// extra draw shows up.
constexpr std::size_t loot_generator = 21;

// Fields not set here keep their initial value. The steal tests pass kind 37 and the take tests
// kind 62, where the last argument is the amount asked for, as in effect(62, 0, 500) against a
// party holding 120.
info::skillinf_t effect(std::int32_t kind, std::int32_t p0 = 0, std::int32_t p1 = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22001401);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, p0);
    row.set_i32_at(36, p1);
    return row;
}

// Owns everything an action is built over: the act, the user's target, the use context and the
// row. One action is current at a time; make replaces it, while targets pile up in the list until
// TearDown.
class Steal : public testing::Test {
protected:
    void SetUp() override {
        // The type at offset 8 ties an item to its steal weight: 0x21000020 weighs 3, 0x21000030
        // weighs 6 and 0x21000060 weighs 20, while the rock's 0x21000099 serves as a type of no
        // weight.
        auto item_row = [](std::int32_t id, std::int32_t kind, std::int32_t type) {
            info::unitinf_t row = battle_kit::unit_row({.id = id, .kind = kind});
            row.set_i32_at(8, type);
            return row;
        };
        // The records have to be in place before an item or the companion is made, because those
        // look theirs up by id with find_unitinf. The two thieves have the same bases and differ
        // in id and in flags_72, which restricts the second to money items.
        battle_.unit_records({
            battle_kit::unit_row({.id = hero_id, .kind = 1, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = aide_id, .kind = 1, .bases = {30, 4, 4, 4}}),
            battle_kit::unit_row({.id = thief_id, .kind = 1, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row(
                {.id = coin_thief_id, .kind = 1, .bases = {20, 1, 1, 1}, .flags_72 = 0x02}),
            item_row(potion_id, 6, 0x21000020),
            item_row(sword_id, 7, 0x21000030),
            item_row(rock_id, 6, 0x21000099),
            item_row(coin_id, 6, 0x21000060),
        });
        texts_.texts({{1, {{hero_id, "Hero"}, {aide_id, "Aide"}, {thief_id, "Thief"}}},
                      {2,
                       {{92, "stolen <item>"},
                        {154, "took <item>"},
                        {179, "<unit> kept it"},
                        {221, "party +<str>"},
                        {222, "thief +<str>"},
                        {223, "<unit> kept money"}}}});
        // Each generator starts from its own fixed state, which makes the draws repeatable and
        // lets a draw on the wrong generator show. Index 21 starts at 0x13579BD + 71 * 21 =
        // 0x1357F90.
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x13579BDu + 71u * static_cast<std::uint32_t>(i);
        }
        bag().limit = 20;
        // Four zeros make index 3 valid for money() and start the party without money.
        battle_.rig.game.ints.assign(4, 0);
    }
    // The action was built over the act, the user's target and the use context, so it is dropped
    // before them.
    void TearDown() override {
        action_.reset();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    tavrin::battle::system_t& system() { return battle_.system(); }
    data::dungeon_state_t& dungeon() { return battle_.rig.game.dungeon_record; }
    data::item_list_t& bag() { return battle_.rig.game.bag_list; }
    std::int32_t& money() { return battle_.rig.game.ints[3]; }

    // The owner stays unset, so the entry counts as not worn, even for the sword. The count is the
    // caller's and is not checked against a stack limit.
    static data::item_t stack_of(std::int32_t id, std::int32_t count) {
        data::item_t item;
        item.id = id;
        item.info = info::find_unitinf(id);
        item.flags = data::item_identified;
        item.stack = count;
        return item;
    }
    // The owner id is what separates this from a stack_of the same item: it marks the entry as the
    // hero's. Both tests that use it pass cursed as true, the case in which a worn item is no
    // candidate.
    static data::item_t worn(std::int32_t id, bool cursed) {
        data::item_t item;
        item.id = id;
        item.info = info::find_unitinf(id);
        item.flags = data::item_unique | data::item_identified | (cursed ? data::item_cursed : 0u);
        item.owner = hero_id;
        return item;
    }

    // Stands at (2, 2), next to the enemy's (3, 2) and the companion's (2, 3), with health equal
    // to the record's first base of 50.
    std::shared_ptr<unit::player_unit_t> player() {
        auto made = battle_.player(2, 2, hero_id);
        made->set_hp(50.0, false);
        return made;
    }
    std::shared_ptr<unit::enemy_unit_t> enemy(std::int32_t id = thief_id) {
        auto made = battle_.enemy(3, 2, id);
        made->set_hp(20.0, false);
        return made;
    }
    // Builds the valet from an init record, then enters it both among the system's units and in
    // the party chain. The tests place the player before calling this.
    std::shared_ptr<unit::unit_t> companion() {
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t init;
        unit::make_init_record(init, &system(), *system().serial_counter,
                               info::find_unitinf(aide_id), {2, 3}, 4, side, system().state().seeds,
                               nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system().add_unit(made);
        system().register_in_party_chain(made);
        made->set_hp(30.0, false);
        return made;
    }

    // The row is copied into row_ first because callers pass temporaries, and the act, the use
    // context and the action all get the copy. A second call destroys the earlier action, so a
    // reference returned before is dead from then on. It also starts a new act, and lines() then
    // covers that one alone.
    template <class T>
    T& make(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ =
            std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{}, false);
        auto made = std::make_unique<T>(*act_, *user_target_, identified_, *use_, row_, nullptr);
        // Taken before ownership moves into the base-class pointer. Moving a unique_ptr does not
        // move the object, so the reference stays valid and keeps the type T.
        T& out = *made;
        action_ = std::move(made);
        return out;
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }
    // Sets hit grade 2 by hand instead of asking is_hit first, so a test can reach compute on its
    // own terms. Tests that care about the hit test call is_hit themselves beforehand.
    bool run(logic::target_t& target) {
        act::subject_t& subject = action_->subject_for(*target.unit);
        subject.hit() = 2;
        return action_->compute(subject, target);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& line : battle_kit::dump_act(*act_).lines) {
            const std::size_t at = line.find(" text=\"");
            if (line.find("show_log_t<4>") == std::string::npos || at == std::string::npos) {
                continue;
            }
            // The 7 is the length of the search key, with its leading space and opening quote. A
            // dump line with text="thief +120" yields thief +120; the text ends at the next quote.
            const std::size_t from = at + 7;
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
        return out;
    }

    // Declared before texts_ because that is built from battle_.tree. Members are destroyed in
    // reverse, so the battle also outlives the act, the targets and the action.
    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t texts_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::unique_ptr<logic::action_t> action_;
};

// Unlisted types weigh 0, even one beside a listed type: 0x21000024 gives 3 but 0x21000025 gives
// 0. The weights are small whole numbers, which a double holds exactly, so comparing with
// EXPECT_EQ works.
TEST_F(Steal, TheWeightTableWeighsTheItemTypes) {
    struct case_t {
        std::int32_t type;
        double weight;
    };
    const case_t cases[] = {{0x21000020, 3.0},  {0x21000024, 3.0}, {0x21000030, 6.0},
                            {0x21000040, 10.0}, {0x21000050, 3.0}, {0x21000060, 20.0},
                            {0x21000061, 10.0}, {0x21000062, 1.0}, {0x21000063, 10.0},
                            {0x21000025, 0.0},  {0, 0.0}};
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::steal_weight(c.type), c.weight) << std::hex << c.type;
    }
}

TEST_F(Steal, ABagOfOnlyCursedWornItemsHasNothingToSteal) {
    auto hero = player();
    auto thief = enemy();
    bag().entries = {worn(sword_id, true)};
    auto& steal = make<logic::steal_t>(thief, effect(37));
    logic::target_t& target = target_of(hero);
    // The cursed worn sword is no candidate, so with nothing else in the bag the hit test itself
    // refuses.
    EXPECT_FALSE(steal.is_hit(target));
    // With an item of no weight beside it the steal is tried and fails.
    bag().entries.push_back(stack_of(rock_id, 1));
    auto& again = make<logic::steal_t>(thief, effect(37));
    const std::uint32_t before = dungeon().g[loot_generator];
    EXPECT_FALSE(run(target));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[80ffff]Hero[] kept it"}));
    EXPECT_EQ(bag().entries.size(), 2u);
    // The total weight is 0, so there is nothing to draw from and the loot stream must stay where
    // it was.
    EXPECT_EQ(dungeon().g[loot_generator], before);
    (void)again;
}

TEST_F(Steal, AStackOfFiveLosesOneToTheThief) {
    auto hero = player();
    auto thief = enemy();
    bag().entries = {stack_of(potion_id, 5)};
    make<logic::steal_t>(thief, effect(37));
    logic::target_t& target = target_of(hero);
    ASSERT_TRUE(run(target));
    ASSERT_EQ(bag().entries.size(), 1u);
    // One piece is split off: 5 becomes 4 in the bag, the entry stays, and the thief's copy counts
    // 1.
    EXPECT_EQ(bag().entries[0].stack, 4);
    data::item_t carried;
    // The callback copies the item it is shown. If the thief carried nothing, carried would keep
    // its initial state and the id check below would fail.
    thief->any_carried_item([&carried](const data::item_t& item) {
        carried = item;
        return true;
    });
    EXPECT_EQ(carried.id, potion_id);
    EXPECT_EQ(carried.count(), 1);
    EXPECT_EQ(target.item_taken, 1);
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_GE(logic::ai_of(*thief)->escape_turns, 10);
}

TEST_F(Steal, ABagStealMakesThePlayersCellBeLookedAtAgain) {
    auto hero = player();
    auto thief = enemy();
    bag().entries = {stack_of(potion_id, 2)};
    // Any value other than -1 would do here: the successful steal must turn it into -1, and the
    // failed one further down must leave it at 12.
    system().player_cell = 12;
    make<logic::steal_t>(thief, effect(37));
    logic::target_t& target = target_of(hero);
    ASSERT_TRUE(run(target));
    EXPECT_EQ(system().player_cell, -1);
    // A failed steal leaves it.
    system().player_cell = 12;
    // Nothing here can be drawn: the sword is worn and cursed, and the rock has no weight.
    bag().entries = {worn(sword_id, true), stack_of(rock_id, 1)};
    make<logic::steal_t>(thief, effect(37));
    logic::target_t& again = target_of(hero);
    EXPECT_FALSE(run(again));
    EXPECT_EQ(system().player_cell, 12);
}

// An enemy whose carried item went between the hit test and the steal (to
// an earlier action of the act) yields an item of the floor or of the
// configured value pairs.
TEST_F(Steal, AnEmptiedEnemyThatLosesTheDrawFallsBackOnTheValuePairs) {
    struct case_t {
        std::int32_t value;
        bool stolen;
    };
    player();
    auto aide = companion();
    auto victim = enemy();
    // The first value names a unit record of kind 1 rather than an item, so the steal comes back
    // empty-handed; the second names the potion and yields one. Running the failing case first
    // keeps the bag empty for both passes, which is why 0 and 1 entries are expected.
    for (const case_t c : {case_t{thief_id, false}, case_t{potion_id, true}}) {
        SCOPED_TRACE(c.value);
        battle_.config({{128, 1.0}, {129, c.value}});
        // The sword is there to get past is_hit. Taking it away between is_hit and run leaves
        // compute with an emptied enemy; in another order the fallback would not be reached.
        victim->carry_item(stack_of(sword_id, 1));
        auto& steal = make<logic::steal_t>(aide, effect(37));
        logic::target_t& target = target_of(victim);
        ASSERT_TRUE(steal.is_hit(target));
        victim->take_carried_items();
        // The configured chance of 0.1 (cell 97 absent) is lost on the loot
        // stream.
        data::dungeon_state_t copy;
        copy.g[loot_generator] = dungeon().g[loot_generator];
        // Guards the seed, since both passes need this draw to lose. If a changed seed made it
        // win, the test would stop here instead of checking the wrong branch. It also advances the
        // copy by the one draw expected of the real stream.
        ASSERT_FALSE(data::loot_stream(copy).chance(0.1));
        const auto rules_before = system().state().rules_generator->state();
        EXPECT_EQ(run(target), c.stolen);
        EXPECT_EQ(dungeon().g[loot_generator], copy.g[loot_generator]);
        // The value pairs draw from the system's rules generator, so that state has to move while
        // the loot state still matches the copy.
        EXPECT_NE(system().state().rules_generator->state(), rules_before) << "one value-pair draw";
        EXPECT_EQ(bag().entries.size(), c.stolen ? 1u : 0u);
        if (c.stolen) {
            EXPECT_EQ(bag().entries[0].id, potion_id);
            EXPECT_TRUE(logic::ai_of(*victim)->robbed);
            EXPECT_EQ(target.item_taken, 1);
            EXPECT_EQ(lines().size(), 1u);
        }
    }
}

TEST_F(Steal, AWonDrawWithoutDropRowsOfTheTypeFallsBackToo) {
    // Cell 97 at 1.0 replaces the 0.1 chance of the test above, so the draw for a floor item is
    // won for certain. Cells 128 and 129 supply the potion the steal falls back on.
    battle_.config({{97, 1.0}, {128, 1.0}, {129, potion_id}});
    player();
    auto aide = companion();
    auto victim = enemy();
    victim->carry_item(stack_of(sword_id, 1));
    auto& steal = make<logic::steal_t>(aide, effect(37));
    logic::target_t& target = target_of(victim);
    ASSERT_TRUE(steal.is_hit(target));
    victim->take_carried_items();
    // A sure chance draws nothing; the type is one draw below 13; the
    // floor has no drop rows, so nothing more is drawn on the loot stream.
    data::dungeon_state_t copy;
    copy.g[loot_generator] = dungeon().g[loot_generator];
    // The result does not matter; the call moves the copy by the one draw the real steal spends on
    // choosing a type.
    data::loot_stream(copy).uniform_below(13);
    ASSERT_TRUE(run(target));
    EXPECT_EQ(dungeon().g[loot_generator], copy.g[loot_generator]);
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].id, potion_id);
}

TEST_F(Steal, TheDrawWalksTheShuffledWeights) {
    auto hero = player();
    auto thief = enemy();
    // Weights 3 (potion) and 6 (sword, not worn): one shuffle step, then
    // one draw against 9.
    bag().entries = {stack_of(potion_id, 1), stack_of(sword_id, 1)};
    data::dungeon_state_t copy;
    // The copy rehearses the draw independently: the code below repeats the steal's steps in their
    // order, shuffle first and weighted pick second.
    copy.g[loot_generator] = dungeon().g[loot_generator];
    data::dungeon_stream_t stream = data::loot_stream(copy);
    struct c_t {
        double weight;
        std::int32_t id;
    };
    std::vector<c_t> order = {{3.0, potion_id}, {6.0, sword_id}};
    const std::uint32_t j = stream.uniform_below(2);
    // With two entries the shuffle is a single step on index 1: j = 1 leaves potion, sword, and j
    // = 0 turns them round.
    std::swap(order[1], order[j]);
    double r = stream.uniform_real() * 9.0;
    // Starting from the last entry covers a walk that runs past the end through rounding.
    std::int32_t stolen = order.back().id;
    // A weight that does not exceed r is subtracted and the walk goes on. In the order potion,
    // sword with r = 4, the 3 is not above 4, r becomes 1, and 6 is above 1, so the sword goes.
    for (const c_t& c : order) {
        if (c.weight > r) {
            stolen = c.id;
            break;
        }
        r -= c.weight;
    }
    make<logic::steal_t>(thief, effect(37));
    ASSERT_TRUE(run(target_of(hero)));
    ASSERT_EQ(bag().entries.size(), 1u);
    // Two entries went in and one is left, so when the one left is not the expected loot, the
    // expected loot is what was stolen.
    EXPECT_NE(bag().entries[0].id, stolen);
    EXPECT_EQ(dungeon().g[loot_generator], copy.g[loot_generator]);
}

TEST_F(Steal, AMoneyOnlyThiefFindsNothingWithoutMoneyItems) {
    auto hero = player();
    auto thief = enemy(coin_thief_id);
    bag().entries = {stack_of(potion_id, 2)};
    auto& steal = make<logic::steal_t>(thief, effect(37));
    logic::target_t& target = target_of(hero);
    EXPECT_FALSE(steal.is_hit(target));
    // The refusal is remembered under the unit's pointer as 1. steal_worth answers 1 as well, and
    // 0 once a coin is in the bag.
    EXPECT_EQ(steal.hit_memo.at(hero.get()), 1);
    EXPECT_EQ(logic::steal_worth(*thief, *hero, row_, 0), 1);
    bag().entries.push_back(stack_of(coin_id, 1));
    // A new action is needed because the old one already holds a remembered refusal for this hero.
    auto& again = make<logic::steal_t>(thief, effect(37));
    EXPECT_TRUE(again.is_hit(target_of(hero)));
    EXPECT_EQ(logic::steal_worth(*thief, *hero, row_, 0), 0);
}

TEST_F(Steal, ACompanionWithAFullBagLeavesTheItemWithTheEnemy) {
    player();
    auto aide = companion();
    auto victim = enemy();
    victim->carry_item(stack_of(rock_id, 1));
    bag().limit = 1;
    bag().entries = {stack_of(potion_id, 1)};
    auto& steal = make<logic::steal_t>(aide, effect(37));
    logic::target_t& target = target_of(victim);
    // The bag is full: the companion cannot steal at all.
    EXPECT_FALSE(steal.is_hit(target));
    // Room for the test, but the item does not fit when it arrives.
    bag().limit = 2;
    auto& again = make<logic::steal_t>(aide, effect(37));
    logic::target_t& second = target_of(victim);
    ASSERT_TRUE(again.is_hit(second));
    // The limit drops between the hit test and the steal, so compute is the one that meets the
    // full bag. It must then leave things as they were: the rock stays with the enemy, robbed
    // stays unset and nothing is counted as taken.
    bag().limit = 1;
    EXPECT_FALSE(run(second));
    EXPECT_TRUE(victim->any_carried_item([](const data::item_t& i) { return i.id == rock_id; }));
    EXPECT_FALSE(logic::ai_of(*victim)->robbed);
    EXPECT_EQ(second.item_taken, 0);
    EXPECT_EQ(bag().entries.size(), 1u);
}

TEST_F(Steal, ACompanionTakesAnEnemysCarriedItemIntoTheBag) {
    player();
    auto aide = companion();
    auto victim = enemy();
    victim->carry_item(stack_of(potion_id, 1));
    make<logic::steal_t>(aide, effect(37));
    logic::target_t& target = target_of(victim);
    ASSERT_TRUE(run(target));
    // A companion's loot lands in the shared bag, unlike an enemy thief's, which the thief carries
    // itself.
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].id, potion_id);
    EXPECT_TRUE(logic::ai_of(*victim)->robbed);
    EXPECT_EQ(target.item_taken, 1);
}

TEST_F(Steal, MoneyAtTheCapCannotGrow) {
    player();
    auto aide = companion();
    auto victim = enemy();
    money() = 99999999;
    EXPECT_EQ(logic::money_room(*aide), 0);
    auto& take = make<logic::take_t>(aide, effect(62, 0, 50));
    logic::target_t& target = target_of(victim);
    EXPECT_FALSE(take.is_hit(target));
    // give_money is called directly, past is_hit, to show that it respects the cap on its own: it
    // reports false and leaves the counter at 0.
    EXPECT_FALSE(take.give_money(target, 5));
    EXPECT_EQ(target.money_taken, 0);
    // The room is now 99999999 - 99999990 = 9, so the 50 is cut to 9, and the log names the 9 that
    // arrived rather than the 50 offered.
    money() = 99999990;
    EXPECT_TRUE(take.give_money(target, 50));
    EXPECT_EQ(money(), 99999999);
    EXPECT_EQ(lines(), (std::vector<std::string>{"party +9"}));
}

TEST_F(Steal, TakingMoreThanThePartyHoldsIsCutToWhatItHolds) {
    auto hero = player();
    auto thief = enemy();
    money() = 120;
    auto& take = make<logic::take_t>(thief, effect(62, 0, 500));
    logic::target_t& target = target_of(hero);
    ASSERT_TRUE(take.is_hit(target));
    ASSERT_TRUE(run(target));
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(thief->money_of(nullptr), 120);
    // Marks that money was taken, not how much: it is 1 although 120 changed hands.
    EXPECT_EQ(target.money_taken, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"thief +120"}));
    // An enemy that holds money takes no more.
    EXPECT_FALSE(logic::can_take(*thief, *hero));
    EXPECT_EQ(logic::take_worth(*thief, *hero, row_, 0), 1);
}

TEST_F(Steal, APartyWithoutMoneyOffersNothingToTake) {
    auto hero = player();
    auto thief = enemy();
    // SetUp left the party's money at 0, so a take of 500 has nothing to cut down to and the hit
    // test refuses.
    auto& take = make<logic::take_t>(thief, effect(62, 0, 500));
    EXPECT_FALSE(take.is_hit(target_of(hero)));
    EXPECT_FALSE(logic::has_money(*hero, row_));
    money() = 1;
    EXPECT_TRUE(logic::has_money(*hero, row_));
    // A row whose count is 0 offers nothing either.
    EXPECT_FALSE(logic::has_money(*hero, effect(62, 7, 500)));
}

}  // namespace battle_items_steal
