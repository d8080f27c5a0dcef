#pragma once

// The main window's placement and looks, and the switch between windowed,
// fullscreen (exclusive) and full-monitor presentation with the device reset
// it needs.
//
// Modes: 0 windowed, 1 fullscreen (the device owns the display), 2
// full-monitor (a windowed device covering the whole monitor, only reached
// from fullscreen). The windowed flag (Shell.WindowedFlag) is the game's
// windowed state for everyone else.

#include <cstdint>

#include "platform/win32_types.h"

// Window styles, with their Windows values (they choose the look).
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_MAXIMIZE = 0x01000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000u;

inline constexpr std::uint32_t kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr std::uint32_t kWindowedExStyle = WS_EX_APPWINDOW;
inline constexpr std::uint32_t kFullscreenStyle = WS_POPUP | WS_VISIBLE | WS_MAXIMIZE;
inline constexpr std::uint32_t kFullscreenExStyle = WS_EX_APPWINDOW | WS_EX_TOPMOST;

// Grows a client rectangle to the window's outer rectangle for `style` at
// `dpi`: the window system's frame of the main window for a style with a
// caption (none before the window exists), and the menu strip when
// `has_menu`. False for a null rectangle.
bool AdjustWindowRectForDpi(RECT* rect, std::uint32_t style, bool has_menu, std::uint32_t ex_style,
                            std::uint32_t dpi);

// The primary monitor's full rectangle, and the rectangle of the monitor
// holding most of `window` (the primary one when that cannot be told).
RECT PrimaryMonitorRect();
RECT WindowMonitorRect(void* window);
// The monitor of the device's adapter.
RECT AdapterMonitorRect();

// The stored "WindowRect" (section "main", 16 bytes); false when absent or
// of another size.
bool ReadStoredWindowRect(RECT* rect);
void WriteStoredWindowRect(const RECT& rect);
// A window of `width` x `height` at (left, top), kept inside `monitor`:
// left = max(monitor left, min(left, monitor right - width)), top alike.
RECT ClampToMonitor(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    const RECT& monitor);

// Stores the main window's outer rectangle as "WindowRect": only once the
// device is set up, while windowed, not minimised and visible.
void SaveWindowRect();
// Windowed only: puts the main window back at the stored position (centred
// on the primary screen when none is stored), kept on its monitor, without
// resizing it.
void RestoreWindowRect();
// Windowed only: resizes the main window (not moving it) to the frame of a
// client of the screen size at `dpi` (0: its monitor's); the disguise
// follows.
void FitWindowToDpi(std::uint32_t dpi);

// The window's look, menu and placement for `mode`, without a device reset.
void SwitchWindowMode(std::int32_t mode);
// The full switch with device reset; false when the device is lost, cannot
// render into a window, or the reset failed (the reset request then tells
// the frame function to try the other mode).
bool SetScreenMode(std::int32_t mode);
// Fullscreen when windowed, windowed otherwise.
bool ToggleScreenMode();
// In fullscreen: the window back on its adapter's monitor (with a device
// reset when it had moved), and the menu strip repainted.
void RefreshFullscreenWindow();
// Not windowed and on adapter 0: pointer positions are then screen positions.
bool IsFullscreenOnFirstAdapter();

// The device is in exclusive fullscreen now.
bool DeviceIsExclusiveFullscreen();
