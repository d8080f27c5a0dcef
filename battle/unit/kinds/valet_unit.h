#pragma once

// The companions' unit class. Its operations come with the companions'
// own rules; this is the class the companion walks (system_t::for_each_valet
// and its kin) visit and the factory makes.

#include "battle/unit/kinds/npc_unit.h"
#include "battle/unit/mixins.h"

namespace tavrin::battle::unit {

class valet_unit_t : public npc_unit_t, public has_unit_chain_t {
public:
    using npc_unit_t::npc_unit_t;
};

}  // namespace tavrin::battle::unit
