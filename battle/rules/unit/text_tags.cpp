// Coloured names of units and floor objects in battle messages.

#include "battle/rules/unit/text_tags.h"

#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// The placeholder numbers of bttext::message_t.
constexpr int unit_placeholder = 0;
constexpr int item_placeholder = 2;
constexpr int trap_placeholder = 4;

// The colour that leaves the name as it is.
constexpr char16_t plain_colour[] = u"[]";

// Kind 12 lies apart from 3 to 5, so a plain range test would miss it.
bool is_trap_kind(std::int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}

}  // namespace

bttext::message_t& replace_unit_tag(bttext::message_t& message, const unit::unit_t& unit) {
    const char16_t* colour = plain_colour;
    // The ally byte is tested first, so a unit with both bytes set gets the party colour and its
    // foe byte goes unread.
    if (unit.side.ally != 0) {
        colour = bttext::party_colour;
    } else if (unit.side.foe != 0) {
        colour = bttext::unit_colour;
    }
    message.replace(unit_placeholder, unit.name().view(), colour);
    return message;
}

bttext::message_t& replace_object_tag(bttext::message_t& message, const unit::lower_t& object) {
    // A floor item is recognised by its class, so neither its record nor its name is read here;
    // the kind tests below serve the other objects.
    if (const auto* item = dynamic_cast<const unit::litem_t*>(&object)) {
        message.set_item(item->item);
        return message;
    }
    // Without a record the kind is 0, which fits neither list below, so the object falls through
    // to the unit placeholder.
    const std::int32_t kind = object.record != nullptr ? object.record->kind() : 0;
    const unit::wide_text_t name = object.name();
    if (data::is_item_kind(kind)) {
        message.replace(item_placeholder, name.view(), bttext::item_colour);
    } else if (is_trap_kind(kind)) {
        message.replace(trap_placeholder, name.view(), bttext::trap_colour);
    } else {
        message.replace(unit_placeholder, name.view());
    }
    return message;
}

}  // namespace tavrin::battle
