/*
 * Answers the window bar's questions and carries out its commands by forwarding them to the
 * scenario state, the button bar, the cursor and the ports for history, links, menus, snapshots
 * and system windows. The host holds no data of its own, so each answer reflects the state at the
 * moment of the call. Index checks are made here for the arrays it reads directly. Opacity, mode
 * and pointer changes do more than forward: they also update the button bar or the frame's input.
 */
#include "script/state/scenario_bar_host.h"

#include <algorithm>

#include "app/cursor.h"
#include "app/process.h"
#include "app/shell_state.h"
#include "device/sound/sound_by_name.h"
#include "device/sprite/sprite.h"
#include "platform/window.h"
#include "script/message/window_bar.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/link_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"
#include "script/state/system_window_port.h"

namespace {

class Host final : public WindowBarHost {
public:
    bool SystemFlag(int flag) override { return GetSystemFlag(flag); }
    void ClearSystemFlag(int flag) override { SetSystemFlag(flag, false); }
    bool TopProcessIsScript() override { return CProcess::IsTop("Script"); }
    bool SystemWindowOpen() override { return SystemWindows().SystemWindowOpen(); }
    bool SaveOrLoadMenuOpen() override { return SystemWindows().SaveOrLoadMenuOpen(); }
    bool MessageWasRead() override { return Snapshots().MessageWasRead(); }
    bool AllMenusHidden() override { return FrameMenus().AllMenusHidden(); }
    bool MessageWindowReady() override { return IsButtonBarUsable(); }
    bool LinksExist() override { return Links().LinksExist(); }
    bool MainWindowForeground() override { return Scenario().input.main_window_active; }

    std::size_t BacklogEntries() override { return History().BacklogEntries(); }
    bool BacklogShown() override { return History().BacklogShown(); }
    void OpenBacklog() override { History().OpenBacklog(); }
    void CloseBacklog() override { History().CloseBacklog(); }
    bool ToggleSystemMenu() override { return SystemWindows().ToggleSystemMenu(); }
    bool CloseSystemWindows() override { return SystemWindows().CloseSystemWindows(); }
    // The port's answer whether a menu opened is dropped, so the bar cannot learn of a refusal
    // from this call.
    void OpenSaveMenu() override { SystemWindows().OpenSaveMenu(false, false); }
    void OpenLoadMenu() override { SystemWindows().OpenLoadMenu(false); }
    void QuickSave() override { SystemWindows().QuickSave(); }
    void QuickLoad() override { SystemWindows().QuickLoad(); }
    void CancelPointerGlide() override { CancelCursorGlide(); }

    void PlaySound(const char16_t* name) override { tavrin::sound::play(name, 1.0f, 0.0f); }

    bool ButtonRect(int button, RECT* rect) override { return GetButtonRect(button, true, rect); }
    bool ButtonEnabled(int button) override {
        // An index outside 0 to 7 counts as a disabled button, so 8, the hover code's value for no
        // button, may be passed in.
        return button >= 0 && button < kWindowButtonCount && GetButtonBar().enabled[button];
    }
    int ButtonState(int button) override {
        // Outside the range the answer is 0, the same as kButtonEnable; ButtonEnabled tells the
        // two cases apart.
        return button >= 0 && button < kWindowButtonCount ? GetButtonBar().states[button] : 0;
    }
    // The leading colons are needed: without them the name would find this method and call itself
    // without end.
    void SetButtonState(int button, int state) override { ::SetButtonState(button, state); }
    void RefreshButtonHover() override { UpdateButtonHoverAtCursor(); }
    int BarSide() override { return GetButtonBarSide(); }
    RECT BarFrameRect() override {
        // The rectangle stays empty when slot 0 has no frame. Slot 0 is used even while slot 1 is
        // the current window, as the buttons belong to its frame.
        RECT r{0, 0, 0, 0};
        if (const ISprite* frame = Scenario().slots[0].frame.get())
            frame->GetBounds(&r);
        return r;
    }
    void ApplyBarOpacity(double opacity) override {
        // The opacity is stored before the bar is placed, so the placing can already use the new
        // value.
        GetButtonBar().alpha = opacity;
        PlaceButtonBar();
    }
    void ModesChanged() override {
        // Enabled states are refreshed before the hover, so that the hover is worked out after the
        // new modes have taken effect.
        RefreshButtonEnabled();
        UpdateButtonHoverAtCursor();
    }

    bool KeyDown(int vk) override { return Scenario().input.KeyDown(vk); }
    bool KeyTriggered(int vk) override { return Scenario().input.KeyTriggered(vk); }
    bool KeyRepeated(int vk) override {
        // The array is read directly, so key codes outside 0 to 255 have to be turned away first.
        return vk >= 0 && vk < 256 && Scenario().input.repeated[vk] != 0;
    }
    bool CustomKeyTriggered(int key) override { return Scenario().input.CustomKeyTriggered(key); }
    bool PadButtonDown(int button) override {
        return button >= 0 && button < 4 && Scenario().input.pad_down[button];
    }
    bool PadButtonTriggered(int button) override {
        return button >= 0 && button < 4 && Scenario().input.pad_triggered[button];
    }
    float PadStickX() override {
        const ScenarioInput& in = Scenario().input;
        // A range of 0 would divide by zero, so at least 1 is used. With a range of 1000, a stick
        // at 500 gives 0.5 and one at -1200 is held at -1.
        const int range = std::max(1, in.stick_range);
        return std::clamp(static_cast<float>(in.stick_x) / static_cast<float>(range), -1.0f, 1.0f);
    }
    bool MouseLeftTriggered() override { return Scenario().input.left_triggered; }
    bool MouseLeftReleased() override { return Scenario().input.left_released; }
    POINT Pointer() override { return Scenario().input.cursor; }
    // At once: the pointer is put there and any glide ends; otherwise the
    // cursor glides there from the next frame on.
    bool MovePointer(POINT to, bool at_once) override {
        if (at_once) {
            // The glide ends first, so it cannot carry the pointer away from the point set next.
            CancelCursorGlide();
            SetPointerPosition(to);
        } else {
            StartCursorGlide(to);
        }
        ScenarioInput& in = Scenario().input;
        // Pointer() reads this field, so an immediate move shows within the same frame; a glide
        // leaves the old position in place.
        if (at_once)
            in.cursor = to;
        // Judged by the target even when the glide has only begun. The right and bottom edges are
        // outside: at a width of 1280, x 1279 is inside and 1280 is not.
        in.cursor_inside =
            to.x >= 0 && to.y >= 0 && to.x < Shell.ScreenWidth && to.y < Shell.ScreenHeight;
        return in.cursor_inside;
    }
    std::int32_t WheelAccumulator() override { return Scenario().wheel; }
    std::int32_t WheelHalfNotch() override { return Scenario().input.wheel_half_notch; }
    double WheelHoldOff() override { return Scenario().wheel_hold_off; }

    std::int32_t ScreenWidth() override { return Shell.ScreenWidth; }
    std::int32_t ScreenHeight() override { return Shell.ScreenHeight; }
    double ScreenScale() override { return Shell.ScreenScale; }
};

}  // namespace

WindowBarHost& ScenarioBarHost() {
    // Made on the first call and kept until the program ends, so callers may hold the reference.
    static Host host;
    return host;
}
