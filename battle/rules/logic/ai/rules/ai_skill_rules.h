#pragma once

// The rules the skill choice of computer-controlled units applies to single
// candidates and targets: the substitution rows (passive kind 123), the
// limited skills (kind 141), the target tests (the predicate, the held
// target, the mending test, the condition list and its resistance test, the
// spared targets of kind 121, the exclusion rows of kinds 116 and 130), the
// removal of units from a preview, the range flag and the follow-up of a
// chained skill.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/unit/skill_cache.h"

namespace tavrin::battle::unit {
class unit_t;
struct complete_resist_table_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct skill_outcome_t;

// A skill whose record has byte 84 bit 7 or byte 80 bit 6.
bool is_basic_skill(const info::skillinf_t& skill);

// The values of one skill choice that the rules read.
struct skill_rule_context_t {
    unit::unit_t& unit;
    const info::skillinf_t& skill;
    // Passive kind 26 of the unit.
    bool has26 = false;
    bool locked = false;
    // Skill byte 80 bit 0: the skill hits all its targets.
    bool all_targets = false;
    // Skill byte 81 bit 6: the skill spares the other unit.
    bool spare_other = false;
    bool group_pick = false;
    // The relocation record's free flag.
    bool relocation_free = false;
    // The range flag: 0 not yet known, 1 true, -1 false.
    std::int32_t range_flag = 0;
};

// ---- candidate list

// A skill a substitution row adds, with its flag. Kept in a deque so that
// the candidates made from it keep their entry.
struct added_skill_t {
    unit::learn_entry_t entry;
    bool flag = true;
};
using added_skills_t = std::deque<added_skill_t>;

// Applies the unit's kind-123 rows in visiting order: mode = trunc(second
// float + 0.1) (0 always; 1 the first value's low byte equals the floor
// kind; 2 / 3 some / no unit in serial order has the origin record of the
// first value and at least 1.0 raw HP); old = second value, new = third (0
// and 0x80000000 read as none). New none: the candidates of old go. New
// set: the candidates of old (when any) go, and the added entry {new, the
// row's fourth value, first float as use rate} carries a flag that is true
// unless old was among the candidates, then it is whether one of them had
// its flag.
void substitute_skills(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates,
                       added_skills_t& added);

// The first values of the unit's kind-141 rows.
std::set<std::int32_t> limited_skill_ids(const unit::unit_t& unit);

// The kind-141 filter: sign 0 or a unit that is not computer-controlled
// drops every limited candidate. Otherwise the AI state's set_enabled is set
// and a limited candidate goes when its id is in seen_set and the sign is
// not negative, or when it is not and the sign is below 1 (with sign 1:
// the limited skills already used go).
void drop_limited_skills(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates,
                         const std::set<std::int32_t>& limited, std::int32_t sign);

// ---- target tests

bool target_predicate(const skill_rule_context_t& context, const unit::unit_t& target);
// The placement's view check of an accepted target: the unit's sight is
// unlimited, or the target is in view from the room of the unit's cell.
bool target_in_view(const skill_rule_context_t& context, const unit::unit_t& target);
// The unit the acting unit holds in its hug, when the skill is basic, has26
// is clear, the predicate accepts it and the two stand on opposite sides.
std::shared_ptr<unit::unit_t> held_target(const skill_rule_context_t& context);
bool is_mending_skill(const skill_rule_context_t& context);

// The condition ids of a condition skill and the unit's complete-resistance
// table (null when the rule does not apply or the unit has none).
struct condition_list_t {
    std::set<std::int32_t> conditions;
    std::shared_ptr<unit::complete_resist_table_t> table;
};
condition_list_t condition_list(const skill_rule_context_t& context);

// Verdicts per (record id, grade): 1 keep, -1 remove; for one preview.
using resist_verdicts_t = std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t>;
// Whether the resistance test removes the target: it has a resistance
// record and every condition id lies in its set A of the target's grade (an
// empty set removes every target with a record).
bool resisted_by(const condition_list_t& list, const unit::unit_t& target,
                 resist_verdicts_t& verdicts);
// Removes the resisted targets (and their footprint cells) from every
// placement of the preview; nothing without a table.
void remove_resisted_targets(const condition_list_t& list, skill_outcome_t& preview);

// Kind 121: one of the acting unit's rows names the skill as its first value
// and holds the target's current record id among its six ids (values 2-4,
// 0x80000000 as 0; floats 1-3 truncated, a NaN or an out-of-range float as
// 0).
bool spares(const skill_rule_context_t& context, const unit::unit_t& target);

// Kinds 116 and 130: a row matches when its second value is the skill's id
// and the target has (third value not 0) or lacks (0) the passive group of
// its first value. 116 excludes a matched target, 130 an unmatched one.
bool excluded_by_rows(const skill_rule_context_t& context, std::int32_t kind,
                      const unit::unit_t& target);
// The unit has a row of the kind naming the skill as its second value.
bool has_exclusion_rows(const skill_rule_context_t& context, std::int32_t kind);
// Kind 116, then kind 130 (each only when the unit has rows naming the
// skill): the excluded targets leave every placement with their cells.
void remove_excluded_targets(const skill_rule_context_t& context, skill_outcome_t& preview);

// In every placement: the cells inside `rect` (exclusive ends) go, the
// others keeping their order, and so do null targets and the targets of
// `serial`.
void remove_unit(skill_outcome_t& preview, std::uint32_t serial,
                 const h_rect_t<std::int32_t>& rect);

// The skill's range row for the unit's footprint width (the unit's basic
// attack request for the range 0x22FFFFFF) exists and has option bit 8
// (byte 9 bit 0).
bool skill_range_flag(unit::unit_t& unit, const info::skillinf_t& skill);
// skill_range_flag, computed on first use and kept in context.range_flag.
bool range_flag(skill_rule_context_t& context);

// The follow-up of a chained skill: the first effect row of type 50 names
// A (word 32, not the skill itself) and B (word 36, when not 0 and found);
// without A the answer is B; with both, one 0.5 chance on the unit's AI
// stream[2] chooses B on success; otherwise A or none.
const info::skillinf_t* follow_up_skill(const info::skillinf_t& skill, unit::unit_t& unit);

// ---- list appenders

void append_added_candidates(std::vector<skill_candidate_t>& candidates,
                             const added_skills_t& added);
struct box_entry_t {
    std::int32_t id = 0;
    std::int32_t word = 0;
    float rate = 0.0f;
    float weight = 0.0f;
};
void append_box_entry(std::vector<box_entry_t>& boxes, std::int32_t id, std::int32_t word,
                      float rate, float weight);
// {entry, 0, entry present}.
void append_entry_candidate(std::vector<skill_candidate_t>& candidates,
                            info::learn_entry_ref_t entry);
struct weighted_flag_t {
    double weight = 0.0;
    bool flag = false;
};
void append_weighted_flag(std::vector<weighted_flag_t>& pairs, double weight, bool flag);

}  // namespace tavrin::battle::logic
