// The glaciation and the ice wall.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_local.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The masked step: dt when the effect's update groups run, else 0.
double masked(const CEffect& effect, double dt) {
    // One shared bit is enough. A stopped effect gets a step of 0, so what it drives can still be
    // updated without its time moving.
    return (effect.updateMask & effect.runtime().run_mask) != 0 ? dt : 0.0;
}

// The wall's lean directions, by leaning spikes made mod 4.
constexpr float kWallLean[4][3] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};

}  // namespace

// Hands out the runtime's own table, not a copy, so the contents change under the caller after a
// reset or a refill.
const std::vector<std::array<float, 3>>& GlaciationDirections(runtime_t& runtime) {
    return runtime.glaciation_directions;
}

void ResetGlaciationDirections(runtime_t& runtime) {
    // The next CGlaciation to be constructed fills the table again with new directions. One
    // already running sees a size other than 25 and makes no more spikes meanwhile.
    runtime.glaciation_directions.clear();
}

namespace efEffect {

CGlaciation::CGlaciation(runtime_t& runtime, const float centre[3], float scale, double duration,
                         double delay)
    : CEffect(runtime, 5, 1, 1, 0.0 - delay, 1),
      duration(duration),
      centre{centre[0], centre[1], centre[2]},
      scale(scale) {
    const call_scope_t reported(runtime, this, "CGlaciation", centre, scale, duration, delay);
    // Below a scale of 1 the billboard starts at nothing and heads for 12 times the scale, so 0.5
    // gives 6. From 1 upwards it starts at a fixed 100 and the scale has no part in its size.
    if (scale < 1.0f) {
        billboard = std::make_unique<CBillboard>(
            runtime, record(centre, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f), 5, duration);
        set_track<2>(billboard->size_track, TrackLerp2, curve_t(CurveRoot2ThreeTwentieths),
                     {12.0f * scale, 12.0f * scale});
    } else {
        billboard = std::make_unique<CBillboard>(
            runtime, record(centre, 100.0f, 100.0f, 0xFFFFFFFFu), 5, duration);
    }
    std::vector<std::array<float, 3>>& table = runtime.glaciation_directions;
    // Filled once and then shared by later glaciations, so only the first one after a reset draws
    // these random values. One upright direction and 24 random ones make the 25 that Update
    // requires.
    if (table.empty()) {
        table.push_back({0.0f, 1.0f, 0.0f});
        for (int i = 0; i < 24; ++i) {
            std::array<float, 3> v{};
            RandomDirection(v.data(), runtime.random);
            table.push_back(v);
        }
    }
    // Held here for the spikes, flashes and puffs that Update spawns later.
    hold_texture(runtime, resources, u"ice_00");
    hold_texture(runtime, resources, u"cross_00");
    hold_texture(runtime, resources, u"wind_00");
    PlaySE(runtime, u"ef376", 100, 0.0);
    PlaySE(runtime, u"ef051", 100, 0.0);
}

CGlaciation::~CGlaciation() {
    // Dropped by hand because members are destroyed after this body, which would let the billboard
    // outlive the textures released below.
    billboard.reset();
    resources.ReleaseAll();
}

bool CGlaciation::Update(double dt) {
    if (billboard == nullptr)
        return false;
    runtime_t& rt = runtime();
    // This effect owns the billboard and advances it itself, so the mask has to be applied here
    // for it to halt with its update groups.
    const double step = masked(*this, dt);
    billboard->time += step;
    billboard->Update(step);

    // Tests the time before this step, so the step that crosses 0.6 still emits: a time of 0.62
    // with dt 0.03 gives 0.59 and passes.
    if (time - dt < 0.6) {
        const std::uint32_t n = EmissionCount(time, dt, 0.1);
        for (std::uint32_t j = 0; j < n; ++j) {
            const double life = 0.7f + 0.2f * draw_u(rt);
            const float z = 23.8f * scale * (0.8f + 0.4f * draw_u(rt));
            // The two puffs share one life and one size draw, the second being narrower, so they
            // read as one gust with a denser core.
            SpawnWindPuff(rt, centre, 0xC8FFFFFFu, life, 0.4f * z, z, 2);
            SpawnWindPuff(rt, centre, 0xC8FFFFFFu, life, 0.2f * z, 0.7f * z, 2);
        }
    }

    const std::vector<std::array<float, 3>>& table = rt.glaciation_directions;
    // The size test guards the indexing below, since the shared table may be cleared while this
    // effect runs.
    if (made < 25 && table.size() == 25) {
        const std::uint32_t n = EmissionCount(time, dt, 0.01);
        for (std::uint32_t j = 0; j < n && made < 25; ++j) {
            const float* const a = table[static_cast<std::size_t>(made)].data();
            const float s = 3.0f * scale * (0.8f + 0.4f * draw_u(rt));
            // Length follows the height of the direction: straight up gives 24 times the scale,
            // level gives 12 and straight down gives 0. The direction must be of unit length, or
            // asin may leave its range.
            const float l = (std::asin(a[1]) / 1.5707964f + 1.0f) * 12.0f * scale;
            // Later spikes get shorter lives so that all end together at `duration`: with 1.3, a
            // spike made at 0.1 lives 1.2.
            const double lifetime = duration - time;
            MakeIceSpike(rt, centre, a, s, l, lifetime, scale);
            for (const std::uint32_t colour : {0xA0643296u, 0xA06464C8u}) {
                // The root moves the glows towards the tip: a draw of 0.25 already lands halfway
                // along the spike.
                const float r = std::sqrt(draw_w(rt)) * l;
                const float at[3] = {centre[0] + r * a[0], centre[1] + r * a[1],
                                     centre[2] + r * a[2]};
                matter::ice_glow(rt, at, lifetime, 0.8f * s, colour, 0.0);
            }
            const double life = 1.5f + 0.7f * draw_u(rt);
            float dir[3];
            RandomDirection(dir, rt.random);
            // The root again keeps points from crowding the middle. With the spread factor the
            // reach goes up to 12.75 times the scale, about a centre lifted by 8.5 times the
            // scale.
            const float root = std::sqrt(draw_w(rt));
            const float spread = 1.0f + 0.5f * draw_u(rt);
            const float reach = root * 8.5f * scale * spread;
            const float at[3] = {centre[0] + 0.0f + dir[0] * reach,
                                 centre[1] + 8.5f * scale + dir[1] * reach,
                                 centre[2] + 0.0f + dir[2] * reach};
            SpawnCrossFlash(rt, at, 0xFF6464C8u, life, (2.0f + 2.0f * draw_u(rt)) * scale,
                            0.785398f, 0.0);
            ++made;
        }
    }

    // The breaking sounds belong to the moment the spikes run out, and they stay silent if the
    // full 25 were never made.
    if (made >= 25 && PassedMark(duration)) {
        for (const char16_t* key : {u"ef095", u"ef376", u"ef806", u"ef803"})
            PlaySE(rt, key, 100, 0.0);
    }
    // The effect outlasts its spikes by 1.9 seconds, so the usual duration of 1.3 ends at 3.2.
    return time < duration + 1.9;
}

void CGlaciation::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    // The rectangle is offered only up to `duration`, not through the 1.9 seconds that the effect
    // lives on.
    if (time < duration && billboard != nullptr) {
        float r[4];
        billboard->GetScreenRect(r);
        rects.push_back({r[0], r[1], r[2], r[3]});
    }
}

CIce::CIce(runtime_t& runtime, const float origin[3], const float direction[3], float scale,
           float spacing)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      origin{origin[0], origin[1], origin[2]},
      direction{direction[0], direction[1], direction[2]},
      side{0.0f, 0.0f, 0.0f},
      scale(scale),
      spacing(spacing) {
    const call_scope_t reported(runtime, this, "CIce", origin, direction, scale, spacing);
    // The direction as a point through the turn (w = 1), each product and
    // sum in the order written.
    D3DXMATRIX turn;
    // A quarter turn about y gives the horizontal direction across the wall: facing (0, 0, 1)
    // yields a side of about (1, 0, 0). The length is kept, so both vectors step by equal spacing.
    D3DXMatrixRotationY(&turn, 1.5707964f);
    const float* const d = direction;
    side[0] = d[0] * turn._11 + d[1] * turn._21 + d[2] * turn._31 + turn._41;
    side[1] = d[0] * turn._12 + d[1] * turn._22 + d[2] * turn._32 + turn._42;
    side[2] = d[0] * turn._13 + d[1] * turn._23 + d[2] * turn._33 + turn._43;
    hold_texture(runtime, resources, u"ice_00");
    hold_texture(runtime, resources, u"cross_00");
    hold_texture(runtime, resources, u"wind_00");
    PlaySE(runtime, u"ef376", 100, 0.0);
    PlaySE(runtime, u"ef051", 100, 0.0);
}

CIce::~CIce() {
    resources.ReleaseAll();
}

void CIce::make_row() {
    runtime_t& rt = runtime();
    // Raised before use, so the first row stands one spacing away from the origin, not on it.
    const std::int32_t r = ++rows;
    const float l = 24.0f * scale;
    // Rows made later live shorter, so the whole wall ends at 0.8 whatever step each row came
    // from.
    const double lifetime = 0.8 - time;
    const float along = static_cast<float>(r) * spacing;
    // Three stands across the row: the middle, then one spacing to either side.
    for (const float offset : {0.0f, spacing, -spacing}) {
        const float base[3] = {origin[0] + along * direction[0] + offset * side[0],
                               origin[1] + along * direction[1] + offset * side[1],
                               origin[2] + along * direction[2] + offset * side[2]};
        const float s = 4.0f * scale * (0.9f + 0.2f * draw_u(rt));
        for (int i = 0; i < 4; ++i) {
            float point[3] = {base[0], base[1], base[2]};
            float axis[3] = {0.0f, 1.0f, 0.0f};
            // The first spike of a stand is upright and the other three lean.
            if (i >= 1) {
                // The counter runs on across stands and rows. With three leaning spikes and four
                // directions, one stand uses 0, 1, 2 and the next 3, 0, 1, so the direction left
                // out keeps changing.
                const float* const e = kWallLean[spikes % 4];
                for (int k = 0; k < 3; ++k)
                    point[k] = base[k] + 0.7f * e[k];
                // Two units sideways against five up lean the spike by about 22 degrees once
                // normalised.
                const D3DXVECTOR3 raw{2.0f * e[0], 2.0f * e[1] + 5.0f, 2.0f * e[2]};
                D3DXVECTOR3 unit;
                D3DXVec3Normalize(&unit, &raw);
                axis[0] = unit.x;
                axis[1] = unit.y;
                axis[2] = unit.z;
                ++spikes;
            }
            MakeIceSpike(rt, point, axis, s, l, lifetime, scale);
            matter::ice_puffs(rt, point, 0xA0FFFFFFu, 7.0f * scale, 0.0);
        }
        matter::ice_glow(rt, base, lifetime, 1.2f * s, 0x406464C8u, 0.0);
        matter::ice_sparkle(rt, base, l, lifetime, 0.8f * s, scale, 0.0);
    }
}

bool CIce::Update(double dt) {
    // While rows are being made the call returns true, even after the sixth, so the ending below
    // is reached on a later update at the earliest.
    if (rows < 6) {
        const std::uint32_t n = EmissionCount(time, dt, 0.01);
        for (std::uint32_t j = 0; j < n && rows < 6; ++j)
            make_row();
        return true;
    }
    if (time < 0.8)
        return true;
    runtime_t& rt = runtime();
    // Returning false just after these sounds is what keeps them from repeating on the next
    // update.
    PlaySE(rt, u"ef095", 100, 0.0);
    PlaySE(rt, u"ef376", 100, 0.0);
    // Larger walls break louder: a scale of 0.6 adds one more sound and 0.7 adds both.
    if (scale >= 0.5f)
        PlaySE(rt, u"ef806", 100, 0.0);
    if (scale >= 0.7f)
        PlaySE(rt, u"ef803", 100, 0.0);
    return false;
}

}  // namespace efEffect

efEffect::CGlaciation* SpawnGlaciation(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnGlaciation", request);
    // The centre is moved back by 1 along z, and only the first scale component of the request is
    // used.
    const float at[3] = {request.position[0], request.position[1], request.position[2] - 1.0f};
    return new efEffect::CGlaciation(runtime, at, request.scale[0], 1.3, 0.0);
}

efEffect::CIce* SpawnIce(runtime_t& runtime, const float origin[3], float angle, float scale,
                         float spacing) {
    const call_scope_t reported(runtime, "SpawnIce", origin, angle, scale, spacing);
    // Angle 0 faces +z and a quarter turn faces +x; y stays 0, so the wall runs level.
    const float direction[3] = {std::sin(angle), 0.0f, std::cos(angle)};
    return new efEffect::CIce(runtime, origin, direction, scale, spacing);
}

}  // namespace tavrin::effect
