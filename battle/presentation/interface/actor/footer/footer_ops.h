#pragma once

// The footer operations of a battle actor (run by the footer callbacks of
// the facade through the actors port). Each first ensures the footer: an
// actor without one, or whose footer was made for another marker category,
// gets a new footer of its current category (the old one goes). An actor
// without a presentation, or whose presentation has no core, gets none and
// the operation does nothing.

#include <cstdint>

#include "base/string.h"
#include "battle/presentation/interface/actor/footer/footer.h"

namespace tavrin::Interface {

class battle_actor_t;

// The actor's footer of its current category; null without a presentation.
footer_t* ensure_footer(battle_actor_t& actor, const footer_env_t& env);
// The text alone, large and white; the gauge goes.
void set_footer_text(battle_actor_t& actor, const footer_env_t& env,
                     const basic_string_t<char16_t>& text);
// The hit points (footer_t::set_hp with the actor's row flags).
void set_footer_hp(battle_actor_t& actor, const footer_env_t& env, std::int32_t highlight,
                   double maximum, double value);
// Both, the text first: the gauge is made anew and shows the value at once.
void set_footer(battle_actor_t& actor, const footer_env_t& env,
                const basic_string_t<char16_t>& text, std::int32_t highlight, double maximum,
                double value);

}  // namespace tavrin::Interface
