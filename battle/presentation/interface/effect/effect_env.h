#pragma once

// What the battle's effect bodies spawn through: the presentation state and
// its core, the effect runtime's one port, the puppets of the thrown
// objects, the sound effects by name and the lowered sound volumes. The
// effects port's maker fills it from the process; tests fill it with their
// own recorders.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/math/d3dx_math.h"
#include "device/effect_runtime_port.h"

namespace tavrin::core {
class core_t;
}
namespace tavrin::puppet {
class system_t;
struct scene_t;
}  // namespace tavrin::puppet

namespace tavrin::Interface {

class implement_t;

struct effect_env_t {
    implement_t* state = nullptr;
    tavrin::core::core_t* core = nullptr;
    tavrin::effect::runtime_port_t* runtime = nullptr;
    // Null: thrown objects fly without a figure.
    tavrin::puppet::system_t* puppets = nullptr;
    tavrin::puppet::scene_t* scene = nullptr;
    // Plays a sound effect by name at a volume.
    std::function<void(const char16_t* name, float volume)> play_sound;
    // Scales the effect and voice volumes by `factor` (0 silences them)
    // while the returned scope lives.
    std::function<std::shared_ptr<void>(float factor)> lower_volumes;
    // The float cell of the battle configuration, or `fallback`.
    std::function<double(std::int32_t cell, double fallback)> config_cell;
};

// Spawns effect `request` under the runtime's nested-spawn flag, restored
// afterwards. Nothing without a runtime, or when the position is not a
// number (such an effect would be drawn nowhere; mended).
void spawn_nested(const effect_env_t& env, const tavrin::effect::EffectRequest& request);

// The request of a number at a point with a scale; every other field 0.
tavrin::effect::EffectRequest request_at(std::int32_t number, const D3DXVECTOR3& position,
                                         float scale);

// The immediate update after a silent spawn: the view refreshed, the
// effect lights applied, every effect updated with a time step of 0, the
// view's one-frame flag cleared.
void immediate_update(const effect_env_t& env);

// A sound effect at `volume`; nothing without a player.
void play_sound(const effect_env_t& env, const char16_t* name, float volume);

// The volumes lowered by `factor` while the scope lives; empty without.
std::shared_ptr<void> lower_volumes(const effect_env_t& env, float factor);

// The float cell with its default.
double config_cell(const effect_env_t& env, std::int32_t cell, double fallback);

// A double as an int32: truncated, saturated, NaN 0.
std::int32_t to_int_param(double value);

}  // namespace tavrin::Interface
