#pragma once

// The seams through which the shell reaches the parts of the program that
// are built on top of it: the script host, the dialogs that start-up opens,
// and the presentation components that the frame function updates and draws
// (the older menus, menu widgets, speech balloons, cursor, frame overlay,
// disguise, screen modes). Each hook is optional: an empty hook is the
// answer of a program that does not have that component yet, which start-up
// says in the log where it matters.
//
// The owners fill the hooks before start-up (ShellHooks() returns the one
// process-wide set).

#include <cstdint>
#include <functional>
#include <string>

// The script host as the shell uses it.
struct ScriptHostHooks {
    // Creates the script engine and runs `label` of the entry script
    // "trial"; failures are not reported to the shell.
    std::function<void(const char* label)> start_entry_script;
    // True when a script engine exists and its script stack is not empty.
    std::function<bool()> has_script_stack;
    // Clears the script variables and the save-snapshot state and resets the
    // game data.
    std::function<void()> init_script_variables;
    std::function<void()> shutdown_scenario;
    std::function<void()> shutdown_script_engine;
};

// The dialogs of start-up; each returns the dialog's result.
struct StartupDialogHooks {
    // The safe-start notice after an unclean exit: 2 ends the program.
    std::function<int()> safe_start;
    // The language choice: 1 relaunches, 2 ends the program, others go on.
    std::function<int()> choose_language;
    // Starts the program again in the chosen language; true when it started.
    std::function<bool()> relaunch;
    // The update check: true when an update was started (the program ends).
    std::function<bool()> check_update;
    // The start-up configuration dialog: 2 (Cancel) ends the program; -1
    // when it could not be shown.
    std::function<int()> startup_configuration;
    // Reads the message font ("MessageFont").
    std::function<void()> load_message_font;
};

// The presentation components of the frame function.
struct FrameHooks {
    std::function<void(double step)> update_menus;   // the older menus, then the widgets
    std::function<void()> draw_menus;                // the older menus, widgets and balloons
    std::function<void()> clear_balloon_marks;       // drawn-this-frame marks
    std::function<bool()> system_window_open;        // the top-level draw list waits
    std::function<void()> draw_snapshot_overlay;     // the scenario's snapshot overlay
    std::function<void()> draw_frame_overlay;        // frame counter and friends
    std::function<void(double step)> update_cursor;  // cursor update and auto-move
    std::function<void()> draw_cursor;               // the software cursor
    std::function<bool()> disguise_up;               // the disguise window is shown
    std::function<bool()> disguise_after_draw;       // whether to present
    std::function<void(std::int32_t shape)> select_cursor;
    // The full screen-mode switch with device reset; absent, the device is
    // reset with its present parameters.
    std::function<bool(std::int32_t mode)> set_screen_mode;
    std::function<void()> draw_sprites;  // the global sprite list
    // Called by the message loop after each frame it ran (the headless run
    // counts its frames here).
    std::function<void()> after_frame;
};

struct ShellHookSet {
    ScriptHostHooks script;
    StartupDialogHooks dialogs;
    FrameHooks frame;
};

ShellHookSet& ShellHooks();
