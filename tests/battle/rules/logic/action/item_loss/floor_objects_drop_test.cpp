// The bag scattered on the floor (kind 32), equipment dropped or taken off
// (kinds 68 and 70), the sacrifice (kind 34) and the decision code's test
// of kind 32.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "battle/presentation/motion/sequences.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/variables.h"
#include "loss_board.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_floor_objects_drop {

using namespace loss_board;

// Generators of the record: the count stream (25), the second chances
// (29), the two hit selections (20, 21).
constexpr std::size_t count_stream = 24;
// An index is the generator's number less one, so generator 29 is read at g[28].
constexpr std::size_t second_stream = 28;
constexpr std::size_t hit_first = 19;
constexpr std::size_t hit_other = 20;

// Fixture for the scattered bag. It builds the scatter action by hand, so that the number of
// dropped items comes from a state the test owns and can replay.
class Drop : public Board {
protected:
    // A scatter of `row` built directly, with the test's count state.
    logic::drop_items_t& scatter(const std::shared_ptr<unit::unit_t>& user,
                                 const info::skillinf_t& row) {
        // Starts a new act, which destroys the action and scatter record of the previous call.
        // References from an earlier scatter() are invalid after this.
        start(user, row);
        // Built directly instead of through build(), because the concrete type is needed to set
        // its count state.
        auto made = std::make_unique<logic::drop_items_t>(*act_, *user_target_, identified_, *use_,
                                                          row_, nullptr);
        // Must be set before compute() runs. Left null, as on an action built by the program, the
        // count would be drawn from the global state and the test could not predict it.
        made->count_state = &count_state_;
        // Taken before the pointer is moved away. The move hands over ownership but leaves the
        // object where it is, so the reference holds until the next start().
        logic::drop_items_t& out = *made;
        actions_.push_back(std::move(made));
        return out;
    }
    // Null as long as the act has no scatter record, which the tests use as the sign that nothing
    // was dropped.
    const act::scatter_record_t* record() const {
        return dynamic_cast<const act::scatter_record_t*>(act_->scatter.get());
    }
    // The item ids of the scatter's floor items, in entry order.
    std::vector<std::int32_t> dropped_ids() {
        std::vector<std::int32_t> out;
        const act::scatter_record_t* scatter = record();
        if (scatter == nullptr) {
            return out;
        }
        // Walks the record's entries on the outside, so the result follows drop order and not the
        // order of the floor list.
        for (const auto& entry : scatter->entries) {
            for (const auto& listed : battle().lowers->entries()) {
                // An entry names its object by serial, held as a signed number, hence the cast. An
                // entry whose object is no longer on the floor adds nothing to the result.
                if (listed.object != nullptr &&
                    static_cast<std::int32_t>(listed.object->serial) == entry.unit) {
                    const auto* item = dynamic_cast<const unit::litem_t*>(listed.object.get());
                    // A matched object that is not a floor item shows up as id 0, so a wrong kind
                    // of object makes the comparison fail instead of being passed over.
                    out.push_back(item != nullptr ? item->item.id : 0);
                }
            }
        }
        return out;
    }
    // The shuffled bag order the count stream gives for `n` entries.
    std::vector<std::size_t> expected_order(std::size_t n) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Works on a generator made from the stored state, so the stream itself does not move.
        // Call it before the scatter runs, while the state is still the one the action will start
        // from.
        tavrin::Xorshift::xorshift_t<32> generator(dungeon().g[count_stream]);
        logic::shuffle_with_stream(generator, order);
        return order;
    }

    // A fixed start for the count draw, separate from the global state, so each test sees the same
    // count on every run.
    RandomState128 count_state_{11u, 22u, 33u, 44u};
    battle_kit::passive_rows_t rows_;
};

// Passive 12 protects the bag. Int 40 is the quiet switch: with 0 the refusal lowers the subject's
// grade from 2 to 1, with 1 the grade stays 2. In both cases compute() returns false and the herb
// stays.
TEST_F(Drop, AProtectedTargetLosesNothing) {
    auto player = hero(2, 2);
    rows_.give(*player, {{.kind = 12}});
    ASSERT_TRUE(player->has_passive(12));
    bag().entries = {stack_of(herb_id, 1)};
    // Not quiet: the target shows grade 1.
    auto& loud = scatter(player, loss_row(32, 0, 0, 0));
    act::subject_t& subject = subject_of(loud, player);
    EXPECT_FALSE(loud.compute(subject, target_of(player)));
    EXPECT_EQ(subject.hit(), 1);
    // Quiet: the grade stays.
    auto& quiet = scatter(player, loss_row(32, 0, 0, 1));
    act::subject_t& kept = subject_of(quiet, player);
    EXPECT_FALSE(quiet.compute(kept, target_of(player)));
    EXPECT_EQ(kept.hit(), 2);
    EXPECT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(record(), nullptr);
}

TEST_F(Drop, ALowestCountBelowOneDropsAllThatFindACell) {
    // In the room's corner only three neighbours are floor.
    auto player = hero(1, 1);
    bag().entries = {stack_of(herb_id, 1), stack_of(scroll_id, 2), stack_of(tome_id, 1),
                     worn(blade_id), stack_of(herb_id, 3)};
    // Int 32 is the lowest count, and -4 is below one, so every unworn entry is tried instead of a
    // drawn number.
    EXPECT_TRUE(run_compute(scatter(player, loss_row(32, -4, 0, 0)), player));
    // Four of the five entries may drop but only three cells are free. The blade, which is worn,
    // and one item without a cell remain.
    EXPECT_EQ(bag().entries.size(), 2u);
    EXPECT_TRUE(std::any_of(bag().entries.begin(), bag().entries.end(), [](const data::item_t& e) {
        return e.id == blade_id;
    })) << "worn entries stay";
    const strings dump = battle_kit::dump_scatter(*act_);
    // One header line and one line for each of the three items that landed.
    ASSERT_EQ(dump.size(), 4u);
    EXPECT_EQ(dump[0], "scatter source_x=1 source_y=1 rect=[1,1,2,2)");
    for (std::size_t i = 1; i < dump.size(); ++i) {
        EXPECT_NE(dump[i].find(" outcome=0 text=\"\" hold=live"), std::string::npos) << dump[i];
    }
    EXPECT_EQ(lines("4>"), strings{"items scattered"});
}

TEST_F(Drop, TheShuffledOrderVisitsEveryItemOnceWhileEntriesLeave) {
    auto player = hero(2, 2);
    const std::vector<std::int32_t> ids{herb_id, scroll_id, tome_id, pot_id};
    for (std::int32_t id : ids) {
        bag().entries.push_back(stack_of(id, 1));
    }
    // Worked out before the scatter runs, because it reads the stream's present state.
    const std::vector<std::size_t> order = expected_order(ids.size());
    std::vector<std::int32_t> expected;
    for (std::size_t index : order) {
        // The order holds indices into the full bag, although entries leave while the action walks
        // it. For example, order 2, 0, 3, 1 expects tome, herb, pot, scroll. An index that slipped
        // after a removal would skip or repeat an item.
        expected.push_back(ids[index]);
    }
    // Pots are fragile: no break without the chance cell.
    EXPECT_TRUE(run_compute(scatter(player, loss_row(32, 0, 0, 0)), player));
    EXPECT_TRUE(bag().entries.empty());
    EXPECT_EQ(dropped_ids(), expected);
}

TEST_F(Drop, TheCountTakesTheFirstOfTheShuffledOrder) {
    auto player = hero(2, 2);
    const std::vector<std::int32_t> ids{herb_id, scroll_id, tome_id, pot_id};
    for (std::int32_t id : ids) {
        bag().entries.push_back(stack_of(id, 1));
    }
    const std::vector<std::size_t> order = expected_order(ids.size());
    // lo 1, hi 3: 1 + RandomRange({0, 2}) on the handed-in state.
    RandomState128 copy = count_state_;
    // Replays the draw on a copy, so the count of 1, 2 or 3 is known before the action makes the
    // real one.
    const std::int32_t count = 1 + RandomRange({0, 2}, copy);
    EXPECT_TRUE(run_compute(scatter(player, loss_row(32, 1, 3, 0)), player));
    // Equal states show that the action made this same draw and no further one.
    EXPECT_EQ(count_state_, copy);
    std::vector<std::int32_t> expected;
    for (std::int32_t k = 0; k < count; ++k) {
        // The dropped items are the first `count` places of the shuffled order. With count 2 and
        // order 3, 1, 0, 2 these are the pot and then the scroll.
        expected.push_back(ids[order[static_cast<std::size_t>(k)]]);
    }
    EXPECT_EQ(dropped_ids(), expected);
    EXPECT_EQ(bag().entries.size(), ids.size() - static_cast<std::size_t>(count));
}

TEST_F(Drop, TheProgramsScatterDrawsItsCountFromTheSharedState) {
    auto player = hero(2, 2);
    start(player, loss_row(32, 1, 3, 0));
    auto& built = build_as<logic::drop_items_t>();
    // An action built the program's way has no state handed in. It keeps a shared source instead,
    // and count_draw() takes its numbers from that.
    EXPECT_EQ(built.count_state, nullptr);
    ASSERT_NE(built.shared_count, nullptr);
    // Saved for two reasons: to show that the draw moved the global state, and to put it back at
    // the end so that other tests do not depend on this one.
    const RandomState128 before = GetGlobalXorShift128();
    const std::int32_t drawn = built.count_draw(2);
    EXPECT_GE(drawn, 0);
    EXPECT_LE(drawn, 2);
    EXPECT_NE(GetGlobalXorShift128(), before);
    SetGlobalXorShift128(before);
}

// A stack of 3 pots loses as many pieces as the one weighted cell says: 1 leaves 2, 2 leaves 1,
// and 3 leaves no object. Outcome 2 marks a stack that lives on with fewer pieces, outcome 1 one
// that is gone. The text shows a count only above one.
TEST_F(Drop, FragileStacksBreakByTheDrawnCount) {
    struct case_t {
        std::int32_t cell;  // the only non-zero break weight: 229 one, 230 two, 231 three
        std::string text;
        std::int32_t outcome;
        std::int32_t stack_left;  // 0: the object is gone
    };
    const case_t cases[] = {
        {229, "[ffff40]Pot[] broke", 2, 2},
        {230, "[ffff40]Pot[] broke x2", 2, 1},
        {231, "[ffff40]Pot[] broke x3", 1, 0},
    };
    auto player = hero(2, 2);
    for (const case_t& c : cases) {
        // Cell 228 is the break chance, here certain. With a single non-zero weight the number of
        // broken pieces is certain too.
        battle_.config({{228, 1.0}, {c.cell, 1.0}});
        bag().entries = {stack_of(pot_id, 3)};
        // Read before the scatter, so that the step can be checked against it afterwards.
        const std::uint32_t second = dungeon().g[second_stream];
        EXPECT_TRUE(run_compute(scatter(player, loss_row(32, 0, 0, 0)), player));
        const act::scatter_record_t* scatter = record();
        ASSERT_NE(scatter, nullptr);
        ASSERT_EQ(scatter->entries.size(), 1u);
        const strings dump = battle_kit::dump_scatter(*act_);
        ASSERT_EQ(dump.size(), 2u);
        EXPECT_NE(
            dump[1].find(" outcome=" + std::to_string(c.outcome) + " text=\"" + c.text + "\""),
            std::string::npos)
            << dump[1];
        // Stays 0 if no floor item is found, which is the expected value when all three pieces
        // break.
        std::int32_t left = 0;
        for (const auto& listed : battle().lowers->entries()) {
            if (const auto* item = dynamic_cast<const unit::litem_t*>(listed.object.get())) {
                left = item->item.stack;
            }
        }
        EXPECT_EQ(left, c.stack_left) << c.cell;
        // A break moves the second stream one step.
        tavrin::Xorshift::xorshift_t<32> stepped(second);
        stepped.step();
        EXPECT_EQ(dungeon().g[second_stream], stepped.state()) << c.cell;
        // The floor list outlives the act, so it is emptied here. A pot left from one case would
        // otherwise take a cell and be counted in the next. The first entry is looked up anew each
        // round because erasing changes the list.
        while (!battle().lowers->entries().empty()) {
            battle().lowers->erase_by_serial(battle().lowers->entries().front().object->serial);
        }
    }
}

// The test answers 0 when the row may be used and 2 when it may not. The cases change one
// condition at a time around the single usable one, a standing player with an unworn herb.
TEST_F(Drop, TheDecisionTestWantsAStandingPlayerWithSomethingToDrop) {
    auto player = hero(2, 2);
    auto slime = monster(3, 2);
    const info::skillinf_t row = loss_row(32, 0);
    // Ties the function to kind 32 in the lookup, so the calls below test the same function that
    // the lookup hands out for this kind.
    EXPECT_EQ(logic::ai_usability_test(32), &logic::drop_items_usability);
    EXPECT_EQ(logic::drop_items_usability(*slime, *player, row, 0), 2) << "an empty bag";
    bag().entries = {worn(blade_id)};
    EXPECT_EQ(logic::drop_items_usability(*slime, *player, row, 0), 2) << "only worn";
    bag().entries.push_back(stack_of(herb_id, 1));
    EXPECT_EQ(logic::drop_items_usability(*slime, *player, row, 0), 0);
    // The first two arguments are swapped, which makes the slime the target. It has no player's
    // bag to scatter.
    EXPECT_EQ(logic::drop_items_usability(*player, *slime, row, 0), 2) << "not the player";
    // Half a point of HP already counts as fallen, although it is above zero.
    unit::set_player_hp(*player, 0.5);
    EXPECT_EQ(logic::drop_items_usability(*slime, *player, row, 0), 2) << "fallen";
}

class Equipment : public Board {};

TEST_F(Equipment, PlacementZeroDropsNearTheTarget) {
    auto player = hero(2, 2);
    bag().entries = {worn(blade_id), stack_of(herb_id, 1)};
    // Read before the step, so a later difference shows that removing the worn blade was noted in
    // the game's revision.
    const std::int32_t revision = battle_.rig.game.revision;
    start(player, loss_row(68, 1, 0, 0, 1.0f));
    target_of(player);
    EXPECT_TRUE(run_global(build_as<logic::drop_equip_t>()));
    EXPECT_EQ(bag_text(), strings{std::to_string(herb_id) + ":1"});
    EXPECT_NE(battle_.rig.game.revision, revision);
    const strings dump = battle_kit::dump_scatter(*act_);
    ASSERT_EQ(dump.size(), 2u);
    // With placement 0 the free cell under the target is taken first, so the blade lands at (2,2)
    // itself.
    EXPECT_NE(dump[1].find(" to_x=2 to_y=2 outcome=0 text=\"\""), std::string::npos) << dump[1];
    const strings logged = lines("4>");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("fell"), std::string::npos);
    EXPECT_NE(logged[0].find("Blade"), std::string::npos);
}

TEST_F(Equipment, PlacementValuesTakeTheNearestRingFirst) {
    auto player = hero(2, 2);
    bag().entries = {worn(blade_id), worn(shield_id)};
    ASSERT_NE(battle().state().rules_generator, nullptr);
    *battle().state().rules_generator = tavrin::Xorshift::xorshift_t<64>(0x1234567u, 0x89ABCDEu);
    // A copy of the rule generator before the action, the base for the single step expected at the
    // end.
    const tavrin::Xorshift::xorshift_t<64> rules = *battle().state().rules_generator;
    // Int 32 of 3 covers both the blade and the shield, and int 36 of 1 selects placement by
    // rings.
    start(player, loss_row(68, 3, 1, 0, 1.0f));
    target_of(player);
    EXPECT_TRUE(run_global(build_as<logic::drop_equip_t>()));
    EXPECT_TRUE(bag().entries.empty());
    const act::scatter_record_t* scatter =
        dynamic_cast<const act::scatter_record_t*>(act_->scatter.get());
    ASSERT_NE(scatter, nullptr);
    ASSERT_EQ(scatter->entries.size(), 2u);
    for (const auto& entry : scatter->entries) {
        // The larger of the two offsets is the ring number around (2,2). A landing at (3,1) gives
        // max(1, 1) = 1, while the target's own cell would give 0.
        EXPECT_EQ(std::max(std::abs(entry.to_x - 2), std::abs(entry.to_y - 2)), 1);
    }
    EXPECT_FALSE(scatter->entries[0].to_x == scatter->entries[1].to_x &&
                 scatter->entries[0].to_y == scatter->entries[1].to_y)
        << "a cell takes one piece";
    // The player has no stream of its own: the rule generator moved once.
    tavrin::Xorshift::xorshift_t<64> stepped = rules;
    // One step for the whole action, although two pieces fell.
    stepped.next();
    EXPECT_EQ(*battle().state().rules_generator, stepped);
}

TEST_F(Equipment, CursedPiecesAndOtherOwnersStay) {
    auto player = hero(2, 2);
    data::item_t cursed = worn(blade_id);
    cursed.flags |= data::item_cursed;
    // Both pieces are ruled out for different reasons: the blade is cursed, and the shield's owner
    // is 20, not the hero. With nothing to drop the global step returns false and makes no scatter
    // record.
    bag().entries = {cursed, worn(shield_id, 20)};
    start(player, loss_row(68, 3, 0, 0, 1.0f));
    target_of(player);
    EXPECT_FALSE(run_global(build_as<logic::drop_equip_t>()));
    EXPECT_EQ(bag().entries.size(), 2u);
    EXPECT_EQ(act_->scatter, nullptr);
}

TEST_F(Equipment, TakingOffClearsTheOwnersSlotBySlot) {
    auto player = hero(2, 2);
    // The shield comes first in the bag on purpose. The lines below must still name the blade
    // first, which shows that the action goes by slot and not by bag order.
    bag().entries = {worn(shield_id), worn(blade_id)};
    start(player, loss_row(70, 3, 0, 0, 1.0f));
    auto& off = build_as<logic::unequip_t>();
    EXPECT_TRUE(run_compute(off, player));
    // Taking off only resets the owner to 0. The entries stay in the bag at their old places,
    // unlike those dropped by kind 68.
    EXPECT_EQ(bag().entries[0].owner, 0);
    EXPECT_EQ(bag().entries[1].owner, 0);
    const strings logged = lines("4>");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("Blade"), std::string::npos) << "slot 0 first";
    EXPECT_NE(logged[1].find("Shield"), std::string::npos);
    // Nothing worn any more: the test misses.
    start(player, loss_row(70, 3, 0, 0, 1.0f));
    EXPECT_FALSE(run_compute(build_as<logic::unequip_t>(), player));
}

TEST_F(Equipment, AnObjectsUseDrawsFromTheOtherHitSelection) {
    auto player = hero(2, 2);
    bag().entries = {worn(blade_id)};
    const std::uint32_t first = dungeon().g[hit_first];
    const std::uint32_t other = dungeon().g[hit_other];
    // An even chance, so the outcome has to be drawn and a stream has to move.
    start(player, loss_row(70, 1, 0, 0, 0.5f));
    // A source record marks the use as coming from an object, here a trap. Set before the action
    // is built on this context.
    use_->source_record = info::find_unitinf(plain_trap_id);
    auto& off = build_as<logic::unequip_t>();
    const bool hit = off.is_hit(target_of(player));
    EXPECT_EQ(dungeon().g[hit_first], first);
    EXPECT_NE(dungeon().g[hit_other], other);
    // target_of() returns the same target object as before, so the second question must repeat the
    // first answer even at an even chance.
    EXPECT_EQ(off.is_hit(target_of(player)), hit) << "remembered";
    // The unit's own use draws from the first selection.
    start(player, loss_row(70, 1, 0, 0, 0.5f));
    build_as<logic::unequip_t>().is_hit(target_of(player));
    EXPECT_NE(dungeon().g[hit_first], first);
}

class Sacrifice : public Board {};

TEST_F(Sacrifice, ASliverIsLeftAndThePlayersSacrificeIsNoted) {
    auto player = hero(2, 2);
    unit::set_player_hp(*player, 1.5);
    // Gives the game's variables room, so that the entry at sacrifice_var exists and starts from
    // 0.
    battle_.rig.game.ints.assign(30, 0);
    start(player, loss_row(34, 0));
    auto& sacrifice = build_as<logic::sacrifice_t>();
    act::subject_t& subject = subject_of(sacrifice, player);
    EXPECT_TRUE(sacrifice.compute(subject, target_of(player)));
    // The smallest double above 1. From 1.5 the change is therefore not quite a half:
    // 1.0000000000000002 - 1.5 = -0.4999999999999998.
    EXPECT_EQ(player->raw_hp(), 1.0000000000000002);
    ASSERT_NE(subject.hp_change, nullptr);
    EXPECT_EQ(subject.hp_change->requested_delta, -0.4999999999999998);
    EXPECT_FALSE(subject.died);
    // The counter and the variable move for the player's sacrifice. In the next test a monster's
    // leaves the counter at 0 and logs no "gave all" line.
    EXPECT_EQ(battle().floor_settings.counter, -1);
    EXPECT_EQ(battle_.rig.game.ints[data::sacrifice_var], 1);
    EXPECT_EQ(lines("4>"), (strings{"[80ffff]Hero[] HP 1", "[80ffff]Hero[] gave all"}));
}

TEST_F(Sacrifice, ASliverAlreadyLeftStillRecordsTheLeastChange) {
    auto player = hero(2, 2);
    auto slime = monster(3, 2);
    slime->set_hp(1.0000000000000002, false);
    start(player, loss_row(34, 0));
    auto& sacrifice = build_as<logic::sacrifice_t>();
    act::subject_t& subject = subject_of(sacrifice, slime);
    EXPECT_TRUE(sacrifice.compute(subject, target_of(slime)));
    ASSERT_NE(subject.hp_change, nullptr);
    // The real difference is 0 here. The smallest normal double, negated, is recorded instead, so
    // the change still counts as a loss.
    EXPECT_EQ(subject.hp_change->requested_delta, -2.2250738585072014e-308);
    EXPECT_EQ(lines("4>"), strings{"[ff8000]Slime[] HP 1"});
    EXPECT_EQ(battle().floor_settings.counter, 0);
    // An untouchable or fallen target, or a miss, is left alone.
    auto stone = monster(4, 2, untouchable_id);
    start(player, loss_row(34, 0));
    EXPECT_FALSE(run_compute(build_as<logic::sacrifice_t>(), stone));
    start(player, loss_row(34, 0));
    EXPECT_FALSE(run_compute(build_as<logic::sacrifice_t>(), slime, 1));
}

}  // namespace battle_floor_objects_drop
