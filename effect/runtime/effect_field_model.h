#pragma once

// A whole field model that a large effect shows, whose transparency can be
// faded as a whole or as a gradient along one axis of its bounding box.
//
//   EffectFieldModel ruin(runtime);
//   ruin.Load(u"ruin01", 28, false);
//   ruin.SetAlphaGradient(0.0f, 1.0f);   // transparent at the bottom
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/curves.h"

class CModel;

namespace tavrin::effect {

class runtime_t;

class EffectFieldModel {
public:
    // `runtime` (its file kinds) must outlive the holder.
    explicit EffectFieldModel(runtime_t& runtime) : runtime_(&runtime) {}
    // Drops the model (one reference less).
    ~EffectFieldModel();
    EffectFieldModel(const EffectFieldModel&) = delete;
    EffectFieldModel& operator=(const EffectFieldModel&) = delete;

    // The path of `kind` for `name`; drops the model held; loads the new
    // one (sharing a loaded one of the same file unless `unshared`) with the
    // mesh flags 0x110 and measures the box over every mesh of its frames.
    // Whether a model is held.
    bool Load(const char16_t* name, std::int32_t kind, bool unshared);
    // One alpha for the whole model, when it is not the one set.
    void SetAlpha(float level);
    // A gradient along y from `from` at the bottom to `to` at the top
    // (CurveLinear), when the pair differs from the one set.
    void SetAlphaGradient(float from, float to);

    std::int32_t axis = 1;  // 0 x, 1 y, 2 z
    CModel* model = nullptr;
    float box_min[3] = {0.0f, 0.0f, 0.0f};
    float box_max[3] = {0.0f, 0.0f, 0.0f};
    float alpha_from = 1.0f;
    float alpha_to = 1.0f;
    curve_t curve;  // none: one alpha for the whole model

private:
    // Writes the alpha into every mesh of the model.
    void apply();
    void drop();

    runtime_t* runtime_;
};

// Rebuilds the tangent frame of every mesh of the model that carries a
// normal, a tangent and a binormal (RebuildMeshTangentFrame, the field
// materials' step); other meshes and a null model are left alone.
void RebuildModelTangents(CModel* model);

// D3DObject::SetAnimation (animation, blend) of the model's object; nothing
// without a model or object.
void SetEffectModelAnimation(CModel* model, float blend, std::int32_t animation);

// The names large effects call the holder by.
bool LoadEffectFieldMap(EffectFieldModel& holder, const char16_t* name, std::int32_t kind,
                        bool unshared);
void SetEffectFieldMapAlpha(EffectFieldModel& holder, float level);
// (top, bottom) as SetAlphaGradient's (to, from).
void SetEffectFieldMapAlphaGradient(EffectFieldModel& holder, float top, float bottom);

}  // namespace tavrin::effect
