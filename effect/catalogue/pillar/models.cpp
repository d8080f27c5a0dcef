/*
 * Makes the cylinder models for the pillar effects: a record filled by model_record goes into
 * new_model, which creates the model and builds its mesh, and the two setters then adjust the
 * finished model.
 */
#include "effect/catalogue/pillar/models.h"

#include "effect/catalogue/shared/spawn_common.h"

namespace tavrin::effect::pillar {

EffectModelParam model_record(const float position[3], const std::array<float, 3>& scale,
                              float angle, std::uint32_t colour, const std::array<float, 4>& uv) {
    EffectModelParam param;
    for (std::size_t i = 0; i < 3; ++i) {
        param.position[i] = position[i];
        param.scale[i] = scale[i];
    }
    param.angle = angle;
    param.first_colour = colour;
    param.last_colour = colour;
    for (std::size_t i = 0; i < 4; ++i)
        param.uv[i] = uv[i];
    return param;
}

// A failed build still returns the model, with built false, so callers must test built before
// dressing it.
CEffectModel* new_model(runtime_t& runtime, const EffectModelParam& record, double lifetime,
                        std::uint32_t segments, float top, float bottom, bool& built) {
    auto* const model = new CEffectModel(runtime, &record, lifetime, 5);
    built = model->model.BuildCylinder(segments, top, bottom);
    return model;
}

// Base and current colours change together; altering one pair alone would leave them with
// different alphas.
void set_alphas(CEffectModel& model, std::uint32_t first, std::uint32_t second) {
    model.base.first_colour = spawn::with_alpha(model.base.first_colour, first);
    model.base.last_colour = spawn::with_alpha(model.base.last_colour, second);
    model.first_colour = spawn::with_alpha(model.first_colour, first);
    model.last_colour = spawn::with_alpha(model.last_colour, second);
}

// The axis is copied as given, without normalising.
void set_along(CEffectModel& model, const float axis[3]) {
    for (int i = 0; i < 3; ++i)
        model.axis[i] = axis[i];
    model.turn_to_axis = 1;
}

}  // namespace tavrin::effect::pillar
