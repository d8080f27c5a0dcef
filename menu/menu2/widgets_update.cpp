// The per-frame update of the widget container: input, the pointer warp
// after creation, the tooltip balloon and the advancables.

#include <cmath>

#include "app/settings.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/input/input_devices.h"
#include "menu/menu2/menu_globals.h"
#include "menu/menu2/widgets.h"

namespace menu2 {

// The lock is held for the whole frame step. An empty container only resets its input, and without
// g_DIApplication input is skipped, but the balloon and the advancables move on in each case. The
// warp comes before TranslateInput, so a pointer moved for new widgets is in place when input is
// handled.
void CWidgets::Update(double dt) {
    CCriticalSectionScope lock(GetWidgetsLock());
    if (entries.empty()) {
        ResetInput();
    } else if (g_DIApplication) {
        WarpAfterCreation();
        TranslateInput();
    }
    UpdateBalloon(dt);
    CAdvancables& advancables = CAdvancables::GetInstance();
    if (!advancables.entries.empty())
        advancables.AdvanceAll(dt);
}

// The countdown falls only in frames where the walk met a drawn widget, so new widgets that have
// not been drawn yet do not use up their tries. With a countdown of 3, three such frames without a
// warp end the attempt.
void CWidgets::WarpAfterCreation() {
    if (warpCountdown <= 0 || entries.empty())
        return;
    SortIfDirty();
    const std::uint32_t front_group = entries.front().item ? entries.front().item->group : 0;
    bool warped = false;
    bool any_drawn = false;
    Walk(true, [&](CWidget* w) {
        if (!DrawnLastFrame(w))
            return false;
        any_drawn = true;
        if (w->warpRequest == 0 || !w->IsEnabled() || w->group != front_group)
            return false;
        warped = w->WarpPointer(w->warpRequest == 2, w->warpForce);
        return warped;
    });
    if (warped)
        warpCountdown = 0;
    else if (any_drawn)
        --warpCountdown;
    // Once the attempt is over, by a warp or by the countdown, the leftover requests are cleared
    // so that a later countdown does not act on them.
    if (warpCountdown <= 0) {
        for (Entry& e : entries) {
            if (e.item)
                e.item->warpRequest = 0;
        }
    }
}

// --- Tooltip balloon ----------------------------------------------------------------

void CWidgets::DropBalloon() {
    balloonRequest.reset();
    balloon.reset();
}

std::uint32_t CWidgets::RequestBalloon(const std::u16string& text, float bx, float by,
                                       const SBalloonStyle& style) {
    CCriticalSectionScope lock(GetWidgetsLock());
    DropBalloon();
    if (Settings.BalloonEnable == 0 || text.empty())
        return 0;
    auto request = std::make_unique<SBalloonRequest>();
    MenuGlobals& g = Globals();
    g.balloonRequestCounter = NextSerial(g.balloonRequestCounter);
    request->id = g.balloonRequestCounter;
    // Text and style are captured by value because the factory runs in a later call of
    // UpdateBalloon, when the caller's string may be gone.
    request->factory = [text, style](long sx, long sy) -> BalloonPtr {
        return MenuShell().MakeBalloon(text, static_cast<std::int32_t>(sx),
                                       static_cast<std::int32_t>(sy), style);
    };
    request->x = bx;
    request->y = by;
    const std::int32_t ms = Settings.BalloonTime;
    // The setting is divided by 1000 to count in the unit of dt: 500 gives 0.5, and a negative
    // setting gives no delay.
    request->delay = ms < 0 ? 0.0 : ms / 1000.0;
    balloonRequest = std::move(request);
    SortIfDirty();
    balloonChangeSnapshot = changeCounter;
    return balloonRequest->id;
}

void CWidgets::UpdateBalloon(double dt) {
    if (balloonRequest) {
        balloonRequest->delay -= dt;
        if (balloonRequest->delay <= 0.0) {
            if (Settings.BalloonEnable != 0) {
                // Saturating: a position far off the screen stays far off.
                const long sx = tavrin::SaturatingTruncate(balloonRequest->x + 0.5);
                const long sy = tavrin::SaturatingTruncate(balloonRequest->y + 0.5);
                balloon = balloonRequest->factory ? balloonRequest->factory(sx, sy) : nullptr;
                if (balloon)
                    balloon->flags |= kBalloonHidden;
                balloonId = balloon ? balloonRequest->id : 0;
            } else {
                balloon.reset();
                balloonId = 0;
            }
            balloonRequest.reset();
            SortIfDirty();
            // The snapshot is renewed after the balloon is made and the entries are sorted, so the
            // test below reacts only to changes from here on.
            balloonChangeSnapshot = changeCounter;
        }
    }
    if ((balloon || balloonRequest) &&
        (changeCounter != balloonChangeSnapshot || Settings.BalloonEnable == 0)) {
        DropBalloon();
        balloonId = 0;
    }
}

}  // namespace menu2
