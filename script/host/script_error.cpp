#include "script/host/script_error.h"

#include <lua.hpp>

#include <cstring>
#include <optional>
#include <string_view>

#include "base/files/backslash_path.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "platform/codepage.h"

namespace {

// Script text is UTF-8; a malformed byte becomes U+FFFD rather than losing the
// whole message.
std::u16string FromUtf8(const char* text, std::size_t length) {
    if (!text)
        return {};
    return platform::utf8_to_utf16(std::string_view(text, length)).value_or(std::u16string());
}

std::u16string FromUtf8(const char* text) {
    return text ? FromUtf8(text, std::strlen(text)) : std::u16string();
}

bool ShownName(const char* name) {
    return name && name[0] != '\0' && name[0] != '(' && name[0] != '_';
}

// The source of a frame: a file source by its name (a relative one as the
// script path it names), any other by its short source in quotation marks.
// A file source is shown whole: Lua's short form cuts long paths to their
// tail behind "...", which would no longer read as an absolute path.
std::u16string FrameSource(const lua_Debug& ar) {
    if (ar.source && ar.source[0] == '@') {
        std::u16string name = BackslashScriptText(FromUtf8(ar.source + 1));
        if (backslash_path::is_relative(name)) {
            const char16_t* path = CreateFileName(GetReadKindTable(), 6, name);
            name = ResolveLocalizedPath(path, nullptr);
        }
        return name;
    }
    return u"\"" + FromUtf8(ar.short_src) + u"\"";
}

// Moves the value just pushed on `from` to `to` (when they differ), so that it
// is dumped on the state that can run code.
void DumpPushed(std::u16string& out, lua_State* from, lua_State* to) {
    if (from != to)
        lua_xmove(from, to, 1);
    DumpLuaValue(out, to, -1);
    lua_pop(to, 1);
}

// The frames of `frames`, whose values are dumped on `dump`.
void WriteFrames(std::u16string& out, lua_State* frames, lua_State* dump) {
    const int frames_top = lua_gettop(frames);
    const int dump_top = lua_gettop(dump);
    bool written = false;
    bool seen_lua = false;
    lua_Debug ar;
    for (int level = 0; lua_getstack(frames, level, &ar); ++level) {
        if (!lua_checkstack(frames, 4) || !lua_checkstack(dump, 4))
            break;
        if (!lua_getinfo(frames, "Slunf", &ar))
            continue;
        const int function = lua_gettop(frames);
        const std::string_view what = ar.what ? ar.what : "";
        if (what == "tail" || (!seen_lua && what == "C")) {
            lua_settop(frames, frames_top);
            continue;
        }
        seen_lua = true;
        if (written)
            out += u"\r\n";
        written = true;
        out += FrameSource(ar);
        if (ar.currentline != -1)
            out += u"(" + FromUtf8(std::to_string(ar.currentline).c_str()) + u")";
        out += u":";
        if (ar.name)
            out += u" " + FromUtf8(ar.name) + u"()";
        for (int i = 1; i <= ar.nups; ++i) {
            const char* name = lua_getupvalue(frames, function, i);
            if (!name)
                break;
            if (ShownName(name)) {
                out += u" " + FromUtf8(name) + u"=";
                DumpPushed(out, frames, dump);
            } else {
                lua_pop(frames, 1);
            }
        }
        for (int i = 1;; ++i) {
            const char* name = lua_getlocal(frames, &ar, i);
            if (!name)
                break;
            if (ShownName(name)) {
                out += u" " + FromUtf8(name) + u"=";
                DumpPushed(out, frames, dump);
            } else {
                lua_pop(frames, 1);
            }
        }
        lua_settop(frames, frames_top);
        lua_settop(dump, dump_top);
    }
    lua_settop(frames, frames_top);
    lua_settop(dump, dump_top);
}

}  // namespace

const char* ScriptErrorKindText(int status) {
    switch (status) {
        case LUA_ERRRUN:
            return "SCRIPT RUNTIME ERROR";
        case LUA_ERRSYNTAX:
            return "SCRIPT SYNTAX ERROR";
        case LUA_ERRMEM:
            return "SCRIPT MEMORY ERROR";
        case LUA_ERRFILE:
            return "SCRIPT FILE ERROR";
        default:
            return "";
    }
}

void FormatScriptError(lua_State* state, char* buffer, std::size_t capacity, int status) {
    if (!buffer || capacity == 0)
        return;
    std::size_t length = 0;
    const char* text = lua_isstring(state, -1) ? lua_tolstring(state, -1, &length) : nullptr;
    std::string line = ScriptErrorKindText(status);
    line += " : ";
    if (text)
        line.append(text, length);
    std::size_t cut = line.size();
    if (cut >= capacity) {
        // Cut at a character boundary so the line still converts.
        cut = capacity - 1;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::memcpy(buffer, line.data(), cut);
    buffer[cut] = '\0';
}

std::u16string BackslashScriptText(std::u16string text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'/') {
            out += u'\\';
            if (i + 1 < text.size() && text[i + 1] == u'\\')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void WriteLuaCallStack(std::u16string& out, lua_State* state) {
    WriteFrames(out, state, state);
}

std::string BuildScriptErrorReport(lua_State* state, lua_State* coroutine) {
    std::u16string report;
    if (lua_isstring(state, -1)) {
        lua_pushvalue(state, -1);  // a number is turned into text on the copy
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        report = BackslashScriptText(FromUtf8(text, length));
        lua_pop(state, 1);
        report += u"\r\n";
    } else {
        report = u"unknown error\r\n";
    }
    report += u"-- Lua call stack\r\n";
    if (coroutine)
        WriteFrames(report, coroutine, state);
    else
        WriteFrames(report, state, state);
    report += u"\r\n--";
    return platform::utf16_to_utf8(report).value_or(std::string());
}

int ScriptErrorHandler(lua_State* state) {
    const std::string report = BuildScriptErrorReport(state, nullptr);
    lua_settop(state, 0);
    lua_pushlstring(state, report.data(), report.size());
    return 1;
}
