#pragma once

// Test seams of the skinning workers: the function a worker runs for each
// job, and the core count the pool is sized from.

#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

class D3DMesh;

namespace skinning_testing {

using SkinFunction = HRESULT (*)(D3DMesh* mesh, std::vector<D3DXMATRIX>& scratch);

// Replaces D3D_SkinMesh as the workers' job (null restores it).
void SetWorkerSkinFunction(SkinFunction function);
// Replaces the physical-core count of the system information record when
// the next pool is made (0 restores it).
void SetPhysicalCores(std::uint32_t cores);

}  // namespace skinning_testing
