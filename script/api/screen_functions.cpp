#include "script/api/screen_functions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/screen_mode.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/window_ports.h"
#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/log.h"
#include "base/module.h"
#include "device/texture/d3d_texture.h"
#include "platform/codepage.h"
#include "platform/window.h"
#include "script/api/binding_frame.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/layers/scenario_layers.h"
#include "script/state/scenario_state.h"

namespace tavrin::api {

namespace {

// The screen the game is laid out for.
constexpr std::int32_t kBaseWidth = 1280;
constexpr std::int32_t kBaseHeight = 720;
// The read kind of the engine's own scripts: "script\%s" with ".scb".
constexpr std::int32_t kScreenScriptKind = 6;
// The work area of a localised name, as the file layer sizes it.
constexpr std::size_t kLocalizedNameCapacity = 32768;

// Kind 1 of `_is_exist`: the name with its language folder when a variant
// exists, else the name below the program folder, tested loose and archived.
bool data_file_exists(const char16_t* name) {
    if (name == nullptr || *name == u'\0')
        return false;
    std::vector<char16_t> path(kLocalizedNameCapacity + 1, u'\0');
    const HRESULT localized = LocalizeFileName(path.data(), path.size(), name);
    if (FAILED(localized))
        return FileExists(name, nullptr, nullptr);
    return FileExists(path.data(), nullptr, nullptr);
}

}  // namespace

std::int32_t packed_version(const FileVersionInfo* info) {
    if (info == nullptr)
        return 0x100;
    const std::uint32_t major = info->product_version_ms >> 16;
    const std::uint32_t minor = info->product_version_ms & 0xFFFFu;
    const std::uint32_t build = info->product_version_ls >> 16;
    const std::uint32_t high = std::min<std::uint32_t>(major, 255u);
    const std::uint32_t low = std::min<std::uint64_t>(std::uint64_t{minor} * 10 + build, 255u);
    return static_cast<std::int32_t>(high << 8 | low);
}

void client_width_body(binding_call_t& call) {
    call.return_number(Shell.ScreenWidth);
}

void client_height_body(binding_call_t& call) {
    call.return_number(Shell.ScreenHeight);
}

void client_width_base_body(binding_call_t& call) {
    call.return_number(kBaseWidth);
}

void client_height_base_body(binding_call_t& call) {
    call.return_number(kBaseHeight);
}

void visual_width_body(binding_call_t& call) {
    call.return_number(static_cast<double>(Shell.ContentRect.right) - Shell.ContentRect.left);
}

void visual_height_body(binding_call_t& call) {
    call.return_number(static_cast<double>(Shell.ContentRect.bottom) - Shell.ContentRect.top);
}

void get_version_body(binding_call_t& call) {
    call.return_number(packed_version(GetFileVersion()));
}

void is_effect_skip_body(binding_call_t& call) {
    call.return_boolean(GetSystemFlag(kFlagMsgSkipFlag) || !GetSystemFlag(kFlagAdvEffectEnable));
}

void is_hscene_skip_body(binding_call_t& call) {
    call.return_boolean(Settings.HSceneSkip != 0);
}

void is_full_screen_body(binding_call_t& call) {
    call.return_boolean(Shell.WindowedFlag == 0);
}

void change_screen_body(binding_call_t& call) {
    static_cast<void>(call);
    const std::int32_t mode = Shell.WindowedFlag != 0 ? 1 : 0;
    if (!SetScreenMode(mode))
        LogPrintfW(u"%s: %s(%d)", u"_ChangeScreen", u"the screen mode did not change", mode);
}

void open_config_body(binding_call_t& call) {
    static_cast<void>(call);
    // The sheet brackets itself with EnableDialogBox and posts the
    // settings change when it closes.
    ShellDialogs().OpenOptionsSheet(Shell.MainWindow, kConfigSheetPage);
}

void is_exist_label_body(binding_call_t& call) {
    const char* label = call.text(1);
    const char* script = call.text(2);
    ScriptEngine* engine = GetScriptEngine();
    if (engine == nullptr || label == nullptr) {
        call.return_boolean(false);
        return;
    }
    // No name, or one beginning with "*": the script on top of the stack.
    std::u16string path;
    if (script != nullptr && script[0] != '\0' && script[0] != '*')
        path = CreateFileNameA(kScreenScriptKind, script);
    call.return_boolean(ScriptLabelExists(engine, path.empty() ? nullptr : path.c_str(), label));
}

void is_exist_body(binding_call_t& call) {
    const std::u16string name = call.wide(1);
    bool exists = false;
    switch (call.int32(2)) {
        case 1:
            exists = data_file_exists(name.c_str());
            break;
        case 2:
            // Option 1: blank textures do not count.
            exists = !name.empty() && D3DTexture::Find(name.c_str(), 1, D3DFMT_UNKNOWN) != nullptr;
            break;
        case 3:
            exists = FindLayer(name) != nullptr;
            break;
        case 4:
            exists = FindSprite(name) != nullptr;
            break;
        default:
            break;
    }
    call.return_boolean(exists);
}

void disp_debug_msg_body(binding_call_t& call) {
    if (!GetSystemFlag(kFlagDebugMsgFlag))
        return;
    // The script's text is written as it is, never read as a format.
    const char* text = call.text(1);
    WriteLogTextA(platform::CP_UTF8, text != nullptr ? text : "", true);
}

}  // namespace tavrin::api
