#include "battle/logic/ai/skill/ai_score.h"

namespace tavrin::battle::logic {

std::int32_t score(act::order_list_t& /*orders*/, std::shared_ptr<act::action_t>& /*action_out*/,
                   unit::unit_t& /*unit*/, unit::unit_t* /*other*/, std::int32_t /*situation*/,
                   warpable_t& /*relocation*/, bool /*unlimited_sight*/,
                   std::unique_ptr<parked_unit_t>* /*token*/, std::uint32_t /*mode*/,
                   const score_shot_t& /*shot*/, score_trace_t* /*trace*/) {
    return 0;
}

}  // namespace tavrin::battle::logic
