// The refresh row (kind 5): the targeted form on a hit target, the field
// form over the battle's units and sides with the target records it
// appends, and the planner's usefulness test.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/conditions/refresh.h"
#include "condition_board.h"

namespace condition_board {
namespace refresh_test {

constexpr std::int32_t poison = 0x24000001;
constexpr std::int32_t slow = 0x24000003;
constexpr std::int32_t blessing = 0x24000004;
constexpr std::int32_t every = static_cast<std::int32_t>(0x80000000u);

class Refresh : public Board {
protected:
    Refresh() {
        // Poison and slow are removable; the blessing is not.
        Tables(
            {Condition({.id = poison, .lo = 3, .hi = 3}), Condition({.id = slow, .lo = 3, .hi = 3}),
             Condition({.id = blessing, .lo = 3, .hi = 3})},
            {}, {poison, slow});
        user_unit_ = Unit(0, 1, 100, 2, 2);
        Start(user_unit_);
    }
    void Hold(bu::unit_t& unit, std::initializer_list<std::int32_t> ids) {
        for (const std::int32_t id : ids) {
            logic::grant_condition(nullptr, unit, Record(id), 0, logic::unset_turns, 0);
        }
    }
    logic::refresh_t& Row(std::int32_t id, std::int32_t own_side, std::int32_t other_side) {
        return Make<logic::refresh_t>(
            effect({.kind = 5, .word_32 = id, .word_36 = own_side, .word_40 = other_side}));
    }

    std::shared_ptr<conditions_testing::record_hp_unit_t> user_unit_;
};

TEST_F(Refresh, TheTargetedFormRemovesEveryRemovableConditionWithOneReport) {
    auto target = Unit(0x04, 0, 100, 3, 2);
    Hold(*target, {poison, slow, blessing});
    logic::refresh_t& row = Row(every, 0, 0);
    logic::target_t& record = Target(target);
    // A miss (hit level 1) removes nothing.
    EXPECT_FALSE(row.compute(Subject(*target, 1), record));
    EXPECT_EQ(logic::group_list_of(*target), (logic::group_list_t{poison, slow, blessing}));
    EXPECT_TRUE(row.compute(Subject(*target), record));
    EXPECT_EQ(logic::group_list_of(*target), logic::group_list_t{blessing});
    EXPECT_EQ(record.conditions_changed, 1);
    // The targeted form has no field step.
    row.global_after_compute(targets_, 2);
    EXPECT_TRUE(targets_.empty());
    // One id: only that group goes, removable or not.
    Hold(*target, {poison});
    EXPECT_TRUE(Row(blessing, 0, 0).compute(Subject(*target), Target(target)));
    EXPECT_EQ(logic::group_list_of(*target), logic::group_list_t{poison});
}

TEST_F(Refresh, TheFieldFormWithBothWordsReachesEveryHolderTheUserIncluded) {
    auto same = Unit(0, 1, 100, 3, 2);
    auto other = Unit(0x04, 0, 100, 4, 2);
    auto clean = Unit(0x04, 0, 100, 5, 2);
    auto fallen = Unit(0x04, 0, 100, 6, 2);
    Hold(*user_unit_, {poison});
    Hold(*same, {slow});
    Hold(*other, {poison, blessing});
    Hold(*clean, {blessing});
    Hold(*fallen, {poison});
    fallen->raw_hp_value = 0.0;
    // `other` is already a target; its record is reused and keeps its address.
    targets_.push_back(std::make_unique<logic::target_t>(other));
    const logic::target_t* kept = targets_.front().get();
    logic::refresh_t& row = Row(every, 1, 1);
    EXPECT_FALSE(row.compute(Subject(*other), *targets_.front()));
    row.global_after_compute(targets_, 2);
    EXPECT_EQ(targets_.front().get(), kept);
    EXPECT_TRUE(logic::group_list_of(*user_unit_).empty());
    EXPECT_TRUE(logic::group_list_of(*same).empty());
    EXPECT_EQ(logic::group_list_of(*other), logic::group_list_t{blessing});
    EXPECT_EQ(logic::group_list_of(*clean), logic::group_list_t{blessing});
    EXPECT_EQ(logic::group_list_of(*fallen), logic::group_list_t{poison});
    // Appended in serial order: the user (the earliest serial), then `same`;
    // the clean and fallen units are not added.
    ASSERT_EQ(targets_.size(), 3u);
    EXPECT_EQ(targets_[1]->unit, user_unit_.get());
    EXPECT_EQ(targets_[2]->unit, same.get());
    // The field form flushes: every reached record's display is refreshed.
    for (const auto& t : targets_) {
        EXPECT_EQ(t->conditions_changed, 0);
    }
}

TEST_F(Refresh, TheOtherSideWordAloneSparesTheUsersSide) {
    auto same = Unit(0, 1, 100, 3, 2);
    auto other = Unit(0x04, 0, 100, 4, 2);
    Hold(*user_unit_, {poison});
    Hold(*same, {poison});
    Hold(*other, {poison});
    Row(poison, 0, 1).global_after_compute(targets_, 2);
    EXPECT_EQ(logic::group_list_of(*user_unit_), logic::group_list_t{poison});
    EXPECT_EQ(logic::group_list_of(*same), logic::group_list_t{poison});
    EXPECT_TRUE(logic::group_list_of(*other).empty());
    ASSERT_EQ(targets_.size(), 1u);
    EXPECT_EQ(targets_[0]->unit, other.get());
}

TEST_F(Refresh, ThePlannerWantsATargetedRowOnAHolder) {
    auto holder = Unit(0x04, 0, 100, 3, 2);
    auto clean = Unit(0x04, 0, 100, 4, 2);
    Hold(*holder, {slow});
    Hold(*clean, {blessing});
    const info::skillinf_t targeted =
        effect({.kind = 5, .word_32 = every, .word_36 = 0, .word_40 = 0});
    const info::skillinf_t field =
        effect({.kind = 5, .word_32 = every, .word_36 = 1, .word_40 = 0});
    EXPECT_EQ(logic::refresh_usefulness(*user_unit_, *holder, targeted, 0), 0);
    EXPECT_EQ(logic::refresh_usefulness(*user_unit_, *clean, targeted, 0), 2);
    EXPECT_EQ(logic::refresh_usefulness(*user_unit_, *holder, field, 0), 2);
    EXPECT_TRUE(logic::holds_refreshable(*holder, targeted));
    EXPECT_FALSE(logic::holds_refreshable(*clean, targeted));
}

}  // namespace refresh_test
}  // namespace condition_board
