#pragma once

// Window menus relabelled from the "menu" section of the current language's
// resource file (base/language_bin.h).
//
// The section maps a menu name (its resource number in decimal, "151", or a
// word, "main") to a menu text array: a flat array of pairs {id, text}.
//  - id 1 or more: the command id of an item; text (a string) is its label;
//  - id 0 or less: the submenu at position -id; text is itself a menu text
//    array applied to that submenu;
//  - null: text (a string) labels the submenu being processed, as its parent
//    menu shows it.
// Anything else is skipped; a menu keeps the labels no pair reaches.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

class menu_target;

// Where the menu being processed hangs: the parent menu (null at the top
// level) and the menu's position in it.
struct MenuParent {
    menu_target* menu = nullptr;
    std::uint32_t position = 0;
};

// Applies the entry `name` of the "menu" section to `menu`. Nothing happens
// when either is null, or the document, the section (a map) or the entry is
// missing.
void ApplyMenuTexts(menu_target* menu, const char* name);

// Applies the menu text array `items` to `menu` (which may be null: then only
// its null-id pairs have an effect, through `parent`), recursing into
// submenus. Anything but an array is ignored; an odd number of elements logs
// "Error: Odd amount of data in <name> for menu." and the pairs before the
// last element are applied.
void ApplyMenuTextItems(const MenuParent& parent, menu_target* menu, const nlohmann::json& items,
                        const char* name);

// Sets the label of an item (command id, or position with `by_position`) when
// `menu` is not null and `value` is a string. The label holds at most 4095
// UTF-16 units (a longer text is cut there, never inside a character); text
// that is not well-formed UTF-8 leaves the item as it is.
void SetMenuItemText(menu_target* menu, std::uint32_t item, bool by_position,
                     const nlohmann::json& value);
