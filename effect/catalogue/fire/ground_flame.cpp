// The ground flame: a row of flame columns; the flame puffs of each.

#include <cmath>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/upper_pillar.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Raises a row of flame columns one after another, each at its own due time. CGroundFlame owns the
// column billboards and ages them itself, while each column also sets off a CFlame, wind puffs
// and, in a strong flame, a silent CUpper, which it does not keep. CFlame in turn emits puffs
// through SpawnFlameSmoke for its short life. The curve here brings a column to full size in the
// first quarter of its life.
float CurveRoot2Quarter(double t) {
    // The root reaches exactly 1 at 0.25, so the two branches meet without a jump; at 0.0625 the
    // value is 0.5.
    if (t < 0.25)
        return static_cast<float>(std::sqrt(4.0 * t));
    return 1.0f;
}

CBillboard* SpawnFlameSmoke(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            float size, float rise, double lifetime) {
    const call_scope_t reported(runtime, "SpawnFlameSmoke", position, colour, size, rise, lifetime);
    const float s = (0.4f + 0.2f * draw_u(runtime)) * size;
    CBillboard* const b = register_with(
        u"smoke_00", new CBillboard(runtime, record(position, s, s, colour), 5, lifetime));
    if (b == nullptr)
        return nullptr;
    const float theta = kTwoPi * draw_w(runtime);
    const float speed = 5.0f * draw_u(runtime);
    const float h[3] = {speed * std::cos(theta) * size, 0.0f, speed * std::sin(theta) * size};
    const float g = -1.3f - 0.30000007f * draw_u(runtime);
    const float up = (2.0f + 0.5f * draw_u(runtime)) * size;
    float dir[3];
    RandomDirection(dir, runtime.random);
    const auto life = static_cast<float>(lifetime);
    // The random direction adds to the starting speed only, while the braking acts on h alone. Its
    // vertical part is multiplied by 0, so rise alone sets the upward start. Dividing by life and
    // its square keeps the path the same for any lifetime except 0, which is not allowed.
    set_track<3>(b->position_track, TrackBallistic, curve_t(CurveLinear),
                 {(dir[0] * size + h[0]) / life, (dir[1] * 0.0f + 0.8f * rise) / life,
                  (dir[2] * size + h[2]) / life},
                 {g * h[0] / (life * life), up / (life * life), g * h[2] / (life * life)});
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * s, 2.4f * s});
    set_envelope(b->alpha_track, 0.2f, 0.6f);
    return b;
}

namespace efEffect {

CFlame::CFlame(runtime_t& runtime, double life, double puffLifetime, double period,
               const float position[3], float size, float rise, std::uint32_t colour)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      life(life),
      puffLifetime(puffLifetime),
      period(period),
      position{position[0], position[1], position[2]},
      size(size),
      rise(rise),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CFlame", life, puffLifetime, period, position, size,
                                rise, colour);
}

bool CFlame::Update(double dt) {
    // A period of 0 means no puffs at all; the flame then just waits out its life.
    if (period != 0.0) {
        const std::uint32_t k = EmissionCount(time, dt, period);
        for (std::uint32_t j = 0; j < k; ++j)
            SpawnFlameSmoke(runtime(), position, colour, size, rise, puffLifetime);
    }
    return life > time;
}

CGroundFlame::CGroundFlame(runtime_t& runtime, const EffectRequest& request, std::uint32_t colour,
                           std::uint8_t strong, std::int32_t mode)
    : CEffect(runtime, 5, 1, 1, 0.0, mode),
      origin{request.position[0], request.position[1], request.position[2]},
      step(request.param1() < 0.0f ? -request.rotation[0] : request.rotation[0]),
      scale(request.scale[0]),
      colour(colour),
      // Mended: the count came from the request unchecked.
      count(static_cast<std::uint32_t>(CountFromValue(std::fabs(request.param1())))),
      strong(strong) {
    // The record shows the flame's own arguments; the activation mode is
    // the owner's business, not one of them.
    const call_scope_t reported(runtime, this, "CGroundFlame", request, colour, strong);
}

CGroundFlame::~CGroundFlame() {
    ReleaseHolder(resources);
}

bool CGroundFlame::Update(double dt) {
    // Mended: with no column the end time, (count - 1) unsigned, lay some
    // 4.3e8 s ahead; such a flame ends at its first update.
    if (count == 0)
        return false;
    runtime_t& rt = runtime();
    const double dts = (updateMask & rt.run_mask) != 0 ? dt : 0.0;
    // An ended column leaves an empty slot behind, so each loop over the columns has to test for
    // null.
    for (std::unique_ptr<CBillboard>& column : columns) {
        if (column == nullptr)
            continue;
        column->time += dts;
        if (!column->Update(dts))
            column.reset();
    }
    // New columns come after the ageing loop, so a column is not aged in the step that lays it.
    // With an interval of 0 none is ever laid, and the flame ends after one column life.
    if (made < count && interval != 0.0) {
        const std::uint32_t k = EmissionCount(time, dts, interval);
        const float f = strong != 0 ? 1.2f : 1.0f;
        // A long step can make more columns due than are left, hence the second bound.
        for (std::uint32_t j = 0; j < k && made < count; ++j) {
            const std::uint32_t c = made;
            const float point[3] = {origin[0] + 1.5f * scale * step * static_cast<float>(c),
                                    origin[1] + 0.3f, origin[2]};
            auto column = std::make_unique<CBillboard>(
                rt, record(point, scale, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f), 5, columnLife);
            // Starting from no height, the column grows to 1.0 by 1.5 times the scale, or 1.2 by
            // 1.8 when strong.
            set_track<2>(column->size_track, TrackLerp2, curve_t(CurveRoot2Quarter),
                         {f * scale, f * 1.5f * scale});
            // The column gets the age it would have had if laid exactly on time: with an interval
            // of 0.1, column 2 laid at 0.25 starts 0.05 s old.
            column->time = time - c * interval;
            columns.push_back(std::move(column));
            new CFlame(rt, 0.4, 0.4, 0.03, point, 1.5f * scale, 3.0f * scale, colour);
            PlaySE(rt, u"ef064", 100, 0.0);
            for (int i = 0; i < 2; ++i) {
                // One draw sizes both puffs, so the pair keeps its proportions. Scale 1 and a draw
                // of 0.5 give y = 2.8, hence 1.12 and 2.8, then 0.56 and 1.96.
                const float y = 2.8f * scale * (0.8f + 0.40000004f * draw_u(rt));
                SpawnWindPuff(rt, point, colour, columnLife, 0.4f * y, y, 5);
                SpawnWindPuff(rt, point, colour, columnLife, 0.2f * y, 0.7f * y, 5);
            }
            // Created without sounds, as the column has already played "ef064".
            if (strong != 0)
                new CUpper(rt, point, 1.2f * scale, 0xC8C85032u, 1.0f, false, 5);
            ++made;
            if (made == count && strong != 0)
                PlaySE(rt, u"ef063", 100, 0.0);
        }
    }
    // The end is that of the last column: three columns at an interval of 0.1 with a life of 0.5
    // end at 0.7. The subtraction relies on the test for 0 at the top.
    return time < static_cast<double>(count - 1u) * interval + columnLife;
}

void CGroundFlame::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    for (const std::unique_ptr<CBillboard>& column : columns) {
        if (column == nullptr)
            continue;
        float r[4];
        column->GetScreenRect(r);
        rects.push_back({r[0], r[1], r[2], r[3]});
    }
}

}  // namespace efEffect

}  // namespace tavrin::effect
