/*
 * Copies the state of units taking part in an act into snapshots, and later turns those snapshots
 * into timed HP gauges, number pops, miss marks and voices. Rules code records changes through
 * add_hp_ex while the act is worked out; show_at then picks a moment on the timeline from the
 * act's timing and show hangs the display nodes there. Subjects and pile entries hold an `owner`
 * pointer to themselves, so they must be copied or moved through their constructors, never as raw
 * bytes.
 */
#include "battle/presentation/act/snapshot.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/driver/driver.h"
#include "base/math/math_helpers.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/timeline.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/unit.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::grid_rect_t;

grid_rect_t to_grid(const cell_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// The hidden byte: a stealthy unit between its hide and its show order.
bool snapshot_unit_hidden(const tavrin::battle::unit::unit_t& unit) {
    // The cast gives null for a unit that is not an NPC, which therefore never counts as hidden.
    const auto* npc = dynamic_cast<const tavrin::battle::unit::npc_unit_t*>(&unit);
    return npc != nullptr && npc->hide_token != nullptr;
}

// The HP display of one unit: gauges and footer after `node`, the number
// popped after `node`, the extra amount 0.4 s after the last pop. Answers
// the display's last node. `from` set: the pops travel from it to `rect`
// (a crash shows as the unit's move and its damage).
push_ptr show_hp_display(tavrin::Interface::interface_t& facade, const push_ptr& node,
                         gameid::UNIT_ID unit, std::uint32_t sides, const grid_rect_t& rect,
                         const grid_rect_t* from, const hp_ex* hp, double extra_amount,
                         bool flagged) {
    // If nothing is popped, `last` stays at `node`, so an extra amount without an HP record still
    // appears 0.4 s after `node`.
    push_ptr last = node;
    auto pop = [&](const push_ptr& after, double value, bool zero) {
        if (from != nullptr) {
            return after->push(facade.pop_signed_mark_between(*from, rect, unit, value, zero));
        }
        return after->push(facade.pop_number(rect, unit, value, zero));
    };
    if (hp != nullptr) {
        if ((sides & 0x01u) != 0) {
            node->push(facade.set_pc_hp(hp->new_value, hp->max_value, false));
        } else if ((sides & 0x02u) != 0) {
            node->push(facade.set_valet_hp(unit, hp->new_value, hp->max_value, false));
        }
        node->push(facade.animate_footer_hp(unit, hp->footer_arg, hp->max_value, hp->new_value));
        double number = shown_delta(*hp);
        bool keep = true;
        // The extra amount gets its own pop, so it is taken out of the main number and the two add
        // up to the real change. A change of 30 with 10 extra pops 20, then 10; a change of -30
        // pops -40, then 10. When the extra accounts for the whole change, the remainder is below
        // 0.5 and the main pop is dropped instead of showing 0.
        if (extra_amount > 0.0) {
            number -= extra_amount;
            keep = std::fabs(number) >= 0.5;
        }
        if (keep) {
            last = pop(node, number, flagged);
        }
    }
    if (extra_amount > 0.0) {
        last = last->push(facade.wait_time(0.4));
        last = pop(last, extra_amount, false);
    }
    return last;
}

// The snapshot of `id` among the act's units (the user and the subjects);
// null when the act holds none.
const unit_t* find_act_unit(const action_t& action, gameid::UNIT_ID id) {
    // The user is looked at first, so a unit that is both user and subject answers with the user's
    // snapshot.
    if (action.user.id == id) {
        return &action.user;
    }
    for (const subject_t& subject : action.subjects) {
        if (subject.id == id) {
            return &subject;
        }
    }
    return nullptr;
}

// Shows one unit being pushed into something: its damage pops travel from the old cell to the
// destination. The display's last node is dropped, so whatever the caller hangs on `node` does not
// wait for the crash.
void crash(tavrin::Interface::interface_t& facade, const push_ptr& node, const action_t& action,
           const crash_record_t& record, double lead) {
    const cell_rect destination = crash_destination(record.from, record.to, record.direction);
    // The caller's node sits `lead` seconds before follow, so waiting `lead` first brings the
    // crash back to follow; the motion's own delay comes on top. With the motion gone, the lock
    // fails and only `lead` remains.
    double delay = lead;
    if (auto timing = record.motion.lock()) {
        delay += timing->crash_delay;
    }
    if (record.unit == action.user.id) {
        // A crash of the user itself comes a little later and never at once: a delay of 0 becomes
        // 1/60 + 0.05, about 0.067 s, and 0.3 becomes 0.35.
        delay = std::max(delay, 1.0 / 60.0) + 0.05;
    }
    push_ptr at = node;
    if (delay > 0.0) {
        at = node->push(facade.wait_time(delay));
    }
    const unit_t* shown = find_act_unit(action, record.unit);
    const grid_rect_t from = to_grid(record.from);
    show_hp_display(facade, at, record.unit, record.sides, to_grid(destination), &from,
                    shown != nullptr ? shown->hp_change.get() : nullptr,
                    shown != nullptr ? shown->extra_amount : 0.0, action.flagged_kind);
}

// How long before follow the results show: with display flag 0x20 all of
// follow - start, with 0x40 half of it, with 0x80 a quarter; else 0.
double display_lead(const action_t& action, const timing_t& timing) {
    // The flags are tested from the largest share down, so 0x20 wins when several are set. With
    // start 1.0 and follow 2.0, 0x40 gives a lead of 0.5 and the results show at 1.5.
    const std::uint8_t flags = action.display_flags();
    const double span = timing.follow - timing.start;
    if ((flags & 0x20) != 0) {
        return span;
    }
    if ((flags & 0x40) != 0) {
        return span * 0.5;
    }
    if ((flags & 0x80) != 0) {
        return span * 0.25;
    }
    return 0.0;
}

}  // namespace

// ---------------------------------------------------------------- records

void add_hp_ex(std::shared_ptr<hp_ex>& record, double old_value, double new_value, double max_value,
               double requested_delta, bool bounded, std::int32_t footer_arg) {
    // Several changes within one act fold into a single record: the old value comes from the first
    // change, the new value, maximum and bounded flag from the latest, and the requests are
    // summed. 100 to 80 and then 80 to 50 leaves old 100 and new 50, with -20 and -30 both added
    // to the request.
    if (!record) {
        record = std::make_shared<hp_ex>();
        record->old_value = old_value;
    } else if (std::isnan(record->old_value)) {
        // A first change that knew no old value leaves it to the next one.
        record->old_value = old_value;
    }
    record->new_value = new_value;
    record->max_value = max_value;
    record->requested_delta += requested_delta;
    record->bounded = bounded;
    record->footer_arg = footer_arg;
}

// Normally the number is the real change, but when HP hits 0 or the maximum it is the requested
// amount if that is larger, so overkill and overheal stay visible. HP 30 struck for 50 ends at 0
// and shows -50, not -30; HP 90 of 100 healed by 30 shows 30, not 10.
std::int32_t shown_delta(const hp_ex& record) {
    // Truncated with NaN as 0 and saturation: a plain conversion of NaN or an
    // out-of-range double is undefined.
    const std::int64_t first = SaturatingTruncate(record.old_value);
    const std::int64_t last = SaturatingTruncate(record.new_value);
    const std::int64_t maximum = SaturatingTruncate(record.max_value);
    const std::int64_t total = SaturatingTruncate(record.requested_delta);
    // The sums are done in 64 bits so that negating or subtracting extreme values cannot overflow;
    // the clamp at the end brings the result back to 32 bits.
    std::int64_t shown = last - first;
    // A bounded record takes the limit formula whatever its new HP is; the two branches further
    // down apply it only when the new HP has reached 0 or the maximum.
    if (record.bounded && total < 0) {
        shown = std::min(-first, total);
    } else if (record.bounded && total > 0) {
        shown = std::max(maximum - first, total);
    } else if (total < 0 && last <= 0) {
        shown = std::min(-first, total);
    } else if (total > 0 && last >= maximum) {
        shown = std::max(maximum - first, total);
    }
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(shown, INT32_MIN, static_cast<std::int64_t>(INT32_MAX)));
}

// The weight falls evenly from index 0 to the opposite index 4 and is the same on both sides, so 1
// and 7 agree. An index outside 0 to 7 gets the middle weight, 3.
double mark_weight(std::int32_t direction_index) {
    switch (direction_index) {
        case 0:
            return 5.0;
        case 1:
        case 7:
            return 4.0;
        case 2:
        case 6:
            return 3.0;
        case 3:
        case 5:
            return 2.0;
        case 4:
            return 1.0;
        default:
            return 3.0;
    }
}

// A recorded move is used as it stands. If the unit did not move, a neighbouring cell is made up
// so that the pops still have somewhere to travel.
cell_rect crash_destination(const cell_rect& from, const cell_rect& to, std::int32_t direction) {
    if (!(to == from)) {
        return to;
    }
    // An invalid direction is turned away before it reaches direction_offset, and the pops then
    // stay on the spot.
    if (direction < 0 || direction > 7) {
        return from;
    }
    // One cell back against the push.
    const stratum::cell_pos_t step = stratum::direction_offset(direction);
    // Both corners shift by the same step, so the size is kept: with an offset of (1, 0), the
    // rectangle 4,4,5,5 becomes 3,4,4,5.
    const std::int32_t dx = -step.x;
    const std::int32_t dy = -step.y;
    return {from.x0 + dx, from.y0 + dy, from.x1 + dx, from.y1 + dy};
}

// ---------------------------------------------------------------- construction

namespace detail {

// Reads the live unit once. `ai_side_again` is initialised from the member `ai_side`, so `ai_side`
// must stay declared before it in the class.
pre_unit_t::pre_unit_t(const tavrin::battle::unit::unit_t& unit)
    : id(static_cast<gameid::UNIT_ID>(unit.serial)),
      record_id(unit.record_id()),
      record(unit.record),
      sides(unit.side.word()),
      silenced(unit.has_group(0x24000005)),
      ai_side(snapshot_unit_hidden(unit)),
      ai_side_again(ai_side),
      commandable(unit.special_state),
      free_for_command(unit.is_free_for_command()) {}

pre_unit_t::~pre_unit_t() = default;

}  // namespace detail

// Both cells start as the present footprint, so they differ only once something records a move.
pre_unit_t::pre_unit_t(const tavrin::battle::unit::unit_t& unit)
    : detail::pre_unit_t(unit), cell(unit.footprint), to_cell(unit.footprint) {}

pre_unit_t::~pre_unit_t() = default;

// A copy takes neither position_record nor the cached centre; the move constructor below does hand
// over position_record.
pre_unit_t::pre_unit_t(const pre_unit_t& other)
    : detail::pre_unit_t(other),
      cell(other.cell),
      to_cell(other.to_cell),
      voice_kinds(other.voice_kinds),
      voice_units(other.voice_units),
      spare_voice_kinds(other.spare_voice_kinds) {}

pre_unit_t::pre_unit_t(pre_unit_t&& other) noexcept
    : detail::pre_unit_t(other),
      cell(other.cell),
      to_cell(other.to_cell),
      position_record(std::move(other.position_record)),
      voice_kinds(std::move(other.voice_kinds)),
      voice_units(std::move(other.voice_units)),
      spare_voice_kinds(std::move(other.spare_voice_kinds)) {}

// The centre is worked out on the first call and then kept, so a change to `cell` after that call
// does not show in the result.
std::pair<float, float> pre_unit_t::centre_of() {
    // The floor's rectangle centre: a one-cell rectangle gives its cell, an
    // unset coordinate NaN. (Mended: the cache took the mid-point of the
    // exclusive ends, half a cell off the centre every reader expects.)
    if (!centre_known) {
        const stratum::point_t c = stratum::rect_center(cell);
        centre[0] = c.x;
        centre[1] = c.y;
        centre_known = true;
    }
    return {centre[0], centre[1]};
}

unit_t::unit_t(const tavrin::battle::unit::unit_t& unit) : pre_unit_t(unit) {}

unit_t::~unit_t() = default;

// `ai_record` is a raw pointer to the unit's own AI object and does not keep it alive. The passive
// values are gathered only for an act with passive_flag set.
user_t::user_t(const tavrin::battle::unit::unit_t& unit, bool creator_flag, bool passive_flag,
               const info::skillinf_t* skill)
    : unit_t(unit),
      system(unit.system),
      direction(unit.dir),
      ai_record(unit.ai.get()),
      creator_flag(creator_flag),
      passive_flag(passive_flag) {
    if (skill != nullptr) {
        // Only the rows are kept; the counts are dropped.
        for (const auto& [row, count] : unit.skill_passives(skill)) {
            skill_passives.insert(row);
        }
    }
    if (passive_flag) {
        passive_values = unit.kind32_values_sorted();
        for (const auto& v : unit.kind95_values(nullptr)) {
            scaled_passives.push_back({v.value, v.m1, v.m2});
        }
    }
}

user_t::~user_t() = default;

pre_subject_t::~pre_subject_t() = default;

// The knockback record is duplicated, while `pile` is copied as a pointer, so both copies refer to
// the same pile entries. `owner` is left out here and set by the subject_t constructors.
pre_subject_t::pre_subject_t(const pre_subject_t& other)
    : direction_index(other.direction_index),
      knockback(other.knockback ? std::make_unique<crash_record_t>(*other.knockback) : nullptr),
      pile(other.pile),
      reacted(other.reacted) {}

subject_t::subject_t(const tavrin::battle::unit::unit_t& unit) : unit_t(unit) {
    owner = this;
}

subject_t::~subject_t() = default;

// The uniquely owned extras and vital are cloned, so changing them in one subject leaves the other
// alone. A new field of subject_t must be added both here and in the move constructor, or it will
// silently keep its default.
subject_t::subject_t(const subject_t& other)
    : unit_t(other),
      pre_subject_t(other),
      extras(other.extras ? std::make_unique<extras_t>(*other.extras) : nullptr),
      first_result(other.first_result),
      second_result(other.second_result),
      third_result(other.third_result),
      result_grade(other.result_grade),
      supporter_id(other.supporter_id),
      supporter_unit(other.supporter_unit),
      supporter_flag(other.supporter_flag),
      result_codes(other.result_codes),
      reactions(other.reactions),
      died(other.died),
      endured(other.endured),
      vital(other.vital ? std::make_unique<vital_t>(*other.vital) : nullptr),
      mp_change(other.mp_change),
      fullness_change(other.fullness_change),
      reflected_back(other.reflected_back),
      instant_kill(other.instant_kill),
      sent_back(other.sent_back),
      capture_result(other.capture_result),
      after_cell(other.after_cell),
      after_direction(other.after_direction),
      spared(other.spared),
      shown_entry(other.shown_entry) {
    owner = this;
}

// Each cast moves out one base part only, so the fields that subject_t itself declares can still
// be read from `other` afterwards.
subject_t::subject_t(subject_t&& other) noexcept
    : unit_t(std::move(static_cast<unit_t&>(other))),
      pre_subject_t(std::move(static_cast<pre_subject_t&>(other))),
      extras(std::move(other.extras)),
      first_result(other.first_result),
      second_result(other.second_result),
      third_result(other.third_result),
      result_grade(other.result_grade),
      supporter_id(other.supporter_id),
      supporter_unit(other.supporter_unit),
      supporter_flag(other.supporter_flag),
      result_codes(std::move(other.result_codes)),
      reactions(std::move(other.reactions)),
      died(other.died),
      endured(other.endured),
      vital(std::move(other.vital)),
      mp_change(other.mp_change),
      fullness_change(other.fullness_change),
      reflected_back(other.reflected_back),
      instant_kill(other.instant_kill),
      sent_back(other.sent_back),
      capture_result(other.capture_result),
      after_cell(other.after_cell),
      after_direction(other.after_direction),
      spared(other.spared),
      shown_entry(other.shown_entry) {
    // The moved-in part still names the source.
    owner = this;
}

// Moves a range of subjects into raw storage. `out` must have room for the whole range and hold no
// live objects there; the sources remain constructed, so the caller still has to destroy them. The
// result is one past the last subject built, or `out` itself for an empty range.
subject_t* make_subjects(subject_t* first, subject_t* last, subject_t* out) {
    for (; first != last; ++first, ++out) {
        ::new (static_cast<void*>(out)) subject_t(std::move(*first));
    }
    return out;
}

pileup_t::pileup_t(const tavrin::battle::unit::unit_t& unit) : pre_unit_t(unit) {
    owner = this;
}

pileup_t::~pileup_t() = default;

// ---------------------------------------------------------------- display

bool unit_t::show_at(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                     const timing_t& timing, const action_t& action) {
    const double lead = display_lead(action, timing);
    push_ptr node = wait_node_at(*holders.second, timing.follow - lead);
    return show(facade, node, action, lead);
}

bool unit_t::show(tavrin::Interface::interface_t& facade, push_ptr& node, const action_t& action,
                  double /*lead*/) {
    // False means there was nothing to show and `node` is unchanged. Written as a negated
    // comparison, the test also counts a NaN extra amount as none.
    if (!hp_change && !(extra_amount > 0.0)) {
        return false;
    }
    // The numbers can appear at the user instead of at this unit, and bit 0 of position_byte
    // chooses the cell before the move over the one after it.
    const pre_unit_t& source =
        action.position_flag != 0 ? static_cast<const pre_unit_t&>(action.user) : *this;
    const cell_rect& rect = (action.position_byte & 0x01) != 0 ? source.cell : source.to_cell;
    push_ptr last = show_hp_display(facade, node, id, sides, to_grid(rect), nullptr,
                                    hp_change.get(), extra_amount, action.flagged_kind);
    // `node` moves on to 0.4 s after the last pop, so what the caller pushes next follows the
    // numbers.
    node = last->push(facade.wait_time(0.4));
    return true;
}

// Shows the HP result first, then the MP, TP and DP changes, and falls back to a miss mark if none
// of these applied. The result is false once that fallback is reached, with or without a voice,
// and true otherwise.
bool subject_t::show_at(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                        const timing_t& timing, const action_t& action) {
    const double lead = display_lead(action, timing);
    push_ptr node = wait_node_at(*holders.second, timing.follow - lead);
    const bool shown = show(facade, node, action, lead);
    bool mark = !shown && result_grade < 2;

    if (extras) {
        tavrin::Interface::implement_t* state = facade.state();
        const bool player = is_player();
        // A gauge moves only for the player, but a recorded change clears the mark for any
        // subject, since the act did have an effect.
        if (extras->mp.is_present()) {
            if (player) {
                node->push(tavrin::Interface::make_mp_callback(state, extras->mp.value,
                                                               extras->mp.maximum, mark));
            }
            mark = false;
        }
        if (extras->tp.is_present()) {
            if (player) {
                node->push(facade.set_tp(extras->tp.value, extras->tp.maximum, id, false));
            }
            mark = false;
        }
        // A DP change ends the display here, so neither mark nor voice can follow.
        if (extras->dp.is_present()) {
            if (player) {
                node->push(tavrin::Interface::make_dp_callback(state, extras->dp.value, false));
            }
            return true;
        }
    }
    if (!mark) {
        return true;
    }
    // third_result suppresses the mark itself; the voice below can then come only through
    // result_display.
    if (!third_result) {
        node = node->push(facade.pop_mark(to_grid(to_cell), id, mark_weight(direction_index)));
    }
    // Only zero against non-zero counts here: party bytes 1 and 2 are the same side for this test.
    const bool party_differs = (party_byte() == 0) != (action.side_flag == 0);
    if (!(action.result_display != 0 || (!third_result && party_differs))) {
        return false;
    }
    if (!silenced) {
        tavrin::Interface::result_entry_t entry;
        // A supporter, when there is one, speaks in place of the subject.
        entry.speaker = supporter_id != 0 ? supporter_id : record_id;
        entry.kind = supporter_flag ? 40 : 14;
        std::vector<tavrin::Interface::result_entry_t> entries{entry};
        // The voice is timed from the impact and not from `node`, so it does not wait for the
        // mark.
        wait_node_at(*holders.second, timing.impact)
            ->push(facade.show_results(std::move(entries), {}));
    }
    return false;
}

// The crashes all start from the same `node`, which crash does not advance, so the subject's own
// numbers are not held back by them.
bool subject_t::show(tavrin::Interface::interface_t& facade, push_ptr& node, const action_t& action,
                     double lead) {
    if (knockback) {
        crash(facade, node, action, *knockback, lead);
    }
    // The pile is a linked list ending in null, and each entry can hold up to two crashes.
    for (const pileup_t* entry = pile.get(); entry != nullptr; entry = entry->pile.get()) {
        if (entry->knockback) {
            crash(facade, node, action, *entry->knockback, lead);
        }
        if (entry->second) {
            crash(facade, node, action, *entry->second, lead);
        }
    }
    return unit_t::show(facade, node, action, lead);
}

}  // namespace tavrin::battle::act
