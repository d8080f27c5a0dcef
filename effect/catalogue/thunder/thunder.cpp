// Thunder storms on a grid, single thunder strikes, their rings and the
// flash of a thunder ball.

#include <cmath>

#include "base/math/random.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Brings lightning down from above, with SpawnThunderStrike as the shared piece that makes the
// bolts. CThunder works over time: each update turns elapsed periods into strikes on free grid
// cells, and the grid with its struck count decides when the storm ends. CThunderVolt instead
// makes all its parts in the constructor and sets their clocks to minus the delay, so its update
// has only the holder to step. Random values come from the runtime's state, so the order of draws
// and spawns affects the result.
constexpr double kStrikePeriod = 0.01;
constexpr int kGridSide = 6;
constexpr int kGridCells = kGridSide * kGridSide;
// Bounds the search, so that a nearly full grid cannot hold an update in an endless loop.
constexpr int kCellTries = 10000;
constexpr float kCellWidth = 6.0f;
// Half the grid's width (6 cells of 6 units), so the scatter disc just reaches the grid's sides.
constexpr float kScatterRadius = 18.0f;
constexpr float kVoltHeight = 40.0f;

// A cell index from one RandomRange draw over {0, 0x7FFFFFFF}.
std::int32_t cell_draw(runtime_t& rt) {
    // The range starts at 0, which keeps the remainder within 0 to 5; a negative draw would index
    // outside the grid.
    return RandomRange(RandomRangePair{0, 0x7FFFFFFF}, rt.random) % kGridSide;
}

}  // namespace

// The bolts share one path and differ in width. The returned pointers are borrowed, since the
// registry deletes the bolts when they end, so a caller should adjust them at once and not keep
// them.
std::vector<CLightningVolt*> SpawnThunderStrike(runtime_t& runtime, const float top[3],
                                                const float ground[3], float b) {
    const call_scope_t reported(runtime, "SpawnThunderStrike", top, ground, b);
    const float mid[3] = {(top[0] + ground[0]) / 2.0f, (top[1] + ground[1]) / 2.0f,
                          (top[2] + ground[2]) / 2.0f};
    std::vector<CLightningVolt*> bolts;
    for (const float width : {b, 0.5f * b, 0.5f * b}) {
        auto* const bolt = new CLightningVolt(runtime, top, mid, ground, width, 0.0f, 0, 1.0);
        bolt->pointed_ends = 1;
        // A bolt the registry did not take has no other owner, so it is deleted here, and the
        // result may hold fewer than three.
        if ((bolt->flags & CEffect::kRegistered) == 0) {
            delete bolt;
            continue;
        }
        bolts.push_back(bolt);
    }
    return bolts;
}

bool SpawnThunderRing(runtime_t& runtime, const float position[3], std::uint32_t colour,
                      double lifetime, float size) {
    const call_scope_t reported(runtime, "SpawnThunderRing", position, colour, lifetime, size);
    CBillboard* const ring = register_with(
        u"circle_11", new CBillboard(runtime, record(position, 0.0f, 0.0f, colour), 5, lifetime));
    if (ring == nullptr)
        return false;
    set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot2), {size, size});
    set_envelope(ring->alpha_track, 0.0f, 0.7f);
    ring->depth_test = 0;
    return true;
}

void SpawnThunderFlash(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnThunderFlash", position, size);
    PlaySE(runtime, u"ef153", 100, 0.0);
    SpawnThunderBall(runtime, position, 1, 0.5, 1.5f * size + 5.5f, 0.7f);
}

namespace efEffect {

CThunder::CThunder(runtime_t& runtime, const float position[3], float height, float size,
                   float ringSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      ringSize(ringSize),
      height(height) {
    const call_scope_t reported(runtime, this, "CThunder", position, height, size, ringSize);
    // Marks index 21 to agree with struck, which starts at 1. That leaves 35 cells to fill before
    // the count reaches 36.
    grid[3 * kGridSide + 3] = 1;
}

bool CThunder::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t k = EmissionCount(time, dt, kStrikePeriod);
    for (std::uint32_t j = 0; j < k; ++j) {
        float ground[3];
        bool found = false;
        for (int attempt = 0; attempt < kCellTries && !found; ++attempt) {
            const std::int32_t row = cell_draw(rt);
            const std::int32_t column = cell_draw(rt);
            std::int32_t& cell = grid[row * kGridSide + column];
            if (cell != 0)
                continue;
            // The cell is claimed and counted together; the end test relies on struck matching the
            // number of marked cells.
            cell = 1;
            ++struck;
            // Rows 0 to 5 give offsets of -15, -9, -3, 3, 9 and 15, the middles of the cells.
            ground[0] = position[0] + (static_cast<float>(row) - 2.5f) * kCellWidth;
            ground[1] = position[1];
            ground[2] = position[2] + (static_cast<float>(column) - 2.5f) * kCellWidth;
            found = true;
        }
        // A scattered strike marks no cell and leaves struck as it was, so it does not bring the
        // end nearer.
        if (!found) {
            const float theta = kTwoPi * draw_w(rt);
            // The square root spreads points evenly over the disc instead of crowding the middle:
            // a draw of 0.25 gives a radius of 9. The angle is drawn first.
            const float r = kScatterRadius * std::sqrt(draw_u(rt));
            ground[0] = position[0] + r * std::cos(theta);
            ground[1] = position[1];
            ground[2] = position[2] + r * std::sin(theta);
        }
        const float top[3] = {ground[0], ground[1] + height, ground[2]};
        SpawnThunderStrike(rt, top, ground, 1.2f * size);
        // The first strike raises struck to 2 and has no ring, the second raises it to 3 and has
        // one.
        if (struck % 2 != 0)
            SpawnThunderRing(rt, ground, 0x646464C8u, 0.7, 13.0f * ringSize);
        SpawnThunderBall(rt, ground, 1, 1.1, 6.0f * size, 1.2f);
        // Tested after the strike is spawned, so the last cell gets its bolts and ball too.
        // Strikes still due in this step are dropped.
        if (struck >= kGridCells)
            return false;
    }
    return true;
}

CThunderVolt::CThunderVolt(runtime_t& runtime, const float position[3], std::uint8_t tinted,
                           double delay, double startTime, float size)
    : CEffect(runtime, 5, 1, 1, startTime, 1),
      position{position[0], position[1], position[2]},
      size(size),
      tinted(tinted),
      delay(delay) {
    const call_scope_t reported(runtime, this, "CThunderVolt", position, tinted, delay, startTime,
                                size);
    holder = std::make_unique<CBillboard>(
        runtime, record(position, 0.5f * size, kVoltHeight, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f), 5, 1.0);
    // The holder's life is 1 s from time 0, so starting at minus the delay makes the effect last
    // delay + 1 s. The bolts, ring and ball get the same offset to stay in step with it.
    holder->time = 0.0 - delay;
    const float top[3] = {position[0], position[1] + kVoltHeight, position[2]};
    for (tavrin::effect::CLightningVolt* const bolt :
         SpawnThunderStrike(runtime, top, position, 0.5f * size)) {
        bolt->time = 0.0 - delay;
        // Replaces the texture the bolts were built with; tinted bolts keep theirs.
        if (tinted == 0)
            LoadEffectTexture(runtime, bolt->texture, u"thunder_04");
    }
    if (CBillboard* const ring =
            SpawnBillboard(runtime, u"circle_11", position, static_cast<double>(0.7f), 6.5f * size,
                           tinted != 0 ? 0x806464C8u : 0x50C8C88Cu, 5))
        ring->time = 0.0 - delay;
    if (CThunderBall* const ball =
            SpawnThunderBall(runtime, position, tinted, 1.0, 4.0f * size, 0.7f * size))
        ball->time = 0.0 - delay;
    if (delay > 0.0) {
        // The glow starts at once, without the negative offset, and covers the wait plus the
        // strike's second. A delay of 2 gives a life of 3 and envelope marks of about 0.667 and
        // 0.833, which are the strike's moment and 0.5 s after it.
        const double life = delay + 1.0;
        CPrimitive* const glow = register_with(
            u"ball_02", new CPrimitive(runtime,
                                       record(position, 2.0f * size, 2.0f * size,
                                              tinted != 0 ? 0xFF6464C8u : 0xFFC86432u),
                                       5, 0, kUpAxis, life));
        if (glow != nullptr)
            set_envelope(glow->alpha_track, static_cast<float>(delay / life),
                         static_cast<float>((delay + 0.5) / life));
    }
    PlaySE(runtime, u"ef153", 100, delay);
    PlaySE(runtime, u"ef931", 100, delay);
}

CThunderVolt::~CThunderVolt() = default;

// Does the masked step itself because HolderDrivenUpdate would update the holder even while its
// time is negative.
bool CThunderVolt::Update(double dt) {
    if (holder == nullptr)
        return false;
    const double step = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    holder->time += step;
    // Still waiting: the effect reports that it lives, and the holder is not updated until its
    // time reaches 0.
    if (holder->time < 0.0)
        return true;
    return holder->Update(step);
}

void CThunderVolt::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder != nullptr && holder->time >= 0.0)
        rects.push_back(HolderRectTwiceWide(*holder));
}

}  // namespace efEffect

}  // namespace tavrin::effect
