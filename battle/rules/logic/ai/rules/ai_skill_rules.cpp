/*
 * Filters what a computer-controlled unit may pick: first its list of skill candidates, then the
 * targets and cells of a skill's preview. The candidate rules edit the vector in place, while
 * skills gained by substitution wait in a separate deque until append_added_candidates turns them
 * into candidates, so that deque has to live as long as they do. The target rules read one
 * skill_rule_context_t and either answer for a single unit or erase the refused targets from the
 * preview's placements. Most rules are driven by rows of the unit's passives, matched by kind and
 * skill id.
 */
#include "battle/rules/logic/ai/rules/ai_skill_rules.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "battle/rules/outcome/outcome.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/complete_resist.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t rules_substitution_kind = 123;
constexpr std::int32_t rules_limited_kind = 141;
constexpr std::int32_t rules_spare_kind = 121;
// The smallest int32 marks an unset row value. As a skill id it counts as none, just like 0.
constexpr std::int32_t rules_unset = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t rules_follow_up_type = 50;
// Compared with the skill's range id in is_mending_skill: a skill with this range does not pass
// that test.
constexpr std::int32_t rules_no_mending_class = 0x220000F1;

bool rules_is_none(std::int32_t id) {
    return id == 0 || id == rules_unset;
}

// A table float as an integer: NaN, infinities and values outside the int32
// range give `otherwise`.
std::int32_t rules_float_int(double value, std::int32_t otherwise) {
    // Casting a NaN or an out-of-range double to int32 is undefined in C++, so both checks have to
    // come before the cast.
    if (!std::isfinite(value)) {
        return otherwise;
    }
    const double whole = std::trunc(value);
    // The bounds are tested after truncation: 2147483647.9 becomes 2147483647 and passes, while
    // 2147483648.0 gives `otherwise`.
    if (whole < -2147483648.0 || whole > 2147483647.0) {
        return otherwise;
    }
    return static_cast<std::int32_t>(whole);
}

// An empty candidate reads as id 0, so callers test the entry first; otherwise it would match a
// row value of 0.
std::int32_t rules_skill_id(const skill_candidate_t& candidate) {
    return candidate.entry ? candidate.entry.skill_id() : 0;
}

// Byte 69 bit 6 of the unit's record switches off the mending test and the condition list. A unit
// without a record does not have the exemption.
bool rules_unrestricted(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(69) & 0x40u) != 0;
}

bool rules_is_companion(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_valet) != 0;
}

// Whether a kind-123 row applies to the unit's battle now; -1 for a mode
// that cannot be read (the row is ignored).
bool rules_substitution_applies(const unit::unit_t& unit, const info::passiveinf_t& row) {
    // Mended: a NaN, infinite or out-of-range mode float is no mode; the
    // row is ignored instead of casting it unchecked.
    const std::int32_t mode = rules_float_int(static_cast<double>(row.value_2()) + 0.1, -1);
    const std::int32_t first = row.parameter(0);
    // The 0.1 added before truncation absorbs a float stored just below a whole number: 1.95
    // becomes 2.05 and reads as mode 2.
    switch (mode) {
        case 0:
            return true;
        case 1: {
            const state_t* system = unit.system;
            // The floor kind is bits 16 to 23 of the entry word, so 0x00050000 gives 5. Without a
            // floor state the kind is 0, which a row with a low byte of 0 still matches.
            const std::int32_t floor_kind = system != nullptr && system->floor_state != nullptr
                                                ? (system->floor_state->entry_word >> 16) & 0xFF
                                                : 0;
            return (first & 0xFF) == floor_kind;
        }
        case 2:
        case 3: {
            // Modes 2 and 3 share one search and differ only in how they read it. Without a battle
            // system nothing is found, so mode 2 fails and mode 3 holds.
            bool found = false;
            if (unit.system != nullptr) {
                for (const auto& [serial, other] : unit.system->units) {
                    if (other != nullptr && other->origin_record != nullptr &&
                        other->origin_record->id() == first && other->raw_hp() >= 1.0) {
                        found = true;
                        break;
                    }
                }
            }
            return mode == 2 ? found : !found;
        }
        default:
            return false;
    }
}

void rules_apply_substitution(const info::passiveinf_t& row,
                              std::vector<skill_candidate_t>& candidates, added_skills_t& added) {
    const std::int32_t old_id = row.parameter(1);
    const std::int32_t new_id = row.parameter(2);
    const auto is_old = [old_id](const skill_candidate_t& c) {
        return c.entry && rules_skill_id(c) == old_id;
    };
    // A row without a new skill only removes. When the old id is none as well, the row changes
    // nothing.
    if (rules_is_none(new_id)) {
        if (!rules_is_none(old_id)) {
            std::erase_if(candidates, is_old);
        }
        return;
    }
    bool flag = true;
    if (!rules_is_none(old_id) && std::any_of(candidates.begin(), candidates.end(), is_old)) {
        // The partition gathers the old skill's candidates at the tail so their flags can be read
        // before the erase, and it keeps the order of the others. Two old candidates with flags 0
        // and 1 give a true flag, two with 0 give false.
        const auto moved =
            std::stable_partition(candidates.begin(), candidates.end(),
                                  [&](const skill_candidate_t& c) { return !is_old(c); });
        flag = std::any_of(moved, candidates.end(),
                           [](const skill_candidate_t& c) { return c.flag != 0; });
        candidates.erase(moved, candidates.end());
    }
    // The new skill goes to `added`, not to `candidates`, so a later row does not find it there.
    // With the rows 10 to 20 and then 20 to 30, and only 10 in the list, both 20 and 30 end up
    // added.
    added_skill_t entry{unit::learn_entry_t(new_id, 0, 0, row.value_1()), flag};
    entry.entry.set_i32_at(4, row.parameter(3));
    added.push_back(entry);
}

// The footprint cells of `target` leave the placement's cells.
void rules_drop_cells(area_t& cells, const unit::unit_t& target) {
    const auto& f = target.footprint;
    // The footprint's ends are exclusive: x0 = 3 and x1 = 5 cover the columns 3 and 4.
    std::erase_if(cells, [&f](const offset_t& cell) {
        return f.x0 <= cell.x && cell.x < f.x1 && f.y0 <= cell.y && cell.y < f.y1;
    });
}

// Removes from every placement the targets `gone` answers for, each with
// its footprint cells.
template <class Test>
void rules_remove_targets(skill_outcome_t& preview, Test gone) {
    for (outcome_entry_t& entry : preview.entries) {
        std::vector<const unit::unit_t*> removed;
        std::erase_if(entry.targets, [&](const outcome_target_t& target) {
            // Null targets stay in the list here, whereas remove_unit drops them.
            if (target == nullptr || !gone(*target)) {
                return false;
            }
            removed.push_back(target.get());
            return true;
        });
        // A removed target takes its whole footprint along, even a cell that a remaining target
        // also covers.
        for (const unit::unit_t* target : removed) {
            rules_drop_cells(entry.cells, *target);
        }
    }
}

}  // namespace

bool is_basic_skill(const info::skillinf_t& skill) {
    return (skill.u8_at(84) & 0x80u) != 0 || (skill.u8_at(80) & 0x40u) != 0;
}

void substitute_skills(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates,
                       added_skills_t& added) {
    // The callback returns false so that the visit goes on to the next row. Each row works on the
    // candidates as the earlier rows left them, so the visiting order affects the result.
    unit.any_passive(rules_substitution_kind, [&](const info::passiveinf_t& row) {
        if (rules_substitution_applies(unit, row)) {
            rules_apply_substitution(row, candidates, added);
        }
        return false;
    });
}

std::set<std::int32_t> limited_skill_ids(const unit::unit_t& unit) {
    std::set<std::int32_t> ids;
    unit.any_passive(rules_limited_kind, [&ids](const info::passiveinf_t& row) {
        ids.insert(row.parameter(0));
        return false;
    });
    return ids;
}

void drop_limited_skills(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates,
                         const std::set<std::int32_t>& limited, std::int32_t sign) {
    // A null `ai` stands both for a unit that is not an NPC and for an NPC without AI state;
    // either way the filter falls back to dropping all limited candidates.
    ai_t* ai = dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr ? ai_of(unit) : nullptr;
    if (sign == 0 || ai == nullptr) {
        std::erase_if(candidates, [&limited](const skill_candidate_t& c) {
            return c.entry && limited.contains(rules_skill_id(c));
        });
        return;
    }
    // This is set even when no candidate is limited, since it happens before the list is looked
    // at.
    ai->set_enabled = true;
    std::erase_if(candidates, [&](const skill_candidate_t& c) {
        if (!c.entry || !limited.contains(rules_skill_id(c))) {
            return false;
        }
        const bool seen = ai->seen_set.contains(rules_skill_id(c));
        // Sign 0 has already returned, so two cases remain: with sign 1 the seen ids go and the
        // unseen stay, with sign -1 the unseen go and the seen stay.
        return (seen && sign >= 0) || (!seen && sign < 1);
    });
}

// Refusals are tested from the broadest to the most specific. The companion test for skills that
// hit all targets and the spare rows at the end apply whatever has26 says; has26 only lifts the
// tests in between.
bool target_predicate(const skill_rule_context_t& context, const unit::unit_t& target) {
    if (context.all_targets && (target.side.ally & unit::side_t::ally_valet) != 0) {
        return false;
    }
    if (!context.has26) {
        // An acting unit that is no companion refuses every record-flagged target. A companion
        // refuses one only with relocation_free, and refuses player units only with spare_other.
        if (!rules_is_companion(context.unit)) {
            if (target.is_record_flagged()) {
                return false;
            }
        } else if ((context.spare_other && (target.side.ally & unit::side_t::ally_player) != 0) ||
                   (context.relocation_free && target.is_record_flagged())) {
            return false;
        }
    }
    // The kind-121 rows are consulted only when group_pick is set; without it they do not affect
    // the target.
    return !(context.group_pick && spares(context, target));
}

bool target_in_view(const skill_rule_context_t& context, const unit::unit_t& target) {
    const unit::sight_t sight = context.unit.sight();
    // Unlimited sight answers before the room lookup, so the floor grid is not needed in that
    // case.
    if (sight.unlimited) {
        return true;
    }
    // The room is that of the acting unit's cell, not the target's; -1 stands for no room when
    // there is no battle system.
    const std::int32_t room =
        context.unit.system != nullptr
            ? room_of_cell(floor_grid(*context.unit.system), context.unit.x, context.unit.y)
            : -1;
    return in_view(context.unit, target, room, view_record_t{sight.radius, false});
}

std::shared_ptr<unit::unit_t> held_target(const skill_rule_context_t& context) {
    if (context.has26 || !is_basic_skill(context.skill) || context.unit.hug == nullptr) {
        return nullptr;
    }
    std::shared_ptr<unit::unit_t> held = context.unit.hug->held_unit();
    if (held == nullptr || !target_predicate(context, *held)) {
        return nullptr;
    }
    const unit::side_t own = context.unit.side;
    // The sides are opposite when one unit has an ally bit and the other a foe bit. Two units with
    // only ally bits are not, and neither is a pair where one unit has no bits at all.
    const bool opposite =
        (own.ally != 0 && held->side.foe != 0) || (own.foe != 0 && held->side.ally != 0);
    return opposite ? held : nullptr;
}

bool is_mending_skill(const skill_rule_context_t& context) {
    const info::skillinf_t& skill = context.skill;
    // The cheap record and context tests come first, and each of them settles the answer without
    // searching the skill's rows.
    if (rules_unrestricted(context.unit) || (skill.u8_at(84) & 0x10u) == 0 ||
        skill.range_id() == rules_no_mending_class || context.locked || context.has26) {
        return false;
    }
    const auto rows = info::skillinf_range(skill.id());
    // A skill id can have several rows, and all three conditions have to hold in the same row; one
    // such row is enough.
    return std::any_of(rows.begin(), rows.end(), [](const info::skillinf_t& row) {
        return row.kind() == 3 && row.i32_at(36) == 23 && (row.u8_at(85) & 0x10u) != 0;
    });
}

condition_list_t condition_list(const skill_rule_context_t& context) {
    condition_list_t out;
    const info::skillinf_t& skill = context.skill;
    // Bit 5 of byte 84 has to be set and bit 7 clear. Each early return leaves the table null,
    // which the resistance functions take as nothing to remove.
    if (rules_unrestricted(context.unit) || (skill.u8_at(84) & 0x20u) == 0 ||
        (skill.u8_at(84) & 0x80u) != 0 || context.locked || context.has26) {
        return out;
    }
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&context.unit);
    if (npc == nullptr) {
        return out;
    }
    out.table = unit::complete_resist_passives(*npc, npc->resist);
    // For a skill of another kind the table is still returned, but with no conditions, and
    // resisted_by then counts any target with a record as resisted.
    if (out.table != nullptr && skill.kind() == 4) {
        for (const info::skillinf_t& row : info::skillinf_range(skill.id())) {
            if ((row.u8_at(85) & 0x10u) != 0) {
                out.conditions.insert(row.i32_at(32));
            }
        }
    }
    return out;
}

bool resisted_by(const condition_list_t& list, const unit::unit_t& target,
                 resist_verdicts_t& verdicts) {
    if (list.table == nullptr) {
        return false;
    }
    const std::int32_t id = target.record_id();
    const unit::resist_record_t* record = unit::resist_sets(*list.table, id);
    if (record == nullptr) {
        return false;
    }
    const std::int32_t grade = unit::enemy_side_grade(target.side);
    // A new pair starts at 0, meaning not decided yet, and the reference writes the verdict back
    // into the map. Targets with the same record id and grade are therefore tested once, which is
    // only right while the map serves a single condition list.
    std::int32_t& verdict = verdicts[{id, grade}];
    if (verdict == 0) {
        const std::set<std::int32_t>& resisted = record->a[static_cast<std::size_t>(grade)];
        // With the conditions 5 and 9, a resisted set of 5 alone gives 1 and the target stays; a
        // set of 5, 9 and 12 gives -1 and it goes.
        const bool all = std::all_of(list.conditions.begin(), list.conditions.end(),
                                     [&resisted](std::int32_t c) { return resisted.contains(c); });
        verdict = all ? -1 : 1;
    }
    return verdict < 0;
}

void remove_resisted_targets(const condition_list_t& list, skill_outcome_t& preview) {
    if (list.table == nullptr) {
        return;
    }
    // The map starts empty for each preview, so no verdict carries over to another condition list.
    resist_verdicts_t verdicts;
    rules_remove_targets(
        preview, [&](const unit::unit_t& target) { return resisted_by(list, target, verdicts); });
}

bool spares(const skill_rule_context_t& context, const unit::unit_t& target) {
    const std::int32_t skill_id = context.skill.id();
    const std::int32_t record_id = target.record_id();
    return context.unit.any_passive(rules_spare_kind, [&](const info::passiveinf_t& row) {
        // Rows for other skills are passed over; the first row that holds the target's record id
        // ends the search with true.
        if (row.parameter(0) != skill_id) {
            return false;
        }
        // Three ids come from the integer values and three from the floats, which are truncated:
        // 1204.7 gives 1204.
        const std::int32_t ids[6] = {row.parameter(1) == rules_unset ? 0 : row.parameter(1),
                                     row.parameter(2) == rules_unset ? 0 : row.parameter(2),
                                     row.parameter(3) == rules_unset ? 0 : row.parameter(3),
                                     // Mended: a float that is NaN, infinite or out of range reads
                                     // as id 0 instead of being cast unchecked.
                                     rules_float_int(row.value_1(), 0),
                                     rules_float_int(row.value_2(), 0),
                                     rules_float_int(row.value_3(), 0)};
        return std::find(std::begin(ids), std::end(ids), record_id) != std::end(ids);
    });
}

bool excluded_by_rows(const skill_rule_context_t& context, std::int32_t kind,
                      const unit::unit_t& target) {
    const std::int32_t skill_id = context.skill.id();
    const bool matched = context.unit.any_passive(kind, [&](const info::passiveinf_t& row) {
        if (row.parameter(1) != skill_id) {
            return false;
        }
        const bool has = target.has_group(row.parameter(0));
        // The third value flips the test. A row with group 7 and a third value of 1 matches
        // targets that have group 7; with 0 it matches those that lack it.
        return row.parameter(2) != 0 ? has : !has;
    });
    // Kind 116 works as a list of what to refuse, kind 130 as a list of what to accept. With kind
    // 130 and no row for the skill, every target would count as excluded, so callers check
    // has_exclusion_rows first.
    return kind == 130 ? !matched : matched;
}

bool has_exclusion_rows(const skill_rule_context_t& context, std::int32_t kind) {
    const std::int32_t skill_id = context.skill.id();
    return context.unit.has_passive(kind) &&
           context.unit.any_passive(kind, [skill_id](const info::passiveinf_t& row) {
               return row.parameter(1) == skill_id;
           });
}

void remove_excluded_targets(const skill_rule_context_t& context, skill_outcome_t& preview) {
    // The second pass only sees the targets that the first one left, so a target has to get past
    // both kinds to stay.
    for (const std::int32_t kind : {116, 130}) {
        if (has_exclusion_rows(context, kind)) {
            rules_remove_targets(preview, [&](const unit::unit_t& target) {
                return excluded_by_rows(context, kind, target);
            });
        }
    }
}

void remove_unit(skill_outcome_t& preview, std::uint32_t serial,
                 const h_rect_t<std::int32_t>& rect) {
    for (outcome_entry_t& entry : preview.entries) {
        // The cells go by the caller's rectangle, not by the unit's footprint, so they are removed
        // even from a placement that does not list the unit as a target.
        std::erase_if(entry.cells, [&rect](const offset_t& cell) {
            return rect.x0 <= cell.x && cell.x < rect.x1 && rect.y0 <= cell.y && cell.y < rect.y1;
        });
        std::erase_if(entry.targets, [serial](const outcome_target_t& target) {
            return target == nullptr || target->serial == serial;
        });
    }
}

bool skill_range_flag(unit::unit_t& unit, const info::skillinf_t& skill) {
    if (unit.system == nullptr || unit.system->globals == nullptr) {
        return false;
    }
    range_request_t request;
    // A skill without a range of its own borrows the unit's basic attack request. Otherwise the
    // request joins the skill's range id with the extensions from the unit's passives.
    if (skill.range_id() == info::skillinf_t::no_range) {
        request = unit.own_basic_attack_request();
    } else {
        request.range_id = skill.range_id();
        request.extensions = unit.skill_passives(&skill);
    }
    // The width is the difference of the exclusive footprint ends: x0 = 4 and x1 = 6 look up a row
    // for width 2.
    const rangeinf_t* row = find_range(unit.system->globals->kept.range_table, request,
                                       unit.footprint.x1 - unit.footprint.x0);
    return row != nullptr && (row->option & 0x100u) != 0;
}

bool range_flag(skill_rule_context_t& context) {
    // A negative result is stored as -1 rather than 0, so it too is looked up only once per
    // context.
    if (context.range_flag == 0) {
        context.range_flag = skill_range_flag(context.unit, context.skill) ? 1 : -1;
    }
    return context.range_flag > 0;
}

const info::skillinf_t* follow_up_skill(const info::skillinf_t& skill, unit::unit_t& unit) {
    const auto rows = info::skillinf_range(skill.id());
    const auto row = std::find_if(rows.begin(), rows.end(), [](const info::skillinf_t& r) {
        return r.kind() == rules_follow_up_type;
    });
    if (row == rows.end()) {
        return nullptr;
    }
    const std::int32_t first = row->i32_at(32);
    // A row that names the skill itself ends the search with no follow-up, even if its second word
    // names another skill.
    if (first == skill.id()) {
        return nullptr;
    }
    const info::skillinf_t* a = info::find_skillinf(first);
    const std::int32_t second = row->i32_at(36);
    const info::skillinf_t* b = second != 0 ? info::find_skillinf(second) : nullptr;
    // The random stream is touched only when both skills exist and the unit has AI state. Drawing
    // in other cases would shift the later results of that stream.
    if (b != nullptr) {
        if (a == nullptr) {
            return b;
        }
        ai_t* ai = ai_of(unit);
        if (ai == nullptr) {
            return a;
        }
        return chance(ai->stream[2], 0.5) ? b : a;
    }
    // `a` may be null here, when neither id led to a skill, so callers have to handle a missing
    // follow-up.
    return a;
}

void append_added_candidates(std::vector<skill_candidate_t>& candidates,
                             const added_skills_t& added) {
    // The candidates refer to the entries inside `added`, and they follow the existing ones in the
    // order the rows added them.
    for (const added_skill_t& entry : added) {
        candidates.push_back({entry.entry.ref(), 0, static_cast<std::uint8_t>(entry.flag)});
    }
}

void append_box_entry(std::vector<box_entry_t>& boxes, std::int32_t id, std::int32_t word,
                      float rate, float weight) {
    boxes.push_back({id, word, rate, weight});
}

void append_entry_candidate(std::vector<skill_candidate_t>& candidates,
                            info::learn_entry_ref_t entry) {
    // An empty reference is appended too, with flag 0. The substitution and limited filters leave
    // such a candidate in place because they test the entry before its id.
    candidates.push_back({entry, 0, static_cast<std::uint8_t>(entry ? 1 : 0)});
}

void append_weighted_flag(std::vector<weighted_flag_t>& pairs, double weight, bool flag) {
    pairs.push_back({weight, flag});
}

}  // namespace tavrin::battle::logic
