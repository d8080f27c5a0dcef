#pragma once

// The message window's frame, fonts and button bar: the frame sprite of a
// slot with the geometry its frame points give, the slot's message font and
// a small cache of further fonts, and the eight sprite buttons ("SKIP",
// "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD") with their
// states, pictures, hit rectangles and enabled states. The slots themselves
// are the scenario state's (script/state/scenario_state.h).

#include <cstddef>
#include <cstdint>

#include "base/text/logfont.h"
#include "device/gfx/d3d_records.h"  // POINT
#include "device/sprite/sprite_ref.h"
#include "platform/win32_types.h"

class D3DFont;
class ISprite;
struct MessageSlot;

// Button states.
enum ButtonState : std::int32_t {
    kButtonEnable = 0,
    kButtonOver = 1,
    kButtonDown = 2,
    kButtonLatched = 3,  // latched down, shown with the "DOWN" picture
};

inline constexpr int kWindowButtonCount = 8;

struct ButtonBar {
    Ref<ISprite> sprites[kWindowButtonCount];
    std::int32_t states[kWindowButtonCount] = {};
    bool enabled[kWindowButtonCount] = {true, true, true, true, true, true, true, true};
    RECT rects[kWindowButtonCount];  // left 0x7FFFFFFF: not cached
    RECT union_rect;                 // left 0x7FFFFFFF: not cached
    std::int32_t side = 0;           // 0 none yet, 1 upper, 2 lower, -2 left, -1 right
    std::int32_t threshold_y = 0;
    std::int32_t second_value = 0;  // 2 x min(point 1 y, point 2 y) - screen bottom
    double alpha = 1.0;             // the bar's opacity (faded by the window bar)

    ButtonBar();
};

ButtonBar& GetButtonBar();

// Whether `slot` shows a face picture on the right side (its text and
// click-wait icon then move left); the faces are set by
// script/stage/scenario_stands.h.
bool SlotShowsFaceOnRight(const MessageSlot& slot);

// The message font size: trunc(25 x screen scale); the slot font's height
// is trunc(size x 1.1).
std::int32_t MessageFontSize();
std::int32_t SlotFontHeight();
// The message font description: the message font record
// (script/state/message_font.h) with height SlotFontHeight().
FontSpec MessageFontDescription();

bool EnsureSlotFont();
void RecreateSlotFont();
bool FontDescEquals(const FontSpec& a, const FontSpec& b);
// The first cached font equal to `description` (its last use becomes now),
// else the current slot's font when equal, else null. No reference is taken.
D3DFont* FindCachedFont(const FontSpec& description);
// A new font for `description`, or empty when the slot has no font, the
// description is the slot font's or creation fails.
Ref<D3DFont> CreateFontForDescription(const FontSpec& description);
// Appends `font` with the current time; the cache holds the reference.
void AddCachedFont(Ref<D3DFont> font);
void TrimFontCache();
void ClearFontCache();
std::size_t CachedFontCount();

// Lays the current slot's window out and makes its frame; false when the
// slot has no frame (name "*", no "message" sprite file, or the sprite
// cannot be made).
bool PrepareWindowFrame();
// Destroys the eight button sprites.
void DestroyWindowButtons();

bool SetButtonState(int button, int state);
void UpdateButtonPicture(int button);
bool GetButtonRect(int button, bool keep, RECT* rect);
RECT GetButtonBarRect();
std::int32_t GetButtonBarSide();
void PlaceButtonBar();
bool IsButtonBarUsable();
bool IsButtonEnabled(int index);
void RefreshButtonEnabled();
// SKIP and AUTO show their latched picture exactly while their mode runs:
// the scenario is skipping (system flag 14), auto mode is on (flag 3). A
// latch whose mode has ended (a page not read before, a page turned, a
// choice, a new game) returns to the plain picture; the pointer lights it
// again when it moves over it.
void FollowModeLatches();
// Returns latched buttons to the plain picture, whatever the modes: the
// scenario display was cleared, and a new window starts unlit.
void ClearModeLatches();
// The hovered button, or 8.
int UpdateButtonHover(POINT point, bool force, bool all);
int UpdateButtonHoverAtCursor();
// Draws the eight button sprites from the last to the first with `alpha`
// (0..255).
void DrawWindowButtons(std::int32_t alpha);

// Key tests of the bar's keyboard navigation.
bool LeftHeld();
bool RightHeld();
