// The crush fields: rock-crushing pillars raised on a diamond of cells
// round a point, the largest at the centre.

#include <cstdint>
#include <cstdlib>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

namespace {

// One field's layout: the radius of its diamond, its grid step, the half
// width at the centre (less 0.5 per ring) and the divisor of the scale.
struct field_t {
    std::int32_t radius;
    float step;
    float centre;
    float divisor;
};

// Every cell (i, j) with |i| + |j| <= R, rows by j, then cells by i, with
// its ring e = |i| + |j|.
template <class Cell>
void each_cell(std::int32_t radius, Cell&& cell) {
    for (std::int32_t j = -radius; j <= radius; ++j) {
        for (std::int32_t i = -radius; i <= radius; ++i) {
            const std::int32_t e = std::abs(i) + std::abs(j);
            if (e <= radius)
                cell(i, j, e);
        }
    }
}

// Lays the field's crushes; `beforeCrush` runs for each cell before its
// crush is made, and with a delay each crush's time is set to -delay.
template <class Before>
void lay_field(runtime_t& runtime, const float position[3], float scale, const field_t& field,
               const double* delay, Before&& beforeCrush) {
    const float g = field.step;
    each_cell(field.radius, [&](std::int32_t i, std::int32_t j, std::int32_t e) {
        const float cell[3] = {position[0] + g * static_cast<float>(i), position[1] + 0.0f,
                               position[2] + g * static_cast<float>(j)};
        beforeCrush(cell, j);
        const float v = (field.centre - 0.5f * static_cast<float>(e)) * scale / field.divisor;
        efEffect::CCrush* const crush = SpawnCrushAt(runtime, cell, v);
        if (delay != nullptr)
            crush->time = -*delay;
    });
}

}  // namespace

efEffect::CCrush* SpawnCrushAt(runtime_t& runtime, const float position[3], float halfWidth) {
    const call_scope_t reported(runtime, "SpawnCrushAt", position, halfWidth);
    const float v = halfWidth;
    const float foot[3] = {position[0], position[1] - v, position[2]};
    const float size[3] = {2.0f * v, 4.0f * v, 2.0f * v};
    auto* const crush = new efEffect::CCrush(runtime, foot, size);
    LoadEffectMesh(runtime, crush->mesh, u"crush_break", u"crush_break");
    return crush;
}

void SpawnCrushCluster(runtime_t& runtime, const float position[3], float scale, double delay) {
    const call_scope_t reported(runtime, "SpawnCrushCluster", position, scale, delay);
    const field_t field{1, 0.5f * scale, 1.5f, 12.0f};
    lay_field(runtime, position, scale, field, &delay, [&](const float cell[3], std::int32_t j) {
        SpawnFlameColumn(runtime, cell, 1, 0.4f * scale, 0.8f * scale, 0, 0.3, -(0.02 * j + delay));
    });
}

void SpawnCrushField(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCrushField", position, scale);
    const field_t field{2, 0.5f * scale, 1.5f, 10.0f};
    lay_field(runtime, position, scale, field, nullptr, [](const float*, std::int32_t) {});
    for (const char16_t* key : {u"ef073", u"ef810", u"ef803", u"ef806"})
        PlaySE(runtime, key, 100, 0.0);
}

void SpawnCrushFieldLarge(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnCrushFieldLarge", position, scale);
    const field_t field{3, 5.0f * scale / 12.0f, 2.0f, 12.0f};
    lay_field(runtime, position, scale, field, nullptr, [](const float*, std::int32_t) {});
    for (const char16_t* key : {u"ef077", u"ef073", u"ef810", u"ef803", u"ef806"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
