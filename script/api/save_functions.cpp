/*
 * Turns script calls into save points, snapshot requests, menus and slot loads. Saving to a slot,
 * and one of the two ways of loading one, go through a WM_COMMAND message posted to the main
 * window, with slot and mode packed into a single parameter. The direct load and the menus call
 * their ports at once instead. The import and export functions answer false or do nothing, so
 * scripts that call them still run.
 */
#include "script/api/save_functions.h"

#include <algorithm>
#include <string>

#include "app/shell_state.h"
#include "base/log.h"
#include "base/slot_commands.h"
#include "platform/window.h"
#include "script/api/binding_frame.h"
#include "script/host/scenario_link.h"
#include "script/layers/save_snapshot.h"
#include "script/save_points.h"
#include "script/state/system_window_port.h"

namespace tavrin::api {

std::uint32_t slot_command_parameter(std::int32_t first, std::int32_t slot, std::int32_t mode) {
    // A slot out of range becomes command 0 rather than running into the numbers of other
    // commands. With first = 1000, slot 3 and mode 1 the low word is 1003 (0x03EB) and the result
    // 0x7F0003EB.
    const std::uint32_t command =
        slot >= 0 && slot < kSlotCommandCount ? static_cast<std::uint32_t>(first + slot) : 0u;
    const std::uint32_t high = mode < 0 ? 0x7F01u : (mode == 0 ? 0u : 0x7F00u);
    return command | high << 16;
}

void save_body(binding_call_t& call) {
    // A nil caption or label reaches the save point as "".
    const std::u16string caption = call.wide(1);
    const char* label = call.text(2);
    ScriptSave(caption, label != nullptr ? label : "", call.flag(3));
}

void saved_label_body(binding_call_t& call) {
    call.return_const_text(SaveLoad().SavedLabel());
}

void abort_save_point_body(binding_call_t& call) {
    static_cast<void>(call);
    SavePointState& points = SavePoints();
    // Only a replay is affected: the page count jumps to the target but never moves back. Pages 3
    // with target 5 gives 5, while pages 7 stays 7.
    if (points.replaying)
        points.pages = std::max(points.pages, points.target);
}

void request_snapshot_for_save_body(binding_call_t& call) {
    RequestSnapshotForSave(call.flag(1));
}

void snapshot_for_save_body(binding_call_t& call) {
    SnapshotForSave(call.flag(1));
}

void save_menu_body(binding_call_t& call) {
    call.return_boolean(SystemWindows().OpenSaveMenu(true, call.flag(1)));
}

void load_menu_body(binding_call_t& call) {
    call.return_boolean(SystemWindows().OpenLoadMenu(true));
}

void import_menu_body(binding_call_t& call) {
    call.return_boolean(false);
}

void export_menu_body(binding_call_t& call) {
    call.return_boolean(false);
}

void set_import_source_body(binding_call_t& call) {
    static_cast<void>(call);
}

void apply_import_data_body(binding_call_t& call) {
    call.return_boolean(false);
}

void reset_import_data_body(binding_call_t& call) {
    static_cast<void>(call);
}

void is_available_import_body(binding_call_t& call) {
    call.return_boolean(false);
}

void is_available_export_body(binding_call_t& call) {
    call.return_boolean(false);
}

void save_game_file_body(binding_call_t& call) {
    const std::uint32_t parameter =
        slot_command_parameter(kSaveSlotCommandFirst, call.int32(1), call.int32(2));
    // The log line covers a failed post only; the script gets no result from this function, so it
    // cannot tell how the save went.
    if (!platform::window::post_message(Shell.MainWindow, WM_COMMAND, parameter, 0))
        LogPrintfW(u"%s: %s", u"_SaveGameFile", u"the save command could not be posted");
}

void load_game_file_body(binding_call_t& call) {
    std::int32_t slot = call.int32(1);
    // The newest autosave has to be resolved before the parameter is built, since
    // slot_command_parameter turns any negative slot into command 0. Other negative slots, such as
    // -2, are not resolved and do end up as command 0.
    if (slot == -1) {
        const std::optional<std::int32_t> newest = SaveLoad().NewestAutosave();
        if (!newest) {
            LogPrintfW(u"%s: %s", u"_LoadGameFile", u"no save code installed");
            return;
        }
        slot = *newest;
    }
    const std::uint32_t parameter =
        slot_command_parameter(kLoadSlotCommandFirst, slot, call.int32(2));
    if (!platform::window::post_message(Shell.MainWindow, WM_COMMAND, parameter, 0))
        LogPrintfW(u"%s: %s", u"_LoadGameFile", u"the load command could not be posted");
}

void load_game_data_body(binding_call_t& call) {
    // The save code takes a negative slot as the newest autosave and passes
    // over a slot above 110.
    if (!SaveLoad().LoadSlot(call.int32(1)))
        LogPrintfW(u"%s: %s", u"_LoadGameData", u"no save code installed");
}

}  // namespace tavrin::api
