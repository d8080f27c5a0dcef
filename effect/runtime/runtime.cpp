/*
 * Sets up the runtime and deletes its registered effects in the destructor's body, while all its
 * members still exist.
 */
#include "effect/runtime/runtime.h"

#include <utility>

#include "effect/runtime/effect.h"
#include "effect/runtime/registry.h"

namespace tavrin::effect {

runtime_t::runtime_t(effect_device_t* device, sound_env_t sound, const RandomState128& seed)
    : random(seed), device_(device), sound_(std::move(sound)) {}

runtime_t::~runtime_t() {
    DeleteRegisteredEffects(*this);
}

}  // namespace tavrin::effect
