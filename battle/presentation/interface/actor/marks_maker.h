#pragma once

// What makes the auras and the condition mark of an actor. The actor knows
// only this interface; the actors port hands each actor the one of its
// battle through the construction record.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class aura_i;
class battle_actor_t;

class marks_maker_t {
public:
    virtual ~marks_maker_t() = default;
    // A new aura of `params.kind` (1..21) on `actor` with the parameters a
    // and b, joined to the actor's core; null for a kind without an aura.
    virtual std::shared_ptr<aura_i> make_aura(battle_actor_t& actor, const aura_t& params) = 0;
    // The actor's condition mark shows `images`: released when empty, its
    // list replaced when it exists (the next image at once when it showed a
    // single image or its image left the list), else made.
    virtual void show_conditions(battle_actor_t& actor,
                                 const std::vector<std::int32_t>& images) = 0;
};

}  // namespace tavrin::Interface
