/*
 * Plays a unit's defeat in two forms: a suborder that hangs behind the end of its act, and a
 * toppable that is chained behind a given node. Both look up by record id whether the death is to
 * be waited for. Both also make a token that lives along the chain; the suborder builds its chain
 * itself, the toppable leaves that to finish_defeat.
 */
#include "battle/presentation/act/dead_orders.h"

#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

dead_to_hide_like_so::~dead_to_hide_like_so() = default;

void dead_to_hide_like_so::perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                                   const timing_t* timing) {
    if (holders.second == nullptr) {
        return;
    }
    push_ptr w = wait_node_at(*holders.second, timing != nullptr ? timing->all_end : 0.0);
    if (w == nullptr) {
        return;
    }
    // Without the flag the defeat is a single node, with no pose, no token and no wait.
    if (flag == 0) {
        w->push(facade.dead(unit, dead_flag));
        return;
    }
    const auto token = std::make_shared<std::int32_t>(0);
    if (!dead_flag) {
        // The pose branches off `w` without advancing it, so unless the row asks for a wait, the
        // defeat starts alongside the pose. With the wait, a pose of 1.2 s delays it by 1.7 s.
        const push_ptr played =
            w->push(facade.play_motion(unit, 7, std::weak_ptr<const void>(token), {}, false));
        played->push(facade.keep_with_actor(unit, token));
        // Only the row's wait flag counts here: the wait is always 0.5 s
        // past the pose's length.
        if (death_wait_of(record_id).wait_for_death) {
            w = w->push(facade.wait_time(facade.motion_time_of(unit, 7) + 0.5));
        }
    }
    const push_ptr dead = w->push(facade.dead(unit, dead_flag));
    // Lets go of the chain's reference only after the defeat; the actor may hold another from the
    // pose branch.
    dead->push(facade.callback(std::shared_ptr<void>(token)));
}

dead_to_hide_like_t::dead_to_hide_like_t(gameid::UNIT_ID key, std::vector<gameid::UNIT_ID> key_list,
                                         std::int32_t kind, gameid::UNIT_ID unit,
                                         std::int32_t record_id, std::uint8_t flag, double time)
    : toppable_t(key, 0), kind(kind), unit(unit), record_id(record_id), flag(flag), time(time) {
    keys = std::move(key_list);
    chain_in_stage = true;
    wait_in_main = false;
}

dead_to_hide_like_t::~dead_to_hide_like_t() = default;

void dead_to_hide_like_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                               const push_ptr& after) {
    // The caller continues from `after` itself, so what comes next does not wait for the defeat.
    // The end node in `dropped` is deliberately not passed on.
    out = after;
    if (after == nullptr) {
        return;
    }
    const auto token = std::make_shared<std::int32_t>(0);
    const death_wait_t flags = death_wait_of(record_id);
    // A zero or negative time adds no wait node.
    const push_ptr prev = time > 0.0 ? after->push(facade.wait_time(time)) : after;
    push_ptr dropped;
    finish_defeat(dropped, facade, prev, unit, dead_flag, token, flags.wait_for_death,
                  flags.exact_wait);
}

}  // namespace tavrin::battle::act
