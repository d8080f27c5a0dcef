/*
 * Deforms a mesh container's vertices on the CPU. D3D_SkinMesh checks sizes, fills the caller's
 * scratch array with one matrix per bone, then runs the skin information between two locked vertex
 * buffers. D3D_SkinMeshNow drains queued jobs first and lends it a shared scratch array under a
 * lock.
 */
#include "device/model/d3d_skinning.h"

#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/d3dx_skin_info.h"

namespace {

CCriticalSection& ImmediateLock() {
    static CCriticalSection lock("immediate-skinning lock");
    return lock;
}

}  // namespace

HRESULT D3D_SkinMesh(D3DMesh* mesh, std::vector<D3DXMATRIX>& scratch) {
    if (!mesh || !mesh->pSkinInfo || !mesh->source_mesh || !mesh->MeshData.pMesh)
        return D3DERR_INVALIDCALL;
    D3DXSkinInfo* skin = mesh->pSkinInfo;
    D3DXMesh* source = mesh->source_mesh;
    D3DXMesh* output = mesh->MeshData.pMesh;
    const std::uint32_t bones = skin->GetNumBones();
    const std::uint32_t stride = skin->GetNumBytesPerVertex();
    // Counts and strides are checked up front because the update works on raw vertex pointers that
    // carry no size.
    if (mesh->bone_matrices.size() < bones || source->GetNumVertices() < skin->GetNumVertices() ||
        output->GetNumVertices() < skin->GetNumVertices() ||
        source->GetNumBytesPerVertex() != stride || output->GetNumBytesPerVertex() != stride)
        return D3DERR_INVALIDCALL;
    if (scratch.size() < bones)
        scratch.resize(std::size_t{bones} + 64);
    for (std::uint32_t i = 0; i < bones; ++i) {
        const D3DXMATRIX* bone = mesh->bone_matrices[i];
        if (!bone)
            return D3DERR_INVALIDCALL;
        D3DXMatrixMultiply(&scratch[i], skin->GetBoneOffsetMatrix(i), bone);
    }
    void* from = nullptr;
    void* to = nullptr;
    HRESULT hr = source->LockVertexBuffer(D3DLOCK_READONLY, &from);
    if (FAILED(hr))
        return hr;
    // The shift turns the mesh option 0x80 into the lock flag 0x2000 (discard); without the option
    // the flags are 0.
    hr = output->LockVertexBuffer((output->GetOptions() & D3DXMESH_VB_DYNAMIC) << 6, &to);
    if (SUCCEEDED(hr)) {
        hr = skin->UpdateSkinnedMesh(scratch.data(), nullptr, from, to);
        output->UnlockVertexBuffer();
    }
    source->UnlockVertexBuffer();
    return hr;
}

HRESULT D3D_SkinMeshNow(D3DMesh* mesh) {
    if (D3D_SkinJobsPending())
        D3D_FlushSkinJobs();
    if (!mesh || !mesh->pSkinInfo)
        return 0;
    CCriticalSectionScope lock(ImmediateLock());
    // Shared by every call, so it is used only under the lock; it keeps its size between calls.
    static std::vector<D3DXMATRIX> scratch;
    return D3D_SkinMesh(mesh, scratch);
}
