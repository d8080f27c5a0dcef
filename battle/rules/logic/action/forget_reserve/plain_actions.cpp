/*
 * Runs effect rows that need little or no work on the targets: some only report success, one turns
 * damage or a status value into HP for the user, and one logs a configurable text. The absorb is
 * split over two steps that must run in order: compute heals the user target by target and adds to
 * a running sum, then global_after_compute turns the sum into one log line and clears it. The
 * message does its work before the targets are computed and draws on the substitution list kept in
 * the globals, which it also trims. Row parameters are read by byte offset.
 */
#include "battle/rules/logic/action/forget_reserve/plain_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/math/math_helpers.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "battle/state/data/text_substitutions.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t absorb_flags_offset = 32;
constexpr std::int32_t absorb_kind_offset = 36;
constexpr std::int32_t absorb_factor_offset = 52;
constexpr std::int32_t absorb_addend_offset = 56;
constexpr std::uint32_t absorb_down_counts = 0x01u;
constexpr std::uint32_t absorb_no_hit_needed = 0x02u;
// Row words are read as signed, so the marker is held as the smallest 32-bit integer and compares
// directly with i32_at.
constexpr std::int32_t absorb_damage_kind = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t absorb_hp_kind = 10;
constexpr std::int32_t absorb_line_key = 16;
constexpr std::int32_t message_key_offset = 32;
constexpr std::int32_t message_channel_offset = 40;

// The log line of `channel` (0 to 8) with `text` shared.
template <std::int32_t N>
void push_line(act::action_t& act, const act::log_text_t& text) {
    // The suborder of channel 0 takes one constructor argument more than the others, so the choice
    // is made at compile time and only the fitting call is instantiated.
    if constexpr (N == 0) {
        act.push_suborder(std::make_unique<act::show_log_t<0>>(text, nullptr, 0, act.globals()));
    } else {
        act.push_suborder(std::make_unique<act::show_log_t<N>>(text, nullptr, act.globals()));
    }
}

void push_channel_line(act::action_t& act, std::int32_t channel, const act::log_text_t& text) {
    // The channel is a run-time value but the suborder type is a template argument, so each
    // channel is spelled out; 5 shares the default branch with values out of range.
    switch (channel) {
        case 0:
            return push_line<0>(act, text);
        case 1:
            return push_line<1>(act, text);
        case 2:
            return push_line<2>(act, text);
        case 3:
            return push_line<3>(act, text);
        case 4:
            return push_line<4>(act, text);
        case 6:
            return push_line<6>(act, text);
        case 7:
            return push_line<7>(act, text);
        case 8:
            return push_line<8>(act, text);
        default:
            return push_line<5>(act, text);
    }
}

// Whether a substitution's owner names the user: top byte 0 the id of the
// record the user entered the battle with, 0x20 its serial.
bool owner_matches(std::int32_t owner, const unit::unit_t& user) {
    // The cast to unsigned keeps the shift from copying a sign bit down. An owner of 0x20000005
    // gives 0x20 and is compared with the serial, while 0x00000005 gives 0 and is compared with
    // the record id.
    const std::uint32_t top = static_cast<std::uint32_t>(owner) >> 24;
    if (top == 0) {
        return user.origin_record != nullptr && user.origin_record->id() == owner;
    }
    if (top == 0x20) {
        return static_cast<std::uint32_t>(owner) == user.serial;
    }
    return false;
}

// Whether a substitution's key names the use: top byte 2 to 8 its item id,
// 0x10 the effect row's first word.
bool key_matches(std::int32_t key, const use_context_t& use, const info::skillinf_t& row) {
    // A key of 0x03000012 gives 3 and is compared with the item id; one of 0x10000012 gives 0x10
    // and is compared with the row. A key with another top byte matches no use, so its entry can
    // only leave the list by age.
    const std::uint32_t top = static_cast<std::uint32_t>(key) >> 24;
    if (top >= 2 && top <= 8) {
        return key == use.item_id;
    }
    if (top == 0x10) {
        return key == row.i32_at(0);
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- plain kinds

hit_t::~hit_t() = default;

bool hit_t::compute(act::subject_t&, target_t&) {
    return true;
}

// Answers without a roll or a look at the target.
bool hit_t::is_hit(target_t&) {
    return true;
}

req_step_t::~req_step_t() = default;

bool req_step_t::compute(act::subject_t&, target_t&) {
    return true;
}

nothing_t::~nothing_t() = default;

bool nothing_t::compute(act::subject_t&, target_t&) {
    return true;
}

// ---------------------------------------------------------------- absorb_t

absorb_t::~absorb_t() = default;

bool absorb_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    if (unit == nullptr || user->unit == nullptr || unit->is_record_flagged()) {
        return false;
    }
    const std::uint32_t flags = row->u32_at(absorb_flags_offset);
    // Hit levels 0 and 1 both count as a miss here.
    if ((flags & absorb_no_hit_needed) == 0 && subject.hit() < 2) {
        return false;
    }
    // Down means less than one whole HP, so a unit at 0.5 is turned away as well.
    if ((flags & absorb_down_counts) == 0 && unit->raw_hp() < 1.0) {
        return false;
    }
    const std::int32_t kind = row->i32_at(absorb_kind_offset);
    const double factor = row->f32_at(absorb_factor_offset);
    double amount = 0.0;
    if (kind == absorb_damage_kind) {
        const double dealt = target.damage_taken;
        // The negated comparison also rejects NaN, which a test for dealt <= 0.0 would let
        // through. Without this exit the minimum of 1 below would pay the user for a target that
        // lost nothing.
        if (!(dealt > 0.0)) {
            return false;
        }
        // With factor 0.5 and 7 damage this is 3.5, which is cut to 3 below; a factor of 0.1 gives
        // about 0.7, which floors to 0 and is raised to 1. The addend plays no part in this
        // branch.
        amount = factor * dealt;
    } else {
        amount = factor * value_of(target, kind) + row->f32_at(absorb_addend_offset);
    }
    // Mended: a NaN amount gives 1, whichever operand of the larger-of the
    // NaN stands in.
    const double floored = std::floor(amount);
    amount = std::isnan(floored) ? 1.0 : std::max(1.0, floored);
    const double before = value_of(*user, absorb_hp_kind);
    double after = before + amount;
    bool endured = false;
    endure(*user, after, before, endured);
    // The user's target entry holds its own copy of the maximum, so it is refreshed before the HP
    // change below is recorded with it.
    if (user->unit->put_hp(after, false, user->max_hp)) {
        user->max_hp = user->unit->max_hp();
    }
    // is_pinch is asked after put_hp, so the recorded state belongs to the new HP and not to the
    // old.
    act::add_hp_ex(act->user.hp_change, before, after, user->max_hp, amount, false,
                   user->unit->is_pinch() ? 1 : 0);
    act->user.absorbed += amount;
    // Amounts are floored one by one before they are summed: two targets worth 3.5 each add 3 + 3
    // = 6, not 7.
    absorbed += amount;
    return true;
}

void absorb_t::global_after_compute(target_list_t&, std::int32_t) {
    // Each successful target adds at least 1, so a sum of 0 means that no target gave anything and
    // no line is due.
    if (absorbed > 0.0) {
        if (act->user.hp_change != nullptr && user->unit != nullptr) {
            bttext::message_t message(bttext::plain_text(absorb_line_key, 0));
            replace_unit_tag(message, *user->unit);
            // Mended: the sum is cut to an int saturating (NaN as 0), not by
            // a plain conversion.
            message.set_num(SaturatingTruncate(absorbed));
            message.set_col(u"[]");
            const std::u16string text = message.str();
            act->add_show_log4_moved(act::log_text_t(std::u16string_view(text)));
        }
    }
    // Cleared even when no line could be written; otherwise a later pass would log the same HP
    // again.
    absorbed = 0.0;
}

// ---------------------------------------------------------------- message_t

message_t::~message_t() = default;

bool message_t::global_before_compute(target_list_t&) {
    const std::int32_t key = row->i32_at(message_key_offset);
    // Leaves before the pending substitutions are looked at, so a row without a text neither uses
    // them up nor drops old ones.
    if (key == 0) {
        return true;
    }
    bttext::message_t message(bttext::plain_text(key, 0));
    if (system != nullptr && system->globals != nullptr && user->unit != nullptr) {
        std::vector<text_substitution_t>& pending = system->globals->kept.text_substitutions;
        // Entries stamped at or before this moment are too old. At time 100 with a lifetime of 30
        // the limit is 70: an entry from 70 goes, one from 70.5 stays.
        const double oldest = GetHighResolutionTime() - text_substitution_lifetime;
        // The loop header has no increment because erase already returns the next entry; advancing
        // as well would skip one.
        for (auto it = pending.begin(); it != pending.end();) {
            // The match is tested before the age, so an entry past its lifetime is still used if
            // it fits this use.
            if (owner_matches(it->owner, *user->unit) && key_matches(it->key, *use, *row)) {
                // The text is handed over as a view into the entry, so the replacement has to come
                // before the erase. An empty colour is passed as null.
                message.replace(it->placeholder, std::u16string_view(it->text),
                                it->colour.empty() ? nullptr : it->colour.c_str());
                it = pending.erase(it);
            } else if (it->time <= oldest) {
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (user->unit != nullptr) {
        replace_unit_tag(message, *user->unit);
    }
    const std::u16string text = message.str();
    push_channel_line(*act, row->i32_at(message_channel_offset),
                      act::log_text_t(std::u16string_view(text)));
    return true;
}

}  // namespace tavrin::battle::logic
