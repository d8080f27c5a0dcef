// The effect holder: spawning, moving and releasing the puppet's effect.

#include "puppet/effect_holder.h"

#include <utility>

#include "puppet/system.h"

namespace tavrin::puppet {

// Shows one effect and steers it through repeated set_transform calls. The constructor only fills
// the spawn request; the first call with enough alpha spawns the effect, later ones pass on
// changes of position and scale, and a call with low alpha releases it. The request's number acts
// as the state: zero blocks another spawn until a release restores the saved number.
effect_t::effect_t(system_t& system, std::int32_t number, bool own_group, std::int32_t parameter,
                   float variant, float second)
    : system_(system), saved_number_(number), own_group_(own_group) {
    request_.number = number;
    request_.variant = parameter;
    request_.set_param1(variant);
    request_.param2 = second;
}

effect_t::~effect_t() {
    release();
}

void effect_t::release() {
    // Dropping the port's handle of a kept effect unregisters it and
    // deletes it; one never registered is deleted.
    effect::spawned_effect_t taken = std::move(effect_);
    taken.reset();
}

void effect_t::set_transform(const graphic::view_t*, const float (&position)[3],
                             const float (&scale)[2], float, float, float, std::uint32_t colour) {
    // Alpha is the top byte of the colour: 0x80FFFFFF gives 128.
    if ((colour >> 24) <= kReleaseAlpha) {
        release();
        request_.number = saved_number_;
        return;
    }
    if (effect_ != nullptr) {
        // The request doubles as a record of the values last sent, so unchanged ones cause no
        // call.
        if (position[0] != request_.position[0] || position[1] != request_.position[1] ||
            position[2] != request_.position[2]) {
            for (int i = 0; i < 3; ++i) {
                request_.position[i] = position[i];
            }
            effect_->set_position(request_.position);
        }
        if (scale[1] != request_.scale[0]) {
            request_.scale[0] = scale[1];
            effect_->set_scale(request_.scale[0]);
        }
        return;
    }
    if (request_.number == 0) {
        return;
    }
    saved_number_ = request_.number;
    for (int i = 0; i < 3; ++i) {
        request_.position[i] = position[i];
    }
    request_.scale[0] = scale[1];
    request_.rotation[0] = facing;
    effect::runtime_port_t& effects = system_.effects();
    {
        // The inner block ends the group scope right after the spawn, before activation.
        const effect::group2_scope_t group2(effects, !own_group_);
        effect_ = effects.spawn(request_);
    }
    // Cleared even when the spawn returned null, so a failure is not retried on each call.
    request_.number = 0;
    if (effect_ == nullptr) {
        return;
    }
    if (!effect_->registered()) {
        effect_->activate(1);
    }
    effect_->set_keep(true);
    effect_->set_position(request_.position);
    effect_->set_scale(request_.scale[0]);
}

void use_effect_holder(system_t& system) {
    // The maker keeps a reference to the system that stores it, so it must not outlive that
    // object.
    system.holder_makers.effect = [&system](const effect_request_t& request, implement_t&) {
        return std::make_unique<effect_t>(system, request.number, request.own_group,
                                          request.parameter, request.variant, request.second);
    };
}

}  // namespace tavrin::puppet
