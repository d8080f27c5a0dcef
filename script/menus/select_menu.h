#pragma once

// The scenario's choice menu: a frame menu with a table of shortcut keys.
// The scenario has at most one current choice menu; the choice operations
// fill it, lay it out, focus it and run it with their callback. The next
// choice menu's placement ("_SetMenuPos") and frame colour ("_SetMenuColor")
// wait here until it is made. User-interface thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/text/logfont.h"
#include "script/menus/frame_menu.h"

struct ShortcutKey {
    std::int32_t row = -1;  // negative: the selected row
    std::uint8_t last_state = 0;
};

class CSelectMenu : public CMenu {
public:
    CSelectMenu() = default;
    ~CSelectMenu() override;

    // Virtual-key code to row; null until the choice operations make it.
    std::unique_ptr<std::map<std::uint8_t, ShortcutKey>> shortcut_keys;
};

struct MenuPlacement {
    float x = 0.5f;
    float y = 0.5f;
};

struct ChoiceMenuState {
    MenuHandle current;  // the menu of the last "_newmenu"
    MenuPlacement pending;
    std::uint32_t pending_colour = 0xFFFFFFFFu;
    std::map<const CMenu*, MenuPlacement> placements;
    std::string selection_label;  // script label called when the selection changes
    // The choice operations' event handler, given to every new choice menu.
    MenuCallback choice_callback;
    // Whether a battle process exists and is visible; absent: no battle
    // (logged once).
    std::function<bool()> battle_visible;
    bool battle_absence_logged = false;
};

ChoiceMenuState& ChoiceMenuGlobals();
// Deletes the current choice menu and returns the state to program start
// (the callback and the battle test stay). Tests and shut-down.
void ResetChoiceMenuForTesting();

// A new current choice menu with `font` (null: the message font at the
// interface font height); null when opening failed, which also puts the
// pending placement and colour back to their defaults.
CSelectMenu* CreateSelectMenu(const FontSpec* font);
// The current choice menu when it is still in the menu list, else null.
CSelectMenu* CurrentSelectMenu();
// Destroys the current choice menu when it is still in the menu list and
// clears the pointer ("_clearmenu").
void ClearSelectMenu();
// Sizes and places the current choice menu between the content top and the
// message window, keeping four rows free.
void LayoutSelectMenu();
// "_SetMenuPos" (x, y): placement of the next choice menu as fractions of
// the content rectangle (0.5, 0.5 centred).
void SetMenuPos(float x, float y);
// "_SetMenuColor" (alpha, red, green, blue): frame colour of the choice
// menus made from now on.
void SetMenuColor(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue);
