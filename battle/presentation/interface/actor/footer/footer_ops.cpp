/*
 * Gives a battle actor its footer on demand and passes text and hit-point updates on to it. Both
 * single setters go through ensure_footer, which returns the footer the actor holds or makes one,
 * and they return quietly when it yields null. The combined setter relies on their order: the text
 * step drops the gauge, so the hit points must come second.
 */
#include "battle/presentation/interface/actor/footer/footer_ops.h"

#include <memory>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"

namespace tavrin::Interface {

footer_t* ensure_footer(battle_actor_t& actor, const footer_env_t& env) {
    // A change of marker category has no effect on the footer here until the next call, when the
    // kinds no longer match.
    if (actor.footer && actor.footer->kind == actor.marker.category)
        return actor.footer.get();
    implement_t* state = actor.presentation;
    if (state == nullptr || state->core() == nullptr)
        return nullptr;
    auto made =
        std::make_shared<footer_t>(actor.shared_from_this(), actor.marker.category, *state, env);
    // The draw container takes its copy first, since the move into the actor leaves `made` empty.
    state->core()->draw_container().push_back(made);
    actor.footer = std::move(made);
    return actor.footer.get();
}

void set_footer_text(battle_actor_t& actor, const footer_env_t& env,
                     const basic_string_t<char16_t>& text) {
    footer_t* footer = ensure_footer(actor, env);
    if (footer == nullptr)
        return;
    footer->drop_hp();
    footer->set_text(text, false, kFooterWhite);
}

void set_footer_hp(battle_actor_t& actor, const footer_env_t& env, std::int32_t highlight,
                   double maximum, double value) {
    footer_t* footer = ensure_footer(actor, env);
    if (footer == nullptr)
        return;
    // An actor without a row is treated as having no flags set.
    const std::uint8_t flags = actor.row() != nullptr ? actor_row::flags(*actor.row()) : 0;
    footer->set_hp(flags, highlight, maximum, value);
}

void set_footer(battle_actor_t& actor, const footer_env_t& env,
                const basic_string_t<char16_t>& text, std::int32_t highlight, double maximum,
                double value) {
    set_footer_text(actor, env, text);
    set_footer_hp(actor, env, highlight, maximum, value);
}

}  // namespace tavrin::Interface
