// The actor operations whose work other parts of the actors bring (the
// hugs and bogeys): until then each notes its call on the actor
// and changes nothing else. Also the hug test and the hug's end.

#include <utility>

#include "battle/presentation/interface/actor/actor_hug.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/later_text.h"
#include "battle/presentation/interface/implement.h"

namespace tavrin::Interface {

namespace {

// Records requests for hugs, bogeys and figure placing instead of carrying them out. Each
// operation turns its arguments into text for note_later, which keeps them on the actor and
// reports the operation to the registry. Partners are noted by unit id, 0 for a null pointer.
unit_t unit_of(const battle_actor_t* actor) {
    return actor != nullptr ? actor->unit : 0;
}

}  // namespace

// Calls with values A and then B leave a count of 2 and only B. The note is kept even without a
// presentation to report to.
void battle_actor_t::note_later(const char* operation, std::string values) {
    later_call_t& call = later_calls[operation];
    ++call.count;
    call.values = std::move(values);
    if (presentation == nullptr)
        return;
    if (auto* registry = dynamic_cast<actor_registry_t*>(presentation->actors()))
        registry->not_yet(operation);
}

// An expired hug gives false, and so does being the hugged partner.
bool battle_actor_t::is_hugged() const {
    const std::shared_ptr<hug_t> current = hug.lock();
    return current != nullptr && current->hugger == this;
}

void battle_actor_t::pause_bogeys(const std::weak_ptr<const void>& handle, std::int32_t which) {
    note_later("pause_bogeys", later_text::of(handle, which));
}

void battle_actor_t::place_puppet(bool beside, floor_point_t point) {
    note_later("place_puppet", later_text::of(beside, point));
}

void battle_actor_t::begin_hug(battle_actor_t* partner, bool instant) {
    note_later("begin_hug", later_text::of(unit_of(partner), instant));
}

void battle_actor_t::begin_hug_at_once(battle_actor_t* partner) {
    note_later("begin_hug_at_once", later_text::of(unit_of(partner)));
}

void battle_actor_t::connect_bogey(battle_actor_t* bogey) {
    note_later("connect_bogey", later_text::of(unit_of(bogey)));
}

// The weak references tell whether each actor still lives, which the raw pointers cannot.
actor_t::hug_t::hug_t(battle_actor_t& hugged, battle_actor_t& hugger)
    : hugged(&hugged),
      hugger(&hugger),
      hugged_ref(hugged.weak_from_this()),
      hugger_ref(hugger.weak_from_this()) {}

// The end is noted on the hugger alone; once that actor is gone, nothing happens.
void actor_t::hug_t::end(bool at_once) {
    if (const std::shared_ptr<battle_actor_t> actor = hugger_ref.lock())
        actor->note_later("hug_end", later_text::of(at_once));
}

}  // namespace tavrin::Interface
