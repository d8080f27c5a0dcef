#pragma once

// A window menu as the language texts see it: items addressed by command id
// or by position, and the submenus below them. The user-interface layer
// implements it over its own menus.

#include <cstdint>
#include <string_view>

class menu_target {
public:
    // Sets the label of the item with command id `item`, or with `by_position`
    // of the item at position `item` (0 first). False when there is no such
    // item; the menu is then unchanged.
    virtual bool set_item_text(std::uint32_t item, bool by_position, std::u16string_view text) = 0;

    // The submenu opened by the item at `position` (0 first), or null when
    // there is no item there or it opens none. Valid as long as this menu.
    virtual menu_target* sub_menu(std::uint32_t position) = 0;

protected:
    ~menu_target() = default;
};
