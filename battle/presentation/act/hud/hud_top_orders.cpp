/*
 * Pushes HUD changes beside the chain of orders, not into it. Each body hangs one node on `after`
 * and hands `after` itself back through `out`, so the next order may start while the HUD change is
 * still running. There is no timing record here: `after` alone decides when the node runs, and it
 * must not be null.
 */
#include "battle/presentation/act/hud/hud_top_orders.h"

#include "base/driver/driver.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"

namespace tavrin::battle::act {

change_dp_t::~change_dp_t() = default;

void change_dp_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    after->push(tavrin::Interface::make_dp_callback(facade.state(), dp, false));
    // Answering the pushed node instead would make later orders wait for the drawer.
    out = after;
}

add_valet_cockpit_t::~add_valet_cockpit_t() = default;

void add_valet_cockpit_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                               const push_ptr& after) {
    after->push(facade.add_valet(cockpit.valet, cockpit.valet_key, cockpit.level, cockpit.hp,
                                 cockpit.hp_max, cockpit.order));
    out = after;
}

flash_unit_t::~flash_unit_t() = default;

void flash_unit_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                        const push_ptr& after) {
    // The flash goes to `target`, which may differ from the `key` given to toppable_t.
    after->push(tavrin::Interface::make_flash_unit_callback(facade.state(), 25, target));
    out = after;
}

show_dark_t::~show_dark_t() = default;

void show_dark_t::body(push_ptr& out, tavrin::Interface::interface_t& facade,
                       const push_ptr& after) {
    // The same callback as show_dark_so uses, here without waiting for an impact.
    after->push(tavrin::Interface::make_dark_callback(facade.state(), darkness, dark_arg));
    out = after;
}

}  // namespace tavrin::battle::act
