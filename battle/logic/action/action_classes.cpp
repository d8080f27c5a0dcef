#include "battle/logic/action/action_classes.h"

#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

const std::uint8_t* row_parameters(const info::skillinf_t& row) {
    return row.bytes + 32;
}

add_trap_b_t::~add_trap_b_t() = default;

// The global step that marks no outcome (the inflicting action's is with
// its family).
bool attack_t::marks_outcome() const {
    return false;
}

// ---- Until a family's rules arrive, its steps answer as an action without
// them: the global steps take no effect, the hit tests answer a hit (as an
// action without a hit test counts).

refine_t::~refine_t() = default;
bool refine_t::global_before_compute(target_list_t&) {
    return false;
}

append_t::~append_t() = default;
bool append_t::global_before_compute(target_list_t&) {
    return false;
}

cremation_t::~cremation_t() = default;
bool cremation_t::global_before_compute(target_list_t&) {
    return false;
}

remove_t::~remove_t() = default;
bool remove_t::global_before_compute(target_list_t&) {
    return false;
}

dash_t::~dash_t() = default;
bool dash_t::global_before_compute(target_list_t&) {
    return false;
}

knockback_t::~knockback_t() = default;
void knockback_t::global_after_compute(target_list_t&, std::int32_t) {}

combine_t::~combine_t() = default;

oust_t::~oust_t() = default;
bool oust_t::is_hit(target_t&) {
    return true;
}

mutant_t::~mutant_t() = default;

drop_items_t::~drop_items_t() = default;

sacrifice_t::~sacrifice_t() = default;

add_zone_t::~add_zone_t() = default;
bool add_zone_t::is_hit(target_t&) {
    return true;
}

swap_t::~swap_t() = default;

walk_t::~walk_t() = default;
bool walk_t::global_before_compute(target_list_t&) {
    return false;
}

add_trap_t::~add_trap_t() = default;
bool add_trap_t::global_before_compute(target_list_t&) {
    return false;
}

add_trap_fr_t::~add_trap_fr_t() = default;
bool add_trap_fr_t::global_before_compute(target_list_t&) {
    return false;
}

usage_rate_t::~usage_rate_t() = default;

add_trap_ex_t::~add_trap_ex_t() = default;
bool add_trap_ex_t::global_before_compute(target_list_t&) {
    return false;
}

sweets_t::~sweets_t() = default;
bool sweets_t::global_before_compute(target_list_t&) {
    return false;
}

add_trap_eff_t::~add_trap_eff_t() = default;
bool add_trap_eff_t::global_before_compute(target_list_t&) {
    return false;
}

}  // namespace tavrin::battle::logic
