#pragma once

// The flows between the player's requests and the save files: confirmation
// questions before a save overwrites a normal slot or a load replaces the
// game, the save or load itself, the outcome box, the sounds and the system
// voices; the return-to-title and quit questions; opening, toggling and
// closing the system windows and the questions asked before one opens. No
// flow waits: every question is a message box whose answer (6 = Yes is the
// only consent) continues the flow. User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "menu/system/system_window.h"

class SaveFlow;

namespace menu2 {

class SystemAnswerShell;

// What a completion callback is told: SaveGameData's or LoadGameData's
// result (0 done, 1 unreadable, 2 write failed, 3 data rejected, 4 no slot,
// 5 occupied), or -1 when the player answered No.
using SAVELOAD_RESULT = std::int32_t;
inline constexpr SAVELOAD_RESULT kSaveLoadAnsweredNo = -1;
using SaveLoadCallback = std::function<void(SAVELOAD_RESULT)>;

struct load_and_notify_t {
    std::uint16_t code_page = 0;       // text code page of the current language
    bool quiet_special_slots = false;  // autosave and suspend loads ask nothing
};

// Message-box types of the flows.
inline constexpr std::uint32_t kBoxOk = 0;
inline constexpr std::uint32_t kBoxYesNo = 4;
inline constexpr std::uint32_t kBoxYesNoSilent = 0x10000004u;

// A window the flows ask the window factory for.
enum class SystemWindowOrderKind { kSaveMenu, kLoadMenu, kSystemMenu };
struct SystemWindowOrder {
    SystemWindowOrderKind kind = SystemWindowOrderKind::kSaveMenu;
    bool modal = false;
    bool mode_tabs = false;
    std::int32_t start_page = -1;
    std::int32_t last_normal_page = 0;
};
// Builds (without a cell) the window of an order; null when it cannot.
using SystemWindowFactory =
    std::function<std::shared_ptr<toplevel_menu_t>(const SystemWindowOrder& order)>;

class SystemFlows {
public:
    SystemFlows(SaveFlow& saves, SystemAnswerShell& shell);

    // Slots: 0-99 normal, 100-109 autosaves, 110 suspend. A command id of 0
    // means the slot's own; ask < 0 never confirms.
    void SaveAndNotify(std::int32_t slot, std::int32_t command_id, bool modal, std::int32_t ask,
                       std::int32_t report, const SaveLoadCallback& callback);
    void LoadAndNotify(std::int32_t slot, std::int32_t command_id, bool modal, std::int32_t ask,
                       std::int32_t report, const SaveLoadCallback& callback,
                       const load_and_notify_t& options);
    // True when the id was a load command; an unknown id plays "se003".
    bool SaveOrLoadByCommand(std::int32_t command_id, std::int32_t ask, std::int32_t report);

    bool AskReturnToTitle();
    // False when the quit question is already open.
    bool AskQuit();

    bool OpenSaveMenu(bool from_script, bool mode_tabs);
    bool OpenLoadMenu(bool from_script);
    bool OpenSystemMenu();
    bool ToggleSystemMenu();
    // Closes every flagged window; true when it closed any.
    bool CloseSessionWindows(bool leaving);
    // Closes every window, newest first, as leaving.
    void CloseAllSystemWindows();

    bool CanOpenSystemMenu();
    // The disguise's own answer (DisguisePort::Available).
    bool IsDisguiseAvailable();

    SaveFlow& Saves() { return saves_; }
    SystemAnswerShell& Shell() { return shell_; }

    // The save and load of a command id; empty: the save flow's
    // SaveGameData(id, overwrite = true) and LoadGameData(id).
    std::function<std::int32_t(std::int32_t command_id)> save_data;
    std::function<std::int32_t(std::int32_t command_id)> load_data;
    // The window factory (empty: no window can open yet, logged).
    SystemWindowFactory factory;
    // The system flag that disables the system menu (empty: never set).
    std::function<bool()> system_menu_disabled;

private:
    void RunSave(std::int32_t slot, std::int32_t command_id, bool modal, std::int32_t report,
                 const SaveLoadCallback& callback, int answer);
    void RunLoad(std::int32_t slot, std::int32_t command_id, bool modal, std::int32_t report,
                 const SaveLoadCallback& callback, int answer);
    bool OpenOrdered(const SystemWindowOrder& order);

    SaveFlow& saves_;
    SystemAnswerShell& shell_;
};

// `text` when it takes the same arguments as `builtin` (each conversion's
// letter and '*' widths, in order); otherwise `builtin`, with a log line. A
// null text gives `builtin`.
const char16_t* FormatOrBuiltin(const char16_t* text, const char16_t* builtin);

// Formats B 1 (game title, slot + 1, slot title) and B 31 (slot + 1, slot
// title) with the typed formatter; a language text whose conversions differ
// from the built-in text's gives way to the built-in text. The results are
// cut to 4096 and 1024 characters.
std::u16string FormatOverwriteQuestion(const char16_t* text, const std::u16string& game_title,
                                       std::int32_t slot, const std::u16string& slot_title);
std::u16string FormatLoadQuestion(const char16_t* text, std::int32_t slot,
                                  const std::u16string& slot_title);

}  // namespace menu2
