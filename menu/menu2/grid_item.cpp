/*
 * Builds menu cells and ties their colours to a revision that cached label measurements are
 * checked against. SetColor and SetMarkColor write through Store, which advances the revision only
 * when a value differs, so repeating a colour keeps the cache usable. InitEmpty writes the fields
 * directly and restarts the revision.
 */
#include "menu/menu2/grid_item.h"

#include <utility>

#include "menu/menu2/base_container.h"

namespace menu2 {

CMenu2Item::CMenu2Item() = default;

CMenu2Item::CMenu2Item(std::uint32_t flags, std::u16string&& label, any::CAny&& data)
    : text(std::move(label)), itemFlags(flags), userData(std::move(data)) {
    // A moved-from string has unspecified contents, so clearing makes the caller's empty.
    label.clear();
}

CMenu2Item::CMenu2Item(std::uint32_t flags, std::u16string&& label, std::uint32_t colour,
                       any::CAny&& data)
    : text(std::move(label)),
      focusedColor(colour),
      unfocusedColor(colour),
      inactiveColor(HalfBrightness(colour)),
      itemFlags(flags),
      userData(std::move(data)) {
    label.clear();
}

CMenu2Item::~CMenu2Item() = default;

void CMenu2Item::Store(std::uint32_t& field, std::uint32_t value) {
    if (field == value)
        return;
    field = value;
    revision = NextSerial(revision);
}

CMenu2Item& CMenu2Item::SetColor(std::uint32_t colour) {
    Store(focusedColor, colour);
    Store(unfocusedColor, colour);
    Store(inactiveColor, HalfBrightness(colour));
    return *this;
}

CMenu2Item& CMenu2Item::SetMarkColor() {
    Store(focusedColor, kMarkColour);
    Store(unfocusedColor, kMarkColour);
    Store(inactiveColor, kMarkColour);
    return *this;
}

void CMenu2Item::InitEmpty() {
    text.clear();
    description.clear();
    focusedColor = 0xFFFFFFFFu;
    unfocusedColor = 0xFFFFFFFFu;
    inactiveColor = 0xFF7F7F7Fu;
    outlineColor = 0;
    stamp = 0;
    itemFlags = 0;
    userData.reset();
    revision = 1;
    // With the revision back at 1, a cache filled at revision 1 would still match.
    labelCache.reset();
}

}  // namespace menu2
