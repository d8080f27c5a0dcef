#pragma once

// The effect factory as the effect port spawns through it (the spawner slot
// of effect/runtime/runtime_service.h): spawns by number hand back a
// port_effect_t over the factory's handle, spawns by name reach the
// catalogue's spawners and stand-ins.
//
// User-interface thread only.

#include <string_view>

#include "effect/runtime/runtime_service.h"

namespace tavrin::effect {

class runtime_t;

class factory_spawner_t final : public effect_spawner_t {
public:
    // `runtime` must outlive the spawner and every effect it hands out.
    explicit factory_spawner_t(runtime_t& runtime) : runtime_(runtime) {}

    spawned_effect_t spawn(const EffectRequest& request) override;
    bool spawn_named(std::string_view name, const named_spawn_t& args) override;

private:
    runtime_t& runtime_;
};

}  // namespace tavrin::effect
