#pragma once

// The disguise (the boss key): a black screen, a tray icon with the main
// window gone, or a notepad look-alike with a memo kept between uses. One
// DisguiseHost owns the current disguise and the one being set up; the
// program makes one (shell/disguise_install.h), tests make their own over
// their own DisguiseEnv.
//
// While a disguise exists the sound layer's attenuation cap is -10000, the
// music ceiling 0 and the music paused; its destruction restores them, the
// main window's title and its class icon.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog_types.h"

namespace shell {

class DialogShell;
class DisguiseHost;

// Command, message, resource and text numbers of the disguises.
inline constexpr std::uint16_t kCmdDisguiseToggle = 41027;
inline constexpr std::uint16_t kCmdNotepadExit = 41003;
inline constexpr std::uint16_t kCmdNotepadRestore = 41032;
inline constexpr std::uint16_t kCmdNotepadEdit = 41082;
inline constexpr std::uint16_t kCmdNotepadFormat = 41083;
inline constexpr std::uint16_t kCmdNotepadView = 41076;
inline constexpr std::uint16_t kCmdTrayRestore = 41030;
inline constexpr std::uint16_t kCmdTrayExit = 41031;
inline constexpr std::uint32_t kMsgTrayCallback = 1035;
inline constexpr std::uint32_t kMsgNotepadCaret = 1039;
inline constexpr std::uint32_t kMsgMainCloseNow = 1034;
inline constexpr std::int32_t kQuestionDialog = 138;
inline constexpr std::int32_t kNotepadDialog = 139;
inline constexpr std::int32_t kQuestionIconControl = 1299;
inline constexpr std::int32_t kQuestionTextControl = 1298;
inline constexpr std::int32_t kNotepadEditControl = 1300;
inline constexpr std::int32_t kNotepadIcon = 101;
inline constexpr std::int32_t kGameIcon = 102;
inline constexpr std::int32_t kSilentAttenuation = -10000;

// What the disguises reach of the program.
struct DisguiseEnv {
    DialogShell* dialogs = nullptr;
    std::function<void*()> main_window;
    // The game runs windowed (else in full screen).
    std::function<bool()> windowed;
    // "WindowDisguiseType" or "FullScreenDisguiseType" by `name`.
    std::function<std::int32_t(const char* name)> setting;
    std::function<std::int32_t()> attenuation_cap;
    std::function<void(std::int32_t)> set_attenuation_cap;
    std::function<std::int32_t()> music_ceiling;
    std::function<void(std::int32_t)> set_music_ceiling;
    // The current music volume (0..10000), handed with the set-volume
    // message.
    std::function<std::int32_t()> music_volume;
    // The music window's set-volume (level) and pause (flag) messages.
    std::function<void(std::int32_t level)> music_set_volume;
    std::function<void(std::int32_t flag)> music_pause;
    std::function<std::int32_t(bool enable)> enable_dialog_box;
    std::function<std::u16string()> product_title;
    // The main window's title; the setter replaces it.
    std::function<std::u16string(void* window)> window_title;
    std::function<void(void* window, const std::u16string& title)> set_window_title;
    // The main window class's icon (a resource id); the setter returns the
    // one it replaced.
    std::function<std::int32_t(std::int32_t icon)> swap_main_icon;
    // The system box when the question dialog cannot be made: IDYES or IDNO.
    std::function<int(void* owner, const std::u16string& text, const std::u16string& caption)>
        system_yes_no;
    // The notepad's loop calls it whenever its queue is empty (tests); empty:
    // the loop waits for the next message.
    std::function<void()> idle;
    // The main window's system menu: Move greyed (true) or reset (false).
    std::function<void(bool grey_move)> system_menu_move;
    // Activates the main window.
    std::function<void()> activate_main_window;
    // The memo file ("memo.txt" of write kind 0 in the program), asked when
    // the memo is read or written.
    std::function<std::u16string()> memo_path;
};

// The root of the tree: only a virtual destructor.
class _TDISGUISE {
public:
    virtual ~_TDISGUISE() = default;
};

// The shared behaviour: saves and silences sound and music, swaps the
// title and the class icon, restores them all when destroyed.
class TDISGUISE : public _TDISGUISE {
public:
    // `text` null keeps the title; `icon` 0 is the game's icon (102).
    TDISGUISE(DisguiseHost& host, const char16_t* text, std::int32_t icon);
    ~TDISGUISE() override;
    TDISGUISE(const TDISGUISE&) = delete;
    TDISGUISE& operator=(const TDISGUISE&) = delete;

    virtual bool CanAsk();
    virtual bool End();
    // 1 when the answer is No (stay), else 0.
    virtual int AskReturn(void* owner, const char16_t* caption, std::int32_t icon);
    virtual int AskExit(void* owner, const char16_t* caption, std::int32_t icon);
    virtual int Filter(int show_command);
    virtual void OnWindowResized();
    // Clears the frame to opaque black; true: the frame is presented.
    virtual bool AfterDraw();
    virtual std::intptr_t HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                        std::intptr_t lparam);

    // The question dialog 138: 6 (Yes) or 7 (No).
    int AskYesNo(const char16_t* text, void* owner, const char16_t* caption, std::int32_t icon,
                 bool app_window);

    DisguiseHost& host() const { return host_; }

protected:
    int Ask(std::uint32_t text_id, void* owner, const char16_t* caption, std::int32_t icon);

    DisguiseHost& host_;

private:
    // In the order of the original record.
    std::int32_t saved_cap_ = 0;
    std::int32_t saved_ceiling_ = 0;
    const char16_t* text_ = nullptr;
    struct TextSwap {
        void* window = nullptr;
        std::u16string saved;
    } title_;
    void* main_window_ = nullptr;
    std::int32_t saved_icon_ = 0;
};

class TDISGUISE_BLACK final : public TDISGUISE {
public:
    explicit TDISGUISE_BLACK(DisguiseHost& host) : TDISGUISE(host, u"", 0) {}
};

// The tray disguise: the main window hidden, a notification icon in its
// place (through the TrayPort).
class TDISGUISE_HIDE final : public TDISGUISE {
public:
    explicit TDISGUISE_HIDE(DisguiseHost& host);
    ~TDISGUISE_HIDE() override;

    bool CanAsk() override;
    int Filter(int show_command) override;
    std::intptr_t HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) override;

    // Hides the main window and adds the icon; false when the icon could
    // not be added.
    bool Show();

private:
    bool icon_shown_ = false;
    std::int32_t depth_ = 0;
    bool icon_added_ = false;
    bool hid_main_ = true;
    bool full_screen_ = false;
};

class TDISGUISE_NOTEPAD : public TDISGUISE {
public:
    using TDISGUISE::TDISGUISE;
};

class NotepadDialog;

class TDISGUISE_NOTEPAD_FULLSCREEN : public TDISGUISE_NOTEPAD {
public:
    explicit TDISGUISE_NOTEPAD_FULLSCREEN(DisguiseHost& host)
        : TDISGUISE_NOTEPAD_FULLSCREEN(host, true) {}
    ~TDISGUISE_NOTEPAD_FULLSCREEN() override;

    int AskReturn(void* owner, const char16_t* caption, std::int32_t icon) override;
    int AskExit(void* owner, const char16_t* caption, std::int32_t icon) override;
    std::intptr_t HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) override;

    platform::dialog::handle dialog() const { return dialog_; }
    bool full_screen_look() const { return full_screen_look_; }
    bool ended() const { return ended_; }

protected:
    TDISGUISE_NOTEPAD_FULLSCREEN(DisguiseHost& host, bool full_screen_look);

private:
    friend class NotepadDialog;
    friend class DisguiseHost;
    int AskInNotepad(std::uint32_t text_id, void* owner, const char16_t* caption,
                     std::int32_t icon);

    std::int32_t icon_id_ = kNotepadIcon;
    platform::dialog::handle dialog_ = nullptr;
    bool full_screen_look_ = true;
    bool hid_main_ = false;
    bool ended_ = false;
    platform::dialog::rect saved_rect_{};
    struct IconSwap {
        platform::dialog::handle window = nullptr;
        std::int32_t saved = 0;
    } dialog_icon_;
};

class TDISGUISE_NOTEPAD_WINDOW final : public TDISGUISE_NOTEPAD_FULLSCREEN {
public:
    explicit TDISGUISE_NOTEPAD_WINDOW(DisguiseHost& host)
        : TDISGUISE_NOTEPAD_FULLSCREEN(host, false) {}
};

// The memo's pending copy: text whose save failed (with its mark), or text
// of a memo that could not be read, which must not be overwritten.
struct PendingMemo {
    std::u16string text;
    bool held = false;
    // The memo file exists but could not be read: it is never overwritten.
    bool file_unreadable = false;
};

class DisguiseHost {
public:
    explicit DisguiseHost(DisguiseEnv env);
    ~DisguiseHost();
    DisguiseHost(const DisguiseHost&) = delete;
    DisguiseHost& operator=(const DisguiseHost&) = delete;

    const DisguiseEnv& env() const { return env_; }

    // The disguise up now, and the one being set up (null when none).
    TDISGUISE* current() const { return current_.get(); }
    TDISGUISE* being_set_up() const { return setting_up_; }

    // Command 41027: true when a disguise was started or ended.
    bool ToggleDisguise();
    // A disguise is up, or the type for the display mode is not 0.
    bool Available() const;
    // The type for the display mode: 0..3, any other value as 1.
    std::int32_t TypeForMode() const;
    // Deletes the current disguise (restoring what it changed).
    bool End();
    // The notepad: false when a disguise is already up.
    bool RunNotepadDisguise(
        const std::function<std::unique_ptr<TDISGUISE_NOTEPAD_FULLSCREEN>()>& factory);

    // The main window's share: every message first (0 ends it there).
    std::intptr_t SeeMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam);
    // The exit question of WM_CLOSE: 1 (No) or 0 (Yes); 0 without one.
    int AskExit();
    // The show command through the current disguise, or the one being set
    // up.
    int Filter(int show_command);
    // The frame function's present decision.
    bool AfterDraw();

    // The shared dialog class icon (a resource id; the questions swap it).
    std::int32_t& dialog_class_icon() { return dialog_class_icon_; }
    // The icon the questions use when none is given (the notepad's while
    // it is up).
    std::int32_t& default_question_icon() { return default_question_icon_; }
    PendingMemo& pending_memo() { return pending_; }
    // The colour the last AfterDraw cleared to (0 before any), and how often.
    std::uint32_t last_clear() const { return last_clear_; }
    std::function<void(std::uint32_t argb)>& clear_target() { return clear_target_; }

    // The main window takes no input while a notepad question is up.
    bool main_window_disabled() const { return main_window_disabled_; }
    // Main-window activations the notepad took for itself.
    int activations_taken() const { return activations_taken_; }

private:
    friend class TDISGUISE;
    friend class TDISGUISE_NOTEPAD_FULLSCREEN;
    friend class NotepadDialog;

    DisguiseEnv env_;
    std::unique_ptr<TDISGUISE> current_;
    TDISGUISE* setting_up_ = nullptr;
    // Disguises ended while a message is being seen go when it returns.
    std::vector<std::unique_ptr<TDISGUISE>> retired_;
    int seeing_ = 0;
    std::int32_t dialog_class_icon_ = kGameIcon;
    std::int32_t default_question_icon_ = kGameIcon;
    PendingMemo pending_;
    std::uint32_t last_clear_ = 0;
    std::function<void(std::uint32_t argb)> clear_target_;
    bool memo_loaded_ = false;
    bool memo_protected_ = false;
    bool main_window_disabled_ = false;
    int activations_taken_ = 0;
};

}  // namespace shell
