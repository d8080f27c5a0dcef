// The floor's initial traps: their count on the trap floor record, the
// guaranteed traps of the rank list and the weighted picks of the floor's
// trap list, each placed on a candidate cell; and the capture floor record.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/party_service/populate.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/floors.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// Puts a floor's traps down. roll_initial_traps settles how many attempts to make from the trap
// floor record and passes that to add_initial_trap, which gathers cells and weighted candidates in
// one trap_placement_t, filters them, tries the guaranteed ids and then makes the weighted picks.
// Every attempt runs through place_trap, which updates that shared record: the placed count and,
// after a unique trap, the candidate list itself. capture_floor_info stands apart and caches one
// floor record in the state's floor options.
constexpr std::uint8_t trap_unique = 0x40;
constexpr std::uint8_t trap_marked = 0x04;

// Byte 71 here belongs to the unit record; roll_initial_traps reads offset 71 of a floor record,
// which is unrelated.
bool is_unique_trap(const info::unitinf_t& record) {
    return (record.u8_at(71) & trap_unique) != 0;
}

// The kind-4 traps of sub-kinds 3 and 4 that a script may leave out.
bool is_script_trap(const info::unitinf_t& record) {
    const std::int32_t sub_kind = record.i32_at(20);
    return record.kind() == 4 && (sub_kind == 3 || sub_kind == 4);
}

// Bits 16 to 23 of the entry word: 0x00030001 gives 3. Any non-zero kind makes add_initial_trap
// drop the script traps; a null floor state counts as kind 0.
std::int32_t trap_floor_kind(const state_t& system) {
    return system.floor_state != nullptr ? (system.floor_state->entry_word >> 16) & 0xFF : 0;
}

}  // namespace

const info::floorinf_t* state_t::capture_floor_info() {
    floor_option_t& option = floor_options[capture_floor_option];
    // Once filled, the stored pointer is returned as it is, even if null, and later changes of
    // floor or difficulty have no effect until the flag is cleared.
    if (!option.filled) {
        const info::floorinf_t* current = floor_state != nullptr ? floor_state->record : nullptr;
        const std::int8_t offset =
            difficulty != nullptr ? difficulty->youriki_floor_offset(info::stage_column(current))
                                  : std::int8_t{0};
        option.record = floor_record_at_offset(offset);
        option.filled = true;
    }
    return option.record;
}

// True when at least one trap went down, guaranteed ones included, so a rolled count of 0 can
// still give true.
bool state_t::roll_initial_traps(bool use_maximum, bool exclude_script_traps) {
    // 1.
    const info::floorinf_t* record = trap_floor_info();
    if (record == nullptr) {
        return false;
    }
    // 2.
    const std::int32_t a = record->i8_at(70);
    const std::int32_t b = record->i8_at(71);
    std::int32_t count = 0;
    if (use_maximum) {
        count = std::max(a, b);
    } else {
        // Equal or reversed bounds take the first one without a draw: 3 and 3 give 3 and leave the
        // trap generator untouched, while 2 and 5 draw from it.
        count = a >= b ? a : uniform_in(state().trap_generator, a, b);
    }
    // 3.
    return add_initial_trap(record, count, exclude_script_traps, true, false, nullptr) > 0;
}

std::int32_t state_t::add_initial_trap(const info::floorinf_t* record, std::int64_t count,
                                       bool exclude_script_traps, bool guaranteed, bool marked_only,
                                       const std::shared_ptr<void>& hold) {
    // 1.
    if (record == nullptr) {
        record = trap_floor_info();
    }
    if (record == nullptr) {
        return 0;
    }
    trap_placement_t placement;
    placement.hold = hold;
    // 2.
    placement.cells = placement_candidates(1, false, 0, true, nullptr);
    // 3.
    const std::int32_t key = floor_state != nullptr ? floor_state->value_18 : 0;
    const std::int32_t difficulty_id = difficulty != nullptr ? difficulty->id() : 0;
    for (const info::weighted_id_t& entry : info::floor_drop_list_ex(difficulty_id, key).entries) {
        // Ids without a unit record are skipped, which is what lets the filters below dereference
        // each payload without a test.
        if (const info::unitinf_t* unit = info::find_unitinf(entry.id); unit != nullptr) {
            placement.candidates.add(entry.weight, unit);
        }
    }
    auto& entries = placement.candidates.entries;
    // 4.
    if (exclude_script_traps || trap_floor_kind(*this) != 0) {
        std::erase_if(entries, [](const auto& e) { return is_script_trap(*e.payload); });
    }
    // 5.
    if (marked_only) {
        // Flags 0x04 stay; 0x44 goes because it is also unique, and 0x40 goes because it is not
        // marked.
        std::erase_if(entries, [](const auto& e) {
            const std::uint8_t flags = e.payload->u8_at(71);
            return (flags & trap_marked) == 0 || (flags & trap_unique) != 0;
        });
        placement.unique_allowed = false;
    }
    // 6. Every guaranteed trap is tried, unique or not.
    if (guaranteed) {
        // Must run before the total is taken: a unique trap placed here can remove the unique
        // entries, and the total has to cover only what is left.
        for (const std::int32_t id : info::rank_drops(difficulty_id, key)) {
            place_trap(info::find_unitinf(id), {unset_cell_coordinate, unset_cell_coordinate},
                       placement);
        }
    }
    // 7. The total is taken once; the attempts count, not the successes. A
    // negative count places none.
    placement.candidates.total = logic::weighted_total(entries.begin(), entries.end(), 0.0);
    // A list of unique traps alone is emptied by its first success, and the loop then ends
    // whatever the count.
    for (std::int64_t i = 0; i < count && !entries.empty(); ++i) {
        const info::unitinf_t* const* picked =
            logic::weighted_pick_ex(state().trap_generator, placement.candidates);
        if (picked != nullptr) {
            // A copy: the placement may take the entry out of the list.
            const info::unitinf_t* unit = *picked;
            place_trap(unit, {unset_cell_coordinate, unset_cell_coordinate}, placement);
        }
    }
    // 8.
    return placement.placed;
}

bool state_t::place_trap(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                         trap_placement_t& placement) {
    if (record == nullptr) {
        return false;
    }
    std::int32_t direction = 4;
    if (!place_on_floor(*record, cell, direction, placement.cells, 0.0)) {
        return false;
    }
    // The placed count and the candidate list change only after both the cell search and the
    // object's creation succeed.
    if (add_floor_object(record, cell, 0, 0, placement.hold, false).object == nullptr) {
        return false;
    }
    ++placement.placed;
    // The flag guards only this purge. Nothing above tests it, so a guaranteed unique trap is
    // still placed after another one.
    if (is_unique_trap(*record) && placement.unique_allowed) {
        std::erase_if(placement.candidates.entries,
                      [](const auto& e) { return is_unique_trap(*e.payload); });
        placement.unique_allowed = false;
    }
    return true;
}

}  // namespace tavrin::battle
