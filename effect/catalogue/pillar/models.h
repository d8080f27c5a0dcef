#pragma once

// The procedural cylinders of the strikes: their records, their colours'
// alpha bytes and their turn onto an axis. Inside effect/catalogue/pillar
// only.

#include <array>
#include <cstdint>

#include "device/texture/d3d_texture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace pillar {

// The record {position, scale, angle, colour A = colour B = colour, uv}.
EffectModelParam model_record(const float position[3], const std::array<float, 3>& scale,
                              float angle, std::uint32_t colour, const std::array<float, 4>& uv);

// A registered model of `record` in category 5 whose mesh is a cylinder of
// `segments` from the top radius to the bottom radius. `built` tells
// whether the cylinder could be made; the model is not textured.
CEffectModel* new_model(runtime_t& runtime, const EffectModelParam& record, double lifetime,
                        std::uint32_t segments, float top, float bottom, bool& built);

// The alpha bytes of the first and second colours (the record's and the
// current ones).
void set_alphas(CEffectModel& model, std::uint32_t first, std::uint32_t second);

// The model's Y axis turned onto `axis`.
void set_along(CEffectModel& model, const float axis[3]);

}  // namespace pillar
}  // namespace tavrin::effect
