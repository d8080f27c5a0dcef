#include "app/shell_state.h"

#include <algorithm>

#include "app/shell_hooks.h"

ShellState Shell;

namespace {
// The whole part of a pixel size (toward zero), kept within 0..2^31-1.
std::int32_t WholePixels(double x) {
    if (!(x > 0.0))
        return 0;
    return x >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(x);
}
}  // namespace

bool ShellPaused() {
    if (Shell.DialogModeFlag != 0)
        return true;
    const FrameHooks& hooks = ShellHooks().frame;
    return hooks.disguise_up && hooks.disguise_up();
}

void ComputeContentRect(std::int32_t width, std::int32_t height) {
    Shell.ScreenScale = std::min(width / 1280.0, height / 720.0);
    // Whole parts of the scaled size; the halves of the margins round toward
    // zero.
    const std::int32_t content_w = WholePixels(1280.0 * Shell.ScreenScale);
    const std::int32_t content_h = WholePixels(720.0 * Shell.ScreenScale);
    const std::int32_t dx = (width - content_w) / 2;
    const std::int32_t dy = (height - content_h) / 2;
    Shell.ContentRect = RECT{dx, dy, dx + content_w, dy + content_h};
    Shell.ContentAspect = content_h != 0 ? static_cast<double>(content_w) / content_h : 0.0;
}

std::int32_t InterfaceFontHeightFor(std::int32_t width, std::int32_t height) {
    return WholePixels(25.0 * std::min(width / 1280.0, height / 720.0));
}

void ResetShellState() {
    Shell = ShellState{};
}
