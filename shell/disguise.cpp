/*
 * Puts a disguise over the program and takes it away again, muting sound and music in between.
 * DisguiseHost picks the type from the settings, owns the running disguise and routes messages,
 * show commands, exit questions and the present decision to it. A TDISGUISE saves the program's
 * state in its constructor and restores it in its destructor, so its lifetime is the disguise's
 * duration. Two disguises must not overlap in that saving and restoring. One that ends inside its
 * own message is parked in retired_ until the outermost call returns.
 */
#include "shell/disguise.h"

#include <utility>

#include "app/window_menu.h"
#include "base/text/menu_texts.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "shell/dialog_utilities.h"
#include "shell/tray_port.h"

namespace shell {

namespace {

constexpr std::size_t kTitleLimit = 4096;
// A Windows notification icon's tip has room for 128 characters, the closing zero included.
constexpr std::size_t kTipLimit = 127;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

}  // namespace

// --- TDISGUISE ------------------------------------------------------------

TDISGUISE::TDISGUISE(DisguiseHost& host, const char16_t* text, std::int32_t icon) : host_(host) {
    const DisguiseEnv& env = host_.env_;
    // Lets DisguiseHost::Filter reach this object before current_ owns it, which matters for
    // window changes made during the set-up.
    host_.setting_up_ = this;
    saved_cap_ = env.attenuation_cap();
    saved_ceiling_ = env.music_ceiling();
    text_ = text;
    main_window_ = env.main_window();
    // A null text leaves title_.window null, and the destructor takes that as the sign to leave
    // the title alone. An empty text, as the black disguise passes, does blank the title.
    if (text_) {
        title_.window = main_window_;
        title_.saved = env.window_title(main_window_);
        if (title_.saved.size() > kTitleLimit)
            title_.saved.resize(kTitleLimit);
        env.set_window_title(main_window_, text_);
    }
    saved_icon_ = env.swap_main_icon(icon != 0 ? icon : kGameIcon);
    env.set_attenuation_cap(kSilentAttenuation);
    env.set_music_ceiling(0);
    // The level itself is not changed. It is sent again after the ceiling has been set, here and
    // in the destructor, so that the message arrives under the new ceiling.
    env.music_set_volume(env.music_volume());
    env.music_pause(1);
}

TDISGUISE::~TDISGUISE() {
    const DisguiseEnv& env = host_.env_;
    env.set_music_ceiling(saved_ceiling_);
    env.music_set_volume(env.music_volume());
    env.set_attenuation_cap(saved_cap_);
    env.music_pause(0);
    env.swap_main_icon(saved_icon_);
    if (title_.window)
        env.set_window_title(title_.window, title_.saved);
    // Cleared only if it still points here, so the end of one disguise can't wipe out the entry of
    // another.
    if (host_.setting_up_ == this)
        host_.setting_up_ = nullptr;
}

bool TDISGUISE::CanAsk() {
    return true;
}

bool TDISGUISE::End() {
    return host_.End();
}

// The result reads as "stay": 1 for No, 0 for Yes. When no question may be shown it is 0 too, so
// the return or exit goes ahead as if confirmed.
int TDISGUISE::Ask(std::uint32_t text_id, void* owner, const char16_t* caption, std::int32_t icon) {
    if (!CanAsk())
        return 0;
    return AskYesNo(ApplicationText(text_id), owner, caption, icon, false) == IDNO ? 1 : 0;
}

int TDISGUISE::AskReturn(void* owner, const char16_t* caption, std::int32_t icon) {
    return Ask(136, owner, caption, icon);
}

int TDISGUISE::AskExit(void* owner, const char16_t* caption, std::int32_t icon) {
    return Ask(137, owner, caption, icon);
}

int TDISGUISE::Filter(int show_command) {
    return show_command;
}

void TDISGUISE::OnWindowResized() {}

bool TDISGUISE::AfterDraw() {
    host_.last_clear_ = kOpaqueBlack;
    if (host_.clear_target_)
        host_.clear_target_(kOpaqueBlack);
    return true;
}

// 1 lets the main window go on with the message, 0 would end it there.
std::intptr_t TDISGUISE::HandleMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 1;
}

// --- TDISGUISE_HIDE -------------------------------------------------------

TDISGUISE_HIDE::TDISGUISE_HIDE(DisguiseHost& host) : TDISGUISE(host, nullptr, 0) {
    full_screen_ = !host.env().windowed();
}

// Runs before the base destructor, so the window is back before the sound, the icon and any title
// are restored.
TDISGUISE_HIDE::~TDISGUISE_HIDE() {
    void* window = host_.env().main_window();
    // hid_main_ is true from the start, so a disguise whose Show failed brings the window back as
    // well. After a confirmed exit from the tray it is false and the window stays hidden while the
    // program closes.
    if (hid_main_) {
        platform::window::show_window(
            window, platform::window::is_minimized(window) ? SW_RESTORE : SW_SHOW);
    }
    if (icon_added_)
        Tray().RemoveIcon(window, 1);
}

bool TDISGUISE_HIDE::Show() {
    void* window = host_.env().main_window();
    platform::window::show_window(window, SW_HIDE);
    std::u16string tip = host_.env().product_title();
    if (tip.size() > kTipLimit)
        tip.resize(kTipLimit);
    icon_added_ = Tray().AddIcon(window, 1, kMsgTrayCallback, kGameIcon, tip);
    icon_shown_ = icon_added_;
    return icon_added_;
}

// In full screen with the window hidden no question is put, and Ask then answers 0, which means go
// ahead.
bool TDISGUISE_HIDE::CanAsk() {
    return !(hid_main_ && full_screen_);
}

// Whatever show command is asked for becomes SW_HIDE, which keeps the main window out of sight
// while the disguise is up.
int TDISGUISE_HIDE::Filter(int) {
    return SW_HIDE;
}

std::intptr_t TDISGUISE_HIDE::HandleMessage(void* window, std::uint32_t message, std::uintptr_t,
                                            std::intptr_t lparam) {
    // The menu and the exit question can let further messages in while they are open. Those pass
    // through untouched, so a second click on the icon can't open a second menu.
    if (depth_ > 0)
        return 1;
    if (message != kMsgTrayCallback || (lparam != WM_LBUTTONUP && lparam != WM_RBUTTONUP)) {
        return 1;
    }
    ++depth_;
    // A left click keeps this default and restores at once; only a right click lets the menu
    // choose.
    std::uint32_t command = kCmdTrayRestore;
    if (lparam == WM_RBUTTONUP) {
        WindowMenu menu;
        menu.AppendItem(kCmdTrayRestore, u"Restore");
        menu.AppendItem(kCmdTrayExit, u"Exit");
        ApplyMenuTexts(&menu, "153");
        // Windows closes a tray menu on a click elsewhere only if its owner is the foreground
        // window.
        if (!full_screen_)
            platform::window::set_foreground_window(window);
        command = Tray().TrackMenu(window, menu);
    }
    std::intptr_t result = 0;
    if (command == kCmdTrayRestore) {
        --depth_;
        // The toggle ends this disguise; nothing of it is touched after.
        platform::window::send_message(window, WM_COMMAND, kCmdDisguiseToggle, 0);
        return 0;
    }
    if (command == kCmdTrayExit) {
        // A hidden window gets its question here, and after a Yes the message that closes at once.
        // A visible one gets the ordinary WM_CLOSE.
        if (!platform::window::is_visible(window)) {
            if (AskExit(nullptr, nullptr, 0) == 1) {
                --depth_;
                return 0;
            }
            hid_main_ = false;
            platform::window::post_message(window, kMsgMainCloseNow, 0, 0);
        } else {
            platform::window::post_message(window, WM_CLOSE, 0, 0);
        }
        if (icon_added_) {
            Tray().RemoveIcon(window, 1);
            // Tells the destructor that the icon is already gone, so it isn't removed twice.
            icon_added_ = false;
        }
    } else {
        result = 1;
    }
    --depth_;
    return result;
}

// --- DisguiseHost ---------------------------------------------------------

DisguiseHost::DisguiseHost(DisguiseEnv env) : env_(std::move(env)) {}

DisguiseHost::~DisguiseHost() {
    // Disguises reach back into the host's environment and setting_up_ as they are destroyed, so
    // they are let go here, while all the members still exist.
    current_.reset();
    retired_.clear();
}

std::int32_t DisguiseHost::TypeForMode() const {
    const std::int32_t type =
        env_.setting(env_.windowed() ? "WindowDisguiseType" : "FullScreenDisguiseType");
    // A setting outside 0..3, such as -1 or 4, counts as 1, the black screen.
    return type >= 0 && type <= 3 ? type : 1;
}

bool DisguiseHost::Available() const {
    // A running disguise counts even when the type is 0, so it can still be ended after the
    // setting was switched off.
    return current_ != nullptr || TypeForMode() != 0;
}

bool DisguiseHost::End() {
    // Moving it out makes current_ null before the destructor runs, so show commands issued from
    // there no longer pass through the ending disguise's Filter.
    std::unique_ptr<TDISGUISE> ended = std::move(current_);
    // Ended from inside its own message: it goes when the message returns.
    if (ended && seeing_ > 0)
        retired_.push_back(std::move(ended));
    return true;
}

bool DisguiseHost::ToggleDisguise() {
    if (current_) {
        // current_ is tested again after the question, because the disguise may have ended while
        // the question was open.
        if (current_->AskReturn(nullptr, nullptr, 0) == 0)
            return current_ ? current_->End() : true;
        return false;
    }
    const bool windowed = env_.windowed();
    const std::int32_t type = TypeForMode();
    if (type == 0)
        return false;
    if (type == 2) {
        const bool ran =
            RunNotepadDisguise([this, windowed]() -> std::unique_ptr<TDISGUISE_NOTEPAD_FULLSCREEN> {
                if (windowed)
                    return std::make_unique<TDISGUISE_NOTEPAD_WINDOW>(*this);
                return std::make_unique<TDISGUISE_NOTEPAD_FULLSCREEN>(*this);
            });
        // If the notepad did not run, control falls past the tray branch to the black screen.
        if (ran)
            return true;
    }
    if (type == 3) {
        auto hide = std::make_unique<TDISGUISE_HIDE>(*this);
        if (hide->Show()) {
            current_ = std::move(hide);
            setting_up_ = nullptr;
            return true;
        }
        // The failed disguise must restore everything before the black one is constructed.
        // Otherwise the black one would save the muted values, -10000 and 0, and put those back at
        // its end.
        hide.reset();
    }
    current_ = std::make_unique<TDISGUISE_BLACK>(*this);
    setting_up_ = nullptr;
    return true;
}

std::intptr_t DisguiseHost::SeeMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                       std::intptr_t lparam) {
    if (!current_)
        return 1;
    // Calls can nest, for instance when a handler sends another message: the count goes to 2, and
    // only the return to 0 frees the retired disguises.
    ++seeing_;
    const std::intptr_t result = current_->HandleMessage(window, message, wparam, lparam);
    if (--seeing_ == 0)
        retired_.clear();
    return result;
}

int DisguiseHost::AskExit() {
    if (!current_)
        return 0;
    // The question counts as a call in progress too, so a disguise ended while it is open outlives
    // its own AskExit.
    ++seeing_;
    const int answer = current_->AskExit(nullptr, nullptr, 0);
    if (--seeing_ == 0)
        retired_.clear();
    return answer;
}

int DisguiseHost::Filter(int show_command) {
    // current_ comes first, so there is no gap in ToggleDisguise between handing over the new
    // disguise and clearing setting_up_.
    if (current_)
        return current_->Filter(show_command);
    if (setting_up_)
        return setting_up_->Filter(show_command);
    return show_command;
}

bool DisguiseHost::AfterDraw() {
    return current_ ? current_->AfterDraw() : true;
}

}  // namespace shell
