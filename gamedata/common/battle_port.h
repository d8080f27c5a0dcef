#pragma once

// What the party and valet operations ask of the battle system. The battle
// implements it and installs it as a port; the callers hand it in.

#include <cstdint>

#include "base/ports.h"

namespace tavrin::data {

class battle_link_t;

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
    // What item generation asks of the battle (gamedata/tables/battle_link.h);
    // the plain answer is the link outside every battle (no_battle_link_t).
    virtual battle_link_t& link();
};

}  // namespace tavrin::data
