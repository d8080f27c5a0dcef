// The skill-use rules of the decision code: substitution rows, limited
// skills, the follow-up of chained skills, the resistance test, spared
// targets, the exclusion rows and the removal of units from a preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "battle/rules/logic/ai/rules/ai_skill_rules.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/random_helpers.h"
#include "rules_board.h"

namespace battle_ai_rules {

using namespace rules_board;

// Tests here give a unit passive rows or write skill rows, run one rule on a candidate list, a
// preview or a skill_rule_context_t, and compare what is left. The skill table has to be written
// before a context is built, since the context is made from the dereferenced result of
// find_skillinf. Rules that remove work in place, so tests that run several start from a fresh
// list or preview. This lowest 32-bit value marks an id field that names nothing.
constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t skill_a = 0x22000201;
constexpr std::int32_t skill_b = 0x22000202;
constexpr std::int32_t skill_c = 0x22000203;
constexpr std::int32_t chained = 0x22000204;
constexpr std::int32_t condition_skill = 0x22000205;
constexpr std::int32_t attack_skill = 0x22000206;

class Rules : public Board {
protected:
    // Candidates of the ids with the given flags (1 when not given).
    std::vector<logic::skill_candidate_t> candidates(const std::vector<std::int32_t>& ids,
                                                     const std::vector<std::uint8_t>& flags = {}) {
        std::vector<logic::skill_candidate_t> out;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The fixture owns each entry in its own allocation, so the entry does not move when
            // entries_ grows and lives as long as the candidates made from it.
            entries_.push_back(std::make_unique<unit::learn_entry_t>(ids[i], 0, 0, 10.0f));
            out.push_back(
                {entries_.back()->ref(), 0, i < flags.size() ? flags[i] : std::uint8_t{1}});
        }
        return out;
    }
    // Reads the whole vector, since these rules shrink the list itself and return no new end. It
    // does not test for a null entry, so a list handed in must have none.
    static std::vector<std::int32_t> ids(const std::vector<logic::skill_candidate_t>& list) {
        std::vector<std::int32_t> out;
        for (const auto& c : list) {
            out.push_back(c.entry.skill_id());
        }
        return out;
    }
    // A kind-123 row swaps old_id for new_id when its mode holds. What `first` means depends on
    // the mode: mode 1 compares its low byte with the floor kind, modes 2 and 3 take it as a
    // record id. The 77 and 55.0 are carried into the new entry, where a later test looks for
    // them.
    static battle_kit::passive_row_t substitution(float mode, std::int32_t old_id,
                                                  std::int32_t new_id, std::int32_t first = 0) {
        return {.kind = 123,
                .value = first,
                .p1 = old_id,
                .p2 = new_id,
                .p3 = 77,
                .r1 = 55.0f,
                .r2 = mode};
    }

    std::vector<std::unique_ptr<unit::learn_entry_t>> entries_;
};

TEST_F(Rules, TheSubstitutionModeIsTheSecondFloatPlusATenthTruncated) {
    // 0.95 + 0.1 truncates to mode 1 (floor kind byte, 0 here, against the
    // first value's low byte 5: no match); 0.85 + 0.1 to mode 0 (applies).
    struct case_t {
        float mode;
        bool applies;
    };
    // A mode that holds moves the list from two entries to one and puts one into `added`;
    // otherwise both stay as they were. NaN, infinity and 3.0e9, which is above the largest 32-bit
    // integer, must not end up as mode 0, which always applies.
    for (const case_t c : {case_t{0.95f, false},
                           {0.85f, true},
                           {std::numeric_limits<float>::quiet_NaN(), false},
                           {std::numeric_limits<float>::infinity(), false},
                           {3.0e9f, false}}) {
        auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
        rows_.give(*npc, {substitution(c.mode, skill_a, skill_b, 5)});
        auto list = candidates({skill_a, skill_c});
        logic::added_skills_t added;
        logic::substitute_skills(*npc, list, added);
        EXPECT_EQ(added.size(), c.applies ? 1u : 0u) << c.mode;
        EXPECT_EQ(list.size(), c.applies ? 1u : 2u) << c.mode;
        // Drops this pass's unit so that the next one can enter with the same serial on the same
        // cell.
        system_->units.clear();
    }
}

TEST_F(Rules, ModeOneComparesTheFloorKindAndModesTwoAndThreeLookForALiveUnit) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto other = plain_at(0x20000002, side_of(0, 1), 3, 1, 118);
    // The old id 0 matches no candidate, so these rows only add. 0x300 has the low byte 0 and
    // equals the floor kind 0, which the whole value would not.
    rows_.give(*npc, {substitution(1.0f, 0, skill_a, 0x300), substitution(2.0f, 0, skill_b, 118),
                      substitution(3.0f, 0, skill_c, 118)});
    auto list = candidates({});
    logic::added_skills_t added;
    logic::substitute_skills(*npc, list, added);
    // Floor kind 0 = low byte of 0x300; 118 lives: mode 2 applies, 3 not.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].entry.ref().skill_id(), skill_a);
    EXPECT_EQ(added[1].entry.ref().skill_id(), skill_b);

    // Half a hit point is above zero but no longer counts as alive. Record 118 is then gone for
    // the rule, so mode 2 stops applying and mode 3 starts; the mode 1 row is unaffected and stays
    // first.
    other->raw_hp_value = 0.5;
    // Emptied so that the size below counts the results of the second call alone.
    added.clear();
    logic::substitute_skills(*npc, list, added);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].entry.ref().skill_id(), skill_c);
}

TEST_F(Rules, ANewSkillOfTheUnsetIdOnlyRemovesTheOldOne) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    // Mode 0 has no condition, so the row always applies. Both occurrences of skill_a go and
    // nothing takes their place.
    rows_.give(*npc, {substitution(0.0f, skill_a, unset)});
    auto list = candidates({skill_a, skill_c, skill_a});
    logic::added_skills_t added;
    logic::substitute_skills(*npc, list, added);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_c}));
}

TEST_F(Rules, ASubstitutedSkillTakesTheFlagOfTheSkillsItReplaces) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    rows_.give(*npc, {substitution(0.0f, skill_a, skill_b)});
    // The two copies of skill_a carry flag 0 and skill_c carries 1. The two replaced skills give a
    // single new one, whose flag comes from them and not from skill_c.
    auto list = candidates({skill_a, skill_c, skill_a}, {0, 1, 0});
    logic::added_skills_t added;
    logic::substitute_skills(*npc, list, added);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_c}));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(added[0].flag);
    // The new entry: {new, the row's fourth value, first float as rate}.
    EXPECT_EQ(added[0].entry.ref().skill_id(), skill_b);
    EXPECT_EQ(added[0].entry.i32_at(4), 77);
    EXPECT_EQ(added[0].entry.ref().weight(), 55.0f);

    // The substitution leaves the new skill in `added`; this second step puts it behind the
    // remaining candidates, with its flag as 0 or 1.
    logic::append_added_candidates(list, added);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].flag, 0);

    // Without old among the candidates the flag is true.
    auto fresh = candidates({skill_c});
    added.clear();
    // A missing old skill does not stop the row: the new skill is added all the same, and with no
    // flag to take over it gets true.
    logic::substitute_skills(*npc, fresh, added);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].flag);
}

TEST_F(Rules, SignOneRemovesOnlyTheLimitedSkillsAlreadySeen) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    // Each kind-141 row names one limited skill in its value. limited_skill_ids collects them into
    // a set, which the caller then passes on to drop_limited_skills.
    rows_.give(*npc, {{.kind = 141, .value = skill_a}, {.kind = 141, .value = skill_b}});
    const std::set<std::int32_t> limited = logic::limited_skill_ids(*npc);
    EXPECT_EQ(limited, (std::set<std::int32_t>{skill_a, skill_b}));
    logic::ai_of(*npc)->seen_set = {skill_a};
    auto list = candidates({skill_a, skill_b, skill_c});
    // The seen set holds skill_a alone, so of the two limited skills only that one goes. skill_c
    // has no row and stays under every sign.
    logic::drop_limited_skills(*npc, list, limited, 1);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_b, skill_c}));
    // The call also leaves its trace on the unit's decision state: set_enabled is on afterwards.
    EXPECT_TRUE(logic::ai_of(*npc)->set_enabled);

    // Sign -1 removes the unseen ones; sign 0 every limited one.
    list = candidates({skill_a, skill_b, skill_c});
    // The reverse of sign 1 with the same seen set: skill_b is limited and unseen, so it goes and
    // skill_a stays.
    logic::drop_limited_skills(*npc, list, limited, -1);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_a, skill_c}));
    list = candidates({skill_a, skill_b, skill_c});
    logic::drop_limited_skills(*npc, list, limited, 0);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_c}));
}

TEST_F(Rules, AUnitThatIsNotComputerControlledDropsEveryLimitedSkill) {
    auto plain = plain_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto list = candidates({skill_a, skill_c});
    // Sign 1 would ask the seen set, but this unit has no decision state to hold one. The limited
    // skill is then dropped without the question.
    logic::drop_limited_skills(*plain, list, {skill_a}, 1);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{skill_c}));
    // The call must not create the state for such a unit as a side effect.
    EXPECT_EQ(plain->ai, nullptr);
}

class FollowUp : public Rules {
protected:
    // Writes a skill `chained` with an ordinary row and a kind-50 row whose words 32 and 36 name
    // the two possible followers. skill_b has a row in every case; skill_a gets one only on
    // request, so a test can name a follower the table does not know.
    void write(std::int32_t a, std::int32_t b, bool a_exists) {
        std::vector<info::skillinf_t> rows{
            skill_row({.id = chained, .kind = 2}),
            skill_row({.id = chained, .kind = 50, .word_32 = a, .word_36 = b}),
            skill_row({.id = skill_b, .kind = 2})};
        if (a_exists) {
            rows.push_back(skill_row({.id = skill_a, .kind = 2}));
        }
        // skill_a is appended last but has the lowest id. Sorting restores the id order and keeps
        // the rows of one id together.
        std::sort(
            rows.begin(), rows.end(),
            [](const info::skillinf_t& x, const info::skillinf_t& y) { return x.id() < y.id(); });
        write_skills(rows);
    }
};

TEST_F(FollowUp, ARowNamingItsOwnSkillEndsTheChain) {
    // Word 32 names the chained skill itself. The chain ends there although word 36 names skill_b,
    // which does have a row.
    write(chained, skill_b, true);
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    EXPECT_EQ(logic::follow_up_skill(*info::find_skillinf(chained), *npc), nullptr);
}

TEST_F(FollowUp, WithoutTheFirstRecordTheSecondIsTakenWithoutADraw) {
    write(skill_a, skill_b, false);
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    // A copy of the stream's state. If it is equal after the call, no number was drawn, which
    // matters because an extra draw would shift each later result of that stream.
    const auto before = logic::ai_of(*npc)->stream[2];
    const info::skillinf_t* chosen = logic::follow_up_skill(*info::find_skillinf(chained), *npc);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->id(), skill_b);
    EXPECT_EQ(logic::ai_of(*npc)->stream[2], before);
}

TEST_F(FollowUp, WithBothRecordsOneHalfChanceOnStreamTwoChooses) {
    write(skill_a, skill_b, true);
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    for (int i = 0; i < 8; ++i) {
        // The test draws from a copy of the stream, then lets the rule draw from the real one.
        // Equal states afterwards prove that the rule made exactly the same draw: a chance of 0.5,
        // where true picks word 36. Eight rounds carry on from the state the last one left.
        auto expected = logic::ai_of(*npc)->stream[2];
        const bool second = tavrin::chance(expected, 0.5);
        const info::skillinf_t* chosen =
            logic::follow_up_skill(*info::find_skillinf(chained), *npc);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->id(), second ? skill_b : skill_a);
        EXPECT_EQ(logic::ai_of(*npc)->stream[2], expected);
    }
    // Word 36 of 0: the first record, no draw.
    write(skill_a, 0, true);
    const auto before = logic::ai_of(*npc)->stream[2];
    EXPECT_EQ(logic::follow_up_skill(*info::find_skillinf(chained), *npc)->id(), skill_a);
    EXPECT_EQ(logic::ai_of(*npc)->stream[2], before);
}

TEST_F(FollowUp, ASkillWithoutAChainRowHasNoFollowUp) {
    write(skill_a, skill_b, true);
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    // skill_a is in the table but has only its ordinary row; the kind-50 row of another skill has
    // no bearing on it.
    EXPECT_EQ(logic::follow_up_skill(*info::find_skillinf(skill_a), *npc), nullptr);
}

// Record 115 completely resists conditions 7 and 8 at grade 1 and
// condition 7 at grade 2; 118 resists condition 9 at grade 1; 125 (another
// decade) and 112 (no rows) have no record in the decade-1 table.
class Resistance : public Rules {
protected:
    // The base SetUp runs first and the passive table is written after it. In these kind-3 rows
    // the value is the condition, r2 the share resisted at grade 1 and r3 the share at grade 2;
    // 1.0 is complete. Only condition 7 of record 115 sets r3.
    void SetUp() override {
        Rules::SetUp();
        write_passives(
            {battle_kit::passive_row(
                 {.carrier = 115, .kind = 3, .value = 7, .r2 = 1.0f, .r3 = 1.0f}),
             battle_kit::passive_row({.carrier = 115, .kind = 3, .value = 8, .r2 = 1.0f}),
             battle_kit::passive_row({.carrier = 118, .kind = 3, .value = 9, .r2 = 1.0f})});
    }
    // Writes one row per condition, all under the same skill id, so the rule has to walk every row
    // of the id to gather the set. `kind` is the effect type: type 4 makes the conditions count,
    // another type leaves the set empty.
    void write_condition_skill(std::int32_t kind, std::vector<std::int32_t> conditions) {
        std::vector<info::skillinf_t> rows;
        for (const std::int32_t c : conditions) {
            rows.push_back(skill_row({.id = condition_skill,
                                      .kind = kind,
                                      .byte_84 = 0x20,
                                      .byte_85 = 0x10,
                                      .word_32 = c}));
        }
        write_skills(rows);
    }
    logic::condition_list_t list_for(unit::unit_t& npc) {
        logic::skill_rule_context_t context{npc, *info::find_skillinf(condition_skill)};
        return logic::condition_list(context);
    }
};

TEST_F(Resistance, ATargetResistingEveryConditionOfItsGradeIsDropped) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto both = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);    // grade 1
    // Same record as `both`; only the grade, the second argument of side_of, differs.
    auto ranked = plain_at(0x20000003, side_of(0, 2), 3, 1, 115);  // grade 2
    write_condition_skill(4, {7, 8});
    const logic::condition_list_t list = list_for(*npc);
    ASSERT_NE(list.table, nullptr);
    EXPECT_EQ(list.conditions, (std::set<std::int32_t>{7, 8}));
    // Verdicts are remembered by record and grade, -1 for resisted and 1 for not. Both units have
    // record 115, so a key without the grade would give the second one the answer of the first.
    logic::resist_verdicts_t verdicts;
    EXPECT_TRUE(logic::resisted_by(list, *both, verdicts));
    // Grade 2 resists only 7: condition 8 is missing there.
    EXPECT_FALSE(logic::resisted_by(list, *ranked, verdicts));
    EXPECT_EQ(verdicts.size(), 2u);
    EXPECT_EQ((verdicts[{115, 1}]), -1);
    EXPECT_EQ((verdicts[{115, 2}]), 1);
}

TEST_F(Resistance, AnotherEffectTypeDropsEveryTargetWithARecord) {
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto with_record = plain_at(0x20000002, side_of(0, 1), 2, 1, 118);
    auto without = plain_at(0x20000003, side_of(0, 1), 3, 1, 112);
    auto other_decade = plain_at(0x20000004, side_of(0, 1), 4, 1, 125);
    // Type 2 leaves the set of conditions empty while the table is still there. Resisting no
    // longer depends on condition 7, then: 118 has a record, though for condition 9, and that is
    // enough to be dropped.
    write_condition_skill(2, {7});
    const logic::condition_list_t list = list_for(*npc);
    ASSERT_NE(list.table, nullptr);
    EXPECT_TRUE(list.conditions.empty());

    logic::skill_outcome_t preview;
    preview.entries.push_back(
        {{}, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {with_record, without, other_decade}});
    logic::remove_resisted_targets(list, preview);
    // Only the unit with a record goes, together with its cell (2, 1). The cell (5, 1), where no
    // target stands, stays.
    EXPECT_EQ(preview.entries[0].targets, (logic::outcome_targets_t{without, other_decade}));
    EXPECT_EQ(preview.entries[0].cells, (logic::area_t{{3, 1}, {4, 1}, {5, 1}}));
}

TEST_F(Resistance, TheListIsEmptyForLockedUnitsAndPlainUnits) {
    write_condition_skill(4, {7});
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    // Three separate reasons give a null table, which tells the caller that no resistance test
    // applies: a locked context, a unit made by plain_at, and an acting unit of record 500.
    logic::skill_rule_context_t locked{*npc, *info::find_skillinf(condition_skill)};
    locked.locked = true;
    EXPECT_EQ(logic::condition_list(locked).table, nullptr);
    auto plain = plain_at(0x20000002, side_of(0, 1), 2, 1, 112);
    EXPECT_EQ(list_for(*plain).table, nullptr);
    auto outside = npc_at(0x20000003, side_of(0, 1), 3, 1, 500);
    EXPECT_EQ(list_for(*outside).table, nullptr);
}

TEST_F(Rules, AFloatIdOf115Point7SparesRecord115) {
    write_skills({skill_row({.id = attack_skill, .kind = 2})});
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto spared = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    auto hit = plain_at(0x20000003, side_of(0, 1), 3, 1, 118);
    // The row's value names the skill it applies to, and its other fields name records to spare.
    // The three unset ids, NaN and 3.0e12 name none, and 115.7 is cut to 115. Record 118 matches
    // no field and can be hit.
    rows_.give(*npc, {{.kind = 121,
                       .value = attack_skill,
                       .p1 = unset,
                       .p2 = unset,
                       .p3 = unset,
                       .r1 = std::numeric_limits<float>::quiet_NaN(),
                       .r2 = 115.7f,
                       .r3 = 3.0e12f}});
    logic::skill_rule_context_t context{*npc, *info::find_skillinf(attack_skill)};
    EXPECT_TRUE(logic::spares(context, *spared));
    EXPECT_FALSE(logic::spares(context, *hit));
    // With group_pick on, the predicate takes the spared list into account: it refuses the unit
    // that spares() accepts and lets the other one through.
    context.group_pick = true;
    EXPECT_FALSE(logic::target_predicate(context, *spared));
    EXPECT_TRUE(logic::target_predicate(context, *hit));
}

TEST_F(Rules, ExclusionRowsRemoveTargetsByTheirGroups) {
    constexpr std::int32_t group = 0x24000077;
    write_skills({skill_row({.id = attack_skill, .kind = 2})});
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto member = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    auto outsider = plain_at(0x20000003, side_of(0, 1), 4, 1, 118);
    // Only this unit gets the group; the other one differs from it in nothing else that the rows
    // look at.
    member->grant_group(group);
    logic::skill_rule_context_t context{*npc, *info::find_skillinf(attack_skill)};
    // Makes a fresh preview for each removal, since removal edits it in place. The cell (3, 1)
    // belongs to neither target and must survive each time.
    const auto preview_of = [&] {
        logic::skill_outcome_t preview;
        preview.entries.push_back({{}, {{2, 1}, {3, 1}, {4, 1}}, {member, outsider}});
        return preview;
    };

    // Kind 130 with third value 1: only members of the group may stay.
    rows_.give(*npc, {{.kind = 130, .value = group, .p1 = attack_skill, .p2 = 1}});
    EXPECT_TRUE(logic::has_exclusion_rows(context, 130));
    // The question is asked per kind: a row of kind 130 does not answer for 116.
    EXPECT_FALSE(logic::has_exclusion_rows(context, 116));
    auto preview = preview_of();
    logic::remove_excluded_targets(context, preview);
    // The outsider leaves with its cell (4, 1); the member keeps (2, 1).
    EXPECT_EQ(preview.entries[0].targets, (logic::outcome_targets_t{member}));
    EXPECT_EQ(preview.entries[0].cells, (logic::area_t{{2, 1}, {3, 1}}));

    // Kind 116 with third value 1: members of the group go.
    auto npc2 = npc_at(0x20000004, side_of(0, 1), 6, 1, 112);
    // A second acting unit holds this row, so that the kind-130 row of the first one does not take
    // part.
    rows_.give(*npc2, {{.kind = 116, .value = group, .p1 = attack_skill, .p2 = 1}});
    logic::skill_rule_context_t context2{*npc2, *info::find_skillinf(attack_skill)};
    preview = preview_of();
    logic::remove_excluded_targets(context2, preview);
    EXPECT_EQ(preview.entries[0].targets, (logic::outcome_targets_t{outsider}));
    EXPECT_EQ(preview.entries[0].cells, (logic::area_t{{3, 1}, {4, 1}}));

    // Third value 0 turns the test: kind 116 then removes the non-members.
    auto npc3 = npc_at(0x20000005, side_of(0, 1), 8, 1, 112);
    rows_.give(*npc3, {{.kind = 116, .value = group, .p1 = attack_skill, .p2 = 0}});
    logic::skill_rule_context_t context3{*npc3, *info::find_skillinf(attack_skill)};
    // The outsider is now the excluded one and the member is not, the opposite of the row with
    // third value 1.
    EXPECT_TRUE(logic::excluded_by_rows(context3, 116, *outsider));
    EXPECT_FALSE(logic::excluded_by_rows(context3, 116, *member));
}

TEST_F(Rules, RemovingAUnitTakesItsCellsAndNullTargets) {
    auto a = plain_at(0x20000002, side_of(0, 1), 2, 1, 115);
    auto b = plain_at(0x20000003, side_of(0, 1), 4, 1, 118);
    logic::skill_outcome_t preview;
    preview.entries.push_back({{}, {{1, 1}, {2, 1}, {3, 1}, {2, 2}}, {a, nullptr, b}});
    preview.entries.push_back({{}, {{2, 1}}, {a}});
    // The rectangle has exclusive ends and so covers the cell (2, 1) alone: (3, 1) lies on its end
    // in x and (2, 2) on its end in y, and both stay. The null target goes along with the unit
    // although nobody named it.
    logic::remove_unit(preview, a->serial, {2, 1, 3, 2});
    EXPECT_EQ(preview.entries[0].cells, (logic::area_t{{1, 1}, {3, 1}, {2, 2}}));
    EXPECT_EQ(preview.entries[0].targets, (logic::outcome_targets_t{b}));
    // The second entry held nothing but this unit. It is emptied but stays in the list, so the
    // positions of the entries do not shift.
    EXPECT_TRUE(preview.entries[1].cells.empty());
    EXPECT_TRUE(preview.entries[1].targets.empty());
}

TEST_F(Rules, TheTargetPredicateFollowsTheActingUnitsSide) {
    write_skills({skill_row({.id = attack_skill, .kind = 2})});
    auto enemy = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto companion = npc_at(0x20000002, side_of(2, 0), 3, 1, 112);
    auto player = plain_at(0x20000003, side_of(1, 0), 5, 1, 10);
    const info::skillinf_t& skill = *info::find_skillinf(attack_skill);

    logic::skill_rule_context_t all{*enemy, skill};
    // Even with all_targets on, the enemy's context refuses the companion and accepts the player.
    all.all_targets = true;
    EXPECT_FALSE(logic::target_predicate(all, *companion));
    EXPECT_TRUE(logic::target_predicate(all, *player));

    logic::skill_rule_context_t spare{*companion, skill};
    // spare_other makes the companion refuse the player as a target, and has26 lifts that refusal
    // while spare_other is still set.
    spare.spare_other = true;
    EXPECT_FALSE(logic::target_predicate(spare, *player));
    spare.has26 = true;
    EXPECT_TRUE(logic::target_predicate(spare, *player));
}

TEST_F(Rules, AnAcceptedTargetMustBeInViewUnlessTheSightIsUnlimited) {
    write_skills({skill_row({.id = attack_skill, .kind = 2})});
    auto enemy = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto near = plain_at(0x20000002, side_of(1, 0), 2, 1, 10);
    auto far = plain_at(0x20000003, side_of(1, 0), 9, 1, 10);
    logic::skill_rule_context_t context{*enemy, *info::find_skillinf(attack_skill)};
    // No floor: no room, so the footprint test with the sight radius 2.
    enemy->sight_value = {2, false};
    EXPECT_TRUE(logic::target_in_view(context, *near));
    EXPECT_FALSE(logic::target_in_view(context, *far));
    enemy->sight_value = {2, true};
    EXPECT_TRUE(logic::target_in_view(context, *far));
}

TEST_F(Rules, TheHeldTargetIsTheHuggedUnitOnTheOtherSideForABasicSkill) {
    // Bit 7 of byte 84 makes attack_skill basic here; skill_a lacks it and serves as the
    // counterexample.
    write_skills({skill_row({.id = attack_skill, .kind = 2, .byte_84 = 0x80}),
                  skill_row({.id = skill_a, .kind = 2})});
    auto enemy = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    auto player = plain_at(0x20000003, side_of(1, 0), 2, 1, 10);
    logic::skill_rule_context_t context{*enemy, *info::find_skillinf(attack_skill)};
    // Without a hug there is no held target, whatever the skill.
    EXPECT_EQ(logic::held_target(context), nullptr);
    // The hug has to be stored on the acting unit, because the rule starts from the context's
    // unit. The same context then gives the player; a non-basic skill or has26 gives null again.
    enemy->hug = tavrin::battle::unit::begin_hug(enemy, player);
    EXPECT_EQ(logic::held_target(context), player);
    logic::skill_rule_context_t plain_skill{*enemy, *info::find_skillinf(skill_a)};
    EXPECT_EQ(logic::held_target(plain_skill), nullptr);
    context.has26 = true;
    EXPECT_EQ(logic::held_target(context), nullptr);
}

TEST_F(Rules, AMendingSkillHasARepairRowOfWord23) {
    // Both skills have the same pair of rows, the second with byte 85 = 0x10 and word 36 = 23.
    // They differ only in the attack class of the first row: 0x220000F1 rules skill_b out.
    write_skills(
        {skill_row({.id = skill_a, .kind = 3, .byte_84 = 0x10}),
         skill_row({.id = skill_a, .kind = 3, .byte_85 = 0x10, .word_36 = 23}),
         skill_row({.id = skill_b, .kind = 3, .attack_class = 0x220000F1, .byte_84 = 0x10}),
         skill_row({.id = skill_b, .kind = 3, .byte_85 = 0x10, .word_36 = 23})});
    auto npc = npc_at(0x20000001, side_of(0, 1), 1, 1, 112);
    logic::skill_rule_context_t mending{*npc, *info::find_skillinf(skill_a)};
    EXPECT_TRUE(logic::is_mending_skill(mending));
    // Locking the context is enough to turn the answer, with the skill's rows unchanged.
    mending.locked = true;
    EXPECT_FALSE(logic::is_mending_skill(mending));
    logic::skill_rule_context_t excluded{*npc, *info::find_skillinf(skill_b)};
    EXPECT_FALSE(logic::is_mending_skill(excluded));
}

TEST_F(Rules, TheAppendersBuildTheirEntries) {
    std::vector<logic::skill_candidate_t> list;
    // An empty entry is appended too, not skipped, and its flag of 0 tells it from the real entry,
    // which gets 1.
    logic::append_entry_candidate(list, {});
    unit::learn_entry_t entry(skill_a, 0, 0, 1.0f);
    logic::append_entry_candidate(list, entry.ref());
    EXPECT_EQ(list[0].flag, 0);
    EXPECT_EQ(list[1].flag, 1);
    std::vector<logic::box_entry_t> boxes;
    logic::append_box_entry(boxes, skill_a, 3, 40.0f, 0.5f);
    // The rate is the first of the two floats, 40.0 and not 0.5; both are of one type, so the
    // compiler would not notice a swap.
    EXPECT_EQ(boxes[0].rate, 40.0f);
    std::vector<logic::weighted_flag_t> pairs;
    logic::append_weighted_flag(pairs, 0.25, true);
    EXPECT_TRUE(pairs[0].flag);
}

}  // namespace battle_ai_rules
