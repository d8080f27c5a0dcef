#pragma once

// The scenario's message pages: the text queue of `_text`, the page end of
// `_page`, the window frame choice of `_frame`, the effect steps of
// `_effect`, the message layers of the current slot and the scenario's
// drawing of its message windows.

#include <cstdint>
#include <string_view>

// `_text`: appends `text` to the current slot's queue. Always true.
bool QueueMessageText(std::u16string_view text);
// Shows every queued text of the current slot in call order, then empties
// the queue (`_page` and `_select`).
void ShowQueuedTexts();

// `_page`: ends the page; `position` and `record` mark the read position,
// a positive `seconds` turns the page by itself after that time.
void EndPage(std::int32_t position, bool record, double seconds);
// `_frame`: the frame and back picture names of the current slot.
void SetMessageFrame(std::u16string_view frame, std::u16string_view back, bool force);

// `_effect`: one step of a picture effect (kind 0 commits the queued steps to
// a layer with mode x: below 1 replace, 1 before, 2 after, else discard).
struct EffectRequest {
    std::int32_t kind = 0;
    double x = 0.0;
    double y = 0.0;
    double alpha = 0.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    std::u16string_view name;
    std::int32_t curve = 0;
    double duration = 0.0;
};
void QueueEffect(const EffectRequest& request);

// `_wait`: drops the pending page text when `drop`, hides the message
// window at once and clears the auto-advance marks. With a layer name: 0 when
// no picture or sprite layer has it, 1 when its program is empty, else 2.
// Without: sets the page wait (1 ms in skip mode, else the seconds as
// milliseconds; no wait while effects are off or a replay runs; negative or
// NaN seconds wait nothing) and gives 0.
std::uint32_t ScriptWait(std::u16string_view layer, double seconds, bool drop);
// `_strict_wait`: the deadline on the GetScenarioClock clock (0 none; off
// effects, a replay, a negative or NaN deadline give 0; skip mode the present
// time plus 0.0001 s) and its mode: 0 when not `early`, else 1 with a
// deadline and -1 without.
void ScriptStrictWait(double deadline, bool early);

// Seconds per character: the per-character delay, or for a negative one the
// default of the "TextSpeed" setting.
double TextDelaySeconds();

// The current slot's message layers made and bound as the render target.
bool PrepareCurrentLayers();
// Runs the callbacks of every slot's back plane and text planes once; a
// failing callback is logged.
void RefreshMessagePlanes();
// The time base of `_strict_wait` deadlines.
double GetScenarioClock();
void ResetRenderTargetToBackBuffer();
// Clears the scenario's display for another mode: links, both message slots
// back to their defaults (face side, dual mode and current slot 0), window
// buttons, the click-wait icon, the message font cache and, when
// `clear_layers`, the layers, the queued effect steps and the touch areas.
// The keep-layers-once flag, when set, is cleared and keeps the layers this
// time.
void ClearScenarioDisplay(bool clear_layers);
// The scenario process's drawing.
void DrawScenario();
