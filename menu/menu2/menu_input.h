#pragma once

// The abstract menu inputs and the event record that the widget container
// makes from the input device's snapshot once per frame and hands to the
// widgets of the front layer.

#include <cstdint>

namespace menu2 {

enum Input_ID : std::int32_t {
    Input_Up = 1,
    Input_Down = 2,
    Input_Left = 3,
    Input_Right = 4,
    Input_ScrollUp = 5,  // 5 to 8 come from other producers only
    Input_ScrollDown = 6,
    Input_ScrollLeft = 7,
    Input_ScrollRight = 8,
    Input_PageUp = 9,
    Input_PageDown = 10,
    Input_PageLeft = 11,
    Input_PageRight = 12,
    Input_Top = 13,
    Input_Bottom = 14,
    Input_First = 15,
    Input_Last = 16,
    Input_PrevMenu = 17,
    Input_NextMenu = 18,
    Input_Decide = 19,
    Input_Cancel = 20,
    Input_MouseLeft = 21,
    Input_MouseRight = 22,
    Input_WheelUp = 23,
    Input_WheelDown = 24,
    Input_MouseMove = 25,
};

// Key states and repeat deadlines are indexed by Input_ID; entry 0 is unused.
inline constexpr int kInputSlots = 25;

// EventRecord::flags.
inline constexpr std::uint32_t kEventShift = 0x1;
inline constexpr std::uint32_t kEventControl = 0x2;
inline constexpr std::uint32_t kEventAlt = 0x4;
inline constexpr std::uint32_t kEventMouseLeft = 0x8;
inline constexpr std::uint32_t kEventMouseRight = 0x10;
inline constexpr std::uint32_t kEventMouseMiddle = 0x20;
inline constexpr std::uint32_t kEventPress = 0x10000;   // neither 16 nor 17: a release
inline constexpr std::uint32_t kEventRepeat = 0x30000;  // bits 16 and 17
inline constexpr std::uint32_t kEventForced = 0x40000;  // pointer event without movement

// Pointer coordinates while the main window is not active.
inline constexpr std::int32_t kPointerInactive = static_cast<std::int32_t>(0x80000000u);

struct EventRecord {
    std::int32_t id = -1;  // an Input_ID, or -1 for the pointer-only record
    std::uint32_t flags = 0;
    std::int32_t x = kPointerInactive;  // back-buffer pixels of the main window's picture
    std::int32_t y = kPointerInactive;
};

// Flags between the dispatcher and CWidget::HandleInput.
inline constexpr std::uint32_t kHandled = 0x3;      // out, then in: a widget acted
inline constexpr std::uint32_t kHandledEnd = 0x2;   // in: end the capture, do not act
inline constexpr std::uint32_t kSeenInFront = 0x4;  // in: a widget in front has had it
inline constexpr std::uint32_t kPointerHit = 0x8;   // out: the pointer is over the widget

}  // namespace menu2
