/*
 * Builds scaling and product matrices for node transforms, and hands back an existing pointer
 * wherever a factor changes nothing.
 */
#include "battle/presentation/interface/camera/node_matrices.h"

#include "device/texture/graphic_scene.h"

namespace tavrin::Interface {

std::shared_ptr<const D3DXMATRIXA16> scale_matrix(float sx, float sy) {
    if (sx == 1.0f && sy == 1.0f)
        return tavrin::graphic::identity_matrix();
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixScaling(m.get(), sx, sy, 1.0f);
    return m;
}

std::shared_ptr<const D3DXMATRIXA16> matrix_product(const std::shared_ptr<const D3DXMATRIXA16>& a,
                                                    const std::shared_ptr<const D3DXMATRIXA16>& b) {
    const std::shared_ptr<const D3DXMATRIXA16> identity = tavrin::graphic::identity_matrix();
    // The tests compare pointers, not elements: a separate matrix that merely holds identity
    // values is still multiplied. Two nulls give the shared identity.
    if (!b || b == identity)
        return a ? a : identity;
    if (!a || a == identity)
        return b;
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixMultiply(m.get(), a.get(), b.get());
    return m;
}

}  // namespace tavrin::Interface
