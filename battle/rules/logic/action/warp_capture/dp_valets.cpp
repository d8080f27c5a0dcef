/*
 * Reorders a range of companions in place by a single test, leaving the container's length alone.
 */
#include "battle/rules/logic/action/warp_capture/dp_valets.h"

#include <algorithm>
#include <cstdint>

#include "battle/rules/unit/kinds/valet_unit.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t dpv_dp_passive = 134;

bool dpv_bound(const std::shared_ptr<unit::valet_unit_t>& valet) {
    // The null test must come first, as the later tests dereference the pointer; a companion at
    // 0.5 HP counts as dead.
    if (valet == nullptr || valet->raw_hp() < 1.0) {
        return false;
    }
    const bool flagged = valet->record != nullptr && (valet->record->u8_at(73) & 0x04u) != 0;
    return flagged || valet->has_passive(dpv_dp_passive);
}

}  // namespace

dp_valet_iterator keep_dp_bound_valets(dp_valet_iterator first, dp_valet_iterator last) {
    return std::stable_partition(first, last, dpv_bound);
}

}  // namespace tavrin::battle::logic
