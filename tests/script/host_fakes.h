#pragma once

// The script host's ports as tests set them: the save code's answers and
// the game data's reset as plain functions. A function a test leaves null
// gives the port's plain answer.

#include <cstdint>
#include <optional>
#include <string>

#include "script/host/scenario_link.h"
#include "support/port_swap.h"

namespace host_testing {

struct SaveLoadFunctions {
    std::int32_t (*take_snapshot)(const char16_t* title, const char* label, bool save_now,
                                  bool overwrite, std::int32_t kind) = nullptr;
    std::int32_t (*load_slot)(std::int32_t slot) = nullptr;
    std::int32_t (*newest_autosave)() = nullptr;
    std::string (*saved_label)() = nullptr;
    bool (*redefine_global)(const char* name) = nullptr;
    bool (*load_global)() = nullptr;
    bool (*autosave_info)(AutoSaveInfo* info) = nullptr;
};

class SaveLoadThrough final : public SaveLoadPort {
public:
    std::optional<std::int32_t> TakeSnapshot(const char16_t* title, const char* label,
                                             bool save_now, bool overwrite,
                                             std::int32_t kind) override {
        if (!functions.take_snapshot)
            return SaveLoadPort::TakeSnapshot(title, label, save_now, overwrite, kind);
        return functions.take_snapshot(title, label, save_now, overwrite, kind);
    }
    std::optional<std::int32_t> LoadSlot(std::int32_t slot) override {
        if (!functions.load_slot)
            return SaveLoadPort::LoadSlot(slot);
        return functions.load_slot(slot);
    }
    std::optional<std::int32_t> NewestAutosave() override {
        if (!functions.newest_autosave)
            return SaveLoadPort::NewestAutosave();
        return functions.newest_autosave();
    }
    std::string SavedLabel() override {
        return functions.saved_label ? functions.saved_label() : SaveLoadPort::SavedLabel();
    }
    bool RedefineGlobal(const char* name) override {
        return functions.redefine_global ? functions.redefine_global(name)
                                         : SaveLoadPort::RedefineGlobal(name);
    }
    bool LoadGlobal() override {
        return functions.load_global ? functions.load_global() : SaveLoadPort::LoadGlobal();
    }
    bool AutosaveInfo(AutoSaveInfo* info) override {
        return functions.autosave_info ? functions.autosave_info(info)
                                       : SaveLoadPort::AutosaveInfo(info);
    }

    SaveLoadFunctions functions;
};

// Installs, in place of whatever save code is installed, a port answering
// through a copy of `functions`.
inline void SetSaveLoadFunctions(const SaveLoadFunctions& functions) {
    static SaveLoadThrough port;
    port_testing::ReplacePort<SaveLoadPort>(nullptr);
    port.functions = functions;
    InstallPort<SaveLoadPort>(&port);
}

// Installs, in place of whatever reset is installed, `reset` as the game
// data's reset (null: none).
inline void SetGameDataReset(void (*reset)()) {
    class through_t final : public GameDataResetPort {
    public:
        void ResetAllGameData() override { reset(); }
        void (*reset)() = nullptr;
    };
    static through_t port;
    port.reset = reset;
    port_testing::ReplacePort<GameDataResetPort>(reset ? &port : nullptr);
}

}  // namespace host_testing
