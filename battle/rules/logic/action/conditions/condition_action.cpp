/*
 * Decides whether the condition named by a skill row takes hold on a target, and gives it or turns
 * it back on the user. compute leads to apply, which filters the target, checks for reflection,
 * asks resolve_once and ends in give_list, where turns, bonus and text are worked out before
 * give_condition. is_hit asks the same questions and shares hit_memo with apply, so a unit's
 * answer, once drawn, holds for both. condition_usefulness stands apart and rates a row for a user
 * and a target without an action.
 */
#include "battle/rules/logic/action/conditions/condition_action.h"

#include <cmath>
#include <limits>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/conditions/condition_rules.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t kind4_bonus_kind = 111;
constexpr std::int32_t kind4_watch_condition = 0x24000012;
constexpr std::int32_t kind4_timer_cell = 180;
constexpr std::int32_t kind4_timer_default = 12;
constexpr std::int32_t kind4_sleep_condition = 0x24000002;
constexpr std::int32_t kind4_code_reacts = 12;

// Sums in 64 bits, held in the int32 range: durations and bonuses must not
// wrap into negative or permanent values.
std::int32_t kind4_saturated(std::int64_t sum) {
    // For example, 2147483640 + 20 is held at 2147483647.
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

bool kind4_untouchable(const unit::unit_t& unit) {
    // A unit without a record counts as touchable.
    return unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
}

// Both end columns (or both end rows) of the target's footprint lie
// outside the user's widened by one; exclusive ends.
bool kind4_far(const unit::unit_t& user, const unit::unit_t& target) {
    const auto& u = user.footprint;
    const auto& t = target.footprint;
    const auto outside = [](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        return v < lo || v > hi;
    };
    // x1 is exclusive, so it is itself the column just past the user. A user on column 5 (x0 5, x1
    // 6) covers 4 to 6 once widened: a one-cell target on column 6 is near, one on column 7 is
    // far. Being outside in one axis is enough, and a diagonal neighbour is near.
    const bool columns = outside(t.x0, u.x0 - 1, u.x1) && outside(t.x1 - 1, u.x0 - 1, u.x1);
    const bool rows = outside(t.y0, u.y0 - 1, u.y1) && outside(t.y1 - 1, u.y0 - 1, u.y1);
    return columns || rows;
}

void kind4_add_result_code(act::unit_t& snapshot, std::int32_t code) {
    // The subject and user snapshots each have a result_codes list of their own, hence the two
    // casts; any other snapshot is left unchanged.
    if (auto* subject = dynamic_cast<act::subject_t*>(&snapshot)) {
        subject->result_codes.push_back(code);
    } else if (auto* user = dynamic_cast<act::user_t*>(&snapshot)) {
        user->result_codes.push_back(code);
    }
}

}  // namespace

condition_t::~condition_t() = default;

std::int32_t condition_t::condition_id() const {
    return row->i32_at(32);
}

std::int32_t condition_t::turns_for(std::int32_t receiver_class) const {
    // The class picks one of three neighbouring values: 0 reads offset 36, 1 reads 40 and 2 reads
    // 44. Clamping keeps a class such as -1 or 5 from reading other fields of the row.
    const std::int32_t k = receiver_class < 0 ? 0 : (receiver_class > 2 ? 2 : receiver_class);
    return row->i32_at(static_cast<std::size_t>(36 + 4 * k));
}

std::int32_t condition_t::strength() const {
    return row->i32_at(48);
}

// Chance in percent for a near target, and for a far one too when r1 is NaN.
float condition_t::r0() const {
    return row->f32_at(52);
}

// Chance in percent for a far target; NaN means the row sets none.
float condition_t::r1() const {
    return row->f32_at(56);
}

// Upper bound of the extra turns give_list draws; NaN means no draw.
float condition_t::r2() const {
    return row->f32_at(60);
}

// A text number stored as a real. give_list truncates it, and 0 means no text.
float condition_t::text_key() const {
    return row->f32_at(64);
}

bool condition_t::compute(act::subject_t& subject, target_t& target) {
    std::int32_t& hit = subject.hit();
    // The test hit > 1 is evaluated before apply runs, so apply's own write to hit cannot affect
    // it.
    return apply(subject, hit, target, hit > 1, nullptr);
}

std::int32_t condition_t::add_condition(target_t& target, const info::conditioninf_t& condition) {
    // 1.
    const unit::unit_t* user_unit = user != nullptr ? user->unit : nullptr;
    const bool far =
        user_unit != nullptr && target.unit != nullptr && kind4_far(*user_unit, *target.unit);
    // 2.
    const double near_chance = r0();
    const double far_chance = r1();
    // A row with neither chance set succeeds without a roll.
    if (std::isnan(far_chance) && std::isnan(near_chance)) {
        return add_succeeded;
    }
    // With r0 80 and r1 30 a near target gets 80 and a far one 30; with r1 NaN both get 80.
    double c = !std::isnan(far_chance) && far ? far_chance : near_chance;
    // 3.
    if (c >= 100.0) {
        return add_certain;
    }
    // 4.
    c = raise_chance(*this, condition, c);
    // 5.
    return condition_chance(*this, target, c) ? add_succeeded : add_failed;
}

bool condition_t::resolve_once(target_t& target, const info::conditioninf_t* record) {
    // Asked on every call, ahead of the memo, and a refusal here is not remembered. A null record
    // has to be turned away at this point, because it is dereferenced below.
    if (!condition_applies(*this, target, record)) {
        return false;
    }
    // The key is the unit alone, so once an answer is stored, later calls for that unit repeat it
    // without a new roll, whichever record they bring.
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    const bool accepted = resolve_condition(*this, target, *record, false);
    // Stored as 0 for accepted and 1 for refused, which is why the lookup above compares with 0.
    hit_memo.emplace(target.unit, accepted ? 0 : 1);
    return accepted;
}

bool condition_t::is_hit(target_t& target) {
    const info::conditioninf_t* record = info::find_conditioninf(condition_id());
    // A reflected condition is rolled against the user later, in apply. Here only its
    // applicability to the target is asked, and the memo stays untouched.
    if (record != nullptr && record->i32_at(16) != 0 && reflect_test(target) != reflect_none) {
        return condition_applies(*this, target, record);
    }
    return resolve_once(target, record);
}

bool condition_t::apply(act::unit_t& subject, std::int32_t& hit, target_t& target, bool allowed,
                        const std::function<void()>* hook) {
    // 1.
    if (!allowed || target.unit == nullptr || target.unit->raw_hp() < 1.0 ||
        kind4_untouchable(*target.unit)) {
        return false;
    }
    // 2.
    const info::conditioninf_t* record = info::find_conditioninf(condition_id());
    std::vector<const info::conditioninf_t*> reflected;
    if (record != nullptr && record->i32_at(16) != 0 && reflect_test(target) != reflect_none) {
        // Up to two conditions can come back. An id of 0 or one without a record is dropped; if
        // none remains, the target is resolved as if nothing had been reflected.
        for (const std::size_t at : {std::size_t{16}, std::size_t{20}}) {
            const std::int32_t id = record->i32_at(at);
            if (id == 0) {
                continue;
            }
            if (id == record->id()) {
                reflected.push_back(record);
            } else if (const info::conditioninf_t* other = info::find_conditioninf(id)) {
                reflected.push_back(other);
            }
        }
    }
    // 3.
    if (reflected.empty()) {
        if (resolve_once(target, record)) {
            return give_list(subject, target, *user, {record}, nullptr, hook);
        }
        // Marks a refused attempt by raising 0 to 1; other values stay. compute cannot get here
        // with 0, as it allows only hit > 1, but a caller that passes allowed itself can.
        if (hit == 0) {
            hit = 1;
        }
        return false;
    }
    // 4. The user must accept what comes back.
    std::vector<const info::conditioninf_t*> kept;
    for (const info::conditioninf_t* r : reflected) {
        if (resolve_once(*user, r)) {
            kept.push_back(r);
        }
    }
    if (!kept.empty()) {
        // The roles swap: the user receives through the act's user snapshot, the target becomes
        // the other side, and the original snapshot is passed as the reflector for the log.
        return give_list(act->user, *user, target, kept, &subject, hook);
    }
    // The user refused everything, so nothing is given, but the reflection itself is still logged.
    log_reflection(*this, subject, target, hook);
    return false;
}

bool condition_t::give_list(act::unit_t& subject, target_t& receiver, target_t& other,
                            const std::vector<const info::conditioninf_t*>& records,
                            act::unit_t* reflector, const std::function<void()>* hook) {
    // From here on the answer is true, even if the grants below change nothing; it tells that the
    // giving was carried out, not that a condition took.
    if (records.empty() || receiver.unit == nullptr) {
        return false;
    }
    // 1.
    const bool tested = (row->u8_at(85) & 0x10u) != 0 || use->source_record != nullptr;
    // Only the first record is examined, and ahead of the loop, so a call adds the code at most
    // once however many records it gives.
    if (tested && records.front() != nullptr && (records.front()->u8_at(51) & 0x01u) != 0 &&
        (row->u8_at(81) & 0x20u) == 0 && subject.record != nullptr &&
        (subject.record->u8_at(70) & 0x20u) != 0 && (act->options & 0x01u) != 0) {
        kind4_add_result_code(subject, kind4_code_reacts);
    }
    // 2.
    for (const info::conditioninf_t* record : records) {
        if (record == nullptr) {
            continue;
        }
        // 2.1, 2.2
        std::int32_t turns = turns_for(duration_class(*receiver.unit, *record));
        const float extra = r2();
        if (turns != unset_turns && !std::isnan(extra)) {
            // Mended: the real is converted with truncation (NaN 0, held in
            // range) and the sum saturates instead of wrapping.
            const std::int32_t n = tdl::truncate_to<std::int32_t>(extra);
            // An extra of 3.9 becomes 3, so 10 turns end up between 10 and 13. At 0 or below
            // nothing is drawn and the duration stream does not advance.
            if (n > 0 && system != nullptr && system->game() != nullptr) {
                data::dungeon_state_t& dungeon = system->game()->dungeon_for_change();
                const std::int32_t drawn = data::duration_stream(dungeon).uniform_int(0, n);
                turns = kind4_saturated(std::int64_t{turns} + drawn);
            }
        }
        // 2.3
        std::int32_t bonus = 0;
        if (other.unit != nullptr && other.unit->has_passive(kind4_bonus_kind)) {
            const std::int32_t skill_id = row->i32_at(0);
            std::int64_t sum = 0;
            // Adds up the second parameter of each passive whose first names this skill: matches
            // of 2 and 3 give a bonus of 5. The callback answers false so that the walk goes on
            // past a match.
            other.unit->any_passive(kind4_bonus_kind, [&](const info::passiveinf_t& p) {
                if (p.parameter(0) == skill_id) {
                    sum += p.parameter(1);
                }
                return false;
            });
            bonus = kind4_saturated(sum);
        }
        // 2.4
        act::log_text_t line;
        const std::int32_t key = tdl::truncate_to<std::int32_t>(text_key());
        // Only a use that comes from an item has this text, as the message names that item.
        if (use->item_id != 0 && key != 0) {
            bttext::message_t message(bttext::plain_text(key, 0));
            replace_unit_tag(message, *receiver.unit);
            message.set_by_id(use->item_id);
            line = act::log_text_t(message.text());
        }
        // 2.5
        if (reflector != nullptr) {
            log_reflection(*this, *reflector, other, hook);
        }
        // 2.6
        give_condition(subject, receiver, *record, strength(), turns, bonus, true,
                       line.empty() ? nullptr : &line, nullptr);
        // 2.7
        if (record->id() == kind4_watch_condition && other.unit != nullptr &&
            dynamic_cast<unit::npc_unit_t*>(other.unit) != nullptr) {
            if (ai_t* ai = ai_of(*other.unit)) {
                ai->condition_timer = config::get_int(kind4_timer_cell, kind4_timer_default);
            }
        }
    }
    // 3.
    return true;
}

std::int32_t condition_usefulness(unit::unit_t& user, unit::unit_t& target,
                                  const info::skillinf_t& row, std::int32_t) {
    constexpr std::int32_t useful = 0;
    constexpr std::int32_t not_useful = 2;
    // 1.
    if (kind4_untouchable(target)) {
        return not_useful;
    }
    const std::int32_t id = row.i32_at(32);
    // 2. A companion leaves putting an enemy to sleep to a live member it
    // would ask first.
    if ((user.side.ally & unit::side_t::ally_valet) != 0 && target.side.foe != 0 &&
        id == kind4_sleep_condition && user.system != nullptr) {
        state_t::unit_ptr found;
        // The player's character searches from the start of the chain, a companion from the place
        // after its own. For any other unit found stays empty and the rating goes on.
        if ((user.side.ally & unit::side_t::ally_player) != 0 &&
            dynamic_cast<unit::player_unit_t*>(&user) != nullptr) {
            found = user.system->first_chain_unit(true);
        } else if (dynamic_cast<unit::valet_unit_t*>(&user) != nullptr) {
            found = user.system->next_chain_unit(user, true);
        }
        if (found != nullptr) {
            return not_useful;
        }
    }
    // 3.
    if (target.has_group(id)) {
        return not_useful;
    }
    // 4.
    const info::conditioninf_t* record = info::find_conditioninf(id);
    // Immunity is looked up only when both units have an ally side or neither does. Across sides
    // the rating stays useful without this check. The returned resistance is not needed; the
    // answer comes through immune.
    if ((user.side.ally == 0) == (target.side.ally == 0) && record != nullptr) {
        bool immune = false;
        condition_resistance(target, unit::hostile_class(target.side), *record, immune);
        if (immune) {
            return not_useful;
        }
    }
    // 5.
    return useful;
}

}  // namespace tavrin::battle::logic
