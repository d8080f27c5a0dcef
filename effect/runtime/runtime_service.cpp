/*
 * Carries the effect port's calls to one borrowed runtime_t: the methods either hand on to the
 * registry, drawing, light and random functions or read and write the runtime's own fields.
 * Spawning takes another path, through a spawner that may be absent, so set_spawner has to run
 * before a spawn can make anything.
 */
#include "effect/runtime/runtime_service.h"

#include <utility>

#include "base/log.h"
#include "base/wiring_fault.h"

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
    // A mask of 0xFFFFFFFF comes out as -1, and set_update_mask turns -1 back into 0xFFFFFFFF, so
    // a saved mask is restored bit for bit.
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
    // Without a device the refreshed flag also stays as it was.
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
    // Emptiness is tested first because calling an empty std::function throws.
    return input_active_ && input_active_();
}

void runtime_service_t::seed_random(const RandomState128& seed) {
    runtime_.random = seed;
}

}  // namespace tavrin::effect

namespace tavrin::effect {
namespace {

// A service without a factory says so once.
void note_no_factory(runtime_t& runtime) {
    // The insert reports true only for a new entry, which keeps later calls silent. The set
    // belongs to the runtime, so services over the same runtime share the one note.
    if (runtime.logged_once.insert("effects: no effect factory").second)
        LogLineA("effects: no effect factory");
}

}  // namespace

spawned_effect_t runtime_service_t::spawn(const EffectRequest& request) {
    if (spawner_ == nullptr) {
        note_no_factory(runtime_);
        return nullptr;
    }
    return spawner_->spawn(request);
}

bool runtime_service_t::spawn_named(std::string_view name, const named_spawn_t& args) {
    if (spawner_ == nullptr) {
        note_no_factory(runtime_);
        return false;
    }
    return spawner_->spawn_named(name, args);
}

std::uint8_t runtime_service_t::spawn_group2() const {
    return runtime_.spawn_scope;
}

void runtime_service_t::set_spawn_group2(std::uint8_t on) {
    runtime_.spawn_scope = on;
}

void runtime_service_t::set_spawner(effect_spawner_t* spawner) {
    // Setting the same spawner again or emptying the slot reports nothing. The check comes before
    // the assignment, since it needs the old pointer.
    if (spawner != nullptr && spawner_ != nullptr && spawner_ != spawner)
        ReportWiringFault(u"the effect factory's spawner filled twice");
    spawner_ = spawner;
}

}  // namespace tavrin::effect
