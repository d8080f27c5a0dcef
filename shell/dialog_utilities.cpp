/*
 * Gives dialogs a scaled font, resizes controls to their text, passes language texts on to a
 * dialog and draws the icon picture. A font travels from a FontSpec through CreateScaledDialogFont
 * into a DialogFontRecord, and from there to the windows by SetFontRecursive. DialogFontHolder
 * owns that record: apply makes it, apply_size renews its font after a DPI change, and reset takes
 * the font off again. ImageView must be attached before it can draw, and it holds the decoded
 * picture until it is released.
 */
#include "shell/dialog_utilities.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "base/text/localized_text.h"

namespace shell {

namespace {

// The antialiased and ClearType qualities of a font description.
constexpr std::uint8_t kAntialiasedQuality = 4;
constexpr std::uint8_t kClearTypeQuality = 5;

// Picture read kind and the icon's name.
constexpr int kPictureKind = 17;
constexpr const char16_t* kIconPicture = u"icon100";

}  // namespace

// Only face, height, weight, italic and character set go into the request; the other LOGFONTW
// fields have no effect on the font made here.
platform::dialog::font_ptr MakeDialogFontOf(const FontSpec& description) {
    const LOGFONTW& lf = description.logfont;
    platform::font_request request;
    // The search stops at LF_FACESIZE, so a name that fills the whole array without a closing zero
    // is still read within its bounds.
    request.face.assign(lf.lfFaceName,
                        std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    // Widened to 64 bits before the sign is dropped, because the smallest 32-bit value has no
    // positive counterpart in 32 bits. A height of -12 and one of 12 both ask for 12 pixels.
    const std::int64_t height = lf.lfHeight;
    request.em_pixels =
        static_cast<int>(std::clamp<std::int64_t>(height < 0 ? -height : height, 0, 1 << 20));
    // LOGFONTW uses weight 0 for "don't care"; that and negative values become 400, the normal
    // weight.
    request.weight = lf.lfWeight > 0 ? lf.lfWeight : 400;
    request.italic = lf.lfItalic != 0;
    request.charset = lf.lfCharSet;
    return platform::dialog::dialog_font::create(request);
}

bool CreateScaledDialogFont(DialogFontRecord& record, float scale) {
    // The original took only a missing number for 1.0; an infinite or a
    // non-positive scale would make the height conversion undefined too.
    if (!std::isfinite(scale) || scale <= 0.0f)
        scale = 1.0f;
    // The two factors multiply: a DPI scale of 1.5 with a description factor of 1.2 gives 1.8, and
    // a height of -12 becomes -21.6, truncated to -21.
    if (record.description.scale > 0.0f)
        scale *= record.description.scale;
    // The height is scaled in a copy. The record's description keeps its unscaled height, so a
    // later DPI change starts from it again and the scales don't pile up.
    FontSpec description = record.description;
    if (scale != 1.0f) {
        description.logfont.lfHeight = tavrin::SaturatingTruncate(
            static_cast<double>(description.logfont.lfHeight) * static_cast<double>(scale));
    }
    platform::dialog::font_ptr font = MakeDialogFontOf(description);
    if (!font)
        return false;
    record.font = std::move(font);
    record.scale = scale;
    return true;
}

void SetFontRecursive(platform::dialog::dialog_system& system, handle window,
                      const platform::dialog::font_ptr& font, bool redraw, bool children) {
    if (!children) {
        system.set_font(window, font, redraw);
        return;
    }
    for (handle h : system.descendants(window))
        system.set_font(h, font, redraw);
}

void DialogFontHolder::apply(handle window, const FontSpec& description, bool redraw,
                             bool children) {
    // The old record has to go first, while its window and children flag still tell where the old
    // font must be taken off.
    reset();
    auto record = std::make_unique<DialogFontRecord>();
    record->description = description;
    if (record->description.logfont.lfQuality == kAntialiasedQuality)
        record->description.logfont.lfQuality = kClearTypeQuality;
    record->window = window;
    record->children = children;
    const float scale = window ? system_.dpi_scale() : 1.0f;
    CreateScaledDialogFont(*record, scale);
    SetFontRecursive(system_, window, record->font, redraw, children);
    record_ = std::move(record);
}

bool DialogFontHolder::apply_size(std::uintptr_t wparam, bool redraw, bool force) {
    if (!record_)
        return false;
    // The high word carries the DPI, and 96 DPI counts as 1.0: a wparam of 0x00900000 gives 0x90 =
    // 144, hence 1.5.
    const auto dpi = static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF);
    float scale = 1.0f;
    if (dpi != 0)
        scale = static_cast<float>(dpi) / 96.0f;
    else if (record_->window)
        scale = system_.dpi_scale();
    // Comparing the window's font as well as the scale catches a window that was given another
    // font in the meantime; it gets the record's font back even though the DPI is the same.
    if (!force && scale == record_->scale && system_.font(record_->window) == record_->font)
        return false;
    // On failure the record still holds its former font, and nothing is sent to the windows.
    if (!CreateScaledDialogFont(*record_, scale))
        return false;
    SetFontRecursive(system_, record_->window, record_->font, redraw, record_->children);
    return true;
}

void DialogFontHolder::reset() {
    if (!record_)
        return;
    // The dialog may have been destroyed before its holder, so the handle is checked before
    // anything is sent to it. The null font goes out while the record still exists, since the
    // record supplies the window and the flag.
    if (system_.is_window(record_->window))
        SetFontRecursive(system_, record_->window, nullptr, false, record_->children);
    record_.reset();
}

bool FitControlToText(platform::dialog::dialog_system& system, handle control) {
    if (!system.parent(control))
        return false;
    const std::u16string text = system.text(control);
    if (text.empty())
        return false;
    const platform::dialog::window_state* s = system.state(control);
    if (!s)
        return false;
    // A control without a font of its own is measured with its parent's. When neither has one the
    // text counts as 0 wide, and the control ends up as a square of its height.
    platform::dialog::font_ptr font = system.font(control);
    if (!font)
        font = system.font(system.parent(control));
    const int width = font ? font->text_width(text) : 0;
    const int height = s->bounds.height();
    // With a height of 10 and a text 57 wide the control becomes 67 wide; the extra 10 is a square
    // of the control's height beside the text.
    system.size_window(control, {height + width, height});
    return true;
}

bool DialogTarget::set_item_text(std::int32_t control_id, std::u16string_view text) {
    return system_.set_item_text(dialog_, control_id, text);
}

void DialogTarget::set_title(std::u16string_view text) {
    system_.set_text(dialog_, text);
}

std::shared_ptr<const platform::image> LoadIconPicture() {
    const char16_t* path = CreateFileName(GetReadKindTable(), kPictureKind, kIconPicture);
    platform::local_buffer bytes;
    if (path)
        bytes = LoadLocalizedFileOwned(path);
    // An empty buffer stands for both failures, no path for the picture and nothing read from it,
    // so one test and one log line cover them.
    if (bytes.size() == 0) {
        LogPrintfW(u"%s: %s", u"ImageView", u"the icon picture is missing");
        return nullptr;
    }
    auto picture = std::make_shared<platform::image>();
    std::string why;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    if (!platform::decode_image(data, picture.get(), &why)) {
        LogPrintfU8(u8"%s: %s", "ImageView", why.c_str());
        return nullptr;
    }
    return picture;
}

// The view is bound to the control even when the picture fails to load. A false result therefore
// still leaves a view that answers draw requests, by clearing its control.
bool ImageView::Attach(platform::dialog::dialog_system& system, handle dialog, std::int32_t id) {
    system_ = &system;
    view_ = system.item(dialog, id);
    control_id_ = id;
    bitmap_ = LoadIconPicture();
    InvalidateImageView();
    return bitmap_ != nullptr;
}

// Null is turned into an empty text here, so callers can pass the result on without a check, as
// TDISGUISE::Ask does.
const char16_t* ApplicationText(std::uint32_t id) {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, id);
    return text ? text : u"";
}

bool ImageView::Attach(platform::dialog::dialog_system& system, handle view) {
    system_ = &system;
    view_ = view;
    control_id_ = system.id_of(view);
    bitmap_ = LoadIconPicture();
    InvalidateImageView();
    return bitmap_ != nullptr;
}

bool ImageView::DrawImageStretched(const platform::dialog::draw_item_info& item) {
    if (!system_ || item.item != view_ || !item.target)
        return false;
    item.target->clear();
    // Without a picture the control is only cleared, yet the result is true, because the request
    // was for this view and has been dealt with.
    if (bitmap_)
        item.target->draw_image(bitmap_, item.item_rect, true);
    return true;
}

void ImageView::InvalidateImageView() {
    if (system_ && view_)
        system_->invalidate(view_, false);
}

void ImageView::ReleaseImageView() {
    bitmap_.reset();
    if (system_ && view_)
        system_->destroy_window(view_);
    // With the handle forgotten, a later InvalidateImageView or second release does nothing to the
    // window. Another Attach is needed to use the view again.
    view_ = nullptr;
    control_id_ = 0;
}

}  // namespace shell
