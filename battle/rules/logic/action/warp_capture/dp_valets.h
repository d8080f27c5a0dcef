#pragma once

// The companions bound by deviltry points (DP) among a summon's companions.
//
// User-interface thread only.

#include <memory>
#include <vector>

namespace tavrin::battle::unit {
class valet_unit_t;
}

namespace tavrin::battle::logic {

using dp_valet_iterator = std::vector<std::shared_ptr<unit::valet_unit_t>>::iterator;

// Moves the live DP-bound companions of [first, last) to the front, in
// their order: raw HP of at least 1 and either the record's DP flag (byte
// 73, bit 2) or passive 134. Answers where the others begin (the caller
// erases the tail); null entries count as others.
dp_valet_iterator keep_dp_bound_valets(dp_valet_iterator first, dp_valet_iterator last);

}  // namespace tavrin::battle::logic
