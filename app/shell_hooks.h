#pragma once

// The seams through which the shell reaches the parts of the program that
// are built on top of it: the script host, the dialogs that start-up opens,
// and the presentation components that the frame function updates and draws
// (the older menus, menu widgets, speech balloons, cursor, frame overlay,
// disguise, screen modes). Each hook is optional: an empty hook is the
// answer of a program that does not have that component yet, which start-up
// says in the log where it matters.
//
// The hooks are base/hooks.h's two kinds: a HookList, which several parts
// may fill, and a HookSlot, whose one answer belongs to one part.
//
// The owners fill the hooks before start-up (ShellHooks() returns the one
// process-wide set).

#include <cstdint>

#include "base/hooks.h"

class TextInputDialog;

// The script host as the shell uses it.
struct ScriptHostHooks {
    // Creates the script engine and runs `label` of the entry script
    // "trial"; failures are not reported to the shell.
    HookSlot<void(const char* label)> start_entry_script{"start_entry_script"};
    // True when a script engine exists and its script stack is not empty.
    HookSlot<bool()> has_script_stack{"has_script_stack"};
    // Clears the script variables and the save-snapshot state and resets the
    // game data: each owner adds its part.
    HookList<> init_script_variables;
    // Shut-down, in the order added.
    HookList<> shutdown_scenario;
    HookList<> shutdown_script_engine;
};

// The dialogs of start-up; each returns the dialog's result.
struct StartupDialogHooks {
    // The safe-start notice after an unclean exit: 2 ends the program.
    HookSlot<int()> safe_start{"safe_start"};
    // The language choice: 1 relaunches, 2 ends the program, others go on.
    HookSlot<int()> choose_language{"choose_language"};
    // Starts the program again in the chosen language; true when it started.
    HookSlot<bool()> relaunch{"relaunch"};
    // The update check: true when an update was started (the program ends).
    HookSlot<bool()> check_update{"check_update"};
    // The start-up configuration dialog: 2 (Cancel) ends the program; -1
    // when it could not be shown.
    HookSlot<int()> startup_configuration{"startup_configuration"};
    // Reads the message font ("MessageFont").
    HookList<> load_message_font;
    // Lines of the parts above the shell for the start-up log, written once
    // after the log header and the system report.
    HookList<> log_startup_report;
};

// The presentation components of the frame function.
struct FrameHooks {
    HookList<double> update_menus;   // (step) the older menus, then the widgets
    HookList<> draw_menus;           // the older menus, widgets and balloons
    HookList<> clear_balloon_marks;  // drawn-this-frame marks
    // Start-up, once the device and the interface font exist: the frame
    // menus' default frame picture.
    HookList<> load_menu_frames;
    // The top-level draw list waits while a system window is open.
    HookSlot<bool()> system_window_open{"system_window_open"};
    HookList<> draw_snapshot_overlay;             // the scenario's snapshot overlay
    HookList<> draw_frame_overlay;                // frame counter and friends
    HookList<double> update_cursor;               // (step) cursor update and auto-move
    HookList<> draw_cursor;                       // the software cursor
    HookSlot<bool()> disguise_up{"disguise_up"};  // the disguise window is shown
    HookSlot<bool()> disguise_after_draw{"disguise_after_draw"};  // whether to present
    HookSlot<void(std::int32_t shape)> select_cursor{"select_cursor"};
    // The full screen-mode switch with device reset; absent, the device is
    // reset with its present parameters.
    HookSlot<bool(std::int32_t mode)> set_screen_mode{"set_screen_mode"};
    HookList<> draw_sprites;  // the global sprite list
    // A menu widget is active (the widget container's busy field); empty:
    // none is.
    HookSlot<bool()> menu_widget_busy{"menu_widget_busy"};
    // Called by the message loop after each frame it ran (the headless run
    // counts its frames here).
    HookList<> after_frame;
};

// The main window's neighbours.
struct WindowHooks {
    // The display settings bring the present parameters' adapter,
    // back-buffer format and depth format up to date.
    HookSlot<void()> update_present_parameters{"update_present_parameters"};
    // The disguise window follows the main window's new size.
    HookSlot<void()> disguise_window_resized{"disguise_window_resized"};
    // The frame menus' share of the window procedure: WM_MOUSEMOVE and
    // WM_DESTROY.
    HookList<std::uint32_t> menu_window_message;
    // Shows dialog 136 modally over `owner`, handing its messages to the
    // procedure; the dialog's result, -1 when it could not be shown.
    HookSlot<std::intptr_t(void* owner, TextInputDialog& dialog)> text_input_dialog{
        "text_input_dialog"};
};

struct ShellHookSet {
    ScriptHostHooks script;
    StartupDialogHooks dialogs;
    FrameHooks frame;
    WindowHooks window;
};

// Logs once per run and name that the component behind the hook `name` is
// not there, so its absence is visible without flooding the log.
void LogAbsentHookOnce(const char* name);

ShellHookSet& ShellHooks();
