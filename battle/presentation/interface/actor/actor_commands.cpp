/*
 * Ties commands to a unit id instead of an actor, so a command may be queued before the actor
 * exists. A sustained command resolves the id when it starts, enters itself in the containers its
 * node types call for, and from then on holds the actor weakly until it stops. The one-shot
 * callbacks resolve it, call their function and keep nothing.
 */
#include "battle/presentation/interface/actor/actor_commands.h"

#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/draw_node.h"
#include "core/scene.h"
#include "device/render_container.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

std::shared_ptr<battle_actor_t> find_battle_actor(implement_t* state, unit_t unit) {
    if (state == nullptr)
        return nullptr;
    // The cast also gives null for an actor of another type, so callers can't tell that from a
    // missing actor.
    return std::dynamic_pointer_cast<battle_actor_t>(state->find_actor(unit));
}

sustained_actor_command_t::sustained_actor_command_t(implement_t* presentation, unit_t unit,
                                                     bool puppet_paced)
    : sustained_command_t(presentation), has_actor_t(unit), puppet_paced_(puppet_paced) {}

sustained_actor_command_t::~sustained_actor_command_t() = default;

void sustained_actor_command_t::on_start() {
    // Set before anything can stop the command: from here on on_stop trusts actor_, even when it
    // is empty, and does no second lookup.
    started_ = true;
    // 1.
    const std::shared_ptr<battle_actor_t> found = find_battle_actor(state(), unit());
    if (!found) {
        actor_.reset();
        stop();
        return;
    }
    // 2.
    implement_t* s = state();
    // Null when no shared_ptr owns the command. Registration is then skipped, but on_begin still
    // runs.
    const std::shared_ptr<tavrin::driver::node_t> self = weak_from_this().lock();
    if (self) {
        if (auto advancer = std::dynamic_pointer_cast<tavrin::advancer::node_t>(self)) {
            if (puppet_paced_ && found->puppet && found->puppet->implement().holder) {
                found->puppet->implement()
                    .holder->child_nodes(&s->core()->advancers())
                    .push_back(advancer);
            } else {
                s->core()->advancers().push_back(std::move(advancer));
            }
        }
        if (auto draw = std::dynamic_pointer_cast<tavrin::draw::node_t>(self))
            s->core()->draw_container().push_back(std::move(draw));
        if (auto render = std::dynamic_pointer_cast<tavrin::render::node_t>(self))
            s->scene()->implement().render_container().push_back(render);
    }
    // 3.
    actor_ = found;
    // Comes after actor_ is set, so an override can already call actor().
    on_begin(*found);
}

void sustained_actor_command_t::on_stop() {
    sustained_command_t::on_stop();
    // A started command whose actor has since died gets null here, even if the unit has a new
    // actor by now.
    const std::shared_ptr<battle_actor_t> actor =
        started_ ? actor_.lock() : find_battle_actor(state(), unit());
    on_finish(actor.get());
}

void sustained_actor_command_t::on_begin(battle_actor_t&) {}

void sustained_actor_command_t::on_finish(battle_actor_t*) {}

void moment_actor_command_t::execute() {
    // The shared pointer keeps the actor alive through apply, even if apply takes it out of the
    // registry.
    if (const std::shared_ptr<battle_actor_t> actor = find_battle_actor(state(), unit()))
        apply(*actor);
}

void actor_callback_t::apply(battle_actor_t& actor) {
    if (function_)
        function_(actor);
}

void actors_callback_t::execute() {
    if (!function_)
        return;
    // Each actor is looked up just before its own call, so one that an earlier call removed is
    // skipped.
    for (const unit_t unit : units()) {
        if (const std::shared_ptr<battle_actor_t> actor = find_battle_actor(state(), unit))
            function_(*actor);
    }
}

void actor_block_callback_t::execute() {
    if (!function_)
        return;
    std::vector<std::shared_ptr<battle_actor_t>> actors;
    actors.reserve(units().size());
    // Missing actors keep their place, so index i belongs to the i-th unit. For units 3, 5 and 9
    // with no actor for 5, the function gets the actor of 3, null, the actor of 9.
    for (const unit_t unit : units())
        actors.push_back(find_battle_actor(state(), unit));
    function_(actors);
}

node_ptr make_actor_callback(implement_t* state, unit_t unit, actor_function_t function) {
    return std::make_shared<actor_callback_t>(state, unit, std::move(function));
}

node_ptr make_actors_callback(implement_t* state, std::vector<unit_t> units,
                              actor_function_t function) {
    return std::make_shared<actors_callback_t>(state, std::move(units), std::move(function));
}

node_ptr make_actor_block_callback(implement_t* state, std::vector<unit_t> units,
                                   actor_block_function_t function) {
    return std::make_shared<actor_block_callback_t>(state, std::move(units), std::move(function));
}

}  // namespace tavrin::Interface
