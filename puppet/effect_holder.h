#pragma once

// The effect holder: the holder of an effect puppet, whose whole look is one
// visual effect made by number through the effect runtime (the system's
// effects port). It spawns the effect the first time the puppet is placed
// visibly, owns it, moves and scales it with the puppet, and releases it
// when the puppet becomes nearly invisible (alpha 16 or less), to spawn it
// again at the next visible placement. It has no animations.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "device/effect_runtime_port.h"
#include "puppet/holder.h"

namespace tavrin::puppet {

class effect_t final : public holder_t {
public:
    // Placements at this alpha or below release the effect.
    static constexpr std::uint32_t kReleaseAlpha = 16;

    // Armed with `number`; while the effect is spawned, the effects made
    // meanwhile join update group 2 exactly when `own_group` is false.
    effect_t(system_t& system, std::int32_t number, bool own_group, std::int32_t parameter,
             float variant, float second);
    ~effect_t() override;

    void collect_resources(std::vector<std::shared_ptr<void>>&) override {}
    double anime_length(const basic_string_t<char>&) override { return 0.0; }
    double exact_anime_length(const basic_string_t<char>&) override { return 0.0; }
    bool play(const basic_string_t<char>&, double, bool) override { return false; }
    bool play_from(const basic_string_t<char>&, double, double) override { return false; }
    bool play_passes(const basic_string_t<char>&, double, double, std::int32_t) override {
        return false;
    }
    void stop() override {}
    void advance(double) override {}
    // Reads the position, the vertical scale, `facing` and the colour's
    // alpha; the rest is not used.
    void set_transform(const graphic::view_t* view, const float (&position)[3],
                       const float (&scale)[2], float tilt, float tilt_height, float extra,
                       std::uint32_t colour) override;
    void render(const render::context_t&, std::uint32_t, render_param_t&) override {}

    // Unregisters and deletes the effect held (its keep flag is set), if
    // any.
    void release();

    // The request spawned with (number 0 while spawned: it spawns once);
    // the number to spawn again after a release.
    const effect::EffectRequest& request() const { return request_; }
    std::int32_t saved_number() const { return saved_number_; }
    effect::port_effect_t* effect() const { return effect_.get(); }
    bool own_group() const { return own_group_; }

private:
    system_t& system_;
    effect::EffectRequest request_;
    std::int32_t saved_number_;
    effect::spawned_effect_t effect_;
    bool own_group_;
};

// Makes `system`'s effect holder maker the effect holder, spawning through
// `system.effects`.
void use_effect_holder(system_t& system);

}  // namespace tavrin::puppet
