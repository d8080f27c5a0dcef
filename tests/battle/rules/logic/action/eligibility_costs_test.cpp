// The costs of an act: cost codes, MP, DP and fullness payments with their
// voices and reactions, the deferral gate and the use marks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "action_board.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/show_consumed.h"
#include "battle/rules/logic/action/act_costs.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "field/floor/grid.h"
#include "gamedata/config_cells.h"
#include "gamedata/items/passives.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/test_unit.h"

namespace battle_eligibility_costs {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace info = tavrin::info;
namespace data = tavrin::data;
using action_board::side_of;

// Ties the reaction set-up together: react_row() uses it as its id, the party bonus has it as its
// value, and both passives of player() link to it. The uses have to stay equal for the reaction
// counts in the tests to hold.
constexpr std::int32_t react_key = 0x13000001;

// Builds a skill row that carries just an id, the int 2 at 28 and its costs. The two byte costs
// are signed, and the cast keeps their bits, so a code of -5 is stored as 0xFB.
info::skillinf_t cost_row(std::int8_t mp, std::int8_t fullness = 0, std::int16_t dp = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22000300);
    row.set_i32_at(28, 2);
    row.set_u8_at(4, static_cast<std::uint8_t>(mp));
    row.set_u8_at(5, static_cast<std::uint8_t>(fullness));
    row.set_i16_at(6, dp);
    return row;
}

// The first argument is the cost code, the second what the gauge holds. A negative code costs the
// larger of its size and the gauge: -5 takes 12 of 12, but 5 when just 3 are there.
TEST(CostCodes, NegativeCodesTakeAllButAtLeastTheirSize) {
    EXPECT_EQ(logic::resolve_cost(-5, 12), 12);
    EXPECT_EQ(logic::resolve_cost(-5, 3), 5);
    // A positive code is the price itself. It is not cut down to the gauge, so a payment can push
    // the gauge below zero.
    EXPECT_EQ(logic::resolve_cost(7, 3), 7);
    EXPECT_EQ(logic::resolve_cost(0, 3), 0);
}

TEST(CostCodes, FullnessVoicesByThresholdCrossed) {
    // The thresholds are 20, 10 and empty. 25 -> 15 passes 20 and 15 -> 5 passes 10, both voice
    // 33; reaching 0 or less gives 34 instead. 25 -> 21 and 8 -> 3 pass nothing, and 0 -> -5 stays
    // silent because the gauge was empty before.
    const struct {
        std::int32_t before, after, voice;
    } cases[] = {{25, 15, 33}, {15, 5, 33}, {5, 0, 34}, {25, 5, 33},
                 {25, 21, 0},  {8, 3, 0},   {0, -5, 0}, {30, -1, 34}};
    for (const auto& c : cases) {
        EXPECT_EQ(logic::fullness_voice(c.before, c.after), c.voice) << c.before << "->" << c.after;
    }
}

// Entries told apart by their stack count; `wanted` is the count the
// search takes.
std::vector<data::item_t> inventory(const std::vector<std::int32_t>& stacks) {
    std::vector<data::item_t> out;
    for (const std::int32_t stack : stacks) {
        data::item_t entry;
        entry.stack = stack;
        out.push_back(entry);
    }
    return out;
}

TEST(InventorySearch, FromTheIndexThenFromTheStart) {
    // Returns a predicate bound to one stack count, which is the form of test that
    // find_inventory_entry() takes.
    const auto wanted = [](std::int32_t stack) {
        return [stack](const data::item_t& entry) { return entry.stack == stack; };
    };
    // A start in the middle wraps round: from index 2 the search for stack 1 passes 3 and 4,
    // begins again at 0 and finds it there. `at` has no meaning where `found` is false.
    const struct {
        std::int32_t start;
        std::int32_t take;
        bool found;
        std::size_t at;
    } cases[] = {{1, 3, true, 2},
                 {2, 1, true, 0},
                 {3, 2, true, 1},
                 // At or past the end, or negative: from 0.
                 {4, 1, true, 0},
                 {100, 1, true, 0},
                 {-1, 1, true, 0},
                 {0, 9, false, 0}};
    const auto entries = inventory({1, 2, 3, 4});
    for (const auto& c : cases) {
        const auto found = logic::find_inventory_entry(entries, c.start, wanted(c.take));
        EXPECT_EQ(found.has_value(), c.found) << c.start << " " << c.take;
        // EXPECT_EQ lets the test run on after a failure, so the optional is checked again before
        // it is read.
        if (found.has_value()) {
            EXPECT_EQ(*found, c.at) << c.start << " " << c.take;
        }
    }
    // From the index on first: of two equal entries the later one.
    const auto twins = inventory({2, 1, 2});
    EXPECT_EQ(logic::find_inventory_entry(twins, 1, wanted(2)), std::optional<std::size_t>(2));
    const std::vector<data::item_t> empty;
    EXPECT_FALSE(logic::find_inventory_entry(empty, 0, wanted(1)).has_value());
    // Flags bits 0 and 5 with a count: passed over, the search goes on.
    auto kept = inventory({5, 5});
    kept[0].flags = 0x21;
    EXPECT_EQ(logic::find_inventory_entry(kept, 0, wanted(5)), std::optional<std::size_t>(1));
}

// Fixture for paying the costs of an act. A test sets the gauges in status(), calls settle(), then
// reads the gauges, the returned display order, voices_ and battle().reactions. The reactions pile
// up until cleared, so tests that count them in several steps clear them before each one.
class Costs : public action_board::Board {
protected:
    // The base set-up goes first, since the lines after it already work on the battle, the game
    // state and the data tree.
    void SetUp() override {
        Board::SetUp();
        battle().init_token.reset();
        // Maximum fullness 100 (cells 3 and 4), maximum MP 50.
        gamedata_test::write_config_cells(tree_, {{3, 100}, {4, 100}});
        tavrin::config::reset();
        rig_.game.set_int_value(14, 50);
        write_skills({react_row()});
        const info::passiveinf_t& bonus = rows_.make({.kind = 145, .value = react_key, .p3 = 30});
        data::insert_party_bonus(battle().party_bonus_table, bonus);
        battle().party_bonus_table_level = rig_.game.player_best_level();
    }
    // The skill row behind react_key. All other fields stay zero, the cost fields included, so the
    // row itself asks for no payment.
    static info::skillinf_t react_row() {
        info::skillinf_t row{};
        row.set_i32_at(0, react_key);
        row.set_i32_at(28, 2);
        return row;
    }
    // The player character with certain reactions of kinds 170 and 147.
    std::shared_ptr<battle_kit::test_unit_t> player() {
        auto unit = unit_at(0x20000001, side_of(1, 0), 3, 2);
        // Kind 170 answers MP that ends at 0 or below. Kind 147 answers fullness that drops past
        // 20 but stays above 10. With both on the unit, the reaction count of a case shows whether
        // its payment met one of these conditions.
        rows_.give(
            *unit,
            {{.link = react_key, .kind = 170, .value = 100, .p1 = 100, .p2 = 100, .r1 = 1.0f},
             {.link = react_key, .kind = 147, .value = 100, .p1 = 100, .p2 = 100, .r1 = 1.0f}});
        return unit;
    }
    // Starts a new act for the row, pays its costs and keeps the voices in voices_. It returns the
    // act's last suborder if that is a consumption display, and null if there is no suborder or it
    // is of another type. The pointer is borrowed from act_, so read it before the next settle().
    const act::show_consumed_t* settle(tavrin::battle::unit::unit_t& user,
                                       const info::skillinf_t& row, std::uint32_t flags = 0) {
        start_act(std::static_pointer_cast<tavrin::battle::unit::unit_t>(user.shared_unit()), row);
        voices_ = logic::settle_act_costs(battle(), *act_, user, *use_, flags);
        if (act_->suborders.empty()) {
            return nullptr;
        }
        return dynamic_cast<const act::show_consumed_t*>(act_->suborders.back().get());
    }
    data::status_state_t& status() { return rig_.game.status_record; }

    battle_kit::passive_rows_t rows_;
    // Holds the voices of the latest settle() alone, because each call overwrites them.
    std::vector<logic::cost_voice_t> voices_;
};

TEST_F(Costs, NegativeMpCodeTakesTheWholeGaugeAndTriesTheReaction) {
    auto unit = player();
    // -5 with 12 MP: 12 paid, 0 left; with 3 MP: 5 paid, -2 left.
    const struct { std::int32_t mp, left; } cases[] = {{12, 0}, {3, -2}};
    for (const auto& c : cases) {
        status().mp = c.mp;
        // The list is emptied first so that the size checked below counts this case and not the
        // one before.
        battle().reactions.clear();
        const act::show_consumed_t* shown = settle(*unit, cost_row(-5));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(status().mp, c.left);
        EXPECT_EQ(shown->current.mp, c.left);
        EXPECT_EQ(shown->maximum.mp, 50);
        // A gauge the act did not touch is reported with a marker and not with its present value:
        // unset_int for whole numbers, NaN for DP. NaN compares unequal even to itself, which is
        // why DP is tested with isnan.
        EXPECT_EQ(shown->current.fullness, act::show_consumed_t::unset_int);
        EXPECT_TRUE(std::isnan(shown->current.dp));
        EXPECT_EQ(battle().reactions.size(), 1u) << "kind 170 at " << c.left;
        // Gives the next case an act serial of its own, as a separate act would have.
        globals().kept.current_act_serial += 1;
    }
    // 12 - 5 = 7 left: no reaction.
    status().mp = 12;
    battle().reactions.clear();
    settle(*unit, cost_row(5));
    EXPECT_EQ(status().mp, 7);
    EXPECT_TRUE(battle().reactions.empty());
}

TEST_F(Costs, FullnessVoicesAndTheHungryReaction) {
    auto unit = player();
    // A voice and a reaction follow different rules. 25 -> 15 passes 20 and stays above 10, so it
    // has both. 25 -> 5 also passes 20 but ends below 10, so it has the voice alone.
    const struct {
        std::int32_t before, cost, after, voice;
        bool reaction;
    } cases[] = {{25, 10, 15, 33, true},
                 {15, 10, 5, 33, false},
                 {5, 5, 0, 34, false},
                 {25, 20, 5, 33, false}};
    for (const auto& c : cases) {
        status().fullness = c.before;
        battle().reactions.clear();
        const act::show_consumed_t* shown =
            settle(*unit, cost_row(0, static_cast<std::int8_t>(c.cost)));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(status().fullness, c.after);
        EXPECT_EQ(shown->current.fullness, c.after);
        EXPECT_EQ(shown->maximum.fullness, 100);
        EXPECT_EQ(shown->current.mp, act::show_consumed_t::unset_int);
        // The count matters for 25 -> 5, which passes both 20 and 10 in one payment and still
        // gives a single voice. As an ASSERT it also guards the index access on the next line.
        ASSERT_EQ(voices_.size(), 1u);
        EXPECT_EQ(voices_[0].event, c.voice);
        EXPECT_EQ(battle().reactions.size(), c.reaction ? 1u : 0u) << c.before << "->" << c.after;
        globals().kept.current_act_serial += 1;
    }
}

// The kind lifts the fullness cost alone: MP still goes 20 -> 16. Without it fullness would go 25
// -> 15 and pass 20, so the empty voice list shows that the voice is dropped along with the
// payment.
TEST_F(Costs, Kind68PaysNoFullness) {
    auto unit = player();
    rows_.give(*unit, {{.kind = 68}});
    status().fullness = 25;
    status().mp = 20;
    const act::show_consumed_t* shown = settle(*unit, cost_row(4, 10));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(status().fullness, 25);
    EXPECT_EQ(status().mp, 16);
    EXPECT_EQ(shown->current.fullness, act::show_consumed_t::unset_int);
    EXPECT_TRUE(voices_.empty());
}

TEST_F(Costs, DeferredActPaysNothingButLeavesItsMark) {
    auto unit = player();
    unit->dir = 4;
    status().mp = 20;
    status().fullness = 25;
    info::skillinf_t row = cost_row(4, 10);
    // This bit and the one at byte 81 are set in the two tests that look for a mark, here and in
    // the companion's test. The other cost rows leave them clear.
    row.set_u8_at(84, 0x20);
    row.set_u8_at(81, 0x08);
    // 0x05 sets bits 0 and 2. A null result means that no consumption display was queued, which
    // fits the gauges staying at 20 and 25.
    EXPECT_EQ(settle(*unit, row, 0x05), nullptr);
    EXPECT_EQ(status().mp, 20);
    EXPECT_EQ(status().fullness, 25);
    EXPECT_TRUE(data::use_mark_set(rig_.game.dungeon2_record));
    // The mark takes the direction the unit faces at the time of the act, the 4 set at the top of
    // the test.
    EXPECT_EQ(data::use_mark(rig_.game.dungeon2_record).facing, 4);
    EXPECT_EQ(data::use_mark_changes(rig_.game.dungeon2_record), 0u);
    // Bit 0 alone does not defer.
    EXPECT_NE(settle(*unit, row, 0x01), nullptr);
    // The same row is now really paid, 20 - 4 = 16, so it was the flags and not the row that held
    // the first payment back.
    EXPECT_EQ(status().mp, 16);
}

// The difficulty rule lifts the MP cost alone. The row asks for 4 MP and 10 fullness: MP stays at
// 20 and is left out of the display, while fullness goes 50 -> 40.
TEST_F(Costs, FreeMpStillPaysFullness) {
    auto unit = player();
    status().mp = 20;
    status().fullness = 50;
    info::difficultyinf_t free_mp{};
    free_mp.set_u8_at(192, info::difficulty_rule::free_mp);
    battle().difficulty = &free_mp;
    const act::show_consumed_t* shown = settle(*unit, cost_row(4, 10));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(status().mp, 20);
    EXPECT_EQ(status().fullness, 40);
    EXPECT_EQ(shown->current.mp, act::show_consumed_t::unset_int);
    battle().difficulty = nullptr;
}

// A bag use takes one piece of the entry holding its item, searched from its
// index on, and records that piece as consumed.
TEST_F(Costs, ABagUseTakesOnePieceOfItsEntry) {
    constexpr std::int32_t herb = 0x03000011;
    constexpr std::int32_t seed = 0x03000012;
    const auto piece = [](std::int32_t id, std::int32_t stack) {
        data::item_t entry;
        entry.id = id;
        entry.stack = stack;
        return entry;
    };
    const struct {
        const char* name;
        std::vector<data::item_t> bag;
        std::int32_t index;
        // The expected bag after the act as (id, stack) pairs in bag order, so a wrong entry or a
        // changed order fails as well as a wrong count.
        std::vector<std::pair<std::int32_t, std::int32_t>> left;
        bool consumed;
    } cases[] = {
        {"a stack loses one", {piece(herb, 3)}, 0, {{herb, 2}}, true},
        {"the last piece leaves", {piece(seed, 2), piece(herb, 1)}, 1, {{seed, 2}}, true},
        // The index names a seed now: the search goes on to the herb.
        {"found past the index", {piece(seed, 2), piece(herb, 2)}, 0, {{seed, 2}, {herb, 1}}, true},
        {"no entry holds it", {piece(seed, 2)}, 0, {{seed, 2}}, false},
    };
    auto unit = player();
    // All gauge costs are zero, which leaves the bag as the one thing this act spends.
    info::skillinf_t row = cost_row(0);
    // The row's id doubles as the item id. The search goes by this id, and the index is merely
    // where it starts.
    row.set_i32_at(0, herb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the whole bag, so nothing taken in an earlier case carries over.
        rig_.game.bag_list.entries = c.bag;
        start_act(std::static_pointer_cast<tavrin::battle::unit::unit_t>(unit->shared_unit()), row);
        // Replaces the use context with one that carries the case's bag index. This has to come
        // after start_act() and before the costs are settled.
        use_ = std::make_unique<logic::use_context_t>(c.index, row, 0);
        logic::settle_act_costs(battle(), *act_, *unit, *use_, 0);
        std::vector<std::pair<std::int32_t, std::int32_t>> left;
        for (const data::item_t& entry : rig_.game.bag_list.entries) {
            left.emplace_back(entry.id, entry.stack);
        }
        EXPECT_EQ(left, c.left);
        // The list exists even when no entry held the item; it is then empty, not null.
        ASSERT_NE(act_->consumed_items, nullptr);
        ASSERT_EQ(act_->consumed_items->size(), c.consumed ? 1u : 0u);
        if (c.consumed) {
            // The record describes the piece taken, not the entry it came from: a stack of 3
            // leaves 2 in the bag and records a stack of 1.
            EXPECT_EQ(act_->consumed_items->front()->id, herb);
            EXPECT_EQ(act_->consumed_items->front()->stack, 1);
        }
        globals().kept.current_act_serial += 1;
    }
}

// A companion has no fullness of its own here: the 10 come out of the same status record the
// player uses, 25 -> 15, with the same voice. The row also names 9 MP, but no MP figure is shown
// for the companion.
TEST_F(Costs, CompanionPaysTheSharedFullnessAndMarksItsEntry) {
    tavrin::battle::unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000009;
    init.record = &records_[1];
    init.side = side_of(2, 0);
    init.x = 2;
    init.y = 1;
    auto valet = std::make_shared<battle_kit::test_valet_t>(init);
    system_->add_unit(valet);
    status().fullness = 25;
    info::skillinf_t row = cost_row(9, 10);
    row.set_u8_at(84, 0x20);
    row.set_u8_at(81, 0x08);
    const act::show_consumed_t* shown = settle(*valet, row);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(status().fullness, 15);
    EXPECT_EQ(shown->current.fullness, 15);
    EXPECT_EQ(shown->current.mp, act::show_consumed_t::unset_int);
    ASSERT_EQ(voices_.size(), 1u);
    EXPECT_EQ(voices_[0].event, 33);
    // The companion's mark is looked up by 500 and holds the cell it stood on, (2, 1) from the
    // init record. The player's use mark is kept apart and stays unset.
    const auto mark = data::companion_mark(rig_.game.dungeon2_record, 500);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->cell, tavrin::stratum::cell_index(2, 1));
    EXPECT_FALSE(data::use_mark_set(rig_.game.dungeon2_record));
}

TEST_F(Costs, CostDumpOfOneRun) {
    // The player at 12 MP (maximum 50) and 25 fullness (maximum 100) pays
    // five acts in turn, each its own act serial. Worked out before the run:
    // - MP -5: all 12 paid, 0 left, which tries "consumed mp";
    // - fullness 10: 25 -> 15 crosses 20 (voice 33) and stays above 10, so
    //   "consumed hungry" is tried;
    // - MP -5 again: MP reads as 0, so 5 are paid and -5 is left, which
    //   tries "consumed mp";
    // - fullness 10: 15 -> 5 crosses 10 (voice 33), not above 10: no try;
    // - MP 2 and fullness 5: MP reads 0 -> -2 (tried), fullness 5 -> 0 is
    //   empty (voice 34);
    // - nothing to pay: no consumption order at all.
    auto unit = player();
    status().mp = 12;
    status().fullness = 25;
    // Prints "-" for a gauge the act left alone, so the dump tells "not paid" from "paid down to
    // 0".
    const auto shown_int = [](std::int32_t value, std::int32_t maximum) {
        return value == act::show_consumed_t::unset_int
                   ? std::string("-")
                   : std::to_string(value) + "/" + std::to_string(maximum);
    };
    std::string dump;
    const struct {
        std::int8_t mp, fullness;
    } acts[] = {{-5, 0}, {0, 10}, {-5, 0}, {0, 10}, {2, 5}, {0, 0}};
    for (const auto& a : acts) {
        // Both gauges are copied before settle(), which changes them in place.
        const std::int32_t mp_before = status().mp;
        const std::int32_t fullness_before = status().fullness;
        battle().reactions.clear();
        const act::show_consumed_t* shown = settle(*unit, cost_row(a.mp, a.fullness));
        dump += "cost " + std::to_string(a.mp) + "/" + std::to_string(a.fullness) + ": mp " +
                std::to_string(mp_before) + "->" + std::to_string(status().mp) + ", fullness " +
                std::to_string(fullness_before) + "->" + std::to_string(status().fullness);
        for (const logic::cost_voice_t& voice : voices_) {
            dump += ", voice " + std::to_string(voice.event);
        }
        dump += ", reactions " + std::to_string(battle().reactions.size());
        // The last act costs nothing and gets no display order, so its line ends after the
        // reaction count.
        if (shown != nullptr) {
            dump += ", shown mp " + shown_int(shown->current.mp, shown->maximum.mp) + " fullness " +
                    shown_int(shown->current.fullness, shown->maximum.fullness);
        }
        dump += "\n";
        globals().kept.current_act_serial += 1;
    }
    // A gauge below zero is not a debt that grows. With MP at -5 the cost of 2 is taken from 0 and
    // leaves -2, not -7.
    EXPECT_EQ(dump,
              "cost -5/0: mp 12->0, fullness 25->25, reactions 1, shown mp 0/50 fullness -\n"
              "cost 0/10: mp 0->0, fullness 25->15, voice 33, reactions 1, shown mp - fullness "
              "15/100\n"
              "cost -5/0: mp 0->-5, fullness 15->15, reactions 1, shown mp -5/50 fullness -\n"
              "cost 0/10: mp -5->-5, fullness 15->5, voice 33, reactions 0, shown mp - fullness "
              "5/100\n"
              "cost 2/5: mp -5->-2, fullness 5->0, voice 34, reactions 1, shown mp -2/50 fullness "
              "0/100\n"
              "cost 0/0: mp -2->-2, fullness 0->0, reactions 0\n");
}

TEST(ThrowRatio, ClampedSpreadOrOne) {
    info::skillinf_t base{};
    base.set_i32_at(28, 1);
    const tavrin::horizontal_t<float> aim{4.5f, 4.5f};
    // Int at 32 is 0: always 1.
    base.set_f32_at(52, 0.5f);
    // The spread float is already a usable 0.5 here, so the zero at 32 alone decides the result.
    EXPECT_EQ(logic::throw_ratio(base, aim, {5, 4}), 1.0);
    // Float at 52 at 0.01 or below: always 1.
    base.set_i32_at(32, 4);
    base.set_f32_at(52, 0.01f);
    EXPECT_EQ(logic::throw_ratio(base, aim, {5, 4}), 1.0);
    // Spread 4: Chebyshev distance 0.5 -> 0.125, 2.5 -> 0.625, 6.5 -> 1.
    base.set_f32_at(52, 0.5f);
    // Distances run from the aim point to the cell's whole coordinates, not to its centre. From
    // (4.5, 4.5) to (5, 4) that is 0.5 on both axes, and 0.5 / 4 = 0.125.
    EXPECT_DOUBLE_EQ(logic::throw_ratio(base, aim, {5, 4}), 0.125);
    EXPECT_DOUBLE_EQ(logic::throw_ratio(base, aim, {2, 7}), 0.625);
    // The larger axis counts: x is 6.5 away and y 0.5. 6.5 / 4 = 1.625 is then cut to 1.
    EXPECT_DOUBLE_EQ(logic::throw_ratio(base, aim, {11, 4}), 1.0);
}

// Runs one throw twice, first with the object spent on a target and then without, to reach the two
// outcomes that need no floor. The object is never put on an object list.
TEST_F(Costs, ThrownObjectSpentOnATargetOrWithoutRoom) {
    auto user = player();
    info::skillinf_t base{};
    base.set_i32_at(0, 0x22000400);
    base.set_i32_at(28, 1);
    for (const bool spent : {true, false}) {
        tavrin::battle::unit::item_init_record_t record;
        record.system = system_;
        record.serial = 0x20000020;
        record.record = &records_[1];
        record.item.id = 500;
        auto object = std::make_shared<tavrin::battle::unit::litem_t>(record);
        start_act(std::static_pointer_cast<tavrin::battle::unit::unit_t>(user->shared_unit()),
                  base);
        // A rectangle of one cell. Its centre is (2.5, 2.5), which falls in cell (2, 2), the aim
        // expected below.
        act_->aim = {2, 2, 3, 3};
        // A throw builds its use context from the object itself, where a bag use passes an index.
        logic::use_context_t use(object, base, 0);
        logic::settle_thrown_object(battle(), *act_, *user, use, spent, 0);
        ASSERT_NE(act_->throw_record, nullptr);
        // Kind 1 with targets and hit mode 0; kind 2 on a board without a
        // floor (no cell to land on).
        EXPECT_EQ(act_->throw_record->kind, spent ? 1 : 2);
        EXPECT_EQ(act_->throw_record->aim, (tavrin::horizontal_t<std::int32_t>{2, 2}));
        // Neither outcome moves the object on to another cell, so the final cell is still the drop
        // cell.
        EXPECT_EQ(act_->throw_record->final_cell, act_->throw_record->drop);
        EXPECT_EQ(act_->throw_record->ratio, 1.0);
    }
}

// A thrown object on a floor: a room (x 1..3, y 1..2) and a corridor that
// ends at (5, 1). The aim rectangle's centre gives the aim cell, and the
// flight ends there (the drop cell).
class ThrownObjectOnAFloor : public testing::Test {
protected:
    // clang-format off
    static inline const std::vector<std::string> kFloor = {
        "#######",
        "#111..#",
        "#111###",
        "#######",
    };
    // clang-format on
    static constexpr std::int32_t kStone = 600;
    // Its row differs from the stone's in the id and the appearance given in the constructor.
    static constexpr std::int32_t kFlask = 601;

    ThrownObjectOnAFloor() : battle_(kFloor) {
        // The rows have to be in place before Object() runs, because it looks them up by id.
        battle_.units({{.id = 10},
                       {.id = kStone, .kind = 6},
                       {.id = kFlask, .appearance = 0x21000061, .kind = 6}});
        base_.set_i32_at(0, 0x22000400);
        base_.set_i32_at(28, info::skillinf_t::kind_base);
    }

    // The object of record `id` at a cell, on the floor's object list.
    std::shared_ptr<tavrin::battle::unit::litem_t> Object(std::int32_t id, std::int32_t x,
                                                          std::int32_t y) {
        tavrin::battle::unit::item_init_record_t record;
        record.system = &battle_.system();
        // Every object gets this same serial, so one has to leave the floor's list before the next
        // is made. The corridor test erases its stone by hand; in the flask test the break takes
        // the first flask off.
        record.serial = 0x20000020;
        record.record = info::find_unitinf(id);
        record.item = data::item_t(record.record, 0);
        record.x = x;
        record.y = y;
        auto object = std::make_shared<tavrin::battle::unit::litem_t>(record);
        // Puts the object on the list that the tests later ask by serial whether it still lies on
        // the floor.
        battle_.system().lowers->add(object);
        return object;
    }
    // Throws the object at the aim cell (x, y) from the player at (2, 2),
    // facing `facing`; no targets.
    const act::throw_record_t& Throw(const std::shared_ptr<tavrin::battle::unit::litem_t>& object,
                                     std::int32_t x, std::int32_t y, std::int32_t facing = 2) {
        auto player = battle_.player(2, 2);
        player->dir = facing;
        order_ = std::make_unique<act::action_t>(*player, base_, act::action_t::creation_t{});
        // One cell again: (5, 1) gives the rectangle {5, 1, 6, 2} with its centre at (5.5, 1.5),
        // which lies in cell (5, 1).
        order_->aim = {x, y, x + 1, y + 1};
        logic::use_context_t use(object, base_, 0);
        // `false` says the object was not spent on a target, so it has to land or break.
        logic::settle_thrown_object(battle_.system(), *order_, *player, use, false, 0);
        EXPECT_NE(order_->throw_record, nullptr);
        return *order_->throw_record;
    }

    battle_kit::floor_battle_t battle_;
    info::skillinf_t base_{};
    // Owns the record that Throw() returns by reference. The next Throw() replaces the order, so a
    // record must be read before then.
    std::unique_ptr<act::action_t> order_;
};

// The stone already lies on the cell it is thrown at. It keeps that cell and does not move to a
// neighbour, and it stays on the object list.
TEST_F(ThrownObjectOnAFloor, StaysOnItsOwnCellWhenItFallsThere) {
    auto stone = Object(kStone, 4, 1);
    const act::throw_record_t& record = Throw(stone, 4, 1);
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.drop, (tavrin::horizontal_t<std::int32_t>{4, 1}));
    EXPECT_EQ(record.final_cell, record.drop);
    EXPECT_EQ((tavrin::horizontal_t<std::int32_t>{stone->x, stone->y}), record.final_cell);
    EXPECT_TRUE(battle_.system().lowers->holds_serial(stone->serial));
}

// The drop cell (5, 1) is free floor, yet the stone comes to rest beside it. The case above, where
// the object lay on the drop cell from the start, is the one that stays put.
TEST_F(ThrownObjectOnAFloor, LandsOnTheFreeCellNextToTheDropCell) {
    // Thrown from (1, 1) to the corridor's end (5, 1): of its eight
    // neighbours only (4, 1) is floor, so it lands there whatever the
    // facing the search starts from.
    for (const std::int32_t facing : {0, 2, 6}) {
        auto stone = Object(kStone, 1, 1);
        const act::throw_record_t& record = Throw(stone, 5, 1, facing);
        EXPECT_EQ(record.kind, 0) << facing;
        EXPECT_EQ(record.drop, (tavrin::horizontal_t<std::int32_t>{5, 1}));
        EXPECT_EQ(record.final_cell, (tavrin::horizontal_t<std::int32_t>{4, 1})) << facing;
        EXPECT_EQ((tavrin::horizontal_t<std::int32_t>{stone->x, stone->y}), record.final_cell);
        // Clears the stone away before the next facing. It would otherwise still lie on (4, 1),
        // the one neighbour the next stone can land on, and share its serial.
        battle_.system().lowers->erase_by_serial(stone->serial);
    }
}

TEST_F(ThrownObjectOnAFloor, ABreakableFlaskBreaksWhereItFellAndLeavesTheFloor) {
    // Break chance (cell 228) 1.0: certain without a draw. The record keeps
    // the drop cell, and the object leaves the object list.
    battle_.config({{228, 1.0}});
    auto flask = Object(kFlask, 1, 1);
    const act::throw_record_t& record = Throw(flask, 5, 1);
    // Kind 3 is the break. It differs from kind 0, a landing, and from kinds 1 and 2 in the test
    // without a floor.
    EXPECT_EQ(record.kind, 3);
    EXPECT_EQ(record.final_cell, (tavrin::horizontal_t<std::int32_t>{5, 1}));
    EXPECT_EQ(record.ratio, 1.0);
    EXPECT_FALSE(battle_.system().lowers->holds_serial(flask->serial));
    // Without the chance it lands like any object.
    battle_.config({{228, 0.0}});
    auto second = Object(kFlask, 1, 1);
    // With the chance at 0.0 the same flask and the same throw give kind 0, so the config cell
    // alone makes the difference.
    EXPECT_EQ(Throw(second, 5, 1).kind, 0);
}

}  // namespace battle_eligibility_costs
