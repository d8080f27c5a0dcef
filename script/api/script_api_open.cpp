/*
 * Publishes the script API into a Lua state through tolua++. A constant table holds one row for
 * each function: its script name, a signature with one letter for each argument, the kind of
 * result, the C++ body and a run number. The opener makes the type names known, opens the global
 * table as a module and walks the rows once for each run, with the record class, the constants and
 * the NaN variable placed between runs. It keeps nothing between calls, so one opener can serve
 * several states; InstallScriptApi hands it to the script engine, which must happen before the
 * state a script runs in is created.
 */
#include "script/api/script_api.h"

#include "script/host/script_api_open.h"

#include <bit>
#include <cstdint>

#include <tolua++.h>
#include <lua.hpp>

#include "script/api/binding_frame.h"
#include "script/api/choice_functions.h"
#include "script/api/effect_bindings.h"
#include "script/api/layer_bindings.h"
#include "script/api/link_bindings.h"
#include "script/api/message_functions.h"
#include "script/api/online_functions.h"
#include "script/api/random_functions.h"
#include "script/api/registry_functions.h"
#include "script/api/save_functions.h"
#include "script/api/scenario_text.h"
#include "script/api/screen_functions.h"
#include "script/api/script_api_functions.h"
#include "script/api/sound_functions.h"
#include "script/api/stand_bindings.h"
#include "script/api/system_flags.h"
#include "script/api/system_queries.h"
#include "script/api/title_functions.h"
#include "script/api/user_icon_functions.h"
#include "script/api/usericoninf.h"
#include "script/api/variables.h"

namespace tavrin::api {

namespace {

// The aliases keep the rows below short; result_kind::object has none and is written out in the
// rows that need it, such as _saved_label. The kind in a row has to agree with the return call its
// body makes: _playvoice is kBoolean and playvoice_body calls return_boolean on both of its paths,
// while a kNone body such as stopmusic_body makes no return call at all.
constexpr result_kind kNone = result_kind::none;
constexpr result_kind kNumber = result_kind::number;
constexpr result_kind kBoolean = result_kind::boolean;
// In the signatures below, s, n and b mark text, number and boolean arguments, and a body reads
// them by position, counted from 1. For the "ssnn" of _playsound the body takes wide(1), wide(2),
// int32(3) and uint32(4). Change the letters and the body together, or the body reads another
// argument than the script passed.
constexpr result_kind kString = result_kind::string;

// Runs: 1 script variables and scenario commands (GetVar ... GetTimer);
// 2 user icons, title screen, scene manager, staff roll, system and online
// queries (_LoadUserIcon ... _GetLanguage); 3 effect test (EFFTEST_SetEnable
// ... _EFFTEST_AddObject); 4 game data and battle (BTL_SalvageImported ...
// RequestGameServer).
constexpr function_row_t kFunctions[] = {
    // Script variables, global variables and memory variables.
    {"GetVar", "s", kNumber, getvar_body, 1},
    {"GetVarF", "s", kNumber, getvarf_body, 1},
    {"_GetVarB1st", "s", kNumber, getvarb1st_body, 1},
    {"_GetVarB2nd", "s", kNumber, getvarb2nd_body, 1},
    {"SetVar", "sn", kNone, setvar_body, 1},
    {"SetVarF", "sn", kNone, setvarf_body, 1},
    {"_SetVarB", "snn", kNone, setvarb_body, 1},
    {"HasVar", "s", kBoolean, hasvar_body, 1},
    {"EraseVar", "s", kNone, erasevar_body, 1},
    {"InitGlobalVar", "", kNone, initglobalvar_body, 1},
    {"GetGlobalVar", "s", kNumber, getglobalvar_body, 1},
    {"SetGlobalVar", "sn", kNone, setglobalvar_body, 1},
    {"HasGlobalVar", "s", kBoolean, hasglobalvar_body, 1},
    {"_AddMemoryVerName", "s", kNone, addmemoryvername_body, 1},
    {"_RedefinitionMemoryVar", "s", kNone, redefinitionmemoryvar_body, 1},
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
    {"_l2d_layer", "ssn", kNone, l2d_layer_body, 1},
    {"_l2d_motion", "ssn", kNone, l2d_substitute_body, 1},
    {"_l2d_motion_memo", "ss", kString, l2d_motion_memo_body, 1},
    {"_l2d_express", "ss", kNone, l2d_substitute_body, 1},
    {"_l2d_speed", "ns", kNone, l2d_substitute_body, 1},
    {"_l2d_lipsync", "bs", kNone, l2d_substitute_body, 1},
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
    {"_l2d_stand", "snnn", kNone, l2d_stand_body, 1},
    {"_l2d_eyes", "bs", kNone, l2d_substitute_body, 1},
    {"_l2d_touch", "ssss", kNone, l2d_substitute_body, 1},
    {"_l2d_free", "nsss", kNone, l2d_substitute_body, 1},
    {"_stand_touch", "ssnnnn", kNone, stand_touch_body, 1},
    {"_stand_free", "ssn", kNone, stand_free_body, 1},
    {"_stand", "snnn", kNone, stand_body, 1},
    {"_capture", "ssnnn", kNone, capture_body, 1},
    {"_clear", "s", kNone, clear_body, 1},
    {"_priority", "sn", kNone, priority_body, 1},
    {"_haslink", "s", kBoolean, haslink_body, 1},
    {"_clearlink", "", kNone, clearlink_body, 1},
    {"_setlink", "snsssss", kNone, setlink_body, 1},
    {"_startlink", "bss", kNone, startlink_body, 1},
    {"_face", "s", kNone, face_body, 1},
    // Scenario commands B: music and sound effects.
    {"_playmusic", "nnn", kNone, playmusic_body, 1},
    {"_stopmusic", "", kNone, stopmusic_body, 1},
    {"_playsound", "ssnn", kNone, playsound_body, 1},
    {"_stopsound", "s", kNone, stopsound_body, 1},
    {"_fadesound", "snn", kNone, fadesound_body, 1},
    {"_volume", "nn", kNone, volume_body, 1},
    // Scenario commands B: registry values, random numbers and lots.
    {"_getregistry", "s", kNumber, getregistry_body, 1},
    {"_setregistry", "sn", kNone, setregistry_body, 1},
    {"_random", "nn", kNumber, random_body, 1},
    {"_frandom", "nn", kNumber, frandom_body, 1},
    {"_clearlot", "", kNone, clearlot_body, 1},
    {"_setlot", "nn", kNone, setlot_body, 1},
    {"_totallot", "", kNumber, totallot_body, 1},
    {"_getlot", "", kNumber, getlot_body, 1},
    // Scenario commands B: voices.
    {"_playvoice", "sb", kBoolean, playvoice_body, 1},
    {"_stopvoice", "", kNone, stopvoice_body, 1},
    {"_getvoicetime", "s", kNumber, getvoicetime_body, 1},
    {"_is_onceplayvoice", "s", kBoolean, is_onceplayvoice_body, 1},
    {"_getvoicevolume", "s", kNumber, getvoicevolume_body, 1},
    {"_fadevoice", "nn", kNone, fadevoice_body, 1},
    {"_backvoice", "nbbsnsnsnsnsnsnsnsnsnsn", kNone, backvoice_body, 1},
    {"_stopbackvoice", "n", kNone, stopbackvoice_body, 1},
    // Scenario commands B: choice menus and branches.
    {"_newmenu", "n", kNone, newmenu_body, 1},
    {"_clearmenu", "", kNone, clearmenu_body, 1},
    {"_select", "nbnssssssssssssssss", kNone, select_body, 1},
    {"_param", "sns", kNone, param_body, 1},
    {"_branch", "nssssssssssssssss", kNone, branch_body, 1},
    // Scenario commands B: save points.
    {"_save", "ssb", kNone, save_body, 1},
    {"_saved_label", "", result_kind::object, saved_label_body, 1},
    {"_abort_save_point", "", kNone, abort_save_point_body, 1},
    // Scenario commands B: curtain and movies.
    {"_curtain", "bn", kNone, curtain_body, 1},
    {"_playmovie", "s", kBoolean, playmovie_body, 1},
    {"_waitmovie", "", kBoolean, waitmovie_body, 1},
    {"_stopmovie", "", kNone, stopmovie_body, 1},
    // Scenario commands B: labels and files.
    {"_is_exist_label", "ss", kBoolean, is_exist_label_body, 1},
    {"_is_exist", "sn", kBoolean, is_exist_body, 1},
    // Scenario commands B: save snapshots.
    {"_request_snapshot_for_save", "b", kNone, request_snapshot_for_save_body, 1},
    {"_snapshot_for_save", "b", kNone, snapshot_for_save_body, 1},
    // Scenario commands B: screen sizes, version, skip and screen questions.
    {"_ClientWidth", "", kNumber, client_width_body, 1},
    {"_ClientHeight", "", kNumber, client_height_body, 1},
    {"_ClientWidthBase", "", kNumber, client_width_base_body, 1},
    {"_ClientHeightBase", "", kNumber, client_height_base_body, 1},
    {"_VisualWidth", "", kNumber, visual_width_body, 1},
    {"_VisualHeight", "", kNumber, visual_height_body, 1},
    {"_GetVersion", "", kNumber, get_version_body, 1},
    {"_IsEffectSkip", "", kBoolean, is_effect_skip_body, 1},
    {"_IsHSceneSkip", "", kBoolean, is_hscene_skip_body, 1},
    {"_IsFullScreen", "", kBoolean, is_full_screen_body, 1},
    // Scenario commands B: system flags and scenario control.
    {"_ResetSystemFlag", "n", kNone, resetsystemflag_body, 1},
    {"_SetSystemFlag", "nb", kBoolean, setsystemflag_body, 1},
    {"_GetSystemFlag", "n", kBoolean, getsystemflag_body, 1},
    {"_SetMemory", "s", kNone, set_memory_body, 1},
    {"_InitVar", "b", kNone, initvar_body, 1},
    {"_QuitGame", "b", kNone, quitgame_body, 1},
    {"_FromStartScript", "", kNone, fromstartscript_body, 1},
    // Scenario commands B: the save and load menus, import, export, and saving
    // and loading a slot.
    {"_SaveMenu", "b", kBoolean, save_menu_body, 1},
    {"_LoadMenu", "", kBoolean, load_menu_body, 1},
    {"_ImportMenu", "n", kBoolean, import_menu_body, 1},
    {"_ExportMenu", "", kBoolean, export_menu_body, 1},
    {"_SetImportSource", "ssnn", kNone, set_import_source_body, 1},
    {"_ApplyImportData", "", kBoolean, apply_import_data_body, 1},
    {"_ResetImportData", "", kNone, reset_import_data_body, 1},
    {"_IsAvailableImport", "", kBoolean, is_available_import_body, 1},
    {"_IsAvailableExport", "", kBoolean, is_available_export_body, 1},
    {"_SaveGameFile", "nn", kNone, save_game_file_body, 1},
    {"_LoadGameFile", "nn", kNone, load_game_file_body, 1},
    {"_LoadGameData", "n", kNone, load_game_data_body, 1},
    // Scenario commands B: settings, screen mode, backlog records, the message
    // panel and the text settings.
    {"_OpenConfig", "", kNone, open_config_body, 1},
    {"_ChangeScreen", "", kNone, change_screen_body, 1},
    {"_RecordLog", "ssss", kNone, record_log_body, 1},
    {"_Message", "sbnn", kNone, message_body, 1},
    {"_SetEnterCursor", "bbb", kNone, set_enter_cursor_body, 1},
    {"_GetTextFontSizeBase", "", kNumber, get_text_font_size_base_body, 1},
    {"_GetTextHeightBase", "", kNumber, get_text_height_base_body, 1},
    {"_GetTextFontSize", "", kNumber, get_text_font_size_body, 1},
    {"_GetTextHeight", "", kNumber, get_text_height_body, 1},
    {"_SetTextDrawTime", "n", kNone, set_text_draw_time_body, 1},
    {"_SetTextDrawPoint", "nn", kNone, set_text_draw_point_body, 1},
    {"_SetTextColumn", "n", kNone, set_text_column_body, 1},
    {"_GetTextColumn", "", kNumber, get_text_column_body, 1},
    {"_GetMsgLength", "sb", kNumber, get_msg_length_body, 1},
    // Scenario commands B: the look of later choice menus and the cancel label.
    {"_SetMenuPos", "nn", kNone, set_menu_pos_body, 1},
    {"_SetMenuColor", "nnnn", kNone, set_menu_color_body, 1},
    {"_SetMenuDefaultFrame", "s", kNone, set_menu_default_frame_body, 1},
    {"_SetCancelLabel", "s", kNone, set_cancel_label_body, 1},
    {"_GetCancelLabel", "", kString, get_cancel_label_body, 1},
    {"_IsCancelInput", "", kBoolean, is_cancel_input_body, 1},
    // Scenario commands B: the debug line and the timer.
    {"_DispDebugMsg", "s", kNone, disp_debug_msg_body, 1},
    {"GetTimer", "", kNumber, get_timer_body, 1},
    // User icons.
    {"_LoadUserIcon", "snnn", result_kind::object, load_user_icon_body, 2},
    {"_ReleaseUserIcon", "", kNone, release_user_icon_body, 2},
    {"_GetUserIconPath", "", kString, get_user_icon_path_body, 2},
    {"_GetUserIconInfo", "", result_kind::object, get_user_icon_info_body, 2},
    // Title screen.
    {"LoadTitleScranbleData", "s", kBoolean, load_title_scranble_data_body, 2},
    {"LoadTitleNameData", "s", kBoolean, load_title_name_data_body, 2},
    {"LoadTitleBalloonData", "s", kBoolean, load_title_balloon_data_body, 2},
    {"LoadTitlePageData", "s", kBoolean, load_title_page_data_body, 2},
    {"LoadTitleFlagData", "n", kBoolean, load_title_flag_data_body, 2},
    {"ExitTitle", "", kNone, exit_title_body, 2},
    {"InitTitle", "", kNone, init_title_body, 2},
    {"_ExecTitle", "", kNone, exec_title_body, 2},
    {"CaptureTitle", "", kNone, capture_title_body, 2},
    {"InitMouse", "", kNone, init_mouse_body, 2},
    {"ActiveMouse", "", kNone, active_mouse_body, 2},
    {"BeginAddTitleItem", "", kNone, begin_add_title_item_body, 2},
    {"EndAddTitleItem", "", kNone, end_add_title_item_body, 2},
    {"_AddTitleItem", "sns", kBoolean, add_title_item_body, 2},
    {"CaptureVisual", "n", kNone, capture_visual_body, 2},
    {"_CallVisual", "nsss", kNone, call_visual_body, 2},
    {"_MeMenu", "nssssssss", kNone, me_menu_body, 2},
    {"_MeCall", "ns", kNone, me_call_body, 2},
    {"GetSave99Flag", "n", kNumber, get_save99_flag_body, 2},
    {"SetSave99Flag", "nn", kNone, set_save99_flag_body, 2},
    {"CheckFlag", "s", kBoolean, check_flag_body, 2},
    {"SetFullCompFlag", "b", kBoolean, set_full_comp_flag_body, 2},
    {"CheckFullCompFlag", "", kBoolean, check_full_comp_flag_body, 2},
    {"SetTitleMode", "n", kNone, set_title_mode_body, 2},
    {"SetTitlePageMax", "n", kNone, set_title_page_max_body, 2},
    {"SetTitlePage", "n", kNone, set_title_page_body, 2},
    {"BackTitlePage", "", kNone, back_title_page_body, 2},
    {"NextTitlePage", "", kNone, next_title_page_body, 2},
    {"GetTitleMode", "", kNumber, get_title_mode_body, 2},
    {"GetTitlePage", "", kNumber, get_title_page_body, 2},
    {"InterruptSkip", "", kNone, interrupt_skip_body, 2},
    // Staff roll.
    {"_BeginStaffroll", "sb", kBoolean, begin_staffroll_body, 2},
    // System queries and fixed answers.
    {"IsDebug", "", kBoolean, is_debug_body, 2},
    {"IsCapture", "", kBoolean, is_capture_body, 2},
    {"IsLeague", "", kBoolean, is_league_body, 2},
    {"IsStreaming", "", kBoolean, is_streaming_body, 2},
    {"IsLogin", "", kBoolean, is_login_body, 2},
    {"_RequestGameServer", "ss", kString, request_game_server_body, 2},
    {"_EncodeBase64", "sb", kString, encode_base64_body, 2},
    {"_UrlEncode", "s", kString, url_encode_body, 2},
    {"_ShowWebSite", "ns", kBoolean, show_web_site_body, 2},
    {"_QueryName", "n", kString, query_name_body, 2},
    {"CheckUpdate", "", kBoolean, check_update_body, 2},
    {"set_btlskipmode_id", "n", kNone, set_btlskipmode_id_body, 2},
    {"get_btlskipmode_id", "", kNumber, get_btlskipmode_id_body, 2},
    {"get_btlskipmode_text", "n", kString, get_btlskipmode_text_body, 2},
    {"IsSkipBattle", "", kBoolean, is_skip_battle_body, 2},
    {"IsSkipTrain", "", kBoolean, is_skip_train_body, 2},
    {"IsEntryRanking", "", kBoolean, is_entry_ranking_body, 2},
    {"_IsSteam", "", kBoolean, is_steam_body, 2},
    {"_GetCalvora", "", kNumber, get_calvora_body, 2},
    {"_GetOrbelle", "", kNumber, get_orbelle_body, 2},
    {"_GetDimmuth", "", kNumber, get_dimmuth_body, 2},
    {"_GetFenwake", "", kNumber, get_fenwake_body, 2},
    {"_GetGorsel", "", kNumber, get_gorsel_body, 2},
    {"_GetHaskeve", "", kNumber, get_haskeve_body, 2},
    {"_GetLanguage", "", kString, get_language_body, 2},
};

// A number that scripts read as a global. The name is published exactly as spelled here, so after
// a rename a script that still uses the old name reads nil instead of a number.
struct constant_t {
    const char* name;
    // A double because tolua_constant takes a Lua number; the small whole values in the table are
    // held exactly.
    double value;
};

// The values are copied into the global table when a state is opened, so a change here reaches
// only states opened afterwards. The names are distinct, which makes the order within this table
// free; its place between runs 2 and 3 is set by the opener.
constexpr constant_t kConstants[] = {
    {"EFFTEST_H", 1},     {"EFFRSL_NONE", 0}, {"EFFRSL_MENU", 1},  {"EFFRSL_EVENT", 2},
    {"EFFRSL_DEBUG", 99}, {"TAG_Map", -1},    {"TAG_Player", -10}, {"TAG_Camera", -20},
};

// The getter behind QuietNaN, called by tolua++ when a script reads that name. It pushes one value
// and returns 1, the number of results Lua takes from the stack. A NaN is unequal even to itself,
// so a script cannot find one with x == QuietNaN; x ~= x is the test that is true for it.
int get_quiet_nan(lua_State* state) {
    // The pattern has a clear sign bit, all exponent bits set and the top fraction bit set, which
    // is a quiet NaN in IEEE 754. Building it from bits fixes the sign, which the result of an
    // invalid operation such as 0.0 / 0.0 leaves to the processor.
    lua_pushnumber(state, std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}));
    return 1;
}

// Registers the rows that carry this run number, in table order, by scanning the whole table each
// time. With run 2, GetVar (run 1) is passed over and _LoadUserIcon is registered. Because the
// number alone decides, a row placed among those of another run still goes in with its own run,
// and a number that matches no row registers nothing. It is called only between tolua_beginmodule
// and tolua_endmodule, while the target table is on the stack.
void register_run(lua_State* state, std::uint8_t run) {
    for (const function_row_t& row : kFunctions) {
        if (row.run == run) {
            register_function(state, row);
        }
    }
}

}  // namespace

// Gives other code a read-only view of the rows, which are private to this source file. The table
// has static storage, so the span stays valid for the life of the program and needs no copy. It
// covers the functions only: the record class, the constants and QuietNaN are not rows and do not
// appear in it.
std::span<const function_row_t> script_api_functions() {
    return kFunctions;
}

}  // namespace tavrin::api

// Works on the caller's stack and leaves it at the height it found. The order of the steps
// matters: the tolua++ support first, then the type names, then the module that receives
// everything else. The class and the constants go in between runs, which is why the rows carry a
// run number instead of being registered in a single pass.
int tolua_script_api_open(lua_State* state) {
    using namespace tavrin::api;
    // Remembered so that the closing lua_settop can restore the caller's height whatever the calls
    // in between leave behind.
    const int top = lua_gettop(state);
    // Sets up the registry tables that tolua++ keeps its types in; the tolua calls below rely on
    // them, so this has to come first.
    tolua_open(state);
    // Each call enters a metatable under the type's name in the Lua registry, where tolua++ looks
    // types up by name. USERICONINF has to be there before its class is registered further down.
    tolua_usertype(state, "const");
    tolua_usertype(state, "USERICONINF");
    tolua_usertype(state, "BOOL");
    // A null name means the global table itself rather than a named module table. The final 1 says
    // that the module has variables: tolua++ then gives the table a metatable that can route reads
    // to getters, and without it QuietNaN could not be read through its function.
    tolua_module(state, nullptr, 1);
    // Pushes the global table, so that what is registered from here to tolua_endmodule lands in it
    // as globals.
    tolua_beginmodule(state, nullptr);
    register_run(state, 1);
    // Needs both the USERICONINF type name entered above and the module opened just before. It
    // keeps its place between the script commands of run 1 and the user icon functions that start
    // run 2.
    register_usericoninf_class(state);
    register_run(state, 2);
    // Unlike QuietNaN below, these are stored as plain numbers, so reading one calls no C++ code.
    for (const constant_t& constant : kConstants) {
        tolua_constant(state, constant.name, constant.value);
    }
    register_run(state, 3);
    // Registered with a getter and no setter, so tolua++ has no C++ function to call when a script
    // assigns to the name. The value is produced anew on each read through the getter.
    tolua_variable(state, "QuietNaN", get_quiet_nan, nullptr);
    register_run(state, 4);
    // Pairs with tolua_beginmodule and takes the global table off the stack again; registrations
    // after this point would no longer have their target on top.
    tolua_endmodule(state);
    lua_settop(state, top);
    return 1;
}

namespace tavrin::api {

// Hands over only the function pointer: no Lua state is touched and nothing is published at this
// moment. The opener reads nothing but constant tables and its state argument, so the order of
// this call relative to other set-up matters only in that it must precede the creation of the
// states that need the API.
void InstallScriptApi() {
    SetScriptApiOpener(tolua_script_api_open);
}

}  // namespace tavrin::api
