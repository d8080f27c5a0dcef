#include "effect/runtime/runtime_service.h"

#include <utility>

#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

runtime_service_t::runtime_service_t(runtime_t& runtime, std::function<bool()> input_active)
    : runtime_(runtime), input_active_(std::move(input_active)) {}

void runtime_service_t::update(double seconds) {
    UpdateAllEffects(runtime_, seconds);
}

std::int32_t runtime_service_t::update_mask() const {
    return static_cast<std::int32_t>(runtime_.run_mask);
}

void runtime_service_t::set_update_mask(std::int32_t mask) {
    runtime_.run_mask = static_cast<std::uint32_t>(mask);
}

bool runtime_service_t::in_3d_scene() const {
    return runtime_.in_3d_scene;
}

void runtime_service_t::set_in_3d_scene(bool on) {
    runtime_.in_3d_scene = on;
}

void runtime_service_t::draw_layer(std::int32_t layer, std::uint32_t draw_mask) {
    DrawEffectLayer(runtime_, layer, draw_mask);
}

void runtime_service_t::refresh_view() {
    if (effect_device_t* const device = runtime_.device())
        runtime_.view.Refresh(*device);
}

void runtime_service_t::end_view_frame() {
    runtime_.view.refreshed = 0;
}

void runtime_service_t::apply_lights() {
    ApplyEffectLights(runtime_);
}

void runtime_service_t::clear_all() {
    ClearAllEffects(runtime_);
}

double runtime_service_t::random_real_range(double a, double b) {
    return RandomRealRange(a, b, runtime_.random);
}

bool runtime_service_t::input_active() {
    return input_active_ && input_active_();
}

void runtime_service_t::seed_random(const RandomState128& seed) {
    runtime_.random = seed;
}

}  // namespace tavrin::effect
