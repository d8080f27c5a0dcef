/*
 * Loads, releases and describes the font layer's default icon sheet for scripts. No sheet state is
 * kept here: each body changes or reads the one the font layer holds. Objects returned to Lua are
 * newly allocated and handed over, and each must be allocated in the way its type is later freed.
 */
#include "script/api/user_icon_functions.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/files/backslash_path.h"
#include "base/files/file_kinds.h"
#include "device/text/d3d_font.h"
#include "platform/codepage.h"
#include "script/api/binding_frame.h"
#include "script/api/usericoninf.h"

namespace tavrin::api {

namespace {

constexpr std::int32_t kImageKind = 17;  // "bmp\%s", ".png" then ".jpg"

// The "BOOL" object: one 32-bit Windows boolean. The type has no collector
// of its own, so the run-time support frees it: it comes from malloc.
void return_bool_object(binding_call_t& call, bool value) {
    auto* flag = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t)));
    if (flag == nullptr) {
        return;  // the frame answers nil
    }
    *flag = value ? 1 : 0;
    call.return_owned_object(flag, "BOOL");
}

}  // namespace

void load_user_icon_body(binding_call_t& call) {
    const std::u16string path = wide_arg(call, 1);
    if (path.empty()) {
        ClearDefaultUserIcon();
        return_bool_object(call, false);
        return;
    }
    // A relative name such as "icons" is looked up as a picture of kind 17, while an absolute path
    // skips the lookup. Either way the result is an owned string, so the pointer passed below
    // stays valid during the load.
    const std::u16string file =
        backslash_path::is_relative(path)
            ? std::u16string(CreateFileName(GetReadKindTable(), kImageKind, path.c_str()))
            : path;
    // The casts do not check the range: a script's -1 arrives as 4294967295.
    const bool loaded = SetDefaultUserIcon(file.c_str(), static_cast<std::uint32_t>(call.int32(2)),
                                           static_cast<std::uint32_t>(call.int32(3)),
                                           static_cast<std::uint32_t>(call.int32(4)));
    return_bool_object(call, loaded);
}

void release_user_icon_body(binding_call_t&) {
    ClearDefaultUserIcon();
}

void get_user_icon_path_body(binding_call_t& call) {
    const std::optional<std::string> utf8 = platform::utf16_to_utf8(GetDefaultUserIconInfo().path);
    // An empty path converts to an empty string and answers "", which is different from the null
    // given for a failed conversion. The pointer is taken while the converted string is still
    // alive.
    call.return_text(utf8 ? utf8->c_str() : nullptr);
}

void get_user_icon_info_body(binding_call_t& call) {
    const D3DFontUserIconInfo info = GetDefaultUserIconInfo();
    // Allocated with new because the collector registered for USERICONINF uses delete. The record
    // is a snapshot: a script that changes its fields does not change the sheet.
    auto* record = new USERICONINF{static_cast<std::int32_t>(info.cells_across),
                                   static_cast<std::int32_t>(info.cells_down),
                                   static_cast<std::int32_t>(info.cell_size)};
    call.return_owned_object(record, "USERICONINF");
}

}  // namespace tavrin::api
