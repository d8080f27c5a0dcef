// The derived condition actions: the inflicted conditions of kind-2 and
// kind-62 passives, greed, the copy of the user's conditions, the bad and
// hug conditions and the display refresh; with the streams' positions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/derived_conditions.h"
#include "battle/rules/logic/action/make_action.h"
#include "condition_board.h"

namespace condition_board {
namespace derived_test {

// Ids starting 0x24 are condition records and those starting 0x70 are passive carriers. The
// fixture gives each of these conditions a group row under its own id, which is why has_group and
// group_list_of can be asked with the condition id itself.
constexpr std::int32_t poison = 0x24000001;
constexpr std::int32_t slow = 0x24000003;
constexpr std::int32_t sleep = 0x24000004;
constexpr std::int32_t ally_copy = 0x24000005;
constexpr std::int32_t foe_copy = 0x24000006;
constexpr std::int32_t inflict_carrier = 0x70000001;
constexpr std::int32_t greed_carrier = 0x70000002;
constexpr std::int32_t bad_carrier = 0x70000003;
constexpr std::int32_t hug_carrier = 0x70000004;
constexpr std::int32_t self_carrier = 0x70000005;

// Shared tables and a ready act for the tests below. The user stands on the enemy side and most
// targets are built with ally bits 0x04, so the side-dependent rules see two opposed units unless
// a test builds its target like the user.
class DerivedConditions : public Board {
protected:
    DerivedConditions() {
        // Each condition has lo equal to hi, so its duration range holds the single value 3. The
        // two copy conditions differ in byte 51: 0x20 is bit 5, for the user's own side, and 0x40
        // is bit 6, for the other side. The two rows of bad_carrier keep their order, slow before
        // sleep, because Tables sorts stably by id.
        Tables(
            {Condition({.id = poison, .lo = 3, .hi = 3}), Condition({.id = slow, .lo = 3, .hi = 3}),
             Condition({.id = sleep, .lo = 3, .hi = 3}),
             Condition({.id = ally_copy, .lo = 3, .hi = 3, .flags_51 = 0x20}),
             Condition({.id = foe_copy, .lo = 3, .hi = 3, .flags_51 = 0x40})},
            {carrier_row(inflict_carrier, 2, poison, 0, 0.5f, 0.5f, 0.5f),
             carrier_row(greed_carrier, 78, 0), carrier_row(bad_carrier, 114, slow),
             carrier_row(bad_carrier, 114, sleep), carrier_row(hug_carrier, 120, sleep),
             carrier_row(self_carrier, 62, slow, 0, 100.0f, 100.0f, 100.0f)});
        user_unit_ = Unit(0, 1, 100, 2, 2);
        Start(user_unit_);
    }

    // Held as the concrete test type because Give needs a test unit, while the target record made
    // by Start takes the base unit.
    std::shared_ptr<conditions_testing::record_hp_unit_t> user_unit_;
};

// The implicit action after attack rows: its synthetic row's word 32 is 0.
TEST_F(DerivedConditions, ACountThreeRowAtHalfChanceGivesAtMostOnce) {
    Give(*user_unit_, inflict_carrier, 3);
    auto target = Unit(0x04, 0, 100, 3, 2);
    // A seed whose first draw fails (u >= 0.5) and whose second succeeds.
    std::uint32_t seed = 0x100u;
    // Both conditions on the seed matter. If the first draw succeeded, the test could not tell one
    // try from several; if the second failed too, the third try of the count-3 carrier would be
    // made and the stream would stand one draw further.
    for (;; ++seed) {
        tavrin::Xorshift::xorshift_t<32> copy(seed);
        const double first = copy.uniform_real();
        const double second = copy.uniform_real();
        if (first >= 0.5 && second < 0.5) {
            break;
        }
    }
    // The chance draws come from generator 3. Setting it here lets the later comparison with
    // after_draws(seed, 2) count them exactly, and also shows that the grant itself takes nothing
    // from this stream.
    G3() = seed;
    auto& inflict = Make<logic::inflict_t>(logic::make_synthetic_row(logic::implicit_inflict_kind));
    logic::target_t& record = Target(target);
    EXPECT_TRUE(inflict.compute(Subject(*target), record));
    EXPECT_TRUE(target->has_group(poison));
    // Two tries, one draw each; the third is never made.
    EXPECT_EQ(G3(), after_draws(seed, 2));
    // The grant's report flags the display, not the action.
    EXPECT_EQ(record.conditions_changed, 1);
    // Missed (hit level 1): the guard stops before any draw.
    G3() = seed;
    EXPECT_FALSE(inflict.compute(Subject(*target, 1), Target(target)));
    EXPECT_EQ(G3(), seed);
}

TEST_F(DerivedConditions, TheSelfInflictedRowsTryOncePerRowOnTheUser) {
    Give(*user_unit_, self_carrier, 2);
    auto& inflict = Make<logic::inflict_t>(effect({.kind = 28, .word_32 = 1}));
    EXPECT_FALSE(inflict.marks_outcome());
    // The target list is empty here, so the condition and the changed mark can come from the
    // user's own record alone.
    EXPECT_TRUE(inflict.global_before_compute(targets_));
    EXPECT_TRUE(user_unit_->has_group(slow));
    EXPECT_EQ(user_->conditions_changed, 1);
    // The effect row leaves its real at offset 52 as NaN, so this 100 has to come from the
    // carrier's row.
    EXPECT_EQ(inflict.real0, 100.0f);
}

TEST_F(DerivedConditions, GreedShufflesFromTheSecondRecordWithOneDrawPerPlace) {
    struct case_t {
        std::int32_t a, b, c;
        int draws;
    };
    // Case one keeps poison and slow and needs one draw. Case two keeps poison alone. In case
    // three 0x24000099 has no record and zero is an empty place, so slow is left alone; a list of
    // one has nothing to shuffle and the stream stays put.
    const case_t cases[] = {{poison, 0, slow, 1}, {poison, 0, 0, 0}, {0, 0x24000099, slow, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.draws);
        auto target = Unit(0x04, 0, 100, 3, 2);
        Give(*target, greed_carrier);
        auto& greed = Make<logic::greed_t>(
            effect({.kind = 47, .word_32 = 4, .word_36 = c.a, .word_40 = c.b, .word_44 = c.c}));
        G5() = 0x777u;
        tavrin::Xorshift::xorshift_t<32> copy(0x777u);
        std::vector<std::int32_t> ids;
        for (const std::int32_t id : {c.a, c.b, c.c}) {
            if (id != 0 && tavrin::info::find_conditioninf(id) != nullptr) {
                ids.push_back(id);
            }
        }
        // Repeats the expected shuffle on a copy of the stream. With {poison, slow}, i is 1 and
        // the draw is below 2: j = 0 swaps them and slow comes first, j = 1 leaves poison first.
        // The order of draws must match the action's, or both the state and the chosen id differ.
        for (std::size_t i = 1; i < ids.size(); ++i) {
            const std::size_t j = copy.uniform_below(static_cast<std::uint32_t>(i + 1));
            std::swap(ids[i], ids[j]);
        }
        logic::target_t& record = Target(target);
        EXPECT_TRUE(greed.compute(Subject(*target), record));
        EXPECT_EQ(G5(), copy.state());
        EXPECT_EQ(G5() == 0x777u, c.draws == 0);
        // Of the shuffled ids just the first is given, even when two were usable.
        EXPECT_EQ(logic::group_list_of(*target), logic::group_list_t{ids.front()});
        EXPECT_EQ(record.conditions_changed, 1);
        // The next round builds its target with the same arguments, so this one is taken out of
        // the system first.
        system().units.erase(target->serial);
    }
    // Without passive kind 78: nothing.
    auto plain = Unit(0x04, 0, 100, 3, 2);
    auto& greed = Make<logic::greed_t>(effect({.kind = 47, .word_36 = poison}));
    EXPECT_FALSE(greed.compute(Subject(*plain), Target(plain)));
}

TEST_F(DerivedConditions, CopiesGoByTheSideBitAndNeverOntoTheUser) {
    logic::grant_condition(nullptr, *user_unit_, Record(ally_copy), 0, logic::unset_turns, 0);
    logic::grant_condition(nullptr, *user_unit_, Record(foe_copy), 0, logic::unset_turns, 0);
    // Poison carries neither side bit. It acts as the control: it is missing from both expected
    // lists below, so a condition without a bit is not copied.
    logic::grant_condition(nullptr, *user_unit_, Record(poison), 0, logic::unset_turns, 0);
    auto& copy = Make<logic::copy_conditions_t>(effect({.kind = 61}));
    // The user is an enemy: another enemy is of its side (bit 5).
    auto same = Unit(0, 1, 100, 3, 2);
    EXPECT_TRUE(copy.compute(Subject(*same), Target(same)));
    EXPECT_EQ(logic::group_list_of(*same), logic::group_list_t{ally_copy});
    auto other = Unit(0x04, 0, 100, 4, 2);
    EXPECT_TRUE(copy.compute(Subject(*other), Target(other)));
    EXPECT_EQ(logic::group_list_of(*other), logic::group_list_t{foe_copy});
    EXPECT_FALSE(copy.compute(Subject(*user_unit_), *user_));
    // The planner: the ally lacks nothing any more, the fresh unit lacks it.
    auto fresh = Unit(0, 1, 100, 5, 2);
    const info::skillinf_t row = effect({.kind = 61});
    // These results rest on the copy made above: `same` already holds ally_copy, so the planner
    // answers 2, while `fresh` still lacks it and gets 0.
    EXPECT_EQ(logic::copy_conditions_usefulness(*user_unit_, *same, row, 0), 2);
    EXPECT_EQ(logic::copy_conditions_usefulness(*user_unit_, *fresh, row, 0), 0);
    // `same` holds only a same-side copy: nothing for the other side.
    EXPECT_EQ(logic::copy_conditions_usefulness(*same, *other, row, 0), 2);
}

TEST_F(DerivedConditions, TwoBadConditionRowsLogTheirLineOnce) {
    auto target = Unit(0x04, 0, 100, 3, 2);
    Give(*target, bad_carrier);
    targets_.push_back(std::make_unique<logic::target_t>(target));
    targets_.back()->first_marked = poison;
    // The count picks the text: 2 leads to text 218 here, and 1 leads to text 217 in the next
    // test. The marks are set by hand because no earlier action of this act makes them.
    targets_.back()->marked_count = 2;
    auto& bad =
        Make<logic::bad_condition_t>(logic::make_synthetic_row(logic::implicit_bad_condition_kind));
    bad.global_after_compute(targets_, 2);
    EXPECT_EQ(logic::group_list_of(*target), (logic::group_list_t{slow, sleep}));
    int lines = 0;
    for (const std::string& line : Suborders()) {
        lines += line.find("K218") != std::string::npos;
        EXPECT_EQ(line.find("K217"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1);
    // The display was flushed once the grants changed the unit.
    EXPECT_EQ(targets_.back()->conditions_changed, 0);
    // The refresh is the last suborder, so it comes after the text line and shows the unit with
    // both conditions already granted.
    EXPECT_NE(dynamic_cast<act::actor_condition_so*>(act_->suborders.back().get()), nullptr);
}

TEST_F(DerivedConditions, OneMarkedConditionLogsText217WithItsName) {
    // "<unit>" the target in the party colour; "<str>" the first marked
    // condition's group-1 name (none: empty).
    auto target = Unit(0x04, 0, 100, 3, 2);
    Give(*target, bad_carrier);
    targets_.push_back(std::make_unique<logic::target_t>(target));
    targets_.back()->first_marked = poison;
    targets_.back()->marked_count = 1;
    auto& bad =
        Make<logic::bad_condition_t>(logic::make_synthetic_row(logic::implicit_bad_condition_kind));
    bad.global_after_compute(targets_, 2);
    int lines = 0;
    for (const std::string& line : Suborders()) {
        // The space before the closing quote belongs to the template "K217 <unit> <str>": the
        // condition's name is empty, so nothing follows it.
        lines += line.find("text=\"K217 [80ffff]Slime[] \"") != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << ::testing::PrintToString(Suborders());
}

TEST_F(DerivedConditions, AnItemUseShowsTheRowsLineWithTheReceiverAndTheItem) {
    // The row's text key 300.9 -> 300 ("K300 <unit> <item>"); an item id of
    // high byte 2 fills the item placeholder (no name: empty, item colour).
    use_->item_id = 0x02000010;
    auto target = Unit(0x04, 0, 100, 3, 2);
    // The real at offset 52 is 100, which makes the grant certain, so the line does not depend on
    // the seed.
    auto& row = Make<logic::condition_t>(
        effect({.kind = 4, .word_32 = poison, .real_52 = 100.0f, .real_64 = 300.9f}));
    EXPECT_TRUE(row.compute(Subject(*target), Target(target)));
    int lines = 0;
    for (const std::string& line : Suborders()) {
        // User and target are both built from record 100, so the name cannot tell them apart; the
        // party colour before it marks the receiver.
        lines += line.find("K300 [80ffff]Slime[] [ffff40][]") != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << ::testing::PrintToString(Suborders());
}

TEST_F(DerivedConditions, AStartedHugGivesTheUsersHugConditionsAndRaisesItsHitLevel) {
    Give(*user_unit_, hug_carrier);
    auto& hug =
        Make<logic::hug_condition_t>(logic::make_synthetic_row(logic::implicit_hug_condition_kind));
    // The first call runs with hug_started still clear and must leave the user untouched. The same
    // action is then run again after the flag is set, so the flag is the one difference between
    // the two results.
    hug.global_after_compute(targets_, 2);
    EXPECT_FALSE(user_unit_->has_group(sleep));
    user_->hug_started = 1;
    hug.global_after_compute(targets_, 2);
    EXPECT_TRUE(user_unit_->has_group(sleep));
    // The test adds no subject itself, so one found here was made by the action for the user. The
    // assertion must stop the test first, since back() on an empty list is undefined.
    ASSERT_FALSE(act_->subjects.empty());
    EXPECT_EQ(act_->subjects.back().hit(), 2);
}

TEST_F(DerivedConditions, TheBalloonRefreshesTheTargetAndOnWordThirtyTwoTheUser) {
    auto target = Unit(0x04, 0, 100, 3, 2);
    for (const std::int32_t word : {0, 1}) {
        // Cleared each round so that the count covers one compute: one suborder for the target
        // with word 0, and a second for the user with word 1.
        act_->suborders.clear();
        auto& balloon = Make<logic::balloon_t>(effect({.kind = 6, .word_32 = word}));
        EXPECT_TRUE(balloon.compute(Subject(*target), Target(target)));
        EXPECT_EQ(act_->suborders.size(), word == 0 ? 1u : 2u);
    }
}

}  // namespace derived_test
}  // namespace condition_board
