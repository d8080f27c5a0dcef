/*
 * Supplies constants and three plain records; there are no functions and no state. Two kinds of
 * number are mixed here: flags, which are single bits to combine with OR and test with AND, and
 * codes, such as virtual keys, messages, device types and results, which must be compared whole.
 * One physical button can have a different number in each family, so values must not be carried
 * from one family to another. The size assertions stop the build if a record no longer has its
 * Windows layout.
 */
#pragma once

// The Windows numbers of keyboard, mouse and pad input that the game's input
// code keeps: virtual-key codes, window-message numbers and their flags, the
// raw-input report flags, the XInput button bits and the DirectInput records
// and result codes. Key bindings, settings and log lines store and print these
// values, so they keep their Windows numbers; nothing here comes from a
// Windows header.

#include <cstdint>

#include "platform/win32_types.h"

// --- Virtual-key codes ------------------------------------------------------
inline constexpr std::uint32_t VK_LBUTTON = 0x01;
inline constexpr std::uint32_t VK_RBUTTON = 0x02;
// Ctrl+Break, not a mouse button, although it sits between the mouse codes.
inline constexpr std::uint32_t VK_CANCEL = 0x03;
inline constexpr std::uint32_t VK_MBUTTON = 0x04;
inline constexpr std::uint32_t VK_XBUTTON1 = 0x05;
inline constexpr std::uint32_t VK_XBUTTON2 = 0x06;
// Backspace; the browser's Back key is VK_BROWSER_BACK.
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_CLEAR = 0x0C;
// Both Enter keys share this code; the extended-key flag of the key message tells the keypad one
// apart.
inline constexpr std::uint32_t VK_RETURN = 0x0D;
// Shift, Control and Menu (Alt) here name either side. Key messages carry these codes, while the
// sided ones from VK_LSHIFT on name one key.
inline constexpr std::uint32_t VK_SHIFT = 0x10;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_MENU = 0x12;
inline constexpr std::uint32_t VK_PAUSE = 0x13;
// Caps Lock.
inline constexpr std::uint32_t VK_CAPITAL = 0x14;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
// Page Up, with Page Down as VK_NEXT.
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
// Print Screen.
inline constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr std::uint32_t VK_INSERT = 0x2D;
inline constexpr std::uint32_t VK_DELETE = 0x2E;
// '0' to '9' are 0x30 to 0x39 and 'A' to 'Z' 0x41 to 0x5A.
inline constexpr std::uint32_t VK_LWIN = 0x5B;
inline constexpr std::uint32_t VK_RWIN = 0x5C;
// The context-menu key, not to be confused with VK_MENU.
inline constexpr std::uint32_t VK_APPS = 0x5D;
inline constexpr std::uint32_t VK_SLEEP = 0x5F;
// The keypad digits run on from here, so digit d is 0x60 + d. With Num Lock off the same keys
// report navigation codes such as VK_HOME and VK_LEFT.
inline constexpr std::uint32_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint32_t VK_NUMPAD1 = 0x61;
inline constexpr std::uint32_t VK_NUMPAD2 = 0x62;
inline constexpr std::uint32_t VK_NUMPAD3 = 0x63;
inline constexpr std::uint32_t VK_NUMPAD4 = 0x64;
inline constexpr std::uint32_t VK_NUMPAD5 = 0x65;
inline constexpr std::uint32_t VK_NUMPAD6 = 0x66;
inline constexpr std::uint32_t VK_NUMPAD7 = 0x67;
inline constexpr std::uint32_t VK_NUMPAD8 = 0x68;
inline constexpr std::uint32_t VK_NUMPAD9 = 0x69;
inline constexpr std::uint32_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint32_t VK_ADD = 0x6B;
inline constexpr std::uint32_t VK_SEPARATOR = 0x6C;
inline constexpr std::uint32_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint32_t VK_DECIMAL = 0x6E;
inline constexpr std::uint32_t VK_DIVIDE = 0x6F;
inline constexpr std::uint32_t VK_F1 = 0x70;  // F1 to F24 are 0x70 to 0x87
// Function key n is 0x70 + n - 1, so F10 is 0x79. Windows sends F10 as WM_SYSKEYDOWN even without
// Alt.
inline constexpr std::uint32_t VK_F10 = 0x79;
inline constexpr std::uint32_t VK_F13 = 0x7C;
inline constexpr std::uint32_t VK_F24 = 0x87;
inline constexpr std::uint32_t VK_NUMLOCK = 0x90;
inline constexpr std::uint32_t VK_SCROLL = 0x91;
// From here to VK_RMENU, left and right alternate: the left code is even and the right one is the
// next number.
inline constexpr std::uint32_t VK_LSHIFT = 0xA0;
inline constexpr std::uint32_t VK_RSHIFT = 0xA1;
inline constexpr std::uint32_t VK_LCONTROL = 0xA2;
inline constexpr std::uint32_t VK_RCONTROL = 0xA3;
inline constexpr std::uint32_t VK_LMENU = 0xA4;
inline constexpr std::uint32_t VK_RMENU = 0xA5;
inline constexpr std::uint32_t VK_BROWSER_BACK = 0xA6;
inline constexpr std::uint32_t VK_BROWSER_FORWARD = 0xA7;
inline constexpr std::uint32_t VK_BROWSER_REFRESH = 0xA8;
inline constexpr std::uint32_t VK_BROWSER_STOP = 0xA9;
inline constexpr std::uint32_t VK_BROWSER_SEARCH = 0xAA;
inline constexpr std::uint32_t VK_BROWSER_FAVORITES = 0xAB;
inline constexpr std::uint32_t VK_BROWSER_HOME = 0xAC;
inline constexpr std::uint32_t VK_VOLUME_MUTE = 0xAD;
inline constexpr std::uint32_t VK_VOLUME_DOWN = 0xAE;
inline constexpr std::uint32_t VK_VOLUME_UP = 0xAF;
inline constexpr std::uint32_t VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr std::uint32_t VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr std::uint32_t VK_MEDIA_STOP = 0xB2;
inline constexpr std::uint32_t VK_MEDIA_PLAY_PAUSE = 0xB3;
inline constexpr std::uint32_t VK_LAUNCH_MAIL = 0xB4;
inline constexpr std::uint32_t VK_LAUNCH_MEDIA_SELECT = 0xB5;
inline constexpr std::uint32_t VK_LAUNCH_APP1 = 0xB6;
inline constexpr std::uint32_t VK_LAUNCH_APP2 = 0xB7;
// The numbered OEM keys depend on the keyboard layout; the characters noted beside them are those
// of the US layout.
inline constexpr std::uint32_t VK_OEM_1 = 0xBA;  // ;:
// Plus, comma, minus and period keep their meaning in every layout, unlike the numbered OEM keys.
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;
inline constexpr std::uint32_t VK_OEM_COMMA = 0xBC;
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;
inline constexpr std::uint32_t VK_OEM_PERIOD = 0xBE;
inline constexpr std::uint32_t VK_OEM_2 = 0xBF;  // /?
inline constexpr std::uint32_t VK_OEM_3 = 0xC0;  // `~
inline constexpr std::uint32_t VK_OEM_4 = 0xDB;  // [{
inline constexpr std::uint32_t VK_OEM_5 = 0xDC;  // \|
inline constexpr std::uint32_t VK_OEM_6 = 0xDD;  // ]}
inline constexpr std::uint32_t VK_OEM_7 = 0xDE;  // '"
// The extra key beside the left Shift on 102-key keyboards.
inline constexpr std::uint32_t VK_OEM_102 = 0xE2;

// --- Window messages --------------------------------------------------------
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_INPUTLANGCHANGE = 0x0051;
// Announces a raw-input report; lParam holds the handle to read it with.
inline constexpr std::uint32_t WM_INPUT = 0x00FF;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
// Sent in place of WM_KEYDOWN while Alt is held, and for F10. Code that tracks held keys must take
// both pairs, since a key pressed with Alt down can be released after Alt is up.
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
// The number skipped before this one, and those before the middle-button and wheel messages,
// belong to double clicks.
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
// The high word of wParam is the signed rotation, in units of WHEEL_DELTA.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr std::uint32_t WM_XBUTTONUP = 0x020C;

// WM_ACTIVATE's wParam.
inline constexpr std::uint32_t WA_INACTIVE = 0;
inline constexpr std::uint32_t WA_ACTIVE = 1;
inline constexpr std::uint32_t WA_CLICKACTIVE = 2;
// The extra button of WM_XBUTTONDOWN/UP, in the high word of wParam.
inline constexpr std::uint32_t XBUTTON1 = 0x0001;
// A number of its own: the second extra button is 2 here, 0x06 as a virtual key and 0x0040 as an
// MK_ flag.
inline constexpr std::uint32_t XBUTTON2 = 0x0002;
// One wheel notch.
inline constexpr std::int32_t WHEEL_DELTA = 120;
// Mouse-message key flags (low word of wParam).
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
// These are bits for what is held during the message: left button with Shift is 0x0001 | 0x0004 =
// 0x0005.
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;
inline constexpr std::uint32_t MK_XBUTTON1 = 0x0020;
inline constexpr std::uint32_t MK_XBUTTON2 = 0x0040;

// --- Raw input --------------------------------------------------------------
inline constexpr std::uint16_t HID_USAGE_PAGE_GENERIC = 0x01;
// A HID usage means something only together with its page; mouse and keyboard are both on the
// generic page.
inline constexpr std::uint16_t HID_USAGE_GENERIC_MOUSE = 0x02;
inline constexpr std::uint16_t HID_USAGE_GENERIC_KEYBOARD = 0x06;
inline constexpr std::uint32_t RIM_INPUT = 0;
// Zero like RIM_INPUT but for another field: this is the device type in the report header, that
// one is the wParam of WM_INPUT.
inline constexpr std::uint32_t RIM_TYPEMOUSE = 0;
inline constexpr std::uint32_t RIM_TYPEKEYBOARD = 1;
inline constexpr std::uint16_t MOUSE_MOVE_RELATIVE = 0x00;
// The relative mode is 0, so it cannot be tested with AND; motion is relative when this bit is
// clear.
inline constexpr std::uint16_t MOUSE_MOVE_ABSOLUTE = 0x01;
inline constexpr std::uint16_t RI_MOUSE_LEFT_BUTTON_DOWN = 0x0001;
// Raw button flags report changes, not held state, with separate bits for down and up. One report
// can carry several: left down with right up is 0x0001 | 0x0008 = 0x0009.
inline constexpr std::uint16_t RI_MOUSE_LEFT_BUTTON_UP = 0x0002;
inline constexpr std::uint16_t RI_MOUSE_RIGHT_BUTTON_DOWN = 0x0004;
inline constexpr std::uint16_t RI_MOUSE_RIGHT_BUTTON_UP = 0x0008;
inline constexpr std::uint16_t RI_MOUSE_MIDDLE_BUTTON_DOWN = 0x0010;
inline constexpr std::uint16_t RI_MOUSE_MIDDLE_BUTTON_UP = 0x0020;
inline constexpr std::uint16_t RI_MOUSE_BUTTON_4_DOWN = 0x0040;
inline constexpr std::uint16_t RI_MOUSE_BUTTON_4_UP = 0x0080;
inline constexpr std::uint16_t RI_MOUSE_BUTTON_5_DOWN = 0x0100;
inline constexpr std::uint16_t RI_MOUSE_BUTTON_5_UP = 0x0200;
// Says that the report's button data field holds a signed wheel movement.
inline constexpr std::uint16_t RI_MOUSE_WHEEL = 0x0400;
inline constexpr std::uint16_t RI_KEY_MAKE = 0;
// The release bit. A press is its absence, as RI_KEY_MAKE is 0.
inline constexpr std::uint16_t RI_KEY_BREAK = 1;
// Marks the E0 scan-code prefix, which separates right Ctrl from left Ctrl. It combines with the
// release bit, so letting go of right Ctrl gives 2 | 1 = 3.
inline constexpr std::uint16_t RI_KEY_E0 = 2;
inline constexpr std::uint16_t RI_KEY_E1 = 4;

// --- XInput -----------------------------------------------------------------
inline constexpr std::uint32_t XUSER_MAX_COUNT = 4;
// Button bits combine in wButtons: a diagonal up and right on the pad is 0x0001 | 0x0008 = 0x0009.
// The bits 0x0400 and 0x0800 have no name here.
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
inline constexpr std::uint16_t XINPUT_GAMEPAD_START = 0x0010;
inline constexpr std::uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
inline constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
inline constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
inline constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
inline constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
inline constexpr std::uint16_t XINPUT_GAMEPAD_A = 0x1000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_B = 0x2000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_X = 0x4000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_Y = 0x8000;
// What XInput returns for a slot without a pad. It is a plain Win32 error number, not an HRESULT,
// so sign tests for failure do not apply.
inline constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

// The pad report of XInput: buttons, triggers 0..255, sticks -32768..32767
// with up and right positive.
struct XINPUT_GAMEPAD {
    std::uint16_t wButtons;
    std::uint8_t bLeftTrigger;
    std::uint8_t bRightTrigger;
    // The range is lopsided: -32768 has no positive counterpart in 16 bits, so widen before
    // negating or taking a magnitude.
    std::int16_t sThumbLX;
    std::int16_t sThumbLY;
    std::int16_t sThumbRX;
    std::int16_t sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12);

// --- DirectInput ------------------------------------------------------------
inline constexpr std::uint32_t DIRECTINPUT_VERSION = 0x0800;
inline constexpr HRESULT DI_OK = S_OK;
// A success code that is not zero: a test for a non-negative result accepts it, a comparison with
// DI_OK does not.
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
// Has the same value as E_ACCESSDENIED, so a switch cannot list both names; the same goes for
// DIERR_INVALIDPARAM and E_INVALIDARG.
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = E_ACCESSDENIED;
// Codes of the form 0x8007xxxx wrap a Win32 error in the low 16 bits, here 12.
inline constexpr HRESULT DIERR_NOTACQUIRED = MakeHResult(0x8007000C);
inline constexpr HRESULT DIERR_NOTINITIALIZED = MakeHResult(0x80070015);
// Access to the device was lost; it has to be acquired again before it can be read.
inline constexpr HRESULT DIERR_INPUTLOST = MakeHResult(0x8007001E);
inline constexpr HRESULT DIERR_DEVICENOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT DIERR_UNPLUGGED = MakeHResult(0x80040209);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;

// Capability flags and device types (low byte of the type; the second byte
// is the sub-type).
inline constexpr std::uint32_t DIDC_ATTACHED = 0x00000001;
inline constexpr std::uint32_t DIDC_POLLEDDEVICE = 0x00000002;
// The device types are consecutive numbers, not bits, so mask the type with 0xFF and compare:
// 0x0214 gives 0x14, a joystick, with sub-type 2, the standard one.
inline constexpr std::uint32_t DI8DEVTYPE_MOUSE = 0x12;
inline constexpr std::uint32_t DI8DEVTYPE_KEYBOARD = 0x13;
inline constexpr std::uint32_t DI8DEVTYPE_JOYSTICK = 0x14;
inline constexpr std::uint32_t DI8DEVTYPE_GAMEPAD = 0x15;
inline constexpr std::uint32_t DI8DEVTYPE_DRIVING = 0x16;
inline constexpr std::uint32_t DI8DEVTYPE_FLIGHT = 0x17;
inline constexpr std::uint32_t DI8DEVTYPE_1STPERSON = 0x18;
inline constexpr std::uint32_t DI8DEVTYPE_SCREENPOINTER = 0x1A;
inline constexpr std::uint32_t DI8DEVTYPE_REMOTE = 0x1B;
inline constexpr std::uint32_t DI8DEVTYPE_SUPPLEMENTAL = 0x1C;
inline constexpr std::uint32_t DI8DEVTYPEJOYSTICK_STANDARD = 0x02;

// The device capabilities record.
struct DIDEVCAPS {
    // DirectInput expects the caller to set this to the record's size before asking for the
    // capabilities.
    std::uint32_t dwSize;
    std::uint32_t dwFlags;
    // Holds type and sub-type in its two low bytes, so comparing the whole field with a
    // DI8DEVTYPE_ value fails once a sub-type is set.
    std::uint32_t dwDevType;
    std::uint32_t dwAxes;
    std::uint32_t dwButtons;
    std::uint32_t dwPOVs;
    std::uint32_t dwFFSamplePeriod;
    std::uint32_t dwFFMinTimeResolution;
    std::uint32_t dwFirmwareRevision;
    std::uint32_t dwHardwareRevision;
    std::uint32_t dwFFDriverVersion;
};
// Eleven fields of 4 bytes each.
static_assert(sizeof(DIDEVCAPS) == 44);

// The extended joystick state of 272 bytes: position axes, two sliders, four
// POV hats in hundredths of degrees clockwise from up (0xFFFFFFFF centred),
// 128 buttons (bit 7 = down), then velocity, acceleration and force fields.
struct DIJOYSTATE2 {
    std::int32_t lX;
    std::int32_t lY;
    std::int32_t lZ;
    std::int32_t lRx;
    std::int32_t lRy;
    std::int32_t lRz;
    std::int32_t rglSlider[2];
    // Right is 9000 and down is 18000. Check for the centred value before using it as an angle.
    std::uint32_t rgdwPOV[4];
    // Test with 0x80 rather than for the value 1. The array starts at byte 48, after 24 bytes of
    // axes, 8 of sliders and 16 of hats.
    std::uint8_t rgbButtons[128];
    // Velocity, acceleration and force each repeat the six axes and two sliders, 32 bytes a group.
    std::int32_t lVX;
    std::int32_t lVY;
    std::int32_t lVZ;
    std::int32_t lVRx;
    std::int32_t lVRy;
    std::int32_t lVRz;
    std::int32_t rglVSlider[2];
    std::int32_t lAX;
    std::int32_t lAY;
    std::int32_t lAZ;
    std::int32_t lARx;
    std::int32_t lARy;
    std::int32_t lARz;
    std::int32_t rglASlider[2];
    std::int32_t lFX;
    std::int32_t lFY;
    std::int32_t lFZ;
    std::int32_t lFRx;
    std::int32_t lFRy;
    std::int32_t lFRz;
    std::int32_t rglFSlider[2];
};
// 176 bytes up to the end of the buttons plus three groups of 32 make 272; reordering fields would
// pass this check but still break the layout.
static_assert(sizeof(DIJOYSTATE2) == 272);
