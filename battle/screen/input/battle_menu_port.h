#pragma once

// The camp's battle menu as the battle screen opens it: the whole menu of
// the party (id 1) or one shortcut of the active player (id 10, the slot
// counted from 0). Installed by the camp's menus; without it the screen
// logs that once, refuses the command with "se003" and opens nothing.

#include <cstdint>
#include <memory>

#include "base/ports.h"

namespace tavrin::battle::input {

class battle_menu_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleMenu;

    virtual ~battle_menu_port_t() = default;
    // The menu as a node that lives while it is open (the port keeps it);
    // null when there is no such menu.
    virtual std::shared_ptr<void> make_battle_menu(std::int32_t id, std::int32_t index) = 0;
};

}  // namespace tavrin::battle::input
