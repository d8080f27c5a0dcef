// Changing actors: scale, opacity and fades, footers, conditions, auras and
// appearance, the shown passive, the end of a one-shot play, the smoke of
// an erased actor and the marker and radar hiders.

#include <cmath>
#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/cb/cb.h"
#include "battle/presentation/interface/actor/cb/smoke.h"
#include "battle/presentation/interface/actor/footer/fades.h"
#include "battle/presentation/interface/actor/footer/footer_ops.h"
#include "battle/presentation/interface/actor/footer/marker.h"
#include "battle/presentation/interface/actor/later_text.h"
#include "puppet/player.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace tavrin::Interface::actor_cb {

// Each builder here copies or moves its arguments into a lambda and gives that to
// make_actor_callback, which calls it with the unit's actor. The actor's own state is therefore
// read when the node runs, not when it is built, and tests for a missing puppet, a NaN factor or
// an expired handle sit inside the lambdas. Most lambdas forward to a single operation on the
// actor. Handles that hide the marker or the radar stay weak throughout, so a waiting node does
// not prolong what they stand for.
node_ptr scale(implement_t* state, unit_t unit, float factor, double seconds) {
    return make_actor_callback(state, unit, [factor, seconds](battle_actor_t& actor) {
        // Mended: a NaN factor (a value not given) would have become the base
        // scale and put NaN into the figure's scale; it changes nothing.
        if (std::isnan(factor))
            return;
        // Only a positive time goes to the timed change. Zero, negative and NaN seconds all fail
        // this test and take the immediate branch below.
        if (seconds > 0.0) {
            Interface::scale(actor, factor, seconds);
        } else if (factor != actor.base_scale) {
            // The new base goes in first because recompute_scale() is given no factor of its own.
            // Setting 1.5 over a base of 1.5 skips both steps.
            actor.base_scale = factor;
            actor.recompute_scale();
        }
    });
}

node_ptr alpha(implement_t* state, unit_t unit, double to, double end, double rise, double fall) {
    return make_actor_callback(state, unit, [to, end, rise, fall](battle_actor_t& actor) {
        time_alpha(actor, to, end, rise, fall);
    });
}

node_ptr fade(implement_t* state, unit_t unit, bool in, bool at_once) {
    // The qualified name reaches the operation on the actor, not this builder of the same name.
    return make_actor_callback(
        state, unit, [in, at_once](battle_actor_t& actor) { Interface::fade(actor, in, at_once); });
}

node_ptr footer_text(implement_t* state, const footer_env_t& env, unit_t unit,
                     basic_string_t<char16_t> text) {
    // The string is moved into the lambda, so the node owns it and the caller's buffer may go
    // before the node runs.
    return make_actor_callback(state, unit, [env, text = std::move(text)](battle_actor_t& actor) {
        set_footer_text(actor, env, text);
    });
}

node_ptr footer_hp(implement_t* state, const footer_env_t& env, unit_t unit, std::int32_t highlight,
                   double maximum, double value) {
    return make_actor_callback(state, unit,
                               [env, highlight, maximum, value](battle_actor_t& actor) {
                                   set_footer_hp(actor, env, highlight, maximum, value);
                               });
}

node_ptr footer_gauge(implement_t* state, const footer_env_t& env, unit_t unit,
                      basic_string_t<char16_t> text, std::int32_t highlight, double maximum,
                      double value) {
    return make_actor_callback(
        state, unit,
        [env, text = std::move(text), highlight, maximum, value](battle_actor_t& actor) {
            set_footer(actor, env, text, highlight, maximum, value);
        });
}

node_ptr conditions(implement_t* state, unit_t unit, std::vector<std::int32_t> images,
                    std::vector<aura_t> auras) {
    // Both lists belong to the node and are handed over in one call. The lambda is not mutable, so
    // running it leaves them intact.
    return make_actor_callback(
        state, unit, [images = std::move(images), auras = std::move(auras)](battle_actor_t& actor) {
            actor.set_conditions(images, auras);
        });
}

node_ptr modify(implement_t* state, unit_t unit, modify_t modification) {
    return make_actor_callback(state, unit, [modification](battle_actor_t& actor) {
        actor.modify(modification.actor_id, modification.size, modification.opacity,
                     modification.category);
    });
}

node_ptr change_aura(implement_t* state, unit_t unit, aura_t aura, bool on) {
    return make_actor_callback(state, unit,
                               [aura, on](battle_actor_t& actor) { actor.set_aura(aura, on); });
}

node_ptr set_passive(implement_t* state, unit_t unit, std::int32_t passive, bool first,
                     bool second) {
    return make_actor_callback(state, unit, [passive, first, second](battle_actor_t& actor) {
        // The record is replaced whole, so neither flag survives from the passive shown before.
        actor.passive = {passive, first, second};
    });
}

node_ptr end_one_shot(implement_t* state, unit_t unit) {
    return make_actor_callback(state, unit, [](battle_actor_t& actor) {
        // An actor can be without a puppet. This has to be tested before implement() is reached
        // through it.
        if (!actor.puppet)
            return;
        puppet::implement_t& figure = actor.puppet->implement();
        // An active play is the puppet's one-shot: it plays once and hands
        // back to the passives. Ending it early hands back now.
        if (figure.player != nullptr && figure.player->active)
            figure.select_passive(false);
    });
}

node_ptr vanish_smoke(implement_t* state, unit_t unit, std::int32_t size) {
    return make_actor_callback(state, unit, [size](battle_actor_t& actor) {
        puppet::system_t* puppets = actor.puppets();
        // Without a puppet system or its effects source the whole burst is skipped, the sound
        // included.
        if (puppets == nullptr || !puppets->effects)
            return;
        // This wrapper is a callable even when the system has no sound function, so the check for
        // silence has to be made in here. It borrows the system pointer for the length of the
        // call.
        const auto sound = [puppets](const char16_t* name, float volume) {
            if (puppets->sound)
                puppets->sound(basic_string_t<char16_t>(name), volume);
        };
        // The burst is placed at the actor's base position as it is now, so the node must run
        // while the actor is still registered, before it is erased.
        vanish_smoke_at(puppets->effects(), sound, actor.base_position, size);
    });
}

node_ptr hide_marker(implement_t* state, unit_t unit, std::weak_ptr<const void> hider) {
    return make_actor_callback(state, unit, [hider = std::move(hider)](battle_actor_t& actor) {
        Interface::hide_marker_while(actor, hider);
    });
}

node_ptr radar_hider(implement_t* state, unit_t unit, std::weak_ptr<const void> hider) {
    return make_actor_callback(state, unit, [hider = std::move(hider)](battle_actor_t& actor) {
        // A handle that has already expired would hide nothing, so it is not added.
        if (hider.expired())
            return;
        auto& hiders = actor.marker.radar_hiders;
        // Only the expired entries at the back are dropped, which keeps the trimming cheap. With
        // live, expired, live nothing goes; with live, expired, expired one entry is left. Readers
        // of the list can therefore still meet expired entries.
        while (!hiders.empty() && hiders.back().expired())
            hiders.pop_back();
        hiders.push_back(hider);
    });
}

}  // namespace tavrin::Interface::actor_cb
