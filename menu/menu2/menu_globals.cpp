#include "menu/menu2/menu_globals.h"

#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/lang/language_settings.h"
#include "menu/menu2/balloon_maker.h"
#include "platform/window.h"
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
    g.longCancel.reset();
    g.ports = DefaultMenuPorts();
    g.lastCursorShape = 1;
    g.balloonMakerAbsenceLogged = false;
    g.firstMenuBackBufferWidth = 0;
    g.firstMenuBackBufferHeight = 0;
    g.trailingSubstitutions.reset();
    // The frames' default metrics come from the program folder of the test
    // that asked first.
    ForgetMainFrameForTesting();
}

MenuPorts DefaultMenuPorts() {
    MenuPorts ports;
    ports.pointer = [](std::int32_t* x, std::int32_t* y) {
        void* window = Shell.MainWindow;
        if (!window || platform::window::foreground_window() != window)
            return false;
        platform::window::point p;
        if (!platform::window::pointer_position(window, &p))
            return false;
        *x = p.x;
        *y = p.y;
        return true;
    };
    ports.set_cursor_shape = [](std::int32_t shape) {
        Globals().lastCursorShape = shape;
        if (const auto& select = ShellHooks().frame.select_cursor)
            select(shape);
    };
    ports.cursor_shape = [] { return Globals().lastCursorShape; };
    ports.make_balloon = MakeTooltipBalloon;
    ports.trailing_substitution = [] {
        const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
        return info && info->halfwidth != 0;
    };
    return ports;
}

}  // namespace menu2
