// The pointer's glide to a target, and the pointer as the cursor code sees it.

#include <cmath>

#include "app/cursor.h"
#include "app/settings.h"

namespace {

constexpr double kGlideStep = 1.0 / 60.0;

// Rounded to the nearest whole pixel, halves away from zero.
std::int32_t Nearest(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

void Cancel(CursorGlide& glide, bool clear_accumulator) {
    if (clear_accumulator)
        glide.accumulator = 0.0;
    glide.mismatches = 0;
    glide.x = -1.0;
    glide.y = -1.0;
    glide.target_x = -1;
    glide.target_y = -1;
}

// One step of 1/60 s; false when the glide ended.
bool GlideStep(CursorGlide& glide, std::int32_t speed, PointerPort& pointer) {
    POINT at{};
    if (!pointer.Position(&at))
        return true;  // not over the window now: the next step tries again
    if (at.x == glide.target_x && at.y == glide.target_y) {
        Cancel(glide, true);
        return false;
    }
    if (glide.x >= 0.0 && (at.x != Nearest(glide.x) || at.y != Nearest(glide.y))) {
        // The user moved the mouse.
        if (++glide.mismatches >= 2) {
            Cancel(glide, true);
            return false;
        }
    }
    if (glide.x < 0.0) {
        glide.x = at.x;
        glide.y = at.y;
    }
    // A speed below 1 would divide by zero or move away: the step lands.
    const double divisor = speed >= 1 ? static_cast<double>(speed) : 1.0;
    const double dx = (glide.target_x - glide.x) / divisor;
    const double dy = (glide.target_y - glide.y) / divisor;
    glide.x = std::fabs(dx) <= 1.0 ? glide.target_x : glide.x + dx;
    glide.y = std::fabs(dy) <= 1.0 ? glide.target_y : glide.y + dy;
    pointer.MoveTo(POINT{Nearest(glide.x), Nearest(glide.y)});
    return true;
}

}  // namespace

void StartCursorGlide(POINT target) {
    CursorGlide& glide = Cursor().glide;
    glide = CursorGlide{};
    glide.target_x = target.x;
    glide.target_y = target.y;
}

void CancelCursorGlide() {
    Cancel(Cursor().glide, true);
}

void CursorAutoMove(CursorGlide& glide, double step, bool enabled, std::int32_t speed,
                    PointerPort& pointer) {
    if (glide.target_x < 0)
        return;
    if (!enabled) {
        Cancel(glide, false);
        return;
    }
    glide.accumulator += step;
    while (glide.accumulator >= kGlideStep) {
        glide.accumulator -= kGlideStep;
        if (!GlideStep(glide, speed, pointer))
            break;
    }
}

void CursorAutoMove(double step) {
    CursorState& c = Cursor();
    CursorAutoMove(c.glide, step, Settings.CursorAutoMove != 0, Settings.CursorSpeed,
                   c.pointer ? *c.pointer : ShellPointer());
}
