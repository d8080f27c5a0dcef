#pragma once

// Item identification at the end of an act: every unidentified floor item
// the caller's test accepts becomes identified (and leaves a footer
// suborder with its name), and so does every such item an enemy carries.
//
// Unidentified: item id 0; identification bits (bits 3 and 4 of the entry's
// flags, read as 0 to 3) 1 (forced); bits 0 and no info record or the
// record's identified-by-default bit (byte 68 bit 0) clear. Bits 2 and 3,
// and bits 0 with that record bit set, count as identified and are skipped.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <vector>

#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class litem_t;
}

namespace tavrin::battle::logic {

using identify_test_t = std::function<bool(gameid::ITEM_ID)>;
using identified_handler_t = std::function<void(unit::litem_t&, data::item_t&)>;

// Whether `item` counts as unidentified by the rule above.
bool is_unidentified(const data::item_t& item);
// Asks `test` about an unidentified item; on true with a non-zero id the
// identification bits become 2. Whether the test answered true.
bool identify_entry(data::item_t& item, const identify_test_t& test);

// The floor items (footer suborders into `act`), then the enemies' carried
// items. An empty test or handler raises std::bad_function_call.
void identify_items_into_action(state_t& system, act::action_t& act, const identify_test_t& test);
// The same with the footers appended to `list`.
void identify_items_into(state_t& system, std::vector<act::suborder_ptr>& list,
                         const identify_test_t& test);
// The same calling `handler` for each identified floor item instead.
void identify_items(state_t& system, const identified_handler_t& handler,
                    const identify_test_t& test);

}  // namespace tavrin::battle::logic
