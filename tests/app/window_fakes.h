/*
 * Lets tests watch the main window's outgoing calls without real menus, scenario, dialogs or
 * sound. FakeNeighbours owns one fake per port, and its Install registers their addresses, so
 * calls made through a port land in the fakes. Records are public counters and vectors kept in
 * call order, and most answers are public fields that a test changes before it sends a command.
 * Nothing here resets a record, so counts run on for the life of the object. That object must stay
 * alive and in place while its ports and hook are installed.
 */
#pragma once

// Recording stand-ins for the main window's neighbours (app/window_ports.h):
// each notes what the window asked of it and answers as the test set it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_hooks.h"
#include "app/window_menu.h"
#include "app/window_ports.h"

namespace window_testing {

// Starts as a game in which the system menu can open and no box or menu is up. The queries answer
// from separate fields and are not kept consistent: ToggleSystemMenu, for instance, changes none
// of them.
class FakeSystemMenu final : public SystemMenuPort {
public:
    // One save or load request. The defaulted comparison lets a test compare the whole list with
    // expected pairs in one check.
    struct SlotCall {
        std::int32_t command = 0;
        std::int32_t mode = 0;
        friend bool operator==(const SlotCall&, const SlotCall&) = default;
    };
    void SaveOrLoadByCommand(void*, std::int32_t command, std::int32_t mode) override {
        slot_calls.push_back({command, mode});
    }
    void AskQuit(void*) override { ++quit_requests; }
    void AskReturnToTitle(void*) override { ++title_requests; }
    bool IsQuitBoxOpen() override { return quit_box_open; }
    bool ToggleSystemMenu() override {
        // Counted before answering, so a refused toggle is counted as well.
        ++toggles;
        return opens;
    }
    bool CanOpenSystemMenu() override { return can_open; }
    bool IsSaveLoadMenuOpen() override { return save_load_open; }
    bool IsMessageBoxOpen() override { return message_box_open; }
    bool SystemWindowOpen() override { return system_window_open; }
    bool QuickSaveExists() override { return quick_save_exists; }
    void UpdateSaveMenu(WindowMenu& menu) override {
        ++save_menu_updates;
        // The item is renamed only if the menu has it, since Find gives null for a missing
        // command. A test can look for this text to see that the update reached the menu.
        if (WindowMenuItem* slot = menu.Find(kCmdLoadFirst))
            slot->text = u"Quick save slot";
    }

    std::vector<SlotCall> slot_calls;
    int quit_requests = 0;
    int title_requests = 0;
    int toggles = 0;
    int save_menu_updates = 0;
    bool opens = true;
    bool can_open = true;
    bool quit_box_open = false;
    bool save_load_open = false;
    bool message_box_open = false;
    bool system_window_open = false;
    bool quick_save_exists = false;
};

class FakeScenario final : public ScenarioWindowPort {
public:
    // Reads bit n of flags: with flags = 1u << 7 only SystemFlag(7) is true. The range check comes
    // first because shifting a 32-bit value by a negative count or by 32 and more is undefined.
    bool SystemFlag(int n) override { return n >= 0 && n < 32 && ((flags >> n) & 1u) != 0; }
    void ToggleFastForward() override { ++fast_forward_toggles; }
    void ToggleAutoFeed() override { ++auto_feed_toggles; }
    void OpenBacklog() override { ++backlog_opens; }
    bool BacklogOpen() override { return false; }
    std::size_t BacklogEntries() override { return backlog_entries; }
    bool OlderMenusHidden() override { return true; }
    // Records every message and claims only the one equal to handled_message. The default
    // 0xFFFFFFFF is not an ordinary message id, so normally nothing is swallowed.
    bool MenuWindowHook(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        hook_messages.push_back(message);
        return message == handled_message;
    }
    void DumpState() override { ++dumps; }
    void RestartScript() override { ++restarts; }
    void StopAnimationSoundsAndVoices() override { ++sound_stops; }

    std::uint32_t flags = 0;
    std::size_t backlog_entries = 0;
    std::uint32_t handled_message = 0xFFFFFFFF;
    std::vector<std::uint32_t> hook_messages;
    int fast_forward_toggles = 0;
    int auto_feed_toggles = 0;
    int backlog_opens = 0;
    int dumps = 0;
    int restarts = 0;
    int sound_stops = 0;
};

// The disguise: up or not through the shell's frame hook.
class FakeDisguise final : public DisguisePort {
public:
    bool Available() override { return available; }
    // Gives the same preset answer to every message, so a test chooses it before sending.
    std::intptr_t SeeMessage(void*, std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        seen.push_back(message);
        return see_answer;
    }
    void Toggle() override {
        ++toggles;
        // Commands change the state here, and tests may also write up directly. The frame hook
        // sees either change.
        up = !up;
    }
    int AskExit() override {
        ++exit_questions;
        return exit_answer;
    }
    int Filter(int show_command) override {
        // Notes the show command and passes it through unchanged, so the window shows itself as it
        // would without a disguise.
        filtered.push_back(show_command);
        return show_command;
    }

    bool up = false;
    bool available = true;
    std::intptr_t see_answer = 1;
    int exit_answer = 1;
    int toggles = 0;
    int exit_questions = 0;
    std::vector<std::uint32_t> seen;
    std::vector<int> filtered;
};

// Opens nothing and returns at once, so tests run without waiting for a user. All kinds share the
// list opened, which therefore also shows the order between different dialogs.
class FakeDialogs final : public ShellDialogPort {
public:
    std::intptr_t AboutVersion(void*) override {
        opened.push_back(u"128");
        return 1;
    }
    std::intptr_t ScreenModeFailure(void*, std::int32_t mode) override {
        opened.push_back(u"130");
        // Stays at -1 until this dialog has been asked for.
        failed_mode = mode;
        return screen_mode_answer;
    }
    std::intptr_t UploadScreenshot(void*, const std::u16string& path) override {
        opened.push_back(u"142");
        uploaded = path;
        return 1;
    }
    std::intptr_t OpenOptionsSheet(void*, std::uint16_t command) override {
        opened.push_back(u"options");
        option_pages.push_back(command);
        return 1;
    }
    std::intptr_t SupportMail(void*) override {
        opened.push_back(u"mail");
        return 1;
    }
    std::uint32_t TrackPopupMenu(void*, WindowMenu& menu, int, int) override {
        opened.push_back(u"popup");
        // Borrowed, not owned: the pointer is good only as long as the caller's menu exists.
        popup = &menu;
        // The default 0 is what the Windows call of this name returns when no item is chosen.
        return popup_choice;
    }

    std::vector<std::u16string> opened;
    std::vector<std::uint16_t> option_pages;
    std::int32_t failed_mode = -1;
    std::intptr_t screen_mode_answer = IDYES;
    std::u16string uploaded;
    WindowMenu* popup = nullptr;
    std::uint32_t popup_choice = 0;
};

// Notes the sounds played.
class FakeSound final : public WindowSoundPort {
public:
    void Play(const char16_t* name) override { sounds.emplace_back(name); }
    std::vector<std::u16string> sounds;
};

// All four installed, with the sounds noted; the disguise's state feeds the
// shell's "disguise_up" hook.
struct FakeNeighbours {
    FakeSystemMenu system_menu;
    FakeScenario scenario;
    FakeDisguise disguise;
    FakeDialogs dialogs;
    FakeSound sound;
    // An alias into this object's own sound, so tests can write neighbours_.sounds. As a reference
    // member it rules out assignment, and a copy would still refer to the source's list.
    std::vector<std::u16string>& sounds = sound.sounds;

    void Install() {
        InstallPort<SystemMenuPort>(&system_menu);
        InstallPort<ScenarioWindowPort>(&scenario);
        InstallPort<DisguisePort>(&disguise);
        InstallPort<ShellDialogPort>(&dialogs);
        InstallPort<WindowSoundPort>(&sound);
        // Drops a hook left by an earlier object before setting the new one, which captures this
        // and reads disguise.up afresh at each call.
        ShellHooks().frame.disguise_up.Clear();
        ShellHooks().frame.disguise_up.Set([this] { return disguise.up; });
    }
};

}  // namespace window_testing
