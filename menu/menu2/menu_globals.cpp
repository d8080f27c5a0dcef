/*
 * Keeps the menu framework's shared values in one object made on first use, and answers the menus'
 * questions to the shell: pointer, cursor shape, tooltips and language. The port objects hold no
 * state of their own; what they must remember, the last cursor shape, lives in the shared object.
 * The reset writes the starting values back one by one, so a new field there needs its own line.
 */
#include "menu/menu2/menu_globals.h"

#include "app/cursor.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "menu/menu2/balloon_maker.h"
#include "platform/input_events.h"
#include "script/menus/main_frame.h"

namespace menu2 {

MenuGlobals& Globals() {
    static MenuGlobals globals;
    return globals;
}

void ResetMenuGlobalsForTesting() {
    MenuGlobals& g = Globals();
    CWidgets& w = g.widgets;
    w.DropBalloon();
    w.balloonId = 0;
    w.balloonChangeSnapshot = 0;
    w.topGroup = 1;
    w.focus = nullptr;
    w.events.clear();
    w.resetPending = false;
    w.wheelAccumulator = 0;
    // Clears the unused slot 0 along with the real inputs.
    for (int i = 0; i < kInputSlots; ++i) {
        w.keyState[i] = 0;
        w.repeatDeadline[i] = 0.0;
    }
    w.lastPointerX = 0;
    w.lastPointerY = 0;
    w.hoverChanger.reset();
    w.pointerOverWidget = false;
    w.forcePointerEvent = false;
    w.warpCountdown = 0;
    w.stencilState = 0;
    w.stencilMax = 0;
    w.frameSerial = 1;
    w.prevFrameSerial = 0;
    w.dirty = false;
    g.serialCounter = 0;
    g.liveCount = 0;
    g.balloonRequestCounter = 0;
    // Only the weak reference is cleared; an object still owned elsewhere lives on.
    g.longCancel.reset();
    g.lastCursorShape = 1;
    g.firstMenuBackBufferWidth = 0;
    g.firstMenuBackBufferHeight = 0;
    g.trailingSubstitutions.reset();
    // The frames' default metrics come from the program folder of the test
    // that asked first.
    ForgetMainFrameForTesting();
}

bool ShellMenuPort::Pointer(std::int32_t* x, std::int32_t* y) {
    void* window = Shell.MainWindow;
    // The active window as the focus events tell it (the window system
    // knows no focus without a display).
    if (!window || !platform::input::is_active_window(window))
        return false;
    POINT p{};
    // The outputs are written only after this succeeds, so on false the caller's values are
    // unchanged.
    if (!GetPointerPosition(&p))
        return false;
    *x = p.x;
    *y = p.y;
    return true;
}

void ShellMenuPort::SetCursorShape(std::int32_t shape) {
    // Recorded before the hook is looked up, so CursorShape still answers when no hook is set.
    Globals().lastCursorShape = shape;
    if (const auto& select = ShellHooks().frame.select_cursor)
        select(shape);
}

std::int32_t ShellMenuPort::CursorShape() {
    return Globals().lastCursorShape;
}

BalloonPtr ShellMenuPort::MakeBalloon(const std::u16string& text, std::int32_t x, std::int32_t y,
                                      const SBalloonStyle& style) {
    return MakeTooltipBalloon(text, x, y, style);
}

bool ShellMenuPort::TrailingSubstitution() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    return info && info->halfwidth != 0;
}

MenuShellPort& MenuShellPort::Plain() {
    // A separate object from the one installed below, yet both act alike because they share
    // Globals().
    static ShellMenuPort port;
    return port;
}

void InstallMenuShellPort() {
    static ShellMenuPort port;
    InstallPort<MenuShellPort>(&port);
}

}  // namespace menu2
