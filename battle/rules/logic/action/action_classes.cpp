#include "battle/rules/logic/action/action_classes.h"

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

// ---- Until a family's rules arrive, its steps answer as an action without
// them: the global steps take no effect, the hit tests answer a hit (as an
// action without a hit test counts).

mutant_t::~mutant_t() = default;

usage_rate_t::~usage_rate_t() = default;

}  // namespace tavrin::battle::logic
