/*
 * Builds the player's gauge panels on the battle core and keeps the satellites, held requests and
 * darkness levels that go with them. Without a core, set-up only records its arguments and a
 * satellite request answers null. Satellite faders are held weakly, while the scene their figures
 * use is made here on demand and owned, so the destructor has to end the faders still alive.
 */
#include "battle/screen/hud/cockpit.h"

#include <algorithm>
#include <utility>

#include "base/driver/pre_shared.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/gauge_panels.h"
#include "battle/screen/hud/hp_panels.h"
#include "battle/screen/hud/satellite_fader.h"
#include "core/core.h"
#include "core/scene.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

cockpit_t::cockpit_t(implement_t* state, const double* screen_scale)
    : state_(state),
      core_(state != nullptr ? state->core() : nullptr),
      screen_scale_(screen_scale) {}

// The body runs before the members are destroyed, so the figure scene, if one was made, still
// exists while the faders end.
cockpit_t::~cockpit_t() {
    // The satellites' figures are registered in this cockpit's figure scene.
    for (const std::weak_ptr<fader_t>& weak : satellites_)
        if (const std::shared_ptr<fader_t> fader = weak.lock())
            fader->suicide();
}

tavrin::puppet::scene_t* cockpit_t::figure_scene() {
    if (figure_scene_)
        return figure_scene_.get();
    // Nothing is cached on this path, so a later call tries again once the state has a 3D scene.
    if (core_ == nullptr || state_ == nullptr || state_->scene() == nullptr)
        return nullptr;
    figure_scene_ = std::make_unique<tavrin::puppet::scene_t>();
    figure_scene_->nodes = &core_->advancers();
    figure_scene_->render = &state_->scene()->implement().render_container();
    figure_scene_->shadows = &state_->scene()->implement().shadows();
    return figure_scene_.get();
}

void cockpit_t::setup(std::int32_t actor_id, std::int32_t level, const gauges_t& current,
                      const gauges_t& maximum, std::int32_t floor, std::int32_t) {
    // In this order: the player panel (actor id, level, HP), the MP and TP
    // panels, the floor plate, the normal and the urgent caption drawer
    // (the last three are made by their own parts).
    setup_ = setup_t{actor_id, level, current, maximum, floor};
    // The arguments are stored by now, so last_setup answers even without a core.
    if (core_ == nullptr)
        return;
    // A replaced player panel also leaves the core's list, which would
    // otherwise keep drawing it beside the new one.
    if (player_panel)
        player_panel->suicide();
    player_panel = tavrin::pre_shared::create<pc_drawer_t>(*core_, actor_id, level, true,
                                                           current.hp, maximum.hp, screen_scale_);
    mp_panel = tavrin::pre_shared::create<mp_drawer_t>(*core_, current.mp, maximum.mp, true);
    tp_panel = tavrin::pre_shared::create<tp_drawer_t>(*core_, current.tp, maximum.tp, true);
}

std::shared_ptr<fader_t> cockpit_t::satellite(std::shared_ptr<tavrin::puppet::puppet_t> figure,
                                              double total, double fade_in, double fade_out) {
    if (core_ == nullptr)
        return nullptr;
    // Faders that have ended are dropped here, so the list does not grow with every satellite of a
    // long battle.
    std::erase_if(satellites_, [](const std::weak_ptr<fader_t>& weak) { return weak.expired(); });
    std::shared_ptr<fader_t> fader =
        fader_t::make(*core_, std::move(figure), total, fade_in, fade_out);
    satellites_.push_back(fader);
    return fader;
}

node_ptr cockpit_t::make_action_node(unit_t) {
    return nullptr;
}

void cockpit_t::hold(held_request_t request) {
    // Room is made before the push: with 256 held, the 257th request pushes out the first.
    if (held_requests.size() >= kHeldRequests)
        held_requests.erase(held_requests.begin());
    held_requests.push_back(std::move(request));
}

// With key 1 at 0.4 and key 2 at 0.7 the answer is 0.7; setting key 2 to 0 then answers 0.4, and
// setting key 1 to 0 drops the map and answers 0.
float cockpit_t::set_dark(std::int32_t key, float level) {
    if (level > 0.0f) {
        if (!dark_levels)
            dark_levels = std::make_unique<std::unordered_map<std::int32_t, float>>();
        (*dark_levels)[key] = level;
    } else if (dark_levels) {
        dark_levels->erase(key);
        if (dark_levels->empty())
            dark_levels.reset();
    }
    return darkness();
}

float cockpit_t::darkness() const {
    float highest = 0.0f;
    if (dark_levels)
        for (const auto& [key, level] : *dark_levels)
            highest = std::max(highest, level);
    return highest;
}

}  // namespace tavrin::Interface
