#pragma once

// The message window's button bar and modes: what the eight buttons do, how
// keys, a pad and the mouse work the bar, the bar's fade when the pointer is
// away, the skip and auto modes, the click-wait icon's mode animations and
// the window's show and hide.
//
// The scenario process, the slots, the buttons' sprites and the menus are
// reached through WindowBarHost, which the scenario implements.

#include <cstdint>
#include <string>

#include "device/gfx/d3d_records.h"  // POINT
#include "platform/win32_types.h"

enum WindowButton : std::int32_t {
    kButtonSkip,
    kButtonAuto,
    kButtonLog,
    kButtonMenu,
    kButtonSave,
    kButtonQuickSave,
    kButtonLoad,
    kButtonQuickLoad,
    kButtonNone,
};

// What the bar needs of the scenario and its neighbours.
class WindowBarHost {
public:
    virtual ~WindowBarHost() = default;

    // The scenario's numbered system flags (4 forbids skip; 5 the backlog;
    // 8 skip, auto, backlog and the skip key; 20 the Control key; 24 a held
    // Control key until released).
    virtual bool SystemFlag(int flag) = 0;
    virtual void ClearSystemFlag(int flag) = 0;
    virtual bool TopProcessIsScript() = 0;
    virtual bool SystemWindowOpen() = 0;
    virtual bool SaveOrLoadMenuOpen() = 0;
    virtual bool MessageWasRead() = 0;
    virtual bool AllMenusHidden() = 0;
    virtual bool MessageWindowReady() = 0;
    virtual bool LinksExist() = 0;
    virtual bool MainWindowForeground() = 0;

    virtual std::size_t BacklogEntries() = 0;
    virtual bool BacklogShown() = 0;
    virtual void OpenBacklog() = 0;
    virtual void CloseBacklog() = 0;
    // True when the system menu opened (or its windows closed).
    virtual bool ToggleSystemMenu() = 0;
    // True when a system window was open.
    virtual bool CloseSystemWindows() = 0;
    virtual void OpenSaveMenu() = 0;
    virtual void OpenLoadMenu() = 0;
    virtual void QuickSave() = 0;
    virtual void QuickLoad() = 0;
    virtual void CancelPointerGlide() = 0;

    virtual void PlaySound(const char16_t* name) = 0;

    // The buttons (their sprites belong to the window frame).
    virtual bool ButtonRect(int button, RECT* rect) = 0;
    virtual bool ButtonEnabled(int button) = 0;
    virtual int ButtonState(int button) = 0;
    virtual void SetButtonState(int button, int state) = 0;
    virtual void RefreshButtonHover() = 0;
    // 1 upper, 2 lower, -2 left, -1 right, 0 none.
    virtual int BarSide() = 0;
    virtual RECT BarFrameRect() = 0;
    virtual void ApplyBarOpacity(double opacity) = 0;
    // The click-wait icon follows the modes.
    virtual void ModesChanged() = 0;

    // Input of this frame.
    virtual bool KeyDown(int virtual_key) = 0;
    virtual bool KeyTriggered(int virtual_key) = 0;
    virtual bool KeyRepeated(int virtual_key) = 0;  // first press and repeats
    virtual bool CustomKeyTriggered(int key) = 0;
    virtual bool PadButtonDown(int button) = 0;
    virtual bool PadButtonTriggered(int button) = 0;
    virtual float PadStickX() = 0;  // -1..1
    virtual bool MouseLeftTriggered() = 0;
    virtual bool MouseLeftReleased() = 0;
    virtual POINT Pointer() = 0;
    // Moves the pointer at once (true) or lets it glide; true when the
    // pointer is inside the client area afterwards.
    virtual bool MovePointer(POINT to, bool at_once) = 0;
    virtual std::int32_t WheelAccumulator() = 0;
    virtual std::int32_t WheelHalfNotch() = 0;
    virtual double WheelHoldOff() = 0;

    // The screen in back-buffer pixels and its scale.
    virtual std::int32_t ScreenWidth() = 0;
    virtual std::int32_t ScreenHeight() = 0;
    virtual double ScreenScale() = 0;
};

// The settings the bar reads.
struct WindowBarSettings {
    bool skip_unseen = false;      // "MsgSkipUnseen"
    bool auto_hide = false;        // "MsgBtnAutoHide"
    bool cursor_auto_move = true;  // "CursorAutoMove"
    bool pause_inactive = false;   // "PauseInactive"
};

// The modes and the bar's own state.
struct WindowBarState {
    bool skip_latch = false;
    bool skip_now = false;  // the skip state of this frame
    bool auto_mode = false;
    bool page_wait = false;
    bool auto_remembered = false;  // auto mode remembered the page wait
    bool remembered_page_wait = false;
    std::uint32_t auto_wait = 0;  // milliseconds
    int pressed = kButtonNone;
    int pointer_mode = 0;  // 0 idle, 1 moved by the program, 2 gliding
    double opacity = 0.0;
    RECT hot{0x7FFFFFFF, 0, 0, 0};
};

class WindowBar {
public:
    WindowBar(WindowBarHost& host, WindowBarSettings settings) : host_(host), settings_(settings) {}

    bool PressWindowButton(int index, bool on);
    bool OpenBacklogFromWindow();
    // `handled` in and out; `pointer_inside` receives where a moved pointer
    // ended up.
    void HandleWindowButtonInput(bool& handled, bool& pointer_inside);
    void UpdateWindowBar(POINT pointer, double dt);
    bool MovePointerOffButton(POINT point, bool& pointer_inside);
    void ToggleSkip();
    void ToggleAuto();
    bool IsSkipRequested();
    bool IsWheelAdvance();

    WindowBarState& State() { return state_; }
    WindowBarSettings& Settings() { return settings_; }

private:
    void MoveOff(int button, bool& pointer_inside);
    void Apply(POINT to, bool wrapped, bool& pointer_inside);
    int NearestButton(POINT p);
    int NextButton(int from, int direction, bool& wrapped);

    WindowBarHost& host_;
    WindowBarSettings settings_;
    WindowBarState state_;
};
