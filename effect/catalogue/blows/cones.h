#pragma once

// The cones and tubes of the blows: procedural cylinders built from their
// record, textured, graded ring by ring and turned onto a direction.
// Inside the catalogue (effect/catalogue/...) only.

#include <array>
#include <cstdint>

#include "device/texture/d3d_texture.h"
#include "effect/runtime/effect_model.h"

namespace tavrin::effect {

class runtime_t;

namespace blows {

// The record {position, scale, angle, colour A = colour B = colour, uv}.
EffectModelParam cone_record(const float position[3], const std::array<float, 3>& scale,
                             float angle, std::uint32_t colour, const std::array<float, 4>& uv);

// A registered model of `record` in category 5 with a `segments` cylinder
// of the two radii and the texture of `key`; null (the model deleted) when
// the cylinder cannot be built.
CEffectModel* make_cone(runtime_t& runtime, const EffectModelParam& record, double lifetime,
                        std::uint32_t segments, float radius0, float radius1, const char16_t* key);

// The rings graded from `from` to `to` (red, green, blue, alpha in 0..1)
// along CurveLinear.
void grade_rings(CEffectModel& model, const std::array<float, 4>& from,
                 const std::array<float, 4>& to);

// The alpha bytes of colour A and colour B (the record's and the current).
void set_alphas(CEffectModel& model, std::uint32_t first, std::uint32_t last);

// The model's Y axis turned onto `direction` as passed. A zero or
// non-finite direction has no way to point: the model keeps its own axis.
void turn_onto(CEffectModel& model, const float direction[3]);

// Whether `direction` can give an axis: finite and not zero.
bool has_direction(const float direction[3]);

}  // namespace blows
}  // namespace tavrin::effect
