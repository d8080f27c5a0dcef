// The frame function: time step, device state, update phase, draw phase and
// presentation.

#include "app/frame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "app/menu_tracker.h"
#include "app/process.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/sprite/sprite.h"
#include "device/texture/d3d_plane.h"
#include "platform/fpu_precision.h"
#include "platform/window.h"

namespace {

// The smallest positive normal double: a real frame never has a zero step
// unless time stands still.
constexpr double kSmallestStep = 2.2250738585072014e-308;
// The pad's tenth button (the right stick press on a standard-layout pad)
// opens the system menu.
constexpr int kSystemMenuPadButton = 9;

struct ToplevelDrawEntry {
    ToplevelDrawFunction function;
    void* object;
};
std::list<ToplevelDrawEntry>& ToplevelDrawList() {
    static std::list<ToplevelDrawEntry> list;
    return list;
}

std::string TopName() {
    const CProcess* top = CProcess::Top();
    return top ? top->Name() : std::string();
}

// The step since the time base, which is reset to now first when it is 0 or
// time does not run, so a paused game does not jump on resuming.
double StepSince(double& time_base, double now) {
    if (time_base == 0.0 || Shell.RunFlag == 0 || Shell.TimeStopFlag != 0)
        time_base = now;
    return now - time_base;
}

// Before anything draws: a lost device is reset when it can be. False when
// the frame ends here (a lost device).
bool KeepDeviceUsable(gfx::Device* device) {
    const HRESULT hr = device->TestCooperativeLevel();
    if (SUCCEEDED(hr) && Shell.ResetRequest == 0)
        return true;
    if (hr == D3DERR_DEVICELOST)
        return false;  // tested again next frame
    std::int32_t mode = 0;
    if (Shell.ResetRequest == -1) {
        mode = 1;
    } else if (Shell.ResetRequest == 1) {
        mode = 0;
    } else {
        mode = g_D3DApplication->present_parameters.Windowed ? 0 : 1;
    }
    const FrameHooks& hooks = ShellHooks().frame;
    if (hooks.set_screen_mode) {
        hooks.set_screen_mode(mode);
    } else {
        LogAbsentHookOnce("set_screen_mode");
    }
    if (hooks.select_cursor)
        hooks.select_cursor(4);
    if (Shell.ResetRequest != 0) {
        Shell.ResetRequest = 0;
        platform::window::post_message(Shell.MainWindow, kMsgScreenModeFailed, 0, mode);
    }
    return true;
}

// One or more passes over the process stack, after input and before drawing.
void UpdateProcesses(double step, std::string& previous_top) {
    for (;;) {
        ++Shell.Frame.update_count;
        const platform::fpu_precision_53 precision;
        CProcess::Stack& stack = CProcess::GetStack();
        if (!stack.empty()) {
            const auto found = CProcess::Find("SystemMenu");
            if (found != stack.begin()) {
                CProcess* system_menu = *(found - 1);
                if (system_menu->Update(step) != 0 && stack.size() > 1) {
                    CProcess* below = stack[stack.size() - 2];
                    if (below && below != system_menu && below->active)
                        below->Update(step);
                }
            } else if (CProcess* top = CProcess::Top(); top && top->active) {
                top->Update(step);
            }
        }
        const std::string name = TopName();
        if (name == previous_top)
            break;
        // A mode was pushed or popped: the new top runs once more at once,
        // with no time passing.
        previous_top = name;
        step = 0.0;
    }
}

void SetOverlayStates(gfx::Device* device) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DrawToplevelList() {
    auto& list = ToplevelDrawList();
    if (list.empty())
        return;
    const FrameHooks& hooks = ShellHooks().frame;
    if (hooks.system_window_open && hooks.system_window_open())
        return;
    for (auto it = list.begin(); it != list.end();) {
        if (!it->function) {
            it = list.erase(it);
            continue;
        }
        // The function may register further entries; they are appended
        // behind and drawn in this same walk.
        const ToplevelDrawEntry entry = *it;
        entry.function(entry.object);
        ++it;
    }
}

void EndSceneLogged(gfx::Device* device) {
    const HRESULT hr = device->EndScene();
    if (FAILED(hr))
        LogPrintfW(u"D3D_EndScene %s", GetHResultText(hr));
}

void Present(gfx::Device* device) {
    const HRESULT hr = device->PresentEx(0);
    if (SUCCEEDED(hr))
        return;
    const std::string text = GetHResultText(hr);
    LogPrintfW(u"%s: %s", u"D3DApplication::Present", text);
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        g_D3DApplication->Reset(nullptr);
    } else {
        LogPrintfW(u"D3D_Present %s", text);
    }
}

void DrawPhase(gfx::Device* device, double step, double now) {
    const FrameHooks& hooks = ShellHooks().frame;
    const ScriptHostHooks& script = ShellHooks().script;
    ++Shell.Frame.draw_count;
    const bool has_script = script.has_script_stack && script.has_script_stack();
    if (!has_script) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    } else if (CProcess* top = CProcess::Top(); top && top->visible) {
        top->Draw();
    }
    SetOverlayStates(device);
    D3D_DrawOverlayPlanes();
    hooks.draw_sprites();
    hooks.draw_menus();
    DrawToplevelList();
    DrawWindowMenuTracking();
    hooks.draw_snapshot_overlay();

    if (Shell.Frame.second_start == 0.0)
        Shell.Frame.second_start = now;
    Shell.FrameStepRequest = 0;
    hooks.draw_frame_overlay();
    if (now - Shell.Frame.second_start > 1.0) {
        Shell.Frame.frames_per_second = Shell.Frame.frames_this_second;
        Shell.Frame.last_second_length = now - Shell.Frame.second_start;
        Shell.Frame.second_start = now;
        Shell.Frame.frames_this_second = 1;
    } else {
        ++Shell.Frame.frames_this_second;
    }

    hooks.update_cursor(step);
    if (Shell.DialogModeFlag == 0)
        hooks.draw_cursor();

    bool present = true;
    if (hooks.disguise_up && hooks.disguise_up())
        present = !hooks.disguise_after_draw || hooks.disguise_after_draw();
    EndSceneLogged(device);
    if (present)
        Present(device);
}

}  // namespace

// The input of this frame, read before the processes run; the pad's system
// menu button posts the system-menu command.
void PollInput() {
    DIApplication::Poll(7);
    const DIApplication* input = g_DIApplication;
    if (!input)
        return;
    const bool down = input->pad.joy.rgbButtons[kSystemMenuPadButton] & 0x80;
    const bool was_down = input->previous_pad.joy.rgbButtons[kSystemMenuPadButton] & 0x80;
    if (down && !was_down) {
        platform::window::post_message(Shell.MainWindow, WM_COMMAND, kCmdSystemMenu, 0);
    }
}

double MeasureFrameStep(double& time_base) {
    double now = GetHighResolutionTime();
    double step = StepSince(time_base, now);
    if (step < kMinFrameStep) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = GetHighResolutionTime();
        step = StepSince(time_base, now);
    }
    time_base = now;
    if (step > 0.0)
        step = std::clamp(step, kMinFrameStep, kMaxFrameStep);
    return step;
}

void FrameProc(bool real) {
    const FrameHooks& hooks = ShellHooks().frame;
    std::string previous_top = TopName();
    if (Shell.TimeStopFlag == 0 && hooks.disguise_up && hooks.disguise_up())
        Shell.TimeStopFlag = 1;

    double step = MeasureFrameStep(Shell.Frame.last_time);
    const double now = Shell.Frame.last_time;

    D3DApplication* app = g_D3DApplication;
    if (!app || !app->device || platform::window::is_minimized(Shell.MainWindow) ||
        !platform::window::is_visible(Shell.MainWindow)) {
        return;
    }
    gfx::Device* device = app->device;

    if (real && step <= 0.0)
        step = kSmallestStep;
    if (Shell.DialogModeFlag != 0 || Shell.TimeStopFlag != 0 || !real)
        step = 0.0;
    if (Shell.FrameStepRequest != 0) {
        step = kSingleFrameStep;
        Shell.TimeStopFlag = 1;
    }
    Shell.Frame.last_step = step;

    if (!KeepDeviceUsable(device))
        return;
    device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return;

    if (g_DIApplication)
        g_DIApplication->input_clock += step;
    if (real)
        PollInput();
    // Sound fades run on each sound's own timer in this device layer, so
    // there is nothing to advance here.
    D3D_RunPlaneCallbacks(step);
    ISprite::UpdateAll(step);
    hooks.update_menus(step);
    hooks.clear_balloon_marks();

    device->BeginScene();
    UpdateProcesses(step, previous_top);

    if (Shell.SkipDrawRequest != 0) {
        Shell.SkipDrawRequest = 0;
        EndSceneLogged(device);
        return;
    }
    DrawPhase(device, step, now);
}

void RunFrame(bool real) {
    const platform::fpu_precision_53 precision;
    FrameProc(real);
    if (Shell.SecondFrameRequest != 0) {
        Shell.SecondFrameRequest = 0;
        FrameProc(real);
    }
}

void RegisterToplevelDraw(ToplevelDrawFunction function, void* object) {
    if (function)
        ToplevelDrawList().push_back({function, object});
}

bool UnregisterToplevelDraw(void* object) {
    auto& list = ToplevelDrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->function && it->object == object) {
            it->function = nullptr;
            return true;
        }
    }
    return false;
}

std::size_t ToplevelDrawCount() {
    return ToplevelDrawList().size();
}
