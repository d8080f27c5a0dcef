#pragma once

// Dialog templates: what a dialog resource describes, by resource number.
// Rectangles are in dialog units, which the dialog's template font turns
// into pixels (a quarter of its average character width across, an eighth
// of its height down).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog/dialog_types.h"

namespace platform::dialog {

// A rectangle of dialog units given as a resource script gives it: position
// and size.
constexpr rect units(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

struct control_template {
    std::int32_t id = 0;
    control_kind kind = control_kind::label;
    rect units;  // in dialog units, in the dialog's client area
    std::uint32_t style = style::visible;
    std::u16string text;
};

struct dialog_template {
    std::int32_t number = 0;  // the resource number ("131")
    std::u16string caption;
    // Position (pages: in the parent's client area) and client size, in
    // dialog units.
    rect units;
    std::uint32_t style = style::visible | style::caption | style::centre;
    float font_points = 9.0f;  // the template font's size
    std::vector<control_template> controls;
};

// Templates by resource number; a later one of a number replaces the
// earlier.
class template_book {
public:
    void add(dialog_template t);
    // Null for an unknown number.
    const dialog_template* find(std::int32_t number) const;
    std::vector<std::int32_t> numbers() const;

private:
    std::map<std::int32_t, dialog_template> templates_;
};

}  // namespace platform::dialog
