// Model characters.

#include "effect/morvel/morvel_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_animation.h"
#include "device/model/model_instance.h"
#include "effect/morvel/morvel_world.h"

namespace tavrin::morvel {

namespace {

// The per-subset render callback of a model object: every subset is left
// to the default drawing.
bool DrawNothingMore(const ModelRenderRecord&) {
    return false;
}

}  // namespace

bool HasAnimations(const D3DObject* object) {
    return object && object->controller && object->controller->GetNumAnimationSets() > 0;
}

std::int32_t TransparencyLevel(float alpha) {
    // The saturating conversion comes before the clamp, so a very large alpha ends at 255 rather
    // than overflowing the integer. The fraction is dropped: 0.5 gives 127.5 and so 127.
    return std::clamp(SaturatingTruncate(alpha * 255.0f), 0, 255);
}

CModelObj::CModelObj(world_t& world) : CObject(world, "morvel::CModelObj") {}

void CModelObj::Unload() {
    model_.reset();
    map_.reset();
}

bool CModelObj::Load(const char16_t* name) {
    CObject::Load(name);
    // The old model and map go before anything new is loaded, so a load that fails leaves the
    // object empty instead of showing its former model.
    Unload();
    Ref<::CFieldMap> map = world().field.make_map();
    if (!map)
        return false;
    Ref<CModel> model;
    {
        // The reduction is in force only inside this block, so it covers the model's load and
        // nothing after it.
        const reduction_scope_t reduction(world(), world().field_reduce);
        const std::u16string path = ResolveFile(world(), kMeshFileKind, name);
        model = world().field.load_model(*map, path.c_str(), true, kManagedMeshFlags);
    }
    if (!model)
        return false;
    model->flags &= static_cast<std::uint8_t>(~CModel::kAnimated);
    // The members are set only once both the map and the model exist; an early return above drops
    // the local references instead.
    map_ = std::move(map);
    model_ = std::move(model);
    return true;
}

void CModelObj::SetAnimation(const char* name, bool loop, double start) {
    // A null name becomes the empty request, which Update ignores, so the running animation
    // carries on.
    requested_ = name ? name : "";
    if (model_ && model_->object) {
        if (loop)
            model_->object->flags &= ~kPlayOnce;
        else
            model_->object->flags |= kPlayOnce;
    }
    // The start time travels as a negative step. On a switch Update renders its absolute value, so
    // a start of 1.5 moves the new animation on by 1.5, while the closing step is held at 0. When
    // the name is already current there is no switch and the start has no effect.
    Update(-start);
}

double CModelObj::GetAnimationLength(const char* name) {
    if (!model_ || !model_->object)
        return 0.0;
    D3DObject& object = *model_->object;
    return object.GetAnimationPeriod(name ? object.FindAnimation(name) : -1);
}

bool CModelObj::HasAnimation(const char* name) {
    return model_ && model_->object && name && model_->object->FindAnimation(name) >= 0;
}

void CModelObj::Update(double dt) {
    CObject::Update(dt);
    if ((flags & kEnabled) == 0 || !model_)
        return;
    CModel& model = *model_;
    D3DObject* const object = model.object;
    ModelRenderContext* const context = map_ ? map_->render_context() : nullptr;

    // 1. A new animation.
    if (HasAnimations(object) && !requested_.empty() && requested_ != current_) {
        object->SetAnimation(object->FindAnimation(requested_.c_str()), kTransition);
        if (std::fabs(dt) > 0.0)
            model.Render(std::fabs(dt), context);
        // Recorded even when the lookup found nothing, so the same request is not tried again on
        // each update.
        current_ = requested_;
    }
    model.render_callback = &DrawNothingMore;
    model.render_user = this;

    // 2. The world matrix: scaled, turned (yaw + pi, pitch, roll) about the
    // pivot and moved.
    const float b = property.base_scale;
    const D3DXVECTOR3 scaling(scale[0] * b, scale[1] * b, scale[2] * b);
    const D3DXVECTOR3 centre(pivot[0], pivot[1], pivot[2]);
    const D3DXVECTOR3 translation(position[0] + offset[0], position[1] + offset[1] + property.lift,
                                  position[2] + offset[2]);
    D3DXQUATERNION turn;
    // The call takes yaw, pitch, roll while `rotation` holds pitch, yaw, roll, hence the index
    // order 1, 0, 2.
    D3DXQuaternionRotationYawPitchRoll(&turn, rotation[1] + std::numbers::pi_v<float>, rotation[0],
                                       rotation[2]);
    D3DXMATRIX world_matrix;
    // With no scaling centre or scaling rotation, the scale acts first, about the model's origin
    // and along its axes. The pivot is therefore measured in scaled units: doubling the scale does
    // not move it.
    D3DXMatrixTransformation(&world_matrix, nullptr, nullptr, &scaling, &centre, &turn,
                             &translation);
    model.SetMatrix(&world_matrix);

    // 3. Transparency from the alpha alone, then the step.
    if (object && object->root) {
        std::int32_t level = TransparencyLevel(color[3]);
        D3DObject::VisitMeshContainers(object->root, &D3DMesh::SetAlphaVisitor, &level);
    }
    // A negative step, as SetAnimation passes, becomes 0 here, so the model is still rendered but
    // never run backwards.
    model.Render(std::max(dt, 0.0), context);
}

}  // namespace tavrin::morvel
