/*
 * Implements the stage host over a core, its 3D scene and an optional adventure part.
 * make_core_host finds the core through the scene, refuses a scene without one, and returns the
 * host behind its interface. From then on the host passes out the core's containers, sorts
 * commands into the drawing containers and queues adventure requests. It owns none of the three
 * parts.
 */
#include "battle/presentation/interface/host/core_host.h"

#include <stdexcept>
#include <utility>

#include "base/driver/driver.h"
#include "core/core.h"
#include "core/draw_node.h"
#include "core/scene.h"
#include "core/script_calls.h"
#include "device/render_container.h"

namespace tavrin::Interface {
namespace {

class core_host_t final : public stage_host_t {
public:
    core_host_t(tavrin::core::core_t& core, tavrin::core::has_3d_t& scene,
                tavrin::core::has_adv_t* adventure)
        : core_(core), scene_(scene), adventure_(adventure) {}

    tavrin::core::core_t* core() const override { return &core_; }
    tavrin::core::has_3d_t* scene() const override { return &scene_; }
    tavrin::core::has_adv_t* adventure() const override { return adventure_; }

    tavrin::advancer::container_t& advancers() override { return core_.advancers(); }
    tavrin::suicider::owner_list_t& owned_nodes() override { return core_.owned_nodes; }

    // The two casts are independent: a command that is both a draw node and a render node joins
    // both containers, and one that is neither joins none. Draw nodes go to the core's container,
    // render nodes to the scene's.
    void join_drawing(const std::shared_ptr<tavrin::driver::node_t>& command) override {
        if (auto draw = std::dynamic_pointer_cast<tavrin::draw::node_t>(command))
            core_.draw_container().push_back(std::move(draw));
        if (auto render = std::dynamic_pointer_cast<tavrin::render::node_t>(command))
            scene_.implement().render_container().push_back(render);
    }

    // Mirrors join_drawing with the same two tests, so a command leaves the containers its type
    // put it in. Casting pointers gives null on a mismatch, where a reference cast would throw.
    void leave_drawing(tavrin::driver::node_t& command) override {
        if (auto* draw = dynamic_cast<tavrin::draw::node_t*>(&command))
            core_.draw_container().remove(draw);
        if (auto* render = dynamic_cast<tavrin::render::node_t*>(&command))
            scene_.implement().render_container().remove(render);
    }

    // With no adventure part the request is dropped, and neither `before` nor `after` is called
    // here. The empty first member is the script: such a request goes by name alone.
    void request_adventure(basic_string_t<char16_t> name, std::function<void()> before,
                           std::function<void()> after) override {
        if (adventure_ != nullptr)
            adventure_->push(tavrin::core::adv_request_t{
                {}, std::move(name), std::move(before), std::move(after)});
    }

    // Without an adventure part this is false, so a caller waiting for requests to finish does not
    // wait forever.
    bool adventure_pending() const override {
        return adventure_ != nullptr && adventure_->requests_pending();
    }

private:
    tavrin::core::core_t& core_;
    tavrin::core::has_3d_t& scene_;
    tavrin::core::has_adv_t* adventure_;
};

}  // namespace

// A null scene and a scene without a core both end as a null core, so one test covers them. It has
// to come before the return, which dereferences both pointers.
std::unique_ptr<stage_host_t> make_core_host(tavrin::core::has_3d_t* scene,
                                             tavrin::core::has_adv_t* adventure) {
    tavrin::core::core_t* core = scene ? scene->implement().core() : nullptr;
    if (core == nullptr)
        throw std::invalid_argument("interface_t: the 3D scene is not attached to a core");
    return std::make_unique<core_host_t>(*core, *scene, adventure);
}

}  // namespace tavrin::Interface
