// The attack on one target and what a hit sets off.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/attack.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// break_conditions leaves this group alone when bit 0x10 of params[2] is set, and
// attack_usefulness looks for it on a candidate.
constexpr std::int32_t exe_group_spared = 0x24000002;
// break_conditions removes this group without a draw when none of the rolled groups broke.
constexpr std::int32_t exe_group_fallback_break = 0x24000019;
// Erased from the link partner, not from the defender, when one of the partner's kind 73 chances
// succeeds.
constexpr std::int32_t exe_group_hug = 0x24000007;
// Tested at record offset 69. A unit with this bit is held at 1 HP by apply_damage instead of
// dropping below it, unless it struck itself.
constexpr std::uint8_t exe_b69_knock_out = 0x40;
// Tested at record offset 70. The damage lines are left out only when both sides have the bit,
// while HP drain stops as soon as the defender has it.
constexpr std::uint8_t exe_b70_no_lines = 0x02;
// Tested at record offset 70. It gates the result codes for hunger, low HP and death.
constexpr std::uint8_t exe_b70_reacts = 0x20;
constexpr std::int32_t exe_max_count = 2147483647;

// Tells by dynamic type, and null gives false. Calls to ai_of here come after this test, because
// the result of ai_of is dereferenced without a check.
bool exe_is_npc(const unit::unit_t* unit) {
    return unit != nullptr && dynamic_cast<const unit::npc_unit_t*>(unit) != nullptr;
}

bool exe_record_bit(const info::unitinf_t* record, std::size_t offset, std::uint8_t mask) {
    return record != nullptr && (record->u8_at(offset) & mask) != 0;
}

bool exe_unit_bit(const unit::unit_t* unit, std::size_t offset, std::uint8_t mask) {
    return unit != nullptr && exe_record_bit(unit->record, offset, mask);
}

// Reads one of three consecutive floats starting at byte 32, so c = 2 reads offset 40. A c outside
// 0 to 2 falls back to the first float rather than reading past them.
double exe_real_at(const info::passiveinf_t& row, std::int32_t c) {
    const std::size_t index = c >= 0 && c <= 2 ? static_cast<std::size_t>(c) : 0;
    return static_cast<double>(row.f32_at(32 + 4 * index));
}

// Saturates at the largest 32-bit value, since a signed overflow would be undefined behaviour.
std::int32_t exe_plus_one(std::int32_t value) {
    return value < exe_max_count ? value + 1 : exe_max_count;
}

// Null when there is no system or no game. exe_chance and exe_hp_drain both take that as "no
// stream to touch".
data::dungeon_state_t* exe_dungeon(state_t* system) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    return game != nullptr ? &game->dungeon_for_change() : nullptr;
}

// The caller names the stream by passing its accessor, so each kind of roll advances its own
// sequence. Without a dungeon the roll fails and nothing is drawn.
bool exe_chance(data::dungeon_stream_t (*stream)(data::dungeon_state_t&), state_t* system,
                double p) {
    data::dungeon_state_t* dungeon = exe_dungeon(system);
    return dungeon != nullptr && stream(*dungeon).chance(p);
}

// A group-2 text with "<unit>" and, when given, "<num>" and "<col>" "[]".
std::u16string exe_line(std::int32_t key, const unit::unit_t* unit, const std::int32_t* number) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (unit != nullptr) {
        message.set_unit(unit->record_id());
    }
    // The number comes by pointer so that a zero can still be printed; null means the text has no
    // number to fill.
    if (number != nullptr) {
        message.set_num(*number);
        message.set_col(u"[]");
    }
    return message.text();
}

// Appends a moment-4 line unless the text is empty; the line or null.
act::show_log_t<4>* exe_add_line(act::action_t& act, std::u16string&& text) {
    // A missing text thus costs no log entry. Callers that go on to link the line must test for
    // the null returned here.
    if (text.empty()) {
        return nullptr;
    }
    return act.add_show_log4_moved(act::log_text_t(text));
}

// Links `line` to a new flag, starting false, that becomes the target's
// last-line flag; the previous one is set.
void exe_link_line(act::show_log_t<4>& line, target_t& owner) {
    // The earlier line shares ownership of this bool through its `suppress`, so setting it here
    // reaches a line already in the log. After two linked lines the first one's flag is true and
    // the second one's is false.
    if (owner.line_flag != nullptr) {
        *owner.line_flag = true;
    }
    owner.line_flag = std::make_shared<bool>(false);
    line.suppress = owner.line_flag;
}

// Records an HP change on an act snapshot: a subject through the shared
// recording (endure rules, died byte), the user through its HP record.
void exe_record_hp(act::unit_t& snapshot, target_t& target, double& new_hp, double change,
                   double old_hp) {
    bool flag = false;
    // The dynamic type of the snapshot picks the path. new_hp is the caller's own variable, so an
    // adjustment made while recording is seen by the caller's later tests.
    if (auto* subject = dynamic_cast<act::subject_t*>(&snapshot)) {
        record_hp_change(*subject, target, new_hp, change, flag, old_hp);
        return;
    }
    endure(target, new_hp, old_hp, flag);
    const bool pinch = target.unit != nullptr && target.unit->is_pinch();
    act::add_hp_ex(snapshot.hp_change, old_hp, new_hp, target.max_hp, change, flag, pinch ? 1 : 0);
}

// The act snapshot of a unit: the user's, or its subject.
act::unit_t& exe_snapshot_of(attack_t& action, target_t& target) {
    // Compares unit pointers, so a target entry that wraps the user's own unit also resolves to
    // the user's snapshot. Otherwise target.unit must not be null.
    if (target.unit == action.user->unit) {
        return action.act->user;
    }
    return action.subject_for(*target.unit);
}

// A snapshot that is neither a subject nor a user drops the code silently.
void exe_add_code(act::unit_t& snapshot, std::int32_t code) {
    if (auto* subject = dynamic_cast<act::subject_t*>(&snapshot)) {
        subject->result_codes.push_back(code);
    } else if (auto* user = dynamic_cast<act::user_t*>(&snapshot)) {
        user->result_codes.push_back(code);
    }
}

// The number line of a shown HP change: text 16 for a positive change,
// else 14, linked to the defender's last-line flag.
void exe_number_line(act::action_t& act, target_t& defender, std::int32_t shown) {
    // The text gets a magnitude, so -35 prints 35 with text 14. The smallest 32-bit value has no
    // positive counterpart and is capped. A change of 0 also takes text 14.
    const std::int32_t size =
        shown < 0 ? (shown == std::numeric_limits<std::int32_t>::min() ? exe_max_count : -shown)
                  : shown;
    if (act::show_log_t<4>* line =
            exe_add_line(act, exe_line(shown > 0 ? 16 : 14, defender.unit, &size))) {
        exe_link_line(*line, defender);
    }
}

act::unit_place_t exe_place_of(const unit::unit_t& unit) {
    return {static_cast<gameid::UNIT_ID>(unit.serial), unit.area()};
}

// Subject and object are the same place, so the suborder plays on the unit itself. The place is
// copied now and does not follow later movement.
void exe_push_singly(act::action_t& act, const unit::unit_t& unit, std::int32_t singly_id) {
    auto made = std::make_unique<act::singly_so>();
    made->singly_id = singly_id;
    made->subject = exe_place_of(unit);
    made->object = made->subject;
    act.push_suborder(act::suborder_ptr(std::move(made)));
}

// Source and target rectangles are both the unit's current area, and both unit fields carry its
// serial.
void exe_push_effect(act::action_t& act, const unit::unit_t& unit, std::int32_t effect_id) {
    auto made = std::make_unique<act::effect_so>();
    made->effect_id = effect_id;
    made->source_rect = unit.area();
    made->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    made->unit_rect = made->source_rect;
    made->unit_again = made->unit;
    act.push_suborder(act::suborder_ptr(std::move(made)));
}

// Chance -> summed stack count, per group.
using exe_buckets_t = std::map<std::int32_t, std::map<double, std::uint32_t>>;

// The first success over a group's buckets: for each chance, up to its
// count draws from `stream`.
bool exe_roll_buckets(const std::map<double, std::uint32_t>& buckets,
                      data::dungeon_stream_t (*stream)(data::dungeon_state_t&), state_t* system) {
    // The map iterates from the lowest chance up, and a success ends the drawing at once. With
    // {0.1: 2, 0.5: 1} the stream gives between one and three draws, so changing this order
    // changes every later roll from the same stream.
    for (const auto& [p, count] : buckets) {
        for (std::uint32_t k = 0; k < count; ++k) {
            if (exe_chance(stream, system, p)) {
                return true;
            }
        }
    }
    return false;
}

// True only if the erase really changed the table. A unit without a table counts as unchanged,
// which lets callers skip the report.
bool exe_erase_group(unit::unit_t& unit, std::int32_t group) {
    data::condition_table_t* table = unit.granted_passives();
    return table != nullptr && data::erase_conditions_by_id(*table, group).changed;
}

}  // namespace

// ---- Conditions broken by a hit.

bool break_conditions(act::action_t& act, unit::unit_t& defender, target_t* target,
                      std::int32_t timing, const std::uint8_t* params) {
    // Rolls at most one group off the defender, then separately tests the link partner. The result
    // tells whether a group of the defender was chosen; what happens to the partner does not
    // affect it.
    state_t* system = defender.system;
    // This class picks both the chance column in each row and the stream below. Without a target
    // it comes from the foe bits: bit 0x02 gives 2, any other non-zero value 1, zero 0.
    const std::int32_t c = target != nullptr                  ? target->hostile_class
                           : (defender.side.foe & 0x02u) != 0 ? 2
                           : defender.side.foe != 0           ? 1
                                                              : 0;
    const auto stream = c == 0 ? &data::break_0_stream : &data::break_1_stream;
    bool broke = false;
    const data::condition_table_t* groups = defender.passive_groups();
    if (groups != nullptr && groups->begin() != groups->end()) {
        // 1.
        const bool spare = params != nullptr && (params[2] & 0x10u) != 0;
        // Rows with the same group and the same chance are merged. Two rows for one group at 0.25
        // with counts 1 and 2 become a single bucket of three draws.
        exe_buckets_t buckets;
        for (const auto& [row, count] : defender.passives_of(55)) {
            const std::int32_t group = row->parameter(0);
            // Skipped before it enters the buckets, so the spared group uses up no draws. The
            // fallback group below is not covered by this test.
            if (spare && group == exe_group_spared) {
                continue;
            }
            buckets[group][exe_real_at(*row, c)] += count;
        }
        // 2.
        std::int32_t broken = 0;
        for (const auto& [group, chances] : buckets) {
            // A group the defender does not hold is passed over without a draw, which keeps the
            // stream position independent of rows that could not matter.
            if (!defender.has_group(group)) {
                continue;
            }
            if (exe_roll_buckets(chances, stream, system)) {
                broken = group;
                // The first success ends the search, so groups with a lower id are tried first and
                // at most one is broken per call.
                break;
            }
        }
        // 3.
        if (broken == 0 && defender.has_group(exe_group_fallback_break)) {
            broken = exe_group_fallback_break;
        }
        // 4.
        if (broken != 0) {
            broke = true;
            // The list has to be taken before the erase, because the report gets the state before
            // and after as its two arguments.
            const group_list_t before = group_list_of(defender);
            if (exe_erase_group(defender, broken)) {
                if (target != nullptr) {
                    target->conditions_changed = 1;
                }
                act::report_effect_suborders(act, defender, before, group_list_of(defender),
                                             excluded_groups_t{}, 0, timing);
            }
        }
    }
    // 5.
    if (const std::shared_ptr<unit::unit_t> partner = link_partner(defender)) {
        // This stands outside the test for the defender's own groups, so a partner can be released
        // even when the defender has no conditions. The rows are the partner's, but the column and
        // the stream still follow the defender's class.
        std::map<double, std::uint32_t> chances;
        for (const auto& [row, count] : partner->passives_of(73)) {
            chances[exe_real_at(*row, c)] += count;
        }
        if (!chances.empty() && exe_roll_buckets(chances, stream, system)) {
            const group_list_t before = group_list_of(*partner);
            if (exe_erase_group(*partner, exe_group_hug)) {
                act::report_effect_suborders(act, *partner, before, group_list_of(*partner),
                                             excluded_groups_t{}, 0, timing);
            }
        }
    }
    return broke;
}

// ---- The planner's test.

std::int32_t attack_usefulness(const unit::unit_t& user, const unit::unit_t& candidate,
                               const info::skillinf_t& row) {
    // Answers 1 or 0 without changing either unit. There are two independent grounds: an ally-side
    // user facing a candidate in the spared group, or a special row used while a link partner is
    // alive.
    const attack_row_t f(row);
    if ((user.side.ally & 0x02u) != 0 && (f.attack_flags3() & 0x08u) == 0 &&
        candidate.has_group(exe_group_spared)) {
        return 1;
    }
    if ((f.special() || (f.flags_80() & 0x40u) != 0)) {
        const std::shared_ptr<unit::unit_t> partner = link_partner(user);
        if (partner != nullptr && partner->is_alive()) {
            return 1;
        }
    }
    return 0;
}

// ---- The attack on one target.

bool attack_t::execute(act::subject_t& subject, target_t& target, target_list_t& targets) {
    const attack_row_t f(*row);
    // 1.
    if (subject.hit() < 2 || !is_hit(target)) {
        // A miss can still have been turned away by a reflection. The act records that here,
        // although no damage follows and the result stays false.
        if (target.reflected != 0) {
            act->reflected = true;
        }
        return false;
    }
    // 2.
    if (exe_unit_bit(target.unit, 69, exe_b69_knock_out) && target.unit != user->unit &&
        exe_is_npc(target.unit) && ai_of(*target.unit)->knock_out_counter != 0) {
        // A target already knocked out, as marked by its non-zero counter, takes no further hits
        // from others. Its own action on itself is let through.
        return false;
    }
    // 3.
    const double user_hp = user->hp();
    // Both HP values are read before any damage is worked out. apply_damage subtracts from the
    // value handed to it, so these must not be refreshed halfway.
    const double target_hp = target.hp();
    // The same view of the user's passives serves compute_damage and then apply_damage, so it has
    // to live until the end of this method.
    passive_view_t view{nullptr, user->unit};
    const bool reflected = reflect_test(target) != reflect_none;
    const bool act_option = (act->options & 0x04u) != 0;
    double total = 0.0;
    bool special = false;
    bool done = false;
    // 4.
    if (f.joint() && target.unit != nullptr) {
        // In a joint attack the strikers are the other listed targets on the ally side that stand
        // next to this target. Each adds its own damage, and the user's own strike is then left
        // out.
        const auto origin = target.unit->area();
        for (const std::unique_ptr<target_t>& other : targets) {
            if (other == nullptr || other->unit == nullptr ||
                (other->unit->side.ally & 0x02u) == 0 ||
                other->unit->serial == target.unit->serial) {
                continue;
            }
            const auto at = other->unit->area();
            // The larger of the two axis distances must be exactly 1, so diagonals count. From (5,
            // 5), a unit at (6, 6) strikes, while one at (7, 5) or on the same cell does not.
            if (std::max(std::abs(at.x0 - origin.x0), std::abs(at.y0 - origin.y0)) != 1) {
                continue;
            }
            // The damage is computed with the striker's own passives, not with the user's.
            passive_view_t own{nullptr, other->unit};
            damage_request_t request;
            request.attacker = other.get();
            request.attacker_view = &own;
            request.defender = &target;
            request.row = row;
            request.base_row = base_row;
            request.used_item = &use->item;
            request.stat_record = use->source_record;
            request.action = this;
            request.reflected = reflected;
            request.defender_hp = target_hp;
            double damage = 0.0;
            compute_damage(damage, special, request, nullptr);
            total += damage;
            done = true;
        }
    }
    // 5.
    if (!done) {
        // The ordinary case, and also the fallback for a joint row with no striker beside the
        // target. Only this request carries the subject and the act option, and only this call
        // asks whether the hit killed.
        damage_request_t request;
        request.act_option = act_option;
        request.attacker = user;
        request.attacker_view = &view;
        request.defender = &target;
        request.row = row;
        request.base_row = base_row;
        request.used_item = &use->item;
        request.stat_record = use->source_record;
        request.action = this;
        request.subject = &subject;
        request.reflected = reflected;
        request.defender_hp = target_hp;
        bool killed = false;
        compute_damage(total, special, request, &killed);
        // This line enters the log before the damage lines, because apply_damage has not run yet.
        if (killed && (f.attack_flags2() & 0x80u) != 0 && use->item != nullptr &&
            target.unit != nullptr) {
            bttext::message_t message(bttext::plain_text(190, 0));
            message.set_unit(target.unit->record_id());
            message.set_item(*use->item);
            exe_add_line(*act, std::u16string(message.text()));
        }
    }
    // 6.
    if (total > 0.0 && exe_is_npc(target.unit)) {
        // The count must go up before apply_damage, because exe_call_request reads it there and
        // may reset it to 0. It belongs to the original target even when the hit is reflected.
        ai_t* ai = ai_of(*target.unit);
        ai->hit_counter = exe_plus_one(ai->hit_counter);
    }
    // 7.
    bool result = false;
    // A reflected hit falls on the user, from the target, with the target's
    // own passives as the attacker's view.
    if (reflected) {
        subject.reflected_back = true;
    }
    // It is declared outside the branch because the request keeps a pointer to it until
    // apply_damage returns.
    passive_view_t back{nullptr, target.unit};
    damage_application_t request;
    // Snapshot, defender, attacker, view and starting HP have to be swapped together. Mixing them
    // would, for example, subtract the damage from the HP of the wrong unit.
    request.subject =
        reflected ? static_cast<act::unit_t*>(&act->user) : static_cast<act::unit_t*>(&subject);
    request.defender = reflected ? user : &target;
    request.attacker = reflected ? &target : user;
    request.attacker_view = reflected ? &back : &view;
    request.defender_hp = reflected ? user_hp : target_hp;
    request.damage = total;
    request.special = special;
    request.killed = subject.instant_kill;
    // The hit grade needs at least 2 to get this far; 3 or more adds the critical line.
    request.critical = subject.hit() >= 3;
    request.act_option = act_option;
    request.reflected = reflected;
    result = apply_damage(*this, request);
    // 8. The views' tables are held by the views and go with them.
    return result;
}

// ---- Applying the damage.

namespace {

// Lowers the player's fullness. It needs passive 53 on the attacker and a player defender without
// passive 142. The defender's unit is not tested for null here, as apply_damage has already
// returned in that case.
void exe_hunger_drain(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    target_t& a = *rq.attacker;
    state_t* system = d.unit->system;
    if (system == nullptr || !rq.attacker_view->has(53) || d.unit->has_passive(142) ||
        dynamic_cast<unit::player_unit_t*>(d.unit) == nullptr) {
        return;
    }
    // 1.
    std::int32_t s = 0;
    for (const auto& [row, count] : rq.attacker_view->collect(53)) {
        // Each stack draws for itself and the successes add up. With parameter 5 and three stacks,
        // two successes give s = 10.
        for (std::uint32_t k = 0; k < count; ++k) {
            if (exe_chance(&data::drain_stream, system, static_cast<double>(row->value_1()))) {
                s = tdl::truncate_to<std::int32_t>(static_cast<double>(s) + row->parameter(0));
            }
        }
    }
    // 2.
    if (s < 1) {
        return;
    }
    // The old value is kept because the warning codes below depend on crossing a threshold, not on
    // the new value alone.
    const std::int32_t before = unit::player_hunger(*system);
    double fullness = static_cast<double>(before) - s;
    set_status_value(d, value_kind::fullness, fullness);
    bool flag = false;
    if (auto* subject = dynamic_cast<act::subject_t*>(rq.subject)) {
        record_value_change(*subject, d, value_kind::fullness, fullness, -static_cast<double>(s),
                            flag, before);
    }
    exe_add_line(*action.act, exe_line(11, d.unit, &s));
    // 3.
    if (exe_record_bit(rq.subject->record, 70, exe_b70_reacts)) {
        const double f = fullness;
        // Reaching zero takes precedence over the warnings. From 22 down to 17 crosses 20 and
        // gives code 33, while from 15 to 12 crosses nothing and gives no code.
        if (before > 0 && f <= 0.0) {
            exe_add_code(*rq.subject, 34);
        } else if ((f <= 20.0 && before > 20) || (f <= 10.0 && before > 10)) {
            exe_add_code(*rq.subject, 33);
        }
    }
    (void)a;
}

// Heals the attacker by a share of the damage. An attacker below 1 HP gets nothing, so a counter
// that has just felled it also cancels the drain.
void exe_hp_drain(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    target_t& a = *rq.attacker;
    state_t* system = action.system;
    const attack_row_t f(*action.row);
    if (a.unit == nullptr || a.unit->raw_hp() < 1.0 || exe_unit_bit(d.unit, 70, exe_b70_no_lines) ||
        !rq.attacker_view->has(19)) {
        return;
    }
    // 1.
    if (!f.special()) {
        // Moves the drain stream on by one with no roll taken from it. Every later draw from that
        // stream depends on this step, so leaving it out would change them all.
        if (data::dungeon_state_t* dungeon = exe_dungeon(system)) {
            data::drain_stream(*dungeon).advance();
        }
    }
    // Selects the chance column by the defender's side. exe_real_at maps a grade outside 0 to 2 to
    // the first column.
    const std::int32_t side =
        (d.unit->side.foe & 0x04u) != 0 ? 2 : unit::enemy_side_grade(d.unit->side);
    // 2.
    double heal = 0.0;
    for (const auto& [row, count] : rq.attacker_view->collect(19)) {
        // A row with a non-zero first parameter works for special hits only.
        if (row->parameter(0) != 0 && !rq.special) {
            continue;
        }
        double p = exe_real_at(*row, side);
        if (rq.act_option) {
            // With the act option the chance is scaled by a percentage: a chance of 0.5 with
            // parameter 40 becomes 0.2.
            p = static_cast<double>(row->parameter(2)) * p / 100.0;
        }
        // A certain or impossible chance is settled without touching the stream; only values
        // between 0 and 1 use up a draw.
        if (p >= 1.0 || (p > 0.0 && exe_chance(&data::drain_stream, system, p))) {
            heal += static_cast<double>(row->parameter(1)) * rq.damage / 100.0;
        }
    }
    // 3.
    if (!(heal > 0.0)) {
        return;
    }
    // Any heal above zero restores at least 1. A 25 percent row on 50 damage gives 12.5 and heals
    // 12, while 0.4 heals 1.
    heal = std::max(1.0, std::floor(heal));
    // Read now rather than taken from the start of the attack, because a counter skill may have
    // lowered it since.
    const double old_hp = a.hp();
    double new_hp = old_hp + heal;
    set_status_value(a, value_kind::hp, new_hp);
    exe_record_hp(exe_snapshot_of(action, a), a, new_hp, heal, old_hp);
    const std::int32_t shown = tdl::truncate_to<std::int32_t>(heal);
    exe_add_line(*action.act, exe_line(16, a.unit, &shown));
}

// Runs the defender's kind 46 rows as skills against the acting user. Each row may log a text,
// deal damage through kind 2 steps and pass kind 4 steps to the hooks.
void exe_counter_skills(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    target_t& u = *action.user;
    act::action_t& act = *action.act;
    const std::int32_t attacker_type =
        unit_type_id(rq.attacker->unit != nullptr ? rq.attacker->unit->record : nullptr);
    for (const auto& [row, count] : d.unit->passives_of(46)) {
        if (u.unit == nullptr || d.unit == nullptr) {
            return;
        }
        const std::int32_t value2 = row->parameter(1);
        // A non-zero second parameter limits the row to one attacker type. A hit that did no
        // damage triggers it only if byte 30 of the row is set.
        if ((value2 != 0 && value2 != attacker_type) || !(rq.damage > 0.0 || row->u8_at(30) != 0)) {
            continue;
        }
        const info::skillinf_t* skill = info::find_skillinf(row->parameter(0));
        if (skill == nullptr) {
            continue;
        }
        // 2.
        std::shared_ptr<bool> counter_flag;
        std::u16string counter_text;
        if (row->parameter(2) != 0) {
            counter_text = exe_line(row->parameter(2), u.unit, nullptr);
            if (act::show_log_t<4>* line = exe_add_line(act, std::u16string(counter_text))) {
                // This line gets a flag of its own and is not chained to the user's last-line
                // flag, so later damage lines do not set it.
                counter_flag = std::make_shared<bool>(false);
                line->suppress = counter_flag;
            }
        }
        // 3.
        bool attacked = false;
        for (const info::skillinf_t& step : skill_rows_of(*skill)) {
            if (step.kind() == 2) {
                attacked = true;
                passive_view_t back{nullptr, d.unit};
                damage_request_t request;
                // The roles are reversed: the unit that was hit strikes with its own passives, and
                // the user defends.
                request.attacker = &d;
                request.attacker_view = &back;
                request.defender = &u;
                request.row = &step;
                // Read afresh for each step, so several damaging steps add up instead of all
                // starting from the same HP.
                request.defender_hp = u.hp();
                double damage = 0.0;
                bool special = false;
                compute_damage(damage, special, request, nullptr);
                const double old_hp = u.hp();
                double new_hp = old_hp - damage;
                set_status_value(u, value_kind::hp, new_hp);
                exe_record_hp(act.user, u, new_hp, -damage, old_hp);
                u.note_killer(d);
                if (exe_is_npc(d.unit)) {
                    ai_of(*d.unit)->sides_hit |= u.unit->side.word();
                }
                // The logged number comes from the recorded change, not from `damage`, so it
                // follows whatever the recording settled on. Without a record it is 0.
                const std::int32_t shown =
                    act.user.hp_change != nullptr ? act::shown_delta(*act.user.hp_change) : 0;
                const std::int32_t id = skill->id();
                // The skill is named only if it has a text in group 1 and the top byte of its id
                // is not 0x23. Otherwise, or when the shown change is a gain, the plain number
                // line is used.
                const bool named = (static_cast<std::uint32_t>(id) >> 24) != 0x23u &&
                                   bttext::find(1, id) != nullptr;
                if (named && shown <= 0) {
                    bttext::message_t message(bttext::plain_text(173, 0));
                    const std::int32_t size =
                        shown == std::numeric_limits<std::int32_t>::min() ? exe_max_count : -shown;
                    message.set_num(size);
                    message.set_skill(id);
                    message.set_unit(u.unit->record_id());
                    if (act::show_log_t<4>* line =
                            exe_add_line(act, std::u16string(message.text()))) {
                        exe_link_line(*line, u);
                    }
                } else {
                    exe_number_line(act, u, shown);
                }
                if (damage > 0.0 && exe_record_bit(act.user.record, 70, exe_b70_reacts) &&
                    u.unit->raw_hp() < 1.0) {
                    act.user.result_codes.push_back(16);
                }
            } else if (step.kind() == 4) {
                battle_hooks_t* hooks = action.system != nullptr ? action.system->hooks() : nullptr;
                if (hooks != nullptr) {
                    // The callback gets a copy of the flag as it stands at this step, so a later
                    // line that replaces u.line_flag does not change what it tests. The act is
                    // captured as a raw pointer and must outlive the callback.
                    std::shared_ptr<bool> user_flag = u.line_flag;
                    act::action_t* act_ptr = &act;
                    hooks->counter_condition(
                        act, step, *d.unit, *u.unit,
                        [act_ptr, counter_flag, user_flag, counter_text]() {
                            // The counter text is logged again only when each flag that exists has
                            // been set. A missing flag does not hold it back, but an empty text
                            // does.
                            if ((counter_flag == nullptr || *counter_flag) &&
                                (user_flag == nullptr || *user_flag) && !counter_text.empty()) {
                                act_ptr->add_show_log4_moved(act::log_text_t(counter_text));
                            }
                        });
                }
            }
        }
        // 4.
        if (attacked) {
            // Pushed once per passive row, however many damaging steps the skill had.
            exe_push_singly(act, *u.unit, skill->i32_at(8));
        }
    }
}

// Leaves a request on the target and creates no unit itself. It needs damage from a suitable row
// or a special hit, and a defender still alive with passive 49.
void exe_split_request(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    const attack_row_t f(*action.row);
    if (!(rq.damage > 0.0) || !(f.type_a() || rq.special || (f.flags_80() & 0x40u) != 0) ||
        !d.unit->is_alive() || !d.unit->has_passive(49) || (d.unit->side.foe & 0x04u) != 0 ||
        (d.unit->side.ally & 0x0Cu) != 0) {
        return;
    }
    // Uses the HP left after the hit. A maximum of 0 gives 0 instead of a division by zero, and a
    // negative share is raised to 0.
    const double ratio = d.max_hp != 0.0 ? std::max(0.0, d.hp() / d.max_hp) : 0.0;
    for (const auto& [row, count] : d.unit->passives_of(49)) {
        const double real0 = static_cast<double>(row->value_1());
        // The share must be strictly below the row's threshold, which also means real0 is above 0
        // and can be divided by. With 30 of 100 HP and a threshold of 0.5, the stored ratio is 0.3
        // / 0.5 = 0.6.
        if (real0 > ratio && info::find_unitinf(row->parameter(0)) != nullptr) {
            if (d.split_request == nullptr) {
                d.split_request = std::make_unique<split_request_t>();
            }
            // The same record is entered twice on purpose of the list's shape: one entry per unit
            // asked for. The first matching row ends the search.
            d.split_request->records.push_back(row->parameter(0));
            d.split_request->records.push_back(row->parameter(0));
            d.split_request->ratio = ratio / real0;
            d.split_request->row = row;
            return;
        }
    }
}

// Turns the hits counted so far into a chance to call further units. It applies only to a living
// NPC with passive 48 that was damaged by a user with ally bit 0x01.
void exe_call_request(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    if (!(rq.damage > 0.0) || action.user->unit == nullptr ||
        (action.user->unit->side.ally & 0x01u) == 0 || !d.unit->is_alive() || !exe_is_npc(d.unit) ||
        !d.unit->has_passive(48)) {
        return;
    }
    ai_t* ai = ai_of(*d.unit);
    for (const auto& [row, count] : d.unit->passives_of(48)) {
        const std::int32_t hits = ai->hit_counter;
        const std::int32_t from = row->parameter(3);
        // Below the starting count the row is passed over without a draw.
        if (from > hits) {
            continue;
        }
        const double real0 = static_cast<double>(row->value_1());
        const double real1 = static_cast<double>(row->value_2());
        const double real2 = static_cast<double>(row->value_3());
        // The chance runs in a line from real1 at `from` hits to real2 at real0 hits. With from =
        // 2, real0 = 6, chances 0.2 and 0.6 and 4 hits, t is 0.5 and p is 0.4. When both ends
        // coincide, t is 1 to avoid dividing by zero.
        const double t = real0 == static_cast<double>(from)
                             ? 1.0
                             : (static_cast<double>(hits) - from) / (real0 - from);
        const double p = real1 == real2 ? real1 : real1 + (real2 - real1) * t;
        if (!exe_chance(&data::call_stream, action.system, p)) {
            continue;
        }
        if (d.call_request == nullptr) {
            d.call_request = std::make_unique<call_request_t>();
        }
        bool added = false;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::int32_t id = row->parameter(i);
            // Ids without a unit record are skipped, so a row may contribute fewer than three.
            if (info::find_unitinf(id) != nullptr) {
                d.call_request->records.push_back(id);
                added = true;
            }
        }
        if (added) {
            // Starting the count again means the next call has to be earned by new hits. A roll
            // that succeeds but yields no usable id leaves the count as it was.
            ai->hit_counter = 0;
            return;
        }
        // An empty request is removed, so a request that remains has at least one record.
        if (d.call_request->records.empty()) {
            d.call_request.reset();
        }
    }
}

}  // namespace

bool apply_damage(attack_t& action, const damage_application_t& rq) {
    target_t& d = *rq.defender;
    target_t& a = *rq.attacker;
    act::action_t& act = *action.act;
    act::unit_t& snapshot = *rq.subject;
    const attack_row_t f(*action.row);
    // With no unit to hurt there is nothing to apply, yet the attack still counts as carried out.
    if (d.unit == nullptr) {
        return true;
    }
    // 1.
    d.damage_taken += rq.damage;
    // Based on the HP in the request, which execute read before the damage was computed. The
    // running total above takes the full damage, even if HP is held at 1 below.
    double left = rq.defender_hp - rq.damage;
    // 2.
    if (exe_unit_bit(d.unit, 69, exe_b69_knock_out) && left < 1.0) {
        // A unit that brings itself down is marked as died, and the method ends here: no HP
        // change, log line or follow-up effect is produced.
        if (a.unit == d.unit) {
            if (auto* subject = dynamic_cast<act::subject_t*>(&snapshot)) {
                subject->died = true;
            }
            return true;
        }
        // From here on the unit counts as alive with 1 HP, so the death branches below do not
        // apply to it. Its serial is queued in the knock-out list instead.
        left = 1.0;
        if (state_t* system = d.unit->system) {
            if (system->knock_out_list == nullptr) {
                system->knock_out_list = std::make_unique<std::deque<std::uint32_t>>();
            }
            system->knock_out_list->push_back(d.unit->serial);
        }
        if (exe_is_npc(d.unit)) {
            ai_t* ai = ai_of(*d.unit);
            if (!exe_is_npc(a.unit)) {
                ai->knock_out_counter = 1;
            } else {
                // The attacker's counter + 1 saturates, like the hit counter.
                const std::int32_t k = std::max(1, exe_plus_one(ai_of(*a.unit)->knock_out_counter));
                // The counter is one more than the attacking NPC's, and the smaller value wins. An
                // attacker at 2 gives 3 to a unit still at 0, but a unit already at 2 stays at 2.
                ai->knock_out_counter =
                    ai->knock_out_counter == 0 ? k : std::min(ai->knock_out_counter, k);
            }
        }
    }
    // 3.
    set_status_value(d, value_kind::hp, left);
    // The change is recorded against the HP from the request. `left` is passed by reference and
    // read again further down for the low-HP code.
    exe_record_hp(snapshot, d, left, -rq.damage, rq.defender_hp);
    d.note_killer(a);
    // 4.
    if (rq.damage > 0.0 && exe_is_npc(a.unit)) {
        // Collects the side bits of everyone this NPC has damaged; bits are added here and not
        // removed.
        ai_of(*a.unit)->sides_hit |= d.unit->side.word();
    }
    // 5.
    if (rq.reflected && a.unit != nullptr &&
        act.reflection_logged.insert(static_cast<gameid::UNIT_ID>(a.unit->serial)).second) {
        // The insert in the condition above succeeds once per reflecting unit and act, so further
        // reflections by the same unit add no second line.
        const std::int32_t skill_id = action.row->id();
        const bool named = bttext::find(1, skill_id) != nullptr;
        bttext::message_t message(bttext::plain_text(named ? 198 : 199, 0));
        if (named) {
            message.set_skill(skill_id);
        }
        message.set_unit(a.unit->record_id());
        act.add_show_log3(act::log_text_t(message.text()));
    }
    // 6.
    if (snapshot.hp_change != nullptr && !(exe_unit_bit(d.unit, 70, exe_b70_no_lines) &&
                                           exe_unit_bit(a.unit, 70, exe_b70_no_lines))) {
        // An instant kill shows its own text in place of the number. A critical text, by contrast,
        // comes before the number line.
        if (rq.killed) {
            exe_add_line(act, exe_line(12, d.unit, nullptr));
        } else {
            if (rq.critical) {
                exe_add_line(act, exe_line(13, d.unit, nullptr));
            }
            exe_number_line(act, d, act::shown_delta(*snapshot.hp_change));
        }
    }
    // 7.
    for (const basic_string_t<char16_t>& line : d.pending_lines) {
        act.add_show_log4(line);
    }
    // Emptied once logged, or the same lines would appear again the next time this target is hit.
    d.pending_lines.clear();
    // 8.
    if (rq.damage > 0.0 && exe_record_bit(snapshot.record, 70, exe_b70_reacts) &&
        (f.flags_81() & 0x20u) == 0) {
        // Reached only for real damage to a unit whose record reacts, and only if bit 0x20 of the
        // row's flags is clear.
        d.hit_reacted = 1;
        if ((act.options & 0x01u) != 0) {
            exe_add_code(snapshot, 12);
        }
        if (d.unit->raw_hp() < 1.0) {
            const bool a_friendly = a.unit != nullptr && a.unit->side.ally != 0;
            const bool d_friendly = d.unit->side.ally != 0;
            // Code 16 is for a death where attacker and defender are both on the ally side or both
            // off it, 17 for a death across sides. A missing attacker counts as not on the ally
            // side.
            exe_add_code(snapshot, a_friendly == d_friendly ? 16 : 17);
        } else if (d.max_hp > 0.0) {
            const std::int32_t before =
                tdl::truncate_to<std::int32_t>(100.0 * rq.defender_hp / d.max_hp);
            const std::int32_t after = tdl::truncate_to<std::int32_t>(100.0 * left / d.max_hp);
            // Fires only on the hit that crosses the mark. With a maximum of 200, going from 50 to
            // 41 HP is 25 to 20.5 percent, truncated to 20, which gives code 15. Another hit at 20
            // or below gives none.
            if (before > 20 && after <= 20) {
                exe_add_code(snapshot, 15);
            }
        }
    }
    // 9.
    break_conditions(act, *d.unit, &d, 0, action.params);
    // 10.
    const bool typed = f.typed_for(a.unit != nullptr ? a.unit->record : nullptr);
    // Draining needs a hit that did damage to someone other than the attacker, and a use without a
    // source record. The null test on the attacker protects the two drain helpers.
    const bool drains = typed && action.use->source_record == nullptr && rq.damage > 0.0 &&
                        a.unit != d.unit && a.unit != nullptr;
    if (!f.joint()) {
        if (drains) {
            exe_hunger_drain(action, rq);
        }
        // A row with a base row or a source record draws no counter, nor does an NPC user whose
        // knock-out counter is set.
        const bool counters =
            f.type_a() && (f.attack_flags2() & 0x02u) == 0 && action.base_row == nullptr &&
            action.use->source_record == nullptr &&
            !(exe_is_npc(action.user->unit) && ai_of(*action.user->unit)->knock_out_counter != 0);
        // A reflected hit is recorded on the user's snapshot, not on a subject, so it cannot set
        // off counters.
        if (counters && dynamic_cast<act::subject_t*>(&snapshot) != nullptr) {
            exe_counter_skills(action, rq);
        }
        if (drains) {
            // Comes after the counters, so the drain starts from the HP they left the attacker
            // with.
            exe_hp_drain(action, rq);
        }
    }
    // 11.
    if (rq.damage > 0.0 && d.unit->raw_hp() >= 1.0 && d.unit->has_passive(81) && d.max_hp != 0.0) {
        const double ratio = d.hp() / d.max_hp;
        for (const auto& [row, count] : d.unit->passives_of(81)) {
            const info::unitinf_t* record = info::find_unitinf(row->parameter(0));
            // The first row whose threshold is at or above the remaining share wins, provided its
            // record exists. A user snapshot has no transform to fill, but the search still ends.
            if (static_cast<double>(row->value_1()) >= ratio && record != nullptr) {
                if (auto* subject = dynamic_cast<act::subject_t*>(&snapshot)) {
                    subject->transform = record;
                }
                break;
            }
        }
    }
    // 12.
    exe_split_request(action, rq);
    // Both requests come last because they depend on the final HP, and this one also on the hit
    // count raised in execute.
    exe_call_request(action, rq);
    return true;
}

// ---- The once-per-act display.

bool attack_t::global_before_compute(target_list_t&) {
    // Picks one number from the kind 58 and 59 passives by what the player wears, and plays it as
    // a suborder. Every path returns true, so this step does not stop the act.
    unit::unit_t* unit = user->unit;
    if (base_row != nullptr || unit == nullptr ||
        (!unit->has_passive(58) && !unit->has_passive(59))) {
        return true;
    }
    // Without a system or game the pattern stays value-initialized and is still compared with the
    // rows. A missing player leaves the owner id at 0.
    data::equipment_pattern_t worn{};
    if (system != nullptr && system->game() != nullptr) {
        const std::shared_ptr<unit::player_unit_t> player = system->get_player();
        const std::int32_t owner =
            player != nullptr && player->origin_record != nullptr ? player->origin_record->id() : 0;
        worn = data::equipment_pattern(system->game()->bag_for_change(), owner);
    }
    std::int32_t v = 0;
    for (const std::int32_t kind : {58, 59}) {
        for (const auto& [row, count] : unit->passives_of(kind)) {
            // real0 as an integer: truncated with NaN as 0 and saturated,
            // never a bare conversion of an arbitrary float.
            const std::int32_t value = tdl::truncate_to<std::int32_t>(row->value_1());
            const data::equipment_pattern_t pattern{row->parameter(0), row->parameter(1),
                                                    row->parameter(2)};
            if (value != 0 && data::pattern3_matches(worn, pattern)) {
                v = value;
                // Leaves only the inner loop. Kind 59 is therefore still searched after a match in
                // kind 58, and a match there replaces the earlier value.
                break;
            }
        }
    }
    if (v < 0) {
        // The sign chooses the suborder: -12 plays effect 12, while 12 plays singly 12. The
        // smallest 32-bit value is capped because it cannot be negated.
        exe_push_effect(*act, *unit,
                        v == std::numeric_limits<std::int32_t>::min() ? exe_max_count : -v);
    } else if (v > 0) {
        exe_push_singly(*act, *unit, v);
    }
    return true;
}

}  // namespace tavrin::battle::logic
