/*
 * Works out how much HP a unit gains and loses at its turn end and records the result without
 * touching the HP itself. Signed amounts are gathered in two maps keyed by condition group or
 * special key, gains positive and losses negative, and adjusted there by immunities, the
 * difficulty's cap and loss factors. What remains is passed in a fixed order to the two log
 * functions, which round it, add it to the shared hp_change_t and append orders. That order
 * matters, because the first loss logged fixes the cause of a possible death. The accumulator
 * functions at the end are separate: they add small signed amounts to a counter on the unit.
 */
#include "battle/rules/logic/turn_end/turn_hp_changes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/action_classes.h"
#include "battle/rules/logic/action/attack.h"
#include "battle/rules/logic/action/passive_view.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/turn_end/turn_end_keying.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::battle::logic {

namespace {

namespace bu = tavrin::battle::unit;

using hp_map_t = std::map<std::int32_t, double>;

// Values of kind 22 are HP as they stand, those of kind 23 are fractions of max HP. Parameter 0 of
// either row is the key that must apply to the unit for the row to count.
constexpr std::int32_t hp_kind_absolute = 22;
constexpr std::int32_t hp_kind_fraction = 23;
constexpr std::int32_t hp_kind_drain = 74;
constexpr std::int32_t hp_kind_loss_factor = 44;
constexpr std::int32_t hp_kind_poison_heals = 124;
constexpr std::int32_t hp_kind_poison_immune = 76;
constexpr std::int32_t hp_kind_regeneration = 92;
// Each of these two ids is used twice in collect_hazard: as the record id of the floor object and
// as the id of the skill row whose damage is computed.
constexpr std::int32_t hp_hazard_1015 = 1015;
constexpr std::int32_t hp_hazard_1016 = 1016;
constexpr std::int32_t hp_attack_kind = 2;
constexpr std::int32_t hp_voice_event = 12;
// The smallest int32, held by a loss-factor row that names no key; such rows are skipped.
constexpr std::int32_t hp_unset_key = static_cast<std::int32_t>(0x80000000u);

// The unit's favoured-terrain state (above 0: on it).
std::int32_t terrain_state_of(bu::unit_t& unit) {
    log_t* state = log_of(unit);
    return state != nullptr ? state->standing : 0;
}

// The index counts from 0 while the accessors count from 1, and an index other than 1 or 2 falls
// back to value_1.
float row_float(const info::passiveinf_t& row, std::int32_t index) {
    switch (index) {
        case 1:
            return row.value_2();
        case 2:
            return row.value_3();
        default:
            return row.value_1();
    }
}

// One kind-22/23 change of `key`: the terrain key keeps the larger gain
// and the smaller loss, other keys add up; zero is ignored.
void put_change(hp_map_t& gains, hp_map_t& losses, std::int32_t key, double v) {
    // NaN fails every comparison, so without this test it would land in the losses and turn the
    // whole sum of its key into NaN.
    if (v == 0.0 || std::isnan(v)) {
        return;
    }
    // The sign alone picks the map, so one key can have an entry in both maps at once; the two are
    // not netted against each other.
    hp_map_t& map = v > 0.0 ? gains : losses;
    if (key == turn_hp_terrain_key) {
        const auto found = map.find(key);
        if (found == map.end()) {
            map[key] = v;
        } else {
            found->second = v > 0.0 ? std::max(found->second, v) : std::min(found->second, v);
        }
        return;
    }
    // A key seen for the first time starts at 0.0, so no separate insertion is needed.
    map[key] += v;
}

// The first skill row with exactly `id` whose effect kind is an attack.
const info::skillinf_t* attack_row_of(std::int32_t id) {
    const info::skillinf_t* row = info::find_skillinf(id);
    if (row == nullptr || row->id() != id || row->kind() != hp_attack_kind) {
        return nullptr;
    }
    return row;
}

// The default value is the miss. The flag is kept apart from the damage so that a hit for 0 can be
// told from a miss.
struct turn_end_blow_t {
    bool hit = false;
    double damage = 0.0;
};

// A dry run of the attack rules: `attacker` strikes `defender` with `row`
// through the attack's hit test and damage computation, without an act
// subject (no critical or instant kill) and without touching either HP.
turn_end_blow_t turn_end_dry_blow(const std::shared_ptr<bu::unit_t>& attacker,
                                  const std::shared_ptr<bu::unit_t>& defender,
                                  const info::skillinf_t& row) {
    if (attacker == nullptr || defender == nullptr) {
        return {};
    }
    // Mended: making the logic action took the battle's next action serial,
    // so a dry run moved the serials of every later act; the counter is
    // put back once the run is done.
    battle_globals_t* globals = attacker->system != nullptr ? attacker->system->globals : nullptr;
    const std::uint32_t kept_serial = globals != nullptr ? globals->kept.action_serial : 0;
    // The destructor runs on every return path, the early one for a miss included. The keeper is
    // declared before the action objects and so destroyed after them; moving it below them would
    // restore the serial while they still exist.
    struct serial_keeper_t {
        battle_globals_t* globals;
        std::uint32_t serial;
        ~serial_keeper_t() {
            if (globals != nullptr) {
                globals->kept.action_serial = serial;
            }
        }
    } keeper{globals, kept_serial};
    target_t user(attacker);
    target_t target(defender);
    act::action_t presentation(*attacker, row, act::action_t::creation_t{});
    identified_set_t identified;
    use_context_t use(row, 0, std::weak_ptr<bu::object_t>{}, false);
    attack_t attack(presentation, user, identified, use, row, nullptr);
    if (attack.hit_code(target) != 0) {
        return {};
    }
    passive_view_t view{nullptr, attacker.get()};
    damage_request_t request;
    request.attacker = &user;
    request.attacker_view = &view;
    request.defender = &target;
    request.row = &row;
    request.defender_hp = target.hp();
    return {true, compute_damage(request).damage};
}

// NaN marks a max HP not fetched yet, so the unit is asked at most once per record and a value
// already set by the caller is kept.
void fetch_max_hp(hp_change_t& record, bu::unit_t& unit) {
    if (std::isnan(record.max_hp)) {
        record.max_hp = unit.max_hp();
    }
}

// The difficulty set on the system wins over the one of the game. The result can be null, and the
// caller then applies no cap.
const info::difficultyinf_t* difficulty_of(bu::unit_t& unit) {
    if (unit.system == nullptr) {
        return nullptr;
    }
    if (unit.system->difficulty != nullptr) {
        return unit.system->difficulty;
    }
    return unit.system->game() != nullptr ? unit.system->game()->difficulty() : nullptr;
}

// The low byte of `sides` is the friendly mask and the next byte the hostile one: 0x0201 gives
// friendly 1 and hostile 2.
killer_record_t killer_of(const data::granter_pair_t& pair) {
    killer_record_t record;
    record.record_id = pair.record_id;
    record.friendly = static_cast<std::uint8_t>(pair.sides);
    record.hostile = static_cast<std::uint8_t>(pair.sides >> 8);
    return record;
}

act::voice_lines_t hp_voice_lines(const bu::unit_t& unit) {
    act::voice_lines_t lines;
    for (const bu::voice_entry_t& entry : unit.collect_voices(hp_voice_event, 0)) {
        lines.push_back({entry.id, entry.reserved, entry.event});
    }
    return lines;
}

// Rounds half to even; NaN counts as 0.
std::int32_t round_hp(double amount) {
    // nearbyint follows the current rounding mode, by default half to even: 2.5 becomes 2 and 3.5
    // becomes 4.
    return tdl::truncate_to<std::int32_t>(std::nearbyint(amount));
}

void count_change(hp_change_t& record, std::int32_t n) {
    // The sum is formed in 64 bits and then clamped, so it cannot wrap. The list below keeps the
    // unclamped single change, so its entries can add up to more than a saturated total.
    record.total = data::saturate_to_int32(std::int64_t{record.total} + n);
    record.changes.push_back(n);
}

basic_string_t<char16_t> hp_line(std::int32_t key, std::int32_t index, const bu::unit_t& unit,
                                 std::int32_t number) {
    bttext::message_t message(bttext::plain_text(key, index));
    replace_unit_tag(message, unit);
    message.set_num(number);
    message.set_col(u"[]");
    return basic_string_t<char16_t>(message.str());
}

// Fills the maps in three passes: fractions of max HP, plain HP amounts, then drain by the hugging
// partner. The poison rules come last because they act on the complete sum of the poison key.
void collect_passive_changes(bu::unit_t& unit, const hp_log_context_t& context, hp_map_t& gains,
                             hp_map_t& losses) {
    const std::int32_t terrain = terrain_state_of(unit);
    const data::condition_table_t* table = unit.passive_groups();
    // Without a held condition group and off the favoured terrain no key can apply, so the passive
    // lookups are spared. This exit skips the drain pass as well.
    if (terrain <= 0 && (table == nullptr || table->size() == 0)) {
        return;
    }
    const data::passive_counts_t absolute = unit.passives_of(hp_kind_absolute);
    const data::passive_counts_t fraction = unit.passives_of(hp_kind_fraction);
    const data::passive_counts_t drain = unit.passives_of(hp_kind_drain);
    if (absolute.empty() && fraction.empty() && drain.empty()) {
        return;
    }
    const std::uint8_t hostile = unit.side.foe;
    const std::uint8_t friendly = unit.side.ally;
    // g1 picks the column that decides whether a row is a gain or a loss; g2 replaces it for gains
    // only. With hostile 0x04, g1 is 1 and g2 is 2: a positive value_2 is replaced by value_3,
    // while a negative value_2 is used as it is.
    const std::int32_t g1 = (hostile & 0x02) != 0 ? 2 : hostile != 0 ? 1 : 0;
    const std::int32_t g2 = ((hostile & 0x04) != 0 || (friendly & 0x0C) != 0) ? 2 : g1;
    // The terrain key is no condition group, so it is tested against the terrain state instead of
    // has_group.
    const auto applies = [&](std::int32_t key) {
        return key == turn_hp_terrain_key ? terrain > 0 : unit.has_group(key);
    };
    for (const auto& [row, count] : fraction) {
        const std::int32_t key = row->parameter(0);
        if (!applies(key)) {
            continue;
        }
        double v = row_float(*row, g1);
        if (v > 0.0) {
            v = row_float(*row, g2);
        }
        put_change(gains, losses, key, static_cast<double>(count) * v);
    }
    // The scaling must come before the absolute pass, while the maps hold nothing but fractions.
    // With 200 max HP a fraction of 0.05 becomes 10, and an absolute 3 of the same key then makes
    // 13; scaled afterwards, the 3 would become 600. For the terrain key this order also means
    // that the larger-or-smaller choice compares HP with HP.
    if (!gains.empty() || !losses.empty()) {
        fetch_max_hp(context.record, unit);
        for (auto& [key, value] : gains) {
            value *= context.record.max_hp;
        }
        for (auto& [key, value] : losses) {
            value *= context.record.max_hp;
        }
    }
    for (const auto& [row, count] : absolute) {
        const std::int32_t key = row->parameter(0);
        if (!applies(key)) {
            continue;
        }
        float v = row_float(*row, g1);
        if (v > 0.0f) {
            v = row_float(*row, g2);
        }
        // The product is formed in float and only then widened, unlike in the fraction pass;
        // moving the cast can change the last digits.
        put_change(gains, losses, key, static_cast<double>(static_cast<float>(count) * v));
    }
    if (!drain.empty()) {
        const std::shared_ptr<bu::unit_t> partner = unit.hugger();
        // A partner with less than 1 HP drains nothing.
        if (partner != nullptr && partner->raw_hp() >= 1.0) {
            const std::shared_ptr<bu::unit_t> self = unit.shared_unit();
            for (const auto& [row, count] : drain) {
                const info::skillinf_t* skill = attack_row_of(row->parameter(0));
                if (skill == nullptr) {
                    continue;
                }
                // The partner is the attacker and this unit the defender. One blow is computed per
                // row and multiplied by the row's count, so the copies of a passive hit or miss
                // together.
                const turn_end_blow_t blow = turn_end_dry_blow(partner, self, *skill);
                if (blow.hit) {
                    losses[turn_hp_drain_group] -= static_cast<double>(count) * blow.damage;
                }
            }
        }
    }
    const auto poison = losses.find(turn_hp_poison_group);
    if (poison != losses.end()) {
        // Healing is tested first and so wins over immunity when the unit has both. The loss is
        // negative, so subtracting it adds a gain: -12 becomes +12. As this happens before the
        // difficulty's cap on losses, the healed amount is not capped.
        if (unit.has_passive(hp_kind_poison_heals)) {
            gains[turn_hp_poison_group] -= poison->second;
            losses.erase(poison);
        } else if (unit.has_passive(hp_kind_poison_immune)) {
            losses.erase(poison);
        }
    }
}

void collect_hazard(bu::unit_t& unit, hp_map_t& losses) {
    state_t* system = unit.system;
    if (system == nullptr || system->lowers == nullptr) {
        return;
    }
    // Bit 0x40 in byte 0x46 of the unit's record exempts it from hazard damage altogether.
    if (unit.record != nullptr && (unit.record->u8_at(0x46) & 0x40) != 0) {
        return;
    }
    const bu::cell_rect_t footprint = unit.area();
    // The gathering below runs only when this check passes, for objects of id 1016 as well as
    // 1015.
    if (!system->rect_has_kind1015_object(footprint)) {
        return;
    }
    const std::shared_ptr<bu::unit_t> self = unit.shared_unit();
    std::vector<lower_ptr> objects;
    system->lowers->collect_in_rect(footprint, objects);
    for (const lower_ptr& object : objects) {
        // An object that is null or has no record gets id 0, which the next test rejects.
        const std::int32_t id =
            object != nullptr && object->record != nullptr ? object->record->id() : 0;
        if (id != hp_hazard_1015 && id != hp_hazard_1016) {
            continue;
        }
        const info::skillinf_t* skill = attack_row_of(id);
        if (skill == nullptr) {
            continue;
        }
        // The unit stands on both sides of the blow, so the attacker's passives used in the damage
        // are its own.
        const turn_end_blow_t blow = turn_end_dry_blow(self, self, *skill);
        if (!blow.hit) {
            continue;
        }
        losses[id == hp_hazard_1015 ? turn_hp_hazard_1015_key : turn_hp_hazard_1016_key] -=
            blow.damage;
        // Only the first object that hits counts, however many lie under a large footprint; after
        // a miss the search goes on to the next one.
        break;
    }
}

// Uses find, since operator[] would need a mutable map and would insert an entry. The 0.0 for an
// absent key makes the log functions return without effect.
double sum_of(const hp_map_t& map, std::int32_t key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : 0.0;
}

}  // namespace

void collect_turn_hp_changes(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer,
                             hp_change_t& record, std::uint32_t flags, bool skip) {
    if (skip) {
        return;
    }
    const hp_log_context_t context{record, unit, orders, viewer};
    hp_map_t gains;
    hp_map_t losses;
    if ((flags & turn_hp_passives) != 0) {
        collect_passive_changes(unit, context, gains, losses);
    }
    if ((flags & turn_hp_hazards) != 0) {
        collect_hazard(unit, losses);
    }
    if (gains.empty() && losses.empty()) {
        return;
    }
    const info::difficultyinf_t* difficulty = difficulty_of(unit);
    // The cap works per key, not on the total: losses of -12 and -0.4 become -1 and -0.4, and each
    // is still logged by itself. It comes before the loss factors, so a factor above 1 can raise a
    // capped loss again.
    if (difficulty != nullptr && (difficulty->u8_at(0xC0) & 0x10) != 0 && unit.side.ally != 0) {
        for (auto& [key, value] : losses) {
            value = std::max(value, -1.0);
        }
    }
    if (unit.has_passive(hp_kind_loss_factor)) {
        std::map<std::int32_t, float> factors;
        for (const auto& [row, count] : unit.passives_of(hp_kind_loss_factor)) {
            const std::int32_t key = row->parameter(0);
            if (key == hp_unset_key) {
                continue;
            }
            // Factors of one key add up instead of multiplying: two copies of 0.25 make 0.5 and
            // turn a loss of -10 into -5.
            factors[key] += static_cast<float>(count) * row->value_1();
        }
        for (const auto& [key, factor] : factors) {
            const auto found = losses.find(key);
            if (found == losses.end()) {
                continue;
            }
            found->second *= static_cast<double>(factor);
            // A negative factor turns the loss into a gain: -10 times -0.5 is +5, which moves to
            // the gains. A factor of 0 leaves a zero in the losses, which log_hp_loss ignores.
            if (factor < 0.0f) {
                gains[key] += found->second;
                losses.erase(found);
            }
        }
    }
    // Gains without a line of their own are merged into one change. A drain loss turned round by a
    // negative factor ends up here too.
    double gain_other = 0.0;
    for (const auto& [key, value] : gains) {
        if (key != turn_hp_poison_group && key != turn_hp_quick_group &&
            key != turn_hp_terrain_key) {
            gain_other += value;
        }
    }
    // The quick and terrain keys are not excluded here, so losses under them are part of the
    // general loss although their gains are logged separately.
    double loss_other = 0.0;
    for (const auto& [key, value] : losses) {
        if (key != turn_hp_poison_group && key != turn_hp_drain_group &&
            key != turn_hp_reflected_key && key != turn_hp_hazard_1015_key &&
            key != turn_hp_hazard_1016_key) {
            loss_other += value;
        }
    }
    // Both stay at their defaults when the unit has no system or game; the losses are then logged
    // without a known granter.
    killer_record_t poisoner;
    killer_record_t drainer;
    if (unit.system != nullptr && unit.system->game() != nullptr) {
        const data::dungeon_state_t& dungeon = unit.system->game()->dungeon();
        poisoner = killer_of(data::hold_granter(dungeon));
        drainer = killer_of(data::hug_granter(dungeon));
    }
    // The order of these calls is the order of the battle-log lines and of the recorded changes,
    // and it ranks the causes. If both poison and drain take HP and no cause is set before, the
    // death is put down to poison. Gains never set a cause.
    log_hp_loss(context, sum_of(losses, turn_hp_reflected_key), 165, 5, {});
    log_hp_gain(context, gain_other, 16);
    log_hp_gain(context, sum_of(gains, turn_hp_poison_group), 164);
    log_hp_gain(context, sum_of(gains, turn_hp_quick_group), 138);
    log_hp_gain(context, sum_of(gains, turn_hp_terrain_key), 0);
    log_hp_loss(context, loss_other, 14, 3, {});
    log_hp_loss(context, sum_of(losses, turn_hp_poison_group), 15, 1, poisoner);
    // Without a drainer on record the cause is 1 instead of 0.
    log_hp_loss(context, sum_of(losses, turn_hp_drain_group), 156, drainer.record_id == 0 ? 1 : 0,
                drainer);
    log_hp_loss(context, sum_of(losses, turn_hp_hazard_1015_key), 166, 5, {});
    log_hp_loss(context, sum_of(losses, turn_hp_hazard_1016_key), 287, 5, {});
}

void log_hp_gain(const hp_log_context_t& context, double amount, std::int32_t key) {
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!(amount > 0.0)) {
        return;
    }
    const std::int32_t n = std::max(1, round_hp(amount));
    count_change(context.record, n);
    // The return stands after the counting, so a gain without a text, such as the terrain's, still
    // reaches the total.
    if (key == 0) {
        return;
    }
    // Indices are tried upwards from 0 and the first missing one ends the loop, so strings after a
    // gap would not be shown.
    for (std::int32_t i = 0; bttext::find_indexed(2, key, i) != nullptr; ++i) {
        append_turn_end_line(context.orders, context.unit, context.viewer,
                             hp_line(key, i, context.unit, n));
    }
}

void log_hp_loss(const hp_log_context_t& context, double amount, std::int32_t key,
                 std::int32_t cause, const killer_record_t& cause_data) {
    if (!(amount < 0.0)) {
        return;
    }
    bu::unit_t& unit = context.unit;
    hp_change_t& record = context.record;
    switch (key) {
        case 165: {
            auto mirror =
                std::make_shared<act::mirror_t>(0, 0, static_cast<gameid::UNIT_ID>(unit.serial));
            if (unit.system != nullptr) {
                // The mirror order lists the serial of every unit in the system, not just the one
                // losing HP.
                for (const auto& [serial, each] : unit.system->units) {
                    mirror->keys.push_back(serial);
                }
            }
            mirror->chain_in_stage = true;
            mirror->wait_in_main = false;
            // The second id is the unit's current record id (the body
            // does not read it).
            mirror->mirrored = static_cast<gameid::UNIT_ID>(unit.record_id());
            mirror->rect = unit.area();
            // The order is moved into the list and the local pointer is empty afterwards, so its
            // fields must be filled in above this line.
            context.orders.push_back(std::move(mirror));
            // The larger wait is kept, so a longer one already in the record is not shortened.
            record.wait_a = std::max(record.wait_a, 0.5);
            break;
        }
        case 15:
            record.wait_b = std::max(record.wait_b, 0.05);
            break;
        case 156:
            act::emit_se_speak(context.orders, &unit, context.viewer, unit, hp_voice_lines(unit),
                               u"sc016");
            break;
        case 166:
        case 287: {
            Interface::interface_t* facade =
                unit.system != nullptr ? unit.system->interface_view : nullptr;
            const bu::cell_rect_t rect = unit.area();
            // x1 and y1 are treated as lying one past the last cell: x0 = 4 and x1 = 7 cover cells
            // 4 to 6 and give 5. For an even width the division picks the lower of the two middle
            // cells.
            const Interface::grid_cell_t centre{(rect.x0 + rect.x1 - 1) / 2,
                                                (rect.y0 + rect.y1 - 1) / 2};
            // Off screen or without an interface only the sound is dropped; the loss is still
            // counted and logged below.
            if (facade != nullptr && facade->on_screen(centre)) {
                act::emit_se_speak(context.orders, &unit, context.viewer, unit,
                                   hp_voice_lines(unit), u"sb024");
            }
            break;
        }
        default:
            break;
    }
    // A cause of -1 means none is set yet. Cause and granter are stored together, so a later loss
    // cannot mix its data with the first one's cause.
    if (record.cause == -1) {
        record.cause = cause;
        record.cause_data = cause_data;
    }
    std::int32_t n = round_hp(amount);
    // A small loss still costs a point: -0.3 rounds to 0 and becomes -1.
    if (n >= 0) {
        n = -1;
    }
    count_change(record, n);
    // The line shows the loss as a positive number. It is negated in 64 bits because the smallest
    // int32 has no positive counterpart in 32 bits.
    append_turn_end_line(context.orders, unit, context.viewer,
                         hp_line(key, 0, unit, data::saturate_to_int32(-std::int64_t{n})));
}

void add_to_hp_accumulator(bu::unit_t& unit, std::int32_t amount) {
    // The old balance is dropped, not offset: at 700, adding -200 gives -200 and not 500. An
    // amount of 0 changes nothing.
    if ((amount < 0 && unit.general > 0) || (amount > 0 && unit.general < 0)) {
        unit.general = 0;
    }
    unit.general = data::saturate_to_int32(std::int64_t{unit.general} + amount);
}

void accumulate_regeneration(bu::unit_t& unit, double max_hp) {
    // With the default settings, level 20 gives (200 - 20) * 0.5 = 90, and with 100 max HP 9000 is
    // added, or 0.9 HP in units of 1/10000.
    double base = (static_cast<double>(config::get_int(112, 200)) -
                   static_cast<double>(unit.level()) * config::get_double(113, 1.0)) *
                  config::get_double(114, 0.5);
    for (const auto& [row, count] : unit.passives_of(hp_kind_regeneration)) {
        if (row->value_1() > 0.0f) {
            base += static_cast<double>(row->value_1());
        }
    }
    // The clamp comes after the passives, so they first make up for a negative base: by default
    // level 220 gives -10, and a passive of 15 lifts it to 5. A sum still below 0 adds nothing
    // instead of costing HP.
    add_to_hp_accumulator(unit, tdl::truncate_to<std::int32_t>(std::max(0.0, base) * max_hp));
}

// The amount is negative for a positive factor, so any regeneration saved up is lost at the first
// starving step. With the default setting, 100 max HP and factor 1 it is -5000, half a point.
void accumulate_starvation(bu::unit_t& unit, double max_hp, double factor) {
    add_to_hp_accumulator(unit, tdl::truncate_to<std::int32_t>(config::get_double(107, 0.05) *
                                                               max_hp * -1000.0 * factor));
}

}  // namespace tavrin::battle::logic
