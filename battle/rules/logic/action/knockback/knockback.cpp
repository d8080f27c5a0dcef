/*
 * Throws an act's hit targets back once the per-target work is done, and turns each contact on the
 * way into HP loss, log lines and crash records. global_after_compute calls knock_back for one
 * target after another; knock_back lets push_units move the footprints, then walks the shoved
 * units outward and calls crash for each contact. The down_units map is shared by the whole pass:
 * crash adds the units it brings down, and push_units holds them upright so later pushes still
 * meet them. Crash records already in the act also matter, since a unit named in one is not
 * knocked back again.
 */
#include "battle/rules/logic/action/knockback/knockback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/knockback_record.h"
#include "battle/rules/logic/action/attack.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Has to stay equal to push_immovable_kind in push.cpp: here it keeps a target from being thrown,
// there it keeps a bystander from being shoved.
constexpr std::int32_t kb_immovable_kind = 136;
constexpr std::int32_t kb_factor_kind = 7;
constexpr std::uint8_t kb_voice_bit = 0x20;
constexpr std::int32_t kb_pile_code = 12;
constexpr std::int32_t kb_down_same_side_code = 16;
constexpr std::int32_t kb_down_other_side_code = 17;
constexpr std::int32_t kb_down_cause_same_side = 5;
constexpr std::int32_t kb_break_timing = 2;
// The crash ratios of the battle configuration: the player, companions,
// other units and hostile units with bit 1 of their hostile byte.
constexpr std::int32_t kb_ratio_player_cell = 65;
constexpr std::int32_t kb_ratio_valet_cell = 66;
constexpr std::int32_t kb_ratio_other_cell = 67;
constexpr std::int32_t kb_ratio_boss_cell = 68;
constexpr double kb_ratio_default = 0.01;
constexpr char16_t kb_wall_col_friendly[] = u"[ff8000]";
constexpr char16_t kb_wall_col_other[] = u"[80ffff]";

bool kb_voiced(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & kb_voice_bit) != 0;
}

// A text that comes out empty adds no entry to the log.
void kb_append(act::action_t& act, const bttext::message_t& message) {
    std::u16string text = message.str();
    if (!text.empty()) {
        act.add_show_log6_moved(act::log_text_t(text));
    }
}

void kb_log_unit(act::action_t& act, std::int32_t key, const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    kb_append(act, message);
}

// The live other end of the unit's hug: the unit it holds, else the unit
// holding it; null outside a hug.
std::shared_ptr<unit::unit_t> kb_hug_partner(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        if (std::shared_ptr<unit::unit_t> held = unit.hug->held_unit()) {
            return held;
        }
    }
    return unit.hugger();
}

// Compares only whether the ally byte is zero, so units with ally values 1 and 2 are on the same
// side.
bool kb_same_side(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.side.ally == 0) == (b.side.ally == 0);
}

// The order of the tests decides when several bits are set: ally bit 1 wins over ally bit 2, and
// the foe byte counts only when neither is set.
double kb_ratio(const unit::unit_t& unit) {
    std::int32_t cell = kb_ratio_other_cell;
    if ((unit.side.ally & 0x01u) != 0) {
        cell = kb_ratio_player_cell;
    } else if ((unit.side.ally & 0x02u) != 0) {
        cell = kb_ratio_valet_cell;
    } else if ((unit.side.foe & 0x02u) != 0) {
        cell = kb_ratio_boss_cell;
    }
    return config::get_double(cell, kb_ratio_default);
}

// 1 + p + n in single precision: p the largest positive and n the most
// negative first value of the unit's kind-7 rows (0 when none).
float kb_factor(const unit::unit_t& unit) {
    float p = 0.0f;
    float n = 0.0f;
    for (const auto& [row, count] : unit.passives_of(kb_factor_kind)) {
        (void)count;
        if (row == nullptr) {
            continue;
        }
        const float v = row->value_1();
        // Rows do not add up; only the strongest of each sign counts. Values 0.5, 0.25 and -0.25
        // give p = 0.5 and n = -0.25, so the factor is 1.25.
        p = std::max(p, v);
        n = std::min(n, v);
    }
    const float one = 1.0f;
    const float partial = one + p;
    return partial + n;
}

// The squared distance is enough for sorting, so no root is taken.
double kb_centre_distance2(const push_rect_t& a, const push_rect_t& b) {
    const stratum::point_t ca = stratum::rect_center(a);
    const stratum::point_t cb = stratum::rect_center(b);
    const double dx = static_cast<double>(ca.x) - static_cast<double>(cb.x);
    const double dy = static_cast<double>(ca.y) - static_cast<double>(cb.y);
    return dx * dx + dy * dy;
}

bool kb_record_names(const std::unique_ptr<act::crash_record_t>& record, std::uint32_t serial) {
    return record != nullptr && static_cast<std::uint32_t>(record->unit) == serial;
}

}  // namespace

bool crash_names_unit(const act::action_t& act, std::uint32_t serial) {
    for (const act::subject_t& subject : act.subjects) {
        if (kb_record_names(subject.knockback, serial)) {
            return true;
        }
        // Each chain entry can hold two records: knockback for its unit running into something,
        // and second for the same unit being struck.
        for (const act::pileup_t* entry = subject.pile.get(); entry != nullptr;
             entry = entry->pile.get()) {
            if (kb_record_names(entry->knockback, serial) ||
                kb_record_names(entry->second, serial)) {
                return true;
            }
        }
    }
    return false;
}

// With a ratio of 0.01 and a factor of 1, a maximum of 250 gives 2.5 and rounds to 2, while 350
// gives 3.5 and rounds to 4. A maximum of 40 gives 0.4, which rounds to 0 and is raised to 1, so a
// crash costs at least one HP. The same floor catches a factor of zero or less.
std::int32_t crash_damage(double max_hp, double ratio, float factor) {
    double damage = max_hp * ratio;
    if (factor != 1.0f) {
        damage *= static_cast<double>(factor);
    }
    // Mended: a damage that is no number (a broken ratio or maximum) hurts
    // by the smallest amount instead of an undefined one.
    if (!std::isfinite(damage)) {
        return 1;
    }
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(damage);
    const std::int32_t whole = tdl::truncate_to<std::int32_t>(rounded);
    return std::clamp(whole, 1, std::numeric_limits<std::int32_t>::max());
}

knockback_t::~knockback_t() = default;

// Pushing and turning are separate passes because a later push may shove an earlier target and set
// its dir to the push facing, which would undo a turn made too soon.
void knockback_t::global_after_compute(target_list_t& targets, std::int32_t) {
    if (act == nullptr) {
        return;
    }
    // 1.
    down_units_t down_units;
    for (const auto& target : targets) {
        if (target != nullptr && target->unit != nullptr && target->unit->raw_hp() < 1.0) {
            if (std::shared_ptr<unit::unit_t> handle = target->unit->shared_unit()) {
                // std::move only makes a reference here, so the serial is still read from a valid
                // handle before emplace takes the pointer over. The map then shares ownership of
                // the unit for the rest of the pass.
                down_units.emplace(handle->serial, std::move(handle));
            }
        }
    }
    // 2.
    std::vector<unit::unit_t*> remembered;
    for (const auto& target : targets) {
        if (target == nullptr || target->unit == nullptr) {
            continue;
        }
        const std::uint32_t serial = target->unit->serial;
        // The latest subject of the unit.
        std::size_t index = act->subjects.size();
        for (std::size_t i = act->subjects.size(); i-- > 0;) {
            if (static_cast<std::uint32_t>(act->subjects[i].id) == serial) {
                index = i;
                break;
            }
        }
        if (index >= act->subjects.size()) {
            continue;
        }
        // Remembered before the attempt, so a target that knock_back refuses still turns around in
        // the last step.
        remembered.push_back(target->unit);
        knock_back(index, *target, down_units);
    }
    // 3.
    if (row->i32_at(40) == 0) {
        return;
    }
    for (unit::unit_t* unit : remembered) {
        // Adds half a turn on the eight directions: 6 becomes 10 and wraps to 2. The second + 8
        // keeps a negative dir within 0..7, so -6 becomes -2 and then 6.
        unit->dir = ((unit->dir + 4) % 8 + 8) % 8;
        for (auto s = act->subjects.rbegin(); s != act->subjects.rend(); ++s) {
            if (static_cast<std::uint32_t>(s->id) == unit->serial) {
                // Replaces the facing that knock_back stored, so the subject ends with the same
                // direction as the unit. Only the latest subject is touched, the one found by the
                // same backward search above.
                s->after_direction = unit->dir;
                break;
            }
        }
    }
}

// All refusals come before the first change. After them the order is fixed: end the hug, push, log
// the flight, build the pile-up chain with its crashes, then handle what stopped the last unit.
// The result is then true even if no footprint moved.
bool knockback_t::knock_back(std::size_t subject_index, target_t& target,
                             down_units_t& down_units) {
    unit::unit_t* unit = target.unit;
    if (act == nullptr || system == nullptr || user == nullptr || user->unit == nullptr ||
        unit == nullptr || subject_index >= act->subjects.size()) {
        return false;
    }
    // 1.
    if (act->subjects[subject_index].hit() < 2 || is_fixed_unit(*unit) || has_stranded_hug(*unit) ||
        unit->has_passive(kb_immovable_kind) || crash_names_unit(*act, unit->serial)) {
        // The last test above covers units that an earlier target's push has already shoved or
        // crashed, so one act does not throw them a second time.
        return false;
    }
    // 2. The partner's hug group goes; the dispatcher presents the end.
    if (const std::shared_ptr<unit::unit_t> partner = kb_hug_partner(*unit)) {
        end_hug_in_act(*act, *partner, 0);
    }
    // 3.
    push_report_t report;
    // On return the footprints are already final. The report keeps what the presentation steps
    // below need: who was involved, where each unit stood first, and what still blocked it.
    const std::int32_t d =
        push_units(*system, *user->unit, *unit, *row, report, down_units, nullptr);
    // The thrown unit faces against its flight: pushed in direction 2 it faces 6. A push without
    // direction (-1) falls back to 3.
    const std::int32_t facing = d < 0 ? 3 : (d + 4) % 8;
    const crash_context_t context{subject_index, &down_units, facing};
    // 4.
    kb_log_unit(*act,
                unit->side.ally != 0 ? knockback_key::friendly_flies : knockback_key::other_flies,
                *unit);
    // 5.
    {
        act::subject_t& subject = act->subjects[subject_index];
        subject.after_cell = unit->footprint;
        subject.after_direction = facing;
    }
    // 6. The shoved units by distance from the target; equal distances in
    // serial order, so reruns agree.
    report.moved.erase(unit->serial);
    // The target was taken out of the moved units because it is the subject and heads the chain
    // itself; only the others become pile-up entries.
    std::vector<unit::unit_t*> shoved;
    for (const auto& [serial, moved] : report.moved) {
        (void)serial;
        shoved.push_back(moved);
    }
    const push_rect_t centre_of = unit->footprint;
    std::stable_sort(shoved.begin(), shoved.end(),
                     [&centre_of](const unit::unit_t* a, const unit::unit_t* b) {
                         return kb_centre_distance2(a->footprint, centre_of) <
                                kb_centre_distance2(b->footprint, centre_of);
                     });
    // The holder: the subject, then each new pile-up entry.
    std::shared_ptr<act::pileup_t> holder_pile;
    // These lambdas capture holder_pile by reference, so moving it on at the end of each round
    // redirects all of them to the new entry.
    const auto holder_before = [&]() {
        return holder_pile != nullptr ? holder_pile->cell : act->subjects[subject_index].cell;
    };
    const auto set_holder_record = [&](std::unique_ptr<act::crash_record_t> record) {
        if (holder_pile != nullptr) {
            holder_pile->knockback = std::move(record);
        } else {
            act->subjects[subject_index].knockback = std::move(record);
        }
    };
    const auto holder_friendly = [&]() {
        const act::pre_unit_t& snapshot = holder_pile != nullptr
                                              ? static_cast<const act::pre_unit_t&>(*holder_pile)
                                              : act->subjects[subject_index];
        return snapshot.party_byte() != 0;
    };
    // For target T with A and B shoved, ordered by distance, T runs into A, then A runs into B. A
    // is therefore hurt twice, once as the struck unit and once as the runner. B is struck by A
    // and crashes again only if something stopped it.
    unit::unit_t* previous = unit;
    for (unit::unit_t* moved : shoved) {
        // 6.1
        moved->dir = facing;
        // 6.2
        const auto origin = report.origins.find(moved->serial);
        // The place before the push comes from the report, since the footprint has already been
        // changed. The footprint itself serves only when no origin was noted.
        const push_rect_t before =
            origin != report.origins.end() ? origin->second.second : moved->footprint;
        std::shared_ptr<act::pileup_t> pile = act::make_pileup(
            *moved, facing, before, moved->footprint, kb_voiced(*moved) ? kb_pile_code : 0);
        // The subject owns the first entry and each entry owns the next, which is the chain
        // crash_names_unit walks.
        if (holder_pile != nullptr) {
            holder_pile->pile = pile;
        } else {
            act->subjects[subject_index].pile = pile;
        }
        // 6.3
        kb_log_unit(*act, knockback_key::runs_into, *moved);
        // 6.4
        set_holder_record(crash(context, pile, *previous, holder_before(), true, false));
        // 6.5
        pile->second = crash(context, pile, *moved, pile->cell, false, false);
        // 6.6
        kb_log_unit(*act, knockback_key::struck, *moved);
        // 6.7
        previous = moved;
        // Moves on only after both crashes, because the runner's record had to go to the previous
        // holder. From here the struck unit is the next runner.
        holder_pile = pile;
    }
    // 7.
    const auto collision = report.collisions.find(previous->serial);
    // Only the last unit of the chain is looked up; the others ended against the next unit, which
    // the loop has handled. If nobody was shoved, this is the target itself.
    if (collision != report.collisions.end()) {
        // A null obstacle in the report means a wall. An obstacle unit gets a log line but takes
        // no crash damage; only the runner does.
        if (const unit::unit_t* obstacle = collision->second.second) {
            kb_log_unit(*act, knockback_key::runs_into, *obstacle);
        } else {
            bttext::message_t message(bttext::plain_text(knockback_key::wall, 0));
            message.set_col(holder_friendly() ? kb_wall_col_friendly : kb_wall_col_other);
            kb_append(*act, message);
        }
        // Overwrites no record from the loop: a holder receives one only when another unit follows
        // it, and nothing follows the last.
        set_holder_record(crash(context, nullptr, *previous, holder_before(), true, true));
    }
    // 8.
    return true;
}

// Applies the damage at once and hands the finished record to the caller, who must store it in the
// chain. The HP written here carries into the unit's next crash, so the order of calls changes the
// results.
std::unique_ptr<act::crash_record_t> knockback_t::crash(
    const crash_context_t& context, const std::shared_ptr<act::pileup_t>& partner,
    unit::unit_t& unit, const push_rect_t& from, bool first, bool wall) {
    // 1.
    const double ratio = kb_ratio(unit);
    // 2.
    const double max_hp = unit.max_hp();
    // Capped so that HP above the maximum does not cushion the crash.
    const double hp_before = std::min(unit.hp(), max_hp);
    // 3, 4.
    const float factor = unit.has_passive(kb_factor_kind) ? kb_factor(unit) : 1.0f;
    // Based on the maximum, not on the current HP: with 1000 maximum HP and a ratio of 0.01 the
    // damage is 10, however hurt the unit already is.
    const std::int32_t damage = crash_damage(max_hp, ratio, factor);
    // 5.
    unit.put_hp(hp_before - static_cast<double>(damage), false, max_hp);
    // 6.
    const double hp_after = unit.raw_hp();
    // Judged by the HP read back after put_hp rather than by the subtraction, so the record shows
    // what the unit really has.
    const bool down = hp_after < 1.0;
    const bool pinch = unit.is_pinch();
    // 7.
    std::int32_t down_code = -1;
    if (down) {
        const bool same_side =
            user != nullptr && user->unit != nullptr && kb_same_side(unit, *user->unit);
        // The cause is 5 when the unit shares the user's side and 0 when it does not; a unit that
        // survives keeps -1.
        down_code = same_side ? kb_down_cause_same_side : 0;
        if (kb_voiced(unit) && act != nullptr) {
            const std::int32_t code = same_side ? kb_down_same_side_code : kb_down_other_side_code;
            act::subject_t& subject = act->subjects[context.subject];
            if (static_cast<std::uint32_t>(subject.id) == unit.serial) {
                subject.voice_kinds.push_back(code);
            } else if (partner != nullptr) {
                partner->voice_kinds.push_back(code);
            }
        }
        if (context.down_units != nullptr) {
            if (std::shared_ptr<unit::unit_t> handle = unit.shared_unit()) {
                // A unit brought down here still counts as standing for the pushes of later
                // targets, because push_units lifts the units in this map.
                context.down_units->emplace(handle->serial, std::move(handle));
            }
        }
    }
    // 8.
    if (act != nullptr) {
        bttext::message_t message(bttext::plain_text(knockback_key::crash, 0));
        replace_unit_tag(message, unit);
        message.set_num(damage);
        message.set_col(u"[]");
        kb_append(*act, message);
    }
    // 9.
    knockback_values_t values;
    // The last value is the change rather than the damage, so a damage of 10 is stored as -10.
    values.times = {hp_before, hp_after, max_hp, -static_cast<double>(damage)};
    values.value = pinch ? 1 : 0;
    values.from = from;
    values.direction = context.facing;
    values.state = down ? 1 : 0;
    values.cause = down_code;
    values.first = first ? 1 : 0;
    values.wall = wall ? 1 : 0;
    // A weak pointer, because the struck unit's record is stored in the very entry it refers to; a
    // shared one held there would keep the entry alive forever.
    std::weak_ptr<const act::crash_timing_t> motion;
    if (partner != nullptr) {
        motion = std::static_pointer_cast<const act::crash_timing_t>(partner);
    }
    std::unique_ptr<act::crash_record_t> record = make_knockback_record(motion, unit, values);
    // 10.
    if (act != nullptr && break_conditions(*act, unit, nullptr, kb_break_timing, nullptr)) {
        // Read after break_conditions has reported a break, so the lists hold what the unit has
        // left, not what it lost.
        std::vector<std::int32_t> conditions = unit.kind32_values_sorted();
        std::vector<std::int32_t> auras;
        for (const unit::kind95_value_t& v : unit.kind95_values(nullptr)) {
            auras.push_back(v.value);
        }
        act->add_actor_condition(static_cast<gameid::UNIT_ID>(unit.serial), std::move(conditions),
                                 std::move(auras), 1);
    }
    // 11.
    return record;
}

}  // namespace tavrin::battle::logic
