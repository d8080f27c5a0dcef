#pragma once

// Presentation orders. The battle rules never draw: while they change the
// battle they record what the player is to see as a list of orders, and the
// order runner hands the list to the presentation facade in one pass. A pass
// only builds chains of command nodes in the facade's two driver containers
// (the sub container, advanced first, and the main container); the nodes run
// frame by frame after the pass has ended.
//
// The runner must keep the chains right: the orders of one unit follow each
// other, the orders of different units overlap, and an act waits for the
// units it involves. Top-level orders chain through toppable_t::perform; the
// state the orders of one pass share is the stage (stage.h).
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/noncopyable.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::driver {
class has_push_t;
}

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::act {

class stage_t;

// Where a node chains: a command node, or a root container (the body then
// starts at once as a new root branch).
using push_ptr = std::shared_ptr<tavrin::driver::has_push_t>;

class order_t {
public:
    virtual ~order_t() = default;
    // Builds the order's nodes for the pass that `stage` belongs to.
    virtual void perform(stage_t& stage) = 0;
};

using order_ptr = std::shared_ptr<order_t>;

// The top-level orders of a step, in the order they are performed.
class order_list_t : public std::vector<order_ptr> {
public:
    using std::vector<order_ptr>::vector;
};

// The base of every concrete order; orders are never copied.
class base_t : public order_t, private tavrin::noncopyable {};

// An order that chains behind the work of its units (see perform).
class toppable_t : public base_t {
public:
    ~toppable_t() override;

    // Decides the node the body follows (`after`), runs the body once with
    // `stage` set, and records the body's result for the units when the
    // order chains in the stage:
    // - disabled (is_enabled false): nothing at all, unperformed stays set;
    // - chain_in_stage with units: behind the node the stage last recorded
    //   for `key` when there is one (the lookup reads `key` before a key
    //   list absorbs it);
    // - wait_in_main with units: a wait on a token in the main container,
    //   the token released behind the units' current work (in the sub
    //   container for wait_mode 2, the main container otherwise);
    // - otherwise behind the units' nodes in the sub container, or with no
    //   units the main container itself (wait_in_main) or a join over
    //   everything the sub container holds.
    void perform(stage_t& stage) final;

    virtual bool is_enabled() { return true; }
    // Pushes the order's nodes after `after` and sets `out` to the node that
    // later orders of the same units must follow: a node it made, or a copy
    // of `after` when they need not wait for it.
    virtual void body(push_ptr& out, tavrin::Interface::interface_t& facade,
                      const push_ptr& after) = 0;

    // The one unit the order belongs to; 0 for none.
    gameid::UNIT_ID key = 0;
    // Several units the order belongs to.
    std::vector<gameid::UNIT_ID> keys;
    // Reads and writes the stage's last node of its units.
    bool chain_in_stage = false;
    // Runs as its own branch of the main container once its units' current
    // nodes are done.
    bool wait_in_main = true;
    // Where the work waited for lies under wait_in_main: 2 the sub
    // container, any other value the main container.
    std::int32_t wait_mode = 0;
    // The stage of the pass while the body runs; null at all other times.
    stage_t* stage = nullptr;
    // Cleared once perform has run the body.
    bool unperformed = true;

protected:
    // `unit` null gives key 0.
    toppable_t(const tavrin::battle::unit::unit_t* unit, std::int32_t wait_mode);
    toppable_t(gameid::UNIT_ID key, std::int32_t wait_mode) : key(key), wait_mode(wait_mode) {}
};

// The unit an order acts on; in an order that has it, it follows the
// toppable part.
class has_target_t {
public:
    explicit has_target_t(gameid::UNIT_ID target = 0) : target(target) {}

    gameid::UNIT_ID target;
};

// An order that does all of its work in its own perform (an act, a move).
class busiable_t : public base_t {};

// Performs every order of `orders` in list order on one stage, skipping
// null entries; the stage's end pushes what is still pending (a camera move,
// a warp release) behind everything the sub container holds.
void perform_orders(tavrin::Interface::interface_t& facade, const order_list_t& orders);

}  // namespace tavrin::battle::act
