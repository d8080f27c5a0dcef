#pragma once

// The shared scaling and product matrices of node transforms: the shared
// identity of the 3D scene stands for "no change", so a product with it
// makes no new matrix.

#include <memory>

#include "base/math/d3dx_math.h"

namespace tavrin::Interface {

// The shared identity matrix (tavrin::graphic::identity_matrix) when both
// factors are exactly 1; otherwise a new scaling by (sx, sy, 1).
std::shared_ptr<const D3DXMATRIXA16> scale_matrix(float sx, float sy);

// a x b (a applied first): `a` itself when `b` is the shared identity, `b`
// when `a` is, otherwise a new matrix. Null stands for the identity too.
std::shared_ptr<const D3DXMATRIXA16> matrix_product(const std::shared_ptr<const D3DXMATRIXA16>& a,
                                                    const std::shared_ptr<const D3DXMATRIXA16>& b);

}  // namespace tavrin::Interface
