/*
 * Turns clicks on layers, and stretches without input, into calls of script labels. Registration
 * files rectangles and timed labels under one entry per layer name, and the frame walk matches
 * those entries against the layers that exist at that moment, dropping an entry whose layer is
 * gone. A called label can change the entry list, so the helpers hold on to an entry by its id and
 * look it up again before touching it further.
 */
#include "script/scenario_touch.h"

#include <algorithm>
#include <cmath>

#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/layers/scenario_layers.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/scenario_effects.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace {

constexpr double kVirtualWidth = 1280.0;
constexpr double kVirtualHeight = 720.0;

bool MenuWidgetBusy() {
    const auto& hook = ShellHooks().frame.menu_widget_busy;
    return hook && hook();
}

// Calls the global function `label` with no arguments and no results.
void CallLabel(const std::string& label) {
    CallScriptFunction(GetScriptEngine(), label.c_str(), nullptr, 0, nullptr);
}

// Where entry `id` is now; false when it has gone. A script call may add
// entries or empty the list, so the walk finds its entry again after each.
bool Locate(std::uint64_t id, std::size_t& at) {
    const std::vector<TouchEntry>& entries = ScenarioTouch().entries;
    // The last known index is tried first; the full search runs only when the entry has moved or
    // gone.
    if (at < entries.size() && entries[at].id == id)
        return true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            at = i;
            return true;
        }
    }
    return false;
}

bool FullyVisible(const CLayer& layer) {
    // The top byte of the colour is alpha, so a layer still fading at 0xFE does not react yet.
    return (layer.color >> 24) == 0xFFu;
}

bool InArea(const TouchArea& area, const CLayer& layer, POINT cursor) {
    const double cx = static_cast<double>(area.x) + layer.position[0];
    const double cy = static_cast<double>(area.y) + layer.position[1];
    // The rectangle is centred on the layer position plus the area's offset. A width of 200 at
    // layer scale 0.5 gives hw = 50, so a centre of 640 accepts 590 up to but not including 690.
    // The absolute value keeps a mirrored layer (negative scale) clickable.
    const double hw = std::fabs(static_cast<double>(area.width) * layer.scale[0] * 0.5);
    const double hh = std::fabs(static_cast<double>(area.height) * layer.scale[1] * 0.5);
    const double x = cursor.x;
    const double y = cursor.y;
    return x >= cx - hw && x < cx + hw && y >= cy - hh && y < cy + hh;
}

// The touch areas of entry `id` at `at`; false when a call took the entry
// away.
bool RunAreas(std::uint64_t id, std::size_t& at, POINT cursor) {
    for (std::size_t j = 0;; ++j) {
        if (!Locate(id, at))
            return false;
        const TouchEntry& entry = ScenarioTouch().entries[at];
        if (j >= entry.areas.size())
            return true;
        const CLayer* layer = FindLayer(entry.layer);
        if (!layer || !FullyVisible(*layer))
            return true;
        if (!InArea(entry.areas[j], *layer, cursor))
            continue;
        // Copied because the call may erase the entry or grow its area list, which would leave a
        // reference dangling. The loop then goes on, so overlapping areas each get their call.
        const std::string label = entry.areas[j].label;
        CallLabel(label);
    }
}

// The idle labels of entry `id` at `at`; false when a call took the entry
// away.
bool RunIdle(std::uint64_t id, std::size_t& at, double dt, bool input) {
    for (std::size_t j = 0;; ++j) {
        if (!Locate(id, at))
            return false;
        TouchEntry& entry = ScenarioTouch().entries[at];
        if (j >= entry.idle.size())
            return true;
        IdleLabel& idle = entry.idle[j];
        const CLayer* layer = FindLayer(entry.layer);
        if (!layer || !FullyVisible(*layer)) {
            // A layer that is missing or not fully opaque restarts the countdown, so idle time
            // counts only while it is fully shown.
            idle.remaining = idle.interval;
            continue;
        }
        if (input) {
            idle.remaining = idle.interval;
            continue;
        }
        idle.remaining = std::max(0.0, idle.remaining - dt);
        if (idle.remaining > 0.0)
            continue;
        // Rearmed before the call, since `idle` may dangle afterwards. With 0.01 left and a dt of
        // 0.016 the label runs now and the next wait is the full interval; the overshoot is
        // dropped.
        idle.remaining = idle.interval;
        const std::string label = idle.label;
        CallLabel(label);
    }
}

}  // namespace

TouchState& ScenarioTouch() {
    static TouchState state;
    return state;
}

void ClearTouchAreas() {
    // `next_id` keeps counting, so entries added later in a running walk are still recognised as
    // new.
    ScenarioTouch().entries.clear();
}

// The returned reference lasts only until the entry list next changes.
TouchEntry& FindOrAddTouchEntry(std::u16string_view layer) {
    TouchState& t = ScenarioTouch();
    for (TouchEntry& entry : t.entries)
        if (entry.layer == layer)
            return entry;
    TouchEntry entry;
    entry.layer = std::u16string(layer);
    entry.id = t.next_id++;
    t.entries.push_back(std::move(entry));
    return t.entries.back();
}

void ScriptStandTouch(std::u16string_view layer, std::string_view label, double x, double y,
                      double width, double height) {
    // Magnitudes below 1 are fractions of the virtual screen: x = 0.5 becomes 640, while 1.0 stays
    // one unit. Width and height get no such conversion.
    if (std::fabs(x) < 1.0)
        x *= kVirtualWidth;
    if (std::fabs(y) < 1.0)
        y *= kVirtualHeight;
    const double scale = Shell.ScreenScale;
    TouchArea area;
    area.label = std::string(label);
    area.x = static_cast<float>(x * scale);
    area.y = static_cast<float>(y * scale);
    area.width = static_cast<float>(width * scale);
    area.height = static_cast<float>(height * scale);
    FindOrAddTouchEntry(LayerNameOrDefault(layer)).areas.push_back(std::move(area));
}

void ScriptStandFree(std::u16string_view layer, std::string_view label, double seconds) {
    IdleLabel idle;
    idle.label = std::string(label);
    idle.interval = idle.remaining = seconds;
    FindOrAddTouchEntry(LayerNameOrDefault(layer)).idle.push_back(std::move(idle));
}

void RunTouchAreas(double dt) {
    TouchState& t = ScenarioTouch();
    // While one of these holds the screen, idle countdowns pause where they are rather than
    // restart.
    if (t.entries.empty() || FrameMenus().FrameMenuHolds() || MenuWidgetBusy() ||
        SystemWindows().SystemWindowOpen() || History().BacklogShown())
        return;
    const ScenarioInput& in = Scenario().input;
    const POINT cursor = in.cursor;
    const bool click = in.left_triggered;
    const bool active = Effects().input_active();
    const RECT& content = Shell.ContentRect;
    const bool inside = cursor.x >= content.left && cursor.x < content.right &&
                        cursor.y >= content.top && cursor.y < content.bottom;
    // By index, finding the entry again after every script call: a label may
    // clear layers, add touch areas or reset the scenario. Entries made
    // during the walk wait for the next frame.
    const std::uint64_t first_new = t.next_id;
    for (std::size_t i = 0; i < t.entries.size();) {
        const std::uint64_t id = t.entries[i].id;
        if (id >= first_new) {
            ++i;
            continue;
        }
        const CLayer* layer = FindLayer(t.entries[i].layer);
        if (!layer) {
            t.entries.erase(t.entries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        std::size_t at = i;
        bool present = true;
        if (FullyVisible(*layer) && click && inside)
            present = RunAreas(id, at, cursor);
        // A click outside the content rectangle reaches no area but still restarts the idle
        // countdowns.
        if (present)
            present = RunIdle(id, at, dt, active || click);
        // When the entry vanished during a call, its index may now hold the next one, so the walk
        // resumes there, clamped to the shortened list.
        i = present ? at + 1 : std::min(i, t.entries.size());
    }
}
