#pragma once

// Save points and the load replay. A save does not store the scenario's
// screen: it stores the last save point (a label reached through `_save`),
// the pages shown since it and the choices made since it. Loading runs the
// script again from the save point without showing anything until the same
// page is reached, feeding the recorded choices back to the choice commands.
// Beside them: the skip to the next choice, which runs the script unseen up
// to its next interactive command, and the state dump of the debug command.
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/scenario_choices.h"

// A replay stops after this many script steps without a new page: a script
// that stops paging would otherwise hold the program for good.
inline constexpr std::int32_t kReplayStepLimit = 10000;
// `_save` keeps at most this many UTF-16 units of its title.
inline constexpr std::size_t kSavePointTitleUnits = 63;

// The replay state. The pages since the save point are the inherited
// `pages` (32 bits, stored with a save); the choice records and the replay
// position live with the choices (ScenarioChoices()).
class SavePointState final : public ChoiceReplay {
public:
    // The choice commands take the records during the load replay only; the
    // skip to the next choice lets them run.
    bool Replaying() override { return replaying && !skip_to_choice; }
    bool SceneReplaying() override { return replaying; }
    void CountPage() override { ++pages; }
    void NoteInteractive() override {
        if (skip_to_choice)
            interactive_met = true;
    }

    bool replaying = false;
    bool skip_to_choice = false;
    bool interactive_met = false;
    std::int32_t target = 0;  // pages to replay
    bool no_label = false;    // the last `_save` had an empty label
    std::u16string title;     // of the last save point
};

SavePointState& SavePoints();
// Makes the save points the choices' replay.
void InstallSavePoints();
void ResetSavePointsForTesting();

// `_save` (title, label, flag).
void ScriptSave(std::u16string_view title, std::string_view label, bool flag);

// The load replay, after the saved state was restored (the records and the
// page count set): false without a script engine, else true.
bool LoadReplay();

// The skip to the next choice: false when it may not run now (see the
// conditions in save_points.cpp), else true once the script met an
// interactive command or could go no further.
bool SkipToNextChoice();

// The state dump of the debug command, written to the log.
void DumpScenarioState();
