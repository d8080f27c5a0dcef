// The model locater.

#include "puppet/common/locater.h"

#include <utility>

#include "device/model/d3d_object.h"
#include "device/texture/graphic_scene.h"
#include "platform/win32_types.h"

namespace tavrin::puppet {

model_locater_t::model_locater_t(std::weak_ptr<const void> owner, D3DXFRAME* frame)
    : owner_(std::move(owner)), frame_(frame) {}

// The owner is tested before the frame is touched, since the raw frame pointer may dangle once the
// owner is gone. The result points into the frame, not at a copy, so it must not be kept beyond
// the owner's life.
const D3DXMATRIX* model_locater_t::live_matrix() const {
    if (frame_ == nullptr || owner_.expired()) {
        return nullptr;
    }
    return &static_cast<const D3DFrame*>(frame_)->combined;
}

const D3DXMATRIX* model_locater_t::world_matrix() {
    if (const D3DXMATRIX* live = live_matrix()) {
        return live;
    }
    // The shared identity is never freed: its address stays valid.
    return graphic::identity_matrix().get();
}

const D3DXVECTOR3* model_locater_t::position() {
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    // Transforming the origin leaves the matrix's translation row: a combined matrix that moves by
    // (2, 3, 4) gives (2, 3, 4).
    D3DXVec3TransformCoord(&position_, &origin, world_matrix());
    return &position_;
}

const D3DXVECTOR3* model_locater_t::direction() {
    const D3DXVECTOR3 forward(0.0f, 0.0f, -1.0f);
    // A normal transform ignores translation but keeps scaling, and the result is not normalised:
    // a uniform scale of 2 without rotation gives (0, 0, -2).
    D3DXVec3TransformNormal(&direction_, &forward, world_matrix());
    return &direction_;
}

bool model_locater_t::decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation,
                                D3DXVECTOR3& translation) {
    const D3DXMATRIX* live = live_matrix();
    if (live != nullptr && SUCCEEDED(D3DXMatrixDecompose(&scale, &rotation, &translation, live))) {
        return true;
    }
    // All three outputs are rewritten, so values left by a failed decomposition do not reach the
    // caller.
    scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    translation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return false;
}

// Each of the three keeps its own result: a call leaves the others' alone.
const D3DXVECTOR3* model_locater_t::scale() {
    D3DXQUATERNION rotation;
    D3DXVECTOR3 translation;
    // Only the wanted part goes to the member; the other two land in locals and are dropped.
    decompose(scale_, rotation, translation);
    return &scale_;
}

const D3DXQUATERNION* model_locater_t::rotation() {
    D3DXVECTOR3 scale;
    D3DXVECTOR3 translation;
    decompose(scale, rotation_, translation);
    return &rotation_;
}

const D3DXVECTOR3* model_locater_t::translation() {
    D3DXVECTOR3 scale;
    D3DXQUATERNION rotation;
    decompose(scale, rotation, translation_);
    return &translation_;
}

std::unique_ptr<locater_t> model_locater_t::copy() {
    // The copy watches the same owner and frame but has its own result storage, so calls on one do
    // not overwrite the other's results.
    return std::make_unique<model_locater_t>(*this);
}

std::unique_ptr<model_locater_t> make_model_locater(const std::shared_ptr<const void>& owner,
                                                    D3DXFRAME* frame) {
    // An empty owner counts as expired from the start, so such a locater reports the identity
    // placement.
    return std::make_unique<model_locater_t>(std::weak_ptr<const void>(owner), frame);
}

}  // namespace tavrin::puppet
