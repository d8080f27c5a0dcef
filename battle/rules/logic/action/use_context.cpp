/*
 * Builds, completes and releases the record of one use. The constructors differ in which fields
 * they fill; the rest keep the header's defaults, and those defaults tell the kinds apart later:
 * is_bag_use compares bag_index with its sentinel, and invariants_hold asks whether the floor
 * handle was ever set. Skill and source rows are kept by address, so they must outlive the record.
 */
#include "battle/rules/logic/action/use_context.h"

#include <utility>

#include "battle/rules/unit/lower.h"
#include "gamedata/state/item_entry.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

use_context_t::use_context_t(const info::skillinf_t& skill, std::int32_t value,
                             std::weak_ptr<unit::object_t> target, bool automatic)
    : skill(&skill), automatic(automatic), target(std::move(target)), value(value) {}

use_context_t::use_context_t(std::int32_t bag_index, const info::skillinf_t& skill,
                             std::int32_t value)
    : skill(&skill), item_id(skill.id()), bag_index(bag_index), value(value) {}

use_context_t::use_context_t(const std::shared_ptr<unit::litem_t>& floor_item,
                             const info::skillinf_t& skill, std::int32_t value)
    : skill(&skill),
      item_id(floor_item != nullptr ? floor_item->item.id : 0),
      floor_item(floor_item),
      value(value) {}

use_context_t::use_context_t(std::int32_t source_serial, const info::unitinf_t* source_record,
                             const info::skillinf_t& skill, bool hit_roll)
    : skill(&skill),
      source_serial(source_serial),
      source_record(source_record),
      hit_roll(hit_roll) {}

// The entry is copied by value because floor_item is a weak handle and does not keep the floor
// object alive.
use_context_t::use_context_t(const std::shared_ptr<unit::litem_t>& floor_item,
                             const info::skillinf_t& skill, const info::skillinf_t* shown_skill,
                             std::shared_ptr<void>&& presentation_handle)
    : skill(&skill),
      shown_skill(shown_skill),
      item_id(floor_item != nullptr ? floor_item->item.id : 0),
      floor_item(floor_item),
      item(floor_item != nullptr ? std::make_shared<data::item_t>(floor_item->item) : nullptr),
      presentation_handle(std::move(presentation_handle)) {}

use_context_t use_context_t::from_floor_item(const std::shared_ptr<unit::litem_t>& floor_item,
                                             const info::skillinf_t& skill,
                                             const info::skillinf_t* shown_skill,
                                             std::shared_ptr<void>&& presentation_handle) {
    // The class cannot be copied; returning the unnamed object builds it directly in the caller's
    // storage.
    return use_context_t(floor_item, skill, shown_skill, std::move(presentation_handle));
}

// Explicit resets keep the order even if the members are declared in another order later.
use_context_t::~use_context_t() {
    // The handles go in this order (a presentation node may still look at
    // the floor item while it is released).
    presentation_handle.reset();
    target.reset();
    item.reset();
    floor_item.reset();
}

void use_context_t::pair_partner(std::int32_t user_id, std::size_t entered_players) {
    if (partner_id != 0 || entered_players < 2) {
        return;
    }
    // The unsigned cast makes the shift bring in zeros: 0x14000005 gives 0x14.
    if ((static_cast<std::uint32_t>(skill->id()) >> 24) != pair_skill_kind) {
        return;
    }
    partner_id = user_id == 10 ? 20 : user_id == 20 ? 10 : 0;
}

bool use_context_t::invariants_hold() const {
    // A weak handle that was ever set keeps its owner after expiring.
    const std::weak_ptr<unit::litem_t> none;
    // An empty handle is equivalent only to other empty ones in owner order, so an expired handle
    // still counts as set, which expired() could not tell.
    const bool floor_set = floor_item.owner_before(none) || none.owner_before(floor_item);
    return skill != nullptr && !(is_bag_use() && floor_set) && (item == nullptr || floor_set);
}

}  // namespace tavrin::battle::logic
