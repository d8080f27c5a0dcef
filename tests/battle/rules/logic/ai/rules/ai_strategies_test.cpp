// The target strategies of the skill choice: which options each keeps,
// where it aims, the effect test they share and the pick of one target.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/derived_conditions.h"
#include "battle/rules/logic/action/conditions/refresh.h"
#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "battle/rules/logic/action/movement/combine.h"
#include "battle/rules/logic/action/movement/swap.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "rules_board.h"

namespace battle_ai_strategies {

using namespace rules_board;

// SetUp writes the row with this id and looks it up again, and a test that writes its own set of
// skills lists the id once more to keep using it.
constexpr std::int32_t attack_skill = 0x22000301;
// Granting this group to a unit makes the attack row refuse it when a companion acts, so a test
// can flip the result of one target without moving it or changing its side.
constexpr std::int32_t group_24000002 = 0x24000002;

// Shared ground for the strategy tests. The usual path is to place an acting unit and candidates,
// wrap the candidates in options, build a context and call a strategy. Results are read from the
// options it returns, from the aim stored per direction in aim_map, and from the acting unit's
// stream[1], which shows whether a random draw was spent.
class Strategies : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        // An attack row that takes part in the effect test (byte 85 bit 4).
        write_skills({skill_row({.id = attack_skill, .kind = 2, .byte_85 = 0x10})});
        // The lookup has to follow the write, since it finds the row by its id.
        row_ = info::find_skillinf(attack_skill);
    }

    // Targets keep the order of the list. That order matters to the tests: companion_hits takes
    // its distance from the first companion, and a draw picks by position.
    static logic::skill_option_t option(std::int32_t direction,
                                        const std::vector<std::shared_ptr<unit::unit_t>>& units) {
        logic::skill_option_t made;
        made.direction = direction;
        for (const auto& u : units) {
            made.targets.push_back({u, false});
        }
        return made;
    }
    // The context gets the one attack row and a pointer to the fixture's memo, so contexts built
    // within one test share their ratings while each starts with its own aim_map and pick state.
    // The row is set even with the test off, where it has no say. A test may replace the rows
    // afterwards.
    logic::strategy_context_t context_for(unit::unit_t& acting, bool test_on) {
        logic::strategy_context_t context(acting);
        context.effect_test.on = test_on;
        context.effect_test.rows = {row_};
        context.effect_test.memo = &memo_;
        return context;
    }
    // A live listener of the battle (the party chain).
    void listener(double hp) {
        // The unit stands at column 12, well away from the small group of units around column 1
        // that the tests measure distances between.
        auto player = plain_at(0x20000009, side_of(1, 0), 12, 3, 10);
        player->raw_hp_value = hp;
        system_->register_in_party_chain(player);
    }
    // Order is kept, so comparing the result checks the sequence of the kept options as well as
    // which ones they are.
    static std::vector<std::int32_t> directions(const std::vector<logic::skill_option_t>& options) {
        std::vector<std::int32_t> out;
        for (const auto& o : options) {
            out.push_back(o.direction);
        }
        return out;
    }

    const info::skillinf_t* row_ = nullptr;
    // Ratings are stored per row pointer and then per target serial. GoogleTest builds a new
    // fixture object for each test, so no code carries over from one test to the next.
    logic::rating_map_t memo_;
};

// Option 0 holds just a unit of the acting side and is dropped. Option 2 holds a friend and a foe,
// and one foe is enough to keep it.
TEST_F(Strategies, WithTheEffectTestOffEveryTargetOfTheSideQualifies) {
    auto acting = npc_at(0x20000001, side_of(2, 0), 1, 1, 112);
    auto foe = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    foe->grant_group(group_24000002);  // the attack test would refuse it
    auto friend_unit = plain_at(0x20000003, side_of(2, 0), 1, 2, 118);
    const std::vector<logic::skill_option_t> options{option(0, {friend_unit}),
                                                     option(2, {friend_unit, foe})};
    auto context = context_for(*acting, false);
    auto kept = logic::foe_hits(context, options);
    EXPECT_EQ(directions(kept), (std::vector<std::int32_t>{2}));
    ASSERT_EQ(kept[0].targets.size(), 2u);  // a whole copy
    // The aim is the foe although the friend comes first in the option. aim_map does not own the
    // unit, hence the lock.
    EXPECT_EQ(context.aim_map[2].lock(), foe);

    // With the test on, the companion's attack row refuses a target of
    // group 0x24000002 (code 1): nothing qualifies.
    auto on = context_for(*acting, true);
    EXPECT_TRUE(logic::foe_hits(on, options).empty());
    EXPECT_TRUE(on.aim_map.empty());
    // The refusal is also left in the shared memo, under the row and the foe's serial.
    EXPECT_EQ(memo_[row_].at(foe->serial), 1);
}

TEST_F(Strategies, TheEffectTestPassesWhenNoRowApplies) {
    write_skills({skill_row({.id = attack_skill, .kind = 2, .byte_85 = 0x10}),
                  skill_row({.id = 0x22000302, .kind = 2, .byte_85 = 0x10, .mask = 0x03}),
                  skill_row({.id = 0x22000303, .kind = 2, .byte_85 = 0x10, .byte_86 = 0x20}),
                  skill_row({.id = 0x22000304, .kind = 11, .byte_85 = 0x10})});
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto target = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    auto context = context_for(*acting, true);
    // A mask asking for the player (code 3), a switched-off row and a kind
    // without a test: nothing applies, the target passes.
    context.effect_test.rows = {info::find_skillinf(0x22000302), info::find_skillinf(0x22000303),
                                info::find_skillinf(0x22000304)};
    const logic::rated_target_t held{target, false};
    EXPECT_TRUE(logic::effect_test(context, held));
    // effect_test lets both outcomes pass, so the rows are rated directly to tell them apart: the
    // masked row is rated but does not apply, while kind 11 has no test and is skipped.
    EXPECT_EQ(logic::rate_effect_row(*acting, *info::find_skillinf(0x22000302), held,
                                     memo_[info::find_skillinf(0x22000302)]),
              logic::rating_not_applicable);
    EXPECT_EQ(logic::rate_effect_row(*acting, *info::find_skillinf(0x22000304), held,
                                     memo_[info::find_skillinf(0x22000304)]),
              logic::row_skipped);
    // Kind 2 rated 0: passes.
    context.effect_test.rows = {info::find_skillinf(attack_skill)};
    // Code 0 passes here, where code 1 made foe_hits refuse its target.
    EXPECT_TRUE(logic::effect_test(context, held));
}

// A rating cache is keyed by target serial alone, so each kind gets its own. With a shared one, a
// code stored for one row would answer for another row on the same target.
TEST_F(Strategies, MemoOnlyKindsReadTheOptionRatingsCodes) {
    write_skills({skill_row({.id = 0x22000311, .kind = 63, .byte_85 = 0x10}),
                  skill_row({.id = 0x22000312, .kind = 93, .byte_85 = 0x10}),
                  skill_row({.id = 0x22000313, .kind = 16, .byte_85 = 0x10, .word_32 = 0x6})});
    const info::skillinf_t& memo_only = *info::find_skillinf(0x22000311);
    const info::skillinf_t& scatter = *info::find_skillinf(0x22000312);
    const info::skillinf_t& detector = *info::find_skillinf(0x22000313);
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto target = plain_at(0x20000002, side_of(1, 0), 2, 1, 10);
    const logic::rated_target_t held{target, false};

    // Kind 63: 0 when not memoised, else the memoised code.
    logic::rating_cache_t cache;
    EXPECT_EQ(logic::rate_effect_row(*acting, memo_only, held, cache), 0);
    // Writing the code by hand stands in for the option rating, which would have stored it
    // earlier.
    cache[target->serial] = 2;
    EXPECT_EQ(logic::rate_effect_row(*acting, memo_only, held, cache), 2);
    // Kind 93: the scatter's own test until the option rating memoised a
    // code (no floor object of record 0, limit 0: usable).
    logic::rating_cache_t scatter_cache;
    EXPECT_EQ(logic::rate_effect_row(*acting, scatter, held, scatter_cache), 0);
    scatter_cache[target->serial] = 1;
    EXPECT_EQ(logic::rate_effect_row(*acting, scatter, held, scatter_cache), 1);
    // Kind 16: 0 while word 32 adds a detection bit, 2 once base word 2
    // holds them all.
    logic::rating_cache_t first;
    EXPECT_EQ(logic::rate_effect_row(*acting, detector, held, first), 0);
    // 0x7 already contains both bits of 0x6, so the row has nothing left to add and the rating
    // turns from 0 to 2.
    system_->floor_settings.base(2) = 0x7;
    // A new cache ensures that the second rating is worked out from the changed base word and not
    // read back from the first call.
    logic::rating_cache_t second;
    EXPECT_EQ(logic::rate_effect_row(*acting, detector, held, second), 2);
}

// Kinds with a named function are pinned by address, so an entry wired to the wrong test fails.
// Kinds 2, 3, 9 and 16 are checked just for having a test.
TEST_F(Strategies, TheUsabilityTableHoldsTheAttackVitalConditionAndDetectorTests) {
    EXPECT_NE(logic::ai_usability_test(2), nullptr);
    EXPECT_NE(logic::ai_usability_test(3), nullptr);
    EXPECT_EQ(logic::ai_usability_test(4), &logic::condition_usefulness);
    EXPECT_EQ(logic::ai_usability_test(5), &logic::refresh_usefulness);
    EXPECT_NE(logic::ai_usability_test(9), nullptr);
    EXPECT_NE(logic::ai_usability_test(16), nullptr);
    EXPECT_EQ(logic::ai_usability_test(61), &logic::copy_conditions_usefulness);
    // The floor states' tests sit beside their classes.
    EXPECT_EQ(logic::ai_usability_test(31), &logic::alert_rating);
    EXPECT_EQ(logic::ai_usability_test(52), &logic::dealert_rating);
    EXPECT_EQ(logic::ai_usability_test(56), &logic::loss_rating);
    EXPECT_EQ(logic::ai_usability_test(81), &logic::anacoustic_rating);
    EXPECT_EQ(logic::ai_usability_test(82), &logic::deanacoustic_rating);
    // The ring traps' and the usage rate's tests beside the trap actions.
    EXPECT_EQ(logic::ai_usability_test(59), &logic::ring_trap_usability);
    EXPECT_EQ(logic::ai_usability_test(65), &logic::usage_rate_usability);
    // The combine's and the swap's tests.
    EXPECT_EQ(logic::ai_usability_test(22), &logic::combine_worth);
    EXPECT_EQ(logic::ai_usability_test(49), &logic::swap_worth);
    EXPECT_EQ(logic::ai_usability_test(32), &logic::drop_items_usability);
    // The comparison is strict, so the kinds must rise from row to row and a kind listed twice
    // fails as well.
    const auto rows = logic::ai_usability_rows();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1].kind, rows[i].kind);
    }
}

// The first companion listed sets the distance, not the closest one. far_a is 2 away, so near at 1
// drops out although it is closer, and far_b at 2 stays in.
TEST_F(Strategies, ACompanionIsPickedAmongThoseAtTheFirstOnesDistance) {
    listener(10.0);
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto far_a = plain_at(0x20000002, side_of(2, 0), 3, 1, 115);  // distance 2
    auto near = plain_at(0x20000003, side_of(2, 0), 2, 2, 118);   // distance 1
    auto far_b = plain_at(0x20000004, side_of(2, 0), 1, 3, 118);  // distance 2
    const std::vector<logic::skill_option_t> options{option(4, {far_a, near, far_b})};
    auto context = context_for(*acting, false);
    // Same family (11) everywhere, an enemy without a nearest flag: one
    // stream[1] draw mod 2 among {far_a, far_b}.
    auto expected = logic::ai_of(*acting)->stream[1];
    const std::uint32_t drawn = expected.next();
    auto kept = logic::companion_hits(context, options);
    ASSERT_EQ(kept.size(), 1u);
    // An even number picks the first candidate left and an odd one the second: 6 gives far_a, 7
    // gives far_b.
    EXPECT_EQ(context.aim_map[4].lock(), drawn % 2 == 0 ? far_a : far_b);
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], expected);
}

TEST_F(Strategies, WithoutALiveListenerCompanionHitsIsEmpty) {
    // 0.5 is above zero and still does not count as live. The companion would otherwise qualify,
    // so the empty result comes from the listener.
    listener(0.5);
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto companion = plain_at(0x20000002, side_of(2, 0), 2, 1, 115);
    auto context = context_for(*acting, false);
    EXPECT_TRUE(logic::companion_hits(context, {option(0, {companion})}).empty());
}

TEST_F(Strategies, HeldHitsAimsAtTheHeldUnitThenAtTheHugger) {
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto held = plain_at(0x20000002, side_of(1, 0), 2, 1, 10);
    auto other = plain_at(0x20000003, side_of(1, 0), 1, 2, 10);
    const std::vector<logic::skill_option_t> options{option(1, {other}), option(2, {other, held})};
    auto context = context_for(*acting, false);
    // Without a hug in either direction there is nothing to aim at, and no option is kept.
    EXPECT_TRUE(logic::held_hits(context, options).empty());

    acting->hug = unit::begin_hug(acting, held);
    auto kept = logic::held_hits(context, options);
    // Option 1 lacks the held unit and is dropped.
    EXPECT_EQ(directions(kept), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(context.aim_map[2].lock(), held);

    // Held by `other` instead: the hugger is the aim.
    acting->hug.reset();
    other->hug = unit::begin_hug(other, acting);
    kept = logic::held_hits(context, options);
    // The hugger stands in both options, so both are kept this time.
    EXPECT_EQ(directions(kept), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(context.aim_map[1].lock(), other);
}

// The ranked foe differs from the plain one in the second number of its side, 2 against 1. It is
// listed second, so aiming at it shows that plain_foe was passed over.
TEST_F(Strategies, RankedFoesAndAnyoneButTheActingUnit) {
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto plain_foe = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    auto ranked = plain_at(0x20000003, side_of(0, 2), 3, 1, 118);
    const std::vector<logic::skill_option_t> options{option(0, {acting}),
                                                     option(1, {plain_foe, ranked})};
    auto context = context_for(*acting, false);
    auto kept = logic::ranked_foe_hits(context, options);
    EXPECT_EQ(directions(kept), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(context.aim_map[1].lock(), ranked);
    kept = logic::any_hits(context, options);
    EXPECT_EQ(directions(kept), (std::vector<std::int32_t>{1}));
    // Both strategies wrote to this same map, so the check covers the two calls. count is used
    // because indexing would create the entry it looks for.
    EXPECT_EQ(context.aim_map.count(0), 0u);
}

// The derived fixture adds nothing but a suite name for the tests of pick_target, which takes a
// plain list of candidates instead of options.
class TargetPick : public Strategies {};

TEST_F(TargetPick, TheFamilyRuleKeepsOtherFamiliesOnlyWhenBothAreThere) {
    auto acting = npc_at(0x20000001, side_of(0, 1), 1, 1, 150);
    auto same = plain_at(0x20000002, side_of(0, 1), 2, 1, 350);   // (350 - 200) / 10 = 15
    auto other = plain_at(0x20000003, side_of(0, 1), 3, 1, 112);  // family 11
    auto context = context_for(*acting, false);
    const auto before = logic::ai_of(*acting)->stream[1];
    // The acting unit is of family 150 / 10 = 15, like same. With a member of another family
    // present, same is dropped, and the single candidate left needs no draw.
    EXPECT_EQ(logic::pick_target(context, {same, other}), other);
    EXPECT_EQ(context.pick.group_cache, 1);
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], before);

    // Own family only (350 is family 15 like 150): all kept, one draw.
    auto same_b = plain_at(0x20000004, side_of(0, 1), 4, 1, 150);
    // The family result stays in the context as group_cache, so a new context is needed to have
    // the rule decided again.
    auto fresh = context_for(*acting, false);
    auto expected = before;
    const std::uint32_t drawn = expected.next();
    EXPECT_EQ(logic::pick_target(fresh, {same, same_b}), drawn % 2 == 0 ? same : same_b);
    EXPECT_EQ(fresh.pick.group_cache, 0);
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], expected);

    // A negative cache keeps every family.
    auto negative = context_for(*acting, false);
    negative.pick.group_cache = -1;
    // The stream moved on by one draw in the step before, so the prediction must start from its
    // current state.
    expected = logic::ai_of(*acting)->stream[1];
    const std::uint32_t second = expected.next();
    EXPECT_EQ(logic::pick_target(negative, {same, other}), second % 2 == 0 ? same : other);
}

// near is 1 away and far is 4 away. The stream stays untouched because the distance alone decides.
TEST_F(TargetPick, ACompanionTakesTheNearestCandidateWithoutADraw) {
    auto acting = npc_at(0x20000001, side_of(2, 0), 1, 1, 112);
    auto far = plain_at(0x20000002, side_of(0, 1), 5, 1, 115);
    auto near = plain_at(0x20000003, side_of(0, 1), 2, 2, 118);
    auto context = context_for(*acting, false);
    const auto before = logic::ai_of(*acting)->stream[1];
    EXPECT_EQ(logic::pick_target(context, {far, near}), near);
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], before);

    // Effect-test passers come first: with the test on, `near` in group
    // 0x24000002 fails the companion's attack row.
    near->grant_group(group_24000002);
    auto on = context_for(*acting, true);
    // far wins at distance 4 because near no longer passes the test, which shows that passing
    // ranks above being close.
    EXPECT_EQ(logic::pick_target(on, {far, near}), far);

    // The acting unit itself as the nearest falls through to the draw.
    auto self = context_for(*acting, false);
    auto expected = logic::ai_of(*acting)->stream[1];
    const std::uint32_t drawn = expected.next();
    // Both branches are converted to the same pointer type because the conditional operator needs
    // a common one.
    EXPECT_EQ(logic::pick_target(self, {far, acting}), drawn % 2 == 0
                                                           ? std::shared_ptr<unit::unit_t>(far)
                                                           : std::shared_ptr<unit::unit_t>(acting));
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], expected);
}

TEST_F(TargetPick, OneCandidateOrTheFlagsSkipTheRules) {
    auto acting = npc_at(0x20000001, side_of(2, 0), 1, 1, 150);
    auto a = plain_at(0x20000002, side_of(0, 1), 5, 1, 112);
    auto b = plain_at(0x20000003, side_of(0, 1), 2, 2, 150);
    auto context = context_for(*acting, false);
    const auto before = logic::ai_of(*acting)->stream[1];
    // A lone candidate is returned at once, whatever its family or distance.
    EXPECT_EQ(logic::pick_target(context, {a}), a);
    EXPECT_EQ(logic::ai_of(*acting)->stream[1], before);
    // With has26 neither the family rule nor the nearest pick applies.
    context.pick.has26 = true;
    auto expected = before;
    const std::uint32_t drawn = expected.next();
    // The family rule would have left just a (family 11 against the acting unit's 15), and the
    // nearest pick would have taken b. A draw between the two shows that both rules were skipped.
    EXPECT_EQ(logic::pick_target(context, {a, b}), drawn % 2 == 0 ? a : b);
    // Two families are present, so the family rule would have stored 1 had it run.
    EXPECT_EQ(context.pick.group_cache, 0);
}

}  // namespace battle_ai_strategies
