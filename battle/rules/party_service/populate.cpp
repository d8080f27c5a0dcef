// The initial enemies and stops of a floor and the mutant reservation.

#include "battle/rules/party_service/populate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "battle/rules/floor/floor_loading.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/party_service/transform_target.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/spawn/spawn_level.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Fills a new floor with its first enemies and stops. add_initial_enemy settles how many enemies
// come and how many are mutants, then calls spawn_initial_enemy until enough stand or the attempts
// run out; both share one context, whose count can still grow on the way. reserve_mutant leaves a
// mark in general_d that a later add_initial_enemy reads. add_initial_stops runs one pass for
// rooms and one for corridors, each drawing stops by weight before placing them. Enemy counts,
// stop counts and stop picks all draw from trap_generator, so changing the order of calls changes
// the floor.
constexpr std::int32_t whole_floor_mutant_cell = 86;
constexpr std::size_t margin_var = 22;
// Large enough that the per-enemy countdown does not reach 0. transform_on_arrival also passes it
// as the amount of the added group.
constexpr std::int32_t quota_all = 0x7FFFFFFF;
constexpr std::int32_t transformation_group = 0x24000019;
constexpr std::int32_t transformation_kind = 84;
constexpr std::int32_t unset_model = 0x21FFFFFF;
// Serial of the floor record whose weight columns hold race ids instead of weights;
// stop_weight_factor reads them as such.
constexpr std::int32_t race_template_serial = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint32_t terrain_stop_1014_off = 1u << 9;

// The stop kinds with a switch of their own.
constexpr std::int32_t stop_a = 1011;
// The letters do not follow the ids: b is 1014, c is 1015 and d is 1013.
constexpr std::int32_t stop_d = 1013;
constexpr std::int32_t stop_b = 1014;
constexpr std::int32_t stop_c = 1015;
constexpr std::int32_t stop_e = 1016;

// A width of 0 makes spawn_initial_enemy treat every cell as outside, so nothing is removed from
// its list.
std::int32_t floor_width_of(const state_t& system) {
    if (system.floor == nullptr || system.floor->implementation() == nullptr) {
        return 0;
    }
    return system.floor->implementation()->width();
}

std::int32_t floor_level_of(const state_t& system) {
    const info::floorinf_t* record = system.floor_record();
    return record != nullptr ? record->level() : 0;
}

// The unit turns into its target on arrival when its kind-84 strength wins
// the draw on its item pool.
void transform_on_arrival(state_t& system, unit::unit_t& unit, const actor_node_t& chain) {
    const info::conditioninf_t* group = info::find_conditioninf(transformation_group);
    if ((unit.side.foe & 0x06) != 0 || (unit.side.ally & 0x0C) != 0 || chain == nullptr ||
        !unit.has_passive(transformation_kind) || group == nullptr) {
        return;
    }
    double strength = 0.0;
    // The strongest row decides; the strengths are not added up and the count is ignored.
    for (const auto& [row, count] : unit.passives_of(transformation_kind)) {
        strength = std::max(strength, static_cast<double>(row->value_1()));
    }
    logic::ai_t* ai = logic::ai_of(unit);
    if (ai == nullptr) {
        return;
    }
    // The draw runs on a state kept with the unit. It is filled from the item pool once and then
    // carried on, so an existing state must not be seeded again.
    if (ai->step_memory == nullptr) {
        const unit::unit_t::item_pool_t pool = unit.item_pool();
        ai->step_memory = std::make_unique<logic::ai_t::step_memory_t>();
        ai->step_memory->state = pool.state;
        ai->step_memory->value = pool.id;
    }
    if (!chance(ai->step_memory->state, strength)) {
        return;
    }
    // The group goes on before the target is looked up, and it stays when there is no target.
    unit.add_passive_group(group, static_cast<double>(quota_all));
    const logic::transform_target_t target = logic::transform_target_of(unit);
    if (target.record == nullptr) {
        return;
    }
    unit.set_record(target.record, 0, false, 0);
    const party_presentation_port_t* presentation = party_presentation();
    if (presentation == nullptr) {
        return;
    }
    // A target without an appearance of its own is shown under its record id.
    const std::int32_t model = target.record->appearance_id() == unset_model
                                   ? target.record->id()
                                   : target.record->appearance_id();
    presentation->present_transformation(system, chain, unit.serial, model, target.marker,
                                         target.text);
}

// The five stop switches of one pass.
struct stop_switches_t {
    bool a = true;
    bool b = true;
    bool c = true;
    bool d = true;
    bool e = true;

    bool allows(std::int32_t id) const {
        switch (id) {
            case stop_a:
                return a;
            case stop_b:
                return b;
            case stop_c:
                return c;
            case stop_d:
                return d;
            case stop_e:
                return e;
            default:
                return true;
        }
    }
};

// Without a floor record all five switches start on. The floor's byte, the terrain flag and the
// room choice are applied in turn, and the last two can only switch off.
stop_switches_t stop_switches(const state_t& system, bool use_rooms) {
    stop_switches_t on;
    if (const info::floorinf_t* record = system.floor_record(); record != nullptr) {
        // One bit per switch, with 0x10 not read: 0x23 leaves a, b and e on and turns c and d off.
        const std::uint8_t bits = floor_terrain(*record).u8_at(42);
        on.a = (bits & 0x01) != 0;
        on.b = (bits & 0x02) != 0;
        on.c = (bits & 0x04) != 0;
        on.d = (bits & 0x08) != 0;
        on.e = (bits & 0x20) != 0;
    }
    if (system.terrain_flags != nullptr && (*system.terrain_flags & terrain_stop_1014_off) != 0) {
        on.b = false;
    }
    // In the corridor pass only 1011 is left of the five. Ids outside the five are not touched by
    // any switch.
    if (!use_rooms) {
        on.b = on.c = on.d = on.e = false;
    }
    return on;
}

struct stop_lists_t {
    std::vector<const info::unitinf_t*> units;
    std::vector<const info::unitinf_t*> objects;

    // Kind 1 a unit, kinds 3 to 12 an object; anything else is dropped.
    void add(std::int32_t id) {
        const info::unitinf_t* record = info::find_unitinf(id);
        if (record == nullptr) {
            return;
        }
        const std::int32_t kind = record->kind();
        if (kind == 1) {
            units.push_back(record);
        } else if (kind >= 3 && kind <= 12) {
            objects.push_back(record);
        }
    }
};

// Drop ids can carry a top byte that unit ids lack: 0x010003F3 becomes 0x3F3, which is 1011. Every
// lookup and switch test here uses the reduced id.
std::int32_t low_id(std::int32_t id) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) & 0x00FFFFFFu);
}

// The factor that raises the weight of stop 1014: 1.0 plus 1.0 for every
// race column whose race is weighted on this floor and marked (bit 7 of
// byte 0x48); above 1.0 it becomes sqrt(factor + 2).
double stop_weight_factor(const state_t& system) {
    double factor = 1.0;
    const info::floorinf_t* races = info::find_floorinf(race_template_serial);
    const info::floorinf_t* current = system.floor_record();
    if (races != nullptr) {
        for (std::size_t i = 0; i < info::floorinf_t::weight_count; ++i) {
            // The same column index is read in two records: the template names the race and the
            // current floor gives its weight.
            const auto race = static_cast<std::int32_t>(races->weight(i));
            if (race == 0 || current == nullptr || !(current->weight(i) > 0.0f)) {
                continue;
            }
            const info::unitinf_t* record = info::find_unitinf(race);
            if (record != nullptr && (record->flags_e() & 0x80) != 0) {
                factor += 1.0;
            }
        }
    }
    // One marked race gives 2.0 and then sqrt(4) = 2.0; two give 3.0 and then about 2.24. The root
    // keeps many races from swamping the list.
    if (factor > 1.0) {
        factor = std::sqrt(factor + 2.0);
    }
    return factor;
}

}  // namespace

// Both ends are included: 3 and 5 give 3, 4 or 5. With hi not above lo the answer is lo and the
// generator does not move.
std::int32_t uniform_in(Xorshift::xorshift_t<64>& generator, std::int32_t lo, std::int32_t hi) {
    if (hi <= lo) {
        return lo;
    }
    // Taken in 64 bits because hi - lo can pass the int range.
    const std::int64_t span = std::int64_t{hi} - lo + 1;
    return static_cast<std::int32_t>(std::int64_t{lo} +
                                     generator.uniform_below(static_cast<std::uint32_t>(span)));
}

// The quota goes first and needs no draw. After it the reservation gets at most one draw per
// context, and only on a race the game data counts as killed; until such a race comes up, it stays
// pending.
bool decide_initial_mutant(initial_enemy_context_t& context, const info::unitinf_t& record) {
    // 1.
    if (context.quota > 0) {
        --context.quota;
        return true;
    }
    // 2.
    state_t* system = context.system;
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (!context.reserved_pending || game == nullptr || !game->killed(record.id())) {
        return false;
    }
    // Cleared before the draw, so a lost draw uses up the try as well.
    context.reserved_pending = false;
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    Xorshift::xorshift_t<32> generator(dungeon.generator(1));
    const bool won = data::level_scaled_chance(static_cast<std::int32_t>(dungeon.value_a),
                                               generator, floor_level_of(*system));
    // The generator is a copy of the saved state, so its new state is written back even when the
    // draw is lost; otherwise the next draw would repeat this one.
    dungeon.generator(1) = generator.state();
    if (!won || info::max_grade_variant(record.id()) == nullptr) {
        return false;
    }
    // The reserved mutant comes on top of the requested enemies.
    if (context.count < 0x7FFFFFFF) {
        ++context.count;
    }
    // Raised after a win alone; the value feeds the chance of the next reservation.
    ++dungeon.value_a;
    return true;
}

spawned_unit_t state_t::spawn_initial_enemy(initial_enemy_context_t& context,
                                            std::unique_ptr<std::vector<std::int32_t>>& candidates,
                                            double room_chance) {
    // 1, 2.
    ensure_race_distributer();
    // The distributer is ensured first because the pick draws from it.
    const race_pick_t race = pick_race();
    if (race.record == nullptr) {
        return {};
    }
    const info::unitinf_t& record = *race.record;
    // 3.
    if (candidates == nullptr) {
        candidates = std::make_unique<std::vector<std::int32_t>>(
            placement_candidates(6, false, 0, true, nullptr));
    }
    // 4.
    horizontal_t<std::int32_t> cell{unset_cell_coordinate, unset_cell_coordinate};
    std::int32_t direction = 4;
    if (!place_on_floor(record, cell, direction, *candidates, room_chance)) {
        return {};
    }
    // 5, 6.
    const bool mutant = decide_initial_mutant(context, record);
    spawned_unit_t made = spawn_unit(&record, cell, direction, 1, floor_level_value, false, mutant,
                                     false, nullptr, 0, 0);
    // 7. The last occurrence of the cell leaves the list.
    if (made.unit != nullptr) {
        const std::int32_t width = floor_width_of(*this);
        const std::int32_t index =
            cell.x >= 0 && cell.x < width && cell.y >= 0 ? cell.y * width + cell.x : -1;
        for (auto it = candidates->rbegin(); it != candidates->rend(); ++it) {
            if (*it == index) {
                // A reverse iterator's base is one element further on, so it is stepped first.
                // Cell 5 in the list 5, 8, 5 leaves 5, 8.
                candidates->erase(std::next(it).base());
                break;
            }
        }
    }
    return made;
}

// Mode 1 makes the first placed enemy a mutant, mode 2 draws once for the whole floor, and other
// modes leave mutants to the reservation. True is returned as soon as one enemy stands, even if
// fewer than asked for were placed.
bool add_initial_enemy(state_t& system, std::int32_t mode, std::int32_t count) {
    game_link_t* game = system.game();
    // 1.
    if (count == floor_enemy_count) {
        if (const info::floorinf_t* record = system.floor_record(); record != nullptr) {
            const std::int32_t lo = record->initial_enemies_least();
            const std::int32_t hi = record->initial_enemies_most();
            count = lo >= hi ? lo : uniform_in(system.trap_generator, lo, hi);
        } else {
            const std::int32_t rooms =
                system.floor != nullptr && system.floor->implementation() != nullptr
                    ? system.floor->implementation()->room_count()
                    : 0;
            // One enemy fewer than rooms, but at least one: 6 rooms give 5, and 1 room or no floor
            // gives 1.
            count = std::max(rooms - 1, 1);
        }
    }
    // 2.
    if (count < 1) {
        return false;
    }
    initial_enemy_context_t context;
    context.system = &system;
    context.count = count;
    // 3.
    context.reserved_pending = mode != 1 && system.general_d != 0;
    // 4.
    if (mode == 1) {
        context.quota = 1;
    } else if (mode == 2 && game != nullptr) {
        data::dungeon_state_t& dungeon = game->dungeon_for_change();
        context.quota =
            data::mutant_stream(dungeon).chance(config::get_double(whole_floor_mutant_cell, 0.1))
                ? quota_all
                : 0;
    }
    // 5.
    std::unique_ptr<std::vector<std::int32_t>> candidates;
    if (mode == 2) {
        // Any value but 0 widens the margin, so the -1 that renew_unit_groups leaves in variable
        // 22 after spending it counts too.
        const std::int32_t wide = game != nullptr && game->int_value_count() > margin_var &&
                                          game->int_value(margin_var) != 0
                                      ? 3
                                      : 1;
        candidates = std::make_unique<std::vector<std::int32_t>>(
            system.placement_candidates(wide, false, 0, false, nullptr));
    }
    // 6. Counted wide: a count near the int range must not wrap.
    const std::int64_t attempts = 5 + static_cast<std::int64_t>(1.5 * static_cast<double>(count));
    // 7.
    std::int64_t placed = 0;
    for (std::int64_t attempt = 0; attempt < attempts; ++attempt) {
        // Rises from 0 towards 1 as enemies are placed: 4 of 16 give 0.5. It becomes the room
        // chance of the next placement, and count is at least 1, so the division holds.
        const double balance =
            std::sqrt(static_cast<double>(placed) / static_cast<double>(context.count));
        const spawned_unit_t made = system.spawn_initial_enemy(context, candidates, balance);
        if (made.unit == nullptr) {
            continue;
        }
        transform_on_arrival(system, *made.unit, made.chain);
        ++placed;
        // count is read afresh each time because decide_initial_mutant may have raised it during
        // this very attempt.
        if (placed >= context.count) {
            return true;
        }
    }
    // 8.
    return placed > 0;
}

// A mark that is already set keeps its value. It must be set before add_initial_enemy runs to
// count for that call.
bool reserve_mutant(state_t& system) {
    if (system.general_d == 0) {
        system.general_d = 1;
    }
    return true;
}

void add_initial_stop(state_t& system, std::int32_t drop_rank, bool& placed,
                      const std::int8_t range[2], std::int32_t layout_mode, bool use_rooms,
                      bool with_fixed) {
    // 1.
    const std::int32_t lo = range[0];
    const std::int32_t hi = range[1];
    std::int64_t count = lo < hi ? uniform_in(system.trap_generator, lo, hi) : lo;
    // 2.
    if (!with_fixed && count < 1) {
        return;
    }
    // 3.
    const stop_switches_t on = stop_switches(system, use_rooms);
    const std::int32_t level = floor_level_of(system);
    const std::int32_t difficulty_id = system.difficulty != nullptr ? system.difficulty->id() : 0;
    // 4, 5.
    stop_lists_t lists;
    if (with_fixed) {
        // Fixed stops come on top of the drawn count, one for each id the switches allow.
        for (const std::int32_t id : info::drops_by_sign(drop_rank, difficulty_id, level)) {
            if (on.allows(low_id(id))) {
                lists.add(low_id(id));
            }
        }
    }
    // 6.
    info::weighted_ids_t list = info::merged_drops(drop_rank, difficulty_id, level);
    const auto removed = std::erase_if(list.entries, [&](const info::weighted_id_t& entry) {
        return !on.allows(low_id(entry.id));
    });
    // The total has to match the remaining weights, or the weighted pick would draw against
    // weights that are gone.
    if (removed > 0) {
        list.total = 0.0;
        for (const info::weighted_id_t& entry : list.entries) {
            list.total += entry.weight;
        }
    }
    // 7.
    if (!list.entries.empty()) {
        // 8.
        const bool terrain_off =
            system.terrain_flags != nullptr && (*system.terrain_flags & terrain_stop_1014_off) != 0;
        if (!terrain_off) {
            bool raised = false;
            for (info::weighted_id_t& entry : list.entries) {
                if (low_id(entry.id) != stop_b) {
                    continue;
                }
                // Computed once per battle, on the first pass that needs it.
                if (std::isnan(system.stop_time)) {
                    system.stop_time = stop_weight_factor(system);
                }
                if (system.stop_time == 1.0) {
                    // A factor of 1.0 changes nothing for any entry, so the weights and the count
                    // stay.
                    break;
                }
                entry.weight *= system.stop_time;
                raised = true;
            }
            if (raised) {
                const double old_total = list.total;
                list.total = 0.0;
                for (const info::weighted_id_t& entry : list.entries) {
                    list.total += entry.weight;
                }
                // Mended: a list whose old total is 0 keeps its count
                // instead of dividing by zero.
                if (old_total > 0.0 && list.total > old_total) {
                    // Raising 1014 also raises the number of stops, damped by the root. Weight 1
                    // for 1014 and 3 for the rest, with factor 2, take the total from 4 to 5; a
                    // count of 4 becomes ceil(4.47) = 5.
                    count = static_cast<std::int64_t>(
                        std::ceil(std::sqrt(list.total / old_total) * static_cast<double>(count)));
                }
            }
        }
        // 9.
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int32_t* id = logic::weighted_pick_ex(system.trap_generator, list);
            // A pick without a result is skipped and not drawn again. Nothing is taken out of the
            // list after a pick, so one stop can come several times.
            if (id != nullptr) {
                lists.add(low_id(*id));
            }
        }
    }
    // 10.
    const std::vector<std::int32_t> candidates =
        system.placement_candidates(1, false, layout_mode, use_rooms, nullptr);
    // 11. The list is not shortened: cells taken meanwhile fail the
    // occupancy test of place_on_floor.
    for (const info::unitinf_t* record : lists.units) {
        horizontal_t<std::int32_t> cell{unset_cell_coordinate, unset_cell_coordinate};
        std::int32_t direction = 4;
        if (!system.place_on_floor(*record, cell, direction, candidates, 0.0)) {
            continue;
        }
        if (system
                .spawn_unit(record, cell, 4, 1, floor_level_value, false, false, false, nullptr, 0,
                            0)
                .unit != nullptr) {
            // Only ever set to true, so the flag gathers the success of both passes.
            placed = true;
        }
    }
    // 12.
    for (const info::unitinf_t* record : lists.objects) {
        horizontal_t<std::int32_t> cell{unset_cell_coordinate, unset_cell_coordinate};
        std::int32_t direction = 4;
        if (!system.place_on_floor(*record, cell, direction, candidates, 0.0)) {
            continue;
        }
        // Objects come after the units and meet the cells these have taken.
        if (system.add_floor_object(record, cell, 0, 0, nullptr, false).object != nullptr) {
            placed = true;
        }
    }
}

bool add_initial_stops(state_t& system) {
    const info::floorinf_t* trap = system.trap_floor_info();
    if (trap == nullptr) {
        return false;
    }
    game_link_t* game = system.game();
    const std::int32_t rank = game != nullptr ? game->drop_rank() : 0;
    bool placed = false;
    // Signed bytes hold the least and most count: 72 and 73 for rooms, 74 and 75 for corridors.
    const std::int8_t rooms[2] = {trap->i8_at(72), trap->i8_at(73)};
    add_initial_stop(system, rank, placed, rooms, 0, true, false);
    const std::int8_t corridors[2] = {trap->i8_at(74), trap->i8_at(75)};
    // The corridor pass is the one that brings the fixed stops. Since it runs second, its draws
    // continue where the room pass left trap_generator.
    add_initial_stop(system, rank, placed, corridors, 1, false, true);
    return placed;
}

}  // namespace tavrin::battle
