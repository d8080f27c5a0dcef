/*
 * Carries out small orders such as HUD switches, item pop-ups and the restart of the music. Each
 * body reports through `out` the node that the next order hangs from. Handing back `after` itself
 * lets that order begin alongside the new effect, while on_enemy_t can hand back the node it has
 * just added.
 */
#include "battle/presentation/act/small_orders.h"

#include "base/driver/driver.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/state/data/globals.h"

namespace tavrin::battle::act {

turnend_t::~turnend_t() = default;

void turnend_t::perform(stage_t&) {
    if (count_turn)
        globals_->per_battle.run_step = 0;
}

void on_enemy_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                      const push_ptr& after) {
    if (stage == nullptr || !stage->warp_opened || !stage->pending_stop) {
        out = after;
        return;
    }
    // The stop is moved into a local because pending_stop gets a new value below, and the same
    // node has to be pushed twice: on the sub container and on `after`.
    const node_ptr fired = std::move(stage->pending_stop);
    facade.sub_container()->push(fired);
    const node_ptr again = after->push(fired);
    // A stop is now pending again, so a further on_enemy_t on this stage takes this path too while
    // warp_opened holds.
    stage->pending_stop = tavrin::driver::make_stopper(again);
    out = again;
}

show_alert_t::~show_alert_t() = default;

void show_alert_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    after->push(facade.alert(on));
    out = after;
}

show_anacoustic_t::~show_anacoustic_t() = default;

void show_anacoustic_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                             const push_ptr& after) {
    after->push(facade.anacoustic(on));
    out = after;
}

pop_item_t::~pop_item_t() = default;

void pop_item_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                      const push_ptr& after) {
    // The pop-up kind: 2 for the second kind of item, else 1.
    after->push(facade.pop_any(item_id, {x0, y0}, flag != 0 ? 2 : 1, 0));
    out = after;
}

restore_the_world_t::~restore_the_world_t() = default;

void restore_the_world_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                               const push_ptr& after) {
    // Music mode 2: the stored battle music plays again.
    after->push(tavrin::Interface::make_bgm_callback(facade.state(), 2));
    out = after;
}

show_loss_t::~show_loss_t() = default;

void show_loss_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    after->push(facade.show_loss(on, false));
    out = after;
}

pending_defeat_t::~pending_defeat_t() = default;

void pending_defeat_t::body(push_ptr& out, tavrin::Interface::interface_t&, const push_ptr& after) {
    // Calling an empty std::function throws, hence the test. The callback runs while the body is
    // executing and not as a node, so it does not wait for `after`.
    if (callback) {
        callback();
    }
    out = after;
}

}  // namespace tavrin::battle::act
