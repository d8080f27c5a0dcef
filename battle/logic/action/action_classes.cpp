#include "battle/logic/action/action_classes.h"

#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

const std::uint8_t* row_parameters(const info::skillinf_t& row) {
    return row.bytes + 32;
}

// The global step that marks no outcome (the inflicting action's is with
// its family).
bool attack_t::marks_outcome() const {
    return false;
}

auto_capture_t::auto_capture_t(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row, bool forced)
    : action_t(act, user, identified, use, row, base_row), forced(forced ? 1 : 0) {}

auto_capture_t::~auto_capture_t() = default;

// ---- Until a family's rules arrive, its steps answer as an action without
// them: the global steps take no effect, the hit tests answer a hit (as an
// action without a hit test counts).

capture_t::~capture_t() = default;
bool capture_t::is_hit(target_t&) {
    return true;
}

mutant_t::~mutant_t() = default;

usage_rate_t::~usage_rate_t() = default;

}  // namespace tavrin::battle::logic
