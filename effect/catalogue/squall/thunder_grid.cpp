// The thunder grid and its two strikes.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

namespace {

// The rings' alpha by half-size: fainter as the grid grows.
constexpr std::array<std::uint32_t, 7> kRingAlpha = {0, 180, 128, 96, 64, 48, 32};
// This is the last index of kRingAlpha. The clamp in SpawnThunderGrid relies on the two matching,
// so a longer table needs a larger value here.
constexpr std::int32_t kLargestHalfSize = 6;
constexpr float kBoltHeight = 40.0f;

// Bolts from 40 above the cell down to it, the first twice as wide.
void cell_bolts(runtime_t& rt, const float c[3], float top_y, float h, bool plain, bool diamond,
                double delay) {
    const float top[3] = {c[0], top_y, c[2]};
    // The middle point lies halfway between top and cell, so with the cell at height 0 it stands
    // at 20, straight above the cell.
    const float mid[3] = {(top[0] + c[0]) / 2.0f, (top[1] + c[1]) / 2.0f, (top[2] + c[2]) / 2.0f};
    const int count = diamond ? 3 : 2;
    for (int k = 0; k < count; ++k) {
        const float width = (k == 0 ? 0.8f : 0.4f) * h;
        auto* const bolt = new CLightningVolt(rt, top, mid, c, width, 0.0f, 0, 1.0);
        // A bolt that was not registered has no owner, so it is freed here before anything else
        // touches it. A registered bolt is left alone, because the registry deletes it.
        if ((bolt->flags & CEffect::kRegistered) == 0) {
            delete bolt;
            continue;
        }
        bolt->pointed_ends = 1;
        // A negative time makes the delay: the bolt begins once its time has climbed to 0.
        bolt->time = -delay;
        if (!plain)
            LoadEffectTexture(rt, bolt->texture, u"thunder_04");
    }
}

}  // namespace

// Walks the cells row by row and gives each one its bolts, then its ring, then perhaps a ball.
// Nothing is kept or returned, and a refused piece does not stop the rest of its cell.
void SpawnThunderGrid(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                      float size, bool plain, bool diamond, float ballFactor, float spacing,
                      bool centreOnly, double delay) {
    const call_scope_t reported(runtime, "SpawnThunderGrid", position, halfSize, size, plain,
                                diamond, ballFactor, spacing, centreOnly, delay);
    runtime_t& rt = runtime;
    const float* const p = position;
    // The clamp must come before n indexes kRingAlpha. With n = 0 the loops run from 1 to -1 and
    // make no pass, n = 1 gives the centre cell alone, and n = 3 runs from -2 to 2 for 25 cells.
    const std::int32_t n = std::clamp(halfSize, 0, kLargestHalfSize);
    const float h = size;
    const float o = spacing;
    // The alpha goes into the top byte above the RGB: n = 3 gives 96, or 0x60, so a plain ring is
    // 0x606464C8.
    const std::uint32_t ring =
        (kRingAlpha[static_cast<std::size_t>(n)] << 24) | (plain ? 0x6464C8u : 0xC86432u);
    for (std::int32_t k = -(n - 1); k <= n - 1; ++k) {
        for (std::int32_t m = -(n - 1); m <= n - 1; ++m) {
            // For n = 3 this keeps 13 of the 25 cells: (1, 1) sums to 2 and stays, (2, 1) sums to
            // 3 and goes.
            if (diamond && std::abs(k) + std::abs(m) > n - 1)
                continue;
            const float c[3] = {p[0] + o * static_cast<float>(m), p[1],
                                p[2] + o * static_cast<float>(k)};
            cell_bolts(rt, c, p[1] + kBoltHeight, h, plain, diamond, delay);
            if (CBillboard* const b =
                    SpawnBillboard(rt, u"circle_11", c, 0.7, 5.0f * h * h, ring, 5))
                b->time = -delay;
            const bool centre = k == 0 && m == 0;
            // This test stands after the bolts and the ring, so centreOnly takes away balls and
            // nothing else.
            if (centreOnly && !centre)
                continue;
            // The size grows with the square of h: a factor of 0.5 and h = 1.6 give 6.4, half the
            // ring's 12.8.
            if (CThunderBall* const ball =
                    SpawnThunderBall(rt, c, plain ? 1 : 0, 1.0, 5.0f * ballFactor * h * h, 0.7f))
                ball->time = -delay;
        }
    }
}

void SpawnThunderGridStrike(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                            float size, bool diamond) {
    const call_scope_t reported(runtime, "SpawnThunderGridStrike", position, halfSize, size,
                                diamond);
    SpawnThunderGrid(runtime, position, halfSize, size, true, diamond, 0.5f, 5.0f, false, 0.0);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
    PlaySE(runtime, u"ef930b", 95, 0.0);
}

void SpawnThunderGridStrikeLoud(runtime_t& runtime, const float position[3], std::int32_t halfSize,
                                float size, bool diamond) {
    const call_scope_t reported(runtime, "SpawnThunderGridStrikeLoud", position, halfSize, size,
                                diamond);
    // The arguments match those of SpawnThunderGridStrike, plain colouring included, so the two
    // strikes differ in their sounds alone.
    SpawnThunderGrid(runtime, position, halfSize, size, true, diamond, 0.5f, 5.0f, false, 0.0);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
    PlaySE(runtime, u"ef930", 100, 0.0);
    PlaySE(runtime, u"ef803", 100, 0.0);
}

}  // namespace tavrin::effect
