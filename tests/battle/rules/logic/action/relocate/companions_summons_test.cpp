// The summon of kind 12 on the 7 x 7 kit room: the refusal under the
// game-mode flag, the dismissal and the join, and a companion that cannot
// come leaving the present ones in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/party/valets.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/drops.h"
#include "relocate_board.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

class Summons : public relocate_board::Board {
protected:
    void TearDown() override { tavrin::data::reset_dungeon_mode(); }

    void prepare(const std::shared_ptr<unit::unit_t>& user, std::int32_t kind, std::int32_t id) {
        row_.set_i32_at(0, 0x22000100);
        row_.set_i32_at(28, kind);
        act_ = act_of(*user);
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ = std::make_unique<logic::use_context_t>(row_, id, std::weak_ptr<unit::object_t>{},
                                                      false);
    }
    // Runs a kind-12 summon of companion `id` by `user`; its answer.
    bool summon(const std::shared_ptr<unit::unit_t>& user, std::int32_t id) {
        prepare(user, 12, id);
        logic::summon_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
        return action.global_before_compute(targets_);
    }
    // Runs a kind-75 summon whose row names companion `id` (offset 32).
    bool s_summon(const std::shared_ptr<unit::unit_t>& user, std::int32_t id) {
        prepare(user, 75, 0);
        row_.set_i32_at(32, id);
        logic::s_summon_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
        return action.global_before_compute(targets_);
    }
    template <std::int32_t N>
    std::size_t lines() const {
        std::size_t n = 0;
        for (const auto& s : act_->suborders) {
            n += dynamic_cast<const act::show_log_t<N>*>(s.get()) != nullptr ? 1 : 0;
        }
        return n;
    }

    tavrin::info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
};

TEST_F(Summons, TheGameModeFlagRefusesWithALineAndKeepsTheCompanions) {
    auto p = player(4, 4);
    auto v = valet(5, 5);
    battle_.rig.game.mode_values.flag = true;
    EXPECT_FALSE(summon(p, relocate_board::second_valet_id));
    EXPECT_EQ(lines<5>(), 1u);
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_TRUE(targets_.empty());
}

// The flag is the battle's game data's: the process's own mode values do not
// refuse.
TEST_F(Summons, TheGameModeFlagIsReadFromTheBattlesGameData) {
    auto p = player(4, 4);
    tavrin::data::set_dungeon_mode(0, 0, 0, true);
    EXPECT_TRUE(summon(p, relocate_board::second_valet_id));
    EXPECT_EQ(lines<5>(), 0u);
}

TEST_F(Summons, ACompanionThatCannotComeLeavesThePresentOnesInPlace) {
    auto p = player(4, 4);
    auto v = valet(5, 5);
    // No unit record: the join cannot succeed, so nothing is dismissed.
    EXPECT_FALSE(summon(p, 999));
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_EQ(lines<3>(), 0u);
}

TEST_F(Summons, ThePresentCompanionsLeaveAndTheCalledOneJoinsNearTheUser) {
    auto p = player(4, 4);
    auto v = valet(5, 5);
    ASSERT_TRUE(summon(p, relocate_board::second_valet_id));
    EXPECT_EQ(system().units.count(v->serial), 0u);
    ASSERT_EQ(targets_.size(), 1u);
    const unit::unit_t* made = targets_.front()->unit;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->member_id, relocate_board::second_valet_id);
    EXPECT_EQ(act_->act_rect, made->footprint);
    // The departure line and the arrival line.
    EXPECT_EQ(lines<3>(), 2u);
}

TEST_F(Summons, ASummonedCompanionPresentIsOnlySentAway) {
    auto p = player(4, 4);
    auto v = valet(5, 5, 4, relocate_board::summoned_valet_id, relocate_board::summoned_valet_id);
    EXPECT_TRUE(s_summon(p, relocate_board::second_valet_id));
    EXPECT_EQ(system().units.count(v->serial), 0u);
    // No join: the only line is the departure.
    EXPECT_TRUE(targets_.empty());
    EXPECT_EQ(lines<3>(), 1u);
}

TEST_F(Summons, ASummonedCompanionAtZeroHpTakesNoDismissPath) {
    // Offset 32 is 0: no companion is named, so the step ends (false)
    // after the dismiss path was passed over; the companion stays.
    auto p = player(4, 4);
    auto v = valet(5, 5, 4, relocate_board::summoned_valet_id, relocate_board::summoned_valet_id);
    v->raw_hp_value = 0.0;
    EXPECT_FALSE(s_summon(p, 0));
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_EQ(lines<3>(), 0u);
}

TEST_F(Summons, TheNamedCompanionTakesThePlaceOfThePresentOneQuietly) {
    auto p = player(4, 4);
    auto v = valet(5, 5);
    ASSERT_TRUE(s_summon(p, relocate_board::second_valet_id));
    EXPECT_EQ(system().units.count(v->serial), 0u);
    ASSERT_EQ(targets_.size(), 1u);
    EXPECT_EQ(targets_.front()->unit->member_id, relocate_board::second_valet_id);
    // Quiet dismissal: only the arrival line.
    EXPECT_EQ(lines<3>(), 1u);
}

TEST_F(Summons, AnUnavailableCompanionKeepsThePresentOnes) {
    auto p = player(4, 4);
    auto v = valet(5, 5);
    EXPECT_FALSE(s_summon(p, 999));
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_EQ(lines<3>(), 0u);
}

TEST_F(Summons, ARandomSummonWithoutCompanionRecordsCallsNobodyAndDrawsNothing) {
    auto p = player(4, 4);
    prepare(p, 71, 0);
    row_.set_i32_at(32, 3);
    const std::uint32_t before = battle_.rig.game.dungeon_record.generator(17);
    logic::r_summon_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
    EXPECT_FALSE(action.global_before_compute(targets_));
    EXPECT_TRUE(targets_.empty());
    EXPECT_EQ(battle_.rig.game.dungeon_record.generator(17), before);
    EXPECT_FALSE(battle_.rig.game.dungeon_record.flag_d);
}

TEST_F(Summons, AFormationWithoutAPlayerPlansNothingAndMovesNoTarget) {
    auto v = valet(5, 5, 6);
    prepare(v, 55, 0);
    logic::repos_valet_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
    EXPECT_FALSE(action.global_before_compute(targets_));
    act::subject_t subject(*v);
    logic::target_t target(v);
    EXPECT_TRUE(action.compute(subject, target));
    EXPECT_EQ(v->footprint, (tavrin::h_rect_t<std::int32_t>{5, 5, 6, 6}));
    EXPECT_EQ(subject.hit(), 0);
}

TEST_F(Summons, AFormationAppliesThePlannedPlaceAndStampsTheCompanions) {
    auto p = player(4, 4, 2);
    auto v = valet(1, 1, 6);
    prepare(p, 55, 0);
    logic::repos_valet_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
    action.places[static_cast<std::int32_t>(v->serial)] = {2, 5, 4};
    act::subject_t subject(*v);
    logic::target_t target(v);
    EXPECT_TRUE(action.compute(subject, target));
    EXPECT_EQ(v->footprint, (tavrin::h_rect_t<std::int32_t>{5, 4, 6, 5}));
    EXPECT_EQ(v->dir, 2);
    EXPECT_EQ(subject.after_cell, v->footprint);
    EXPECT_EQ(subject.after_direction, 2);
    EXPECT_EQ(subject.hit(), 2);
    system().state().turn_pc = 7;
    action.global_after_compute(targets_, 0);
    ASSERT_NE(logic::log_of(*v), nullptr);
    EXPECT_EQ(logic::log_of(*v)->placed_turn, 7);
    EXPECT_TRUE(battle_.rig.game.dungeon_record.flag_c);
}

// The random summon of kind 71 on companion records of the process: the
// family of 310 to 312 (byte 74 bit 3) and the plain companions 300 and
// 301; 302 has the summoned flag, so its record's unavailable byte is set.
class RandomSummons : public Summons {
protected:
    void SetUp() override {
        tavrin::data::saved_state().dvalet.reset();
        battle_.units(
            {{.id = relocate_board::player_id, .bases = {50, 5, 5, 5}},
             {.id = relocate_board::valet_id, .bases = {30, 1, 1, 1}},
             {.id = relocate_board::second_valet_id, .bases = {30, 1, 1, 1}},
             {.id = relocate_board::summoned_valet_id, .bases = {30, 1, 1, 1}, .flags_73 = 0x04},
             {.id = 310, .bases = {30, 1, 1, 1}, .flags_74 = 0x08},
             {.id = 311, .bases = {30, 1, 1, 1}, .flags_74 = 0x08},
             {.id = 312, .bases = {30, 1, 1, 1}, .flags_74 = 0x08}});
    }
    void TearDown() override {
        tavrin::data::saved_state().dvalet.reset();
        Summons::TearDown();
    }
    static void records(const std::vector<std::int32_t>& ids) {
        for (const std::int32_t id : ids) {
            tavrin::data::valets_for_change()[id] = tavrin::data::make_valet_record(id);
        }
    }
    // Runs a kind-71 summon of up to `wanted` companions by `user`.
    bool r_summon(const std::shared_ptr<unit::unit_t>& user, std::int32_t wanted) {
        prepare(user, 71, 0);
        row_.set_i32_at(32, wanted);
        logic::r_summon_t action(*act_, *user_target_, identified_, *use_, row_, nullptr);
        return action.global_before_compute(targets_);
    }
    std::vector<std::int32_t> joined() const {
        std::vector<std::int32_t> ids;
        for (const auto& t : targets_) {
            ids.push_back(t->unit != nullptr ? t->unit->member_id : 0);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::uint32_t stream() { return battle_.rig.game.dungeon_record.generator(17); }
};

// One step of the companion stream (x ^= x << 13, x ^= x >> 17, x ^= x << 5).
std::uint32_t one_step(std::uint32_t x) {
    tavrin::Xorshift::xorshift_t<32> g(x);
    g.next();
    return g.state();
}

struct random_summon_case_t {
    const char* name;
    std::vector<std::int32_t> records;
    std::int32_t wanted;
    bool answer;
    // The companions outside the family that join, ascending, and how many
    // of the family 310 to 312 join.
    std::vector<std::int32_t> plain;
    std::size_t family;
    // Whether the stored stream steps (once).
    bool stepped;
};

std::ostream& operator<<(std::ostream& out, const random_summon_case_t& c) {
    return out << c.name;
}

class RandomSummonCases : public RandomSummons,
                          public testing::WithParamInterface<random_summon_case_t> {};

TEST_P(RandomSummonCases, TheCandidatesJoinUpToTheRowsNumberOneFamilyMemberAtMost) {
    const random_summon_case_t& c = GetParam();
    records(c.records);
    auto p = player(4, 4);
    const std::uint32_t before = stream();
    EXPECT_EQ(r_summon(p, c.wanted), c.answer);
    std::vector<std::int32_t> plain;
    std::size_t family = 0;
    for (const std::int32_t id : joined()) {
        if (id >= 310 && id <= 312) {
            ++family;
        } else {
            plain.push_back(id);
        }
    }
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(family, c.family);
    // However many draws the copy made, the stored stream steps once.
    EXPECT_EQ(stream(), c.stepped ? one_step(before) : before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomSummonCases,
    testing::Values(
        // N above the candidates: every candidate is tried once.
        random_summon_case_t{
            "more_wanted_than_candidates", {300, 301}, 5, true, {300, 301}, 0, true},
        // The family gives one member, drawn before the shuffle; 300 stays
        // a candidate beside it.
        random_summon_case_t{"one_per_family", {300, 310, 311, 312}, 5, true, {300}, 1, true},
        // A lone member first brings its family's 310 (the records are
        // brought up to date): one of the two joins.
        random_summon_case_t{"family_of_one", {311}, 1, true, {}, 1, true},
        // 302's record is unavailable (its unit has the summoned flag).
        random_summon_case_t{"unavailable_only", {302}, 3, false, {}, 0, false},
        // N of 0 calls nobody; the draws were made all the same.
        random_summon_case_t{"none_wanted", {300}, 0, false, {}, 0, true}),
    [](const testing::TestParamInfo<random_summon_case_t>& info) { return info.param.name; });

TEST_F(RandomSummons, PresentCompanionsStayAndAreNotCalledAgain) {
    records({300, 301});
    auto p = player(4, 4);
    auto v = valet(5, 5);
    ASSERT_TRUE(r_summon(p, 3));
    EXPECT_EQ(joined(), (std::vector<std::int32_t>{301}));
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_TRUE(battle_.rig.game.dungeon_record.flag_d);
}

}  // namespace
