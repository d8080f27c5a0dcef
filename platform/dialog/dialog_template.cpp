/*
 * Supplies the printable names of control kinds, strips link marks from captions, and keeps dialog
 * templates in a map keyed by resource number. Templates are moved into the book, and lookups lend
 * pointers into the map instead of copies.
 */
#include "platform/dialog/dialog_template.h"

#include <utility>

namespace platform::dialog {

const char* kind_name(control_kind kind) {
    switch (kind) {
        case control_kind::dialog:
            return "dialog";
        case control_kind::button:
            return "button";
        case control_kind::check_box:
            return "check_box";
        case control_kind::radio_button:
            return "radio_button";
        case control_kind::group_box:
            return "group_box";
        case control_kind::label:
            return "label";
        case control_kind::edit:
            return "edit";
        case control_kind::combo_box:
            return "combo_box";
        case control_kind::slider:
            return "slider";
        case control_kind::tab_control:
            return "tab_control";
        case control_kind::list_view:
            return "list_view";
        case control_kind::image_view:
            return "image_view";
        case control_kind::tooltip:
            return "tooltip";
        case control_kind::progress_bar:
            return "progress_bar";
        case control_kind::link:
            return "link";
    }
    // Reached only by a value outside the enumerators, since each listed kind returns above.
    return "unknown";
}

// Drops the marks in one pass without pairing them, so "See <a>help</a>." gives "See help." and a
// lone mark vanishes too. Matching is exact: "<A>" stays in the text.
std::u16string link_caption(std::u16string_view text) {
    std::u16string shown;
    for (std::size_t i = 0; i < text.size();) {
        const std::u16string_view rest = text.substr(i);
        if (rest.starts_with(u"<a>")) {
            i += 3;
        } else if (rest.starts_with(u"</a>")) {
            i += 4;
        } else {
            shown += text[i++];
        }
    }
    return shown;
}

// Replacing assigns into the existing map entry, so a pointer from find for that number then shows
// the new template.
void template_book::add(dialog_template t) {
    const std::int32_t number = t.number;
    templates_.insert_or_assign(number, std::move(t));
}

// The pointer stays valid while other numbers are added, because map nodes do not move.
const dialog_template* template_book::find(std::int32_t number) const {
    const auto it = templates_.find(number);
    return it == templates_.end() ? nullptr : &it->second;
}

// Ascending, as the map is ordered by number.
std::vector<std::int32_t> template_book::numbers() const {
    std::vector<std::int32_t> out;
    out.reserve(templates_.size());
    for (const auto& [number, t] : templates_)
        out.push_back(number);
    return out;
}

}  // namespace platform::dialog
