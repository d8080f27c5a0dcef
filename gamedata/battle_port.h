#pragma once

// What the party and valet operations ask of the battle system. The battle
// implements it; the callers hand it in.

#include <cstdint>

namespace tavrin::data {

class battle_port_t {
public:
    virtual ~battle_port_t() = default;

    // Whether a battle process holding a battle system exists.
    virtual bool battle_running() = 0;
    // The player switch: stores `id` in integer variable 0 through the
    // integer-variable setter, moves the player unit and its valets on a
    // running battle's floor and notifies the current process. False when
    // the switch was refused (the id 0 always is).
    virtual bool set_active_player(std::int32_t id) = 0;
};

}  // namespace tavrin::data
