// The combine (kind 22): the partner search, the chance line and the
// planner test, the spawn (HP, conditions, removal, lines) and the gather
// (the partner's jump, the placement record, the lines).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/motion/combine_sequence.h"
#include "battle/rules/logic/action/movement/combine.h"
#include "battle/rules/logic/action/movement/movement_board.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_knockback_combine {

using namespace movement_board;

// A combine row: mode, partner and result ids, the partner words and the
// chance line.
info::skillinf_t combine_row(std::int32_t mode, std::int32_t partner, std::int32_t result,
                             float x0 = 0.0f, float x1 = 0.0f, float y0 = 1.0f, float y1 = 1.0f) {
    // The words after the kind are the mode (1 spawns the result, 0 gathers the units), the
    // partner's record id and the result's record id.
    info::skillinf_t row = effect_row(22, mode, partner, result);
    // The 71 at offset 44 comes back as the order's extra word in the spawn test, so changing it
    // here breaks that check.
    row.set_i32_at(44, 71);
    row.set_i32_at(48, 72);
    // The chance line runs from (x0, y0) to (x1, y1). With the defaults both xs are 0 and y1 is 1,
    // so a row made without them has a chance of 1 and its test doesn't depend on a draw.
    row.set_f32_at(52, x0);
    row.set_f32_at(56, x1);
    row.set_f32_at(60, y0);
    row.set_f32_at(64, y1);
    return row;
}

// Picks the combine orders out of the action's mixed suborders by dynamic type, keeping their
// order. The pointers are borrowed from act.suborders, so they are good only while the action
// keeps those suborders.
std::vector<const act::combine_t*> combine_orders(const act::action_t& act) {
    std::vector<const act::combine_t*> out;
    for (const auto& suborder : act.suborders) {
        if (const auto* order = dynamic_cast<const act::combine_t*>(suborder.get())) {
            out.push_back(order);
        }
    }
    return out;
}

// An HP of 0.5 counts as down because its whole part is 0. The second slime matches the record id
// and still is no partner.
TEST(Combine, NoLivingPartnerFindsNothing) {
    board_t board;
    auto slime = board.enemy({3, 3});
    auto other = board.enemy({6, 3});
    other->set_hp(0.5, false);
    EXPECT_FALSE(logic::find_combine_partner(*slime, combine_row(1, slime_id, ogre_id)).found);
}

// The hero gets the foe side, so its side alone does not set it apart from the slime, and a real
// enemy with the same record id stands later in the unit order. The search ends at the first match
// instead of going on to that enemy, and it hands back an empty partner list.
TEST(Combine, AFirstMatchThatIsNotAComputerUnitFindsNothing) {
    board_t board;
    auto hero = board.player({2, 2});
    hero->side.foe = 1;
    auto later = board.enemy({6, 3}, hero_id);
    auto slime = board.enemy({3, 3});
    const logic::combine_partner_t found =
        logic::find_combine_partner(*slime, combine_row(1, hero_id, ogre_id));
    EXPECT_FALSE(found.found);
    EXPECT_TRUE(found.partners.empty());
}

// The slime matches the partner id itself, so the first search would find it if the searching unit
// were not skipped. Adding a second slime makes the same row succeed.
TEST(Combine, AUnitIsNeverItsOwnPartner) {
    board_t board;
    auto slime = board.enemy({3, 3});
    EXPECT_FALSE(logic::find_combine_partner(*slime, combine_row(1, slime_id, ogre_id)).found);
    auto other = board.enemy({6, 3});
    const logic::combine_partner_t found =
        logic::find_combine_partner(*slime, combine_row(1, slime_id, ogre_id));
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.partners.front(), other);
}

// The fractions are dropped: 30.7 and 12.2 give 30 + 12 = 42. In the second case 0.0 and 0.5 give
// 0 + 0 = 0, which is raised to 1 so that the new unit does not start dead.
TEST(Combine, TheSpawnedHpSumsTheWholeCurrentHpAndIsAtLeastOne) {
    board_t board;
    auto first = board.enemy({3, 3}, king_id);
    auto second = board.enemy({6, 3}, king_id);
    first->set_hp(30.7, false);
    second->set_hp(12.2, false);
    EXPECT_EQ(logic::combined_hp({first, second}), 42.0);
    first->set_hp(0.0, false);
    second->set_hp(0.5, false);
    EXPECT_EQ(logic::combined_hp({first, second}), 1.0) << "both down";
}

// Otherwise the value is y0 + (t - x0) / (x1 - x0) * (y1 - y0). For the line from (1, 0) to (5,
// 0.5), t = 3 gives 2 / 4 * 0.5 = 0.25, and t = 9 gives 8 / 4 * 0.5 = 1.0, past y1. Equal xs would
// divide by zero, hence the separate case. The flat line adds 0 to y0, so the exact comparison
// with 0.3f holds.
TEST(Combine, TheChanceLineTakesY1WhenTheXsAreEqual) {
    const info::skillinf_t row = combine_row(0, slime_id, ogre_id, 2.0f, 2.0f, 0.25f, 0.75f);
    EXPECT_EQ(logic::combine_chance_line(row, 0.0f), 0.75f);
    EXPECT_EQ(logic::combine_chance_line(row, 9.0f), 0.75f);
    const info::skillinf_t line = combine_row(0, slime_id, ogre_id, 1.0f, 5.0f, 0.0f, 0.5f);
    EXPECT_EQ(logic::combine_chance_line(line, 3.0f), 0.25f);
    EXPECT_EQ(logic::combine_chance_line(line, 9.0f), 1.0f) << "t is not clamped";
    const info::skillinf_t flat = combine_row(0, slime_id, ogre_id, 1.0f, 5.0f, 0.3f, 0.3f);
    EXPECT_EQ(logic::combine_chance_line(flat, 99.0f), 0.3f);
}

TEST(Combine, ACertainSpawnLineAlwaysSucceedsOnceAPartnerExists) {
    board_t board;
    auto slime = board.enemy({3, 3});
    const info::skillinf_t row = combine_row(1, slime_id, ogre_id, 0.0f, 4.0f, 1.0f, 1.0f);
    // The chance is already 1 here, so the refusal comes from the missing partner and not from the
    // draw.
    EXPECT_FALSE(logic::combine_test(*slime, *slime, row, 0));
    auto other = board.enemy({6, 3});
    // This word of the dungeon record moves when a random number is drawn. Comparing it after the
    // loop shows that the six calls left the stream alone, which matters because an extra draw
    // would shift every later result taken from it.
    const std::uint32_t stream = board.battle.rig.game.dungeon_record.g[13];
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(logic::combine_test(*slime, *slime, row, 0));
        EXPECT_EQ(logic::combine_worth(*slime, *slime, row, 0), 0);
    }
    EXPECT_EQ(board.battle.rig.game.dungeon_record.g[13], stream) << "a chance of 1 draws nothing";
}

// A living partner stands on the board in both cases, so neither refusal is due to the search. No
// unit record has the id 999. For the hero as the target the worth is 2, where the certain spawn
// in the test above gives 0.
TEST(Combine, AMissingResultRecordOrAFriendlyUnitNeverCombines) {
    board_t board;
    auto slime = board.enemy({3, 3});
    auto other = board.enemy({6, 3});
    EXPECT_FALSE(logic::combine_test(*slime, *slime, combine_row(1, slime_id, 999), 0));
    auto hero = board.player({1, 1});
    EXPECT_EQ(logic::combine_worth(*slime, *hero, combine_row(1, slime_id, ogre_id), 0), 2);
}

// The slime is alone on the board, so gather mode passes its planner test without a partner
// present, unlike spawn mode. The counter and the turn it was last raised on live in the unit's AI
// state, and the counter is raised before the chance is worked out from it.
TEST(Combine, GatherModeCountsWaitedTurnsOncePerTurn) {
    board_t board;
    auto slime = board.enemy({3, 3});
    // Chance (counter - 1) / 2: 0 at one waited turn, 1 at three.
    const info::skillinf_t row = combine_row(0, slime_id, ogre_id, 1.0f, 3.0f, 0.0f, 1.0f);
    logic::ai_t* ai = logic::ai_of(*slime);
    ASSERT_NE(ai, nullptr);
    board.system().state().turn_en = 5;
    EXPECT_FALSE(logic::combine_test(*slime, *slime, row, 0));
    EXPECT_EQ(ai->combine_counter, 1);
    EXPECT_EQ(ai->combine_turn, 5);
    // The turn is still 5, so this call must leave the counter alone. Without the stored turn, a
    // planner asking several times in one turn would drive the chance up.
    logic::combine_test(*slime, *slime, row, 0);
    EXPECT_EQ(ai->combine_counter, 1) << "once per battle turn";
    board.system().state().turn_en = 6;
    // The counter is 2 and the chance (2 - 1) / 2 = 0.5, so either answer is possible and the
    // result is not checked.
    logic::combine_test(*slime, *slime, row, 0);
    board.system().state().turn_en = 7;
    // The third waited turn gives (3 - 1) / 2 = 1, a sure success. The success itself does not
    // reset or spend the counter, as the next line shows.
    EXPECT_TRUE(logic::combine_test(*slime, *slime, row, 0));
    EXPECT_EQ(ai->combine_counter, 3);
    // The planner's answers 1 and other values.
    EXPECT_TRUE(logic::combine_test(*slime, *slime, row, 1));
    EXPECT_FALSE(logic::combine_test(*slime, *slime, row, 2));
    // The same -1 is what a completed spawn leaves in the target's AI state.
    ai->combine_counter = -1;
    EXPECT_FALSE(logic::combine_test(*slime, *slime, row, 0)) << "spent";
}

// The counter is 1 on the first call, below both xs of 4. With y0 = 0 and y1 = 1, success shows
// that the chance came from y1.
TEST(Combine, GatherWithXsEqualTakesY1FromTheFirstTurn) {
    board_t board;
    auto slime = board.enemy({3, 3});
    const info::skillinf_t row = combine_row(0, slime_id, ogre_id, 4.0f, 4.0f, 0.0f, 1.0f);
    EXPECT_TRUE(logic::combine_test(*slime, *slime, row, 0));
}

TEST(Combine, SpawnReplacesBothUnitsWithOneOfTheSummedHp) {
    board_t board;
    auto king = board.enemy({3, 3}, king_id, 2);
    auto partner = board.enemy({6, 3}, king_id);
    king->set_hp(30.7, false);
    partner->set_hp(12.2, false);
    // The serials are taken before the run because both units leave the map in it. The test's own
    // shared pointers keep the objects alive, so the king's AI state can still be read at the end.
    const std::uint32_t king_serial = king->serial;
    const std::uint32_t partner_serial = partner->serial;
    board.make<logic::combine_t>(king, combine_row(1, king_id, ogre_id));
    ASSERT_TRUE(board.run(king));
    // The members left the map; the new unit stands on the target's cell.
    EXPECT_FALSE(board.system().units.contains(king_serial));
    EXPECT_FALSE(board.system().units.contains(partner_serial));
    std::shared_ptr<unit::unit_t> made;
    // The new unit's serial is not known beforehand, so it is looked up by the result's record id.
    for (const auto& [serial, candidate] : board.system().units) {
        if (candidate != nullptr && candidate->record_id() == ogre_id) {
            made = candidate;
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(origin_of(*made), (cell_t{3, 3}));
    EXPECT_EQ(made->dir, 2);
    EXPECT_EQ(made->raw_hp(), 42.0);
    const std::vector<std::string> hp = board.dumped("show_hp_t");
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_NE(hp[0].find("valet=" + std::to_string(made->serial)), std::string::npos) << hp[0];
    EXPECT_NE(hp[0].find("hp=42"), std::string::npos) << hp[0];
    const std::vector<const act::combine_t*> orders = combine_orders(*board.act);
    ASSERT_EQ(orders.size(), 1u);
    // In the order, unit is the joining partner and partner is the target it joins. Direction 6 is
    // west, from (6, 3) towards (3, 3).
    EXPECT_EQ(orders[0]->unit, partner_serial);
    EXPECT_EQ(orders[0]->first_direction, 6) << "the partner looks at the target";
    EXPECT_EQ(orders[0]->second_direction, 2);
    EXPECT_EQ(orders[0]->partner, king_serial);
    EXPECT_EQ(orders[0]->extra, 71);
    // The two modes fill different fields: a spawn sets held and leaves placement null, a gather
    // does the opposite.
    EXPECT_NE(orders[0]->held, nullptr);
    EXPECT_EQ(orders[0]->placement, nullptr);
    EXPECT_EQ(board.dumped("update_marker_t").size(), 1u);
    EXPECT_EQ(board.lines("show_log_t<0>"),
              (std::vector<std::string>{"[ff8000]King[] joins King"}));
    EXPECT_EQ(board.lines("show_log_t<6>"), (std::vector<std::string>{"[ff8000]Ogre[] appears"}));
    // Marks the target's counter as spent, which makes a later gather test on it fail.
    EXPECT_EQ(logic::ai_of(*king)->combine_counter, -1);
}

// The members' condition groups go to the spawned unit (the hug group
// would not), which shows its new conditions.
TEST(Combine, SpawnHandsTheMembersConditionsToTheNewUnit) {
    constexpr std::int32_t cheer = 0x24000021;
    board_t board;
    info::conditioninf_t condition{};
    condition.set_i32_at(0, cheer);
    // The condition row has to be in the table before find_conditioninf can return it, and the
    // passive row ties an effect to the same id as its carrier.
    gamedata_test::write_table(board.battle.tree, "btCondition",
                               std::vector<info::conditioninf_t>{condition});
    board.battle.passives({battle_kit::passive_row({.carrier = cheer, .kind = 200})});
    auto king = board.enemy({3, 3}, king_id, 2);
    auto partner = board.enemy({6, 3}, king_id);
    ASSERT_NE(info::find_conditioninf(cheer), nullptr);
    // The condition is given to the partner and not to the target, so the check at the end fails
    // if only the target's groups are carried over.
    ASSERT_TRUE(partner->add_passive_group(info::find_conditioninf(cheer), 2.0).changed);
    board.make<logic::combine_t>(king, combine_row(1, king_id, ogre_id));
    ASSERT_TRUE(board.run(king));
    std::shared_ptr<unit::unit_t> made;
    for (const auto& [serial, candidate] : board.system().units) {
        if (candidate != nullptr && candidate->record_id() == ogre_id) {
            made = candidate;
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->has_group(cheer));
    const std::vector<std::string> shown = board.dumped("actor_condition_so");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("unit=" + std::to_string(made->serial)), std::string::npos) << shown[0];
}

// A valid partner stands next to the slime, so the refusals come from the target: first the result
// argument 1, then the rock. Three units at the end means that nothing was removed or spawned.
TEST(Combine, AMissedOrFixedTargetDoesNotCombine) {
    board_t board;
    auto slime = board.enemy({3, 3});
    auto partner = board.enemy({4, 3});
    board.make<logic::combine_t>(slime, combine_row(1, slime_id, ogre_id));
    EXPECT_FALSE(board.run(slime, 1));
    auto rock = board.enemy({6, 5}, rock_id);
    EXPECT_FALSE(board.run(rock));
    EXPECT_EQ(board.system().units.size(), 3u);
}

TEST(Combine, GatherMovesThePartnerBesideTheTargetAndRecordsItsPlace) {
    board_t board;
    auto slime = board.enemy({3, 3}, slime_id, 4);
    auto king = board.enemy({4, 3}, king_id);
    board.make<logic::combine_t>(slime, combine_row(0, king_id, ogre_id));
    ASSERT_TRUE(board.run(slime));
    // Two steps east of the target is (5, 3); the partner lands on one of
    // its neighbours, facing east.
    EXPECT_EQ(std::max(std::abs(king->x - 5), std::abs(king->y - 3)), 1);
    EXPECT_EQ(king->dir, 2);
    const std::vector<const act::combine_t*> orders = combine_orders(*board.act);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->held, nullptr);
    ASSERT_NE(orders[0]->placement, nullptr);
    // In the placement, the unit fields give the partner's cell and facing after the jump, and the
    // partner fields give the target's, here (3, 3) with its unchanged facing 4.
    EXPECT_EQ(orders[0]->placement->unit_x, king->x);
    EXPECT_EQ(orders[0]->placement->unit_y, king->y);
    EXPECT_EQ(orders[0]->placement->unit_direction, 2);
    EXPECT_EQ(orders[0]->placement->partner_x, 3);
    EXPECT_EQ(orders[0]->placement->partner_y, 3);
    EXPECT_EQ(orders[0]->placement->partner_direction, 4);
    EXPECT_EQ(board.system().units.size(), 2u) << "nothing made or removed";
    // Sorted by record id: the slime first, the king second.
    EXPECT_EQ(board.lines("show_log_t<0>"),
              (std::vector<std::string>{"[ff8000]King[] joins Slime"}));
    EXPECT_EQ(board.lines("show_log_t<6>"), (std::vector<std::string>{"They gather"}));
}

// The target alone at x 1, the partner on an island at x 12, walls between.
// clang-format off
const std::vector<std::string> island_floor = {
    "##############",
    "#1##########1#",
    "##############",
};
// clang-format on

TEST(Combine, GatherWithoutACellLeavesThePartnerAndStillSucceeds) {
    // The partner is found eleven cells away, so distance does not limit the search. The failure
    // lies in the landing: two steps east of (1, 1) is (3, 1), and that cell and its neighbours
    // are wall.
    board_t board(island_floor);
    auto slime = board.enemy({1, 1});
    auto king = board.enemy({12, 1}, king_id);
    board.make<logic::combine_t>(slime, combine_row(0, king_id, ogre_id));
    ASSERT_TRUE(board.run(slime));
    EXPECT_EQ(origin_of(*king), (cell_t{12, 1}));
    const std::vector<const act::combine_t*> orders = combine_orders(*board.act);
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_NE(orders[0]->placement, nullptr);
    // INT32_MIN and -1 stand for "no place found". The placement record exists even then, so a
    // non-null pointer does not mean that the partner moved.
    EXPECT_EQ(orders[0]->placement->unit_x, INT32_MIN);
    EXPECT_EQ(orders[0]->placement->unit_direction, -1);
    EXPECT_EQ(board.lines("show_log_t<6>"), (std::vector<std::string>{"They gather"}));
}

}  // namespace battle_knockback_combine
