#pragma once

// What every dialog of the program shares: its font made from the language's
// dialog font and kept through changes of the screen's resolution, a control
// fitted to its text, the dialog seen as a target of the language texts, and
// the image view that shows the program's icon.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text/dialog_target.h"
#include "base/text/logfont.h"
#include "platform/dialog/dialog_font.h"
#include "platform/dialog/dialog_system.h"
#include "platform/image.h"

namespace shell {

using platform::dialog::handle;

// A dialog's font: its description, the font made from it, the scale it
// was made for, the dialog, and whether its controls take it too.
struct DialogFontRecord {
    FontSpec description{};
    platform::dialog::font_ptr font;
    float scale = 1.0f;
    handle window = nullptr;
    bool children = false;
};

// The dialog font of a description at a height in pixels (negative: the em
// height), or null when it cannot be made.
platform::dialog::font_ptr MakeDialogFontOf(const FontSpec& description);

// Makes the record's font for the DPI `scale`: a scale that is no number,
// infinite or not above 0 counts as 1.0 (the height would otherwise be
// undefined); a description's size factor above 0 multiplies it; a result
// other than 1.0 multiplies the height, truncated and held to the 32-bit
// range. On failure the record stays as it was and the result is false;
// otherwise the new font and the scale it was made for are stored.
bool CreateScaledDialogFont(DialogFontRecord& record, float scale);

// Sends `font` (WM_SETFONT with `redraw`) to the window and, with
// `children`, to every window inside it.
void SetFontRecursive(platform::dialog::dialog_system& system, handle window,
                      const platform::dialog::font_ptr& font, bool redraw, bool children);

// The font of one dialog procedure: at most one record.
class DialogFontHolder {
public:
    explicit DialogFontHolder(platform::dialog::dialog_system& system) : system_(system) {}
    ~DialogFontHolder() { reset(); }
    DialogFontHolder(const DialogFontHolder&) = delete;
    DialogFontHolder& operator=(const DialogFontHolder&) = delete;

    // Releases a record still held, then makes one for `window` with
    // `description` (the antialiased quality becomes the ClearType one), at
    // the DPI scale of the window's screen (1.0 without a window), and
    // sends the font to the window (and its children).
    void apply(handle window, const FontSpec& description, bool redraw, bool children);
    // A change of the screen's resolution: the new DPI in the high word of
    // `wparam` (0: the window's screen's scale). Nothing without a record,
    // nor, unless forced, when the scale is the stored one and the window
    // still has the record's font. Returns true when the font was made
    // again and sent.
    bool apply_size(std::uintptr_t wparam, bool redraw, bool force);
    // Takes the font off the window (and its children) when it still
    // exists, and frees the record.
    void reset();

    const DialogFontRecord* record() const { return record_.get(); }

private:
    platform::dialog::dialog_system& system_;
    std::unique_ptr<DialogFontRecord> record_;
};

// Widens a control (a check box or label) to its height plus the width of
// its text in its font, keeping its place, height and z-order. Needs a
// parent; a control with an empty text is left alone. True when resized.
bool FitControlToText(platform::dialog::dialog_system& system, handle control);

// A dialog as the language texts relabel it (ApplyDialogText).
class DialogTarget final : public dialog_target {
public:
    DialogTarget(platform::dialog::dialog_system& system, handle dialog)
        : system_(system), dialog_(dialog) {}
    bool set_item_text(std::int32_t control_id, std::u16string_view text) override;
    void set_title(std::u16string_view text) override;

private:
    platform::dialog::dialog_system& system_;
    handle dialog_;
};

// The owner-drawn view of the program's icon (icon resource 100, the
// picture "icon100" of the program's pictures): drawn stretched over the
// control with linear filtering.
class ImageView {
public:
    // Loads the icon for the control `id` of `dialog`; false when the
    // picture cannot be read (the view then draws nothing).
    bool Attach(platform::dialog::dialog_system& system, handle dialog, std::int32_t id);
    // The same for the view's own window.
    bool Attach(platform::dialog::dialog_system& system, handle view);
    // WM_DRAWITEM of the view's control: draws the icon over the whole
    // control. False for another control.
    bool DrawImageStretched(const platform::dialog::draw_item_info& item);
    // Asks for the view to be drawn again.
    void InvalidateImageView();
    // Frees the picture, destroys the view's control and forgets its id.
    void ReleaseImageView();

    std::int32_t control_id() const { return control_id_; }

private:
    platform::dialog::dialog_system* system_ = nullptr;
    handle view_ = nullptr;
    std::int32_t control_id_ = 0;
    std::shared_ptr<const platform::image> bitmap_;
};

// Application text `id` of the language ("system" table); "" when it has
// none.
const char16_t* ApplicationText(std::uint32_t id);

// The icon picture, decoded; null with a log line when it cannot be read.
std::shared_ptr<const platform::image> LoadIconPicture();

}  // namespace shell
