#pragma once

// Coloured names of battle objects in battle messages
// (gamedata/tables/bttext_message.h).

namespace tavrin::bttext {
class message_t;
}

namespace tavrin::battle::unit {
class unit_t;
class lower_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// "<unit>" filled with the unit's name in "[80ffff]" when its ally byte is
// not 0, else in "[ff8000]" when its foe byte is not 0, else in "[]".
bttext::message_t& replace_unit_tag(bttext::message_t& message, const unit::unit_t& unit);

// An item on the floor: the message's item form of its item. Otherwise by
// the kind of the object's current record: 6 to 11 the item placeholder
// with the name in "[ffff40]"; 3, 4, 5 and 12 "<trap>" with the name in
// "[40ff40]"; any other kind (or no record) "<unit>" with the name
// uncoloured.
bttext::message_t& replace_object_tag(bttext::message_t& message, const unit::lower_t& object);

}  // namespace tavrin::battle
