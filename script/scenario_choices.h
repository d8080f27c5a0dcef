#pragma once

// The scenario's choices: `_newmenu`, `_clearmenu`, `_param` and `_select`
// build a choice menu (script/menus/select_menu.h) and its event handler turns the
// reader's decision into the script variables "Result" and "Code", a choice
// record, a message-log entry and a sound. The choice records are shared
// with the links and replayed, in order, while a loaded game is brought back
// to its save point. User-interface thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/menus/frame_menu.h"

// One decision: "Result" and "Code". Two 32-bit integers, the layout the
// save code stores.
struct ChoiceRecord {
    std::int32_t result = 0;
    std::int32_t code = 0;
};
static_assert(sizeof(ChoiceRecord) == 8);

// What the choices ask of the save points' replay: whether the choice
// commands take their results from the records, whether the scene runs
// unseen (the music only remembered, sounds played once dropped), the pages
// counted since the save point, and the note that an interactive command
// (`_setlink`, `_startlink`, `_select`, `_param`) runs. The default never
// replays and counts the pages itself.
class ChoiceReplay {
public:
    virtual ~ChoiceReplay() = default;
    virtual bool Replaying() { return false; }
    virtual bool SceneReplaying() { return Replaying(); }
    virtual void CountPage() { ++pages; }
    virtual void NoteInteractive() {}
    std::int32_t pages = 0;
};

struct ScenarioChoiceState {
    std::int32_t style = 0;         // of the last `_newmenu`
    std::int32_t default_row = -1;  // the row marked "!", -1 none
    std::int32_t choice_id = 0;     // of the last `_select`
    bool selecting = false;         // a `_select` menu is open
    bool cancellable = false;
    std::vector<ChoiceRecord> records;  // shared with the links
    std::size_t replay_position = 0;    // the next record the replay takes
    ChoiceReplay* replay = nullptr;     // null: the default
    // Plays a sound effect; empty: the sound device at full volume.
    std::function<void(const char16_t* name)> play_sound;
};

ScenarioChoiceState& ScenarioChoices();
ChoiceReplay& ChoiceReplayInUse();
void ResetScenarioChoicesForTesting();

// The font description of menu style `style` (its low four bits: 1 the
// message font, 2 the condensed font, 3 the monospace font), or none for any
// other value: the menu then takes its own default font. (A description of
// zeros would name no face and ask for fixed cells: a proportional fallback
// face squeezed into half-height cells, its letters overlapping.)
std::optional<FontSpec> ChoiceStyleFont(std::int32_t style);
// `_newmenu`: a new choice menu with the font of `style` (low four bits: 1
// the message font, 2 the condensed font, 3 the monospace font).
void NewChoiceMenu(std::int32_t style);
// `_clearmenu`.
void ClearChoiceMenu();
// `_param`: one row; `text` starts with its markers ("!", "&", "&+", "&-",
// "*", "+", "@"). A text of markers only destroys the menu.
void AddChoiceParam(std::u16string_view text, std::int32_t value, std::u16string_view tooltip);
// `_select`: up to sixteen UTF-8 row texts (a first text "$name" names the
// function called when the pointed row changes).
void SelectChoice(std::int32_t choice_id, bool cancellable, std::int32_t default_position,
                  std::span<const std::string> texts);
// The choice menu's event handler.
std::int32_t ChoiceMenuEvent(CMenu& menu, std::int32_t event, std::intptr_t argument, void* user);
// Appends a record ("Result", "Code"), as a decision of a choice or a link.
void AppendChoiceRecord(std::int32_t result, std::int32_t code);

// Installs the handler for every choice menu and the scenario's choice port.
void InstallScenarioChoices();
