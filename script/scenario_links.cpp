/*
 * Runs a script's on-screen choices: links are collected by name, link mode starts, pointer and
 * key messages point at a link or choose one, and the result goes to the script variable Code and
 * the choice records. All of it works on one shared ScenarioLinkState, whose pending count rises
 * when link mode starts and for each chosen animation; LinkSelectionPending is true until the
 * count is back at zero. ScriptSetLink has to run before ScriptStartLink, because adding a link
 * switches link mode off. In a replay the recorded code is used at once and no input is awaited.
 */
#include "script/scenario_links.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_hooks.h"
#include "base/log.h"
#include "base/math/math_helpers.h"
#include "device/sound/sound_by_name.h"
#include "device/sprite/sprite.h"
#include "gamedata/common/script_variables.h"
#include "platform/win32_input.h"
#include "script/layers/layer_local.h"
#include "script/layers/scenario_layers.h"
#include "script/menus/frame_menu.h"
#include "script/scenario_choices.h"
#include "script/scenario_page.h"
#include "script/scenario_process.h"
#include "script/scenario_touch.h"
#include "script/state/click_wait_icon.h"
#include "script/state/history_port.h"
#include "script/state/link_port.h"
#include "script/state/scenario_state.h"
#include "script/state/snapshot_port.h"

namespace {

constexpr std::int32_t kStateNormal = 0;
constexpr std::int32_t kStatePointed = 1;
constexpr std::int32_t kStateChosen = 2;
constexpr std::int32_t kStatePointStart = 3;
constexpr std::int32_t kStatePointEnd = 4;
constexpr std::size_t kMaxStates = 5;
constexpr float kHighlightOn = 3.0f;
constexpr float kHighlightOff = 0.5f;
// In the lParam of WM_KEYDOWN this bit is set when the key was already down, which tells a held
// key from a fresh press.
constexpr std::intptr_t kAutoRepeatBit = std::intptr_t{1} << 30;

struct Spot {
    double x = 0.0;
    double y = 0.0;
};

void PlayLinkSound(const char16_t* name) {
    ScenarioLinkState& l = ScenarioLinks();
    if (l.play_sound)
        l.play_sound(name);
    else
        tavrin::sound::play(name, 1.0f, 0.0f);
}

bool InputAllowed() {
    return !GetSystemFlag(kFlagDisableInput);
}

// Link mode, the history window closed and at least one link.
bool LinksLive() {
    const ScenarioLinkState& l = ScenarioLinks();
    return l.link_mode && !History().BacklogShown() && !l.links.empty();
}

// Null means the link has no animation for that state, which callers use to test for the optional
// states. The pointer leads into the link's own map, so it must not outlive the link.
const std::string* StateName(const LinkEntry& link, std::int32_t state) {
    const auto it = link.states.find(state);
    return it == link.states.end() ? nullptr : &it->second;
}

// False covers both a missing state and an animation that did not start, so callers can fall back
// in one place.
bool StartState(ISprite& sprite, const LinkEntry& link, std::int32_t state, std::uint32_t mode) {
    const std::string* name = StateName(link, state);
    return name && sprite.SetAnimation(name->c_str(), mode, 0.0) != 0;
}

// The link whose sprite is `sprite`, or null.
const LinkEntry* LinkOfSprite(const ISprite* sprite) {
    for (const LinkEntry& link : ScenarioLinks().links)
        if (FindSprite(link.name) == sprite)
            return &link;
    return nullptr;
}

// State 3 ended: state 1 loops.
std::int32_t PointStartEnded(ISprite* sprite, double, void*) {
    // Cleared before the loop starts, so the looping animation does not run with this one-shot
    // handler still attached.
    sprite->end_callback = nullptr;
    if (const LinkEntry* link = LinkOfSprite(sprite))
        StartState(*sprite, *link, kStatePointed, kLinkPlayLoop);
    return 1;
}

// State 4 ended: state 0 loops.
std::int32_t PointEndEnded(ISprite* sprite, double, void*) {
    sprite->end_callback = nullptr;
    if (const LinkEntry* link = LinkOfSprite(sprite))
        StartState(*sprite, *link, kStateNormal, kLinkPlayLoop);
    return 1;
}

// Stops at zero, so a release that comes after the scenario's reset cannot drive the count
// negative and upset the next choice.
void LowerPending() {
    ScenarioLinkState& l = ScenarioLinks();
    l.pending = std::max(0, l.pending - 1);
}

// Gives back the count `sprite` holds for its chosen animation; false when
// it holds none.
bool ReleaseChosen(const ISprite* sprite) {
    auto& chosen = ScenarioLinks().chosen;
    const auto it = std::find_if(chosen.begin(), chosen.end(), [sprite](const auto& c) {
        // The address alone is not enough: a new sprite may sit where a deleted one was, and the
        // serial tells them apart.
        return c.sprite == sprite && c.serial == sprite->serial;
    });
    if (it == chosen.end())
        return false;
    // Entry and count go together. Once the entry is erased, a second release for the same sprite
    // finds nothing and cannot lower the count twice.
    chosen.erase(it);
    LowerPending();
    return true;
}

// State 2 ended: the scenario stops waiting for this sprite.
std::int32_t ChosenEnded(ISprite* sprite, double, void*) {
    sprite->end_callback = nullptr;
    if (ReleaseChosen(sprite))
        ScenarioLinks().pointed = -1;
    return 1;
}

// Separates the pointing handlers from ChosenEnded, so ClearLinks can drop the first kind and
// leave a running chosen animation its handler and its count.
bool IsPointingCallback(ISprite::EndCallback callback) {
    return callback == PointStartEnded || callback == PointEndEnded;
}

// Takes the end callback away; a chosen animation cut short this way gives
// its count back, so the scenario does not wait for an end that never comes.
void DropEndCallback(ISprite& sprite) {
    if (sprite.end_callback == ChosenEnded)
        ReleaseChosen(&sprite);
    sprite.end_callback = nullptr;
}

// Moves every link with this code into or out of the pointed look, so several sprites sharing a
// code react as one. A sprite with a transition animation plays it once and its end handler starts
// the loop; one without goes straight to the loop.
void PointingStep(std::int32_t code, bool start) {
    // By index: nothing here calls a script, but the list is read afresh.
    for (std::size_t i = 0; i < ScenarioLinks().links.size(); ++i) {
        const LinkEntry& link = ScenarioLinks().links[i];
        if (link.code != code)
            continue;
        if (CSprite* sprite = FindSprite(link.name)) {
            const std::int32_t once = start ? kStatePointStart : kStatePointEnd;
            const std::int32_t loop = start ? kStatePointed : kStateNormal;
            if (StateName(link, once)) {
                DropEndCallback(*sprite);
                // Set before the start, because a run without frames ends inside SetAnimation and
                // needs its handler by then.
                sprite->end_callback = start ? PointStartEnded : PointEndEnded;
                sprite->end_user = nullptr;
                // The loop is started here only if the handler is still attached. If it has
                // already run, it cleared itself and started the loop, which must not be started a
                // second time.
                if (!StartState(*sprite, link, once, kLinkPlayOnce) &&
                    IsPointingCallback(sprite->end_callback)) {
                    sprite->end_callback = nullptr;
                    StartState(*sprite, link, loop, kLinkPlayLoop);
                }
            } else {
                DropEndCallback(*sprite);
                StartState(*sprite, link, loop, kLinkPlayLoop);
            }
        } else if (CLayer* layer = FindLayer(link.name)) {
            // A layer has no link animations here, so its highlight values show the pointed state
            // instead.
            const float value = start ? kHighlightOn : kHighlightOff;
            layer->highlight[0] = layer->highlight[1] = value;
        }
    }
}

// The sprite's centre: the middle of its last drawn rectangle, or its
// position before it was drawn.
Spot SpriteCentre(const ISprite& sprite) {
    RECT r{};
    sprite.GetBounds(&r);
    // An empty rectangle means there is nothing drawn to measure. Dividing by 2.0 keeps halves:
    // edges 100 and 201 give 150.5.
    if (r.right > r.left && r.bottom > r.top)
        return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
    return {sprite.position.x, sprite.position.y};
}

// A sprite is preferred over a layer of the same name. When neither exists the result is false and
// `at` is left untouched.
bool LinkCentre(const LinkEntry& link, Spot& at) {
    if (const CSprite* sprite = FindSprite(link.name)) {
        at = SpriteCentre(*sprite);
        return true;
    }
    if (const CLayer* layer = FindLayer(link.name)) {
        at = {layer->position[0], layer->position[1]};
        return true;
    }
    return false;
}

// Left and top edges count, right and bottom do not: for a span from 10 to 20, 19 is inside and 20
// is outside, so touching rectangles never both claim a point.
bool Contains(const RECT& r, std::int64_t x, std::int64_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The "_" caption sprites: the pointed link's caption is hidden, every other
// one shows and fades out after two seconds.
void RefreshCaptions() {
    const ScenarioLinkState& l = ScenarioLinks();
    std::u16string pointed_caption;
    // The stored index may be -1 or beyond a list that has changed, so it is checked before use.
    const bool any = l.pointed >= 0 && static_cast<std::size_t>(l.pointed) < l.links.size();
    if (any)
        pointed_caption = u"_" + l.links[static_cast<std::size_t>(l.pointed)].name;
    for (LayerEntry& entry : ScenarioLayers().entries) {
        CSprite* sprite = entry.sprite.get();
        if (!sprite || entry.name.empty() || entry.name.front() != u'_')
            continue;
        if (any && layer_detail::SameName(entry.name, pointed_caption)) {
            // Only the alpha byte is cleared; the colour itself is kept for when the caption shows
            // again.
            sprite->color &= 0x00FFFFFFu;
            continue;
        }
        sprite->color = (sprite->color & 0x00FFFFFFu) | 0xFF000000u;
        // Replaces whatever the caption was doing, moves included. PointLinks calls this on each
        // mouse move, so the two seconds start over as long as the pointer keeps moving.
        sprite->items.clear();
        sprite->items.emplace_back(7, 0, 2.0, 0.0f, 0.0f);
        sprite->items.emplace_back(4, 0, 1.0, 0.0f, 0.0f);
    }
}

// Finds the link under the pointer, plays the leaving and entering steps and updates the captions.
// Among overlapping sprites the one whose position is nearest wins. A layer that is hit replaces
// any earlier candidate without touching `best`, so a later sprite must still beat the nearest
// sprite found before it.
void PointLinks() {
    ScenarioLinkState& l = ScenarioLinks();
    const POINT cursor = MenuPointer();
    const std::int64_t cx = cursor.x;
    const std::int64_t cy = cursor.y;
    std::int32_t candidate = -1;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < l.links.size(); ++i) {
        const LinkEntry& link = l.links[i];
        if (const CSprite* sprite = FindSprite(link.name)) {
            if (!sprite->shared)
                continue;
            RECT r{};
            sprite->GetBounds(&r);
            if (!Contains(r, cx, cy))
                continue;
            // Squared distance is enough for comparing and saves the square root.
            const double dx = static_cast<double>(cx) - sprite->position.x;
            const double dy = static_cast<double>(cy) - sprite->position.y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                candidate = static_cast<std::int32_t>(i);
            }
        } else if (const CLayer* layer = FindLayer(link.name)) {
            // The pivot is used as half the size on either side of the position: position 300 with
            // pivot 50 covers 250 up to, but not including, 350.
            const RECT r{tavrin::SaturatingTruncate(layer->position[0] - layer->pivot[0]),
                         tavrin::SaturatingTruncate(layer->position[1] - layer->pivot[1]),
                         tavrin::SaturatingTruncate(layer->position[0] + layer->pivot[0]),
                         tavrin::SaturatingTruncate(layer->position[1] + layer->pivot[1])};
            if (Contains(r, cx, cy))
                candidate = static_cast<std::int32_t>(i);
        }
    }
    const std::int32_t old = l.pointed;
    // Steps run only on a change of link, and only if the code changes too. Going from one link
    // with code 5 to another with code 5 leaves their shared animation running.
    if (candidate != old) {
        const auto code_of = [&l](std::int32_t i) {
            return l.links[static_cast<std::size_t>(i)].code;
        };
        // The old code's leaving step comes before the new code's entering step. The old index is
        // checked because the list may have become shorter.
        if (old >= 0 && static_cast<std::size_t>(old) < l.links.size() &&
            (candidate < 0 || code_of(candidate) != code_of(old)))
            PointingStep(code_of(old), false);
        const bool old_valid = old >= 0 && static_cast<std::size_t>(old) < l.links.size();
        if (candidate >= 0 && (!old_valid || code_of(old) != code_of(candidate)))
            PointingStep(code_of(candidate), true);
    }
    if (candidate >= 0)
        SelectCursorShape(2);
    // Has to be stored before RefreshCaptions, which reads it to decide which caption to hide.
    l.pointed = candidate;
    RefreshCaptions();
}

// Arrow keys only move the pointer towards a link. The pointed index is not changed here;
// PointLinks sets it when a mouse move is handled.
void MoveByKey(std::uintptr_t key) {
    ScenarioLinkState& l = ScenarioLinks();
    double ux = 0.0, uy = 0.0;
    switch (key) {
        case VK_LEFT:
            ux = -1.0;
            break;
        case VK_RIGHT:
            ux = 1.0;
            break;
        case VK_UP:
            uy = -1.0;
            break;
        // This is VK_DOWN, as HandleLinkMessage passes on just the four arrow keys. Screen y grows
        // downwards, hence the positive value.
        default:
            uy = 1.0;
            break;
    }
    const bool pointed = l.pointed >= 0 && static_cast<std::size_t>(l.pointed) < l.links.size();
    Spot start;
    const CSprite* pointed_sprite =
        pointed ? FindSprite(l.links[static_cast<std::size_t>(l.pointed)].name) : nullptr;
    // The search starts at the centre of the pointed sprite, so the place of the pointer within it
    // does not matter. With nothing pointed, or a layer pointed, it starts at the pointer.
    if (pointed_sprite) {
        start = SpriteCentre(*pointed_sprite);
    } else {
        const POINT cursor = MenuPointer();
        start = {static_cast<double>(cursor.x), static_cast<double>(cursor.y)};
    }
    std::int32_t chosen = -1;
    Spot chosen_at;
    double best = std::numeric_limits<double>::infinity();
    std::int32_t nearest = -1;
    Spot nearest_at;
    double nearest_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < l.links.size(); ++i) {
        if (static_cast<std::int32_t>(i) == l.pointed)
            continue;
        Spot at;
        if (!LinkCentre(l.links[i], at))
            continue;
        const double dx = at.x - start.x;
        const double dy = at.y - start.y;
        const double d = dx * dx + dy * dy;
        // The nearest link in any direction is kept as well, for the fallback below.
        if (d < nearest_d) {
            nearest_d = d;
            nearest = static_cast<std::int32_t>(i);
            nearest_at = at;
        }
        const double cost = LinkMoveCost(dx, dy, ux, uy);
        if (cost >= 0.0 && cost < best) {
            best = cost;
            chosen = static_cast<std::int32_t>(i);
            chosen_at = at;
        }
    }
    // With nothing pointed, a key press goes to the nearest link even if it lies the other way, so
    // the keyboard can always enter the choice. With a link already pointed, the pointer stays
    // where it is.
    if (chosen < 0) {
        if (pointed || nearest < 0)
            return;
        chosen_at = nearest_at;
    }
    SetPointerPosition(
        POINT{tavrin::SaturatingTruncate(chosen_at.x), tavrin::SaturatingTruncate(chosen_at.y)});
    CancelCursorGlide();
    SelectCursorShape(2);
}

// Link mode ends: nothing pointed, no cancel.
void EndChoice() {
    ClearLinks();
    ResetLinkMode();
}

// Chooses link `k`. A choice made by a cancel leaves the pending count to
// its caller.
void Choose(std::size_t k, bool by_cancel) {
    ScenarioLinkState& l = ScenarioLinks();
    if (k >= l.links.size())
        return;
    const std::int32_t chosen_code = l.links[k].code;
    for (std::size_t i = 0; i < l.links.size(); ++i) {
        const LinkEntry& link = l.links[i];
        CSprite* sprite = FindSprite(link.name);
        if (!sprite) {
            if (CLayer* layer = FindLayer(link.name))
                layer->highlight[0] = layer->highlight[1] = kHighlightOff;
        } else {
            // Removes a leftover pointing handler, which would otherwise put the sprite back into
            // a pointing loop, and gives back a count still held from an earlier choice.
            DropEndCallback(*sprite);
            // Every sprite with the chosen code plays its chosen animation, not just the one
            // picked. With two such sprites the count goes from 1 to 3, drops to 2 when the
            // choice's own count is released below, and reaches 0 after both animations end.
            if (link.code == chosen_code && StateName(link, kStateChosen)) {
                // Counted and watched before the start: a run without frames
                // ends inside it.
                ++l.pending;
                l.chosen.push_back({sprite, sprite->serial});
                sprite->end_callback = ChosenEnded;
                sprite->end_user = nullptr;
                // On a failed start DropEndCallback gives the count back. If the handler has
                // already run inside the start, it did so itself and this branch is skipped.
                if (!StartState(*sprite, link, kStateChosen, kLinkPlayOnce) &&
                    sprite->end_callback == ChosenEnded) {
                    DropEndCallback(*sprite);
                }
            }
        }
        if (i == k)
            SetScriptVar("Code", link.code);
    }
    EndChoice();
    // Releases the count ScriptStartLink took for the choice. After a cancel HandleLinkMessage
    // does this, so doing it here too would release it twice.
    if (!by_cancel)
        LowerPending();
    SelectCursorShape(0);
    PlayLinkSound(u"se001");
    // A replay reads these records, so nothing is appended while one is running.
    if (!ChoiceReplayInUse().Replaying())
        AppendChoiceRecord(static_cast<std::int32_t>(k), GetScriptVar("Code"));
}

// If the cancel name matches a link, that link is chosen with its own code and index. Otherwise
// Code becomes -1 and the record holds -1 for both values. On either path the choice's own count
// is left for the caller to lower.
void Cancel() {
    ScenarioLinkState& l = ScenarioLinks();
    if (l.pointed >= 0 && static_cast<std::size_t>(l.pointed) < l.links.size())
        PointingStep(l.links[static_cast<std::size_t>(l.pointed)].code, false);
    if (!l.cancel_name.empty()) {
        for (std::size_t i = 0; i < l.links.size(); ++i) {
            if (l.links[i].name == l.cancel_name) {
                Choose(i, true);
                return;
            }
        }
    }
    EndChoice();
    PlayLinkSound(u"se002");
    SetScriptVar("Code", -1);
    if (!ChoiceReplayInUse().Replaying())
        AppendChoiceRecord(-1, -1);
}

// Where a sprite is going: the destination of its pending move, else where
// it stands.
Spot SpriteDestination(const CSprite& sprite) {
    for (const LayerItem& item : sprite.items) {
        if (!item.Active() || (item.kind != 2 && item.kind != 3))
            continue;
        // Kind 2 holds an absolute target, kind 3 an offset from where the move began. A sprite
        // that started at x 100 with offset 50 is going to 150, even if it now stands at 120; a
        // move not yet started counts from the present position.
        if (item.kind == 2)
            return {item.a, item.b};
        const double x = item.started ? item.start[0] : sprite.position.x;
        const double y = item.started ? item.start[1] : sprite.position.y;
        return {x + item.a, y + item.b};
    }
    return {sprite.position.x, sprite.position.y};
}

}  // namespace

ScenarioLinkState& ScenarioLinks() {
    static ScenarioLinkState state;
    return state;
}

void ResetScenarioLinksForTesting() {
    // Comes first, while the names are still there to find the sprites whose pointing handlers
    // must go.
    ClearLinks();
    ScenarioLinks() = ScenarioLinkState{};
}

// Rates a link at offset (dx, dy) for a key direction (ux, uy) of length one; lower is better and
// -1 means it does not lie that way. The factor is 1.01 minus the squared cosine of the angle, so
// alignment outweighs distance. For a move right, (100, 0) costs 0.01 * 10000 = 100, while the
// closer (30, 30) costs 0.51 * 1800 = 918, so the far but straight link wins.
double LinkMoveCost(double dx, double dy, double ux, double uy) {
    const double along = dx * ux + dy * uy;
    // Also turns away a zero offset and NaN, so the division below never sees a zero distance.
    if (!(along > 0.0))
        return -1.0;
    const double r2 = dx * dx + dy * dy;
    const double c = along / std::sqrt(r2);
    return (1.01 - c * c) * r2;
}

void ScriptSetLink(std::u16string_view name, std::int32_t code,
                   std::span<const std::string> animations) {
    ScenarioLinkState& l = ScenarioLinks();
    ChoiceReplayInUse().NoteInteractive();
    LinkEntry link;
    link.name = std::u16string(name);
    link.code = code;
    // The position in the list is the state number, and the first empty name ends the list: names
    // "a", "", "c" set state 0 only. Names beyond the fifth are ignored.
    for (std::size_t i = 0; i < animations.size() && i < kMaxStates && !animations[i].empty(); ++i)
        link.states[static_cast<std::int32_t>(i)] = animations[i];
    CSprite* sprite = FindSprite(name);
    // Without a sprite of this name no link is added and a running link mode is not disturbed.
    if (!sprite)
        return;
    l.link_mode = false;
    l.cancellable = false;
    l.cancel_lock = false;
    const std::string* state0 = StateName(link, kStateNormal);
    // Copied because state0 points into `link`, which is moved into the list before the name is
    // used.
    const std::string normal = state0 ? *state0 : std::string();
    l.links.push_back(std::move(link));
    sprite->SetAnimation(normal.c_str(), kLinkPlayLoop, 0.0);
}

bool ScriptHasLink(std::u16string_view name) {
    const std::vector<LinkEntry>& links = ScenarioLinks().links;
    // An empty name asks whether there are any links at all.
    if (name.empty())
        return !links.empty();
    return std::any_of(links.begin(), links.end(),
                       [name](const LinkEntry& link) { return SameLayerName(link.name, name); });
}

void ScriptStartLink(bool cancellable, std::u16string_view start_link,
                     std::u16string_view cancel_link) {
    ScenarioLinkState& l = ScenarioLinks();
    Snapshots().SaveSnapshotTrigger();
    ChoiceReplayInUse().NoteInteractive();
    if (ChoiceReplayInUse().Replaying()) {
        ScenarioChoiceState& c = ScenarioChoices();
        bool clear = true;
        // Each replayed start uses up one record. When the records have run out, the error is
        // logged and Code keeps its old value.
        if (c.replay_position < c.records.size()) {
            const ChoiceRecord record = c.records[c.replay_position];
            SetScriptVar("Code", record.code);
            clear = !(cancellable && record.result < 0);
        } else {
            LogPrintf("Script Loading Error. startlink");
        }
        ++c.replay_position;
        if (clear)
            ClearLinks();
        ResetLinkMode();
        return;
    }
    LeaveScenarioPage(true);
    SetClickWaitReady(false);
    // The count for the choice itself. It is given back by Choose, or by HandleLinkMessage after a
    // cancel, and keeps LinkSelectionPending true until then.
    ++l.pending;
    SelectCursorShape(1);
    if (Settings.CursorAutoMove && !start_link.empty()) {
        if (const CSprite* sprite = FindSprite(start_link)) {
            // Uses the place the sprite is moving to, since a link may still be sliding in when
            // the choice starts.
            const Spot at = SpriteDestination(*sprite);
            SetPointerPosition(
                POINT{tavrin::SaturatingTruncate(at.x), tavrin::SaturatingTruncate(at.y)});
            CancelCursorGlide();
        }
    }
    l.pointed = -1;
    l.link_mode = true;
    l.cancellable = cancellable;
    // Holds back Escape and Space until ReleaseLinkCancelLock is called; the right mouse button
    // does not check it.
    l.cancel_lock = cancellable;
    l.cancel_name = std::u16string(cancel_link);
}

// Pointing handlers are taken off because they look their link up in the list that is about to be
// emptied. ChosenEnded stays on its sprites, so their counts still come back.
void ClearLinks() {
    ScenarioLinkState& l = ScenarioLinks();
    for (const LinkEntry& link : l.links) {
        CSprite* sprite = FindSprite(link.name);
        if (sprite && IsPointingCallback(sprite->end_callback))
            sprite->end_callback = nullptr;
    }
    l.links.clear();
}

// Links and the pending count are not touched; callers that want those gone clear them separately.
void ResetLinkMode() {
    ScenarioLinkState& l = ScenarioLinks();
    l.cancel_name.clear();
    l.link_mode = false;
    l.cancellable = false;
    l.cancel_lock = false;
    l.pointed = -1;
}

// Returns 1 for messages and keys that have no case here and 0 for the rest, even if nothing was
// done. While input is disabled, every key press returns 0.
int HandleLinkMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    ScenarioLinkState& l = ScenarioLinks();
    switch (message) {
        case WM_MOUSEMOVE:
            // Pointing does not ask InputAllowed, so the pointed link follows the mouse even while
            // clicks and keys are disabled.
            if (LinksLive())
                PointLinks();
            return 0;
        case WM_LBUTTONDOWN:
            if (InputAllowed() && LinksLive() && l.pointed >= 0 &&
                static_cast<std::size_t>(l.pointed) < l.links.size())
                Choose(static_cast<std::size_t>(l.pointed), false);
            return 0;
        case WM_RBUTTONDOWN:
            // Tests link mode directly and not LinksLive, so a cancellable choice without any
            // links can still be left.
            if (InputAllowed() && l.link_mode && !History().BacklogShown() && l.cancellable) {
                Cancel();
                // If the cancel link plays a chosen animation, Cancel raised the count from 1 to
                // 2; this brings it back to 1, and the end of the animation to 0.
                LowerPending();
            }
            return 0;
        case WM_KEYDOWN:
            break;
        default:
            return 1;
    }
    if (!InputAllowed())
        return 0;
    // Return, Escape and Space ignore repeats, so a key held from earlier cannot answer the
    // choice; arrow keys accept them and keep moving.
    const bool repeat = (lparam & kAutoRepeatBit) != 0;
    switch (wparam) {
        case VK_RETURN:
            if (!repeat && LinksLive() && l.pointed >= 0 &&
                static_cast<std::size_t>(l.pointed) < l.links.size())
                Choose(static_cast<std::size_t>(l.pointed), false);
            return 0;
        case VK_ESCAPE:
        case VK_SPACE:
            if (!repeat && l.link_mode && !History().BacklogShown() && l.cancellable &&
                !l.cancel_lock) {
                Cancel();
                LowerPending();
            }
            return 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (LinksLive())
                MoveByKey(wparam);
            return 0;
        default:
            return 1;
    }
}

bool LinkSelectionPending() {
    ScenarioLinkState& l = ScenarioLinks();
    // A chosen sprite that went (or lost its callback to someone else) never
    // reports its end: its count is given back here.
    for (std::size_t i = 0; i < l.chosen.size();) {
        const ScenarioLinkState::Chosen c = l.chosen[i];
        const auto& all = ISprite::List();
        // The stored pointer may belong to a deleted sprite, so only its address is compared;
        // serial and handler are read from the list's entry once it is found.
        const auto it = std::find(all.begin(), all.end(), c.sprite);
        const bool alive =
            it != all.end() && (*it)->serial == c.serial && (*it)->end_callback == ChosenEnded;
        if (alive) {
            ++i;
            continue;
        }
        // The index is not advanced after this, because the next entry has moved into the freed
        // place.
        l.chosen.erase(l.chosen.begin() + static_cast<std::ptrdiff_t>(i));
        LowerPending();
    }
    return l.pending > 0;
}

namespace {

class EngineLinkPort final : public LinkPort {
public:
    bool LinksExist() override { return !ScenarioLinks().links.empty(); }
    // The leading :: calls the free function of the same name; without it the method would call
    // itself.
    bool LinkSelectionPending() override { return ::LinkSelectionPending(); }
    void ReleaseLinkCancelLock() override { ScenarioLinks().cancel_lock = false; }
    int HandleLinkMessage(std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) override {
        return ::HandleLinkMessage(message, wparam, lparam);
    }
    void RunTouchAreas(double dt) override { ::RunTouchAreas(dt); }
};

}  // namespace

LinkPort& ScenarioLinkPort() {
    static EngineLinkPort port;
    return port;
}

void InstallScenarioLinks() {
    InstallPort<LinkPort>(&ScenarioLinkPort());
    // The scenario's reset: no links, no choice waiting, no touch areas.
    ShellHooks().script.shutdown_scenario.Add([] {
        ClearLinks();
        ResetLinkMode();
        ScenarioLinkState& l = ScenarioLinks();
        // Neither call above lowers the count, and LinkSelectionPending would stay true if it were
        // left. A chosen animation that ends later finds no entry in the emptied list and changes
        // nothing.
        l.pending = 0;
        l.chosen.clear();
        ClearTouchAreas();
    });
}
