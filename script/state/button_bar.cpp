/*
 * Runs the buttons of the message window: builds their sprites, picks their pictures, slides the
 * bar in and out and finds the button under the pointer. It all works on the one ButtonBar from
 * GetButtonBar, where a button's state and its enabled flag are kept apart until
 * UpdateButtonPicture joins them into an animation name. Rectangles are measured once and cached
 * until ResetButtonBarCaches, so the sprites have to stand at their base point when first
 * measured. PlaceButtonBar later shifts the sprites but not the cached rectangles.
 */
#include "script/state/message_slot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/math/math_helpers.h"
#include "device/sound/sound_by_name.h"
#include "device/sprite/sprite.h"
#include "platform/win32_input.h"
#include "script/message/window_bar.h"
#include "script/state/button_bar_local.h"
#include "script/state/frame_menu_port.h"
#include "script/state/history_port.h"
#include "script/state/scenario_state.h"
#include "script/state/system_window_port.h"

namespace {

// Marks an unmeasured rectangle in its left field. EmptyBounds has the same left edge, so a
// measurement that found nothing also reads as unmeasured.
constexpr std::int32_t kNotCached = 0x7FFFFFFF;
constexpr const char* kButtonNames[kWindowButtonCount] = {"SKIP", "AUTO",  "LOG",  "MENU",
                                                          "SAVE", "QSAVE", "LOAD", "QLOAD"};
// States 2 and 3 share the DOWN picture: a latched button looks pressed, and only the stored state
// tells the two apart.
constexpr const char* kStateNames[] = {"ENABLE", "OVER", "DOWN", "DOWN"};
// Button pictures loop like the frame and are drawn by the scenario itself.
constexpr std::uint32_t kButtonAnimationFlags = ISprite::kPlaying | ISprite::kLooping;

// The empty rectangle that a drawing of no parts leaves behind.
RECT EmptyBounds() {
    return RECT{kNotCached, kNotCached, static_cast<std::int32_t>(0x80000001u),
                static_cast<std::int32_t>(0x80000001u)};
}

// Extent on one axis is enough: width 0 with height 20 counts, while EmptyBounds and the zero
// rectangle do not.
bool Counts(const RECT& r) {
    return r.left < r.right || r.top < r.bottom;
}

bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool ValidButton(int button) {
    return button >= 0 && button < kWindowButtonCount;
}

// The rectangle a screen drawing of the sprite's current frame would cover,
// measured without drawing (rotations aside, as the bounds of a drawing).
RECT LayOutBounds(const ISprite& sprite) {
    // This result fails Counts, but its left edge is 0 and not kNotCached, so GetButtonRect keeps
    // it as measured.
    if (!sprite.shared)
        return RECT{0, 0, -1, -1};
    RECT bounds = EmptyBounds();
    const bool mirror_x = (sprite.flags & ISprite::kMirrorX) != 0;
    const bool mirror_y = (sprite.flags & ISprite::kMirrorY) != 0;
    const bool sub_pixel = (sprite.flags & ISprite::kSubPixel) != 0;
    for (const ISprite::SSharedData::SPart& part : sprite.shared->parts) {
        if (static_cast<std::int32_t>(part.frame) != sprite.current_frame)
            continue;
        const std::int32_t width = part.source.right - part.source.left;
        const std::int32_t height = part.source.bottom - part.source.top;
        // Mirroring flips a part about the sprite's origin: x 10 with width 40 covers 10 to 50,
        // and mirrored it runs from -40 - 10 = -50 to -10.
        const std::int32_t x = mirror_x ? -width - part.x : part.x;
        const std::int32_t y = mirror_y ? -height - part.y : part.y;
        const float local[4] = {static_cast<float>(x) * sprite.scale.x,
                                static_cast<float>(y) * sprite.scale.y,
                                static_cast<float>(x + width) * sprite.scale.x,
                                static_cast<float>(y + height) * sprite.scale.y};
        float rect[4];
        for (int i = 0; i < 4; ++i) {
            const float base = (i % 2 == 0) ? sprite.position.x : sprite.position.y;
            // Without sub-pixel placing, offset and base are truncated before they are added: 1.6
            // and 2.6 give 1 + 2 = 3, while the sub-pixel sum 4.2 is truncated to 4 below.
            rect[i] = sub_pixel ? local[i] + base
                                : static_cast<float>(tavrin::SaturatingTruncate(local[i]) +
                                                     tavrin::SaturatingTruncate(base));
        }
        bounds.left = std::min(bounds.left, tavrin::SaturatingTruncate(std::min(rect[0], rect[2])));
        bounds.top = std::min(bounds.top, tavrin::SaturatingTruncate(std::min(rect[1], rect[3])));
        bounds.right =
            std::max(bounds.right, tavrin::SaturatingTruncate(std::max(rect[0], rect[2])));
        bounds.bottom =
            std::max(bounds.bottom, tavrin::SaturatingTruncate(std::max(rect[1], rect[3])));
    }
    return bounds;
}

// Entering "OVER" sounds unless the button is disabled, the scenario skips,
// or it is "AUTO" while auto mode is on (it is latched down then).
void PlayHoverSoundIfDue(int button) {
    const ButtonBar& bar = GetButtonBar();
    if (!bar.enabled[button] || GetSystemFlag(kFlagMsgSkipFlag))
        return;
    if (button == kButtonAuto && GetSystemFlag(kFlagMsgAutoMode))
        return;
    tavrin::sound::play(u"se004", 1.0f, 0.0f);
}

void PlaceAt(ISprite* sprite, float x, float y) {
    if (sprite)
        sprite->position = D3DXVECTOR3(x, y, 0.0f);
}

// Whether the pointer is inside the main window's client area now.
bool PointerInside() {
    ScenarioInput input;
    ReadScenarioInput(input);
    return input.cursor_inside;
}

}  // namespace

ButtonBar::ButtonBar() {
    for (RECT& r : rects)
        r = RECT{kNotCached, 0, 0, 0};
    union_rect = RECT{kNotCached, 0, 0, 0};
}

ButtonBar& GetButtonBar() {
    static ButtonBar bar;
    return bar;
}

// The side derives from the union and the union from the rectangles, so they are forgotten
// together. The next query measures the sprites where they then stand, so the bar must not be slid
// out at that moment.
void ResetButtonBarCaches(ButtonBar& bar) {
    for (RECT& r : bar.rects)
        r = RECT{kNotCached, 0, 0, 0};
    bar.union_rect = RECT{kNotCached, 0, 0, 0};
    bar.side = 0;
}

// Only the sprites go. States and enabled flags stay, which lets CreateWindowButtons give the new
// sprites the right pictures.
void DestroyWindowButtons() {
    for (Ref<ISprite>& sprite : GetButtonBar().sprites)
        sprite.reset();
}

// The caches are not reset here: after a change of sprite file or scale, ResetButtonBarCaches has
// to run first, or the old rectangles stay in force.
void CreateWindowButtons(const std::u16string& name, const ISprite& frame) {
    DestroyWindowButtons();
    ButtonBar& bar = GetButtonBar();
    const auto left = static_cast<float>(Shell.ContentRect.left);
    const auto bottom = static_cast<float>(Shell.ContentRect.bottom);
    for (int i = 0; i < kWindowButtonCount; ++i) {
        ISprite* sprite = ISprite::Create(name.c_str(), 1);
        if (!sprite)
            continue;
        bar.sprites[i].reset(sprite);
        UpdateButtonPicture(i);
        if (bar.states[i] == kButtonOver)
            PlayHoverSoundIfDue(i);
        sprite->scale = frame.scale;
        sprite->texture_filter = frame.texture_filter;
        PlaceAt(sprite, left, bottom);
    }
    GetButtonBarRect();
    PlaceButtonBar();
}

// Returns true only for a real change. Setting the same state again does nothing, so it can be
// done every frame without restarting the animation or repeating the sound.
bool SetButtonState(int button, int state) {
    if (!ValidButton(button) || state < kButtonEnable || state > kButtonLatched)
        return false;
    ButtonBar& bar = GetButtonBar();
    if (bar.states[button] == state)
        return false;
    bar.states[button] = state;
    UpdateButtonPicture(button);
    if (state == kButtonOver)
        PlayHoverSoundIfDue(button);
    return true;
}

void UpdateButtonPicture(int button) {
    if (!ValidButton(button))
        return;
    ButtonBar& bar = GetButtonBar();
    ISprite* sprite = bar.sprites[button].get();
    if (!sprite)
        return;
    // The clamp keeps the index inside kStateNames. A disabled button ignores its state: SKIP in
    // state 1 shows SKIP_OVER when enabled and SKIP_DISABLE when not.
    const std::int32_t state = std::clamp(bar.states[button], 0, 3);
    std::string picture = kButtonNames[button];
    picture += '_';
    picture += bar.enabled[button] ? kStateNames[state] : "DISABLE";
    sprite->SetAnimation(picture.c_str(), kButtonAnimationFlags, 0.0);
}

// Returns whether the button has any extent. With `keep`, an empty measurement is handed out as it
// is; without it, the result becomes a zero rectangle that is also cached, so the button is not
// measured again until the caches are reset.
bool GetButtonRect(int button, bool keep, RECT* rect) {
    if (!ValidButton(button)) {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
        return false;
    }
    ButtonBar& bar = GetButtonBar();
    RECT& cache = bar.rects[button];
    if (cache.left == kNotCached) {
        // An empty measurement leaves the cache unset: its left edge is the
        // largest int.
        RECT measured = EmptyBounds();
        if (const ISprite* sprite = bar.sprites[button].get()) {
            sprite->GetBounds(&measured);
            if (!Counts(measured))
                measured = LayOutBounds(*sprite);
        }
        cache = measured;
    }
    RECT result = cache;
    const bool counts = Counts(result);
    if (!counts && !keep) {
        result = RECT{0, 0, 0, 0};
        cache = result;
    }
    if (rect)
        *rect = result;
    return counts;
}

// Buttons without extent are left out, as their zero rectangles would drag the union to the corner
// 0, 0. If none counts, the zero rectangle itself is cached.
RECT GetButtonBarRect() {
    ButtonBar& bar = GetButtonBar();
    if (bar.union_rect.left != kNotCached)
        return bar.union_rect;
    RECT all = EmptyBounds();
    bool any = false;
    for (int i = 0; i < kWindowButtonCount; ++i) {
        RECT r{};
        if (!GetButtonRect(i, false, &r))
            continue;
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
        any = true;
    }
    bar.union_rect = any ? all : RECT{0, 0, 0, 0};
    return bar.union_rect;
}

// Gives the edge the bar slides towards: 1 top, 2 bottom, -1 right, -2 left. 0 means undecided, so
// with an empty bar the next call tries again.
std::int32_t GetButtonBarSide() {
    ButtonBar& bar = GetButtonBar();
    if (bar.side != 0)
        return bar.side;
    const RECT all = GetButtonBarRect();
    const std::int64_t w = static_cast<std::int64_t>(all.right) - all.left;
    const std::int64_t h = static_cast<std::int64_t>(all.bottom) - all.top;
    if (w <= 0 && h <= 0)
        return bar.side;
    // A tall bar goes left or right, a wide or square one up or down. On a back buffer 1280 wide,
    // a bar from x 1200 to 1260 and y 100 to 500 is tall and its centre 1230 is past 640, so the
    // side is -1.
    if (w < h) {
        const double centre_x = (static_cast<double>(all.left) + all.right) / 2.0;
        bar.side = centre_x >= BackBufferWidth() / 2.0 ? -1 : -2;
    } else {
        const double centre_y = (static_cast<double>(all.top) + all.bottom) / 2.0;
        bar.side = centre_y >= bar.threshold_y ? 2 : 1;
    }
    return bar.side;
}

void PlaceButtonBar() {
    ButtonBar& bar = GetButtonBar();
    float x = static_cast<float>(Shell.ContentRect.left);
    float y = static_cast<float>(Shell.ContentRect.bottom);
    if (bar.alpha < 1.0) {
        // The hidden share times the bar's size is the shift: alpha 0.25 and height 80 on side 2
        // move it 0.75 * 80 = 60 pixels down. It starts from the base point on every call, so
        // shifts do not add up.
        const double out = 1.0 - std::clamp(bar.alpha, 0.0, 1.0);
        const RECT all = GetButtonBarRect();
        const double w = static_cast<double>(all.right) - all.left;
        const double h = static_cast<double>(all.bottom) - all.top;
        switch (GetButtonBarSide()) {
            case 1:
                y -= static_cast<float>(out * h);
                break;
            case 2:
                y += static_cast<float>(out * h);
                break;
            case -2:
                x -= static_cast<float>(out * w);
                break;
            case -1:
                x += static_cast<float>(out * w);
                break;
            default:
                break;
        }
    }
    for (const Ref<ISprite>& sprite : bar.sprites)
        PlaceAt(sprite.get(), x, y);
}

bool IsButtonBarUsable() {
    ScenarioState& scenario = Scenario();
    const int current = scenario.display.current & 1;
    const MessageSlot& slot = scenario.slots[current];
    return scenario.display.state[current] == kDisplayShownCurrent &&
           slot.layers.texture != nullptr && slot.page_counter > 0 &&
           !(scenario.display.fade_time > 0.0) && !History().BacklogShown();
}

bool IsButtonEnabled(int index) {
    // The bar takes clicks only while the reader waits at a page: while a
    // menu of the scenario (a choice) is open it takes none, and its buttons
    // show so rather than looking ready.
    const bool base = CProcess::IsTop("Script") && !SystemWindows().SystemWindowOpen() &&
                      !SystemWindows().SaveOrLoadMenuOpen() && FrameMenus().AllMenusHidden();
    // Disabled input stops SKIP, AUTO and LOG only; the menu, save and load buttons test `base`
    // alone.
    const bool input = base && !GetSystemFlag(kFlagDisableInput);
    switch (index) {
        case kButtonSkip:
            // A mode that is on keeps its button enabled whatever else blocks input, so the button
            // does not turn to DISABLE in the middle of it.
            return GetSystemFlag(kFlagMsgSkipMode) ||
                   (input && !GetSystemFlag(kFlagDisableSkip) && !History().BacklogShown() &&
                    FrameMenus().AllMenusHidden());
        case kButtonAuto:
            return GetSystemFlag(kFlagMsgAutoMode) ||
                   (input && !History().BacklogShown() && FrameMenus().AllMenusHidden());
        case kButtonLog:
            return input && !GetSystemFlag(kFlagDisableLog) && History().BacklogEntries() > 0;
        case kButtonMenu:
            return base && SystemWindows().CanOpenSystemMenu();
        case kButtonSave:
            return base && SystemWindows().CanOpenSystemMenu() && GetSystemFlag(kFlagSaveEnable);
        case kButtonQuickSave:
            return base && GetSystemFlag(kFlagSaveEnable);
        case kButtonLoad:
            return base && SystemWindows().CanOpenSystemMenu() && GetSystemFlag(kFlagLoadEnable);
        case kButtonQuickLoad:
            return base && GetSystemFlag(kFlagLoadEnable) && SystemWindows().QuickSaveExists();
        default:
            return false;
    }
}

void RefreshButtonEnabled() {
    ButtonBar& bar = GetButtonBar();
    for (int i = 0; i < kWindowButtonCount; ++i) {
        const bool enabled = IsButtonEnabled(i);
        // Setting an unchanged picture again would restart its animation. The state is left alone,
        // so a button that is enabled again returns to the picture of its stored state.
        if (enabled == bar.enabled[i])
            continue;
        bar.enabled[i] = enabled;
        UpdateButtonPicture(i);
    }
}

// When a mode ends, its button goes to ENABLE even under the pointer; a later UpdateButtonHover
// makes it OVER if due.
void FollowModeLatches() {
    const ButtonBar& bar = GetButtonBar();
    const std::pair<int, bool> modes[] = {{kButtonSkip, GetSystemFlag(kFlagMsgSkipFlag)},
                                          {kButtonAuto, GetSystemFlag(kFlagMsgAutoMode)}};
    for (const auto& [button, on] : modes) {
        const bool latched = bar.states[button] == kButtonLatched;
        if (on && !latched)
            SetButtonState(button, kButtonLatched);
        else if (!on && latched)
            SetButtonState(button, kButtonEnable);
    }
}

// The mode flags are not read here: while one is still on, a later FollowModeLatches latches its
// button again.
void ClearModeLatches() {
    const ButtonBar& bar = GetButtonBar();
    for (int i : {kButtonSkip, kButtonAuto}) {
        if (bar.states[i] == kButtonLatched)
            SetButtonState(i, kButtonEnable);
    }
}

// `force` skips the test that the pointer is in the client area, and `all` lets disabled buttons
// be hit. Where rectangles overlap, the highest button number is returned.
int UpdateButtonHover(POINT point, bool force, bool all) {
    ButtonBar& bar = GetButtonBar();
    // The cached rectangles belong to the unshifted bar, so hits wait until it is nearly in place:
    // at alpha 0.9 a bar 80 high is still 8 pixels off. This early return leaves all states as
    // they were.
    if (!IsButtonBarUsable() || !(bar.alpha >= 0.9))
        return kButtonNone;
    const bool inside = force || PointerInside();
    int result = kButtonNone;
    bool hovered[kWindowButtonCount] = {};
    for (int i = 0; i < kWindowButtonCount; ++i) {
        RECT r{};
        hovered[i] =
            inside && (all || bar.enabled[i]) && GetButtonRect(i, false, &r) && Contains(r, point);
        if (hovered[i])
            result = i;
    }
    // Each button goes straight to its final state, so that a latched
    // button's picture does not restart every frame.
    const bool skipping = GetSystemFlag(kFlagMsgSkipFlag);
    const bool auto_mode = GetSystemFlag(kFlagMsgAutoMode);
    for (int i = 0; i < kWindowButtonCount; ++i) {
        std::int32_t state = bar.states[i];
        // DOWN outlasts the pointer leaving the button, until another SetButtonState ends it or a
        // running mode latches it below. A latch whose mode is off falls back to OVER or ENABLE
        // here.
        if (state != kButtonDown)
            state = hovered[i] ? kButtonOver : kButtonEnable;
        if ((i == kButtonSkip && skipping) || (i == kButtonAuto && auto_mode))
            state = kButtonLatched;
        SetButtonState(i, state);
    }
    return result;
}

int UpdateButtonHoverAtCursor() {
    ScenarioInput input;
    ReadScenarioInput(input);
    return UpdateButtonHover(input.cursor, false, false);
}

void DrawWindowButtons(std::int32_t alpha) {
    // Clamped before the shift, as 256 << 24 would lose its only set bit and make the buttons
    // transparent. An alpha of 128 gives the colour 0x80FFFFFF.
    const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    ButtonBar& bar = GetButtonBar();
    // Going from last to first lets a lower button number cover a higher one where pictures
    // overlap.
    for (int i = kWindowButtonCount - 1; i >= 0; --i) {
        if (ISprite* sprite = bar.sprites[i].get()) {
            sprite->color = (a << 24) | 0x00FFFFFFu;
            sprite->Draw(true);
        }
    }
}

bool LeftHeld() {
    ScenarioInput input;
    ReadScenarioInput(input);
    return input.KeyDown(VK_LEFT) || input.KeyDown(VK_NUMPAD4);
}

bool RightHeld() {
    ScenarioInput input;
    ReadScenarioInput(input);
    return input.KeyDown(VK_RIGHT) || input.KeyDown(VK_NUMPAD6);
}
