// The vital gauge actions (kinds 3, 26, 58, 80, 83, 84, 86) and the
// planner's test for kind 3.

#include "battle/rules/logic/action/vitals/vital_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/vitals/vital_lines.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Carries out skill effects that move HP, MP and TP or their maximum bonuses, queues follow-up
// skills, and lets the planner judge a repair beforehand. The gauge changes share one course: work
// out an amount from the row, read the old value, store the new one, record the change in the
// subject, then write the lines. The old value has to be read before storing, or the difference
// could no longer be recorded. The actions work through inherited `row`, `params`, `act`, `user`
// and `system`, which must be set up before they run.
constexpr std::int32_t va_full_base = 27;
constexpr std::int32_t va_boost_kind = 115;
constexpr std::int32_t va_heal_factor_kind = 45;
constexpr std::int32_t va_keep_tp_with_source_kind = 68;
constexpr std::int32_t va_keep_tp_kind = 142;
constexpr std::int32_t va_int_min = std::numeric_limits<std::int32_t>::min();

// The acting side's gauges 10 to 13 are the target side's 23 to 26 of the
// acting unit.
bool va_acting_side(std::int32_t gauge) {
    return gauge >= 10 && gauge <= 13;
}
// Gauge 10 becomes 23 and 12 becomes 25, while 25 stays 25. The mapped number is meant for the
// holder that goes with it: the acting unit for 10 to 13, otherwise the target.
std::int32_t va_target_kind(std::int32_t gauge) {
    return va_acting_side(gauge) ? gauge + 13 : gauge;
}

// Copies the bytes because `params` is a plain byte pointer, which promises no alignment for a
// 32-bit read. Word 2 starts at byte 8, and the block must reach that far.
std::int32_t va_i32(const std::uint8_t* params, std::size_t index) {
    std::int32_t value = 0;
    std::memcpy(&value, params + 4 * index, sizeof(value));
    return value;
}
// Index 0, 1 and 2 read the floats at bytes 52, 56 and 60 of the row. NaN passes through, so
// callers deal with it themselves.
double va_f32(const info::skillinf_t& row, std::size_t index) {
    return static_cast<double>(row.f32_at(52 + 4 * index));
}

// The TP (group 1) change the subject's vital record holds; 0 without one.
std::int32_t va_recorded_change(const act::subject_t& subject, std::size_t group) {
    // Each group takes four slots, the first showing whether it was set and the fourth holding the
    // change: group 1 tests values[4] and reads values[7].
    if (subject.vital == nullptr || subject.vital->values[4 * group] == act::kUnsetValue) {
        return 0;
    }
    return subject.vital->values[4 * group + 3];
}

// The unit's HP ratio limited to 0..1; 1 without a maximum.
double va_ratio(double current, double maximum) {
    // Written as a negated comparison so that a NaN maximum also lands here. Answering 1 makes the
    // gauge look full, which steers repair_worth away from it.
    if (!(maximum > 0.0) || std::isnan(current)) {
        return 1.0;
    }
    return std::clamp(current / maximum, 0.0, 1.0);
}

// The kind-115 boost of a positive amount: the last of the acting unit's
// kind-115 rows that counts for `base` gives (a, m); amount x m + a +
// amount. A row counts when its word at byte 24 is not 1, or always when
// the effect row has bit 2 of its flags B (byte 85).
double va_boost(const tavrin::battle::unit::unit_t& acting, const info::skillinf_t& effect,
                std::int32_t base, double amount) {
    const bool always = (effect.u8_at(85) & 0x04u) != 0;
    const info::passiveinf_t* last = nullptr;
    for (const auto& [row, count] : acting.passives_of(va_boost_kind)) {
        (void)count;
        const bool counts = always || row->i32_at(24) != 1;
        // Selectors 1, 2 and 3 stand for the bases 2, 3 and 4, so any other base is never boosted.
        const std::int32_t selector = row->i32_at(16);
        if (counts && selector >= 1 && selector <= 3 && selector + 1 == base) {
            last = row;
        }
    }
    if (last == nullptr) {
        return amount;
    }
    // Rows do not add up, as just the last match is used and its count is ignored. An amount of 40
    // with m 0.5 and a 10 becomes 20 + 10 + 40 = 70.
    const double m = static_cast<double>(last->f32_at(36));
    const double a = static_cast<double>(last->f32_at(32));
    return amount * m + a + amount;
}

// s of the kind-45 step: 0 unless some kind-45 row of `unit` applies to
// the row; otherwise the sum of count x real over its kind-45 rows.
double va_heal_factor(const tavrin::battle::unit::unit_t& unit, const info::skillinf_t& row,
                      bool same_side) {
    const data::passive_counts_t rows = unit.passives_of(va_heal_factor_kind);
    // One applying row is enough to bring in the whole sum, including rows that would not apply by
    // themselves.
    const bool applies = std::any_of(rows.begin(), rows.end(), [&](const auto& entry) {
        return kind45_applies(*entry.first, row, same_side);
    });
    if (!applies) {
        return 0.0;
    }
    double s = 0.0;
    for (const auto& [passive, count] : rows) {
        // Two copies of a 0.5 row and one of a 1.0 row give 2 x 0.5 + 1.0 = 2.0. The caller reads
        // 0 as no scaling.
        s += static_cast<double>(count) * static_cast<double>(passive->value_1());
    }
    return s;
}

bool va_has_source(const action_t& action) {
    return action.use != nullptr && action.use->source_record != nullptr;
}

// The unit's record has bit 5 of byte 70: the act routine reads its result
// codes.
bool va_reacts(const info::unitinf_t* record) {
    return record != nullptr && (record->u8_at(70) & 0x20u) != 0;
}

}  // namespace

// The word at byte 16 holds the kinds for a user on the same side, the one at byte 20 for the
// other side; an empty mask accepts every kind.
bool kind45_applies(const info::passiveinf_t& passive, const info::skillinf_t& row,
                    bool same_side) {
    const std::uint32_t mask = passive.u32_at(same_side ? 16 : 20);
    if (mask == 0) {
        return true;
    }
    // Masking with 31 keeps the shift within the 32-bit word. Kind 3 tests 0x08, and so does kind
    // 35, as kinds 32 apart share a bit.
    const auto bit = static_cast<std::uint32_t>(row.kind()) & 31u;
    return (mask & (1u << bit)) != 0;
}

repair_t::~repair_t() = default;

// Restores the gauge named by parameter word 1, by a share of the value named by word 2 or in
// full. Returning false means the target failed a gate and nothing was changed; a pass through the
// gates returns true even when the gauge did not move.
bool repair_t::compute(act::subject_t& subject, target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit) ||
        user == nullptr) {
        return false;
    }
    const std::int32_t gauge = va_i32(params, 1);
    const std::int32_t base = va_i32(params, 2);
    const std::int32_t kind = va_target_kind(gauge);
    // The holder is the unit whose gauge is written. For gauges 10 to 13 that is the user,
    // although `target` stays the unit whose gates, base value and lines count.
    target_t& holder = va_acting_side(gauge) ? *user : target;
    // 2.
    bool full = false;
    double amount = 0.0;
    if (base == va_full_base) {
        amount = value_or_max(holder, va_full_base, kind, 0.0);
        full = true;
    } else {
        // With floats 0.5, 10 and 1 and a base value of 80, the amount is (0.5 x 80 + 10) x 1 =
        // 50. The boost comes after this and applies to positive amounts only.
        amount = (va_f32(*row, 0) * value_of(target, base) + va_f32(*row, 1)) * va_f32(*row, 2);
        if (amount > 0.0 && user->unit != nullptr && user->unit->has_passive(va_boost_kind)) {
            amount = va_boost(*user->unit, *row, base, amount);
        }
    }
    // A computed amount is at least 1.0, which also turns a NaN amount (a
    // bad row or a NaN value from a bad save) into 1.0, so that no NaN
    // reaches the gauge. A full restore keeps the maximum as it is: an
    // enemy's MP maximum is 0, and restoring its MP restores nothing.
    if (full) {
        if (std::isnan(amount)) {
            amount = 0.0;
        }
    } else if (!(amount >= 1.0)) {
        amount = 1.0;
    }
    // 3.
    const bool same_side =
        user->unit != nullptr && (user->unit->side.ally != 0) == (unit->side.ally != 0);
    // Kind 45 touches HP only. The least amount of 1 was set before this step, so scaling can
    // still bring it to 0 or below: 1 x 0.5 truncates to 0, and a negative factor turns the repair
    // into a loss.
    const double s = kind == value_kind::hp ? va_heal_factor(*unit, *row, same_side) : 0.0;
    if (s != 0.0) {
        // Truncation follows the scaling, so 75.6 x 0.5 = 37.8 gives 37. A full restore that is
        // not scaled keeps its fraction.
        amount = std::trunc(amount * s);
    } else if (!full) {
        amount = std::trunc(amount);
    }
    // 4.
    const double old_value = value_of(target, gauge);
    double new_value = full ? old_value + amount : std::max(0.0, old_value + amount);
    set_status_value(holder, kind, new_value);
    bool flag = false;
    record_value_change(subject, holder, kind, new_value, amount, flag, old_value);
    // 5.
    write_vital_lines(*act, subject, *unit, kind);
    // 6.
    if (!va_reacts(subject.record) || (act->flag & 0x01u) == 0) {
        return true;
    }
    // A computed amount is at least 1 before scaling, so it needs a negative kind-45 factor to get
    // past this branch. Code 37 is given when another unit of the same side did the repair and its
    // record has 1 in the word at byte 28.
    if (amount >= 0.0) {
        const tavrin::battle::unit::unit_t* acting = user->unit;
        if (acting != nullptr && same_side && acting != unit && acting->record != nullptr &&
            acting->record->i32_at(28) == 1) {
            subject.result_codes.push_back(37);
        }
        return true;
    }
    // This row flag leaves out all the codes for a loss, the one for a downed unit included.
    if ((row->u8_at(81) & 0x20u) != 0) {
        return true;
    }
    subject.result_codes.push_back(12);
    // HP is read again after the write, so this sees the result of the loss. A downed unit gets 16
    // or 17 by side and skips the low-HP code.
    if (unit->raw_hp() < 1.0) {
        subject.result_codes.push_back(same_side ? 16 : 17);
        return true;
    }
    // The ratio is compared in percent: the raw quotient new / max is at
    // most 1 and never reaches 20, so the low-HP code could never be given.
    const double maximum = target.max_hp;
    // Only the crossing counts: with a maximum of 200, going from 50 (25 percent) to 40 (20
    // percent) gives code 15, while going from 38 to 30 gives none.
    if (maximum > 0.0 && 100.0 * new_value / maximum <= 20.0 &&
        100.0 * old_value / maximum > 20.0) {
        subject.result_codes.push_back(15);
    }
    return true;
}

down_mtg_t::~down_mtg_t() = default;

// Lowers the gauge named by parameter word 0 by the row's first float. Every gate and guard comes
// before the write, so a false return leaves the gauge, the lines and decay_byte untouched.
bool down_mtg_t::compute(act::subject_t& subject, target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit) ||
        user == nullptr) {
        return false;
    }
    const std::int32_t gauge = va_i32(params, 0);
    double amount = va_f32(*row, 0);
    // A NaN amount lowers nothing (it would store 0 as the new TP).
    if (std::isnan(amount)) {
        amount = 0.0;
    }
    const bool source = va_has_source(*this);
    // Which passive protects TP depends on how the skill was used: kind 68 when the use carries a
    // source record, kind 142 when it does not.
    const std::int32_t keep_kind = source ? va_keep_tp_with_source_kind : va_keep_tp_kind;
    // 2.
    const tavrin::battle::unit::unit_t* guarded = gauge == 12   ? user->unit
                                                  : gauge == 25 ? unit
                                                                : nullptr;
    // Only TP is guarded, on the unit that would lose it: the user for gauge 12, the target for
    // 25. Other gauges have no guard and go straight to the write.
    if (guarded != nullptr) {
        if (guarded->has_passive(keep_kind)) {
            return false;
        }
        const info::difficultyinf_t* difficulty =
            system != nullptr && system->game() != nullptr ? system->game()->difficulty() : nullptr;
        // The difficulty flag protects player units alone; companions and enemies still lose TP
        // under it.
        if (difficulty != nullptr && (difficulty->u8_at(192) & 0x20u) != 0 &&
            (guarded->side.ally & tavrin::battle::unit::side_t::ally_player) != 0) {
            return false;
        }
    }
    // 3.
    const std::int32_t kind = va_target_kind(gauge);
    target_t& holder = va_acting_side(gauge) ? *user : target;
    const double old_value = value_of(target, gauge);
    double new_value = old_value - amount;
    set_status_value(holder, kind, new_value);
    bool flag = false;
    // The record takes signed changes, so the loss is passed as -amount, matching the sign used by
    // repair_t::compute.
    record_value_change(subject, holder, kind, new_value, -amount, flag, old_value);
    // 4.
    write_hp_line(*act, subject, *unit);
    if (!source && (gauge == 12 || gauge == 25) && amount > 0.0) {
        add_vital_line(*act, 11, unit, tdl::truncate_to<std::int32_t>(std::fabs(amount)));
    }
    // 5.
    if (gauge == 25 && va_reacts(subject.record)) {
        // Thresholds are tested on whole numbers, so 20.9 counts as 20 and is already below 21.
        const auto n = tdl::truncate_to<std::int64_t>(new_value);
        const auto o = tdl::truncate_to<std::int64_t>(old_value);
        // From 12 to 8 crosses 11 and from 25 to 20 crosses 21, both giving 33; reaching 0 gives
        // 34 instead. With a source record an already empty gauge gives 34 again, and a loss that
        // crosses nothing gives 13.
        if (n < 1 && (o > 0 || source)) {
            subject.result_codes.push_back(34);
        } else if ((n < 11 && o >= 11) || (n < 21 && o >= 21)) {
            subject.result_codes.push_back(33);
        } else if (source) {
            subject.result_codes.push_back(13);
        }
    }
    // 6. The gauge-lowered byte: the target phase decays group 0x24000015.
    target.decay_byte = 1;
    return true;
}

add_tp_t::~add_tp_t() = default;

// Runs once for the whole action, not per target: when an allied user's action damaged at least
// one target, the player's fullness changes by p0 a single time, however many were damaged.
void add_tp_t::global_after_compute(target_list_t& targets, std::int32_t) {
    if (user == nullptr || user->unit == nullptr || user->unit->side.ally == 0 ||
        system == nullptr) {
        return;
    }
    const std::shared_ptr<tavrin::battle::unit::player_unit_t> player = system->get_player();
    if (player == nullptr) {
        return;
    }
    const bool dealt = std::any_of(targets.begin(), targets.end(), [](const auto& t) {
        return t != nullptr && t->damage_taken != 0.0;
    });
    if (!dealt) {
        return;
    }
    // 2.
    target_t* player_target = nullptr;
    for (const auto& t : targets) {
        if (t != nullptr && t->unit == player.get()) {
            player_target = t.get();
            break;
        }
    }
    // The player need not be among the targets, so an entry is added for the later steps to work
    // on. This happens after the damage test and outside the loops, where growing the list cannot
    // upset an iteration.
    if (player_target == nullptr) {
        targets.push_back(std::make_unique<target_t>(player));
        player_target = targets.back().get();
    }
    act::subject_t& subject = subject_for(*player);
    // 3.
    const std::int32_t p0 = row->parameter(0);
    const double old_value = value_of(*player_target, value_kind::fullness);
    // p0 may be negative; the floor at 0 keeps the new value from falling below empty.
    double new_value = std::max(0.0, old_value + static_cast<double>(p0));
    set_status_value(*player_target, value_kind::fullness, new_value);
    bool flag = false;
    record_value_change(subject, *player_target, value_kind::fullness, new_value,
                        static_cast<double>(p0), flag, old_value);
    // 4.
    const std::int32_t change = va_recorded_change(subject, 1);
    // The line quotes the change held in the subject's record, not p0, so it must follow
    // record_value_change. Widening to 64 bits lets even the lowest 32-bit value be negated; the
    // result is then capped at INT32_MAX.
    const std::int64_t size = std::llabs(static_cast<std::int64_t>(change));
    add_vital_line(*act, change >= 0 ? 10 : 11, player.get(),
                   static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX)));
}

append_vital_t::~append_vital_t() = default;

bool append_vital_t::is_hit(target_t& target) {
    if (target.unit == nullptr) {
        return false;
    }
    // The memo holds hit codes, not booleans: 0 is a hit and 1 a miss.
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    const bool hit = (target.unit->side.ally & tavrin::battle::unit::side_t::ally_player) != 0;
    hit_memo[target.unit] = hit ? 0 : 1;
    return hit;
}

// Adds lasting bonuses to the player's maximum gauges in the dungeon state, the first float for HP
// and p0 for fullness. Either part may be absent, and the answer is true even if both are.
bool append_vital_t::compute(act::subject_t& subject, target_t& target) {
    tavrin::battle::unit::unit_t* unit = target.unit;
    if (subject.hit() < 2 || unit == nullptr || unit->raw_hp() < 1.0 || is_object_unit(*unit) ||
        (unit->side.ally & tavrin::battle::unit::side_t::ally_player) == 0 || system == nullptr ||
        system->game() == nullptr) {
        return false;
    }
    data::dungeon_state_t& dungeon = system->game()->dungeon_for_change();
    // 2.
    const double f0 = va_f32(*row, 0);
    // NaN and anything smaller than 1 in size are skipped, so 0.9 does nothing. A value of 5.7 is
    // added whole, while its line shows 5.
    if (!std::isnan(f0) && std::trunc(std::fabs(f0)) != 0.0) {
        unit->set_hp(unit->raw_hp(), false);
        dungeon.real_value =
            std::clamp(dungeon.real_value + f0, -vital_bonus_limit, vital_bonus_limit);
        // The maximum depends on the bonus just changed, so the target's copy is refreshed; code
        // such as the low-HP test in repair_t::compute reads that copy.
        target.max_hp = unit->max_hp();
        add_vital_line(*act, f0 > 0.0 ? 256 : 257, unit,
                       tdl::truncate_to<std::int32_t>(std::fabs(f0)));
        act->add_show_hp(*unit, unit->hp(), unit->max_hp(), unit->is_pinch() ? 1 : 0, 1);
    }
    // 3.
    const std::int32_t p0 = row->parameter(0);
    // Besides 0, the lowest 32-bit value is skipped, which also keeps -p0 in the line below from
    // overflowing.
    if (p0 != 0 && p0 != va_int_min) {
        // Summed in 64 bits so that a large p0 cannot wrap before the clamp. The line shows p0
        // itself, even when the clamp cut part of it.
        const std::int64_t sum = static_cast<std::int64_t>(dungeon.fullness_bonus) + p0;
        dungeon.fullness_bonus = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(sum, -99999, static_cast<std::int64_t>(vital_bonus_limit)));
        add_vital_line(*act, p0 >= 0 ? 258 : 259, unit, p0 >= 0 ? p0 : -p0);
    }
    return true;
}

reset_hunger_t::~reset_hunger_t() = default;

bool reset_hunger_t::global_before_compute(target_list_t&) {
    if (system != nullptr) {
        // The hunger step counter.
        system->general_b = 0;
    }
    return true;
}

handover_t::~handover_t() = default;

// An id in p0 that matches no skill row queues nothing. The queue entry keeps a pointer to the
// row, with p1 passed along.
void handover_t::global_after_compute(target_list_t&, std::int32_t) {
    const info::skillinf_t* skill = info::find_skillinf(row->parameter(0));
    if (skill == nullptr || system == nullptr) {
        return;
    }
    system->handovers.push({skill, 0, -1, row->parameter(1), 0});
}

ensuite_t::~ensuite_t() = default;

void ensuite_t::global_after_compute(target_list_t&, std::int32_t) {
    const info::skillinf_t* skill = info::find_skillinf(row->parameter(0));
    if (skill == nullptr || system == nullptr || user == nullptr || user->unit == nullptr ||
        (user->unit->side.ally & tavrin::battle::unit::side_t::ally_player) == 0) {
        return;
    }
    // Has to be read before the push: only an entry that goes into an empty queue is marked as
    // first.
    const bool first = system->queued_skills.empty();
    system->queued_skills.push_back({skill, first});
}

// Answers 0 when the repair is worth using and 2 when not. The fixed gates come first and the
// random roll last, so a refused use draws nothing from the unit's stream.
std::int32_t repair_worth(tavrin::battle::unit::unit_t& user, tavrin::battle::unit::unit_t& target,
                          const info::skillinf_t& row, std::int32_t) {
    // 1. Untouchable.
    if (target.is_record_flagged()) {
        return 2;
    }
    // 2.
    state_t* system = user.system;
    const std::int32_t gauge = row.parameter(1);
    double r = 1.0;
    tavrin::battle::unit::unit_t* healed = nullptr;
    switch (gauge) {
        case 10:
            healed = &user;
            r = va_ratio(user.hp(), user.max_hp());
            break;
        case 23:
            healed = &target;
            r = va_ratio(target.hp(), target.max_hp());
            break;
        case 11:
        case 24:
        case 12:
        // MP and TP are read from the player whichever unit is the target, so without a player
        // there is nothing to judge. An allied user aiming at gauge 24 or 25 must target the
        // player.
        case 25: {
            if (system == nullptr || system->get_player() == nullptr) {
                return 2;
            }
            if ((gauge == 24 || gauge == 25) && user.side.ally != 0 &&
                (target.side.ally & tavrin::battle::unit::side_t::ally_player) == 0) {
                return 2;
            }
            const bool mp = gauge == 11 || gauge == 24;
            r = mp ? va_ratio(tavrin::battle::unit::get_player_mp(*system),
                              tavrin::battle::unit::get_player_max_mp(*system))
                   : va_ratio(tavrin::battle::unit::get_player_hunger(*system),
                              tavrin::battle::unit::get_player_max_hunger(*system));
            break;
        }
        default:
            return 2;
    }
    // 3.
    if (r > config::get_double(34, 0.9)) {
        return 2;
    }
    // `healed` is set for HP only, matching repair_t::compute, where kind 45 scales HP alone. Any
    // applying row rules the repair out, whatever its factor.
    if (healed != nullptr) {
        const bool same_side = (user.side.ally != 0) == (healed->side.ally != 0);
        const data::passive_counts_t rows = healed->passives_of(va_heal_factor_kind);
        for (const auto& [passive, count] : rows) {
            (void)count;
            if (kind45_applies(*passive, row, same_side)) {
                return 2;
            }
        }
    }
    // 4. The planner generator: the decision state's fourth stream, made
    // from the unit's seed state and three steps on.
    const double c35 = config::get_double(35, 1.5);
    const double c36 = config::get_double(36, 0.0);
    const double c37 = config::get_double(37, 1.0);
    // The chance grows as the gauge empties. With the defaults 1.5, 0 and 1, a ratio of 0.75 gives
    // 0.25 to the power 1.5 = 0.125, and an empty gauge gives 1.
    double p = c36 + (c37 - c36) * std::pow(1.0 - r, c35);
    // The bounds are sorted first because the configured end points may come in either order, and
    // std::clamp needs the lower one first.
    p = std::clamp(p, std::min(c36, c37), std::max(c36, c37));
    ai_t* ai = ai_of(user);
    if (ai == nullptr) {
        return 2;
    }
    return tavrin::chance(ai->stream[3], p) ? 0 : 2;
}

}  // namespace tavrin::battle::logic
