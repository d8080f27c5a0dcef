// The file and folder lists and the text-input request of the host
// extensions.

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_state.h"
#include "app/text_input.h"
#include "base/files/file_kinds.h"
#include "base/files/pak_tree.h"
#include "device/input/input_devices.h"
#include "platform/codepage.h"
#include "platform/folder_list.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "script/host/host_extensions.h"

namespace {

// The single request shared by _input_text and _inputed_text, whatever state calls them. It is
// returned by reference so that callers can replace or empty it.
std::shared_ptr<INPUTTEXTINFO>& HostRequestSlot() {
    static std::shared_ptr<INPUTTEXTINFO> request;
    return request;
}

// Numbers count as strings for Lua and are converted on the stack. A missing or other value, or
// text that cannot be converted, gives an empty string.
std::u16string FromUtf8(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = lua_isstring(state, index) ? lua_tolstring(state, index, &length) : nullptr;
    if (!text)
        return {};
    return platform::utf8_to_utf16(std::string_view(text, length)).value_or(std::u16string());
}

// The length is passed explicitly, so the bytes need no terminator. A failed conversion still
// pushes an empty string, which keeps the stack count right for the callers.
void PushUtf8(lua_State* state, std::u16string_view text) {
    const std::string bytes = platform::utf16_to_utf8(text).value_or(std::string());
    lua_pushlstring(state, bytes.data(), bytes.size());
}

// The names that the pattern (read kind 0, '*' and '?' in its last part)
// finds: folders or files, hidden (dot) entries left out, sorted.
std::vector<std::u16string> FindEntries(const std::u16string& pattern, bool folders) {
    const std::u16string path = CreateFileName(GetReadKindTable(), 0, pattern);
    // Only the part after the last slash or backslash is matched as a wildcard; what comes before
    // it names the folder.
    const std::size_t cut = path.find_last_of(u"\\/");
    const std::u16string folder =
        cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
    // Pattern and entry names are both put in upper case, so case does not matter in the match.
    const std::u16string wildcard =
        PakUpperCase(cut == std::u16string::npos ? std::u16string_view(path)
                                                 : std::u16string_view(path).substr(cut + 1));
    std::vector<std::u16string> names;
    if (path.empty())
        return names;
    // A folder that cannot be listed gives an empty result, not an error.
    const auto items = platform::list_folder(folder);
    if (!items)
        return names;
    for (const platform::folder_item& item : *items) {
        if (item.name.empty() || item.name[0] == u'.' || item.is_folder != folders)
            continue;
        if (WildcardMatch(wildcard, PakUpperCase(item.name)))
            names.push_back(item.name);
    }
    // Sorts by UTF-16 code units of the names as stored, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// The pattern is the last argument, whatever came before it, or "*" when there is none. An
// argument that is neither a string nor a number raises a Lua error.
int FindNames(lua_State* state, bool folders) {
    std::u16string pattern = u"*";
    if (const int top = lua_gettop(state); top > 0) {
        std::size_t length = 0;
        const char* text = luaL_checklstring(state, top, &length);
        pattern =
            platform::utf8_to_utf16(std::string_view(text, length)).value_or(std::u16string());
    }
    const std::vector<std::u16string> names = FindEntries(pattern, folders);
    // The arguments can go now because the pattern was copied out of Lua's memory above. The
    // result table is then the only value on the stack.
    lua_settop(state, 0);
    lua_createtable(state, static_cast<int>(names.size()), 0);
    int key = 1;
    for (const std::u16string& name : names) {
        PushUtf8(state, name);
        // lua_rawseti pops the name, so the table is back on top for the next round; keys run from
        // 1.
        lua_rawseti(state, -2, key++);
    }
    return 1;
}

}  // namespace

// Hands out a shared reference and leaves the request in place, unlike HostInputedText.
std::shared_ptr<INPUTTEXTINFO> HostTextInputRequest() {
    return HostRequestSlot();
}

void ClearHostTextInputRequest() {
    HostRequestSlot().reset();
}

int HostFindFile(lua_State* state) {
    return FindNames(state, false);
}

int HostFindDir(lua_State* state) {
    return FindNames(state, true);
}

// Both texts are copied before the stack is cleared. The script gets no result here and asks for
// the outcome through _inputed_text.
int HostInputText(lua_State* state) {
    std::u16string prompt = FromUtf8(state, 1);
    std::u16string text = FromUtf8(state, 2);
    lua_settop(state, 0);
    // Keys typed before the dialog must not reach it, nor count as held
    // after it.
    platform::window::remove_messages(WM_KEYDOWN, WM_KEYDOWN + 9);
    DIApplication::RefreshKeyState(Shell.DialogModeFlag != 0);
    // A request still in the slot is replaced, so the script can no longer collect that one.
    HostRequestSlot() = RequestTextInput(std::move(prompt), std::move(text));
    return 0;
}

// Takes the request out of the slot, so its outcome can be read once. With no request the script
// gets the single value -2, otherwise the confirmed state and the text.
int HostInputedText(lua_State* state) {
    lua_settop(state, 0);
    const std::shared_ptr<INPUTTEXTINFO> request = std::move(HostRequestSlot());
    HostRequestSlot().reset();
    if (!request) {
        lua_pushinteger(state, -2);
        return 1;
    }
    lua_pushinteger(state, request->confirmed);
    PushUtf8(state, request->text);
    return 2;
}
