// The core's construction and destruction, its message handler, activation,
// settings listeners, boosters and life list.

#include "core/core.h"

#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "core/debug_overlay.h"
#include "core/scene.h"
#include "core/system_menu.h"
#include "device/common/game_view.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/sound/sound_by_name.h"
#include "platform/win32_input.h"

namespace tavrin::core {
namespace {

// Moves `list` out and drops its pointers in list order: a destructor that
// appends to the list meanwhile appends to the emptied member.
void ReleaseInOrder(std::vector<std::shared_ptr<void>>& list) {
    std::vector<std::shared_ptr<void>> taken = std::move(list);
    list.clear();
    // Reset one by one, because the order in which a vector destroys its elements is not something
    // to rely on.
    for (std::shared_ptr<void>& p : taken)
        p.reset();
}

// Works like ReleaseInOrder, and drops each hold whatever time it has left.
void ReleaseTimedHolds(std::vector<timed_hold_t>& holds) {
    std::vector<timed_hold_t> taken = std::move(holds);
    holds.clear();
    for (timed_hold_t& h : taken)
        h.held.reset();
}

}  // namespace

// In both branches a true result means that a live entry was found: either only live ones are
// left, or the last one is live. With the threshold at 8, nine entries of which four have expired
// shrink to five and the threshold becomes 37. Below the threshold, expired entries in front of a
// live one stay.
bool life_list_t::prune() {
    if (entries.size() > threshold) {
        std::erase_if(entries, [](const std::weak_ptr<void>& w) { return w.expired(); });
        threshold = static_cast<std::uint32_t>(entries.size()) + 32;
    } else {
        while (!entries.empty() && entries.back().expired())
            entries.pop_back();
    }
    return !entries.empty();
}

void life_list_t::clear() {
    entries.clear();
    threshold = 8;
}

bool letterbox_bars(const RECT& view, std::int32_t width, std::int32_t height, RECT bars[2]) {
    if (view.left <= 0 && view.top <= 0 && view.right >= width && view.bottom >= height)
        return false;
    // Side bars win when the view has both margins. In a 1920 x 1080 client area, a view from 240
    // to 1680 gives bars 0 to 240 and 1680 to 1920 at full height.
    if (view.left > 0) {
        bars[0] = RECT{0, 0, view.left, height};
        bars[1] = RECT{view.right, 0, width, height};
    } else if (view.top > 0) {
        bars[0] = RECT{0, 0, width, view.top};
        bars[1] = RECT{0, view.bottom, width, height};
    } else {
        // Reached when the view starts at the origin but falls short at the right or the bottom;
        // the result is still true, with nothing to fill.
        bars[0] = RECT{0, 0, 0, 0};
        bars[1] = RECT{0, 0, 0, 0};
    }
    return true;
}

core_t::core_t(std::weak_ptr<core_t> self, has_3d_t* scene, has_adv_t* script_calls)
    : enable_pre_shared_from_this<core_t>(std::move(self)),
      scene_(scene),
      script_calls_(script_calls),
      clock_(state_maker_t::acquire()) {
    debug_ = debugdraw::debug_t::create(draws_);
    input_.inputters.push_back(debug_->holder());
    creation_time_ = GetHighResolutionTime();
    // Stays false when there is no Direct3D application object to ask.
    immediate_ =
        g_D3DApplication != nullptr &&
        g_D3DApplication->present_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    accepting_ = true;

    RECT bars[2];
    if (letterbox_bars(GameViewRect, Shell.ScreenWidth, Shell.ScreenHeight, bars)) {
        auto letterbox = std::make_shared<letterbox_t>(bars);
        draws_.push_back(letterbox);
        suicider::attach(owned_nodes, letterbox);
    }
    auto restore = std::make_shared<restore_t>();
    draws_.push_back(restore);
    suicider::attach(owned_nodes, restore);

    AddSystemMenuListener(&state_maker_t::system_menu_listener, this);
    cursor_arbiter_t& arbiter = globals().cursor_arbiter;
    // Pushes only when the arbiter does not hold this core yet. The base class received the weak
    // self before this body ran, which is what lets weak_from_this() work during construction.
    if (!arbiter.move_to_top(*this))
        arbiter.push(weak_from_this());
    arbiter.refresh();
}

core_t::~core_t() {
    // Must name the same function and pointer as the constructor did, and comes first so that no
    // menu call reaches a core that is being taken apart.
    RemoveSystemMenuListener(&state_maker_t::system_menu_listener, this);
    release_kept_alive();
    ReleaseTimedHolds(timed_holds);
    ReleaseInOrder(lifetime_holds);
    suicider::release_all(owned_nodes);
    // What the released objects leave behind in the lists is released by
    // the next pass.
    for (int pass = 0; pass < 10; ++pass) {
        // A released object may append to any of these lists. What lifetime_holds drops into
        // kept_alive, for example, waits for the next pass. The fixed number of passes keeps
        // objects that append every time from looping for ever.
        life.clear();
        advancers_.clear();
        input_.inputters.clear();
        draws_.clear();
        release_kept_alive();
        ReleaseTimedHolds(timed_holds);
        ReleaseInOrder(lifetime_holds);
        suicider::release_all(owned_nodes);
    }
}

void core_t::activate() {
    if (scene_)
        scene_->attach(*this);
    DIApplication::RefreshKeyState(ShellPaused());
}

void core_t::deactivate() {
    accepting_ = false;
}

// Does nothing here; a derived mode overrides it to react.
void core_t::on_boost_changed(bool) {}

double core_t::boost_speed() {
    return 5.0;
}

void core_t::release_kept_alive() {
    ReleaseInOrder(kept_alive);
}

bool core_t::message(void* window, std::uint32_t id, std::uintptr_t wparam, CProcess*) {
    if (id == WM_ACTIVATE) {
        if (window == Shell.MainWindow)
            clock_->activate(wparam);
    } else if (id == WM_SETTINGS_CHANGED) {
        // Goes by index and reads the size again each turn, since a call may grow the list and
        // move its storage. After an erase the next listener slides into slot i, so i stays put.
        for (std::size_t i = 0; i < settings_listeners_.size();) {
            if (settings_listeners_[i].token.expired()) {
                settings_listeners_.erase(settings_listeners_.begin() +
                                          static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A copy: the listener's own call may change the list.
            const std::function<void()> call = settings_listeners_[i].call;
            call();
            ++i;
        }
        // All listeners have returned before the lock is taken, so none of their calls runs under
        // it.
        if (sound::cache_size() != 0) {
            CCriticalSectionScope lock(sound::detail::cache_lock());
            sound::detail::clear_cache();
        }
    }
    return true;
}

std::shared_ptr<std::int32_t> core_t::add_settings_listener(std::function<void()> call) {
    while (!settings_listeners_.empty() && settings_listeners_.back().token.expired())
        settings_listeners_.pop_back();
    // Only the token's lifetime counts, not its number. The list keeps a weak reference, so
    // dropping the token ends the registration at once, while the dead entry stays until a later
    // add or settings message removes it.
    auto token = std::make_shared<std::int32_t>(0);
    if (call)
        settings_listeners_.push_back({token, std::move(call)});
    return token;
}

void core_t::interrupt_input() {
    clock_->interrupt_input();
}

void core_t::acknowledge_click() {
    if (!globals().cursor_arbiter.shown())
        return;
    // Set, not added: a second click during the reaction starts the 0.25 s again.
    click_reaction = kClickReactionSeconds;
    pointer_hover = false;
}

void core_t::make_booster(double seconds) {
    // The lock alone is not enough: a used-up booster stays alive in kept_alive until the release
    // point, though it has left owned_nodes. The owner test tells it apart, so that a new one is
    // made instead of extending a dead one.
    const std::shared_ptr<advance_booster_t> live = booster_.lock();
    if (live && live->owner() == &owned_nodes) {
        // Takes the longer time, not the sum: with 2 s left, asking for 3 gives 3 and asking for
        // 0.5 leaves 2. The test also keeps a NaN out of `remaining`.
        if (seconds > 0.0)
            live->remaining = std::max(seconds, live->remaining);
        return;
    }
    // Made even for zero seconds; such a booster ends at its first advance while running.
    auto booster = std::make_shared<advance_booster_t>(this, seconds);
    booster_ = booster;
    advancers_.push_back(booster);
    suicider::attach(owned_nodes, booster);
}

void advance_booster_t::advance(const advancer::state_t& state) {
    if (!state.running)
        return;
    // With 0.03 s left and steps of 0.016 s, the first leaves 0.014 and the second goes below zero
    // and ends it.
    remaining -= state.step_time;
    if (remaining > 0.0)
        return;
    // Dies at the core's next release point, so the frame that used it up
    // still divides its sub-steps.
    core_->kept_alive.push_back(shared_from_this());
    // Must follow the push above: leaving the owner gives up its share, which could otherwise be
    // the last one and destroy this object during its own call.
    suicide();
}

namespace stepping {

void core_t::resume() {
    current_step.reset();
    cursor_arbiter_t& arbiter = globals().cursor_arbiter;
    // The result can be ignored, since the constructor already gave this core to the arbiter.
    arbiter.move_to_top(*this);
    arbiter.refresh();
    DIApplication::RefreshKeyState(ShellPaused());
    clock().skip_next = true;
}

}  // namespace stepping

}  // namespace tavrin::core
