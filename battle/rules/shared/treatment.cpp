/*
 * Keeps track of which treatment of special-state units is in force, and gathers the cells such
 * units cover. Entering a treatment hands the caller an owning pointer while the shared stack
 * keeps a weak one, so letting go of the pointer is what ends it. Reading and entering both trim
 * the stack first, so even current_treatment can modify the globals.
 */
#include "battle/rules/shared/treatment.h"

#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

// The newest live record, expired entries at the end dropped; null when
// the stack runs empty.
treatment_ptr newest_live_treatment(battle_globals_t& globals) {
    auto& stack = globals.kept.treatments;
    while (!stack.empty()) {
        if (treatment_ptr live = stack.back().lock()) {
            return live;
        }
        // Trimming stops at the first live record, so an expired entry beneath it stays until
        // those above are gone.
        stack.pop_back();
    }
    return nullptr;
}

treatment_ptr push_treatment(battle_globals_t& globals, treatment_record_t record) {
    auto made = std::make_shared<treatment_record_t>(std::move(record));
    // The stack does not keep the record alive: a caller that discards the returned pointer ends
    // the treatment at once.
    globals.kept.treatments.push_back(made);
    return made;
}

}  // namespace

const treatment_record_t& current_treatment(battle_globals_t& globals) {
    static const treatment_record_t default_record{};
    const treatment_ptr live = newest_live_treatment(globals);
    // The stack's weak entry does not own the record; its holders do, and
    // the caller reads it while they keep it.
    return live != nullptr ? *live : default_record;
}

treatment_ptr enter_treatment_3(battle_globals_t& globals) {
    treatment_ptr live = newest_live_treatment(globals);
    // Nested callers share one record, which then lasts until the last of them lets go. An as_any
    // record lying beneath a newer one of another treatment is not reused.
    if (live != nullptr && live->treatment == IS_MEDDLING_UNIT::as_any) {
        return live;
    }
    return push_treatment(globals, {IS_MEDDLING_UNIT::as_any, {}});
}

treatment_ptr enter_cell_treatment(battle_globals_t& globals, const treatment_cells_t& cells) {
    // Called only for its trimming; the record it returns is not needed.
    newest_live_treatment(globals);
    return push_treatment(globals, {IS_MEDDLING_UNIT::on_cells, cells});
}

bool in_special_state(const unit::unit_t& unit) {
    return (unit.special_state || unit.is_in_special_state()) && unit.lock_token.expired();
}

void collect_special_cells(const special_cells_request_t& request, const unit::unit_t& unit) {
    if (!request.force && !in_special_state(unit)) {
        return;
    }
    const stratum::implement_t* floor =
        unit.battle_state != nullptr ? floor_grid(*unit.battle_state) : nullptr;
    const auto& r = unit.footprint;
    // The upper bounds are exclusive: x0 = 3 and x1 = 5 cover columns 3 and 4.
    for (std::int64_t y = r.y0; y < r.y1; ++y) {
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            request.cells.push_back(cell_index_of(floor, x, y));
        }
    }
}

}  // namespace tavrin::battle::logic
