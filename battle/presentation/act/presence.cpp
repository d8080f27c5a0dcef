/*
 * Turns presence orders into chains of interface callbacks. Nodes pushed on the same parent start
 * together, while a node pushed on the result of an earlier push waits for that one, so the choice
 * of parent sets the timing. Through `out` a body hands back the point where later orders attach:
 * the end of its own chain when they must wait, or `after` when they may overlap it. Work done
 * directly in a body happens while the chain is being built, before its nodes play, so whatever a
 * node needs later is copied or owned by it.
 */
#include "battle/presentation/act/presence.h"

#include <exception>
#include <limits>

#include "base/driver/driver.h"
#include "base/log.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/unit_actor.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::fade_timing_t;
using tavrin::Interface::grid_rect_t;

// The largest single-precision value: a settling that lasts for good.
constexpr double kSettleForGood = std::numeric_limits<float>::max();

grid_rect_t grid_rect_of(const h_rect_t<std::int32_t>& rect) {
    return {rect.x0, rect.y0, rect.x1, rect.y1};
}

// Puts the unit's top-left corner on (x, y) with its size as it is now.
void stand_at(unit::unit_t& unit, std::int32_t x, std::int32_t y, std::int32_t direction) {
    // The far corner is exclusive: a unit of size 2 put on (3, 5) gets {3, 5, 5, 7}.
    unit.footprint = {x, y, x + unit.size, y + unit.size};
    unit.dir = direction;
}

}  // namespace

discard_t::~discard_t() = default;

void discard_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    // Because the order keeps its tokens too, running the node alone does not end their fades; the
    // order must also be destroyed.
    std::vector<std::shared_ptr<void>> held = tokens;
    out = after->push(tavrin::Interface::make_discard_callback(facade.state(), std::move(held)));
}

waited_discard_t::~waited_discard_t() = default;

void waited_discard_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                            const push_ptr& after) {
    // A zero, negative or NaN delay fails this test and releases without a wait node.
    if (delay > 0.0) {
        const push_ptr waited = after->push(facade.wait_time(delay));
        // The wait node takes the place of `after`, so `out` becomes the release and later orders
        // wait through the delay as well.
        discard_t::body(out, facade, waited);
        return;
    }
    discard_t::body(out, facade, after);
}

hide_t::~hide_t() = default;

void hide_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    after->push(facade.hide_actor(unit, token, fade_timing_t::at_once(first_flag),
                                  fade_timing_t::at_once(second_flag), fade_mode, level));
    out = after;
}

show_t::~show_t() = default;

void show_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    after->push(facade.show_actor(unit, token, fade_timing_t::at_once(first_flag),
                                  fade_timing_t::at_once(second_flag), fade_mode));
    out = after;
}

hides_t::~hides_t() = default;

void hides_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    for (const hides_entry_t& entry : entries) {
        const std::weak_ptr<std::int32_t>& token = std::get<0>(entry);
        // This only spares a useless node. A token that dies after the push is covered by the weak
        // handle the fade carries.
        if (token.expired()) {
            continue;
        }
        after->push(tavrin::Interface::make_hide_actor_callback(
            facade.state(), std::get<2>(entry), token, fade_timing_t::at_once(flag),
            fade_timing_t::at_once(false), -1, std::get<1>(entry)));
    }
    out = after;
}

del_unit_actor_t::~del_unit_actor_t() = default;

void del_unit_actor_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                            const push_ptr& after) {
    out = after;
    // Written as a negation so that a NaN time also takes the immediate path.
    if (!(fade_time > 0.0)) {
        after->push(facade.erase_actor(target));
        return;
    }
    // The fade lasts while the token lives; the token goes only after the
    // actor has been erased, so the faded actor never shows again.
    auto token = std::make_shared<std::int32_t>(0);
    const push_ptr faded = after->push(tavrin::Interface::make_hide_actor_callback(
        facade.state(), target, token, fade_timing_t::at_once(false), fade_timing_t::at_once(false),
        -1, 0.0));
    const push_ptr waited = faded->push(facade.wait_time(fade_time));
    const push_ptr erased = waited->push(facade.erase_actor(target));
    // The last node takes over the only strong reference. Left in the local, the token would die
    // when the body returns and the fade would lapse before it could play.
    erased->push(facade.callback(std::shared_ptr<void>(std::move(token))));
}

base_add_unit_actor_t::base_add_unit_actor_t(const std::shared_ptr<unit::unit_t>& unit)
    : unit(unit) {
    // A null unit leaves the place at zeros and the weak handle empty, so at_recorded_place later
    // does nothing.
    if (unit != nullptr) {
        cell_x = unit->footprint.x0;
        cell_y = unit->footprint.y0;
        direction = unit->dir;
    }
}

void base_add_unit_actor_t::run_at_recorded_place(
    const std::function<void(unit::unit_t&)>& operation) const {
    // The strong reference keeps the unit alive until it has been put back.
    const std::shared_ptr<unit::unit_t> held = unit.lock();
    if (held == nullptr) {
        return;
    }
    const std::int32_t x0 = held->footprint.x0;
    const std::int32_t y0 = held->footprint.y0;
    const std::int32_t dir = held->dir;
    // This moves the real unit, not a copy, so the operation must read all it needs before
    // returning. With size 1, recorded cell (2, 3) and present cell (7, 3), it sees {2, 3, 3, 4},
    // and afterwards the footprint is {7, 3, 8, 4} again.
    stand_at(*held, cell_x, cell_y, direction);
    // Mended: a failure is logged with its text instead of vanishing
    // unseen; the order still goes on, as the actor is presentation only
    // and the battle state must get its unit back where it stands now.
    try {
        operation(*held);
    } catch (const std::exception& error) {
        LogPrintf("act: the actor of unit %d was not added at its recorded place: %s",
                  static_cast<std::int32_t>(held->serial), error.what());
    } catch (...) {
        LogPrintf("act: the actor of unit %d was not added at its recorded place: %s",
                  static_cast<std::int32_t>(held->serial), "unknown exception");
    }
    // Reached after a failure too, since both handlers swallow the exception.
    stand_at(*held, x0, y0, dir);
}

add_unit_actor_t::~add_unit_actor_t() = default;

void add_unit_actor_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                            const push_ptr& after) {
    out = after;
    at_recorded_place([&](unit::unit_t& u) {
        const auto id = static_cast<gameid::UNIT_ID>(u.serial);
        // The creation is pushed first, so it runs before the lift that
        // starts with it.
        push_unit_actor(facade, after, u);
        if (appearance != 1) {
            return;
        }
        // Copied by value because the landing effect plays after the unit has left the recorded
        // place.
        const grid_rect_t rect = grid_rect_of(u.footprint);
        const push_ptr lifted =
            after->push(tavrin::Interface::make_actor_height_callback(facade.state(), id, 10.0f));
        const push_ptr landed = lifted->push(facade.subside(id, 1.0));
        landed->push(facade.singly(41, rect, id, rect));
    });
}

imm_move_t::~imm_move_t() = default;

void imm_move_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                      const push_ptr& after) {
    // Turn, placement and settling run strictly in sequence, yet later orders do not wait for
    // them.
    const push_ptr turned = after->push(facade.turn(unit, static_cast<std::uint32_t>(direction)));
    const push_ptr placed = turned->push(
        tavrin::Interface::make_place_actor_callback(facade.state(), unit, {cell_x, cell_y}));
    placed->push(facade.subside(unit, kSettleForGood));
    out = after;
}

end_hug_t::~end_hug_t() = default;

void end_hug_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    const push_ptr placed = after->push(facade.place_actor(target, {cell_x, cell_y}));
    const push_ptr turned =
        placed->push(facade.turn(target, static_cast<std::uint32_t>(direction)));
    // Later orders wait for the whole chain, so they start with the target placed, turned and out
    // of the hug.
    out = turned->push(facade.end_hug(target));
}

mirror_t::~mirror_t() = default;

void mirror_t::body(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after) {
    // The stage changes at once, while the chain is built, so orders built after this one already
    // see the cleared focus. Without a stage only the sound, effect and wait remain.
    if (stage != nullptr) {
        stage->focus_mode = stage_t::kNoFocus;
        stage->focus_key = 0;
        stage->focus_node.reset();
        stage->mirror_unit = target;
        stage->moved_units.clear();
    }
    const grid_rect_t shown = grid_rect_of(rect);
    after->push(facade.se(u"ef906", 1.0f));
    after->push(facade.singly(46, shown, target, shown));
    // Later orders start after half a second, however long the sound and the effect last.
    out = after->push(facade.wait_time(0.5));
}

}  // namespace tavrin::battle::act
