#pragma once

// The on-screen actor of a battle unit, as the battle rules and the facade's
// own operations see it. The battle actors derive their full actor from it;
// the registry that owns the actors is theirs (reached through the actors
// port). The rules touch only the lists below.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/noncopyable.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class actor_t : private tavrin::noncopyable {
public:
    explicit actor_t(unit_t unit) : unit(unit) {}
    virtual ~actor_t() = default;

    // What carries the actor's shows and hides (the battle actors define
    // it).
    class fader_t;
    // What draws a hugging actor's figure (the battle actors define it).
    class hug_t;

    const unit_t unit;
    // Objects the units hand to their actor (the hide marker of a unit out
    // of sight); kept as long as the actor.
    std::vector<std::shared_ptr<void>> attachments;
    // The view-scope tokens of the player's controller; a scope ends when its
    // token is released.
    std::vector<std::shared_ptr<unsigned>> scope_tokens;
    // Handles that live as long as the actor (its idle animation, the
    // removal opacity factor, what keep_with_actor hands it).
    std::vector<std::shared_ptr<void>> kept_handles;
};

// The base of actor initialisation records (the presentation accepts only
// unit_actor_init_t).
class actor_init_t {
public:
    virtual ~actor_init_t() = default;
};

// How the battle system describes a unit's new actor.
class unit_actor_init_t : public actor_init_t {
public:
    unit_actor_init_t(unit_t unit, std::int32_t actor_id, std::int32_t category,
                      double shadow_param, bool flag_a, grid_cell_t cell)
        : unit(unit),
          actor_id(actor_id),
          category(category),
          shadow_param(shadow_param),
          flag_a(flag_a),
          cell(cell) {}

    unit_t unit;         // 0: no unit, no actor
    bool shown = false;  // not read by the presentation
    bool footer_option = false;
    std::int32_t actor_id;   // row of the actor table
    std::int32_t category;   // presentation category
    std::int32_t cells = 1;  // footprint in cells per side
    double shadow_param;
    float size = 1.0f;
    float opacity = 1.0f;
    bool flag_a;          // the actor fades out only when set
    bool flag_b = false;  // not read by the presentation
    aura_t aura{0, 1.0f, 1.0f};
    grid_cell_t cell;            // the anchor cell
    std::int32_t direction = 4;  // 0..7 in steps of 45 degrees; 8 or more: none
    bool puppet_option = false;
    bool prewarm = true;
};

}  // namespace tavrin::Interface
