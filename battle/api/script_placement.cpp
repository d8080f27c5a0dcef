// The placements only scripts ask for: one unit or floor object near a
// cell, and stop objects over a share of the free room cells.

#include <algorithm>
#include <map>
#include <vector>

#include <lua.hpp>

#include "base/log.h"
#include "battle/api/battle_script.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "field/floor/grid.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// Fixed text for the log prefix, as is the number below; neither follows the position of the code
// in this file.
constexpr char stop_sp_source[] = "battle\\btSystem";
constexpr int stop_sp_line = 2291;
constexpr std::int32_t search_margin = 6;

// The record's kind (bytes 12-15) and sub-kind (bytes 20-23).
std::int32_t record_sub_kind(const info::unitinf_t& record) {
    return record.i32_at(20);
}

// Decides only how add_any_unit searches for a cell. A kind outside this list, such as 7, is still
// placed as a floor object there, but with margin 0 and no exclusion.
bool is_object_kind(std::int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}

// Byte 2 of the floor state's first word.
std::int32_t floor_kind_of(const system_t& system) {
    // A word of 0x00010203 gives 1. Without a floor state the answer is 0, which add_any_unit
    // treats as any floor that is not kind 1.
    return system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
}

// The Lua value at `index` of the table at `table` as a number; `fallback`
// when it is no number.
double number_at(lua_State* state, int table, int index, double fallback) {
    // The value is pushed and popped again, so the stack height is unchanged for the caller.
    // lua_isnumber also accepts numeric strings, so "12" reads as 12.
    lua_rawgeti(state, table, index);
    const double value = lua_isnumber(state, -1) != 0 ? lua_tonumber(state, -1) : fallback;
    lua_pop(state, 1);
    return value;
}

std::int32_t int_of(double value) {
    return api::to_int32(value);
}

// The index is the position in the script's table, where 1 is the percentage; the first entry is
// therefore reported as x[2].
void log_stop_sp(const char* what, int index) {
    LogPrintf("%s(%d): error: BTL_AddInitialStopSp: %s x[%d]", stop_sp_source, stop_sp_line, what,
              index);
}

}  // namespace

std::uint32_t add_any_unit(system_t* system, std::int32_t unit_id, std::int32_t x, std::int32_t z,
                           std::int32_t direction, std::int32_t level, std::int32_t flags) {
    // 1.
    if (system == nullptr) {
        return 0;
    }
    const info::unitinf_t* record = info::find_unitinf(unit_id);
    if (record == nullptr) {
        return 0;
    }
    // 2.
    horizontal_t<std::int32_t> cell{script_to_grid(x), script_to_grid(z)};
    // 3. Objects of the sub-kinds 2 to 4 keep out of the player's room and
    // search widely only on a kind-1 floor; other objects search widely.
    const std::int32_t kind = record->kind();
    std::int32_t margin = 0;
    bool exclude = false;
    if (is_object_kind(kind)) {
        const std::int32_t sub_kind = record_sub_kind(*record);
        if (sub_kind >= 2 && sub_kind <= 4) {
            exclude = true;
            margin = floor_kind_of(*system) == 1 ? search_margin : 0;
        } else {
            margin = search_margin;
        }
    }
    // 4. The search narrows until it succeeds or fails with no margin.
    std::int32_t facing = direction;
    // A margin of 6 allows up to seven searches, from 6 down to 0; a margin of 0 allows one. The
    // cell and facing go on to the spawn as the search leaves them.
    while (!add_select_item(*system, *record, cell, facing, margin, exclude)) {
        if (margin <= 0) {
            return 0;
        }
        --margin;
    }
    // 5.
    if (kind == 0 || kind == 2) {
        return 0;
    }
    // A unit takes the two low bits of the flags as separate switches, so 3 sets both. An object
    // below gets the whole value, and no facing.
    if (kind == 1) {
        const spawned_unit_t spawned =
            system->spawn_unit(record, cell, facing, 1, level, (flags & 1) != 0, (flags & 2) != 0,
                               false, nullptr, 0, 0);
        return spawned.unit != nullptr ? spawned.unit->serial : 0;
    }
    const placed_lower_t placed =
        system->add_floor_object(record, cell, level, flags, nullptr, false);
    return placed.object != nullptr ? placed.object->serial : 0;
}

int add_initial_stop_sp(lua_State* state) {
    // A missing environment, battle or table skips all the work but still reaches the stack reset
    // at the end.
    battle_env_t* env = script_battle_env(state);
    system_t* system = env != nullptr ? system_of(env->holder) : nullptr;
    // 1, 2.
    if (system != nullptr && lua_istable(state, 1)) {
        const int n = static_cast<int>(lua_objlen(state, 1));
        // A missing or non-numeric percentage reads as 0 and places nothing.
        const double percentage = number_at(state, 1, 1, 0.0);
        if (percentage > 0.0) {
            // 3. The weights by unit id.
            std::map<std::int32_t, double> weights;
            for (int i = 2; i <= n; ++i) {
                lua_rawgeti(state, 1, i);
                if (lua_type(state, -1) == LUA_TTABLE) {
                    const int length = static_cast<int>(lua_objlen(state, -1));
                    // An absolute index, which stays valid while number_at pushes and pops above
                    // the entry.
                    const int entry = lua_gettop(state);
                    if (length == 0) {
                        log_stop_sp("empty", i);
                    } else if (const std::int32_t id = int_of(number_at(state, entry, 1, 0.0));
                               id != 0) {
                        // Repeated ids add up, and an entry without a numeric weight counts as 1.
                        // {30, 101, {101, 2.5}, 102} gives 101 a weight of 3.5 and 102 a weight of
                        // 1.
                        weights[id] += length >= 2 ? number_at(state, entry, 2, 1.0) : 1.0;
                    }
                } else if (lua_type(state, -1) == LUA_TNUMBER) {
                    if (const std::int32_t id = int_of(lua_tonumber(state, -1)); id != 0) {
                        weights[id] += 1.0;
                    }
                } else {
                    log_stop_sp("unknown", i);
                }
                lua_pop(state, 1);
            }
            // 4. Each record as many times as its whole weight.
            std::vector<const info::unitinf_t*> pool;
            for (const auto& [id, weight] : weights) {
                const info::unitinf_t* record = info::find_unitinf(id);
                // Fractions are cut off: 3.5 puts the record in three times, and a total below 1
                // leaves it out. Ids without a record are dropped without a log line.
                if (weight >= 1.0 && record != nullptr) {
                    pool.insert(pool.end(), static_cast<std::size_t>(weight), record);
                }
            }
            // 5.
            if (!pool.empty()) {
                std::vector<std::int32_t> candidates =
                    system->placement_candidates(1, false, 0, true, nullptr);
                // Takes every cell a unit covers out of the candidates, not just one cell per
                // unit. The area's upper bounds are exclusive: x0 = 4 and x1 = 6 cover columns 4
                // and 5.
                for (const auto& [serial, unit] : system->units) {
                    if (unit == nullptr) {
                        continue;
                    }
                    const auto area = unit->area();
                    for (std::int32_t y = area.y0; y < area.y1; ++y) {
                        for (std::int32_t x = area.x0; x < area.x1; ++x) {
                            const std::int32_t index = stratum::cell_index(x, y);
                            std::erase(candidates, index);
                        }
                    }
                }
                const auto count = static_cast<std::uint32_t>(candidates.size());
                // With 50 candidates and 30 percent, k is 15 and at most 30 attempts follow. The
                // share is taken after the units' cells are gone, and a percentage above 100 is
                // capped at the candidate count.
                std::int64_t k = static_cast<std::int64_t>(count * percentage / 100.0);
                k = std::min<std::int64_t>(k, count);
                const std::int64_t attempts = 2 * k;
                // k counts the objects still to place and falls only on success, while j counts
                // every attempt. The limit of twice k ends the loop when placements keep failing.
                for (std::int64_t j = 0; j < attempts && k > 0 && !candidates.empty(); ++j) {
                    const info::unitinf_t& record =
                        *pool[static_cast<std::size_t>(j) % pool.size()];
                    // Starts unset on every attempt, so a cell from the previous one is not
                    // carried over.
                    horizontal_t<std::int32_t> cell{script_unset, script_unset};
                    std::int32_t facing = 4;
                    if (!system->place_on_floor(record, cell, facing, candidates)) {
                        continue;
                    }
                    const placed_lower_t placed =
                        system->add_floor_object(&record, cell, 0, 0, nullptr, false);
                    if (placed.object != nullptr) {
                        // Removes the used cell, so later attempts cannot stack a second object on
                        // it.
                        std::erase(candidates, stratum::cell_index(cell.x, cell.y));
                        --k;
                    }
                }
            }
        }
    }
    // 6.
    lua_settop(state, 0);
    return 0;
}

}  // namespace tavrin::battle
