// The battle mode's one door to the process: the battle finds its screen
// through the installed screen port, the objects on its floor reach its
// on-screen actors through the actor link, the spawning rules make their
// actors through the actor making port, the party's services present what
// they do through the party presentation port and the rewards reach the
// mode through the rewards port and the saved battle reaches it through
// the saved battle port; this library installs those five.

#include <cstdint>
#include <memory>

#include "base/ports.h"
#include "battle/mode/actor_making.h"
#include "battle/mode/drop_presentation.h"
#include "battle/mode/party_presentation.h"
#include "battle/mode/saved_battle.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/rewards/rewards_port.h"
#include "battle/rules/save/saved_battle_port.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/kinds/actor_link_port.h"
#include "battle/state/screen_port.h"
#include "battle/state/system.h"

namespace tavrin::battle {
namespace {

class actor_link_t final : public actor_link_port_t {
public:
    Interface::interface_t* facade_of(system_t& battle) const override {
        return battle.interface_view;
    }
    void add_attachment(Interface::interface_t& facade, std::uint32_t serial,
                        const std::shared_ptr<void>& attachment) const override {
        if (const auto actor = facade.state()->find_actor(static_cast<gameid::UNIT_ID>(serial))) {
            actor->attachments.push_back(attachment);
        }
    }
    void add_scope_token(Interface::interface_t& facade, std::uint32_t serial,
                         const std::shared_ptr<std::uint32_t>& token) const override {
        if (const auto actor = facade.state()->find_actor(static_cast<gameid::UNIT_ID>(serial))) {
            actor->scope_tokens.push_back(token);
        }
    }
};

// Installed for the life of the process by every program that makes a
// battle: the system's virtual operations (system_slots.cpp) ask for its
// screen below, so this file comes with the system's type.
actor_link_t actor_link_port;
const bool actor_link_installed = (InstallResidentPort<actor_link_port_t>(&actor_link_port), true);
const bool actor_making_installed =
    (InstallResidentPort<actor_making_port_t>(&mode_actor_making()), true);
const bool party_presentation_installed =
    (InstallResidentPort<party_presentation_port_t>(&mode_party_presentation()), true);
const bool rewards_installed = (InstallResidentPort<rewards_port_t>(&mode_rewards()), true);
const bool saved_battle_installed =
    (InstallResidentPort<saved_battle_port_t>(&mode_saved_battle()), true);

}  // namespace

// Absence of the port is no fault here: without a screen port no screen
// exists (the start logs that once when it would make one).
std::shared_ptr<screen_t> system_t::screen() const {
    const screen_port_t* port = FindPort<screen_port_t>();
    return port != nullptr ? port->screen_of(*this) : nullptr;
}

}  // namespace tavrin::battle
