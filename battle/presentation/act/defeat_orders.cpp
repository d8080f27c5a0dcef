/*
 * Builds the node chains that play a unit's death motion, report the defeat to the script and take
 * the actor off the screen. A builder pushes nodes behind the one it is given; nodes pushed on the
 * same parent run beside each other, and `res` marks the point where the next step hangs. The
 * orders' bodies each make a fresh token whose lifetime bounds the death pose: the motion watches
 * it weakly, while the actor and the closing callback are given shared handles.
 */
#include "battle/presentation/act/defeat_orders.h"

#include <functional>

#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/waits.h"
#include "gamedata/common/script_variables.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::act {

namespace {

// The actor motion of the death pose.
constexpr std::int32_t kDeathMotion = 7;
// The single effect of kinds 4 and 5.
constexpr std::int32_t kSeizeEffect = 31;

// The wait for the death motion: its length, and half a second more unless
// the row asks for the exact length.
push_ptr push_death_wait(tavrin::Interface::interface_t& facade, const push_ptr& after,
                         gameid::UNIT_ID unit, bool exact_wait) {
    // The length is asked for while the chain is being built, not when the wait starts. A motion
    // of 1.2 s gives a wait of 1.7 s, or 1.2 s with `exact_wait`.
    const double length = facade.motion_time_of(unit, kDeathMotion);
    return after->push(facade.wait_time(exact_wait ? length : length + 0.5));
}

// The death pose: played while `token` lives; the actor keeps the token,
// so the pose lasts as long as the actor.
void push_death_motion(tavrin::Interface::interface_t& facade, const push_ptr& after,
                       gameid::UNIT_ID unit, const std::shared_ptr<std::int32_t>& token) {
    // The weak handle does not keep the token alive, and the body that made it soon returns, so
    // the next push has to give it an owner.
    const push_ptr played = after->push(
        facade.play_motion(unit, kDeathMotion, std::weak_ptr<const void>(token), {}, false));
    played->push(facade.keep_with_actor(unit, token));
}

}  // namespace

// A value of 0x06 in byte 70 has bit 0x04 set and asks for the wait; 0x10 in byte 69 lacks bit
// 0x20, so the wait keeps its extra half second.
death_wait_t death_wait_of(const info::unitinf_t* row) {
    death_wait_t flags;
    if (row != nullptr) {
        flags.wait_for_death = (row->u8_at(70) & 0x04) != 0;
        flags.exact_wait = (row->u8_at(69) & 0x20) != 0;
    }
    return flags;
}

death_wait_t death_wait_of(std::int32_t kind_id) {
    return death_wait_of(info::find_unitinf(kind_id));
}

void store_defeat_result(std::int32_t param, bool result) {
    SetScriptVar("BtlParam", param);
    SetScriptVar("BtlResult", result ? 1 : 0);
}

push_ptr perform_defeat(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after, gameid::UNIT_ID unit, std::int32_t param,
                        const tavrin::h_rect_t<std::int32_t>& rect, bool no_event, bool kill_result,
                        bool skip, const std::shared_ptr<std::int32_t>& token,
                        std::int32_t defeat_kind, bool wait_for_death, bool exact_wait) {
    push_ptr res = after;
    if (!skip) {
        // `res` stays where it is, so the motion runs beside the event and the waits below. Kind 3
        // leaves out the motion only.
        if (defeat_kind != 3)
            push_death_motion(facade, res, unit, token);
        if (!no_event) {
            // Kind 0 passes `kill_result` on; kinds 1 and 4 give true and kinds 2, 3 and 5 false,
            // whatever `kill_result` says.
            const bool result =
                defeat_kind < 1 ? kill_result : (defeat_kind == 1 || defeat_kind == 4);
            const char16_t* name = defeat_kind <= 0 ? u"kill" : u"seize";
            // The handler runs later from the queue, so it captures copies of `param` and
            // `result`, not references to locals.
            const push_ptr queued = res->push(
                facade.enqueue(basic_string_t<char16_t>(name),
                               [param, result] { store_defeat_result(param, result); }, {}));
            res = queued->push(
                tavrin::Interface::node_ptr(tavrin::Interface::make_wait_adv(facade.state())));
        }
        // With an event this wait starts only after the queue has emptied, not when the motion
        // starts.
        if (wait_for_death)
            res = push_death_wait(facade, res, unit, exact_wait);
    }
    // Outside the skip test, so a skipped kind 4 or 5 still shows its effect. `dead` does not wait
    // for it.
    if (defeat_kind == 4 || defeat_kind == 5) {
        const tavrin::Interface::grid_rect_t at{rect.x0, rect.y0, rect.x1, rect.y1};
        res->push(facade.singly(kSeizeEffect, at, unit, at));
    }
    const push_ptr dead = res->push(facade.dead(unit, skip));
    res = dead->push(facade.callback(std::shared_ptr<void>(token)));
    out = res;
    return res;
}

push_ptr finish_defeat(push_ptr& out, tavrin::Interface::interface_t& facade, const push_ptr& after,
                       gameid::UNIT_ID unit, bool dead_flag,
                       const std::shared_ptr<std::int32_t>& token, bool wait_for_death,
                       bool exact_wait) {
    push_ptr res = after;
    // This tail starts no motion itself; a caller that wants the pose must have started it with
    // the same token.
    if (!dead_flag && wait_for_death)
        res = push_death_wait(facade, res, unit, exact_wait);
    const push_ptr dead = res->push(facade.dead(unit, dead_flag));
    res = dead->push(facade.callback(std::shared_ptr<void>(token)));
    out = res;
    return res;
}

dead_anime_t::~dead_anime_t() = default;

void dead_anime_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    out = after;
    const auto token = std::make_shared<std::int32_t>(0);
    // A zero or negative delay adds no wait node; the motion then hangs directly on `after`.
    const push_ptr prev = delay > 0.0 ? after->push(facade.wait_time(delay)) : after;
    push_death_motion(facade, prev, target, token);
}

dead_to_hide_t::~dead_to_hide_t() = default;

void dead_to_hide_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                          const push_ptr& after) {
    out = after;
    const auto token = std::make_shared<std::int32_t>(0);
    const death_wait_t flags = death_wait_of(unit_id);
    const tavrin::h_rect_t<std::int32_t> rect{footprint[0], footprint[1], footprint[2],
                                              footprint[3]};
    // Takes the chain's last node so that `out` stays at `after`: later orders do not wait for the
    // hiding.
    push_ptr dropped;
    perform_defeat(dropped, facade, after, target, unit_id, rect, friendly, special, spare, token,
                   style, flags.wait_for_death, flags.exact_wait);
}

show_valet_turn_t::~show_valet_turn_t() = default;

void show_valet_turn_t::perform(tavrin::Interface::interface_t&, wait_holders_t, const timing_t*) {}

}  // namespace tavrin::battle::act
