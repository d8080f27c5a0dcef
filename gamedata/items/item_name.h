#pragma once

// The texts that show an item: its display name in the forms the menus, the
// battle messages and the scripts use, its descriptions and the name of the
// equipment a unit wears with its effect words. Every text comes from the
// battle texts (gamedata/tables/bttext.h): group 0 holds the general texts and the
// append words, group 1 one entry per item id whose strings are the item's
// name forms and descriptions.
//
// Markup written into names: "{%02x}" an inline icon (the image record's
// icon code, gamedata/tables/image_tables.h), "[ff8080]" the curse colour and "[]"
// back to the previous colour.

#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/state/item_entry.h"

namespace tavrin::data {

// Which strings and markup a display name uses: the string index of the
// item's name in its group-1 entry, the string indexes of the first and the
// later append words of weapons (kind 7) and armour (kind 8), and the flags.
struct item_name_form_t {
    std::int32_t name_index;
    std::int32_t weapon_first;
    std::int32_t armour_first;
    std::int32_t weapon_later;
    std::int32_t armour_later;
    bool icon;
    bool level;
    bool ignore_identification;
};

namespace item_form {
// Battle messages, camp lists, _DAT_GetSelectItemLongName.
inline constexpr item_name_form_t long_name{0, 5, 10, 3, 8, true, true, false};
// _DAT_GetSelectItemShortName.
inline constexpr item_name_form_t short_name{0, 3, 8, 3, 8, true, true, false};
inline constexpr item_name_form_t equipment_long{0, 5, 10, 3, 8, false, false, false};
inline constexpr item_name_form_t equipment_short{0, 3, 8, 3, 8, false, false, false};
inline constexpr item_name_form_t true_name{0, 5, 10, 3, 8, false, false, true};
// Index 3 instead of 2 when the item has a special description.
inline constexpr item_name_form_t heading{2, 6, 11, 4, 9, false, false, false};
}  // namespace item_form

// Group-0 keys of the texts used.
inline constexpr std::int32_t unknown_item_key = 105;
inline constexpr std::int32_t extra_append_word_key = 268;

// The group-0 key of an append id's word (1 and 3 to 9), or 0 for none.
std::int32_t append_word_key(std::int32_t append_id);

// The display name of `entry`; empty for id 0. The append slots in use are
// two when the record's flag byte 68 has bit 3, else one. An entry that is not
// identified (unless the form ignores identification) shows the unknown-item
// text (group 0 key 105: string 4 as a format filled with the appearance's
// name, else its single text) and nothing of its appends or level.
std::u16string item_display_name(const item_t& entry, std::int32_t name_index,
                                 std::int32_t weapon_first, std::int32_t armour_first,
                                 std::int32_t weapon_later, std::int32_t armour_later, bool icon,
                                 bool level, bool ignore_identification);
std::u16string item_display_name(const item_t& entry, const item_name_form_t& form);

// The name whatever the identification, without icon, colours or level.
std::u16string item_true_name(const item_t& entry);
// The heading of the item's description.
std::u16string item_heading_name(const item_t& entry);

// The special description: the extra-append text (string 5) of a unique
// entry with the extra-append bit, else the first existing text of its used
// append slots (string append id + 3), else for a storage extension string 1
// filled with the storage settings' increment, else empty. A buffer of the
// calling thread, valid until its next call.
const std::u16string& item_special_description(const item_t& entry);
// The special description, else string 1 of the item's entry, else empty.
std::u16string item_description(const item_t& entry);

// `text` without its icon codes: every brace group of hexadecimal digits,
// the braces included ("{0a}", "{}").
std::u16string strip_icons(std::u16string_view text);

// The name of the first unique bag entry worn by `unit` with the kind
// `type`, in UTF-8; "" when there is none. With `extras`, a weapon's or
// armour's non-zero level ("%+d") and the item's effect words, each after a
// ",". Script operation _DAT_GetEquipName.
std::u8string equipment_name(std::int32_t unit, std::int32_t type, bool short_name, bool extras);

// The UTF-8 form of `text` in a work buffer of the calling thread (valid
// until the work buffers are recycled); "" for an empty text.
const char8_t* to_script_string(std::u16string_view text);

}  // namespace tavrin::data
