#pragma once

// The in-game system windows: the "SystemMenu" process that lives exactly
// while one is open (it suspends the older menus, balloons and sprites,
// blocks the older menu2 widgets, draws a still of the game and hands every
// window message to the windows, newest first), the window base, the
// process-wide window stack (newest first), the window group whose birth
// and death are told to the listeners, and the queries over the stack.
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "platform/win32_types.h"

#include "app/process.h"
#include "base/ref.h"
#include "menu/menu2/grid_menu.h"

class CMenu;
class CBalloon;
class ISprite;
class D3DPlane;

namespace menu2 {

// Private messages of the system windows.
inline constexpr std::uint32_t WM_SYSTEMMENU_UPDATE = 0x450;  // lParam: const double* seconds
inline constexpr std::uint32_t WM_MESSAGEBOX_DONE = 0x456;
inline constexpr std::uint32_t kMsgSettingsChangedResend = 0x416;

// Takes every pending keyboard (0x100-0x109) or mouse button and wheel
// (0x201-0x20E) message off the queue. The queue keeps a quit message apart
// from these ranges, so it is never lost; the result (a quit message had to
// be posted again) is therefore always false.
bool FlushKeyMessages();
bool FlushMouseMessages();

// Copies the whole back buffer onto the whole top level of the plane's
// texture (a render target) with linear filtering.
HRESULT CaptureBackBuffer(D3DPlane& plane);
// A plane showing a half-size still of the back buffer, scaled to cover the
// screen; empty (nothing logged) when the texture or the copy fails.
Ref<D3DPlane> CreateSystemMenuBackground();
// The offset of the blur draws: (float)(scale x 1.25) x 1.5.
float SystemMenuBlurOffset(std::int32_t screen_width, std::int32_t screen_height);

class toplevel_t;

// One registered handler; emptying it is all that disconnecting does.
struct handler_connection_t {
    handler_connection_t(std::weak_ptr<toplevel_t> process, std::int32_t key)
        : process(std::move(process)), key(key) {}
    ~handler_connection_t();
    handler_connection_t(const handler_connection_t&) = delete;
    handler_connection_t& operator=(const handler_connection_t&) = delete;

    std::weak_ptr<toplevel_t> process;
    std::int32_t key = 0;  // 0: nothing was registered
};

class toplevel_t : public CProcess, public std::enable_shared_from_this<toplevel_t> {
public:
    using handler_key = std::int32_t;
    using Handler = std::function<bool(void*, std::uint32_t, std::uintptr_t, std::intptr_t)>;

    // Pushes the process, then suspends what was there before it.
    toplevel_t();
    // Puts back what it suspended and re-posts a settings change it saw.
    ~toplevel_t() override;

    // Registers `handler` under the next key (-1, -2, ...); an empty function
    // registers nothing and gives key 0. Throws std::bad_weak_ptr when the
    // process is not owned by a shared pointer.
    std::unique_ptr<handler_connection_t> AddHandler(Handler handler);
    // Calls every non-empty handler, newest first; false as soon as one is.
    bool DispatchMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam);

    int Update(double seconds) override;
    int Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

    // What the process saved of an old menu it suspended.
    struct old_menu_record {
        bool suspended = false;
        std::int32_t bit2 = 0;  // -1 was set, 1 was clear
        std::int32_t bit8000 = 0;
        struct colours {
            std::uint32_t saved = 0;
            std::uint32_t dimmed = 0;
        };
        std::map<const void*, colours> item_colours;
    };
    struct sprite_record {
        bool drawn = false;
        bool running = false;
    };

    // Read by tests and by the windows.
    const std::map<handler_key, Handler>& Handlers() const { return handlers_; }
    bool ResendPending() const { return resend_; }
    const std::shared_ptr<CMenu2>& Blocker() const { return blocker_; }
    std::size_t BalloonRecords() const { return balloons_.size(); }
    std::size_t SpriteRecords() const { return sprites_.size(); }
    D3DPlane* Background() const { return background_.get(); }

private:
    friend struct handler_connection_t;
    void Suspend();
    void Restore();
    void DropDeadRecords();

    handler_key next_key_ = 0;
    std::map<handler_key, Handler> handlers_;
    std::uint64_t focus_serial_ = 0;
    CMenu* old_focus_ = nullptr;
    std::map<CMenu*, old_menu_record> menus_;
    std::map<CMenu*, std::uint64_t> menu_serials_;
    std::shared_ptr<CMenu2> blocker_;
    std::map<CBalloon*, bool> balloons_;
    std::map<ISprite*, sprite_record> sprites_;
    bool resend_ = false;
    Ref<D3DPlane> background_;
};

// The live process, made (and pushed) when none is alive.
std::shared_ptr<toplevel_t> GetSystemMenuProcess();

// What a window is, for the queries; the windows that come later set theirs.
enum class SystemWindowKind : std::uint32_t {
    kOther = 0,
    kSystemMenu = 1,
    kSaveLoad = 2,
    kMessageBox = 3,
    kEndMessageBox = 4,
};

class toplevel_menu_t : public std::enable_shared_from_this<toplevel_menu_t> {
public:
    // The window group.
    struct caller_t {
        caller_t() = default;
        ~caller_t();
        caller_t(const caller_t&) = delete;
        caller_t& operator=(const caller_t&) = delete;
        bool leaving = false;
    };

    explicit toplevel_menu_t(bool modal);
    virtual ~toplevel_menu_t();
    toplevel_menu_t(const toplevel_menu_t&) = delete;
    toplevel_menu_t& operator=(const toplevel_menu_t&) = delete;

    // Stores `leaving` and takes the newest stack entry of this window off
    // the stack, which may destroy the window.
    virtual void close(bool leaving);
    virtual void on_decide(CMenu2& menu, bool decided, const GridT<int, int>* cell,
                           bool byPointer) = 0;

    virtual SystemWindowKind kind() const { return SystemWindowKind::kOther; }
    // Of a save and load window: 1 save, 0 load; -1 for other windows.
    virtual std::int32_t save_load_mode() const { return -1; }

    // max(10, trunc(display scale x 1.25 x 20 + 0.5)).
    static std::uint32_t FontHeightFor(std::int32_t screen_width, std::int32_t screen_height);

    bool modal = false;
    std::uint32_t font_height = 0;
    bool leaving = false;

    CMenu2& menu() const { return *menu_; }
    const std::shared_ptr<CMenu2>& menu_ptr() const { return menu_; }
    const std::shared_ptr<toplevel_t>& process() const { return process_; }

private:
    std::shared_ptr<caller_t> group_;
    std::shared_ptr<toplevel_t> process_;
    std::shared_ptr<CMenu2> menu_;
};

class toplevel_menu_ex : public toplevel_menu_t {
public:
    explicit toplevel_menu_ex(bool modal);
    ~toplevel_menu_ex() override;
    // True lets the message go on to older windows; false consumes it.
    virtual bool handle_message(void* window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) = 0;

private:
    std::unique_ptr<handler_connection_t> connection_;
};

using system_window_stack_t = std::deque<std::shared_ptr<toplevel_menu_t>>;
// Newest first.
system_window_stack_t& system_window_stack();
void PushSystemWindow(const std::shared_ptr<toplevel_menu_t>& window);

// Plays an interface sound ("se001", "se002", "se003") once at the mastered
// effect level.
void PlaySystemSound(const char16_t* name);
// Replaces the sound player (tests record the names); empty: the sound device.
void SetSystemSoundPlayer(std::function<void(const char16_t*)> player);

std::shared_ptr<toplevel_menu_t::caller_t> AcquireSystemWindowGroup();
std::shared_ptr<toplevel_menu_t::caller_t> GetSystemWindowGroup();
void MarkSystemWindowsLeaving();

using SystemMenuListener = void (*)(bool opened, bool leaving, void* user, std::uint32_t extra);
bool AddSystemMenuListener(SystemMenuListener callback, void* user);
bool RemoveSystemMenuListener(SystemMenuListener callback, void* user);
void NotifySystemMenuListeners(bool opened, bool leaving);

bool IsSystemMenuOpen();
bool AnySystemWindowFlagged();
std::shared_ptr<toplevel_menu_t> FindFlaggedSystemWindow();
std::shared_ptr<toplevel_menu_t> FindPlainSaveWindow();
std::shared_ptr<toplevel_menu_t> FindPlainLoadWindow();
bool IsSaveLoadMenuOpen();
bool IsPlainSaveLoadMenuOpen();
bool IsQuitBoxOpen();
// The newest message box (of either kind), or empty.
std::shared_ptr<toplevel_menu_t> FirstMessageBox();

}  // namespace menu2

namespace menu2 {
// Empties the stack and the listener list and forgets the group (tests).
void ResetSystemWindowsForTesting();
}  // namespace menu2
