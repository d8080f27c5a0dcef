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
    // Whether a boss stands on the running battle's floor: the first unit in
    // serial order with the boss mark and a raw HP of at least 1.0. Plain:
    // false (no battle).
    virtual bool boss_alive();
    // The player's MP changed: a running battle updates its MP display.
    // Plain: nothing.
    virtual void on_change_mp();
    // The script reports a floor set up: a running battle copies its
    // difficulty record's floor-start flags into the dungeon record. Plain:
    // nothing (no dungeon record made).
    virtual void floor_initialized();
};

}  // namespace tavrin::data
