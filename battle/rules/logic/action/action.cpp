/*
 * Holds the common behaviour of an action, which ties one skill row to the act, the user and the
 * use. Construction draws a serial from the battle's counter. After that applies_to and
 * reflect_test judge a target, execute hands over to compute, and subject_for finds the snapshot
 * that stands for a unit. The defaults here change nothing: compute reports false, and the
 * condition hook reports success.
 */
#include "battle/rules/logic/action/action.h"

#include <algorithm>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

// Passive kinds of the reflect test: 101 always reflects, 137 by chance.
constexpr std::int32_t reflect_always_kind = 101;
constexpr std::int32_t reflect_chance_kind = 137;
constexpr std::int32_t attack_kind = 2;

// Whether the skill of `use` has an attack row with bit 0 of its first
// parameter byte set and bit 1 of its second parameter byte clear. The
// rows of one skill follow each other from the use's first row.
bool has_reflectable_attack_row(const use_context_t& use) {
    for (const info::skillinf_t& row : skill_rows_of(*use.skill)) {
        if (row.kind() == attack_kind && (row.u8_at(32) & 0x01u) != 0 &&
            (row.u8_at(33) & 0x02u) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const info::skillinf_t> skill_rows_of(const info::skillinf_t& first) {
    const std::span<const info::skillinf_t> rows = info::skillinf_range(first.id());
    // A row inside the table gives the rest of its skill's rows: the third of five yields three. A
    // record held elsewhere stands alone, and the span then points at the caller's object, which
    // must outlive it.
    if (!rows.empty() && &first >= rows.data() && &first < rows.data() + rows.size()) {
        return rows.subspan(static_cast<std::size_t>(&first - rows.data()));
    }
    return {&first, 1};
}

std::int32_t next_action_serial(battle_globals_t& globals) {
    // Unsigned arithmetic: the counter wraps instead of overflowing.
    std::uint32_t next = globals.kept.action_serial + 1u;
    // Zero is skipped, so 0xFFFFFFFF is followed by 1 and no action is given serial 0.
    if (next == 0u) {
        next = 1u;
    }
    globals.kept.action_serial = next;
    return static_cast<std::int32_t>(next);
}

// The action keeps the addresses of its arguments and owns none of them, so they must outlive it.
action_t::action_t(act::action_t& act, target_t& user, identified_set_t& identified,
                   use_context_t& use, const info::skillinf_t& row,
                   const info::skillinf_t* base_row)
    : system(user.unit != nullptr ? user.unit->system : nullptr),
      act(&act),
      user(&user),
      use(&use),
      row(&row),
      base_row(base_row),
      identified(&identified) {
    // A user without a unit leaves `system` null, so the counter is then reached through the act;
    // with no globals either way, no serial is drawn.
    battle_globals_t* globals = system != nullptr ? system->globals : act.globals();
    if (globals != nullptr) {
        serial = next_action_serial(*globals);
    }
}

action_t::~action_t() = default;

bool action_t::compute(act::subject_t&, target_t&) {
    return false;
}

bool action_t::execute(act::subject_t& subject, target_t& target, target_list_t&) {
    return compute(subject, target);
}

bool action_t::applies_to(const target_t& target) const {
    if (target.unit == nullptr) {
        return false;
    }
    return info::target_mask_matches(row->target_mask(), target.unit->side.ally,
                                     target.unit->side.foe);
}

std::int32_t action_t::reflect_test(target_t& target) {
    // These exclusions come before the memo, so they are judged anew on each call and leave no
    // entry.
    if ((row->flags_e() & 0x20u) == 0 || (use->skill->u8_at(83) & 0x01u) != 0 ||
        target.unit == nullptr || target.unit == user->unit || base_row != nullptr ||
        use->source_record != nullptr) {
        return reflect_none;
    }
    const std::uint32_t key = target.unit->serial;
    // One answer per target serial for this action's life: a second call must not roll again,
    // which could contradict the first and would advance the random stream.
    const auto found = reflect_memo.find(key);
    if (found != reflect_memo.end()) {
        return found->second;
    }
    std::int32_t result = reflect_none;
    if (target.unit->has_passive(reflect_always_kind)) {
        result = reflect_always;
    } else if (target.unit->has_passive(reflect_chance_kind) && has_reflectable_attack_row(*use)) {
        const double v = passive_value(*target.unit, reflect_chance_kind);
        // Only a value strictly between 0 and 1 can draw from the stream: 0.3 rolls, while 1.0
        // reflects and 0 does not, both without a draw.
        if (v >= 1.0) {
            result = reflect_by_chance;
        } else if (v > 0.0) {
            game_link_t* game = system != nullptr ? system->game() : nullptr;
            if (game != nullptr && data::reflect_stream(game->dungeon_for_change()).chance(v)) {
                result = reflect_by_chance;
            }
        }
    }
    reflect_memo.emplace(key, result);
    return result;
}

act::subject_t& action_t::subject_for(unit::unit_t& unit) {
    const auto id = static_cast<gameid::UNIT_ID>(unit.serial);
    // A unit already among the subjects gets its existing snapshot back, so repeated calls add no
    // duplicate.
    for (act::subject_t& subject : act->subjects) {
        if (subject.id == id) {
            return subject;
        }
    }
    act->subjects.emplace_back(unit);
    return act->subjects.back();
}

has_global_before_compute_t::~has_global_before_compute_t() = default;

bool has_global_before_compute_t::marks_outcome() const {
    return true;
}

has_global_after_compute_t::~has_global_after_compute_t() = default;

has_is_hit_t::~has_is_hit_t() = default;

base_add_condition_t::~base_add_condition_t() = default;

std::int32_t base_add_condition_t::add_condition(target_t&, const info::conditioninf_t&) {
    return add_succeeded;
}

}  // namespace tavrin::battle::logic
