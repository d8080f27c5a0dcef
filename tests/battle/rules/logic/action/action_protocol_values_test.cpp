// The shared action operations: status values by kind, writing them, the
// endure rules, recording vital changes, the linked unit's move with the
// act's recording callback, the subject lookup and the damage steps over
// passive views.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action_board.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/link_moves.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/passive_view.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/unit/hug.h"
#include "gamedata/sections/status_record.h"

namespace battle_action_protocol_values {

using namespace action_board;

// Drives the operations that actions share, using prepared units on an action board, and checks
// the numbers and records they leave behind. One fixture holds two units for status values,
// endurance and change records, one ties units together with a hug and logs their moves, and one
// fills passive rows for the damage steps. Each SetUp that needs passive rows writes them before a
// test gives a carrier to a unit. The endure decision is kept in the target_t, so calls that pass
// the same record share it, while recorded changes gather in the act's subject.
const double nan = std::numeric_limits<double>::quiet_NaN();

class Values : public Board {
protected:
    static constexpr std::int32_t carrier_155 = 0x7155;
    static constexpr std::int32_t carrier_150 = 0x7150;

    void SetUp() override {
        Board::SetUp();
        // The two carriers take different paths through the endure rule. Kind 155 endures without
        // a trial, and kind 150 endures only when its trial accepts, with 0.75 as the value the
        // record then keeps.
        write_passives({unit_data::passive(carrier_155, 155, 0),
                        unit_data::passive(carrier_150, 150, 0, 0.0f, 0.75f)});
        a_ = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
        b_ = unit_at(0x20000002, side_of(0, 1), 3, 2, 1);
        // Level, HP and maximum HP differ between the units, and HP stays below the maximum, so
        // reading the wrong party or the wrong field gives a wrong number.
        a_->level_value = 7;
        a_->raw_hp_value = 30.0;
        a_->max_hp_value = 40.0;
        b_->raw_hp_value = 12.5;
        b_->max_hp_value = 20.0;
        b_->level_value = 3;
    }
    // The trial of kind 150 offering `skill` with `grant` and counting its
    // calls; the offering row is the carrier's.
    void fill_trial(std::int32_t skill, std::int32_t grant) {
        // The hook is cleared before it is set so that this trial replaces the one the board
        // installed instead of joining it.
        rig_.root.hooks.try_passive_skills.Clear();
        rig_.root.hooks.try_passive_skills.Set(
            [this, skill, grant](unit::unit_t& unit, std::int32_t kind, const auto& visitor) {
                // This counts runs of the hook, not the rows offered. A decision that is reused
                // leaves the count as it was.
                ++trials_;
                EXPECT_EQ(kind, 150);
                bool accepted = false;
                for (const auto& [row, count] : unit.passives_of(kind)) {
                    // The short circuit stops offering rows once the visitor has accepted one, so
                    // a later row cannot overwrite the accepted choice.
                    accepted = accepted || visitor(skill, *row, grant);
                }
                return accepted;
            });
    }

    std::shared_ptr<battle_kit::test_unit_t> a_;
    std::shared_ptr<battle_kit::test_unit_t> b_;
    int trials_ = 0;
};

TEST_F(Values, EachKindReadsItsPartyAndKindsFourteenOnSwapThem) {
    logic::target_t first(a_);
    logic::target_t second(b_);
    // Records 10 and 500 have base stats {50, 5, 5, 5} and {20, 1, 1, 1} at
    // level 1; the test units carry no passive or equipment bonus, so
    // stats + extra stats are the base stats.
    struct case_t {
        std::int32_t kind;
        double value;
    };
    // A kind of the second party is its first-party kind plus 13: 1 and 14 read the first stat, 5
    // and 18 the maximum HP, 10 and 23 the current HP. Kind 28 is the first party's level, 7 here.
    // Kinds outside the known range, such as -5 and 29, answer 0 and do not fail.
    const case_t cases[] = {
        {1, first.stats[0]},
        {2, first.stats[1]},
        {4, first.stats[3]},
        {5, 40.0},
        {6, 40.0},
        {10, 30.0},
        {28, 7.0},
        {9, 0.0},
        {13, 0.0},
        {14, second.stats[0]},
        {17, second.stats[3]},
        {18, 20.0},
        {19, 20.0},
        {23, 12.5},
        {26, 0.0},
        {0, 0.0},
        {27, 0.0},
        {29, 0.0},
        {-5, 0.0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::status_value(first, second, c.kind), c.value) << "kind " << c.kind;
    }
    EXPECT_EQ(first.stats[0], 50.0);
    EXPECT_EQ(second.stats[0], 20.0);
    // Kind 23 with the parties swapped is the first party's hp().
    EXPECT_EQ(logic::status_value(second, first, 23), 30.0);
    // Kind 14 is the second party's stat 1.
    EXPECT_EQ(logic::status_value(first, second, 14), 20.0);
}

TEST_F(Values, TheGaugesAreThePlayersWhoeverThePartyIs) {
    // The list needs 15 entries because the maximum MP is read from index 14.
    rig_.game.ints.assign(15, 0);
    rig_.game.ints[14] = 60;  // the player's maximum MP
    rig_.game.status_record.mp = 25;
    rig_.game.status_record.fullness = 80;
    logic::target_t first(a_);
    logic::target_t second(b_);
    EXPECT_EQ(logic::status_value(first, second, 7), 60.0);
    EXPECT_EQ(logic::status_value(first, second, 11), 25.0);
    // Kinds 20 and 24 belong to the second party, which here is an enemy, and still answer the
    // player's 60 and 25.
    EXPECT_EQ(logic::status_value(first, second, 20), 60.0);
    EXPECT_EQ(logic::status_value(first, second, 24), 25.0);
}

TEST_F(Values, TheMaximumFormAnswersGaugesOrTheDefault) {
    start_act(a_, effect_row(3));
    const info::skillinf_t row = effect_row(3);
    auto action = logic::make_action(*act_, *user_target_, identified_, *use_, row, nullptr);
    logic::target_t second(b_);
    // With kind 27 the third argument names the gauge whose maximum is wanted: 23 gives the second
    // party's maximum HP of 20, not its current 12.5. A gauge that cannot be answered for this
    // party gives the caller's default.
    EXPECT_EQ(action->value_or_max(second, 27, 23, -1.0), 20.0);
    EXPECT_EQ(action->value_or_max(second, 27, 24, -1.0), -1.0) << "not a player unit";
    EXPECT_EQ(action->value_or_max(second, 27, 10, -1.0), -1.0);
    // For other kinds the third argument plays no part and the current value comes back. Kinds 0
    // and 29 give the default -1 here, where status_value gives 0, so a caller can tell no value
    // from a real zero.
    EXPECT_EQ(action->value_or_max(second, 23, 0, -1.0), 12.5);
    EXPECT_EQ(action->value_or_max(second, 28, 0, -1.0), 7.0);
    EXPECT_EQ(action->value_or_max(second, 0, 0, -1.0), -1.0);
    EXPECT_EQ(action->value_or_max(second, 29, 0, -1.0), -1.0);
    // The action supplies its user as the first party, so kind 10 answers the 30 HP of a_ although
    // b_ was passed.
    EXPECT_EQ(action->value_of(second, 10), 30.0);
}

TEST_F(Values, KindTwentyFiveOnACompanionWritesTheFullnessAndTwentyFourNothing) {
    unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000005;
    init.record = &records_[1];
    init.side = side_of(0x02, 0);
    auto valet = std::make_shared<battle_kit::test_valet_t>(init);
    logic::target_t target(valet);
    rig_.game.status_record.mp = 5;
    rig_.game.status_record.fullness = 10;
    // The count is taken before the write, so the later check sees a change caused by this call
    // and not by the setup.
    const int changes = rig_.game.status_changes;
    // The false return does not mean that nothing was written: the fullness does become 42. The HP
    // kind returns true in the tests below.
    EXPECT_FALSE(logic::set_status_value(target, 25, 42.9));
    EXPECT_EQ(rig_.game.status_record.fullness, 42) << "truncated";
    EXPECT_GT(rig_.game.status_changes, changes) << "the saved form is dropped";
    EXPECT_FALSE(logic::set_status_value(target, 24, 99.0));
    EXPECT_FALSE(logic::set_status_value(target, 26, 99.0));
    EXPECT_EQ(rig_.game.status_record.mp, 5);
    EXPECT_EQ(rig_.game.status_record.dp, 0.0f);
    // An enemy's gauges change nothing either.
    logic::target_t enemy(b_);
    EXPECT_FALSE(logic::set_status_value(enemy, 25, 1.0));
    EXPECT_EQ(rig_.game.status_record.fullness, 42);
}

TEST_F(Values, KindTwentyThreeSetsTheHpThroughTheEndureRule) {
    give(*b_, carrier_155);
    logic::target_t target(b_);
    EXPECT_TRUE(logic::set_status_value(target, 23, 4.0));
    EXPECT_EQ(b_->raw_hp_value, 4.0);
    // The unit has 4 HP by now, so going to -8 crosses from one or more to below one. Kind 155
    // catches that crossing and leaves exactly 1.
    EXPECT_TRUE(logic::set_status_value(target, 23, -8.0));
    EXPECT_EQ(b_->raw_hp_value, 1.0) << "endured by kind 155";
}

TEST_F(Values, KindOneHundredFiftyFiveEnduresALethalChange) {
    give(*b_, carrier_155);
    logic::target_t target(b_);
    double hp = -3.0;
    bool flag = false;
    // The return value is false although the change was endured, because no trial was accepted. A
    // caller has to look at hp and flag, which are both changed in place, to learn that the unit
    // endured.
    EXPECT_FALSE(logic::endure(target, hp, 5.0, flag));
    EXPECT_EQ(hp, 1.0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(target.endure_state.decision, 0) << "no trial";
}

TEST_F(Values, AnAcceptedTrialEnduresEveryLaterLethalChangeOfTheAct) {
    give(*b_, carrier_150);
    fill_trial(0x22000777, 3);
    logic::target_t target(b_);
    start_act(a_, effect_row(3));
    act::subject_t subject(*b_);
    // NaN means that the subject has no endured value yet. Adding to it directly would stay NaN,
    // so the first note must start from 0.
    subject.endured = nan;
    // The three passes ask for -3, -4 and -5. The first one runs the trial and stores skill, grant
    // and value in the target's endure state, and the next two are answered from there.
    for (int i = 0; i < 3; ++i) {
        double hp = -3.0 - i;
        bool flag = false;
        EXPECT_TRUE(logic::endure_and_note(subject, target, hp, 5.0, flag));
        EXPECT_EQ(hp, 1.0);
        EXPECT_TRUE(flag);
    }
    EXPECT_EQ(trials_, 1) << "decided once per act";
    EXPECT_EQ(target.endure_state.decision, 0x22000777);
    EXPECT_EQ(target.endure_state.grant, 3);
    EXPECT_EQ(target.endure_state.value, 0.75);
    // The value is noted once for the act: three endured changes leave 0.75, not 2.25.
    EXPECT_EQ(subject.endured, 0.75) << "NaN counted as 0";
}

TEST_F(Values, ARefusedTrialIsDecidedAsNothingForTheAct) {
    give(*b_, carrier_150);
    logic::target_t target(b_);
    double hp = -3.0;
    bool flag = false;
    // The empty trial offers nothing.
    EXPECT_FALSE(logic::endure(target, hp, 5.0, flag));
    EXPECT_EQ(hp, -3.0);
    EXPECT_FALSE(flag);
    // 0xFFFFFF marks a trial that was held and refused. It has to differ from 0, which means
    // undecided and would start another trial at the next lethal change.
    EXPECT_EQ(target.endure_state.decision, 0xFFFFFF);
    EXPECT_EQ(target.endure_state.grant, 0);
    EXPECT_TRUE(std::isnan(target.endure_state.value));
    // From here on the hook would accept. The second call still refuses and the counter stays at
    // 0, so the stored refusal is final for this target record.
    fill_trial(0x22000777, 3);
    EXPECT_FALSE(logic::endure(target, hp, 5.0, flag));
    EXPECT_EQ(trials_, 0) << "already decided";
}

TEST_F(Values, AChangeFromBelowOneOrToOneOrMoreIsNotEndured) {
    give(*b_, carrier_155);
    logic::target_t target(b_);
    struct case_t {
        double from;
        double to;
    };
    // The rule needs an old value of at least 1 and a new value below 1. The first pair starts too
    // low at 0.5, the second lands on exactly 1, which still counts as alive, and the third is an
    // ordinary loss.
    for (const case_t c : {case_t{0.5, -1.0}, case_t{5.0, 1.0}, case_t{5.0, 3.0}}) {
        double hp = c.to;
        bool flag = false;
        EXPECT_FALSE(logic::endure(target, hp, c.from, flag));
        EXPECT_EQ(hp, c.to) << c.from << " -> " << c.to;
        EXPECT_FALSE(flag);
    }
}

TEST_F(Values, AnHpChangeIsAddedToTheSubjectsRecord) {
    logic::target_t target(b_);
    act::subject_t subject(*b_);
    double value = 7.5;
    bool flag = false;
    // The arguments after the target are the new HP, the requested change, the endure flag and the
    // old HP. The subject's record does not exist before this call creates it.
    logic::record_hp_change(subject, target, value, -5.0, flag, 12.5);
    ASSERT_NE(subject.hp_change, nullptr);
    EXPECT_EQ(subject.hp_change->old_value, 12.5);
    EXPECT_EQ(subject.hp_change->new_value, 7.5);
    EXPECT_EQ(subject.hp_change->max_value, 20.0);
    EXPECT_EQ(subject.hp_change->requested_delta, -5.0);
    EXPECT_FALSE(subject.hp_change->bounded);
    EXPECT_FALSE(subject.died);
    // A lethal second change: the first old value is kept, the total grows.
    b_->raw_hp_value = 0.0;
    value = -2.0;
    logic::record_hp_change(subject, target, value, -9.5, flag, 7.5);
    // The old value 7.5 of the second call is ignored in favour of the first 12.5, and the
    // requested changes add up: -5 - 9.5 = -14.5. The new value is kept as -2 and is not raised to
    // 0.
    EXPECT_EQ(subject.hp_change->old_value, 12.5);
    EXPECT_EQ(subject.hp_change->new_value, -2.0);
    EXPECT_EQ(subject.hp_change->requested_delta, -14.5);
    EXPECT_EQ(subject.hp_change->footer_arg, 1) << "the unit is in a pinch";
    EXPECT_TRUE(subject.died);
}

TEST_F(Values, AnEnduredHpChangeSetsTheRecordsFlagAndNoDeath) {
    give(*b_, carrier_155);
    logic::target_t target(b_);
    act::subject_t subject(*b_);
    double value = -3.0;
    bool flag = false;
    // Kind 23 leads to the HP record. The value is passed by reference, so the endure rule can
    // turn -3 into 1 before the death test looks at it, which is why the subject does not count as
    // dead.
    logic::record_value_change(subject, target, 23, value, -8.0, flag, 5.0);
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(subject.hp_change->bounded);
    EXPECT_FALSE(subject.died);
}

TEST_F(Values, GaugeChangesFillTheirGroupOfTheVitalRecord) {
    rig_.game.ints.assign(15, 0);
    rig_.game.ints[14] = 60;
    logic::target_t target(a_);
    act::subject_t subject(*a_);
    double value = 30.0;
    bool flag = false;
    // The two MP changes run 40 to 30 and 30 to 25. The group keeps the first old value 40, takes
    // the latest new value 25 and sums the changes to -15.
    logic::record_value_change(subject, target, 24, value, -10.0, flag, 40.0);
    value = 25.0;
    logic::record_value_change(subject, target, 24, value, -5.0, flag, 30.0);
    value = 2.0;
    logic::record_value_change(subject, target, 26, value, 2.0, flag, 0.0);
    // Kind 7 is a maximum and not a gauge, so this call must leave every group as it was. Counted
    // as MP it would turn the total from -15 into -13.
    value = 2.0;
    logic::record_value_change(subject, target, 7, value, 2.0, flag, 0.0);
    ASSERT_NE(subject.vital, nullptr);
    // {first old, latest new, maximum, total} for MP, fullness, DP; DP has
    // no maximum without a player unit.
    const std::int32_t expected[12] = {40, 25, 60, -15, act::kUnsetValue, 0, 0, 0, 0, 2, 0, 2};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(subject.vital->values[i], expected[i]) << i;
    }
    EXPECT_EQ(subject.hp_change, nullptr);
}

TEST_F(Values, AFirstHpChangeWithoutAnOldValueLeavesItToTheNext) {
    std::shared_ptr<act::hp_ex> record;
    // The pointer starts out null, so the first call creates the record. Its old value is NaN and
    // counts as missing, which lets the second call fill in 6. The 3 of the third call comes too
    // late to replace it.
    act::add_hp_ex(record, nan, 5.0, 10.0, -1.0, true, 0);
    act::add_hp_ex(record, 6.0, 4.0, 10.0, -1.0, false, 2);
    act::add_hp_ex(record, 3.0, 2.0, 10.0, -2.0, false, 2);
    EXPECT_EQ(record->old_value, 6.0);
    EXPECT_EQ(record->new_value, 2.0);
    // The changes are summed from the first call on, including the one without an old value: -1 -
    // 1 - 2 = -4.
    EXPECT_EQ(record->requested_delta, -4.0);
    EXPECT_FALSE(record->bounded);
}

// ---- The linked unit and the follow-up list.

class Links : public Board {
protected:
    // Holder and held unit refer to one shared hug object, so a position written through the
    // holder's side is what the held unit's side sees as well.
    void hug(const std::shared_ptr<battle_kit::test_unit_t>& holder,
             const std::shared_ptr<battle_kit::test_unit_t>& held) {
        holder->hug = std::make_shared<unit::hug_t>();
        unit::take_part(holder->hug->holder_serial, holder->hug->holder, holder);
        unit::take_part(holder->hug->held_serial, holder->hug->held, held);
        held->hugged_by = holder->hug;
    }
    std::vector<std::string> moves_;
    logic::move_callback_t recorder() {
        return [this](unit::unit_t& moved, const tavrin::h_rect_t<std::int32_t>& old) {
            // The callback runs after the move: the unit's footprint is already the new one and
            // the old one comes as the argument. The mask shortens a serial such as 0x20000002 to
            // 2 in the log.
            moves_.push_back(std::to_string(moved.serial & 0xFF) + " from " +
                             std::to_string(old.x0) + "," + std::to_string(old.y0) + " to " +
                             std::to_string(moved.footprint.x0) + "," +
                             std::to_string(moved.footprint.y0));
        };
    }
};

TEST_F(Links, TheHeldUnitFollowsItsHolderAndTheLinkTakesTheOrigin) {
    auto holder = unit_at(0x20000001, side_of(0, 1), 5, 3);
    auto held = unit_at(0x20000002, side_of(0x01, 0), 2, 2);
    hug(holder, held);
    // The holder already stands on its new cell when this is called. The function moves the
    // partner after it and does not move the holder.
    logic::relocate_linked_unit(*holder, recorder());
    EXPECT_EQ(moves_, (std::vector<std::string>{"2 from 2,2 to 5,3"}));
    EXPECT_EQ(held->footprint, (tavrin::h_rect_t<std::int32_t>{5, 3, 6, 4}));
    EXPECT_EQ(holder->hug->pos_x, 5);
    EXPECT_EQ(holder->hug->pos_y, 3);
}

TEST_F(Links, ALinkedUnitAlreadyAtTheNearestCellIsNotMoved) {
    auto holder = unit_at(0x20000001, side_of(0, 1), 5, 3);
    auto held = unit_at(0x20000002, side_of(0x01, 0), 5, 3);
    hug(holder, held);
    // The nearest cell is the one the held unit stands on, so the callback must not run. Otherwise
    // an act would list a move that never took place.
    logic::relocate_linked_unit(*holder, recorder());
    EXPECT_TRUE(moves_.empty());
    // No hug, or a hug whose held unit is gone: nothing.
    auto lone = unit_at(0x20000003, side_of(0, 1), 1, 1);
    // This unit has no hug object, so the call has to return without touching one.
    logic::relocate_linked_unit(*lone, recorder());
    EXPECT_TRUE(moves_.empty());
}

TEST_F(Links, ALargeHolderPutsItsUnitOnTheFirstNearestFootprintCell) {
    // The row is replaced before the units are made, so the holder comes from a row of size 2.
    records_[1] = battle_kit::unit_row({.id = 500, .size = 2});
    auto holder = unit_at(0x20000001, side_of(0, 1), 4, 2, 1);
    holder->size = 2;
    holder->footprint = {4, 2, 6, 4};
    auto held = unit_at(0x20000002, side_of(0x01, 0), 7, 1);
    hug(holder, held);
    logic::relocate_linked_unit(*holder, recorder());
    // Centre (7, 1): distances 9+1, 4+1, 9+4, 4+4 -> (5, 2).
    EXPECT_EQ(moves_, (std::vector<std::string>{"2 from 7,1 to 5,2"}));
    moves_.clear();
    // Equal distances keep the first cell in row order: centre (4.5, 1)
    // is as near to (4, 2) as to (5, 2).
    held->footprint = {4, 0, 6, 2};
    // The held unit is now two cells wide as well, so its centre lies halfway between the holder's
    // two columns and the first two cells tie.
    held->size = 2;
    logic::relocate_linked_unit(*holder, recorder());
    EXPECT_EQ(moves_, (std::vector<std::string>{"2 from 4,0 to 4,2"}));
}

TEST_F(Links, TheActsCallbackMovesItsSnapshotsAndListsTheUnit) {
    auto holder = unit_at(0x20000001, side_of(0, 1), 5, 3);
    auto held = unit_at(0x20000002, side_of(0x01, 0), 2, 2);
    auto other = unit_at(0x20000003, side_of(0, 1), 1, 1);
    hug(holder, held);
    start_act(holder, effect_row(3));
    // The held unit is entered as a subject first, because the callback looks for a subject of the
    // moved unit before it turns to the user's move map.
    act_->subjects.emplace_back(*held);
    const info::skillinf_t row = effect_row(3);
    auto action = logic::make_action(*act_, *user_target_, identified_, *use_, row, nullptr);
    action->relocate_linked_unit_in_act(*holder);
    EXPECT_EQ(act_->subjects[0].to_cell, (act::cell_rect{5, 3, 6, 4}));
    EXPECT_TRUE(act_->user.carried_units.empty()) << "a subject took the move";
    ASSERT_EQ(globals().per_battle.moved_units.size(), 1u);
    // The list keeps weak references, so the entry has to be locked before it can be compared with
    // the unit.
    EXPECT_EQ(globals().per_battle.moved_units[0].lock(), held);

    // Not a subject: the user's move map notes {first old, latest}.
    act_->subjects.clear();
    const logic::move_callback_t callback = logic::make_act_recording_callback(*act_, act_->user);
    // The old footprint is copied before the unit changes. A reference would follow the unit and
    // report the new cell as the old one.
    const tavrin::h_rect_t<std::int32_t> first_old = other->footprint;
    other->footprint = {2, 1, 3, 2};
    callback(*other, first_old);
    const tavrin::h_rect_t<std::int32_t> second_old = other->footprint;
    other->footprint = {3, 1, 4, 2};
    callback(*other, second_old);
    const auto& entry = act_->user.carried_units.at(0x20000003);
    // Two moves of one unit share a single map entry: the first old cell (1, 1) stays and the
    // latest cell (3, 1) replaces (2, 1).
    EXPECT_EQ(entry.first, (act::cell_rect{1, 1, 2, 2}));
    EXPECT_EQ(entry.second, (act::cell_rect{3, 1, 4, 2}));
    // The list grows with each callback and does not merge repeats: one entry for the held unit
    // and two for the other one.
    EXPECT_EQ(globals().per_battle.moved_units.size(), 3u);
}

TEST_F(Links, TheSubjectOfAUnitIsFoundOrAppended) {
    auto user = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
    auto target = unit_at(0x20000002, side_of(0, 1), 3, 2);
    start_act(user, effect_row(3));
    const info::skillinf_t row = effect_row(3);
    auto action = logic::make_action(*act_, *user_target_, identified_, *use_, row, nullptr);
    // The act has no subject for this unit yet, so the lookup appends one that carries the unit's
    // serial as its id.
    act::subject_t& subject = action->subject_for(*target);
    EXPECT_EQ(subject.id, 0x20000002);
    EXPECT_EQ(act_->subjects.size(), 1u);
    // Comparing addresses shows that the second lookup returns the stored entry. A second subject
    // with the same id would split the recorded changes of one unit.
    EXPECT_EQ(&action->subject_for(*target), &act_->subjects[0]);
    EXPECT_EQ(act_->subjects.size(), 1u);
}

// ---- The damage steps.

class Damage : public Board {
protected:
    static constexpr std::int32_t resist = 0x7005;
    static constexpr std::int32_t boosts = 0x7004;
    static constexpr std::int32_t modifiers = 0x7096;
    static constexpr std::int32_t defender_rows = 0x7075;

    static info::passiveinf_t reals(std::int32_t carrier, std::int32_t kind, std::int32_t value,
                                    std::int32_t value2, float r0, float r1, float r2) {
        info::passiveinf_t row = unit_data::passive(carrier, kind, value, r0, r1, value2);
        // The row helper takes two reals, so the third is written at byte 40 afterwards. The three
        // reals stand for the classes 0, 1 and 2 in the element rows, while the modifier rows use
        // the first as a flat amount and the second as a share.
        row.set_f32_at(40, r2);
        return row;
    }
    void SetUp() override {
        Board::SetUp();
        // Row order matters, because the modifier steps let a later row win over an earlier one.
        // The unused reals are there to expose a wrong pick: reading element 1's 0.7 for element 0
        // would give 170 in place of 125.
        write_passives(
            {reals(resist, 5, 0, -1, 0.9f, 0.5f, 0.1f), reals(boosts, 4, 0, 0, 0.0f, 0.25f, 0.0f),
             reals(boosts, 4, 1, 0, 0.0f, 0.7f, 0.0f), reals(modifiers, 96, 0, 0, 1.0f, 0.5f, 0.0f),
             reals(modifiers, 96, 0, 0, 2.0f, 0.25f, 0.0f),
             reals(modifiers, 97, 1, 0, 3.0f, 1.0f, 0.0f),
             reals(defender_rows, 75, 0, 0, 4.0f, 0.5f, 0.0f),
             reals(defender_rows, 75, 0, 0, 6.0f, -0.5f, 0.0f)});
        attacker_ = unit_at(0x20000001, side_of(0x01, 0), 2, 2);
        defender_ = unit_at(0x20000002, side_of(0, 1), 3, 2);
    }
    std::shared_ptr<battle_kit::test_unit_t> attacker_;
    std::shared_ptr<battle_kit::test_unit_t> defender_;
};

TEST_F(Damage, OneResistingRowOfTheClassLeavesAQuarter) {
    give(*defender_, resist);
    logic::target_t defender(defender_);
    // The expected 25 holds for class 1 alone, as the class selects the real 0.5 from 0.9, 0.5 and
    // 0.1, so the test stops here if the class differs.
    ASSERT_EQ(defender.hostile_class, 1);
    const logic::passive_view_t view{nullptr, attacker_.get()};
    // N = 0.5 (class 1's real), S = 0.5: N = 0.5 + (1 - 0.5) x 0.5 = 0.75;
    // A = 0; damage x (0 - 0.75 + 1) = x 0.25.
    double damage = 100.0;
    logic::element_step(damage, 0, nullptr, nullptr, view, defender);
    EXPECT_EQ(damage, 25.0);
    // Another element: no row counts.
    damage = 100.0;
    logic::element_step(damage, 2, nullptr, nullptr, view, defender);
    EXPECT_EQ(damage, 100.0);
}

TEST_F(Damage, TheAttackersBoostsCountWithoutABaseRowOrSource) {
    give(*attacker_, boosts);
    logic::target_t defender(defender_);
    const logic::passive_view_t view{nullptr, attacker_.get()};
    // A = 0.25 (the element-0 row's class-1 real), N = 0.
    double damage = 100.0;
    logic::element_step(damage, 0, nullptr, nullptr, view, defender);
    EXPECT_EQ(damage, 125.0);
    const info::skillinf_t base = effect_row(1);
    damage = 100.0;
    // The view and the element are the same as before. Once a base row is given, or a source
    // record as in the last call, the attacker's boost no longer counts and 125 falls back to 100.
    logic::element_step(damage, 0, &base, nullptr, view, defender);
    EXPECT_EQ(damage, 100.0);
    damage = 100.0;
    logic::element_step(damage, 0, nullptr, &records_[0], view, defender);
    EXPECT_EQ(damage, 100.0);
}

TEST_F(Damage, TheLastApplyingAttackerRowGivesTheReals) {
    give(*attacker_, modifiers);
    const logic::passive_view_t view{nullptr, attacker_.get()};
    const info::skillinf_t row = effect_row(2);
    // Two kind-96 rows: the second's (2, 0.25): 100 x 1.25 + 2.
    double damage = 100.0;
    // The rows replace each other and are not added up. Both together would give 100 x 1.75 + 3 =
    // 178.
    logic::attacker_modifier(view, row, damage, 96);
    EXPECT_EQ(damage, 127.0);
    // The kind-97 row has value 1: it applies only with bits 2 and 3 of
    // flags B.
    damage = 100.0;
    logic::attacker_modifier(view, row, damage, 97);
    EXPECT_EQ(damage, 100.0);
    const info::skillinf_t flagged = effect_row(2, 0, 0, 0x0C);
    damage = 100.0;
    // With 0x0C both required bits are set, so the row applies: 100 x (1 + 1) + 3 = 203.
    logic::attacker_modifier(view, flagged, damage, 97);
    EXPECT_EQ(damage, 203.0);
    // A view without the kind leaves the damage alone.
    const logic::passive_view_t empty{nullptr, defender_.get()};
    damage = 100.0;
    logic::attacker_modifier(empty, row, damage, 96);
    EXPECT_EQ(damage, 100.0);
}

TEST_F(Damage, TheDefendersLastRowGivesTheReals) {
    give(*defender_, defender_rows);
    logic::target_t defender(defender_);
    double damage = 100.0;
    // The last kind-75 row: (6, -0.5): 100 x 0.5 + 6.
    logic::defender_modifier(defender, damage, 75);
    // Taking the first row instead would give 100 x 1.5 + 4 = 154. The share is applied before the
    // flat amount is added.
    EXPECT_EQ(damage, 56.0);
    damage = 100.0;
    // The defender has no row of kind 88, and a missing kind must leave the damage as it is.
    logic::defender_modifier(defender, damage, 88);
    EXPECT_EQ(damage, 100.0);
}

TEST_F(Damage, AnItemTablesViewAnswersForTheTableAlone) {
    give(*attacker_, modifiers);
    tavrin::data::passive_table_t table;
    // The carrier's two kind-4 rows go into the table with a count of 2, as if the item were held
    // twice.
    tavrin::data::add_passives_by_id(boosts, table, 2);
    const logic::passive_view_t view{&table, attacker_.get()};
    EXPECT_TRUE(view.has(4));
    EXPECT_FALSE(view.has(96)) << "the unit's rows do not count";
    const auto rows = view.collect(4);
    // Copies show up in the count and not as repeated entries, so the result has two rows, not
    // four.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [row, count] : rows) {
        EXPECT_EQ(count, 2u);
    }
    // The predicate is tried on the rows of kind 4, whose first parameters are 0 and 1. One match
    // is enough, and 9 matches none.
    EXPECT_TRUE(
        view.has_if(4, [](const info::passiveinf_t& row) { return row.parameter(0) == 1; }));
    EXPECT_FALSE(
        view.has_if(4, [](const info::passiveinf_t& row) { return row.parameter(0) == 9; }));
    // Without a table the same view type reads the unit's own rows, so both answers turn round.
    const logic::passive_view_t unit_view{nullptr, attacker_.get()};
    EXPECT_TRUE(unit_view.has(96));
    EXPECT_FALSE(unit_view.has(4));
}

}  // namespace battle_action_protocol_values
