#pragma once

// The hug between two battle actors: the hugger clings to the hugged
// actor's side, and while the hug lives it places and turns the hugger's
// figure. Only what the callbacks and the actors' turning read is here so
// far: who hugs whom, and the end of a hug, which notes its call on the
// hugger until the hug's own motion comes.
//
// The hugger holds its hug weakly (battle_actor_t::hug). Frame thread only.

#include <memory>

#include "battle/presentation/interface/actor.h"

namespace tavrin::Interface {

class battle_actor_t;

class actor_t::hug_t {
public:
    hug_t(battle_actor_t& hugged, battle_actor_t& hugger);

    // Ends the hug: at once, or gracefully (the hugger hops back).
    void end(bool at_once);

    // Raw, for identity tests only: they may dangle once an actor is gone.
    battle_actor_t* hugged;
    battle_actor_t* hugger;
    std::weak_ptr<battle_actor_t> hugged_ref;
    std::weak_ptr<battle_actor_t> hugger_ref;
};

}  // namespace tavrin::Interface
