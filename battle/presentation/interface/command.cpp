#include "battle/presentation/interface/command.h"

#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "core/draw_node.h"
#include "core/scene.h"
#include "device/render_container.h"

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
    const std::shared_ptr<tavrin::driver::node_t> self = weak_from_this().lock();
    if (s == nullptr || !self)
        return;
    if (auto advancer = std::dynamic_pointer_cast<tavrin::advancer::node_t>(self))
        s->core()->advancers().push_back(std::move(advancer));
    if (auto draw = std::dynamic_pointer_cast<tavrin::draw::node_t>(self))
        s->core()->draw_container().push_back(std::move(draw));
    if (auto render = std::dynamic_pointer_cast<tavrin::render::node_t>(self))
        s->scene()->implement().render_container().push_back(render);
}

void sustained_command_t::on_stop() {
    implement_t* s = state();
    if (s == nullptr)
        return;
    if (auto* advancer = dynamic_cast<tavrin::advancer::node_t*>(this))
        s->core()->advancers().remove(advancer);
    if (auto* draw = dynamic_cast<tavrin::draw::node_t*>(this))
        s->core()->draw_container().remove(draw);
    if (auto* render = dynamic_cast<tavrin::render::node_t*>(this))
        s->scene()->implement().render_container().remove(render);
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
