/*
 * Starts and stops command nodes and ties the sustained ones to the battle's host. A moment node
 * executes and stops within its start; a sustained node joins the host's advancer and drawing
 * containers at start and leaves them at stop, finding the host through its state. The make
 * functions wrap an action, or none, in a moment node.
 */
#include "battle/presentation/interface/command.h"

#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/stage_host.h"

namespace tavrin::Interface {

void moment_command_t::on_start() {
    execute();
    stop();
}

void callback_t::execute() {
    if (action_)
        action_();
}

void sustained_command_t::on_start() {
    implement_t* s = state();
    // An expired weak pointer gives null here, so a node without a shared owner is left
    // unregistered instead of throwing.
    const std::shared_ptr<tavrin::driver::node_t> self = weak_from_this().lock();
    if (s == nullptr || !self)
        return;
    if (auto advancer = std::dynamic_pointer_cast<tavrin::advancer::node_t>(self))
        s->host().advancers().push_back(std::move(advancer));
    s->host().join_drawing(self);
}

void sustained_command_t::on_stop() {
    implement_t* s = state();
    if (s == nullptr)
        return;
    if (auto* advancer = dynamic_cast<tavrin::advancer::node_t*>(this))
        s->host().advancers().remove(advancer);
    s->host().leave_drawing(*this);
}

std::shared_ptr<callback_t> make_callback(implement_t* state, std::function<void()> action) {
    return std::make_shared<callback_t>(state, std::move(action));
}

std::shared_ptr<callback_t> make_noop_callback(implement_t* state) {
    return std::make_shared<callback_t>(state, std::function<void()>());
}

node_ptr make_branch_node(const std::shared_ptr<tavrin::driver::has_push_t>& node) {
    if (!node)
        return {};
    return node->push(node_ptr(make_noop_callback(nullptr)));
}

}  // namespace tavrin::Interface
