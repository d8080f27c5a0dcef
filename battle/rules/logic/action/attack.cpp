// The attack's hit test and the damage computation.

#include "battle/rules/logic/action/attack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/status_values.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/unit_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Lies outside 0..2, so the range test before element_step and the element test of the kind-44
// rows both fail for it.
constexpr std::int32_t dmg_no_element = -1;
constexpr std::int32_t dmg_own_element = -2;
// Has two uses: dmg_condition_rows reads it as a wildcard, while critical_test skips a row whose
// second parameter holds it.
constexpr std::int32_t dmg_any_value = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t dmg_type_override = 0x28000001;
// The smallest normal positive double. It is the lower bound for the divisors of the crit and kill
// shares, so a zero or negative sum of percentages cannot divide by zero or flip the sign.
constexpr double dmg_tiny = 2.2250738585072014e-308;

// The real of a passive row for class index c: real0, real1, real2.
double dmg_real_at(const info::passiveinf_t& row, std::int32_t c) {
    // A class outside 0..2 falls back to index 0 instead of reading past the three reals; class 2
    // reads byte 40.
    const std::size_t index = c >= 0 && c <= 2 ? static_cast<std::size_t>(c) : 0;
    return static_cast<double>(row.f32_at(32 + 4 * index));
}

double dmg_real0(const info::passiveinf_t& row) {
    return static_cast<double>(row.value_1());
}
double dmg_real1(const info::passiveinf_t& row) {
    return static_cast<double>(row.value_2());
}

// Sum of count x real over the rows.
double dmg_count_sum(const data::passive_counts_t& rows,
                     double (*real)(const info::passiveinf_t&)) {
    // Copies stack linearly: a row of 0.25 held twice and one of -0.1 held once give 0.4. No rows
    // give 0, which leaves the sums it is added to unchanged.
    double sum = 0.0;
    for (const auto& [row, count] : rows) {
        sum += static_cast<double>(count) * real(*row);
    }
    return sum;
}

// A target without a unit yields an empty set, so loops over the result need no null test of their
// own. It returns by value, and a range-for keeps that temporary alive for the whole loop.
data::passive_counts_t dmg_rows_of(const target_t& target, std::int32_t kind) {
    return target.unit != nullptr ? target.unit->passives_of(kind) : data::passive_counts_t{};
}

bool dmg_has(const target_t& target, std::int32_t kind) {
    return target.unit != nullptr && target.unit->has_passive(kind);
}

// The attacker's system is preferred; the defender's serves when the attacker has no unit or its
// unit has no system. The result can be null, which the stream helpers accept.
state_t* dmg_system_of(const target_t& a, const target_t& b) {
    if (a.unit != nullptr && a.unit->system != nullptr) {
        return a.unit->system;
    }
    return b.unit != nullptr ? b.unit->system : nullptr;
}

data::dungeon_state_t* dmg_dungeon(state_t* system) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    return game != nullptr ? &game->dungeon_for_change() : nullptr;
}

// A chance draw from a dungeon stream; no record: no success and no draw.
bool dmg_chance(data::dungeon_stream_t (*stream)(data::dungeon_state_t&), state_t* system,
                double p) {
    data::dungeon_state_t* dungeon = dmg_dungeon(system);
    return dungeon != nullptr && stream(*dungeon).chance(p);
}
// Spends one step of the stream without using a result. Like dmg_chance it does nothing without a
// dungeon record, so the two stay in step.
void dmg_advance(data::dungeon_stream_t (*stream)(data::dungeon_state_t&), state_t* system) {
    if (data::dungeon_state_t* dungeon = dmg_dungeon(system)) {
        stream(*dungeon).advance();
    }
}

bool dmg_player_side(const target_t& t) {
    return t.unit != nullptr && (t.unit->side.ally & 0x01u) != 0;
}

// Tests the class of the unit, not its side, so it can differ from dmg_player_side. The MP factor
// in compute_damage asks for both.
bool dmg_is_player_unit(const target_t& t) {
    return t.unit != nullptr && dynamic_cast<const unit::player_unit_t*>(t.unit) != nullptr;
}

// Whether one of the unit's conditions has bit `mask` at byte `offset` of
// its condition record.
bool dmg_has_flagged_condition(const target_t& t, std::size_t offset, std::uint8_t mask) {
    if (t.unit == nullptr) {
        return false;
    }
    const data::condition_table_t* groups = t.unit->passive_groups();
    if (groups == nullptr) {
        return false;
    }
    for (const data::condition_entry_t& entry : *groups) {
        if (entry.condition != nullptr && (entry.condition->u8_at(offset) & mask) != 0) {
            return true;
        }
    }
    return false;
}

// One entry in the table is enough, even one whose condition pointer is null;
// dmg_has_flagged_condition skips such entries.
bool dmg_has_any_condition(const target_t& t) {
    if (t.unit == nullptr) {
        return false;
    }
    const data::condition_table_t* groups = t.unit->passive_groups();
    return groups != nullptr && groups->begin() != groups->end();
}

// The kind-63 / kind-72 rule: rows whose value is a condition the unit
// holds (0x80000000: any condition marked at byte 50 bit 3) add their real
// for class c.
double dmg_condition_rows(const target_t& holder, std::int32_t kind, std::int32_t c) {
    // The body can dereference holder.unit because dmg_rows_of gives no rows without a unit. An
    // applying row adds its real once, whatever its count, unlike in dmg_count_sum.
    double sum = 0.0;
    for (const auto& [row, count] : dmg_rows_of(holder, kind)) {
        const std::int32_t value = row->parameter(0);
        const bool applies = value == dmg_any_value ? dmg_has_flagged_condition(holder, 50, 0x08)
                                                    : holder.unit->has_group(value);
        if (applies) {
            sum += dmg_real_at(*row, c);
        }
    }
    return sum;
}

// The largest positive and the most negative of count x real over the
// rows (0 when none), added.
double dmg_extremes(const data::passive_counts_t& rows, double (*real)(const info::passiveinf_t&)) {
    // Rows of the same sign do not stack: products of 0.5, 0.3 and -0.2 give 0.5 - 0.2 = 0.3.
    // Starting both at 0 keeps a missing sign neutral.
    double p = 0.0;
    double n = 0.0;
    for (const auto& [row, count] : rows) {
        const double x = static_cast<double>(count) * real(*row);
        p = std::max(p, x);
        n = std::min(n, x);
    }
    return p + n;
}

// The logic state's counter word of a unit (0 without a unit).
std::int32_t dmg_logic_counter(const target_t& t) {
    if (t.unit == nullptr) {
        return 0;
    }
    const log_t* state = log_of(*t.unit);
    return state != nullptr ? state->reason : 0;
}

// The order of the tests is the precedence when several bits are set: the level bit wins, then the
// defender's maximum HP, its current HP, and type B. A row with both type bits therefore uses kind
// 4, and kind 2 is the fallback.
std::int32_t dmg_base_kind(const attack_row_t& f) {
    if ((f.attack_flags2() & 0x10u) != 0) {
        return value_kind::level;
    }
    if ((f.attack_flags() & 0x04u) != 0) {
        return 19;
    }
    if ((f.attack_flags() & 0x08u) != 0) {
        return value_kind::hp;
    }
    if ((f.attack_flags() & 0x02u) != 0) {
        return 4;
    }
    return 2;
}

// The row's element with -2 as the attacker's own (no unit element is
// recorded for the battle's units, so it reads as none).
std::int32_t dmg_element_of(std::int32_t element) {
    return element >= 0 && element <= 2 ? element : dmg_no_element;
}

// The used item's stat taken for the damage: the fourth contribution for
// kind 7 with bit 4 of byte 24, the second for kind 6 and other kind 7, the
// third for kind 8, else 0.
double dmg_item_stat(const data::item_t& item, const target_t& attacker) {
    info::stat_block_t base{attacker.base_stats[0], attacker.base_stats[1], attacker.base_stats[2],
                            attacker.base_stats[3]};
    info::stat_block_t out{};
    item.add_stats_to_slot(base, out);
    const std::int32_t kind = item.info->kind();
    // This narrower kind-7 case has to come before the general one below, which would otherwise
    // return the second stat for it.
    if (kind == 7 && (item.info->u8_at(24) & 0x10u) != 0) {
        return out[3];
    }
    if (kind == 6 || kind == 7) {
        return out[1];
    }
    if (kind == 8) {
        return out[2];
    }
    return 0.0;
}

// Text 177 for each kind-67 row of `type_id` in the passive table of the
// player's worn weapon, into the defender's pending lines.
void note_weapon_blocks(const target_t& attacker, target_t& defender, std::int32_t type_id) {
    // The system and game are needed to reach the bag and the defender's unit to name it in the
    // line; if one is missing, no line is added and the damage already set to 0 stays as it is.
    if (!dmg_is_player_unit(attacker) || attacker.unit->system == nullptr ||
        attacker.unit->system->game() == nullptr || defender.unit == nullptr) {
        return;
    }
    const std::int32_t owner =
        attacker.unit->origin_record != nullptr ? attacker.unit->origin_record->id() : 0;
    const data::item_list_t& bag = attacker.unit->system->game()->bag_for_change();
    const std::size_t index = bag.find_equipped_kind7(owner);
    // An index at or past the end of the bag means no worn weapon was found for this owner.
    if (index >= bag.entries.size()) {
        return;
    }
    const data::item_t& weapon = bag.entries[index];
    const data::passive_table_t table = weapon.passive_table(owner, true);
    for (const auto& [row, count] : data::count_table_passives(info::passive_kind(67), table)) {
        // The count is ignored, so a matching row held twice still adds a single line.
        if (row->parameter(0) != type_id) {
            continue;
        }
        // The item and the unit must be set before text() is called, since that call produces the
        // string that is stored.
        bttext::message_t message(bttext::plain_text(177, 0));
        message.set_item(weapon);
        message.set_unit(defender.unit->record_id());
        defender.pending_lines.emplace_back(message.text());
    }
}

}  // namespace

std::int32_t unit_type_id(const info::unitinf_t* record) {
    return record != nullptr ? record->i32_at(28) : 0;
}

std::int32_t defender_type_id(const target_t& defender) {
    if (defender.unit == nullptr) {
        return 0;
    }
    if (defender.unit->has_passive(30)) {
        return dmg_type_override;
    }
    return unit_type_id(defender.unit->record);
}

bool attack_row_t::typed_for(const info::unitinf_t* attacker_record) const {
    // A null record counts as an ordinary attacker, so bit 0 is the one tested.
    const bool alternate = attacker_record != nullptr && (attacker_record->u8_at(72) & 0x40u) != 0;
    return (attack_flags() & (alternate ? 0x02u : 0x01u)) != 0;
}

// ---- The hit test.

attack_t::~attack_t() = default;

// Answers from the target's marks first, then from the memo, and runs hit_code just for a unit not
// yet judged. The memo keeps repeated questions from drawing again, which would shift the stream
// counts that replays depend on. A stored answer is not revised if the unit's HP changes later.
bool attack_t::is_hit(target_t& target) {
    // 1.
    if (target.reflected != 0 || target.evaded != 0 || target.evasion != 0) {
        return false;
    }
    // 2.
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    // 3.
    const std::int32_t code = hit_code(target);
    hit_memo[target.unit] = code;
    return code == 0;
}

// Returns 0 for a hit and 1 for a miss, and records the reason for some misses in the target
// (reflected, evasion, evaded). The numbered tests must keep their order: an early return skips
// the draws of the later steps. Callers that may ask twice should go through is_hit, which stores
// the code.
std::int32_t attack_t::hit_code(target_t& target) {
    const attack_row_t f(*row);
    unit::unit_t* unit = target.unit;
    // 1.
    if (unit == nullptr || unit->raw_hp() < 1.0) {
        return 1;
    }
    // 2.
    if (f.certain_kill()) {
        return 0;
    }
    // 3.
    if (target.reflected != 0 || target.evaded != 0 || target.evasion != 0) {
        return 1;
    }
    // 4.
    if (use->source_record != nullptr) {
        return 0;
    }
    // 5.
    if (unit->has_passive(attack_kind::two_types)) {
        // Set for any attack that reaches a holder of this passive, whether or not it is turned
        // away.
        target.guarded = 1;
        // reflect_test stands first on purpose: it then runs for rows that are not type A too.
        // Swapping the operands would skip it for those rows and with it any draw it makes.
        if (reflect_test(target) != reflect_by_chance && f.type_a()) {
            target.reflected = 1;
            return 1;
        }
    }
    // 6.
    const std::uint8_t mode = static_cast<std::uint8_t>(f.attack_flags() & 0x03u);
    if (system != nullptr) {
        const rate_extractor_t rate = make_mode_rate(mode);
        const std::vector<const info::passiveinf_t*> rows =
            passives_shuffled(*system, *unit, attack_kind::partner_evasion,
                              [&rate](const info::passiveinf_t& r) { return rate(r); });
        if (!rows.empty()) {
            const std::int32_t id = unit->record_id();
            // Ids 10 and 20 name each other as the evading partner: id 10 stores 20. A unit with
            // another id still evades through the return below, but stores 0 and no partner
            // serial.
            target.evasion = id == 10 ? 20 : (id == 20 ? 10 : 0);
            if (target.evasion != 0) {
                const std::shared_ptr<unit::player_unit_t> player = system->get_player();
                target.partner = player != nullptr && player->record_id() == target.evasion
                                     ? static_cast<std::int32_t>(player->serial)
                                     : 0;
            }
            target.sleeper = (rows.front()->flags() & 0x04u) != 0 ? 0 : rows.front()->parameter(2);
            return 1;
        }
    }
    // 7.
    if (unit->has_passive(attack_kind::evasion)) {
        double sum = 0.0;
        // The walk is made for its side effect: the visitor adds the rates into sum and the answer
        // of any_passive is dropped. The rows thus share one draw instead of taking one each.
        unit->any_passive(attack_kind::evasion, make_mode_rate_sum(mode, sum));
        if (evasion_draw(sum)) {
            target.evaded = 1;
            return 1;
        }
    }
    // 8.
    if (f.miss_pct() != 0 && evasion_draw(static_cast<double>(f.miss_pct()) / 100.0)) {
        return 1;
    }
    return 0;
}

bool attack_t::evasion_draw(double p) {
    // Written as a negation so that NaN is refused as well. No draw is spent on a chance of zero
    // or less, such as a negative miss percentage.
    if (!(p > 0.0)) {
        return false;
    }
    return dmg_chance(&data::evasion_stream, system, p);
}

// ---- The critical test.

bool critical_test(attack_t& action, target_t& defender, bool special) {
    const attack_row_t f(*action.row);
    // 1.
    if (action.use->source_record != nullptr) {
        return false;
    }
    // Attacks with a base row cannot be critical unless the user holds passive kind 129. Both
    // early returns leave the critical stream untouched.
    if (action.base_row != nullptr &&
        (action.user->unit == nullptr || !action.user->unit->has_passive(129))) {
        return false;
    }
    // 2.
    const std::int32_t crit = f.crit_pct();
    // When the three shares reach 100, miss is left out and the rest is rescaled. With crit 30,
    // miss 20, kill 10 the sum is 60 and the chance 0.30; with 60, 30, 20 it is 110 and the chance
    // 60 / 80 = 0.75. compute_damage treats the kill share the same way.
    const std::int32_t sum = crit + f.miss_pct() + f.kill_pct();
    const info::unitinf_t* user_record =
        action.user->unit != nullptr ? action.user->unit->record : nullptr;
    const bool typed = f.typed_for(user_record);
    double c = 0.0;
    if (crit != 0) {
        c = sum < 100 ? static_cast<double>(crit) / 100.0
                      : static_cast<double>(crit) /
                            std::max(dmg_tiny, static_cast<double>(crit + f.kill_pct()));
    } else if (typed) {
        const bool by_word = defender.unit != nullptr && ((defender.unit->side.foe & 0x04u) != 0 ||
                                                          (defender.unit->side.ally & 0x0Cu) != 0);
        bool any = false;
        for (const auto& [row, count] : dmg_rows_of(*action.user, 21)) {
            // Rows with a nonzero first parameter count for special attacks and are passed over
            // otherwise.
            if (row->parameter(0) != 0 && !special) {
                continue;
            }
            double value = 0.0;
            if (by_word) {
                const std::int32_t word = row->parameter(1);
                if (word == dmg_any_value) {
                    continue;
                }
                // The word holds ten-thousandths: 2500 is a chance of 0.25.
                value = static_cast<double>(word) / 10000.0;
            } else {
                value = dmg_real_at(*row, defender.hostile_class);
            }
            // The best row wins and rows do not add up: 0.1 and 0.25 give 0.25. The first value is
            // taken as it is, so c can become negative; the tests below treat that as no chance.
            c = any ? std::max(c, value) : value;
            any = true;
        }
    }
    // 3.
    if (c > 0.0 && dmg_has(defender, 83)) {
        for (const auto& [row, count] : dmg_rows_of(defender, 83)) {
            // Each row is a ceiling, so the lowest one holds; a ceiling of 0 rules the critical
            // out.
            c = std::min(c, dmg_real0(*row));
        }
    }
    // 4.
    if (!typed && !(c > 0.0)) {
        return false;
    }
    if (!special) {
        dmg_advance(&data::critical_stream, action.system);
    }
    // A certain critical takes the advance above, unless special, but no draw.
    if (c >= 1.0) {
        return true;
    }
    return c > 0.0 && dmg_chance(&data::critical_stream, action.system, c);
}

// ---- The damage.

bool compute_damage(double& damage, bool& special, const damage_request_t& rq, bool* killed_out) {
    // Attacker, defender, view and row must not be null; used_item, base_row, stat_record, action
    // and subject may be. The stages run in a fixed order: base value, kill and critical, defence,
    // multipliers, difficulty, rounding, then the overrides and limits. The kill and critical
    // draws come early, so later stages that lower the damage do not change the draw counts. Some
    // base rules leave `special` as the caller set it, so it must be initialised.
    target_t& a = *rq.attacker;
    target_t& d = *rq.defender;
    passive_view_t& view = *rq.attacker_view;
    const attack_row_t f(*rq.row);
    const info::unitinf_t* a_record = a.unit != nullptr ? a.unit->record : nullptr;
    const bool typed = f.typed_for(a_record);
    state_t* system = dmg_system_of(a, d);
    const std::int32_t c = d.hostile_class;
    const std::int32_t skill_id = rq.row->id();
    std::int32_t element = f.element() == dmg_own_element ? dmg_no_element : f.element();
    const data::item_t* item =
        rq.used_item != nullptr && *rq.used_item != nullptr ? rq.used_item->get() : nullptr;

    // Base value: the first rule that applies.
    if ((f.attack_flags2() & 0x20u) != 0 && rq.base_row != nullptr && item != nullptr &&
        item->info != nullptr) {
        // The offset and the stat are added before scaling, unlike the usual rule further down: r0
        // 1.5, r1 4 and stat 10 give 21 here, where that rule would give 19.
        damage =
            (static_cast<double>(f.r1()) + dmg_item_stat(*item, a)) * static_cast<double>(f.r0());
        special = true;
        // The item record carries no element of its own here: none (kept as built).
        element = dmg_no_element;
        // From here on the view's lookups read the item's passives. Code that asks the attacker
        // target itself, such as the kind-21 rows in critical_test, still sees the unit's own.
        view.hold(item->passive_table(0, true));
    } else if (f.certain_kill()) {
        // The largest finite float, a placeholder that the rounding stage replaces with a value
        // based on the defender's maximum HP.
        damage = 3.4028234663852886e38;
    } else if ((f.attack_flags() & 0x10u) != 0) {
        // Fixed refers to the starting value alone; defence and the multipliers below still apply
        // to it.
        damage = static_cast<double>(f.r1());
    } else {
        const std::int32_t kind = dmg_base_kind(f);
        double v = 0.0;
        if (rq.stat_record != nullptr) {
            element = dmg_element_of(f.element());
            if (kind >= 1 && kind <= 4) {
                const info::floorinf_t* floor =
                    system != nullptr ? system->floor_record() : nullptr;
                // A missing floor record or a level below 1 counts as level 1.
                const std::int32_t level = std::max(1, floor != nullptr ? floor->level() : 0);
                const info::stat_block_t grown = data::compute_unit_stats(*rq.stat_record, level);
                // Kinds 1 to 4 map to slots 0 to 3 of the grown stats; for another kind v stays 0.
                v = grown[static_cast<std::size_t>(kind - 1)];
            }
        } else {
            v = status_value(a, d, kind);
            if (dmg_player_side(a) && kind == 2) {
                const data::passive_counts_t rows = view.collect(61);
                double m = dmg_count_sum(rows, &dmg_real1);
                const double b = dmg_count_sum(rows, &dmg_real0);
                if (m != 0.0) {
                    if (v < 0.0) {
                        // Flipping the sign makes a positive bonus raise a negative value too: v
                        // -10 with m 0.2 becomes -10 x 0.8 = -8 instead of -12.
                        m = -m;
                    }
                    v = v * (1.0 + m);
                }
                if (b != 0.0) {
                    // The flat part comes after the percentage and is not scaled by it: v 10, m
                    // 0.2 and b 3 give 15.
                    v = v + b;
                }
            }
            if ((f.attack_flags3() & 0x04u) != 0 && dmg_is_player_unit(a) && dmg_player_side(a) &&
                system != nullptr) {
                // The floor of 1 keeps an empty MP pool from wiping out the value.
                v = v * std::max(1.0, static_cast<double>(unit::get_player_mp(*system)));
            }
        }
        // Cannot-kill rows use the raw value without scale and offset, unless the attacker's
        // passive lifts that rule. The same test guards r2 below.
        if ((f.attack_flags() & 0x40u) == 0 || view.has(attack_kind::ignores_cannot_kill)) {
            v = static_cast<double>(f.r0()) * v + static_cast<double>(f.r1());
        }
        damage = v;
        special = f.special();
    }

    // Critical and instant kill.
    bool killed = false;
    bool critical = false;
    const std::int32_t type_id = defender_type_id(d);
    if (rq.subject != nullptr) {
        // These cases skip the instant kill alone; the critical test further down still runs for
        // them.
        const bool exempt = f.certain_kill() || rq.stat_record != nullptr ||
                            (d.unit != nullptr &&
                             ((d.unit->side.foe & 0x06u) != 0 || (d.unit->side.ally & 0x0Cu) != 0));
        if (!exempt) {
            const std::int32_t crit = f.crit_pct();
            const std::int32_t kill = f.kill_pct();
            // The first matching branch decides and the later ones are not consulted, so a row
            // with its own kill percentage never looks at the kind-20 passives. A match of race
            // kills without a draw.
            if ((f.attack_flags2() & 0x01u) != 0 && type_id != 0 && f.race() == type_id) {
                killed = true;
            } else if (kill != 0) {
                const double p = crit + f.miss_pct() + kill < 100
                                     ? static_cast<double>(kill) / 100.0
                                     : static_cast<double>(kill) /
                                           std::max(dmg_tiny, static_cast<double>(crit + kill));
                killed = dmg_chance(&data::instant_kill_stream, system, p);
            } else if ((f.attack_flags2() & 0x80u) != 0) {
                killed =
                    dmg_chance(&data::instant_kill_stream, system, config::get_double(63, 0.0));
            } else if (typed) {
                // A kind-71 row naming the defender's type kills outright, before the kind-20
                // chances and without a draw.
                if (type_id != 0 && view.has_if(71, [type_id](const info::passiveinf_t& r) {
                        return r.parameter(0) == type_id;
                    })) {
                    killed = true;
                } else if (view.has(20) && !dmg_has(d, 80)) {
                    if (!special) {
                        dmg_advance(&data::instant_kill_stream, system);
                    }
                    for (const auto& [row, count] : view.collect(20)) {
                        double p = dmg_real_at(*row, c);
                        if (rq.act_option) {
                            p *= config::get_double(64, 1.0);
                        }
                        if (p > 0.0) {
                            // One draw per copy, ending at the first success: three copies at 0.1
                            // kill with 1 - 0.9^3 = 27.1 percent. The number of draws thus depends
                            // on the outcome.
                            for (std::uint32_t k = 0; k < count && !killed; ++k) {
                                killed = dmg_chance(&data::instant_kill_stream, system, p);
                            }
                        }
                        if (killed) {
                            break;
                        }
                    }
                }
            }
        }
        rq.subject->instant_kill = killed;
        // A killed defender skips the critical test, and with it that test's advance and draw.
        if (!killed && rq.action != nullptr && critical_test(*rq.action, d, special)) {
            // The result overload of compute_damage recognises a critical by this hit level.
            rq.subject->hit() = 3;
            critical = true;
            damage += config::get_double(158, 0.0);
        }
    }

    // Defence.
    if ((f.attack_flags() & 0x80u) == 0 && rq.base_row == nullptr && !critical) {
        // Half of the value of kind 16 is taken off: 30 against 12 leaves 24. Criticals and
        // attacks with a base row ignore it.
        damage -= 0.5 * status_value(a, d, 16);
    }
    // A strong defence leaves at least 1, so the multipliers below start from a positive value.
    damage = std::max(1.0, damage);

    // Attack multiplier.
    double m = 1.0;
    if (typed && view.has(57)) {
        for (const auto& [row, count] : view.collect(57)) {
            if (row->parameter(0) == type_id) {
                m += static_cast<double>(count) * dmg_real1(*row);
            }
        }
    }
    // The zero test keeps a row without a race from matching a defender without a type.
    if ((f.attack_flags3() & 0x20u) != 0 && f.race() != 0 && f.race() == type_id) {
        m += config::get_double(69, 0.0);
    }
    if (rq.base_row == nullptr && rq.stat_record == nullptr) {
        if (typed && dmg_has_any_condition(a)) {
            m += dmg_condition_rows(a, 63, c);
        }
        float n6 = 0.0f;
        float p6 = 0.0f;
        // Called to fill n6 and p6 through the visitor; the answer is not used.
        view.has_if(6, make_signed_rate_split_for(skill_id, f.attack_flags(), n6, p6));
        m += static_cast<double>(n6) + static_cast<double>(p6);
    }
    float n7 = 0.0f;
    float p7 = 0.0f;
    if (d.unit != nullptr) {
        d.unit->any_passive(7, make_signed_rate_split(n7, p7));
    }
    double big_m = m + static_cast<double>(n7) + static_cast<double>(p7);
    if (critical) {
        big_m += config::get_double(157, 0.0);
    }
    if ((f.attack_flags() & 0x40u) == 0 || view.has(attack_kind::ignores_cannot_kill)) {
        const double r2 = static_cast<double>(f.r2());
        // At 1 or more, r2 adds its excess; below 1 it scales. With big_m at 1.5, an r2 of 2 gives
        // 2.5 and not 3, while 0.5 gives 0.75.
        if (r2 >= 1.0) {
            big_m = big_m + (r2 - 1.0);
        } else {
            big_m = big_m * r2;
        }
    }
    damage = std::max(1.0, big_m * damage);

    // Resistance and element.
    if (rq.stat_record == nullptr) {
        const std::int32_t id = a_record != nullptr ? a_record->id() : 0;
        double r = 1.0;
        for (const auto& [row, count] : dmg_rows_of(d, 31)) {
            if (row->parameter(0) == id || row->parameter(1) == id || row->parameter(2) == id ||
                row->parameter(3) == id) {
                r += static_cast<double>(count) * dmg_real1(*row);
            }
        }
        // The floor here is 0, not 1, so resistance can cancel the blow entirely. The later steps
        // therefore test for damage above 0.
        damage = std::max(0.0, r * damage);
    }
    if (!rq.reflected && element >= 0 && element <= 2) {
        element_step(damage, element, rq.base_row, rq.stat_record, view, d);
    }

    // Type multiplier.
    double t = 1.0;
    if (rq.base_row == nullptr && rq.stat_record == nullptr) {
        for (const auto& [row, count] : view.collect(8)) {
            // Rows whose first parameter is 1 are reserved for special attacks.
            if (row->parameter(0) != 1 || special) {
                t += static_cast<double>(count) * dmg_real1(*row);
            }
        }
    }
    t += dmg_count_sum(dmg_rows_of(d, 9), &dmg_real1);
    if (dmg_has_any_condition(d)) {
        t += dmg_condition_rows(d, 72, c);
    }
    if (rq.stat_record == nullptr) {
        if (view.has(79) && dmg_logic_counter(a) > 0) {
            // The attacker's rows give their first real and the defender's, below, their second,
            // so one kind-79 row can act differently on dealing and on taking damage.
            t += dmg_extremes(view.collect(79), &dmg_real0);
        }
        if (dmg_has(d, 79) && dmg_logic_counter(d) > 0) {
            t += dmg_extremes(dmg_rows_of(d, 79), &dmg_real1);
        }
    }
    damage = t * damage;
    if (damage > 0.0) {
        // Type A is tested first, so a row with both type bits gets the type A modifier alone; the
        // defender's modifiers below follow the same order.
        if (f.type_a()) {
            attacker_modifier(view, *rq.row, damage, 96);
        } else if (f.type_b()) {
            attacker_modifier(view, *rq.row, damage, 97);
        }
    }
    // Tested again because the attacker's modifier may have changed the damage.
    if (damage > 0.0) {
        if (d.unit != nullptr && d.unit->in_hug()) {
            defender_modifier(d, damage, 75);
        }
        if (f.type_a()) {
            defender_modifier(d, damage, 88);
        } else if (f.type_b()) {
            defender_modifier(d, damage, 89);
        }
    }
    if (damage > 0.0) {
        // These factors multiply: with the three conditions met the result is 2 x 1.5 x 0.5 = 1.5.
        double factor = 1.0;
        if ((f.attack_flags3() & 0x02u) != 0 && dmg_has_flagged_condition(a, 51, 0x10)) {
            factor = 2.0;
        }
        if ((f.attack_flags4() & 0x01u) != 0 && dmg_has_flagged_condition(d, 51, 0x10)) {
            factor *= 1.5;
        }
        if ((f.attack_flags2() & 0x04u) != 0) {
            factor *= 0.5;
        }
        if (factor != 1.0) {
            damage = factor * damage;
        }
    }

    // Difficulty and the final rounding.
    const info::difficultyinf_t* difficulty = system != nullptr ? system->difficulty : nullptr;
    const bool d_friendly = d.unit != nullptr && d.unit->side.ally != 0;
    if (difficulty != nullptr) {
        const bool d_hostile = d.unit != nullptr && d.unit->side.foe != 0;
        const double factor = static_cast<double>(difficulty->factor(d_hostile ? 1 : 0));
        // A factor above 1 applies to any defender; one below 1 is withheld from holders of
        // passive kind 101.
        if (factor > 1.0 || (factor < 1.0 && !dmg_has(d, 101))) {
            damage = std::max(1.0, factor * damage);
        }
    }
    if (damage > 0.0 && dmg_has(d, 44)) {
        double s = 0.0;
        for (const auto& [row, count] : dmg_rows_of(d, 44)) {
            if ((element >= 0 && element <= 2 && row->parameter(0) == element) ||
                row->parameter(2) == skill_id) {
                s += static_cast<double>(count) * dmg_real0(*row);
            }
        }
        if (s != 0.0) {
            // The sum is the factor itself, not an addition to 1: a single row of 0.5 halves the
            // damage. A sum of 0, as when no row matches, changes nothing.
            damage = s * damage;
        }
    }
    // Cuts toward zero, so 12.9 becomes 12 and 0.7 becomes 0. The fixed value of 1 below comes
    // afterwards so that nothing above can alter it.
    damage = std::trunc(damage);
    if ((f.attack_flags2() & 0x40u) != 0) {
        damage = 1.0;
    }
    if (killed_out != nullptr) {
        *killed_out = killed;
    }
    if (killed) {
        // The nines: one digit longer than b (b of 0 counts as 1, so that
        // the logarithm is defined).
        const double b = std::max(1.0, std::max({d.max_hp, rq.defender_hp, damage}));
        // For a largest value of 250 the logarithm's floor is 2, top is 1000 and the damage is the
        // double just below it, which exceeds the HP. This follows the truncation, which would cut
        // off the fraction.
        const double top = std::pow(10.0, std::floor(std::log10(b)) + 1.0);
        damage = std::nextafter(top, 0.0);
    } else if (f.certain_kill()) {
        // Covers the maximum HP including its fraction: 250.5 gives the double just below 251.
        damage = std::max(d.max_hp, std::nextafter(std::floor(d.max_hp + 1.0), 0.0));
    }
    const bool attacker_37 = view.has(attack_kind::ignores_cannot_kill);
    if (((f.attack_flags() & 0x40u) != 0 && !attacker_37) || (f.attack_flags3() & 0x01u) != 0 ||
        (difficulty != nullptr && (difficulty->rule_flags() & 0x04u) != 0 && d_friendly)) {
        // Runs after the kill values so that it can pull them back too: 30 HP against 45 damage
        // becomes 29 and leaves 1 HP.
        if (rq.defender_hp - damage < 1.0) {
            damage = rq.defender_hp - 1.0000000000000002;
        }
    }
    if (difficulty != nullptr && (difficulty->rule_flags() & 0x10u) != 0 && damage > 1.0 &&
        d_friendly && !dmg_has(d, 101)) {
        damage = 1.0;
    }
    // Placed after the draws, so a row that deals no damage uses the streams like another.
    // Returning here also skips the block lines below.
    if ((f.attack_flags() & 0x20u) != 0) {
        damage = 0.0;
        return true;
    }
    if (damage > 0.0 && typed && type_id != 0) {
        bool blocked = false;
        for (const auto& [row, count] : view.collect(67)) {
            blocked = blocked || row->parameter(0) == type_id;
        }
        if (blocked) {
            damage = 0.0;
            // The lines are looked up in the worn weapon, while the block itself came from the
            // view, so a block from another source sets the damage to 0 without a line.
            note_weapon_blocks(a, d, type_id);
        }
    }
    return true;
}

// Supplies initialised outputs and reads the critical flag back from the subject's hit level, as
// the other overload has no output for it. Without a subject it stays false.
damage_result_t compute_damage(const damage_request_t& request) {
    damage_result_t result;
    compute_damage(result.damage, result.special, request, &result.killed);
    result.critical = request.subject != nullptr && request.subject->hit() >= 3;
    return result;
}

}  // namespace tavrin::battle::logic
