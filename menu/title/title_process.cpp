/*
 * Runs the title screen as a process: Update turns an input snapshot into posted window messages,
 * advances the animations and starts the script label that was picked. HandleMessage records
 * hover, press and choice in the shared TitleState, and a later Update acts on the choice or on
 * the popup menu's result. Keyboard control takes the same path, by moving the pointer onto an
 * item or posting mouse button messages. The TitleScreen methods create the process, request its
 * end and maintain cursor links and hover. The ports are optional and are tested before use.
 */
#include "menu/title/title_process.h"

#include <algorithm>

#include "base/files/file_kinds.h"
#include "core/typed_text.h"
#include "menu/title/title_screen.h"
#include "platform/win32_input.h"

namespace {

constexpr std::int32_t kTitleScriptKind = 6;

// Puts x in the low and y in the high 16 bits, as in the lParam of a mouse message. The masks keep
// a negative x from spilling into y: (-1, 5) becomes 0x0005FFFF.
std::intptr_t PackPoint(POINT p) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(p.x) & 0xFFFFu) |
                                      (static_cast<std::uint32_t>(p.y) & 0xFFFFu) << 16);
}

// The int16 casts bring the sign back, so 0x0005FFFF gives (-1, 5) and not (65535, 5).
POINT UnpackPoint(std::intptr_t lparam) {
    const auto v = static_cast<std::uint32_t>(lparam);
    return POINT{static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}

// The right and bottom edges lie outside, so adjoining rectangles share no point.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// A duration of 0 means finished, which also avoids dividing by zero. With delay 0.25, duration
// 0.5 and elapsed 0.5 the result is 0.5; before the delay is over it is clamped to 0. Reverse runs
// the same curve from 1 to 0.
float TitleAnimProgress(const TitleAnimRecord& a) {
    float u = 1.0f;
    if (a.duration != 0.0f)
        u = std::clamp((a.elapsed - a.delay) / a.duration, 0.0f, 1.0f);
    return a.reverse ? 1.0f - u : u;
}

// Marks the end by setting duration to 0, after which TitleAnimProgress stays at its final value
// and further steps are ignored. With delay 0.25 and duration 0.5 that happens once elapsed
// reaches 0.75.
void AdvanceTitleAnim(TitleAnimRecord& a, double step) {
    if (a.duration == 0.0f)
        return;
    a.elapsed = static_cast<float>(a.elapsed + step);
    if (a.delay + a.duration <= a.elapsed)
        a.duration = 0.0f;
}

CTitleProcess::CTitleProcess(TitleScreen& screen) : CProcess("Title"), screen_(screen) {}

// Calls back into the screen, so the screen has to outlive its process.
CTitleProcess::~CTitleProcess() {
    screen_.ProcessGone(this);
}

int CTitleProcess::Draw() {
    screen_.DrawTitle();
    if (CBalloon* balloon = screen_.HoverBalloon())
        balloon->Draw();
    return 1;
}

int CTitleProcess::Update(double seconds) {
    TitleScreen& screen = screen_;
    TitlePorts& ports = screen.Ports();
    // Clearing the text makes the word act once per typing; otherwise it would match again on the
    // next Update.
    if (ports.typed_text && ports.typed_text->ends_with(u"mirthvax")) {
        ports.typed_text->clear();
        screen.Gallery().SetAllFlagBytes();
    }
    // The step is ten times the real time while the input asks for fast, so hover time, animations
    // and effects all speed up together.
    const double step = screen.TranslateTitleInput(seconds);
    TitleState* state = screen.State();
    if (!state)
        return 0;
    state->hover_time += step;
    for (auto& item : state->items)
        for (TitleAnimRecord& a : item->anims)
            AdvanceTitleAnim(a, step);
    if (ports.effects)
        ports.effects->UpdateAllEffects(step);

    // The last picture is drawn and captured while the state still exists. No member may be used
    // after ReleaseProcess.
    if (state->exit_request) {
        Draw();
        if (ports.capture_screen)
            ports.capture_screen();
        screen.ReleaseProcess();  // deletes this process
        return 0;
    }
    // Choices are acted on only while the title is the top process. A chosen item with a label
    // goes before a popup choice.
    if (CProcess::IsTop("Title")) {
        const std::int32_t chosen = state->chosen;
        TitleItem* item = chosen >= 0 && static_cast<std::size_t>(chosen) < state->items.size()
                              ? state->items[static_cast<std::size_t>(chosen)].get()
                              : nullptr;
        TitleMenuState& popup = screen.GetTitleMenuState();
        if (item && !item->label.empty()) {
            const char16_t* path =
                item->script.empty()
                    ? nullptr
                    : CreateFileName(GetReadKindTable(), kTitleScriptKind, item->script.c_str());
            const std::u16string script = path ? std::u16string(path) : std::u16string();
            // Copied, like the script path, because the label may end the title and take the item
            // with it.
            const std::string label = item->label;
            state->last_run = chosen;
            // Cleared before the call so that the same choice does not start its label again.
            state->chosen = -1;
            if (ports.call_label)
                ports.call_label(script, label);
            // Reached through the local reference and not through a member, since this object may
            // already be deleted here.
            if (screen.Process() != this)
                return 0;  // the label ended or replaced the title
            Draw();
            if (ports.capture_screen)
                ports.capture_screen();
        } else if (popup.choice >= 0) {
            const std::int32_t choice = popup.choice;
            if (ports.set_script_var)
                ports.set_script_var("Result", choice);
            // The popup is closed before the label runs, with its choice already stored in
            // "Result" for the script to read.
            screen.CloseHoverBalloon();
            screen.CloseTitleMenu();
            const char16_t* path = CreateFileName(GetReadKindTable(), kTitleScriptKind, u"title");
            if (ports.call_label)
                ports.call_label(path ? std::u16string(path) : std::u16string(), "_mecall");
            if (screen.Process() != this)
                return 0;
            Draw();
        }
        return 1;
    }
    // Another process has come on top: the title leaves a final picture and switches itself off
    // until ActiveMouse turns it on again. Under "SystemMenu" it stays active and visible.
    if (!CProcess::IsTop("SystemMenu")) {
        Draw();
        if (ports.capture_screen)
            ports.capture_screen();
        active = 0;
        visible = 0;
    }
    return 1;
}

// Mostly records state for Update to act on. Messages are dropped while there is no state, input
// is blocked or the popup menu is live.
int CTitleProcess::HandleMessage(void*, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) {
    TitleScreen& screen = screen_;
    TitlePorts& ports = screen.Ports();
    TitleState* state = screen.State();
    TitleMenuState& popup = screen.GetTitleMenuState();
    if (!state || (ports.input_blocked && ports.input_blocked()) || IsLiveMenu(popup.menu))
        return 1;
    POINT point{};
    // The live pointer position is preferred; lParam is the fallback. Key messages carry no
    // position in lParam.
    if (!ports.pointer || !ports.pointer(&point))
        point = UnpackPoint(lparam);
    auto item = [&](std::int32_t i) -> TitleItem* {
        return i >= 0 && static_cast<std::size_t>(i) < state->items.size()
                   ? state->items[static_cast<std::size_t>(i)].get()
                   : nullptr;
    };
    switch (message) {
        case WM_KEYDOWN: {
            // The title reads its keys from the input snapshot, which
            // TranslateTitleInput posts (lParam 0) with their repeats; the
            // window system's own key message of the same press would move
            // the cursor a second time.
            if (lparam != 0)
                break;
            std::uint32_t key = static_cast<std::uint32_t>(wparam);
            // The application key acts as Escape, which HandleCursorKey turns into a right click.
            if (key == VK_APPS)
                key = VK_ESCAPE;
            if (screen.InputIgnored() || popup.key_block)
                break;
            // Up and down are left to a menu that holds the keyboard, so that the title cursor
            // does not move along with it.
            if ((key == VK_UP || key == VK_DOWN) && ports.menu_holds_keyboard &&
                ports.menu_holds_keyboard())
                break;
            screen.HandleCursorKey(key);
            break;
        }
        case WM_KEYUP:
            popup.key_block = false;
            break;
        case WM_MOUSEMOVE: {
            const std::int32_t before = state->hovered;
            screen.UpdateTitleHover(point);
            const TitleItem* now = item(state->hovered);
            const bool clickable = now && now->left_result >= 0;
            if (ports.set_cursor_shape)
                ports.set_cursor_shape(clickable ? 2 : 1);
            // The sound plays only on entering another clickable item, so moves within one item
            // and repeated posted moves stay silent.
            if (clickable && state->hovered != before && ports.play_sound)
                ports.play_sound("se004");
            break;
        }
        case WM_LBUTTONDOWN: {
            // A second press without a release in between is ignored, which also covers the same
            // press arriving twice.
            if (screen.InputIgnored() || state->left_pressed)
                break;
            state->left_pressed = true;
            // Accepts items that cannot be clicked as well; whether the press counts as a click is
            // decided on release.
            const std::int32_t under = screen.ItemAt(point, [](const TitleItem&) { return true; });
            if (under >= 0) {
                if (state->hovered != under) {
                    state->hover_time = 0.0;
                    screen.CloseHoverBalloon();
                }
                state->hovered = under;
                state->pressed = under;
            }
            break;
        }
        case WM_LBUTTONUP: {
            state->left_pressed = false;
            const std::int32_t pressed = state->pressed;
            state->pressed = -1;
            // A click needs press and release on the same item, and that item needs a left_result
            // of 0 or more. The filter receives only the item, so the pressed one is recognised by
            // its address.
            const std::int32_t target = screen.ItemAt(point, [&](const TitleItem& i) {
                return i.left_result >= 0 && pressed >= 0 && item(pressed) == &i;
            });
            if (target >= 0) {
                state->hovered = state->clicked = state->chosen = target;
                if (ports.set_script_var)
                    ports.set_script_var("Result", item(target)->left_result);
                if (ports.play_sound)
                    ports.play_sound("se001");
                break;
            }
            // After a press that did not become a click, only the pressed item can stay hovered.
            // Releasing over a different item gives -1 until the next mouse move.
            const std::int32_t hover = screen.ItemAt(
                point, [&](const TitleItem& i) { return pressed < 0 || item(pressed) == &i; });
            if (hover != state->hovered) {
                state->hovered = hover;
                state->hover_time = 0.0;
                screen.CloseHoverBalloon();
            }
            break;
        }
        case WM_RBUTTONDOWN: {
            if (state->right_pressed)
                break;
            state->right_pressed = true;
            // The right button acts on the press, not the release. Items without a right_result
            // are passed over, so one beneath them can still be chosen.
            const std::int32_t target =
                screen.ItemAt(point, [](const TitleItem& i) { return i.right_result >= 0; });
            if (target >= 0) {
                state->chosen = target;
                if (ports.set_script_var)
                    ports.set_script_var("Result", item(target)->right_result);
                if (ports.play_sound)
                    ports.play_sound("se002");
            }
            break;
        }
        case WM_RBUTTONUP:
            state->right_pressed = false;
            popup.key_block = false;
            break;
        default:
            break;
    }
    return 1;
}

// --- The title screen's process operations ----------------------------------

void TitleScreen::NudgeMouse() {
    // Posts a move to where the pointer already is, so that hover and cursor shape are refreshed
    // without a real movement.
    POINT p{};
    if (ports_.pointer && ports_.pointer(&p) && ports_.post_message)
        ports_.post_message(WM_MOUSEMOVE, 0, PackPoint(p));
}

// Creates only what does not exist yet, so a repeated call keeps the current state and process.
void TitleScreen::_ExecTitle() {
    if (!state_)
        InitTitle();
    if (!process_)
        process_ = new CTitleProcess(*this);
    if (ports_.set_script_var)
        ports_.set_script_var("Result", 0);
    NudgeMouse();
}

// Only sets a request; Update does the release, after drawing and capturing the last picture.
void TitleScreen::ExitTitle() {
    if (state_)
        state_->exit_request = true;
}

void TitleScreen::InitMouse() {
    ResetIndices();
}

void TitleScreen::ActiveMouse() {
    NudgeMouse();
    if (process_) {
        process_->active = 1;
        process_->visible = 1;
    }
    // Keeps a press that is still held from acting on the title; TranslateTitleInput clears this
    // once confirm, cancel and both mouse buttons are up.
    ignore_input_ = true;
}

void TitleScreen::BuildTitleCursor() {
    if (!state_)
        return;
    CCursor& cursor = state_->cursor;
    cursor.Clear();
    for (const auto& item : state_->items) {
        // Skipped items make cursor indices differ from indices into state_->items, so the two
        // must not be mixed.
        if (item->left_result < 0)
            continue;
        // 33 and 34 are VK_PRIOR and VK_NEXT, so Page Up and Page Down jump straight to the items
        // with results 1001 and 1002.
        const std::int32_t key =
            item->left_result == 1001 ? 33 : (item->left_result == 1002 ? 34 : 0);
        cursor.Add(item->rect, key);
    }
    const RECT area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    // Has to follow the last Add, because the links are made between the items collected so far.
    cursor.Link(area.right - area.left, area.bottom - area.top);
}

void TitleScreen::MoveCursorToItem(const RECT& rect) {
    // Aims at the middle of the bottom row of pixels; bottom itself would fall outside the
    // rectangle. For left 100, right 300 and bottom 200 the point is (200, 199). The sum is made
    // in 64 bits so that it cannot overflow.
    const POINT at{static_cast<std::int32_t>((std::int64_t{rect.left} + rect.right) / 2),
                   rect.bottom - 1};
    if (ports_.warp_pointer)
        ports_.warp_pointer(at);
    if (ports_.reset_cursor_hide)
        ports_.reset_cursor_hide();
    if (ports_.post_message)
        ports_.post_message(WM_MOUSEMOVE, 0, PackPoint(at));
}

// Tries the items' own shortcut keys first, then the general cursor keys. Returns true for a key
// it takes, even when there is no item to move to.
bool TitleScreen::HandleCursorKey(std::uint32_t key) {
    if (!state_)
        return false;
    CCursor& cursor = state_->cursor;
    for (const TitleCursorItem& c : cursor.items) {
        if (c.key != 0 && static_cast<std::uint32_t>(c.key) == key) {
            MoveCursorToItem(c.rect);
            return true;
        }
    }
    const auto found = std::find(CCursor::kKeys.begin(), CCursor::kKeys.end(), key);
    if (found == CCursor::kKeys.end())
        return false;
    POINT p{};
    const bool on_window = ports_.pointer && ports_.pointer(&p);
    if (key == VK_RETURN || key == VK_ESCAPE) {
        if (ports_.post_message) {
            const bool left = key == VK_RETURN;
            const std::intptr_t at = on_window ? PackPoint(p) : 0;
            // Return and Escape become a full left or right click at the pointer, so they run
            // through the same cases of HandleMessage as the mouse.
            ports_.post_message(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? 1u : 2u, at);
            ports_.post_message(left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at);
        }
        return true;
    }
    // The place in kKeys doubles as the index into neighbours, so the arrow keys have to keep the
    // same order in both.
    const int direction = static_cast<int>(found - CCursor::kKeys.begin());
    const RECT area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    const std::int32_t under = cursor.ItemAt(p);
    std::int32_t target = -1;
    if (under >= 0) {
        const std::int32_t next = cursor.items[static_cast<std::size_t>(under)]
                                      .neighbours[static_cast<std::size_t>(direction)];
        // An item linked to itself, or to a negative index, has no neighbour that way. The search
        // then falls back to the nearest item in that direction, and last to the nearest item of
        // all.
        if (next != under)
            target = next;
    }
    if (target < 0)
        target = cursor.NearestFrom(p, direction, area.right - area.left, area.bottom - area.top);
    if (target < 0)
        target = cursor.Nearest(p);
    if (target >= 0)
        MoveCursorToItem(cursor.items[static_cast<std::size_t>(target)].rect);
    return true;
}

std::int32_t TitleScreen::ItemAt(POINT point,
                                 const std::function<bool(const TitleItem&)>& accept) const {
    if (!state_)
        return -1;
    // Walks from the last item to the first, so the later item wins where two overlap.
    for (std::size_t i = state_->items.size(); i-- > 0;) {
        const TitleItem& item = *state_->items[i];
        if (Inside(item.rect, point) && accept(item))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void TitleScreen::UpdateTitleHover(POINT point) {
    if (!state_)
        return;
    std::int32_t hover = -1;
    const std::int32_t pressed = state_->pressed;
    // While an item is held down, only that item can be hovered; dragging onto another one gives
    // -1.
    if (pressed >= 0 && static_cast<std::size_t>(pressed) < state_->items.size())
        hover =
            Inside(state_->items[static_cast<std::size_t>(pressed)]->rect, point) ? pressed : -1;
    else
        hover = ItemAt(point, [](const TitleItem&) { return true; });
    if (hover != state_->hovered) {
        state_->hovered = hover;
        state_->hover_time = 0.0;
        hover_balloon_.reset();
    }
}

// Compares the snapshot with the held states of the previous call and posts a message for each
// change. Keys go out with lParam 0, the mark by which HandleMessage tells them from the window
// system's own.
double TitleScreen::TranslateTitleInput(double seconds) {
    const TitleInput in = ports_.read_input ? ports_.read_input(seconds) : TitleInput{};
    auto post = [&](std::uint32_t message, std::uintptr_t wparam) {
        if (ports_.post_message)
            ports_.post_message(message, wparam, 0);
    };
    static constexpr std::uint32_t kArrowKeys[4] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    for (std::size_t i = 0; i < 4; ++i) {
        if (in.arrows[i]) {
            if (!arrows_held_[i]) {
                post(WM_KEYDOWN, kArrowKeys[i]);
                arrow_repeat_[i] = in.repeat_delay;
            } else {
                // Repeats run on real time, not the fast step. With delay 0.5, interval 0.25 and
                // calls 0.25 apart, the press posts at once, the second call after it posts the
                // first repeat, and each later call posts another.
                arrow_repeat_[i] -= seconds;
                if (arrow_repeat_[i] <= 0.0) {
                    post(WM_KEYDOWN, kArrowKeys[i]);
                    arrow_repeat_[i] += std::max(in.repeat_interval, 0.01);
                    // After a long pause the missed repeats are dropped instead of being posted in
                    // a burst.
                    if (arrow_repeat_[i] <= 0.0)
                        arrow_repeat_[i] = in.repeat_interval;
                }
            }
        } else if (arrows_held_[i]) {
            post(WM_KEYUP, kArrowKeys[i]);
        }
        arrows_held_[i] = in.arrows[i];
    }
    // Posts once on press and once on release, without the repeats that the arrows have.
    auto edge = [&](bool now, bool& held, std::uint32_t key) {
        if (now && !held)
            post(WM_KEYDOWN, key);
        else if (!now && held)
            post(WM_KEYUP, key);
        held = now;
    };
    edge(in.confirm, confirm_held_, VK_RETURN);
    edge(in.cancel, cancel_held_, VK_ESCAPE);
    edge(in.page_up, page_up_held_, VK_PRIOR);
    edge(in.page_down, page_down_held_, VK_NEXT);
    POINT p{};
    const std::intptr_t at = ports_.pointer && ports_.pointer(&p) ? PackPoint(p) : 0;
    auto button = [&](bool now, bool& held, std::uint32_t down, std::uint32_t up) {
        if (ports_.post_message) {
            if (now && !held)
                ports_.post_message(down, 0, at);
            else if (!now && held)
                ports_.post_message(up, 0, at);
        }
        // Updated even without a port to post to, so no old change is reported later.
        held = now;
    };
    button(in.left_button, left_held_, WM_LBUTTONDOWN, WM_LBUTTONUP);
    button(in.right_button, right_held_, WM_RBUTTONDOWN, WM_RBUTTONUP);
    // Tested after the messages are posted, and all four inputs have to be up in the same
    // snapshot.
    if (ignore_input_ && !in.confirm && !in.cancel && !in.left_button && !in.right_button)
        ignore_input_ = false;
    return in.fast ? seconds * 10.0 : seconds;
}
