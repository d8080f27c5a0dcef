#pragma once

// A dialog window as the language texts see it: its title and its controls
// addressed by control id. The user-interface layer implements it over its
// own dialogs.

#include <cstdint>
#include <string_view>

class dialog_target {
public:
    // Sets the text of the control `control_id`; false when the dialog has no
    // such control.
    virtual bool set_item_text(std::int32_t control_id, std::u16string_view text) = 0;

    // Sets the window title.
    virtual void set_title(std::u16string_view text) = 0;

protected:
    ~dialog_target() = default;
};
