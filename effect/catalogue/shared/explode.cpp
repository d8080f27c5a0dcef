// The explosion puffs and the big explosion.

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// The end radius that selects the fixed-radius mode.
constexpr float kFixedRadius = 3.4028235e38f;

// A direction for a puff: RandomDirection in a sphere, else a flat one
// from one w draw.
void puff_direction(CExplode& explode, float out[3]) {
    runtime_t& rt = explode.runtime();
    if (explode.spherical != 0) {
        RandomDirection(out, rt.random);
        return;
    }
    // The flat case takes one angle in the horizontal plane; y stays 0, so the puffs spread at the
    // height of the centre.
    const float a = kTwoPi * draw_w(rt);
    out[0] = std::cos(a);
    out[1] = 0.0f;
    out[2] = std::sin(a);
}

}  // namespace

// The period follows from spherical. As Update makes four puffs per period, a ball gets 80 puffs a
// second and a flat explosion 40.
CExplode::CExplode(runtime_t& runtime, const float position[3], float puffSize, float startRadius,
                   float endRadius, std::uint8_t spherical, std::uint32_t colour,
                   std::uint32_t mask, std::uint8_t depth, double lifetime)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      puffSize(puffSize),
      startRadius(startRadius),
      endRadius(endRadius),
      spherical(spherical),
      colour(colour),
      mask(mask),
      period(spherical != 0 ? 0.05 : 0.1),
      depth(depth) {
    const call_scope_t reported(runtime, this, "CExplode", position, puffSize, startRadius,
                                endRadius, spherical, colour, mask, depth, lifetime);
    hold_texture(runtime, resources, u"explo_00");
}

CExplode::~CExplode() {
    ReleaseHolder(resources);
}

bool CExplode::Update(double dt) {
    // This test has to stay first: lifetime is the divisor for the growing radius below.
    if (lifetime == 0.0)
        return false;
    runtime_t& rt = runtime();
    // n can be as large as the biggest 32-bit value, which is why the loop over 4 * n counts in 64
    // bits.
    const std::uint32_t n = EmissionCount(time, dt, period);
    // The mode is chosen by exact equality, so a caller has to pass this very value; any other end
    // radius, however large, takes the growing branch.
    if (endRadius == kFixedRadius) {
        // Uniform over the disc or ball: the radius's u first, then the
        // direction.
        for (std::uint64_t k = 0; k < 4ull * n; ++k) {
            // The square root keeps puffs on the disc from crowding at the centre: u = 0.25 gives
            // half of startRadius, a circle that holds a quarter of the area.
            const float radius = std::sqrt(draw_u(rt)) * startRadius;
            float d[3];
            puff_direction(*this, d);
            const float point[3] = {position[0] + d[0] * radius, position[1] + d[1] * radius,
                                    position[2] + d[2] * radius};
            ExplodeEmitPuff(*this, point);
        }
    } else {
        // On the growing radius: the direction first, then the spread's u.
        for (std::uint32_t j = 0; j < n; ++j) {
            // Each group gets its own moment within the step, so a long step does not put all its
            // puffs on one ring. With time 0.35, dt 0.2, period 0.1 and lifetime 0.5, n is 2 and
            // tj is 0.3, then 0.5; growing from 0 to 4, the radii are 1.2 and 2.0.
            const double tj = ((time - dt) + j * period) / lifetime;
            const auto grown = static_cast<float>(startRadius + (endRadius - startRadius) * tj);
            for (int i = 0; i < 4; ++i) {
                float d[3];
                puff_direction(*this, d);
                // For u between 0 and 1 this spreads the four puffs from 0.8 to 1.2 of the grown
                // radius, which roughens the edge of the ring.
                const float reach = (1.2f - 0.4f * draw_u(rt)) * grown;
                const float point[3] = {position[0] + d[0] * reach, position[1] + d[1] * reach,
                                        position[2] + d[2] * reach};
                ExplodeEmitPuff(*this, point);
            }
        }
    }
    // The count keeps an explosion alive whose lifetime is shorter than its period. A flat one of
    // 0.05 s would otherwise end before the 0.1 s mark with no puff made.
    return count == 0 || lifetime > time;
}

void ExplodeEmitPuff(CExplode& explode, const float point[3]) {
    runtime_t& rt = explode.runtime();
    const std::uint32_t x = XorShift128Next(rt.random);
    // The factor is 100 to 199 over 255. Colour alpha 140 with x % 100 = 50 gives 140 * 150 / 255
    // = 82.
    const std::uint32_t alpha = ((explode.colour >> 24) * (100u + x % 100u)) / 255u;
    const float rotation = kTwoPi * draw_u(rt);
    const double life = 0.6f + 0.3f * draw_u(rt);
    CBillboard* const b = register_with(
        u"explo_00",
        new CBillboard(rt, record(point, 0.0f, 0.0f, with_alpha(explode.colour, alpha), rotation),
                       5, life));
    if (b != nullptr) {
        const float rise = 0.4f * explode.puffSize * draw_u(rt);
        set_track<3>(b->position_track, TrackRate3, curve_t(CurveLinear), {0.0f, rise, 0.0f});
        const float size = (0.7f + 0.7f * draw_u(rt)) * explode.puffSize;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot4), {size, size});
        set_envelope(b->alpha_track, 0.0f, 0.6f);
        // Clears only the alpha of the current colour and keeps its red, green and blue:
        // 0x52C85032 becomes 0x00C85032.
        b->current.colour &= 0x00FFFFFFu;
        // The scope is read when the puff is made, not when the explosion was, so puffs of one
        // explosion can land in different groups.
        b->update_group = rt.spawn_scope != 0 ? 2u : explode.mask;
        b->draw_mask = explode.mask;
        b->depth_test = explode.depth;
    }
    // Must stay outside the test above. Update runs on while count is 0, so if no puff could
    // register the explosion would never end.
    ++explode.count;
}

}  // namespace efEffect

void SpawnBigExplosion(runtime_t& runtime, const float position[3], std::uint32_t colour,
                       float size) {
    const call_scope_t reported(runtime, "SpawnBigExplosion", position, colour, size);
    for (int i = 0; i < 2; ++i) {
        CEffectModel* const ring = SpawnCylinderModelFade(runtime, position, 0x506464C8u,
                                                          2.4f * size, 0x64C85032u, 1.0f, 0.6);
        // The second ring's clock starts below zero, so it trails the first, otherwise identical,
        // ring by 0.07 s.
        if (ring != nullptr && i == 1)
            ring->time = -0.07;
    }
    const float raised[3] = {position[0], position[1] + size / 8.0f, position[2]};
    for (int i = 0; i < 2; ++i) {
        // The pointer serves only to set the time below; the registry owns the effect and deletes
        // it.
        auto* const smoke = new efEffect::CSmoke(runtime, raised, 1.0f, 0.0f, 1.2f * size,
                                                 0x78F0F0F0u, nullptr, 0.012);
        smoke->time = 0.2;
    }
    // Size 6 gives puffs of 4.2, size 4 is raised from 2.8 to 3.8, and size 12 is cut from 8.4 to
    // 6.5. The lifetime passed below is 0.1 * size, so 0.6 s for size 6, and stays at 0.8 s from
    // size 8 up.
    const float puff = std::clamp(0.7f * size, 3.8f, 6.5f);
    new efEffect::CExplode(runtime, position, puff, 0.0f, size, 0, colour, 0xFFFFFFFFu, 0,
                           std::min(0.8, 0.1 * size));
    PlaySE(runtime, u"ef060", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
}

}  // namespace tavrin::effect
