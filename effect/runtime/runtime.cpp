#include "effect/runtime/runtime.h"

#include <utility>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

runtime_t::runtime_t(effect_device_t* device, sound_env_t sound, const RandomState128& seed)
    : random(seed), device_(device), sound_(std::move(sound)) {}

runtime_t::~runtime_t() {
    for (std::int32_t i = 0; i < effect_count; ++i) {
        if (CEffect* const effect = effects[i])
            delete effect;
    }
}

}  // namespace tavrin::effect
