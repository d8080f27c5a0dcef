#pragma once

// The font chooser (template 1543): the installed families in the face box,
// the chosen family's styles, the sizes and the script, a sample line, "OK"
// and "Cancel". A hook procedure sees every message before the chooser
// (WM_INITDIALOG after the chooser has filled its boxes, with the request
// as parameter); a non-zero answer keeps the chooser's own handling from
// running.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/text/logfont.h"
#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "platform/font_list.h"

namespace shell {

class DialogShell;

inline constexpr std::int32_t kFontChooserTemplate = 1543;
inline constexpr std::int32_t kFontFaceBox = 1136;
inline constexpr std::int32_t kFontStyleBox = 1137;
inline constexpr std::int32_t kFontSizeBox = 1138;
inline constexpr std::int32_t kFontScriptBox = 1140;
inline constexpr std::int32_t kFontSample = 1092;

// The chooser's flags, with the values of the window system's font dialog.
namespace choose_font {
inline constexpr std::uint32_t kScreenFonts = 0x00000001;
inline constexpr std::uint32_t kEnableHook = 0x00000008;
inline constexpr std::uint32_t kInitToLogFont = 0x00000040;
inline constexpr std::uint32_t kForceFontExist = 0x00010000;
inline constexpr std::uint32_t kScalableOnly = 0x00020000;
inline constexpr std::uint32_t kTrueTypeOnly = 0x00040000;
inline constexpr std::uint32_t kSelectScript = 0x00400000;
inline constexpr std::uint32_t kNoVerticalFonts = 0x01000000;
}  // namespace choose_font

struct FontChooserRequest {
    // In: the font to start from (with kInitToLogFont); out: the choice.
    LOGFONTW font{};
    std::uint32_t flags = 0;
    // Called first with every message when kEnableHook is set.
    platform::dialog::procedure_fn hook;
    // The installed families; the font configuration's when empty.
    std::function<std::vector<platform::font_family_entry>(bool scalable_only)> families;
};

platform::dialog::dialog_template FontChooserTemplate();

// Runs the chooser modally over `owner`: 1 when the user confirmed (the
// request's font holds the choice), 0 when cancelled, -1 when it could not
// be shown.
std::intptr_t ChooseFont(DialogShell& shell, void* owner, FontChooserRequest& request);

}  // namespace shell
