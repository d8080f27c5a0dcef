/*
 * Shows a puppet figure for a set time by driving one shared opacity factor. make() adds the
 * factor to the figure at 0.0 and hands both to the constructor, which enters the fader in the
 * core's advancer container and suicider list. Running steps then carry elapsed_ through the
 * phases in advance(), and on_suicide() lets go of the figure at the end.
 */
#include "battle/screen/hud/satellite_fader.h"

#include <utility>

#include "core/core.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

fader_t::fader_t(const std::shared_ptr<fader_t>& self, tavrin::core::core_t& core,
                 std::shared_ptr<tavrin::puppet::puppet_t> figure, std::shared_ptr<double> opacity,
                 double total, double fade_in, double fade_out)
    : tavrin::advancer::node_t(0),
      tavrin::pre_shared::enable_pre_shared_from_this<fader_t>(self),
      core_(&core),
      figure_(std::move(figure)),
      opacity_(std::move(opacity)),
      total_(total),
      fade_in_(fade_in),
      fade_out_(fade_out),
      fade_out_start_(total - fade_out) {
    core.advancers().push_back(self);
    tavrin::suicider::attach(core.owned_nodes, self);
}

fader_t::~fader_t() = default;

std::shared_ptr<fader_t> fader_t::make(tavrin::core::core_t& core,
                                       std::shared_ptr<tavrin::puppet::puppet_t> figure,
                                       double total, double fade_in, double fade_out) {
    std::shared_ptr<double> opacity;
    if (figure != nullptr)
        opacity = figure->implement().add_alpha(0.0);
    return tavrin::pre_shared::create<fader_t>(core, std::move(figure), std::move(opacity), total,
                                               fade_in, fade_out);
}

void fader_t::advance(const tavrin::advancer::state_t& step) {
    if (!step.running)
        return;
    elapsed_ += step.step_time;
    if (opacity_ != nullptr) {
        double& opacity = *opacity_;
        if (phase_ == kFadingIn) {
            if (elapsed_ < fade_in_) {
                // Reached only while elapsed_ is below fade_in_, so a fade-in of 0 never divides.
                opacity = elapsed_ / fade_in_;
            } else {
                opacity = 1.0;
                phase_ = kHolding;
            }
        }
        // The fade-out waits for the fade-in to end. With total 2, fade-in 1.5 and fade-out 1,
        // opacity drops from 1 to 0.5 at time 1.5.
        if (phase_ == kHolding && !(elapsed_ < fade_out_start_))
            phase_ = kFadingOut;
        if (phase_ == kFadingOut) {
            if (elapsed_ < total_) {
                const double span = total_ - fade_out_start_;
                opacity = span == 0.0 ? 0.0 : 1.0 - (elapsed_ - fade_out_start_) / span;
            } else {
                opacity = 0.0;
                phase_ = kFaded;
            }
        }
    }
    // Outside the opacity test, so a fader without a figure also ends.
    if (total_ <= elapsed_)
        suicide();
}

void fader_t::on_suicide(bool) {
    figure_.reset();
}

}  // namespace tavrin::Interface
