// Item identification at the end of an act (declared in identify.h).

#include "battle/logic/action/execute/identify.h"

#include "battle/act/action.h"
#include "battle/system.h"

namespace tavrin::battle::logic {

bool is_unidentified(const data::item_t&) {
    return false;
}

bool identify_entry(data::item_t&, const identify_test_t&) {
    return false;
}

void identify_items_into_action(system_t&, act::action_t&, const identify_test_t&) {}

void identify_items_into(system_t&, std::vector<act::suborder_ptr>&, const identify_test_t&) {}

void identify_items(system_t&, const identified_handler_t&, const identify_test_t&) {}

}  // namespace tavrin::battle::logic
