/*
 * Writes a Lua value as readable UTF-16 text for reports. Dump chooses the form by the value's
 * type and hands tables and userdata to their own functions, which call Dump again for what they
 * contain. They share the output string, whose length also limits table expansion, and the list of
 * tables now open, which stops cycles. The table and userdata functions set the Lua stack back to
 * the height they found.
 */
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/fpu_precision.h"
#include "script/host/script_error.h"

namespace {

// Past this many characters a dump stops expanding: a table reachable along
// many paths would otherwise make a report of unbounded size.
constexpr std::size_t kDumpTextLimit = 65536;

void AppendAscii(std::u16string& out, const char* text) {
    // Going through unsigned char avoids sign extension: the byte 0xE9 becomes U+00E9, not U+FFE9.
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
}

void AppendAddress(std::u16string& out, const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    AppendAscii(out, text);
}

// The number as a stream writes it by default: six significant digits.
void AppendNumber(std::u16string& out, double number) {
    char text[64];
    // Larger integers lose digits here: 1234567 is written as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", number);
    AppendAscii(out, text);
}

struct DumpState {
    std::vector<const void*> open_tables;  // the tables being dumped, outermost first
};

void Dump(std::u16string& out, lua_State* state, int index, DumpState& dump);

void DumpTable(std::u16string& out, lua_State* state, int index, DumpState& dump) {
    const void* table = lua_topointer(state, index);
    bool open = false;
    for (const void* p : dump.open_tables)
        open = open || p == table;
    // Only tables on the current path count as open, so a cycle ends in {...} while a table that
    // two siblings share is written out twice. Nesting that is too deep and a Lua stack that
    // cannot grow end the same way.
    if (open || static_cast<int>(dump.open_tables.size()) >= kDumpDepthLimit ||
        !lua_checkstack(state, 4)) {
        out += u"{...}";
        return;
    }
    dump.open_tables.push_back(table);
    const int top = lua_gettop(state);
    out += u'{';
    const std::size_t length = lua_objlen(state, index);
    // The limit is tested between entries, so one long string can still carry the text past it.
    // Raw reads keep __index from running, and a hole inside the length is written as nil.
    for (std::size_t i = 1; i <= length && out.size() < kDumpTextLimit; ++i) {
        if (i > 1)
            out += u',';
        lua_rawgeti(state, index, static_cast<int>(i));
        Dump(out, state, -1, dump);
        lua_settop(state, top);
    }
    bool first = true;
    lua_pushnil(state);
    while (lua_next(state, index)) {
        // This also marks an array part that was cut short, because the traversal starts again at
        // the table's first entry.
        if (out.size() >= kDumpTextLimit) {
            out += u"...";
            break;
        }
        if (lua_type(state, -2) == LUA_TNUMBER) {
            // Integer keys of the array part were written above.
            const double key = lua_tonumber(state, -2);
            if (key >= 1 && key <= static_cast<double>(length) && std::floor(key) == key) {
                lua_pop(state, 1);
                continue;
            }
        }
        if (first) {
            // The list part and the keyed part are set apart by a comma and a space: {10, 20, x =
            // 1} gives {10,20, "x"=1}.
            if (length > 0)
                out += u", ";
            first = false;
        } else {
            out += u',';
        }
        // Dump converts no value in place. lua_next needs the key unchanged, and lua_tolstring on
        // a number key would turn it into a string and upset the traversal.
        Dump(out, state, -2, dump);
        out += u'=';
        Dump(out, state, -1, dump);
        lua_pop(state, 1);
    }
    // Leaving the loop early leaves a key and a value on the stack; this drops them.
    lua_settop(state, top);
    out += u'}';
    dump.open_tables.pop_back();
}

void DumpUserdata(std::u16string& out, lua_State* state, int index, DumpState& dump) {
    out += u'<';
    AppendAddress(out, lua_touserdata(state, index));
    out += u',';
    AppendAscii(out, std::to_string(lua_objlen(state, index)).c_str());
    const int top = lua_gettop(state);
    if (lua_checkstack(state, 4) && lua_getmetatable(state, index)) {
        // The raw lookup keeps a metatable of the metatable from running code here.
        lua_pushliteral(state, "__tostring");
        lua_rawget(state, -2);
        if (lua_isfunction(state, -1)) {
            lua_pushvalue(state, index);
            // The protected call contains an error raised by __tostring: the text then ends after
            // the size, and the error value goes with the lua_settop below.
            if (lua_pcall(state, 1, 1, 0) == 0) {
                out += u',';
                if (lua_type(state, -1) == LUA_TSTRING) {
                    std::size_t length = 0;
                    const char* text = lua_tolstring(state, -1, &length);
                    out += platform::utf8_to_utf16(std::string_view(text, length))
                               .value_or(std::u16string());
                } else {
                    Dump(out, state, -1, dump);
                }
            }
        }
    }
    lua_settop(state, top);
    out += u'>';
}

void Dump(std::u16string& out, lua_State* state, int index, DumpState& dump) {
    // The index is made absolute because the functions below push values, which would shift a
    // relative one. With a top of 5, -1 becomes 5; pseudo-indices are kept.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    // Index 0 is not valid for lua_type, so it is answered as none without asking Lua.
    switch (index == 0 ? LUA_TNONE : lua_type(state, index)) {
        case LUA_TNONE:
            out += u"none";
            break;
        case LUA_TNIL:
            out += u"nil";
            break;
        case LUA_TBOOLEAN:
            out += lua_toboolean(state, index) ? u"true" : u"false";
            break;
        case LUA_TLIGHTUSERDATA:
            out += u'<';
            AppendAddress(out, lua_touserdata(state, index));
            out += u'>';
            break;
        case LUA_TNUMBER:
            AppendNumber(out, lua_tonumber(state, index));
            break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(state, index, &length);
            if (!text) {
                out += u"(NULL)";
                break;
            }
            out += u'"';
            out +=
                platform::utf8_to_utf16(std::string_view(text, length)).value_or(std::u16string());
            out += u'"';
            break;
        }
        case LUA_TTABLE:
            DumpTable(out, state, index, dump);
            break;
        case LUA_TFUNCTION:
            out += u"fun(";
            AppendAddress(out, lua_topointer(state, index));
            out += u')';
            break;
        case LUA_TUSERDATA:
            DumpUserdata(out, state, index, dump);
            break;
        case LUA_TTHREAD:
            out += u"co(";
            AppendAddress(out, lua_topointer(state, index));
            out += u')';
            break;
        default:
            out += u"unknown";
            break;
    }
}

}  // namespace

void DumpLuaValue(std::u16string& out, lua_State* state, int index) {
    // The guard lives for the whole dump, so number formatting and any __tostring call run under
    // it.
    const platform::fpu_precision_53 precision;
    DumpState dump;
    Dump(out, state, index, dump);
}
