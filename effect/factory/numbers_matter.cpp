// The numbers of solid and burning matter: glaciations (49, 101, 338, 565
// and 146, 147 through SpawnGlaciation), the five leaning ice spikes of
// 488, the ice walls 535 to 537, the ice clusters 336 and 337, the ice
// rains 671 to 673 (673 with 24 rains about a late glaciation), the ice
// balls 690, and the special fire (98 and 382 at the camera, 670 built
// directly).

#include <cmath>

#include "effect/aliases.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

using spawn::draw_u;
using spawn::kTwoPi;

EffectHandle glaciation_49(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CGlaciation(runtime, request.position, 1.0f, 0.6, 0.0);
    return {};
}

// At the camera's look-at point 8 lower (the origin without a device), z
// the request's z - 1, scale 0.13 s, 1.3 s.
EffectHandle glaciation_101(runtime_t& runtime, const EffectRequest& request) {
    float at[3] = {0.0f, 0.0f, 0.0f};
    device_camera_t camera;
    if (runtime.device() != nullptr && runtime.device()->camera(camera)) {
        at[0] = camera.look_at.x;
        at[1] = camera.look_at.y;
    }
    at[1] -= 8.0f;
    at[2] = request.position[2] - 1.0f;
    return EffectHandle::Active(
        new efEffect::CGlaciation(runtime, at, 0.13f * request.scale[0], 1.3, 0.0));
}

EffectHandle glaciation_338(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CGlaciation(runtime, request.position, request.scale[0] / 5.0f, 1.3, 0.0);
    return {};
}

EffectHandle glaciation_565(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CGlaciation(runtime, request.position, 0.5f, 0.6, 0.0);
    return {};
}

EffectHandle glaciation_at(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnGlaciation(runtime, request));
}

// Five spikes: the middle one straight up, two smaller ones one nearer and
// to each side leaning out, two smallest further out leaning more.
EffectHandle ice_spikes_488(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    struct spike_t {
        float dx, dz, scale, lean;
    };
    static constexpr spike_t kSpikes[5] = {{0.0f, 0.0f, 0.55f, 0.0f},
                                           {-1.0f, -1.0f, 0.4f, -0.15f},
                                           {1.0f, -1.0f, 0.4f, 0.15f},
                                           {-2.0f, 0.0f, 0.35f, -0.3f},
                                           {2.0f, 0.0f, 0.35f, 0.3f}};
    for (const spike_t& spike : kSpikes) {
        const float at[3] = {p[0] + spike.dx, p[1], p[2] + spike.dz};
        const float lean[3] = {spike.lean, 0.0f, 0.0f};
        SpawnIceShatter(runtime, at, lean, spike.scale);
    }
    return {};
}

template <int Scale100, int Spacing10>
EffectHandle ice_wall(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceShard(runtime, request.position, request.rotation[0], Scale100 / 100.0f,
                  Spacing10 / 10.0f);
    return {};
}

EffectHandle ice_cluster_336(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceStorm(runtime, request.position, 5, request.scale[0], 0);
    return {};
}

EffectHandle ice_cluster_337(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceStorm(runtime, request.position, 9, request.scale[0], 1);
    return {};
}

EffectHandle ice_rain_671(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceField(runtime, request.position, request.scale[0], 0);
    return {};
}

EffectHandle ice_rain_672(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceField(runtime, request.position, request.scale[0], 1);
    return {};
}

// 24 rains of size 2 s, each at a distance u × 18 s in the direction 2π u'
// on the ground about the position, and a glaciation of scale 1.3 s,
// 1.3 s long, starting 1 s late.
EffectHandle ice_field_673(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 24; ++i) {
        const float r = draw_u(runtime) * 18.0f * s;
        const float theta = kTwoPi * draw_u(runtime);
        const float at[3] = {p[0] + r * std::cos(theta), p[1], p[2] + r * std::sin(theta)};
        SpawnIceField(runtime, at, 2.0f * s, 0);
    }
    new efEffect::CGlaciation(runtime, p, 1.3f * s, 1.3, 1.0);
    return {};
}

EffectHandle ice_ball(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceSphere(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle special_fire_98(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnSpecialFire(runtime, request));
}

EffectHandle special_fire_382(runtime_t& runtime, const EffectRequest& request) {
    SpawnSpecialFireAt(runtime, request);
    return {};
}

// Built directly at the position: size s, the sparks flying in from the
// angle p1.
EffectHandle special_fire_670(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CSpecialFire(runtime, request.position, request.scale[0], request.param1());
    return {};
}

}  // namespace

void WireMatterNumbers(effect_case_table_t& table) {
    table.wire(49, glaciation_49);
    table.wire(101, glaciation_101);
    table.wire(338, glaciation_338);
    table.wire(565, glaciation_565);
    table.wire(146, glaciation_at);
    table.wire(147, glaciation_at);
    table.wire(488, ice_spikes_488);
    table.wire(535, ice_wall<45, 45>);
    table.wire(536, ice_wall<60, 55>);
    table.wire(537, ice_wall<75, 65>);
    table.wire(336, ice_cluster_336);
    table.wire(337, ice_cluster_337);
    table.wire(671, ice_rain_671);
    table.wire(672, ice_rain_672);
    table.wire(673, ice_field_673);
    table.wire(690, ice_ball);
    table.wire(98, special_fire_98);
    table.wire(382, special_fire_382);
    table.wire(670, special_fire_670);
}

}  // namespace tavrin::effect
