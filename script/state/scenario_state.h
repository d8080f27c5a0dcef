#pragma once

// The scenario's process-wide state: the two message slots, the window's
// display state and fade, the page and its timed events, the waits, the
// modes, the wheel and the input latch, and the numbered system flags that
// scripts and the other modes read. Everything here lives on the
// user-interface thread.
//
// The neighbours of the scenario (the message history and its window, the
// voices, the layers, links and touch areas, the save snapshot, the choice
// and frame menus, the system windows, the effects and the dialogs) are
// reached through one port each (script/state/*_port.h, the effects
// device/effect_runtime_port.h; base/ports.h keeps them).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref.h"
#include "base/text/logfont.h"
#include "device/gfx/d3d_records.h"  // POINT
#include "device/sprite/sprite_ref.h"
#include "script/message/message_layers.h"
#include "script/message/message_show.h"
#include "script/message/window_bar.h"
#include "script/message/window_display.h"

class D3DFont;
class D3DPlane;
class ISprite;
struct ScenarioLayerState;

// One message slot: 0 at the bottom of the screen, 1 above it.
struct MessageSlot {
    std::u16string frame_name;    // sprite file of the frame; "" the default, "*" none
    std::u16string back_name;     // back picture; "" "MsgBack.png", leading "*" none
    Ref<ISprite> frame;           // empty: the next use prepares the frame
    std::u16string failed_frame;  // a frame sprite that could not be made: not tried again
    // Geometry in back-buffer pixels: point 0 the click-wait position,
    // point 1 the name position, point 2 the text's top-left (its y 0 marks
    // a slot not laid out yet), point 3 the face position (negative: unset).
    std::int32_t base_x = 0;
    std::int32_t base_y = 0;
    POINT points[4] = {{0, 0}, {0, 0}, {0, 0}, {-1, -1}};
    bool layout_flag = false;  // cleared when the default geometry is laid out
    Ref<D3DPlane> back_plane;
    MessageSlotLayers layers;  // the message texture and its three text planes
    Ref<D3DPlane> surface_plane;
    Ref<D3DFont> font;  // the message font
    Ref<D3DFont> ruby_font;
    FontSpec font_desc{};
    std::uint32_t text_colour = 0xFFFFFFFFu;
    bool use_own_font = true;
    std::vector<std::u16string> queue;  // texts of `_text` waiting for the page end
    std::int32_t page_counter = -1;     // above 0 while the slot holds a page
    std::u16string speaker;             // leading "*": no name plate
    Ref<D3DPlane> face;                 // the face picture (script/stage/scenario_stands.h)
    std::int32_t face_side = 0;         // 0 left, 1 right

    // Releases the font, the ruby font, the frame sprite, the back plane, the
    // message texture, the text surface and the three planes.
    void ReleaseObjects();
    // Releases the objects and returns the record to its first state (the
    // font description becomes the message font description).
    void Reset();
    bool HoldsPage() const { return page_counter > 0; }
};

// The system flags.
enum SystemFlag : std::int32_t {
    kFlagLoadEnable = 0,
    kFlagSaveEnable = 1,
    kFlagRestartEnable = 2,
    kFlagMsgAutoMode = 3,
    kFlagDisableSkip = 4,
    kFlagDisableLog = 5,
    kFlagDisableRecord = 6,
    kFlagDisableSystemMenu = 7,
    kFlagDisableInput = 8,
    kFlagAdvEffectEnable = 9,
    kFlagMovieSkip = 10,
    kFlagDisableSavePoint = 11,
    kFlagDisableSelSkip = 12,
    kFlagSSUploadEnable = 13,
    kFlagMsgSkipFlag = 14,
    kFlagMsgSkipLowCancel = 15,
    kFlagSkipRender = 16,
    kFlagMsgUpper = 17,
    kFlagFaceRight = 18,
    kFlagMultiMsg = 19,
    kFlagCancelLoadSkip = 20,
    kFlagEnableRealtimeScene = 21,
    kFlagStrictWaitSkipped = 22,
    kFlagMsgSkipMode = 23,
    kFlagDisableCtrlSkip = 24,
    kFlagThumbnailMosaic = 25,
    kFlagDebugMsgFlag = 26,
    kSystemFlagCount = 27,
};

// `_SetSystemFlag`: sets flag `n` and returns whether it was set before;
// false for numbers outside 0 to 26, for the flags that cannot be set (7, 15,
// 22) and for 14 and 23, which toggle the fast-forward request when the value
// differs. Flag 16 also sets the shell's second-frame request.
bool SetSystemFlag(std::int32_t n, bool value);
// `_GetSystemFlag`.
bool GetSystemFlag(std::int32_t n);
// `_ResetSystemFlag`: puts flag `n` back to its default; numbers above 26 do
// nothing.
void ResetSystemFlag(std::int32_t n);

// Selects cursor shape `shape` through the shell's cursor hook (nothing
// without one).
void SelectCursorShape(std::int32_t shape);

// One frame's input as the scenario reads it.
struct ScenarioInput {
    std::uint8_t keys[256] = {};           // 0x80: down
    std::uint8_t previous_keys[256] = {};  // at the previous poll
    std::uint8_t repeated[256] = {};       // 1: first press or a repeat at this poll
    bool left_down = false;
    bool left_triggered = false;
    bool left_released = false;
    bool right_triggered = false;
    bool pad_down[8] = {};  // pad buttons 0..7
    bool pad_triggered[8] = {};
    std::int32_t stick_x = 0;  // the left stick, right and down positive
    std::int32_t stick_y = 0;
    std::int32_t stick_range = 1000;
    std::int32_t wheel = 0;             // this frame's wheel movement
    std::int32_t wheel_half_notch = 0;  // 0: no wheel
    std::int32_t wheel_rest = 0;
    double repeat_delay = 0.5;
    double repeat_interval = 0.05;
    bool main_window_active = true;
    bool other_window_active = false;
    bool windowed = true;
    POINT cursor{0, 0};  // client coordinates
    bool cursor_inside = false;
    // Any key or button changed, or the pointer, wheel or stick moved, since
    // the previous poll.
    bool activity = false;

    bool KeyDown(int vk) const { return vk >= 0 && vk < 256 && (keys[vk] & 0x80); }
    bool KeyTriggered(int vk) const {
        return vk >= 0 && vk < 256 && (keys[vk] & 0x80) && !(previous_keys[vk] & 0x80);
    }
    // The key bound to custom key `key` was triggered.
    bool CustomKeyTriggered(int key) const;
};

// Where the scenario reads its input: by default the input object's snapshot
// and the main window. Tests install their own source.
using ScenarioInputSource = void (*)(ScenarioInput& input);
void SetScenarioInputSource(ScenarioInputSource source);
void ReadScenarioInput(ScenarioInput& input);

// A queued step of a picture effect (`_effect`), handed to the layers.
struct ScenarioEffectStep {
    std::uint32_t flags = 1;  // 1, plus 2 when the step waits
    std::int32_t kind = 0;
    float values[4] = {};
    std::uint32_t colour = 0;
    double duration = 0.0;
    std::int32_t curve = 0;
    std::u16string name;
};

struct ScenarioState {
    ScenarioState();
    ~ScenarioState();

    MessageSlot slots[2];
    // Whether the default frame's sprite file exists: looked up when a window
    // first needs it and kept for the run (empty until then).
    std::optional<bool> default_frame_exists;
    MessageWindowDisplay display;    // display states, current slot, dual mode, fade
    MessagePageState page;           // reveal clock, timed events, accumulated page wait
    std::unique_ptr<WindowBar> bar;  // the modes, the page wait flag, the auto-mode wait
    bool flags[kSystemFlagCount] = {};
    ScenarioInput input;  // this frame's input

    double deadline = 0.0;   // `_strict_wait`, on the high-resolution clock; 0 none
    std::int32_t error = 0;  // -1 marks an interrupted wait
    double backlog_timer = 0.0;
    double curtain = 0.0;          // seconds of the curtain left (`_curtain`)
    bool curtain_closing = false;  // the curtain closes rather than opens
    std::int32_t wheel = 0;        // the wheel accumulator
    double wheel_hold_off = 0.0;
    bool pending_advance = false;
    double page_wait_seconds = 0.0;  // given to `_page`
    std::uint32_t remembered_auto_wait = 0;
    double frame_dt = 0.0;     // this frame's time step (the history window may stop it)
    bool wheel_enable = true;  // "WheelEnable"
    std::uint32_t background = 0xFF000000u;  // `_setbgcolor`
    double step_time = 0.0;
    bool restart_request = false;
    // `InterruptSkip`: a running restore replay stops at its next message.
    bool replay_stop_request = false;
    // The next hand-over keeps the layers whatever it is asked (then clears).
    bool keep_layers_once = false;
    bool input_latch = false;
    bool stick_inside = true;
    POINT last_cursor{-1, -1};  // where the buttons' hover was last tested
    std::int32_t repeat_key = 0;
    double repeat_timer = 0.0;
    std::int32_t wheel_remainder = 0;       // of the window's wheel messages
    std::int32_t text_draw_x = 0x7FFFFFFF;  // `_SetTextDrawPoint`
    std::int32_t text_draw_y = 0x7FFFFFFF;
    double text_clock = 0.0;  // when the page's last character shows
    bool page_ready = false;
    bool page_text_reset = false;
    std::u16string page_text;
    std::vector<ScenarioEffectStep> steps;  // pending effect steps
    // The time stored by `EnableRealtimeScene` (start and last), on the
    // high-resolution clock.
    double realtime[2] = {0.0, 0.0};
    // The layer list and its names: made on first use by the layers
    // (script/layers/scenario_layers.h), which hand in its deleter.
    std::unique_ptr<ScenarioLayerState, void (*)(ScenarioLayerState*)> layer_state{nullptr,
                                                                                   nullptr};

    // The click-wait icon.
    Ref<ISprite> click_icon;
    std::uint32_t click_flags = 0;  // bit 0 may show, bit 1 shown
    bool icon_enabled = true;
    bool icon_follow_text = false;
    bool icon_suppressed = false;

    MessageSlot& Current() { return slots[display.current & 1]; }
    WindowBarState& Modes() { return bar->State(); }
};

// The one scenario state.
ScenarioState& Scenario();
