// The vanishing smoke burst.

#include "battle/presentation/interface/actor/cb/smoke.h"

#include <utility>

#include "base/math/random_range.h"

namespace tavrin::Interface {
namespace {

// Draws random offsets for two rings of smoke puffs, spawns them through the effects port and then
// plays one sound.
float uniform(float lo, float hi) {
    return lo == hi ? lo : RandomFloatRange(std::pair<float, float>(lo, hi));
}

}  // namespace

void vanish_smoke_at(tavrin::effect::runtime_port_t& effects,
                     const std::function<void(const char16_t* name, float volume)>& sound,
                     const D3DXVECTOR3& position, std::int32_t size) {
    // The scope object lives until the function returns, so it has to be declared before the first
    // spawn.
    const tavrin::effect::group2_scope_t nested(effects, true);
    const auto n = static_cast<float>(size);
    struct ring_t {
        float rise;
        float back;
    };
    // For size 2 the rings rise by 2 and 4, and each puff has size 20.
    for (const ring_t ring : {ring_t{n, 3.3f}, ring_t{2.0f * n, 6.65f}}) {
        for (int i = 0; i < 4; ++i) {
            tavrin::effect::named_spawn_t puff;
            // Two separate statements fix the order of the draws; swapping them would change the
            // burst produced from the same random state.
            const float up = uniform(-n, n);
            const float side = uniform(-n, n);
            puff.position[0] = position.x + side;
            puff.position[1] = position.y + ring.rise + up;
            puff.position[2] = position.z - ring.back;
            puff.size = 10.0f * n;
            effects.spawn_named("SpawnGreySmokePuff", puff);
        }
    }
    if (sound)
        sound(u"sc113", 1.0f);
}

}  // namespace tavrin::Interface
