/*
 * Prepares cylinder models for the blows in steps: a record is filled, a model is built from it,
 * and the finished model is then graded, faded or turned. The later steps take a reference, so the
 * result of make_cone must be tested for null first.
 */
#include "effect/catalogue/blows/cones.h"

#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect::blows {

EffectModelParam cone_record(const float position[3], const std::array<float, 3>& scale,
                             float angle, std::uint32_t colour, const std::array<float, 4>& uv) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i) {
        param.position[i] = position[i];
        param.scale[i] = scale[static_cast<std::size_t>(i)];
    }
    param.angle = angle;
    // Both colours start equal; set_alphas can later part their alphas.
    param.first_colour = colour;
    param.last_colour = colour;
    for (int i = 0; i < 4; ++i)
        param.uv[i] = uv[static_cast<std::size_t>(i)];
    return param;
}

CEffectModel* make_cone(runtime_t& runtime, const EffectModelParam& record, double lifetime,
                        std::uint32_t segments, float radius0, float radius1, const char16_t* key) {
    auto* const model = new CEffectModel(runtime, &record, lifetime, 5);
    // Tested before the texture is loaded, so a failed model is dropped without that work.
    if (!model->model.BuildCylinder(segments, radius0, radius1)) {
        delete model;
        return nullptr;
    }
    LoadEffectTexture(runtime, model->texture, key);
    return model;
}

void grade_rings(CEffectModel& model, const std::array<float, 4>& from,
                 const std::array<float, 4>& to) {
    model.model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
}

void set_alphas(CEffectModel& model, std::uint32_t first, std::uint32_t last) {
    // The record's colours and the current ones change together, keeping the two in step; red,
    // green and blue stay as they were.
    model.base.first_colour = spawn::with_alpha(model.base.first_colour, first);
    model.base.last_colour = spawn::with_alpha(model.base.last_colour, last);
    model.first_colour = spawn::with_alpha(model.first_colour, first);
    model.last_colour = spawn::with_alpha(model.last_colour, last);
}

bool has_direction(const float direction[3]) {
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // One NaN or infinite component rejects the whole direction, even after a non-zero one:
        // (1, 0, NaN) gives false, (0, 0, 2) gives true.
        if (!std::isfinite(direction[i]))
            return false;
        any = any || direction[i] != 0.0f;
    }
    return any;
}

void turn_onto(CEffectModel& model, const float direction[3]) {
    // Mended: a zero direction (an angle of 0 handed on as (angle, 0, 0))
    // turned the cone by an undefined axis; it stays upright.
    if (!has_direction(direction))
        return;
    for (int i = 0; i < 3; ++i)
        model.axis[i] = direction[i];
    // Set only along with a usable axis; the early return leaves both the axis and this flag
    // untouched.
    model.turn_to_axis = 1;
}

}  // namespace tavrin::effect::blows
