#include "script/api/script_api.h"

#include "script/script_api_open.h"

#include <bit>
#include <cstdint>

#include <tolua++.h>
#include <lua.hpp>

#include "script/api/binding_frame.h"
#include "script/api/effect_bindings.h"
#include "script/api/layer_bindings.h"
#include "script/api/scenario_text.h"
#include "script/api/script_api_functions.h"
#include "script/api/usericoninf.h"

namespace tavrin::api {

namespace {

constexpr result_kind kNone = result_kind::none;
constexpr result_kind kNumber = result_kind::number;
constexpr result_kind kBoolean = result_kind::boolean;

// Runs: 1 script variables and scenario commands (GetVar ... GetTimer);
// 2 user icons, title screen, scene manager, staff roll, system and online
// queries (_LoadUserIcon ... _GetLanguage); 3 effect test (EFFTEST_SetEnable
// ... _EFFTEST_AddObject); 4 game data and battle (BTL_SalvageImported ...
// RequestGameServer).
constexpr function_row_t kFunctions[] = {
    // Scenario commands A: text, fonts, frames, names, pages, background colour,
    // layer effects, layers, waits, pictures, page animations and transitions.
    {"_include", "s", kBoolean, include_body, 1},
    {"_text", "s", kBoolean, text_body, 1},
    {"_font", "nnbbbsnnn", kNone, font_body, 1},
    {"_frame", "ssb", kNone, frame_body, 1},
    {"_name", "s", kNone, name_body, 1},
    {"_page", "nnb", kNone, page_body, 1},
    {"_setbgcolor", "nnn", kNone, setbgcolor_body, 1},
    {"_effect", "nnnnnnnsnn", kNone, effect_body, 1},
    {"_layer", "ssnnnnnnn", kNone, layer_body, 1},
    {"_skip", "n", kNone, skip_body, 1},
    {"_wait", "snb", kNumber, wait_body, 1},
    {"_strict_wait", "nb", kNone, strict_wait_body, 1},
    {"_patch", "ssnn", kNone, patch_body, 1},
    {"_preload_animepage", "ssnn", kNumber, preload_animepage_body, 1},
    {"_apply_animepage", "ns", kNone, apply_animepage_body, 1},
    {"_setanime", "sss", kNone, setanime_body, 1},
    {"_playanime", "ss", kNone, playanime_body, 1},
    {"_sprite", "ssnnsb", kNone, sprite_body, 1},
    {"_rename", "ss", kNone, rename_body, 1},
    {"_block_thumbnail", "sb", kNone, block_thumbnail_body, 1},
    {"_trans", "ssn", kNone, trans_body, 1},
    {"_capture", "ssnnn", kNone, capture_body, 1},
    {"_clear", "s", kNone, clear_body, 1},
    {"_priority", "sn", kNone, priority_body, 1},
    {"_face", "s", kNone, face_body, 1},
};

struct constant_t {
    const char* name;
    double value;
};

constexpr constant_t kConstants[] = {
    {"EFFTEST_H", 1},     {"EFFRSL_NONE", 0}, {"EFFRSL_MENU", 1},  {"EFFRSL_EVENT", 2},
    {"EFFRSL_DEBUG", 99}, {"TAG_Map", -1},    {"TAG_Player", -10}, {"TAG_Camera", -20},
};

int get_quiet_nan(lua_State* state) {
    lua_pushnumber(state, std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}));
    return 1;
}

void register_run(lua_State* state, std::uint8_t run) {
    for (const function_row_t& row : kFunctions) {
        if (row.run == run) {
            register_function(state, row);
        }
    }
}

}  // namespace

std::span<const function_row_t> script_api_functions() {
    return kFunctions;
}

}  // namespace tavrin::api

int tolua_script_api_open(lua_State* state) {
    using namespace tavrin::api;
    const int top = lua_gettop(state);
    tolua_open(state);
    tolua_usertype(state, "const");
    tolua_usertype(state, "USERICONINF");
    tolua_usertype(state, "BOOL");
    tolua_module(state, nullptr, 1);
    tolua_beginmodule(state, nullptr);
    register_run(state, 1);
    register_usericoninf_class(state);
    register_run(state, 2);
    for (const constant_t& constant : kConstants) {
        tolua_constant(state, constant.name, constant.value);
    }
    register_run(state, 3);
    tolua_variable(state, "QuietNaN", get_quiet_nan, nullptr);
    register_run(state, 4);
    tolua_endmodule(state);
    lua_settop(state, top);
    return 1;
}

namespace tavrin::api {

void InstallScriptApi() {
    SetScriptApiOpener(tolua_script_api_open);
}

}  // namespace tavrin::api
