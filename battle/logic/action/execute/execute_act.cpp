// The act execution (declared in execute_act.h).

#include "battle/logic/action/execute/execute_act.h"

#include "battle/act/action.h"
#include "battle/logic/action/relocation.h"
#include "battle/logic/action/use_context.h"
#include "battle/unit/unit.h"

namespace tavrin::battle::logic {

// Answers act_not_done for any input and leaves the inputs untouched.
std::int32_t execute_act(act_inputs_t&) {
    return act_not_done;
}

// Only the partner id and the marker are taken from `use`, next to the unit and the skill row; the
// unnamed arguments have no influence on the order, and the three remaining pointers are passed as
// null.
std::shared_ptr<act::action_t> make_act_order(unit::unit_t& unit, bool, std::int32_t,
                                              const use_context_t& use,
                                              const std::shared_ptr<warping_t>&, std::uint8_t,
                                              const info::skillinf_t& skill) {
    return act::make_act_action(unit, use.partner_id, use.marker, nullptr, skill, nullptr, nullptr);
}

std::int32_t follow_up_value(const use_context_t&, const act::action_t&, const target_t&,
                             const target_list_t&) {
    return 0;
}

void report_identified(act::action_t&, const identified_set_t&, act_report_t*) {}

}  // namespace tavrin::battle::logic
