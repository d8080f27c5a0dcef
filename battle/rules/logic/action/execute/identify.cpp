// Item identification at the end of an act (declared in identify.h).

#include "battle/rules/logic/action/execute/identify.h"

#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/state.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_entry.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The identification bits of an entry (bits 3 and 4 of its flags).
std::uint32_t identification_bits(const data::item_t& item) {
    // The mask drops the higher flags after the shift: flags 0x08 give 1, 0x10 give 2 and 0x18
    // give 3.
    return (item.flags >> 3) & 0x3u;
}

// Footer names are the short form: no icon, no level, as identified now.
std::u16string footer_name(const data::item_t& item) {
    return data::item_display_name(item, 0, 3, 8, 3, 8, false, false, false);
}

void walk_floor_items(state_t& system, const identify_test_t& test,
                      const std::function<void(unit::litem_t&)>& identified) {
    // Without a floor list there is nothing to walk here; the callers still go on to the enemies'
    // items.
    if (system.lowers == nullptr) {
        return;
    }
    // A copy of the handles: the list is not changed here, but the walk must
    // not depend on that.
    std::vector<std::shared_ptr<unit::lower_t>> objects;
    for (const auto& entry : system.lowers->entries()) {
        objects.push_back(entry.object);
    }
    for (const auto& object : objects) {
        auto* item = dynamic_cast<unit::litem_t*>(object.get());
        // The entry is already changed when the callback runs, so a footer built there takes the
        // name as identified.
        if (item != nullptr && identify_entry(item->item, test)) {
            identified(*item);
        }
    }
}

void walk_enemy_items(state_t& system, const identify_test_t& test) {
    for (const auto& [id, unit] : system.units) {
        (void)id;
        // The cast gives null for a null unit as well as for a unit of another kind, so both are
        // skipped.
        auto* enemy = dynamic_cast<unit::enemy_unit_t*>(unit.get());
        if (enemy == nullptr) {
            continue;
        }
        // The handler answers false, so every carried item is visited.
        enemy->any_carried_item_mutable([&test](data::item_t& item) {
            identify_entry(item, test);
            return false;
        });
    }
}

// Checked before the walks, so that an empty test raises even when there is no unidentified item
// to ask about.
void require(const identify_test_t& test) {
    if (!test) {
        throw std::bad_function_call();
    }
}

std::unique_ptr<act::footer_so> make_footer(unit::litem_t& item) {
    auto footer = std::make_unique<act::footer_so>();
    footer->unit = static_cast<gameid::UNIT_ID>(item.serial);
    footer->footer = basic_string_t<char16_t>(footer_name(item.item));
    return footer;
}

}  // namespace

bool is_unidentified(const data::item_t& item) {
    // Id 0 is decided first, whatever the flags say.
    if (item.id == 0) {
        return true;
    }
    const std::uint32_t bits = identification_bits(item);
    if (bits == 1) {
        return true;
    }
    // Bits 0 leave the answer to the info record, and an entry without a record counts as
    // unidentified.
    if (bits == 0) {
        return item.info == nullptr || (item.info->u8_at(68) & 0x01u) == 0;
    }
    return false;
}

bool identify_entry(data::item_t& item, const identify_test_t& test) {
    // The test is asked second, so it never sees the id of an item that is already identified.
    if (!is_unidentified(item) || !test(item.id)) {
        return false;
    }
    // An entry with id 0 keeps its flags: it is reported as accepted here but still counts as
    // unidentified on the next pass.
    if (item.id != 0) {
        item.flags = (item.flags & ~data::item_unidentified) | data::item_identified;
    }
    return true;
}

void identify_items_into_action(state_t& system, act::action_t& act, const identify_test_t& test) {
    require(test);
    // Only floor items leave footers; the enemies' carried items change without a trace in the
    // act.
    walk_floor_items(system, test,
                     [&act](unit::litem_t& item) { act.push_suborder(make_footer(item)); });
    walk_enemy_items(system, test);
}

void identify_items_into(state_t& system, std::vector<act::suborder_ptr>& list,
                         const identify_test_t& test) {
    require(test);
    walk_floor_items(system, test,
                     [&list](unit::litem_t& item) { list.push_back(make_footer(item)); });
    walk_enemy_items(system, test);
}

void identify_items(state_t& system, const identified_handler_t& handler,
                    const identify_test_t& test) {
    require(test);
    // Raised before the walk, because a missing handler found later would leave an entry already
    // changed and not reported.
    if (!handler) {
        throw std::bad_function_call();
    }
    walk_floor_items(system, test, [&handler](unit::litem_t& item) { handler(item, item.item); });
    walk_enemy_items(system, test);
}

}  // namespace tavrin::battle::logic
