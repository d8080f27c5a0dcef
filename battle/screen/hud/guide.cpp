/*
 * Keeps the fade state of the guide overlays. Showing or hiding sets each overlay's direction,
 * speed and alpha; guide_fade, called with the current time, then moves the alpha and reports when
 * a hidden overlay is finished. The two share last_time, where NaN makes the next step start a
 * fresh clock.
 */
#include "battle/screen/hud/guide.h"

#include <cmath>
#include <limits>

namespace tavrin::Interface {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kFastForward = 5.0;

}  // namespace

bool is_fade(double fade) {
    return fade > kFrame;
}

guide_drawer_t::guide_drawer_t(float ratio, double fade) : ratio(ratio), fade_time(fade) {
    if (is_fade(fade)) {
        fading = true;
        speed = 1.0 / fade;
        alpha = 0.0;
    } else {
        speed = std::numeric_limits<double>::max();
        alpha = 1.0;
    }
}

void guide_list_t::set_operation_guide(bool show, float ratio, double fade) {
    std::erase_if(overlays, [](const std::shared_ptr<guide_drawer_t>& entry) { return !entry; });
    for (const std::shared_ptr<guide_drawer_t>& overlay : overlays) {
        // An overlay already on its way out keeps its own fade; a second hide neither restarts nor
        // shortens it.
        if (!overlay->shown)
            continue;
        overlay->shown = false;
        overlay->fading = is_fade(fade);
        if (overlay->fading) {
            // The alpha is left as it is: an overlay caught at 0.4 while fading in goes out from
            // 0.4, taking 40% of `fade`.
            overlay->speed = 1.0 / fade;
        } else {
            overlay->speed = std::numeric_limits<double>::max();
            overlay->alpha = 0.0;
        }
        overlay->last_time = std::numeric_limits<double>::quiet_NaN();
    }
    if (show)
        overlays.push_back(std::make_shared<guide_drawer_t>(ratio, fade));
}

void guide_list_t::hide_operation_guide() {
    set_operation_guide(false, std::numeric_limits<float>::quiet_NaN(), 0.0);
}

bool guide_fade(guide_drawer_t& drawer, double now, bool fast_forward) {
    if (std::isnan(drawer.last_time))
        drawer.last_time = std::nextafter(now, -std::numeric_limits<double>::infinity());
    const double m = fast_forward ? kFastForward : 1.0;
    if (drawer.fading) {
        const double d = m * (now - drawer.last_time);
        // A clock that stands still or runs backwards leaves the alpha alone.
        if (d > 0.0) {
            if (drawer.shown) {
                drawer.alpha += d * drawer.speed;
                if (drawer.alpha >= 1.0) {
                    drawer.alpha = 1.0;
                    drawer.fading = false;
                }
            } else {
                drawer.alpha -= d * drawer.speed;
                if (drawer.alpha <= 0.0) {
                    drawer.alpha = 0.0;
                    drawer.fading = false;
                }
            }
        }
    }
    drawer.last_time = now;
    return !drawer.shown && !drawer.fading;
}

}  // namespace tavrin::Interface
