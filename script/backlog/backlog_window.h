#pragma once

// The backlog window's parts (script/backlog/backlog.h owns the window): its slots
// and selection, the arrow buttons, the scroll bar with its drag, the key
// repeat, the fade and the drawing resources.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/ref.h"
#include "device/gfx/d3d_records.h"  // POINT, RECT
#include "device/sprite/sprite_ref.h"

class D3DTexture;
class ISprite;
struct BacklogEntry;

// Where the window draws, in back-buffer pixels: the screen rectangle (the
// content rectangle), the message font size s, the character cell c, the
// line pitch p, the slot height h and the text column's left x0.
struct BacklogGeometry {
    RECT screen{0, 0, 1280, 720};
    std::int32_t s = 25;
    std::int32_t c = 27;
    std::int32_t p = 39;
    std::int32_t h = 180;
    std::int32_t x0 = 262;
    double scale = 1.0;

    static BacklogGeometry Current();
    // The first line (the name line) of slot `k`.
    std::int32_t SlotY(int k) const { return screen.top + k * h + (h - 4 * p) / 2; }
};

// The "frame4" picture of the buttons and the bar (W x H); none when it
// cannot be loaded.
struct BacklogPicture {
    Ref<D3DTexture> texture;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class CBacklogArrowButton {
public:
    bool shown = false;
    bool up = true;
    RECT rect{0, 0, 0, 0};
    // Places the button from the picture at the screen's right edge; false
    // (not shown) without the picture.
    bool Build(const BacklogPicture& picture, const RECT& screen);
};

class CBacklogScrollBar {
public:
    bool shown = false;
    std::int32_t track_top = 0;
    std::int32_t track_length = 0;
    std::int32_t position = 0;
    std::int32_t maximum = 1;
    RECT thumb{0, 0, 0, 0};
    RECT page_area{0, 0, 0, 0};
    std::optional<std::int32_t> drag_start;  // the thumb's top when the drag began
    std::int32_t drag_mouse_y = 0;
    std::int32_t drag_offset = 0;
    std::int32_t thumb_height = 0;

    // Lays the bar out for `position` of `maximum` (at least 1).
    void Set(const BacklogPicture& picture, const RECT& screen, std::int32_t position,
             std::int32_t maximum);
    void PlaceThumb(std::int32_t top);
};

// Turns a held key into actions: a new key fires at once, then after the
// initial delay, then every interval; key 0 resets.
class KeyRepeatTimer {
public:
    bool first = true;
    double remaining = 0.0;
    std::int32_t last_key = 0;

    bool Fire(std::int32_t key, double dt, double delay, double interval);
    void Reset();
};

// The backlog's one key-repeat timer (it also reads the keys that open the
// window).
KeyRepeatTimer& BacklogKeyRepeat();

class CBacklogWindow {
public:
    CBacklogWindow();
    ~CBacklogWindow();

    std::int32_t view = 0;  // offset of the top slot's entry from the oldest
    std::array<const BacklogEntry*, 4> slots{};
    CBacklogArrowButton up_button;
    CBacklogArrowButton down_button;
    CBacklogScrollBar bar;
    bool active = true;
    int selected = -1;
    bool redraw = true;
    POINT last_mouse{std::numeric_limits<std::int32_t>::max(),
                     std::numeric_limits<std::int32_t>::max()};
    double fade = 0.0;  // seconds of fade left
    double fade_length = 0.0;
    bool slot_shown[2] = {false, false};
    bool click_icon_shown = false;
    BacklogPicture picture;
    Ref<D3DTexture> snapshot;  // "BACK MSG MESSAGE"
    bool snapshot_ready = false;
    std::array<Ref<ISprite>, 4> voice_icons;
    std::int32_t drag_max = 0;
};
