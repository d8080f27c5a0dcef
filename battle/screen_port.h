#pragma once

// The battle screen as the battle system sees it: the node that presents
// one battle and takes the player's input. The system makes it through the
// screen port when its start presentation has played, keeps only a weak
// reference to it, and asks it whether it waits for the player and whether
// it holds a prepared use. The node owns itself through the core's owner
// list and keeps the battle running through the core's life list: when it
// removes itself the battle mode ends and the script goes on.
//
// The screen port is installed by the folder that builds a screen (the
// headless screen of the kit and gametool now, the battle screen later);
// without it no screen is made, which start-up logs once.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ports.h"
#include "core/inputter.h"
#include "core/suicider.h"

namespace tavrin::battle {

class system_t;

class main_t : public suicider::node_t, public suicider::has_on_suicide, public inputter::node_t {
public:
    ~main_t() override = default;

    // Leaving the owner's list needs no work of its own.
    void on_suicide(bool by_owner) override { static_cast<void>(by_owner); }

    // Whether the screen waits for the player: nothing plays on the main
    // container and nothing is pending.
    virtual bool is_idle() const = 0;
    // Whether the screen holds a prepared player use (a multi-step move or
    // a use waiting to be carried out).
    virtual bool has_prepared_use() const = 0;

    // The fast-forward blockers the rules register (an enemy's growth, for
    // one): while one of them lives the screen does not skip ahead. The
    // screen drops the expired ones.
    std::vector<std::weak_ptr<std::int32_t>> blockers;
};

class screen_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleScreen;

    virtual ~screen_port_t() = default;
    // Makes the screen of `system` and enters it in the system's owner
    // list and the core's life list; null when no screen can be made.
    // Called only while the system has no live screen.
    virtual std::shared_ptr<main_t> make_main(system_t& system) = 0;
};

}  // namespace tavrin::battle
