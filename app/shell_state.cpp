#include "app/shell_state.h"

#include <algorithm>

#include "app/shell_hooks.h"

void* MainWindow = nullptr;
bool D3D9On12Available = false;
std::int32_t ScreenWidth = 1280;
std::int32_t ScreenHeight = 720;
double ScreenScale = 1.0;
RECT ContentRect{0, 0, 1280, 720};
double ContentAspect = 1280.0 / 720.0;
std::int32_t InterfaceFontHeight = 25;
bool ScriptStarted = false;
bool Quitting = false;
bool PadAvailable = false;

std::int32_t TimeStopFlag = 0;
std::int32_t DialogModeFlag = 0;
std::int32_t RunFlag = 1;
std::int32_t FrameStepRequest = 0;
std::int32_t ResetRequest = 0;
std::int32_t SkipDrawRequest = 0;
std::int32_t SecondFrameRequest = 0;
std::int32_t InFrameFlag = 0;
FrameCounters Frame;

namespace {
// The whole part of a pixel size (toward zero), kept within 0..2^31-1.
std::int32_t WholePixels(double x) {
    if (!(x > 0.0))
        return 0;
    return x >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(x);
}
}  // namespace

bool ShellPaused() {
    if (DialogModeFlag != 0)
        return true;
    const FrameHooks& hooks = ShellHooks().frame;
    return hooks.disguise_up && hooks.disguise_up();
}

void ComputeContentRect(std::int32_t width, std::int32_t height) {
    ScreenScale = std::min(width / 1280.0, height / 720.0);
    // Whole parts of the scaled size; the halves of the margins round toward
    // zero.
    const std::int32_t content_w = WholePixels(1280.0 * ScreenScale);
    const std::int32_t content_h = WholePixels(720.0 * ScreenScale);
    const std::int32_t dx = (width - content_w) / 2;
    const std::int32_t dy = (height - content_h) / 2;
    ContentRect = RECT{dx, dy, dx + content_w, dy + content_h};
    ContentAspect = content_h != 0 ? static_cast<double>(content_w) / content_h : 0.0;
}

std::int32_t InterfaceFontHeightFor(std::int32_t width, std::int32_t height) {
    return WholePixels(25.0 * std::min(width / 1280.0, height / 720.0));
}

void ResetShellState() {
    MainWindow = nullptr;
    D3D9On12Available = false;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    ScreenScale = 1.0;
    ContentRect = RECT{0, 0, 1280, 720};
    ContentAspect = 1280.0 / 720.0;
    InterfaceFontHeight = 25;
    ScriptStarted = false;
    Quitting = false;
    PadAvailable = false;
    TimeStopFlag = 0;
    DialogModeFlag = 0;
    RunFlag = 1;
    FrameStepRequest = 0;
    ResetRequest = 0;
    SkipDrawRequest = 0;
    SecondFrameRequest = 0;
    InFrameFlag = 0;
    Frame = FrameCounters{};
}
