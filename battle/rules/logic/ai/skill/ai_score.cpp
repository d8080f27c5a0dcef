/*
 * Runs one skill decision in two stages that share a call record and a setup. The setup stays on
 * this stack frame for the whole loop because its candidates may point into its own containers; a
 * refused setup gives 0.
 */
#include "battle/rules/logic/ai/skill/ai_score.h"

#include "battle/rules/logic/ai/skill/ai_score_setup.h"

namespace tavrin::battle::logic {

std::int32_t score(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                   unit::unit_t& unit, unit::unit_t* other, std::int32_t situation,
                   warpable_t& relocation, bool unlimited_sight,
                   std::unique_ptr<parked_unit_t>* token, std::uint32_t mode,
                   const score_shot_t& shot, score_trace_t* trace) {
    score_call_t call{orders,          action_out, unit, other, situation, relocation,
                      unlimited_sight, token,      mode, shot,  trace};
    score_setup_t setup = prepare_score(call);
    if (!setup.proceed) {
        return 0;
    }
    return run_skill_loop(call, setup);
}

}  // namespace tavrin::battle::logic
