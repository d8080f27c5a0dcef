#pragma once

// How the objects on a battle floor reach the on-screen actors of their
// battle: the battle's presentation facade and the actor it holds under an
// object's serial. The units' libraries see neither the mode nor the
// facade; the battle's mode (battle/mode) implements the port and installs
// it for every program that makes a battle.

#include <cstdint>
#include <memory>

#include "base/ports.h"

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle {

class state_t;

class actor_link_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleActorLink;

    virtual ~actor_link_port_t() = default;
    // The facade every presentation call of `battle` goes through; null
    // without one.
    virtual Interface::interface_t* facade_of(state_t& battle) const = 0;
    // The battle whose mode owns `facade` (whose process body is the
    // facade's core); null for a facade of another core.
    virtual state_t* battle_of(const Interface::interface_t& facade) const = 0;
    // Appends `attachment` to the attachments of the actor that `facade`
    // holds under `serial`; nothing when it holds none.
    virtual void add_attachment(Interface::interface_t& facade, std::uint32_t serial,
                                const std::shared_ptr<void>& attachment) const = 0;
    // Appends `token` to the view-scope tokens of that actor; nothing when
    // it holds none.
    virtual void add_scope_token(Interface::interface_t& facade, std::uint32_t serial,
                                 const std::shared_ptr<std::uint32_t>& token) const = 0;
};

// The installed port; null, logged once, when none is installed
// (battle/rules/unit/kinds/battle_rules_unit_kinds_install.cpp).
const actor_link_port_t* actor_link();

}  // namespace tavrin::battle
