#pragma once

// Locaters: the world position and orientation of a named point of a puppet
// (a model frame), for attachments, smoke, shadows and trails. A locater
// may outlive what it points into: once its owner is gone it reports the
// identity placement.
//
// The results are pointers into the locater's own storage, overwritten by
// the next call of the same operation.

#include <memory>

#include "base/math/d3dx_math.h"

struct D3DXFRAME;

namespace tavrin::puppet {

class locater_t {
public:
    virtual ~locater_t() = default;

    // The point's world matrix.
    virtual const D3DXMATRIX* world_matrix() = 0;
    // (0, 0, 0) transformed as a coordinate.
    virtual const D3DXVECTOR3* position() = 0;
    // (0, 0, -1) transformed as a normal: the point's forward axis.
    virtual const D3DXVECTOR3* direction() = 0;
    virtual const D3DXVECTOR3* scale() = 0;
    virtual const D3DXQUATERNION* rotation() = 0;
    virtual const D3DXVECTOR3* translation() = 0;
    // Writes scale, rotation and translation; true on success.
    virtual bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation,
                           D3DXVECTOR3& translation) = 0;
    // An equal locater with the same owner.
    virtual std::unique_ptr<locater_t> copy() = 0;

protected:
    locater_t() = default;
    locater_t(const locater_t&) = default;
    locater_t& operator=(const locater_t&) = default;
};

// The locater of a model frame, live while its owner lives: the frame's
// combined matrix; the shared identity matrix once the owner is gone. The
// decomposition of a dead owner's frame, or one that fails, is scale
// (1, 1, 1), rotation (0, 0, 0, 1), translation (0, 0, 0).
class model_locater_t final : public locater_t {
public:
    model_locater_t(std::weak_ptr<const void> owner, D3DXFRAME* frame);

    const D3DXMATRIX* world_matrix() override;
    const D3DXVECTOR3* position() override;
    const D3DXVECTOR3* direction() override;
    const D3DXVECTOR3* scale() override;
    const D3DXQUATERNION* rotation() override;
    const D3DXVECTOR3* translation() override;
    bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) override;
    std::unique_ptr<locater_t> copy() override;

private:
    // The frame's combined matrix while the owner lives, else null.
    const D3DXMATRIX* live_matrix() const;

    std::weak_ptr<const void> owner_;
    D3DXFRAME* frame_;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 translation_{0.0f, 0.0f, 0.0f};
};

// A model locater of `frame` (a frame of a model's hierarchy) that holds
// `owner` weakly.
std::unique_ptr<model_locater_t> make_model_locater(const std::shared_ptr<const void>& owner,
                                                    D3DXFRAME* frame);

}  // namespace tavrin::puppet
