#pragma once

// The battle screen as the battle system sees it: the node that presents
// one battle and takes the player's input. The system makes it through
// its root's make_main hook when its start presentation has played, keeps
// only a weak reference to it, and asks it whether it waits for the
// player. The node owns itself through the core's owner list and keeps the
// battle running through the core's life list: when it removes itself the
// battle mode ends and the script goes on.

#include "core/inputter.h"
#include "core/suicider.h"

namespace tavrin::battle {

class main_t : public suicider::node_t, public suicider::has_on_suicide, public inputter::node_t {
public:
    ~main_t() override = default;

    // Leaving the owner's list needs no work of its own.
    void on_suicide(bool by_owner) override { static_cast<void>(by_owner); }

    // Whether the screen waits for the player: nothing plays on the main
    // container and nothing is pending.
    virtual bool is_idle() const = 0;
};

}  // namespace tavrin::battle
