/*
 * Relabels a window menu from a JSON array of id and text pairs. ApplyMenuTexts finds the named
 * array in the language document, ApplyMenuTextItems reads each id and calls itself for submenus,
 * and SetMenuItemText converts a label and passes it to the menu. Data that is absent or of the
 * wrong type is passed over without stopping the pairs after it.
 */
#include "base/text/menu_texts.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/lang/language_bin.h"
#include "base/log.h"
#include "base/text/menu_target.h"
#include "platform/codepage.h"

namespace {

using Json = nlohmann::json;

// The label buffer of a menu item: 4096 characters with the terminator.
constexpr std::size_t kMenuTextUnits = 4095;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

void SetMenuItemText(menu_target* menu, std::uint32_t item, bool by_position, const Json& value) {
    if (!menu || !value.is_string())
        return;
    std::optional<std::u16string> text =
        platform::utf8_to_utf16(value.get_ref<const std::string&>(), true);
    if (!text)
        return;
    if (text->size() > kMenuTextUnits) {
        // When the last unit kept, at index 4094, is the first half of a surrogate pair, its
        // second half would be cut off, so the text shrinks to 4094 units.
        std::size_t cut = kMenuTextUnits;
        if (IsHighSurrogate((*text)[cut - 1]))
            --cut;
        text->resize(cut);
    }
    menu->set_item_text(item, by_position, *text);
}

void ApplyMenuTextItems(const MenuParent& parent, menu_target* menu, const Json& items,
                        const char* name) {
    if (!items.is_array())
        return;
    const std::size_t count = items.size();
    if (count % 2 != 0)
        LogPrintfWQueued(u"Error: Odd amount of data in %S for %S.", name, "menu");
    // With five elements, the pairs at 0 and 2 are applied and element 4 is left out.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const Json& id = items[i];
        const Json& text = items[i + 1];
        if (id.is_null()) {
            SetMenuItemText(parent.menu, parent.position, true, text);
        } else if (id.is_number_unsigned()) {
            // The JSON parser stores non-negative integers as unsigned, so parsed ids of zero and
            // above come here and negative ones reach the signed branch.
            const std::uint64_t command = id.get<std::uint64_t>();
            if (command == 0) {
                // The recursion runs even without a submenu, because a null id inside can still
                // label the item through the parent.
                ApplyMenuTextItems(MenuParent{menu, 0}, menu ? menu->sub_menu(0) : nullptr, text,
                                   name);
            } else {
                SetMenuItemText(menu, static_cast<std::uint32_t>(command), false, text);
            }
        } else if (id.is_number_integer()) {
            const std::int64_t value = id.get<std::int64_t>();
            if (value >= 1) {
                SetMenuItemText(menu, static_cast<std::uint32_t>(value), false, text);
                continue;
            }
            // A position beyond what a menu can hold names no item: nothing
            // below it is relabelled.
            if (value < -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()))
                continue;
            // An id of -3 gives position 3; the bound above also keeps the negation from
            // overflowing.
            const auto position = static_cast<std::uint32_t>(-value);
            ApplyMenuTextItems(MenuParent{menu, position},
                               menu ? menu->sub_menu(position) : nullptr, text, name);
        }
    }
}

void ApplyMenuTexts(menu_target* menu, const char* name) {
    if (!menu || !name)
        return;
    const Json* document = GetLanguageBin();
    if (!document)
        return;
    const auto section = document->find("menu");
    if (section == document->end() || !section->is_object())
        return;
    const auto entry = section->find(name);
    if (entry == section->end())
        return;
    ApplyMenuTextItems(MenuParent{}, menu, *entry, name);
}
