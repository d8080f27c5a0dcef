#pragma once

// What the trap actions share: the weighted pick of a trap record, the
// placement of one trap and the act's presentation of a batch.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "gamedata/tables/params.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {

class action_t;

// d = u x total (u from two outputs of `stream`); the first entry whose
// weight is at least what is left of d, d lowered by each weight passed;
// the last entry when none is. Null for an empty list, without a draw.
const info::unitinf_t* pick_trap_record(Xorshift::xorshift_t<64>& stream,
                                        const info::unit_candidates_t& list);

// Places an object of `record` on the cell with the record's own code,
// holding `handle`; `reveal` places a trap revealed, `presentation` picks
// how its actor is made. Whether an object was made.
bool place_trap(state_t& system, const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                bool reveal, const std::shared_ptr<void>& handle, bool presentation);

// The batch of an action: a new handle, `placement` run with it, the
// discard of the handle at moment 4 and, for a non-zero key, the group-2
// text of the key naming the user as a show_log_t<5> line.
void present_trap_batch(action_t& action,
                        const std::function<void(const std::shared_ptr<void>&)>& placement,
                        std::int32_t text_key);

// The cell {x, y} of a cell index on a floor of `width`; {0x80000000,
// 0x80000000} for an index not below width x height.
horizontal_t<std::int32_t> trap_cell_of(std::int32_t index, std::int32_t width,
                                        std::int32_t height);

}  // namespace tavrin::battle::logic
