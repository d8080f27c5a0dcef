/*
 * Wires a stepping core to a scene and an adventure part, puts an optional facade on top, and
 * drives them all by broadcasting hand-made step records. The facade can be built, dropped and
 * rebuilt while the core stays, and state() needs it to be present.
 */
#include "tools/battle_kit/step_harness.h"

#include "base/driver/pre_shared.h"
#include "battle/presentation/interface/host/core_host.h"
#include "battle/presentation/interface/interface.h"
#include "core/core.h"
#include "core/scene.h"

namespace battle_kit {

std::u16string idle_script_host_t::script_path(std::u16string_view name) {
    return u"script\\" + std::u16string(name) + u".lua";
}

step_harness_t::step_harness_t(kit_options_t options, bool build)
    : kit_(options), adventure_(&host_), scene_(std::make_unique<tavrin::core::has_3d_t>()) {
    core_ = tavrin::pre_shared::create<tavrin::core::stepping::core_t>(scene_.get(), &adventure_);
    scene_->attach(*core_);
    // The core takes the adventure part at creation, so the link back can only be set once the
    // core exists.
    adventure_.core = core_.get();
    if (build)
        build_facade();
}

step_harness_t::~step_harness_t() {
    // The facade and the core were both given raw pointers to the scene and the adventure part, so
    // they go before what they point to.
    facade_.reset();
    core_.reset();
    scene_.reset();
}

void step_harness_t::build_facade() {
    build_facade(kit_.makers());
}

void step_harness_t::build_facade(const tavrin::Interface::port_makers_t& makers) {
    facade_ = std::make_unique<tavrin::Interface::interface_t>(
        tavrin::Interface::make_core_host(scene_.get(), &adventure_), system_record_.data(),
        makers);
}

void step_harness_t::drop_facade() {
    facade_.reset();
}

tavrin::Interface::implement_t& step_harness_t::state() {
    return *facade_->state();
}

tavrin::core::core_t& step_harness_t::core() {
    return *core_;
}

void step_harness_t::step(double dt, bool running, bool front) {
    tavrin::advancer::state_t state;
    state.frame_time = dt;
    // A stopped mode still gets the real frame time, but a step time of 0, so the recorder's clock
    // stands still too.
    state.step_time = running ? dt : 0.0;
    state.window_active = true;
    state.on_top = front;
    state.running = running;
    state.advancing = running && front;
    kit_.recorder.now += state.step_time;
    core_->advancers().sort_if_changed();
    core_->advancers().broadcast(state);
}

void step_harness_t::steps(int count, double dt, bool running, bool front) {
    for (int i = 0; i < count; ++i)
        step(dt, running, front);
}

}  // namespace battle_kit
