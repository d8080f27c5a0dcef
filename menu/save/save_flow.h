#pragma once

// Saving and loading: snapshots of the game taken at the points that may be
// saved, written to a slot at once (autosave, suspend save) or when the
// player picks one; loading a slot, which tears the scenario down, restores
// the script variables and the game data and restarts the saved script at
// its label; the table of all 111 slots; the autosave rotation; the global
// game data file (980) that carries the global script variables across
// loads; and the suspend save, which a load moves to file 311 until the next
// start.
//
// The scenario's part (its shut-down, its resume state and replay, its
// screen captures for thumbnails) comes in through SaveScenarioPort. All of
// it runs on the user-interface thread. Logs carry the tag "saveload" and
// the function's name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/save/save_file_ops.h"
#include "menu/save/save_format.h"
#include "menu/save/save_image.h"

struct AutoSaveInfo;
struct SaveMenuModel;

// What saving and loading ask of the scenario.
class SaveScenarioPort {
public:
    virtual ~SaveScenarioPort() = default;

    // Tears the scenario down (music, backlog, scenario objects, game-data
    // reset) and resets the script engine and the script variables.
    virtual void ShutdownScenario() = 0;
    // The resume state of the last save command: whether it asked to resume
    // at its position (it had no label), the scenario's flag 11, the steps
    // into the current label and the replay entries.
    virtual bool ResumeAtPosition() = 0;
    virtual bool Flag11() = 0;
    virtual std::uint32_t StepCount() = 0;
    virtual std::vector<std::pair<std::uint32_t, std::uint32_t>> ReplayEntries() = 0;
    // Whether a loaded position is being replayed.
    virtual bool Replaying() = 0;
    // Saves the slot's thumbnail from the current screen capture, the
    // thumbnail flag and the current message (a normal or suspend save).
    virtual void SaveThumbnail(std::int32_t slot) = 0;
    // Queues an autosave slot for a thumbnail from the next capture.
    virtual void QueueThumbnail(std::int32_t slot) = 0;
    // Sets the scenario's music-restart flag.
    virtual void SetMusicRestart() = 0;
    // Sets the scenario's mouse-wheel accumulator to the wheel reset value.
    virtual void ResetWheelAccumulator() = 0;
    // Hands a loaded position to the scenario, which replays the label to it.
    virtual void ReplayTo(const SaveResume& resume) = 0;
};

// The scenario side as the script host has it today: the shut-down and the
// wheel through ScenarioLink; the rest is not there yet, and each of those
// operations logs once that it is absent and does nothing (no resume
// position, no replay, no thumbnails).
SaveScenarioPort& PlainSaveScenario();

// The scenario side of the program: the scenario's shut-down, its save
// points and replay (script/save_points.h), its snapshot pictures and their
// request queue (script/layers/save_snapshot.h) and its music restart.
SaveScenarioPort& ScenarioSaveSide();

// The save and load state of the program and its operations.
class SaveFlow {
public:
    explicit SaveFlow(SaveScenarioPort& scenario, const SaveFileOps& ops = SaveFileOps::System());

    // Captures a snapshot of `kind` (0 normal, 1 suspend; others count as 0).
    // With a title: the header is renewed (marker, version, product, script
    // name and label of the top script-stack entry, `label` when given and
    // not empty); a title that is empty or begins with "*" keeps the title
    // of the previous snapshot; the "SCR " block is built anew. Without a
    // title: the header and the "SCR " block of the last capture stay. Then
    // the game-data document is appended. Returns 0 (captured, not saved),
    // 3 when the document could not be written, or, with `save_now`, the
    // result of SaveGameData: the suspend slot for kind 1, the next slot of
    // the autosave rotation for kind 0.
    std::int32_t TakeSaveSnapshot(const std::optional<std::u16string>& title,
                                  const std::optional<std::string>& label, bool save_now,
                                  bool overwrite, std::int32_t kind);

    // Writes the snapshot of the slot's kind to the slot of a save command id
    // (40400 + slot). 0 saved; 2 the file could not be written (the slot's
    // entry and file 980 are then left as they were); 4 no slot; 5 a filled
    // normal slot without `overwrite`.
    std::int32_t SaveGameData(std::int32_t command_id, bool overwrite);

    // Loads the slot of a load command id (40200 + slot). 0 loaded; 1 the
    // file could not be read or is damaged (its "SCR " block does not hold
    // together): the game is untouched; 3 the script variables or the game
    // data were rejected after the scenario was shut down; 4 no slot.
    std::int32_t LoadGameData(std::int32_t command_id);

    // Sets every registered global script variable from file 980 (0 and 0
    // for a name the file lacks). False when the file is absent, unreadable
    // or holds no data.
    bool LoadGlobalGameData();
    // Writes the live values of the global variables (every registered one,
    // or the one named) into file 980: entries of the file's "SCR " block get
    // the value, missing names are appended to the block. False when the file
    // is absent, unreadable, without data or a whole "SCR " block, for an
    // empty name, or when the write fails.
    bool RedefineGlobalGameData(const char* name);

    // Reads every slot's header and file time, unless the table is loaded and
    // `force` is not set. A slot is valid when its file reads as a save image
    // with a header whose image length is not 0 and whose marker is
    // 0xFFFFFFFF.
    void RefreshSaveSlots(bool force);
    // The current autosave index: the newest autosave slot (of equal times
    // the last of the first run of them from slot 100 up), 109 without one.
    void FindNewestAutoSave();
    // At start-up: brings file 311 back as file 111 when 111 is absent, then
    // deletes 311 (only after a good copy) and the slot's thumbnail.
    void RestoreSuspendSave();

    // The current automatic save for the state dump: its file name always,
    // its header's fields when the slot holds a valid save (else false).
    bool AutoSaveInfoOf(AutoSaveInfo* info);

    // The script API's _LoadGameData: a negative slot is the current
    // autosave (found first when not yet known); -1 for a slot above 110.
    std::int32_t ScriptLoadGameData(std::int32_t slot);

    SaveSnapshot& Snapshot(std::int32_t kind) { return kind == 1 ? suspend_ : normal_; }
    SaveSlotTable& Table() { return table_; }
    std::int32_t AutoSaveIndex() const { return autosave_index_; }
    std::int32_t LastLoadedSlot() const { return last_loaded_slot_; }

    // The clock of the one-second rule (GetHighResolutionTime) and the file
    // time of a slot entry written now (the system time as FILETIME);
    // replaceable for tests.
    std::function<double()> clock;
    std::function<std::uint64_t()> now_file_time;
    // Appends the game-data document (tavrin::data::save_game_data);
    // replaceable for tests.
    std::function<bool(std::vector<std::uint8_t>&)> write_document;
    // The save and load menu items that UpdateSaveMenu remembers
    // (menu/save/save_menu.h); null: none yet.
    SaveMenuModel* menu = nullptr;

private:
    SaveScenarioPort& scenario_;
    const SaveFileOps& ops_;
    SaveSnapshot normal_;
    SaveSnapshot suspend_;
    SaveSlotTable table_;
    std::int32_t autosave_index_ = -1;    // -1: not yet known
    std::int32_t last_loaded_slot_ = -2;  // -2: none; -1: cleared
    double last_load_time_ = 0.0;
};

// One slot entry from a save file's bytes and its last-write time: valid
// when the file reads as a save image whose header has an image length
// other than 0 and the marker 0xFFFFFFFF; otherwise the empty entry.
SaveSlotInfo ReadSlotEntry(std::span<const std::uint8_t> file, std::uint64_t file_time,
                           unsigned code_page);

// The system time now as FILETIME (100 ns since 1601, UTC).
std::uint64_t SystemFileTimeNow();

// The program's flow over the scenario side, made on first use.
SaveFlow& ProgramSaveFlow();
// Hands TakeSaveSnapshot, _LoadGameData, the newest autosave slot,
// _RedefinitionMemoryVar,
// LoadGlobalGameData and the automatic save of the state dump of the
// program's flow to the script host (script/host/scenario_link.h), and makes the
// snapshot's queued requests save their slots' thumbnails.
void InstallSaveFlowHooks();
