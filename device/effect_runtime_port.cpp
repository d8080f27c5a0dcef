/*
 * Provides the effect port that serves when there are no effects, and the masked step that a
 * frame's owner runs on whichever port it is given. The plain port keeps no state: setters drop
 * their values and getters give constants, so callers need no special case for it.
 */
#include "device/effect_runtime_port.h"

#include "base/math/random.h"
#include "device/input/input_devices.h"

namespace tavrin::effect {
namespace {

// 53 bits of the process-wide generator: two draws, high word first.
double random_real_from_global(double a, double b) {
    // The shifts keep 27 and 26 bits; high * 2^26 + low, over 2^53, lies in [0, 1). With high =
    // 2^26 and low = 0, unit is 0.5, so the range 2 to 6 gives 4.
    const std::uint32_t high = XorShift128Next() >> 5;
    const std::uint32_t low = XorShift128Next() >> 6;
    const double unit = (high * 67108864.0 + low) / 9007199254740992.0;
    return a + (b - a) * unit;
}

class no_effects_t final : public runtime_port_t {
public:
    void update(double) override {}
    std::int32_t update_mask() const override { return kNoMask; }
    void set_update_mask(std::int32_t) override {}
    bool in_3d_scene() const override { return false; }
    void set_in_3d_scene(bool) override {}
    void draw_layer(std::int32_t, std::uint32_t) override {}
    void refresh_view() override {}
    void end_view_frame() override {}
    void apply_lights() override {}
    void clear_all() override {}
    double random_real_range(double a, double b) override { return random_real_from_global(a, b); }
    // The null test comes first, so without an input object the answer is false.
    bool input_active() override { return g_DIApplication && InputActivity(*g_DIApplication); }
    void seed_random(const RandomState128&) override {}
    spawned_effect_t spawn(const EffectRequest&) override { return nullptr; }
    bool spawn_named(std::string_view, const named_spawn_t&) override { return false; }
    std::uint8_t spawn_group2() const override { return 0; }
    void set_spawn_group2(std::uint8_t) override {}
};

}  // namespace

runtime_port_t& runtime_port_t::Plain() {
    static no_effects_t port;
    return port;
}

void update_with_mask(runtime_port_t& effects, double seconds, std::int32_t mask) {
    effects.refresh_view();
    effects.apply_lights();
    // Read before it is replaced, so a caller's own mask survives the step.
    const std::int32_t saved = effects.update_mask();
    effects.set_update_mask(mask);
    effects.update(seconds);
    effects.set_update_mask(saved);
}

}  // namespace tavrin::effect
