#pragma once

// A character shown as an animated .x model of its own field map: placed
// from the object's transform about its pivot, made transparent by the
// object's alpha alone, switching animations with a short cross-fade.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "base/ref.h"
#include "core/field_port.h"
#include "effect/morvel/morvel_object.h"

class CModel;
class D3DObject;

namespace tavrin::morvel {

// Whether a loaded model's object has named animations.
bool HasAnimations(const D3DObject* object);

// The mesh transparency level of an alpha 0..1: alpha x 255, clamped to
// 0..255.
std::int32_t TransparencyLevel(float alpha);

class CModelObj : public CObject {
public:
    // The cross-fade of an animation switch, seconds.
    static constexpr double kTransition = 0.2;
    // The object's animation control bit of a run played once.
    static constexpr std::uint32_t kPlayOnce = 1u << 28;

    explicit CModelObj(world_t& world);

    void Unload() override;
    // Loads the mesh `name` (relative names through the mesh kind) as an
    // animated model with textures reduced by "FieldReduce"; the model is
    // advanced by this object, not by the field's frame step.
    bool Load(const char16_t* name) override;
    void SetAnimation(const char* name, bool loop, double start) override;
    // The period of the named (or the current) animation.
    double GetAnimationLength(const char* name) override;
    bool HasAnimation(const char* name) override;
    void Update(double dt) override;

    CModel* model() const { return model_.get(); }
    const std::string& current_name() const { return current_; }

private:
    Ref<::CFieldMap> map_;
    Ref<CModel> model_;
    std::string current_;
    std::string requested_;
};

}  // namespace tavrin::morvel
