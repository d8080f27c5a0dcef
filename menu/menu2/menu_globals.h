#pragma once

// The process-wide values of the menu framework, in one owner: the two
// containers, the serial counter and live count of widgets and skins, the
// tooltip request counter, the long cancel with its own lock, and the
// pointer shape the shell's menu port set last (menu/menu2/menu_ports.h). User-interface thread;
// the containers and the input state under the widgets lock, the long cancel under its own lock
// (taken inside the widgets lock, never the other way round).

#include <cstdint>
#include <memory>

#include <optional>
#include "base/lock.h"

#include "menu/menu2/item_label.h"
#include "menu/menu2/menu_ports.h"
#include "menu/menu2/widgets.h"

namespace menu2 {

struct MenuGlobals {
    CCriticalSection widgetsLock{"menu2::GetWidgetsLock"};
    CWidgets widgets;
    CAdvancables advancables;

    std::uint32_t serialCounter = 0;
    std::uint32_t liveCount = 0;
    std::uint32_t balloonRequestCounter = 0;

    CCriticalSection longCancelLock{"menu2 long-cancel lock"};
    std::weak_ptr<CLongCancel> longCancel;

    // The pointer shape the menus set last, for a shell without a cursor
    // owner that could tell it.
    std::int32_t lastCursorShape = 1;
    // The back-buffer size read when the first grid menu was made (0 x 0
    // before), the grid menus' initial clip rectangles.
    std::int32_t firstMenuBackBufferWidth = 0;
    std::int32_t firstMenuBackBufferHeight = 0;
    // The trailing-character substitutions, built on first use.
    std::optional<TrailingSubstitutions> trailingSubstitutions;
};

MenuGlobals& Globals();

// The counters and the input state back to their first values;
// the containers must be empty (tests).
void ResetMenuGlobalsForTesting();

}  // namespace menu2
