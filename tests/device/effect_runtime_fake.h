#pragma once

// An effect runtime for the tests of its callers: every operation does
// nothing, the update mask and the 3D-scene flag are kept, random numbers
// are the lower bound, there is no input activity and spawning makes
// nothing (the group-2 flag is kept). Tests override what
// they watch.

#include <cstdint>
#include <string_view>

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
    tavrin::effect::spawned_effect_t spawn(const tavrin::effect::EffectRequest&) override {
        return nullptr;
    }
    bool spawn_named(std::string_view, const tavrin::effect::named_spawn_t&) override {
        return false;
    }
    std::uint8_t spawn_group2() const override { return group2_; }
    void set_spawn_group2(std::uint8_t on) override { group2_ = on; }

protected:
    std::int32_t mask_ = kNoMask;
    bool in_scene_ = false;
    std::uint8_t group2_ = 0;
};

}  // namespace effect_testing
