/*
 * Decides which cursor shape the shell shows, once per sub-step of the top mode. update() goes
 * through the cases in order: a paused mode gets the arrow, then the newest live request decides,
 * then an anchor hides the cursor until the mouse has moved far enough, and otherwise the arrow
 * shows. Requests are held weakly, so a caller ends one by letting go of its pointer, and the next
 * advancing update() notices. Positions come from the topmost live core, or from the window when
 * there is none.
 */
#include "core/cursor_arbiter.h"

#include <cmath>
#include <limits>

#include "app/cursor.h"
#include "app/shell_hooks.h"
#include "app/shell_state.h"
#include "core/core.h"
#include "core/inputter.h"
#include "device/common/game_view.h"
#include "platform/input_events.h"
#include "platform/window.h"

namespace tavrin::core {
namespace {

// NaN compares unequal even to itself, so an unset anchor has to be found with std::isnan.
constexpr float kNoAnchor = std::numeric_limits<float>::quiet_NaN();
// The cursor stays hidden while it is closer to the anchor than this.
constexpr float kShowDistanceSquared = 16.0f;

// The pointer over the main window's picture (back-buffer pixels): where
// the window system puts it, else where the window's last mouse event put
// it.
std::optional<platform::input::point> PicturePointer() {
    platform::window::point p;
    std::optional<platform::input::point> client;
    if (platform::window::pointer_position(Shell.MainWindow, &p))
        client = platform::input::point{p.x, p.y};
    else
        client = platform::input::cursor_position(Shell.MainWindow);
    if (!client)
        return std::nullopt;
    // Converted so that position() can compare the point with GameViewRect.
    const POINT at = ClientToBackBuffer(POINT{client->x, client->y});
    return platform::input::point{at.x, at.y};
}

}  // namespace

bool cursor_arbiter_t::anchored() const {
    // Both coordinates are set and cleared together, so testing x is enough.
    return requests_ && !std::isnan(requests_->anchor_x);
}

bool cursor_arbiter_t::move_to_top(const core_t& core) {
    std::erase_if(cores_, [](const std::weak_ptr<core_t>& c) { return c.expired(); });
    for (auto it = cores_.rbegin(); it != cores_.rend(); ++it) {
        if (it->lock().get() != &core)
            continue;
        std::weak_ptr<core_t> found = std::move(*it);
        // base() of a reverse iterator points one element past it, hence the std::next. The erase
        // invalidates the iterators, so the entry is moved out first and the loop is left at once.
        cores_.erase(std::next(it).base());
        cores_.push_back(std::move(found));
        return true;
    }
    return false;
}

cursor_position_t cursor_arbiter_t::position() {
    while (!cores_.empty()) {
        const std::shared_ptr<core_t> core = cores_.back().lock();
        if (!core) {
            cores_.pop_back();
            continue;
        }
        input_info::input_inf_t::cursor_t& cursor = core->input_info().cursor;
        cursor.update();
        return {cursor.x, cursor.y, cursor.inside};
    }
    // With no pointer to be found the result stays NaN and outside, and refresh() storing it as
    // the anchor leaves the cursor unanchored.
    cursor_position_t at{kNoAnchor, kNoAnchor, false};
    if (const auto p = PicturePointer()) {
        at.x = static_cast<float>(p->x) + 0.5f;
        at.y = static_cast<float>(p->y) + 0.5f;
        const RECT& view = GameViewRect;
        // Left and top edges count as inside, right and bottom do not: in a view from 0 to 1280, x
        // = 1279 is inside and 1280 is outside.
        at.inside =
            p->x >= view.left && p->x < view.right && p->y >= view.top && p->y < view.bottom;
    }
    return at;
}

void cursor_arbiter_t::refresh() {
    bool emptied = false;
    if (requests_) {
        for (auto it = requests_->map.begin(); it != requests_->map.end();) {
            auto& list = it->second;
            // Only the tail is trimmed. An expired request under a live one stays, and update()
            // skips it.
            while (!list.empty() && list.back().expired())
                list.pop_back();
            if (list.empty())
                it = requests_->map.erase(it);
            else
                ++it;
        }
        emptied = requests_->map.empty();
    }
    if (!requests_ || emptied) {
        const cursor_position_t at = position();
        if (!requests_)
            requests_ = std::make_unique<requests_t>();
        requests_->anchor_x = at.x;
        requests_->anchor_y = at.y;
    }
    shown_ = false;
}

std::shared_ptr<CSRTYPE> cursor_arbiter_t::request_shape(CSRTYPE value) {
    if (requests_) {
        auto found = requests_->map.find(0);
        if (found != requests_->map.end())
            std::erase_if(found->second,
                          [](const std::weak_ptr<CSRTYPE>& r) { return r.expired(); });
    } else {
        // Starts without an anchor, so a request alone does not make the cursor hide after it
        // ends.
        requests_ = std::make_unique<requests_t>(requests_t{{}, kNoAnchor, kNoAnchor});
    }
    auto request = std::make_shared<CSRTYPE>(value);
    requests_->map[0].push_back(request);
    shown_ = value != 0;
    return request;
}

void cursor_arbiter_t::select(std::int32_t shape) {
    shape_ = shape;
    if (const auto& hook = ShellHooks().frame.select_cursor)
        hook(shape);
}

void cursor_arbiter_t::hide() {
    // A shown cursor is refreshed at once before it goes.
    if (shape_ != 0)
        select(4);
    select(0);
    shown_ = false;
}

void cursor_arbiter_t::show_arrow() {
    select(1);
    shown_ = true;
}

void cursor_arbiter_t::update(const inputter::state_t& state) {
    if (!state.on_top)
        return;
    if (!state.advancing) {
        if (anchored()) {
            // The anchor follows the mouse during a pause, so movement made then does not count
            // towards showing the cursor when play resumes.
            const cursor_position_t at = position();
            requests_->anchor_x = at.x;
            requests_->anchor_y = at.y;
        }
        if (shape_ != 1)
            select(1);
        shown_ = false;
        return;
    }
    if (requests_ && !requests_->map.empty()) {
        const cursor_position_t at = position();
        for (auto& [key, list] : requests_->map) {
            // Newest first, so when the latest request is released the one before it takes over
            // again.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                const std::shared_ptr<CSRTYPE> live = it->lock();
                if (!live)
                    continue;
                if (!std::isnan(requests_->anchor_x)) {
                    requests_->anchor_x = at.x;
                    requests_->anchor_y = at.y;
                }
                if (*live != 0) {
                    select(*live);
                    shown_ = true;
                } else {
                    hide();
                }
                return;
            }
            list.clear();
        }
        // Every request was released. (An empty map has nothing to release:
        // re-anchoring there at every step would keep the cursor hidden for
        // good.)
        requests_->map.clear();
        // After a request for shape 0 the cursor is hidden, so it is anchored here and waits for
        // the mouse. After a visible shape an earlier anchor, if set, still decides.
        if (!shown_)
            refresh();
    }
    if (anchored()) {
        const cursor_position_t at = position();
        const float dx = at.x - requests_->anchor_x;
        const float dy = at.y - requests_->anchor_y;
        // The limit is 4 pixels: a move of (3, 2) gives 13 and stays hidden, while (4, 0) gives 16
        // and shows the arrow. Outside the game rectangle the distance does not matter.
        if (!at.inside || dx * dx + dy * dy < kShowDistanceSquared) {
            hide();
        } else {
            requests_->anchor_x = kNoAnchor;
            requests_->anchor_y = kNoAnchor;
            show_arrow();
        }
        return;
    }
    // No live request and no anchor remain here, so the record can go; the next refresh() or
    // request_shape() makes a new one.
    requests_.reset();
    show_arrow();
}

}  // namespace tavrin::core
