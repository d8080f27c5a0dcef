/*
 * Finds the node each chained order must follow, then lets the order's body build its nodes behind
 * it. perform_orders makes one stage for the whole list, and the stage's table of nodes per unit
 * is the state through which orders of one pass see each other. List order therefore matters.
 */
#include "battle/presentation/act/order.h"

#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::act {
namespace {

// Clears the order's stage pointer however the body leaves. Mended: a body
// that throws would otherwise leave it pointing at a stage about to go.
class stage_scope_t {
public:
    stage_scope_t(stage_t*& slot, stage_t& stage) : slot_(slot) { slot_ = &stage; }
    ~stage_scope_t() { slot_ = nullptr; }
    stage_scope_t(const stage_scope_t&) = delete;
    stage_scope_t& operator=(const stage_scope_t&) = delete;

private:
    stage_t*& slot_;
};

}  // namespace

toppable_t::toppable_t(const tavrin::battle::unit::unit_t* unit, std::int32_t wait_mode)
    : key(unit != nullptr ? static_cast<gameid::UNIT_ID>(unit->serial) : 0), wait_mode(wait_mode) {}

toppable_t::~toppable_t() = default;

void toppable_t::perform(stage_t& stage) {
    if (!is_enabled())
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const bool has_units = key != 0 || !keys.empty();
    push_ptr after;
    bool uses_map = false;
    bool found = false;
    if (has_units && chain_in_stage) {
        // The entry is made (empty) when missing. An order with only a key
        // list reads key 0, which no order records.
        const push_ptr& last = stage.last_nodes[key];
        if (last) {
            after = last;
            found = true;
        } else {
            uses_map = true;
        }
    }
    if (!found) {
        // Folds the single key into the list, so that key 0 alone marks the case of several units:
        // key 7 with keys {3, 5} becomes key 0 with {3, 5, 7}.
        if (key != 0 && !keys.empty()) {
            keys.push_back(key);
            key = 0;
        }
        const bool several = key == 0;
        if (has_units && wait_in_main) {
            // The body's branch waits until the token is gone. The token is moved into the
            // callback behind the units' work, so no reference left in this function can hold the
            // wait open.
            auto token = std::make_shared<std::int32_t>(0);
            after = facade.container()->push(facade.wait_watch(token));
            push_ptr release;
            if (wait_mode == 2)
                release = several ? facade.find_actors_node(keys) : facade.find_actor_node(key);
            else if (several)
                release = facade.container()->join(tavrin::Interface::is_actors_t(keys));
            else
                release = facade.find_actor_node_main(key);
            release->push(facade.callback(std::shared_ptr<void>(std::move(token))));
        } else if (has_units) {
            after = several ? facade.find_actors_node(keys) : facade.find_actor_node(key);
        } else if (wait_in_main) {
            after = facade.container();
        } else {
            after = facade.sub_container()->join();
        }
    }
    push_ptr result;
    {
        // The inner block ends the scope before the result is recorded, so the order's `stage` is
        // already null by then.
        const stage_scope_t scope(this->stage, stage);
        body(result, facade, after);
    }
    if (uses_map && result) {
        // After the fold above the units are either in `key` or in `keys`, so just one of these
        // two writes takes effect.
        if (key != 0)
            stage.last_nodes[key] = result;
        for (const gameid::UNIT_ID unit : keys)
            stage.last_nodes[unit] = result;
    }
    unperformed = false;
}

void perform_orders(tavrin::Interface::interface_t& facade, const order_list_t& orders) {
    stage_t stage(facade);
    for (const order_ptr& order : orders)
        if (order)
            order->perform(stage);
}

}  // namespace tavrin::battle::act
