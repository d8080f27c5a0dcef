#pragma once

// An effect runtime for the tests of its callers: every operation does
// nothing, the update mask and the 3D-scene flag are kept, random numbers
// are the lower bound and there is no input activity. Tests override what
// they watch.

#include <cstdint>

#include "device/effect_runtime_port.h"

namespace effect_testing {

class quiet_effects_t : public tavrin::effect::runtime_port_t {
public:
    void update(double) override {}
    std::int32_t update_mask() const override { return mask_; }
    void set_update_mask(std::int32_t mask) override { mask_ = mask; }
    bool in_3d_scene() const override { return in_scene_; }
    void set_in_3d_scene(bool on) override { in_scene_ = on; }
    void draw_layer(std::int32_t, std::uint32_t) override {}
    void refresh_view() override {}
    void end_view_frame() override {}
    void apply_lights() override {}
    void clear_all() override {}
    double random_real_range(double a, double) override { return a; }
    bool input_active() override { return false; }
    void seed_random(const RandomState128&) override {}

protected:
    std::int32_t mask_ = kNoMask;
    bool in_scene_ = false;
};

}  // namespace effect_testing
