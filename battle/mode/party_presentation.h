#pragma once

// The mode's side of the party presentation port
// (battle/rules/party_service/party_presentation_port.h): what the party's
// services show, made on the battle system over their state through its
// facade. Installed by battle_mode_install.cpp.

namespace tavrin::battle {

class party_presentation_port_t;

// The mode's port object; lives for the whole process.
party_presentation_port_t& mode_party_presentation();

}  // namespace tavrin::battle
