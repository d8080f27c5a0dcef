#pragma once

// What the party and valet operations ask of the battle system. The battle
// implements it and installs it as a port; the callers hand it in.

#include <cstdint>

#include "base/ports.h"

namespace tavrin::data {

class battle_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattlePlayer;
    // Without the battle: no battle runs and every switch is refused.
    static battle_port_t& Plain();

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
