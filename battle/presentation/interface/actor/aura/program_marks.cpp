/*
 * Turns an actor's list of condition images into its conditions mark and passes aura requests on
 * to the free make_aura, handing both the same env_.
 */
#include "battle/presentation/interface/actor/aura/program_marks.h"

#include "battle/presentation/interface/actor/aura/auras.h"
#include "battle/presentation/interface/actor/aura/marks.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"

namespace tavrin::Interface {

std::shared_ptr<aura_i> program_marks_t::make_aura(battle_actor_t& actor, const aura_t& params) {
    return Interface::make_aura(actor, params.kind, {params.a, params.b}, env_);
}

void program_marks_t::show_conditions(battle_actor_t& actor,
                                      const std::vector<std::int32_t>& images) {
    // 1.
    if (images.empty()) {
        actor.conditions.reset();
        return;
    }
    // 2.
    if (actor.conditions) {
        // Reusing the mark lets replace keep the shown image and its timer where it can; a new
        // mark would restart the flip.
        actor.conditions->replace(images);
        return;
    }
    // 3.
    tavrin::core::core_t* core =
        actor.presentation != nullptr ? actor.presentation->core() : nullptr;
    actor.conditions = make_conditions(core, actor, images, env_);
}

}  // namespace tavrin::Interface
