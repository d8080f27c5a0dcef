#pragma once

// What keeps a satellite figure on screen for a set time: the fader owns
// the figure, fades it in from invisible, holds it, fades it out and then
// removes itself (and with it the figure). Time counts only on running
// steps, so a stopped battle holds the figure as it is.
//
// Made through pre-shared creation; registered in the core's advancer
// container and owned by its suicider list. Frame thread only.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/pre_shared.h"
#include "base/driver/suicider.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::puppet {
class puppet_t;
}

namespace tavrin::Interface {

class fader_t : public tavrin::advancer::node_t,
                public tavrin::suicider::node_t,
                public tavrin::suicider::has_on_suicide,
                public tavrin::pre_shared::enable_pre_shared_from_this<fader_t> {
public:
    // 0 fading in, 1 holding, 2 fading out, 3 faded.
    enum phase_t : std::int32_t { kFadingIn = 0, kHolding = 1, kFadingOut = 2, kFaded = 3 };

    // `opacity` is the factor added to `figure` (initially 0.0); both are
    // null when there is no figure. Fades out from total - fade_out on.
    fader_t(const std::shared_ptr<fader_t>& self, tavrin::core::core_t& core,
            std::shared_ptr<tavrin::puppet::puppet_t> figure, std::shared_ptr<double> opacity,
            double total, double fade_in, double fade_out);
    ~fader_t() override;

    // The fader of `figure` (may be null), whose opacity factor it adds.
    static std::shared_ptr<fader_t> make(tavrin::core::core_t& core,
                                         std::shared_ptr<tavrin::puppet::puppet_t> figure,
                                         double total, double fade_in, double fade_out);

    // elapsed += dt; the phases run in order within one step (a phase that
    // ends lets the next one run at once); at total the fader removes
    // itself.
    void advance(const tavrin::advancer::state_t& step) override;
    // Drops the figure.
    void on_suicide(bool by_owner) override;

    double elapsed() const { return elapsed_; }
    std::int32_t phase() const { return phase_; }
    const std::shared_ptr<tavrin::puppet::puppet_t>& figure() const { return figure_; }

private:
    tavrin::core::core_t* core_;
    std::shared_ptr<tavrin::puppet::puppet_t> figure_;
    std::shared_ptr<double> opacity_;
    double total_;
    double fade_in_;
    double fade_out_;
    double fade_out_start_;
    double elapsed_ = 0.0;
    std::int32_t phase_ = kFadingIn;
};

}  // namespace tavrin::Interface
