#pragma once

// The item texts, check marks and grey states that the main menu takes each
// time one of its popups opens, from a snapshot of the game's state: a pure
// function, so the rules can be checked over a table of states.

#include <cstddef>
#include <cstdint>

class WindowMenu;

// System-flag numbers the rules read.
inline constexpr int kMenuFlagLoadEnable = 0;
inline constexpr int kMenuFlagSaveEnable = 1;
inline constexpr int kMenuFlagRestartEnable = 2;
inline constexpr int kMenuFlagMsgAutoMode = 3;
inline constexpr int kMenuFlagDisableSkip = 4;
inline constexpr int kMenuFlagDisableLog = 5;
inline constexpr int kMenuFlagDisableInput = 8;
inline constexpr int kMenuFlagSSUploadEnable = 13;
inline constexpr int kMenuFlagMsgSkipFlag = 14;
inline constexpr int kMenuFlagMsgSkipMode = 23;

struct MenuStateInputs {
    bool fullscreen = false;
    bool disguise_up = false;
    bool disguise_available = false;
    std::uint32_t system_flags = 0;   // bit n: system flag n (0..31)
    std::int32_t capture_format = 3;  // "CaptureFormat"
    bool connect_network = true;      // "ConnectNetwork"
    bool message_box_open = false;    // a message box of the system windows
    bool save_load_menu_open = false;
    bool quick_save_exists = false;
    bool quit_pending = false;   // the quit question is open
    bool top_is_script = false;  // the top process is "Script"
    bool system_window_open = false;
    bool backlog_open = false;
    std::size_t backlog_entries = 0;
    bool older_menus_hidden = true;  // every older menu is hidden
    bool can_open_system_menu = false;

    bool Flag(int n) const { return n >= 0 && n < 32 && ((system_flags >> n) & 1u) != 0; }
};

// Applies the rules to `menu` (the menu bar, or the fullscreen popup) as
// `opened` (one of its submenus, null: none in particular) opens:
//  1. 41004 reads text 122 (access key W) in fullscreen, else text 123
//     (access key F), followed by "\tAlt+Enter";
//  2. check marks of 41017 (flag 14), 41018 (flag 3), 41027 (disguise up)
//     and 41007/41008/41009 ("CaptureFormat" 1/3/0);
//  3. with the disguise up, every item of `opened` is grey except 41003,
//     41027 and 41032, and nothing else changes;
//  4. otherwise every item of `opened` is enabled, and the File items take
//     their states (Load, Save, Quick Load, Quick Save, Return to Title,
//     Exit at positions 0, 1, 3, 4, 6, 8) over a base state that is grey
//     while a message box is open;
//  5-7, 9. Re-Reading, System Menu, Settings, Automatic Feed, Fast Forward,
//     Disguise and Save and Upload Screenshot.
// Filling the save and load slots is left to the caller.
void ApplyMenuStates(WindowMenu& menu, WindowMenu* opened, const MenuStateInputs& in);
