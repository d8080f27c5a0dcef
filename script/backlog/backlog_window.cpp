// The backlog window's opening, closing, navigation and per-frame input.

#include "script/backlog/backlog_window.h"

#include <algorithm>
#include <limits>

#include "app/process.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/math/math_helpers.h"
#include "device/sound/character_voice.h"
#include "device/sound/sound_levels.h"
#include "device/sprite/sprite.h"
#include "device/texture/d3d_texture.h"
#include "platform/win32_input.h"
#include "script/backlog/backlog.h"
#include "script/state/click_wait_icon.h"
#include "script/state/link_port.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"
#include "script/state/voice_port.h"

namespace {

using tavrin::SaturatingTruncate;

constexpr double kWindowFadeSeconds = 0.2;
// Set when the window closes; until it runs out, a wheel turn cannot open the window again.
constexpr double kWheelHoldOff = 0.5;
constexpr std::int32_t kDragReach = 426;      // how far beside the bar a drag still follows
constexpr std::int32_t kNoSelectStrip = 166;  // the right edge where slots are not hit
constexpr int kCustomEnter = 4;
constexpr int kCustomEscape = 5;
constexpr int kVirtualKeyPadAccept = 0xC3;
constexpr std::int32_t kPointingShape = 1;

// The requests Update boils all devices down to. The values equal the Windows virtual-key codes,
// and 0 is what KeyRepeatTimer takes as no key held.
enum Key : std::int32_t {
    kKeyNone = 0,
    kKeyClose = 27,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyUp = 38,
    kKeyDown = 40,
};

// Left and top belong to the rectangle, right and bottom do not, so two that touch never both
// claim a point.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

double FadeLength() {
    return Settings.AdvEffectEnable ? kWindowFadeSeconds : 0.0;
}

bool SystemWindowOpen() {
    return SystemWindows().SystemWindowOpen();
}

bool CurrentWindowShown() {
    // The mask keeps the index at 0 or 1, the two message windows.
    ScenarioState& s = Scenario();
    return s.display.state[s.display.current & 1] == kDisplayShownCurrent;
}

// The slot under `p`: inside the screen rectangle but not its rightmost
// strip; -1 elsewhere.
int SlotAt(const BacklogGeometry& g, POINT p) {
    RECT hit = g.screen;
    hit.right -= kNoSelectStrip;
    if (!Inside(hit, p) || g.h <= 0)
        return -1;
    // A height that does not divide by four leaves spare rows at the bottom, and the clamp gives
    // them to the last slot. At 722 pixels h is 180, so row 721 yields 4 and becomes 3.
    return std::clamp((p.y - g.screen.top) / g.h, 0, CBacklog::kSlots - 1);
}

BacklogPicture LoadFramePicture() {
    BacklogPicture picture;
    const char16_t* path = CreateFileName(GetReadKindTable(), 17, u"frame4");
    Ref<D3DTexture> texture;
    // The tests run in this order so that no null path is loaded and no null texture is read. On
    // failure the returned picture has no texture, which hides the buttons and the bar.
    if (!path ||
        FAILED(D3D_LoadTexture(path, texture.out(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
        !texture || !texture->texture)
        return picture;
    picture.width = static_cast<std::int32_t>(texture->image_width);
    picture.height = static_cast<std::int32_t>(texture->image_height);
    picture.texture = std::move(texture);
    return picture;
}

}  // namespace

// Derives each size from the one before, cutting fractions off. A font size of 25 gives a cell of
// 27 (27.5) and a pitch of 39 (39.15). On a 1280 x 720 screen a slot is 180 high, and the column
// of 28 cells, 756 wide, starts at 262.
BacklogGeometry BacklogGeometry::Current() {
    BacklogGeometry g;
    g.screen = Shell.ContentRect;
    g.scale = Shell.ScreenScale;
    g.s = MessageFontSize();
    g.c = SaturatingTruncate(g.s * 1.1);
    g.p = SaturatingTruncate(g.c * 1.45);
    g.h = (g.screen.bottom - g.screen.top) / 4;
    g.x0 = g.screen.left + (g.screen.right - g.screen.left - 28 * g.c) / 2;
    return g;
}

// The button takes half the picture's width and height and sits in the right-hand corner, top or
// bottom by `up`. Success does not set `shown`; the caller assigns the result to it.
bool CBacklogArrowButton::Build(const BacklogPicture& picture, const RECT& screen) {
    if (!picture.texture || picture.width < 2 || picture.height < 2) {
        shown = false;
        return false;
    }
    const std::int32_t w = picture.width / 2;
    const std::int32_t h = picture.height / 2;
    rect.left = screen.right - w;
    rect.right = screen.right;
    rect.top = up ? screen.top : screen.bottom - h;
    rect.bottom = rect.top + h;
    return true;
}

// Half the picture's height serves as the height of an arrow and of the thumb. The track is the
// range of the thumb's top edge, so it gives up three halves: both arrows and the thumb itself.
// With a picture 80 high on a 720 screen the top runs from 40 over a length of 600, and at the end
// the thumb covers 640 to 680, just above the down arrow.
void CBacklogScrollBar::Set(const BacklogPicture& picture, const RECT& screen,
                            std::int32_t new_position, std::int32_t new_maximum) {
    if (!picture.texture || picture.width < 2 || picture.height < 4) {
        shown = false;
        return;
    }
    const std::int32_t w = picture.width / 2;
    const std::int32_t half = picture.height / 2;
    // At least 1, because the thumb's place is divided by it.
    maximum = std::max(1, new_maximum);
    position = std::clamp(new_position, 0, maximum);
    track_top = screen.top + half;
    track_length = (screen.bottom - screen.top) - 3 * half;
    thumb_height = half;
    thumb.left = screen.right - w + 2;
    thumb.right = thumb.left + w;
    page_area = RECT{screen.right - w, screen.top + picture.height / 4, screen.right,
                     screen.bottom - picture.height / 4};
    // During a drag Update places the thumb under the pointer, and snapping it to a whole position
    // here would make it jump. The product is formed in 64 bits so that a long history cannot
    // overflow it. Position 3 of 6 on a track of 600 from 40 puts the top at 340.
    if (!drag_start)
        PlaceThumb(track_top + static_cast<std::int32_t>(static_cast<std::int64_t>(track_length) *
                                                         position / maximum));
    shown = true;
}

void CBacklogScrollBar::PlaceThumb(std::int32_t top) {
    thumb.top = top;
    thumb.bottom = top + thumb_height;
}

// Call it once a frame with the key held. With a delay of 0.5 and an interval of 0.1 it fires at
// once, again after half a second, then every tenth. Changing to another key starts over with an
// immediate fire.
bool KeyRepeatTimer::Fire(std::int32_t key, double dt, double delay, double interval) {
    if (key == 0) {
        Reset();
        return false;
    }
    if (key != last_key || first) {
        last_key = key;
        first = false;
        remaining = delay;
        return true;
    }
    remaining -= dt;
    if (remaining > 0.0)
        return false;
    // Set afresh, not added to, so time overshot is dropped and a long frame gives one action, not
    // a burst.
    remaining = interval;
    return true;
}

void KeyRepeatTimer::Reset() {
    first = true;
    remaining = 0.0;
    last_key = 0;
}

CBacklogWindow::CBacklogWindow() {
    up_button.up = true;
    down_button.up = false;
}

CBacklogWindow::~CBacklogWindow() = default;

// One timer outlives the windows, so a key held to open the backlog goes on with its repeat delay
// instead of firing again at once in the new window.
KeyRepeatTimer& BacklogKeyRepeat() {
    static KeyRepeatTimer timer;
    return timer;
}

bool CBacklog::IsOpen() const {
    return WindowActive();
}

bool CBacklog::IsOpenAndFree() const {
    return IsOpen() && !SystemWindowOpen();
}

bool CBacklog::HasEntryAt(int slot) const {
    // The open test comes before the window is touched and the range test before the index.
    return IsOpen() && slot >= 0 && slot < kSlots && window_->slots[slot] != nullptr;
}

// True as soon as one of the entry's voices has a volume above zero; an entry without voices gives
// false.
bool CBacklog::EntryVoiceVolume(int slot) const {
    if (!HasEntryAt(slot) || SystemWindowOpen() || VoiceVolumeLevel.load() <= 0)
        return false;
    for (const std::u16string& voice : window_->slots[slot]->voices)
        if (GetCharacterVoiceVolume(voice.c_str(), false) > 0)
            return true;
    return false;
}

bool CBacklog::CanOpen() const {
    ScenarioState& s = Scenario();
    return !history_.empty() && s.Modes().page_wait && CurrentWindowShown() &&
           CProcess::IsTop("Script") && !SystemWindowOpen() &&
           !SystemWindows().SaveOrLoadMenuOpen() && !GetSystemFlag(kFlagDisableInput) &&
           !GetSystemFlag(kFlagDisableLog);
}

// Builds a new window over the history and puts the message windows and click icon out of sight,
// noting in the window what was shown so that Close can bring it back. It does not check CanOpen
// itself; ScrollBack does so before calling.
void CBacklog::Open(bool from_oldest) {
    if (window_ && window_->active)
        return;
    window_.reset();  // one still fading out goes at once
    ScenarioState& s = Scenario();
    WindowBarState& m = s.Modes();
    // Auto mode ends when the reader opens the backlog. Skipping ends with it unless
    // MsgSkipLowCancel is set, in which case the latch stays.
    if (m.auto_mode || m.skip_latch) {
        m.auto_mode = false;
        m.auto_wait = 0;
        if (s.error != 0)
            s.error = -1;
        if (!Settings.MsgSkipLowCancel) {
            m.skip_latch = false;
            m.skip_now = false;
        }
        RefreshButtonEnabled();
        SyncModeIndicator();
    }
    window_ = std::make_unique<CBacklogWindow>();
    window_->fade_length = FadeLength();
    window_->fade = window_->fade_length;
    ClearFontCache();
    const std::int32_t count = static_cast<std::int32_t>(history_.size());
    // FillVisible packs a short history into the lower slots, so the oldest entry need not be in
    // slot 0 and is searched for. With two entries the search stops at slot 2.
    if (from_oldest) {
        window_->view = 0;
        FillVisible();
        window_->selected = -1;
        for (int k = 0; k < kSlots; ++k)
            if (window_->slots[k]) {
                window_->selected = k;
                break;
            }
    } else {
        // The newest entry lands in the last slot: ten entries give a view of 6, showing entries 6
        // to 9.
        window_->view = std::max(0, count - kSlots);
        window_->selected = FillVisible();
    }
    s.backlog_timer = kWindowFadeSeconds;
    UpdateScrollControls();
    for (int n = 0; n < 2; ++n) {
        if (s.display.state[n] == kDisplayShownCurrent) {
            window_->slot_shown[n] = true;
            HideMessageWindow(s.display, false, Settings.AdvEffectEnable != 0);
        }
    }
    const ISprite* icon = s.click_icon.get();
    // Must be read before the icon is hidden below, or Close would restore it as hidden. Without a
    // sprite the state comes from click_flags.
    window_->click_icon_shown = icon ? (icon->flags & 1u) != 0 : (s.click_flags & 2u) != 0;
    SetClickWaitShown(false);
    if (Settings.VoiceSkip && Voices().VoicesPlaying())
        Voices().StopAllVoices();
}

// The window object stays, only inactive, so its fade can still run down in Update. References to
// it held by the Scroll methods therefore remain valid after this call.
void CBacklog::Close() {
    if (!window_ || !window_->active)
        return;
    ScenarioState& s = Scenario();
    window_->active = false;
    for (int n = 0; n < 2; ++n) {
        if (!window_->slot_shown[n])
            continue;
        // Another window marked shown but not current gives way before this one returns: in dual
        // display it becomes current as well, otherwise it is hidden.
        for (std::int32_t& state : s.display.state)
            if (state == kDisplayShownNotCurrent)
                state = s.display.dual ? kDisplayShownCurrent : kDisplayHidden;
        s.display.state[n] = kDisplayShownCurrent;
        s.display.fade_time = WindowFadeSeconds(Settings.AdvEffectEnable != 0);
    }
    SetClickWaitShown(window_->click_icon_shown);
    s.backlog_timer = kWindowFadeSeconds;
    window_->fade_length = FadeLength();
    window_->fade = window_->fade_length;
    ClearFontCache();
}

// Points the slots at the entries from `view` on, packed towards the bottom. Two entries with a
// view of 0 go to slots 2 and 3, and the upper slots stay null. Returns the last slot, or -1 for
// an empty history. The pointers are borrowed from history_, so they hold only as long as those
// entries do.
int CBacklog::FillVisible() {
    if (!window_)
        return -1;
    const std::int32_t count = static_cast<std::int32_t>(history_.size());
    const std::int32_t shown = std::clamp(count - window_->view, 0, kSlots);
    window_->slots.fill(nullptr);
    for (int k = kSlots - shown; k < kSlots; ++k)
        window_->slots[k] = history_[window_->view + k - (kSlots - shown)].get();
    window_->redraw = true;
    window_->snapshot_ready = false;
    return shown > 0 ? kSlots - 1 : -1;
}

// Out-of-range offsets are clamped, so callers may pass view - 3 or view + 3 unchecked; ten
// entries allow 0 to 6. The selected slot number stays, which means the selection passes to the
// entry that moved into that slot. False means the view was already there.
bool CBacklog::ScrollTo(std::int32_t offset) {
    if (!window_)
        return false;
    const std::int32_t count = static_cast<std::int32_t>(history_.size());
    const std::int32_t view = std::clamp(offset, 0, std::max(0, count - kSlots));
    if (view == window_->view)
        return false;
    window_->view = view;
    FillVisible();
    UpdateScrollControls();
    return true;
}

void CBacklog::UpdateScrollControls() {
    if (!window_)
        return;
    CBacklogWindow& w = *window_;
    const std::int32_t count = static_cast<std::int32_t>(history_.size());
    // Four entries fit without scrolling, so the picture is not even loaded for them.
    if (count < 5) {
        w.up_button.shown = w.down_button.shown = w.bar.shown = false;
        return;
    }
    if (!w.picture.texture)
        w.picture = LoadFramePicture();
    const RECT screen = BacklogGeometry::Current().screen;
    const std::int32_t last = count - kSlots;
    // An arrow is built only when there is something left to scroll to on its side.
    w.up_button.shown = w.view > 0 && w.up_button.Build(w.picture, screen);
    w.down_button.shown = w.view < last && w.down_button.Build(w.picture, screen);
    w.bar.Set(w.picture, screen, w.view, last);
    w.redraw = true;
}

void CBacklog::Select(int slot, bool sound) {
    // Choosing the same slot again causes neither a redraw nor a sound.
    if (!window_ || slot == window_->selected)
        return;
    window_->selected = slot;
    window_->redraw = true;
    if (sound)
        PlaySound(u"se004");
}

// Moves the selection `steps` slots by `delta`, stopping at an empty slot or
// the edge; true when it moved.
bool CBacklog::MoveSelection(int delta, int steps, bool sound) {
    // Walks one slot at a time so that it can stop early. With entries in slots 2 and 3 and slot 3
    // selected, three steps up end at slot 2, since slot 1 is empty; a further call returns false.
    int target = window_->selected;
    for (int i = 0; i < steps; ++i) {
        const int next = target + delta;
        if (next < 0 || next >= kSlots || !window_->slots[next])
            break;
        target = next;
    }
    if (target == window_->selected || target < 0)
        return false;
    Select(target, sound);
    return true;
}

// Kind 1 goes back one entry, 2 a page and 3 to the oldest. On a closed window it tries to open it
// instead, at the oldest entry for kind 3, and returns false even if that worked; Update notices
// the opening by comparing IsOpen before and after.
bool CBacklog::ScrollBack(int kind) {
    if (!IsOpen()) {
        if (CanOpen())
            Open(kind == 3);
        return false;
    }
    TrimFontCache();
    CBacklogWindow& w = *window_;
    switch (kind) {
        case 1:
            // The view scrolls first; only at the oldest entries does the selection move up.
            if (w.view > 0)
                return ScrollTo(w.view - 1);
            return MoveSelection(-1, 1, true);
        case 2: {
            // Noted before scrolling, so a page that has just reached the oldest entries does not
            // also move the selection. From view 2 the offset -1 becomes 0 and the selected slot
            // stays. A page is three entries, which keeps one of the four in sight.
            const bool at_oldest = w.view == 0;
            const bool moved = ScrollTo(w.view - 3);
            const bool selection = at_oldest && MoveSelection(-1, 3, true);
            return moved || selection;
        }
        case 3: {
            const bool moved = ScrollTo(0);
            const int before = w.selected;
            for (int k = 0; k < kSlots; ++k)
                if (w.slots[k]) {
                    // Set directly, as Select would play the sound a second time.
                    w.selected = k;
                    break;
                }
            w.redraw = true;
            PlaySound(u"se004");
            return moved || before != w.selected;
        }
        default:
            return false;
    }
}

// Mirrors ScrollBack towards the newest entry, but going on past the end closes the window, as a
// reader paging forward returns to the current message. It returns false both when it closes and
// when nothing was open.
bool CBacklog::ScrollForward(int kind) {
    if (!IsOpen())
        return false;
    TrimFontCache();
    CBacklogWindow& w = *window_;
    const std::int32_t last = std::max(0, static_cast<std::int32_t>(history_.size()) - kSlots);
    const auto page_down = [&] {
        // As in ScrollBack, taken before the scroll, so that arriving at the end and moving the
        // selection are separate presses. Only when neither can move does the window close.
        const bool at_last = w.view == last;
        const bool moved = ScrollTo(w.view + 3);
        const bool selection = at_last && MoveSelection(1, 3, true);
        if (!moved && !selection) {
            Close();
            return false;
        }
        return true;
    };
    switch (kind) {
        case 1:
            if (w.view < last)
                return ScrollTo(w.view + 1);
            if (MoveSelection(1, 1, true))
                return true;
            Close();
            return false;
        case 2:
            return page_down();
        case 3: {
            const int newest = kSlots - 1;
            // The first request jumps to the newest entry. Repeated there, it falls through to
            // page_down, which finds nothing to move and closes.
            if (w.view != last || w.selected != newest) {
                ScrollTo(last);
                Select(newest, false);
                w.redraw = true;
                PlaySound(u"se004");
                return true;
            }
            return page_down();
        }
        default:
            return false;
    }
}

// Needs a live window, since window_ is used without a test; Update calls it only while the window
// is open.
void CBacklog::Decide() {
    CBacklogWindow& w = *window_;
    if (VoiceVolumeLevel.load() <= 0 || w.selected < 0 || !w.slots[w.selected])
        return;
    Voices().ReplayVoices(w.slots[w.selected]->voices);
}

// Runs once a frame: fade, drag, then one key request from all devices, its action, the sounds,
// and last the pointer and replay. `consumed` comes in true when the input is already taken, and
// is set when the window closes or a replay is asked for.
void CBacklog::Update(POINT mouse, double& dt, bool& consumed) {
    ScenarioState& s = Scenario();
    const ScenarioInput& in = s.input;
    KeyRepeatTimer& timer = BacklogKeyRepeat();
    // Uses the real frame time, before freeze shrinks dt, and also runs for a closed window that
    // is fading out.
    if (window_)
        window_->fade = std::max(0.0, window_->fade - dt);
    // The scenario's timers stand still while the window is open.
    const auto freeze = [&] {
        // The smallest positive double in place of zero keeps dt above zero while adding
        // practically no time.
        if (IsOpen() && dt > 0.0)
            dt = std::numeric_limits<double>::min();
    };
    // Resetting the timer makes a key still held afterwards count as newly pressed.
    if (consumed || SystemWindowOpen()) {
        timer.Reset();
        freeze();
        return;
    }
    const bool was_open = IsOpen();
    // A closed window listens only while a page waits, the current message window is shown, there
    // is history and no links are up.
    if (!was_open && !(s.Modes().page_wait && CurrentWindowShown() && !history_.empty() &&
                       !Links().LinksExist())) {
        timer.Reset();
        return;
    }
    const BacklogGeometry g = BacklogGeometry::Current();

    // The scroll bar's thumb follows a drag.
    if (was_open && window_->bar.shown) {
        CBacklogScrollBar& bar = window_->bar;
        // Thumb and pointer positions at the press are kept, and each frame's offset is measured
        // from them, so rounding does not build up over a drag.
        if (in.left_triggered && Inside(bar.thumb, mouse)) {
            bar.drag_start = bar.thumb.top;
            bar.drag_mouse_y = mouse.y;
            bar.drag_offset = 0;
        }
        // A track of no length (a tall "frame4" on a small screen) cannot
        // be dragged along.
        if (bar.drag_start && in.left_down && bar.track_length > 0) {
            const std::int32_t outside = mouse.x < bar.thumb.left     ? bar.thumb.left - mouse.x
                                         : mouse.x >= bar.thumb.right ? mouse.x - bar.thumb.right
                                                                      : 0;
            // Straying too far sideways puts the thumb back where the drag began without ending
            // the drag; coming back picks it up again.
            const bool near = outside < kDragReach;
            bar.drag_offset = near ? mouse.y - bar.drag_mouse_y : 0;
            // Keeps the thumb's top within the track, whatever the pointer does.
            bar.drag_offset = std::clamp(bar.drag_offset, bar.track_top - *bar.drag_start,
                                         bar.track_top + bar.track_length - *bar.drag_start);
            bar.PlaceThumb(*bar.drag_start + bar.drag_offset);
            window_->redraw = true;
            const double numerator =
                static_cast<double>(bar.drag_offset + *bar.drag_start - bar.track_top) *
                bar.maximum;
            // Adding one half rounds to the nearest entry. With a track of 600 and a maximum of 6,
            // a thumb 130 below the top gives 1.3 and so 1, while 150 gives 1.5 and so 2.
            const std::int32_t offset = SaturatingTruncate(numerator / bar.track_length + 0.5);
            if (offset != bar.position) {
                bar.position = offset;
                ScrollTo(offset);
            }
        } else if (bar.drag_start && !in.left_down) {
            // Cleared before the controls are laid out, because the bar leaves the thumb alone
            // during a drag; now it snaps to its whole position.
            bar.drag_start.reset();
            UpdateScrollControls();
        }
    }

    // The requested key; later rules override earlier ones.
    std::int32_t key = kKeyNone;
    bool wheel = false;
    bool clicked_control = false;
    // Tests the button being held, not just pressed, so that holding an arrow or the track repeats
    // through the timer. The arrows are tested first because the page area overlaps them.
    if (was_open && in.left_down && !window_->bar.drag_start) {
        const CBacklogWindow& w = *window_;
        if (w.up_button.shown && Inside(w.up_button.rect, mouse))
            key = kKeyUp;
        else if (w.down_button.shown && Inside(w.down_button.rect, mouse))
            key = kKeyDown;
        else if (w.bar.shown && Inside(w.bar.page_area, mouse) && mouse.y < w.bar.thumb.top)
            key = kKeyPageUp;
        else if (w.bar.shown && Inside(w.bar.page_area, mouse) && mouse.y >= w.bar.thumb.bottom)
            key = kKeyPageDown;
        clicked_control = key != kKeyNone && in.left_triggered;
    }
    // The hold-off stops only a closed window from reacting; an open one always takes the wheel.
    if (was_open || s.wheel_hold_off <= 0.0) {
        const std::int32_t half = in.wheel_half_notch;
        // A closed window leaves a turn towards the reader to the page it
        // turns (the scenario reads the same accumulator after this).
        if (was_open && s.wheel < -half) {
            s.wheel = in.wheel_rest;
            key = kKeyDown;
            wheel = true;
        } else if (s.wheel > half) {
            s.wheel = -in.wheel_rest;
            key = kKeyUp;
            wheel = true;
        }
    }
    if (in.KeyDown(VK_UP) || in.KeyDown(VK_NUMPAD8))
        key = kKeyUp;
    else if (in.KeyDown(VK_DOWN) || in.KeyDown(VK_NUMPAD2))
        key = kKeyDown;
    if (in.KeyDown(VK_END))
        key = kKeyEnd;
    else if (in.KeyDown(VK_HOME))
        key = kKeyHome;
    else if (in.KeyDown(VK_NEXT))
        key = kKeyPageDown;
    else if (in.KeyDown(VK_PRIOR))
        key = kKeyPageUp;
    if (in.KeyTriggered(VK_ESCAPE) || in.KeyTriggered(VK_BACK) ||
        in.CustomKeyTriggered(kCustomEscape))
        key = kKeyClose;
    // The stick counts from nine tenths of its range: a range of 1000 needs 900. The minimum of 1
    // keeps a centred stick from counting when the range is 0.
    const std::int32_t stick = std::max(1, in.stick_range * 9 / 10);
    if (in.pad_down[4] || in.pad_down[6])
        key = kKeyPageUp;
    else if (in.stick_y >= stick)
        key = kKeyDown;
    else if (in.stick_y <= -stick)
        key = kKeyUp;
    if (in.pad_down[5] || in.pad_down[7])
        key = kKeyPageDown;
    if (in.pad_triggered[1])
        key = kKeyClose;
    // Comes after all the devices so that it cancels whichever request they made.
    if (GetSystemFlag(kFlagDisableInput))
        key = kKeyNone;
    // A later device has replaced the wheel's request, so the key must go through the repeat timer
    // like any held key.
    if (key != kKeyUp && key != kKeyDown)
        wheel = false;

    // The key fires at once, then repeats while held (wheel notches once).
    bool fire;
    if (wheel) {
        // Every notch acts, however soon it follows the last; through the timer, quick notches
        // would be taken for a held key.
        timer.Reset();
        fire = true;
    } else {
        fire = timer.Fire(key, dt, in.repeat_delay, in.repeat_interval);
    }
    bool moved = false;
    if (fire) {
        switch (key) {
            case kKeyClose:
                Close();
                break;
            case kKeyPageUp:
                moved = ScrollBack(2);
                break;
            case kKeyPageDown:
                moved = ScrollForward(2);
                break;
            case kKeyEnd:
                moved = ScrollForward(3);
                break;
            case kKeyHome:
                moved = ScrollBack(3);
                break;
            case kKeyUp:
                moved = ScrollBack(1);
                break;
            case kKeyDown:
                moved = ScrollForward(1);
                break;
            default:
                break;
        }
    }
    const bool now_open = IsOpen();
    // Open and Close may be reached by several routes, so the change is read from the state before
    // and after. Marking the input consumed tells the caller that this frame's press was used up
    // by closing.
    if (was_open && !now_open) {
        PlaySound(u"se002");
        s.wheel_hold_off = kWheelHoldOff;
        consumed = true;
    } else if (!was_open && now_open) {
        PlaySound(u"se001");
    } else if (fire && clicked_control && !moved) {
        // A click on an arrow or the bar that moved nothing still gets an answer.
        PlaySound(u"se001");
    }

    if (now_open) {
        CBacklogWindow& w = *window_;
        // The pointer selects the entry it moves onto.
        const int under = SlotAt(g, mouse);
        // A resting pointer must not take the selection back from the keys. A new window's
        // last_mouse holds the largest integers, so its first frame counts as a move and selects
        // the entry under the pointer.
        const bool mouse_moved = mouse.x != w.last_mouse.x || mouse.y != w.last_mouse.y;
        w.last_mouse = mouse;
        if (under >= 0 && mouse_moved && w.slots[under] && under != w.selected)
            Select(under, true);
        // Decide replays the selected entry's voices.
        const bool decide = (in.left_triggered && under >= 0 && w.slots[under]) ||
                            in.KeyTriggered(VK_RETURN) || in.KeyTriggered(kVirtualKeyPadAccept) ||
                            in.CustomKeyTriggered(kCustomEnter) || in.pad_triggered[0] ||
                            in.pad_triggered[3];
        // Comes after the selection above, so moving onto an entry and clicking in the same frame
        // replays that entry.
        if (decide) {
            Decide();
            consumed = true;
        } else if (under >= 0 && EntryVoiceVolume(under)) {
            SelectCursorShape(kPointingShape);
        }
    }
    // Left to the end because the key repeat needs the real dt. It also covers a window opened in
    // this frame, while one just closed lets time run on.
    freeze();
}
