/*
 * Takes fallen units out of the battle's unit map, reports each fall, and supplies the queries and
 * rolls that the rest of an action needs around it. Both defeat entry points turn a killer serial
 * into a cause, look the killer up in the map, and end in one registration routine. That routine
 * lists the unit as fallen, fires its passives, erases it from the map and then picks the report
 * by the unit's side. The set of defeated serials keeps a second fall within the same act from
 * being reported again. The other helpers order and list cells, test and strip passives, roll
 * counts on the dungeon's random streams and use up bag items.
 */
#include "battle/rules/logic/action/defeat/defeat_support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/act_small_records.h"
#include "battle/rules/logic/action/defeat/offsets_record.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t support_revive_mark_kind = 131;
// These four config cells belong to roll_count: 228 gates the whole roll, and 229 to 231 weigh the
// results 1, 2 and 3. A cell without a value reads as 0.0 there, so it contributes no chance or
// weight.
constexpr std::int32_t count_chance_cell = 228;
constexpr std::int32_t count_one_cell = 229;
constexpr std::int32_t count_two_cell = 230;
constexpr std::int32_t count_three_cell = 231;

// A callback in the context takes precedence over the act's own set. The result is a reference, so
// a serial inserted by the caller stays recorded for later falls.
std::set<std::uint32_t>& defeated_set_of(defeat_context_t& context, act::action_t& act) {
    return context.defeated_serials ? context.defeated_serials() : act.defeated_serials;
}

// The address is compared as well as the serial, so another object stored under the same serial
// does not count as this unit.
bool unit_in_map(const state_t& system, const unit::unit_t& unit) {
    const auto found = system.units.find(unit.serial);
    return found != system.units.end() && found->second.get() == &unit;
}

// The root is left out because ordering needs only the square: centres 3 and 4 cells apart on the
// two axes give 25. Compare the result only with other squared distances.
float centre_sq(horizontal_t<float> a, horizontal_t<float> b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// ---- Defeat registration.

void register_defeat(defeat_context_t& context, act::action_t& act,
                     const defeat_cause_info_t& cause, unit::unit_t& unit, std::int32_t x,
                     std::int32_t y) {
    (void)x;
    (void)y;
    // The context's battle wins over the unit's own. If both are null, the unit is still listed as
    // fallen and its passives still fire, but the map and the reports are left alone.
    state_t* system = context.system != nullptr ? context.system : unit.system;
    // 1.
    std::shared_ptr<unit::unit_t> handle = unit.shared_unit();
    // The local handle shares ownership, so the unit reference stays valid after the map drops its
    // own share further down.
    context.fallen.push_back(handle);
    // 2.
    if (system != nullptr && (unit.side.foe & 0x02) != 0) {
        system->hostile_register.erase(static_cast<std::int32_t>(unit.serial));
    }
    if ((unit.side.ally & unit::side_t::ally_valet) != 0) {
        // This is set before the once-per-act test, so a valet's repeated fall sets it too.
        context.companion_fell = true;
    }
    // 3.
    trigger_passive_group_24000007(unit, act);
    // 4. From here on no search, order or driver phase of the step sees it.
    if (system != nullptr) {
        // The passive trigger above has to run first, because it still finds the unit in the map.
        // Erasing by serial does nothing if the unit is already gone.
        system->units.erase(unit.serial);
    }
    // 5. Only the first fall in an act reports.
    if (!defeated_set_of(context, act).insert(unit.serial).second || system == nullptr) {
        return;
    }
    // Both the side bit and the actual class must match. A unit with the player bit but another
    // class goes on to the tests below instead of being recorded as the player's defeat.
    if ((unit.side.ally & unit::side_t::ally_player) != 0 &&
        dynamic_cast<unit::player_unit_t*>(&unit) != nullptr) {
        record_player_defeat(*system, cause.killer, unit, cause.cause, &cause.killer_record,
                             context.pending_handler);
        return;
    }
    if ((unit.side.ally & unit::side_t::ally_valet) != 0) {
        // The passive is read before the valet is handed to remember_fallen_valet, so the answer
        // describes the unit as it fell. Valets return here and never reach the general defeat
        // suborders.
        const bool has131 = unit.has_passive(support_revive_mark_kind);
        remember_fallen_valet(*system, unit);
        if (has131 && system->hooks() != nullptr && system->hooks()->push_show_dark_so) {
            system->hooks()->push_show_dark_so(*system, act);
        }
        return;
    }
    act::report_defeat_suborders(*system, act, cause.killer, unit, cause.skill, cause.cause,
                                 context.report);
}

// Returns -1 when there is no defeat to register. Plain defeat is 0, so callers must test for a
// negative value, not for zero. The order of the tests sets the precedence: with both flags set
// the result is 5 (own rule), not 2 (flagged), and a no-killer serial gives 6 whatever the flags
// say.
std::int32_t defeat_cause_of(std::uint32_t killer, const use_context_t& source, bool flag_a,
                             bool flag_b) {
    if (killer == 0) {
        return -1;
    }
    if (killer == no_killer_serial) {
        return defeat_cause_no_killer;
    }
    const bool record_rule =
        source.source_record != nullptr && (source.source_record->u8_at(69) & 0x40) != 0;
    const bool skill_rule = source.skill != nullptr && source.skill->id() == own_rule_skill_id;
    if (flag_b || record_rule || skill_rule) {
        return defeat_cause_own_rule;
    }
    return flag_a ? defeat_cause_flagged : defeat_cause_plain;
}

namespace {

defeat_cause_info_t cause_info_for(state_t* system, std::uint32_t killer, std::int32_t cause,
                                   const use_context_t& source) {
    defeat_cause_info_t info;
    info.cause = cause;
    info.skill = source.skill;
    if (system != nullptr && killer != no_killer_serial) {
        // The killer is found only while it is still in the unit map. One that was registered as
        // fallen earlier has been erased, so info.killer then keeps its default.
        const auto found = system->units.find(killer);
        if (found != system->units.end()) {
            info.killer = found->second.get();
        }
    }
    return info;
}

}  // namespace

bool defeat_by_cause(defeat_context_t& context, act::action_t& act, std::uint32_t killer,
                     unit::unit_t& unit, const use_context_t& source, bool flag_a, bool flag_b,
                     std::int32_t x, std::int32_t y) {
    const std::int32_t cause = defeat_cause_of(killer, source, flag_a, flag_b);
    if (cause < 0) {
        return false;
    }
    state_t* system = context.system != nullptr ? context.system : unit.system;
    // The cause info is built as an argument, before registration erases anything, so a unit that
    // defeated itself is still found as its own killer. This path does not check that the unit is
    // in the map, unlike defeat_of_listed.
    register_defeat(context, act, cause_info_for(system, killer, cause, source), unit, x, y);
    return true;
}

bool defeat_of_listed(defeat_context_t& context, act::action_t& act, target_t& entry,
                      const use_context_t& source, bool flag_a, bool flag_b) {
    if (entry.unit == nullptr) {
        return false;
    }
    state_t* system = context.system != nullptr ? context.system : entry.unit->system;
    // Registration erases the unit from the map, so a unit that appears in the target list twice
    // is registered only for its first entry.
    if (system == nullptr || !unit_in_map(*system, *entry.unit)) {
        return false;
    }
    const std::int32_t cause = defeat_cause_of(entry.killer, source, flag_a, flag_b);
    if (cause < 0) {
        return false;
    }
    // The cause is stored on the target entry only once the defeat is certain; the early returns
    // above leave the entry as it was.
    entry.defeat_cause = cause;
    register_defeat(context, act, cause_info_for(system, entry.killer, cause, source), *entry.unit,
                    entry.unit->footprint.x0, entry.unit->footprint.y0);
    return true;
}

// ---- Target order and cells.

float centre_distance_sq(const unit::unit_t& unit, const h_rect_t<std::int32_t>& rect) {
    return centre_sq(stratum::rect_center(rect), stratum::rect_center(unit.footprint));
}

// Orders cells by taxicab distance from `cell`, then breaks ties by straight distance from
// `point`. With cell (5,5) and point (5.5,5.5), cells (7,5) and (6,6) are both 2 steps away, but
// (6,6) comes first at about 0.71 against 1.58. The taxicab sum is done in 64 bits so that extreme
// coordinates cannot overflow.
bool nearer_cell_less_t::operator()(horizontal_t<std::int32_t> a,
                                    horizontal_t<std::int32_t> b) const {
    const auto taxicab = [this](horizontal_t<std::int32_t> c) {
        return std::abs(static_cast<std::int64_t>(c.x) - cell.x) +
               std::abs(static_cast<std::int64_t>(c.y) - cell.y);
    };
    const std::int64_t da = taxicab(a);
    const std::int64_t db = taxicab(b);
    if (da != db) {
        return da < db;
    }
    const auto coordinate = [](std::int32_t v) {
        // An unset coordinate becomes NaN, which makes the distance NaN and the final comparison
        // false whichever side it is on.
        return v == unset_coordinate_v<std::int32_t> ? std::numeric_limits<float>::quiet_NaN()
                                                     : static_cast<float>(v);
    };
    const auto euclid = [&](horizontal_t<std::int32_t> c) {
        const float dx = coordinate(c.x) - point.x;
        const float dy = coordinate(c.y) - point.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    return euclid(a) < euclid(b);
}

// Gives a direction from 0 to 7, or -1 for the unit itself or when its own direction is out of
// range. The direction comes from the vector between the two centres: from (2.5,2.5) to (4.5,2.5)
// it is (2,0).
std::int32_t facing_toward(unit::unit_t& unit, unit::unit_t& reference) {
    if (&unit == &reference) {
        return -1;
    }
    const h_rect_t<std::int32_t> own = effective_footprint(unit);
    const h_rect_t<std::int32_t> other = effective_footprint(reference);
    if (!(own == other)) {
        const horizontal_t<float> a = stratum::rect_center(own);
        const horizontal_t<float> b = stratum::rect_center(other);
        const std::int32_t facing = dir8_of(horizontal_t<float>{b.x - a.x, b.y - a.y});
        if (facing >= 0) {
            return facing;
        }
    }
    if (unit.dir < 0 || unit.dir > 7) {
        return -1;
    }
    // Reached when both footprints are equal or the vector yields no direction. The unit then
    // turns round: direction 6 gives (6 + 4) % 8 = 2.
    return (unit.dir + 4) % 8;
}

// While a linked partner is alive, its area stands in for the unit's own footprint; with no
// partner, or a dead one, the unit's footprint is used.
h_rect_t<std::int32_t> effective_footprint(unit::unit_t& unit) {
    if (const std::shared_ptr<unit::unit_t> partner = link_partner(unit)) {
        if (partner->is_alive()) {
            return partner->area();
        }
    }
    return unit.footprint;
}

// Appends to `out` without clearing it. The upper bounds are exclusive and rows come first: x 2 to
// 4 and y 3 to 5 give (2,3), (3,3), (2,4), (3,4).
void footprint_cells(const act::action_t& act, std::vector<horizontal_t<std::int32_t>>& out) {
    const act::cell_rect& rect = act.user.to_cell;
    if (rect.x1 - rect.x0 == 1 && rect.y1 - rect.y0 == 1) {
        out.push_back({rect.x0, rect.y0});
        return;
    }
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            out.push_back({x, y});
        }
    }
}

namespace {

// Turns each cell into the index y * width + x, so (3,2) on a floor 10 wide is 23. Cells off the
// floor are kept as -1, so the number of entries still equals the rectangle's area. Without a
// floor state the width is 0 and every entry is -1.
void append_cells(const state_t& system, const h_rect_t<std::int32_t>& rect,
                  std::deque<std::int32_t>& out) {
    const std::int32_t width = system.floor_state != nullptr ? system.floor_state->width : 0;
    const std::int32_t height = system.floor_state != nullptr ? system.floor_state->height : 0;
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < width && y < height;
            out.push_back(inside ? y * width + x : -1);
        }
    }
}

}  // namespace

std::deque<std::int32_t> collect_cells(state_t& system, const info::skillinf_t& skill,
                                       unit::unit_t& unit) {
    std::deque<std::int32_t> out;
    if ((skill.u8_at(84) & 0x20) == 0 || !unit.is_free_for_command()) {
        return out;
    }
    append_cells(system, unit.footprint, out);
    return out;
}

bool row_targets(const info::skillinf_t& row, const unit::unit_t& subject) {
    return info::target_mask_matches(row.u8_at(72), subject.side.ally, subject.side.foe);
}

// ---- Passive tests.

std::vector<const info::passiveinf_t*> collect_passive_rows(const unit::unit_t& user,
                                                            std::int32_t mode, std::int32_t kind) {
    std::vector<const info::passiveinf_t*> rows;
    if (mode != 0 && mode != 1) {
        return rows;
    }
    // Mode 0 asks has_passive first, while mode 1 goes straight to the rows. The stack count is
    // ignored below, so a stacked row is listed once.
    if (mode == 0 && !user.has_passive(kind)) {
        return rows;
    }
    for (const auto& [row, count] : user.passives_of(kind)) {
        (void)count;
        rows.push_back(row);
    }
    return rows;
}

// This is not the opposite of some_group_present: for groups 1 and 2 and a unit that has only
// group 1, both return true. An empty list makes both return false.
bool some_group_missing(const std::vector<std::int32_t>& groups, const unit::unit_t& unit) {
    return std::any_of(groups.begin(), groups.end(),
                       [&unit](std::int32_t id) { return !unit.has_group(id); });
}

bool some_group_present(const std::vector<std::int32_t>& groups, const unit::unit_t& unit) {
    return std::any_of(groups.begin(), groups.end(),
                       [&unit](std::int32_t id) { return unit.has_group(id); });
}

void strip_groups_kind160(act::action_t& act, unit::unit_t& user, const info::skillinf_t& skill,
                          const std::vector<target_t*>& marked) {
    std::vector<std::int32_t> groups;
    for (const auto& [row, count] : user.passives_of(160)) {
        (void)count;
        // This test does not depend on the row, so a skill whose target mask excludes the user's
        // own side lets every kind-160 row contribute its group.
        const bool flag_fails =
            !info::target_mask_matches(skill.target_mask(), user.side.ally, user.side.foe);
        const bool both_bit4 = (row->flags() & 0x10) != 0 && (skill.u8_at(81) & 0x10) != 0;
        if (flag_fails || both_bit4) {
            groups.push_back(row->parameter(0));
        }
    }
    if (groups.empty()) {
        return;
    }
    for (target_t* target : marked) {
        if (target == nullptr || target->unit == nullptr) {
            continue;
        }
        unit::unit_t& unit = *target->unit;
        const data::passive_table_ptr table = unit.own_passives();
        if (table == nullptr) {
            continue;
        }
        // The list is taken before any erasure, because the report below needs the state from
        // before and after.
        const group_list_t before = group_list_of(unit);
        bool changed = false;
        for (auto it = table->begin(); it != table->end();) {
            const std::int32_t carrier = it->second.first.id;
            if (std::find(groups.begin(), groups.end(), carrier) != groups.end()) {
                // erase returns the next valid position, so the iterator is advanced by hand only
                // when an entry is kept.
                it = table->erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (!changed) {
            continue;
        }
        // Values cached while the erased entries were present must be dropped before the second
        // group list is read for the report.
        unit.clear_caches();
        target->conditions_changed = 1;
        act::report_effect_suborders(act, unit, before, group_list_of(unit), excluded_groups_t{}, 0,
                                     -4);
    }
}

// Only decides whether the weapon erodes; the bag is not changed here. It applies to a player-side
// unit with at least 1 HP and no kind-12 passive, using a skill directly rather than through an
// item or another source.
bool weapon_eroded(state_t& system, const use_context_t& use, unit::unit_t& user,
                   const std::vector<target_t*>& marked) {
    if ((user.side.ally & unit::side_t::ally_player) == 0 || user.raw_hp() < 1.0 ||
        user.has_passive(12) || use.item != nullptr || use.source_serial != 0 ||
        use.skill == nullptr) {
        return false;
    }
    const info::skillinf_t& skill = use.shown();
    if ((skill.u8_at(83) & 0x02) == 0) {
        return false;
    }
    game_link_t* game = system.game();
    if (game == nullptr) {
        return false;
    }
    const std::size_t weapon = game->bag().find_equipped_kind7(user.record_id());
    // An index at or past the end means that no weapon is equipped, so there is nothing to erode.
    if (weapon >= game->bag().entries.size()) {
        return false;
    }
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    for (const target_t* target : marked) {
        if (target == nullptr || target->unit == nullptr) {
            continue;
        }
        for (const auto& [row, count] : target->unit->passives_of(102)) {
            // Each stacked copy rolls separately, and the first success ends the search. Two
            // copies at 0.25 give 1 - 0.75 * 0.75 = 0.4375 overall. A chance of 1 or more, or of 0
            // or less, draws nothing, so the stored stream does not move for it.
            for (std::uint32_t i = 0; i < count; ++i) {
                const double p = row->value_1();
                if (p >= 1.0) {
                    return true;
                }
                if (p > 0.0 && data::count_roll_stream(dungeon).chance(p)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// ---- Counts and consumption.

std::int32_t roll_count(state_t& system, std::int32_t n) {
    if (n <= 0) {
        return 0;
    }
    game_link_t* game = system.game();
    if (game == nullptr) {
        return 0;
    }
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    // The draws are made on a copy; the stored state moves exactly one step.
    data::dungeon_stream_t stored = data::count_roll_stream(dungeon);
    Xorshift::xorshift_t<32> local = stored.copy();
    // The step is taken before the chance is tested, so the stored stream moves equally far
    // whether the roll fails, stops at 1 or goes on to the weighted pick. Calls with n <= 0 or
    // without a game link return earlier and do not move it.
    stored.advance();
    if (!tavrin::chance(local, config::get_double(count_chance_cell, 0.0))) {
        return 0;
    }
    if (n == 1) {
        return 1;
    }
    weighted_list_t<std::int32_t> list;
    const std::int32_t cells[3] = {count_one_cell, count_two_cell, count_three_cell};
    for (std::int32_t i = 0; i < 3; ++i) {
        const double weight = config::get_double(cells[i], 0.0);
        if (weight != 0.0) {
            list.add(weight, i + 1);
        }
    }
    // With all three weights at zero there is nothing to pick from, and the passed chance alone is
    // worth 1.
    if (list.entries.empty()) {
        return 1;
    }
    const std::int32_t* picked = weighted_pick_total(local, list.entries, list.total);
    // The pick is capped, not repeated, so with n = 2 a picked 3 counts as 2 and its weight goes
    // to that result.
    return picked != nullptr ? std::min(*picked, n) : 1;
}

bool consume_bag_item(state_t& system, act::action_t& act, const data::item_t*& entry) {
    game_link_t* game = system.game();
    if (entry == nullptr || game == nullptr) {
        return false;
    }
    data::item_list_t& bag = game->bag_for_change();
    std::size_t position = bag.entries.size();
    for (std::size_t i = 0; i < bag.entries.size(); ++i) {
        // The entry is matched by address, so it must point into this bag's own list; a copy with
        // the same id is not found and nothing is consumed.
        if (&bag.entries[i] == entry) {
            position = i;
            break;
        }
    }
    if (position >= bag.entries.size()) {
        return false;
    }
    const data::item_t& item = bag.entries[position];
    // All three conditions must hold for the item to be refused. With owner 0 it is consumed even
    // if both flags are set.
    const bool cursed_unique_held =
        (item.flags & 0x01) != 0 && (item.flags & 0x20) != 0 && item.owner != 0;
    if (cursed_unique_held) {
        return false;
    }
    // `item` refers to the bag's own element, so its id must be saved before erase_one can remove
    // or move that element.
    act.used_item_ids.push_back(item.id);
    bag.erase_one(position, false);
    // The caller's pointer is cleared through the reference, since after the erasure it may no
    // longer point at the item it was taken from.
    entry = nullptr;
    return true;
}

// ---- Small records and adapters.

void queue_followup_reaction(const std::shared_ptr<unit::unit_t>& unit,
                             std::deque<std::unique_ptr<reaction_t>>& queue, std::int32_t partner,
                             std::uint32_t use_flags) {
    std::unique_ptr<reaction_t> record =
        make_reaction_record(unit, partner, nullptr, followup_announce_key);
    // When no record can be made, the queue is left unchanged, so it never receives a null entry
    // from here.
    if (record == nullptr) {
        return;
    }
    record->use_flags = use_flags;
    queue.push_back(std::move(record));
}

std::shared_ptr<rangeinf_t::offsets_t> offsets_record(bool directional) {
    return make_offsets(directional);
}

// Appends the cells of living units. `force` also admits units that are not free for command, but
// never dead ones. Cells off the floor come through as -1, and overlapping footprints repeat a
// cell, so callers cannot take the entries to be unique or valid indices.
void registered_cells(state_t& system, bool force, std::vector<std::int32_t>& out) {
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr || !unit->is_alive()) {
            continue;
        }
        if (!force && !unit->is_free_for_command()) {
            continue;
        }
        std::deque<std::int32_t> cells;
        append_cells(system, unit->footprint, cells);
        out.insert(out.end(), cells.begin(), cells.end());
    }
}

bool bonus_chance(state_t& system, unit::unit_t& unit, const info::passiveinf_t& row) {
    // The row's trigger roll (its key, rates and chance, as for a triggered
    // passive) comes first, so its stream is marked for this act even when
    // the party bonus then refuses the id.
    const std::int32_t id = trigger_key(row);
    const double threshold = static_cast<double>(row.value_1());
    trigger_chance_t roll(system, unit, id, {row.parameter(0), row.parameter(1), row.parameter(2)},
                          threshold);
    // State 0 refuses at once, without asking the party gate. The gate is asked about the same key
    // the roll used.
    if (roll.state == 0 || !party_bonus_gate(system, unit, id)) {
        return false;
    }
    // State 2 succeeds without a comparison; otherwise the full chance must reach the row's own
    // value, and equality is enough.
    return roll.state == 2 || roll.full_chance() >= threshold;
}

}  // namespace tavrin::battle::logic
