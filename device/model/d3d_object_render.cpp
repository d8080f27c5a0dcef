// Drawing a model: every mesh container with its frame's transform,
// skinned first on this thread, one draw per subset.

#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/texture/d3d_texture.h"

namespace {

// Draws a model's frame tree on the application's device. Render waits for queued skinning, checks
// that there is a device and starts RenderFrame at the root, which walks the frames and, for each
// container with a mesh, sets the world matrix, skins it and draws its subsets. The first failing
// material, texture or draw call ends the walk and reaches the caller through the shared result,
// leaving the rest undrawn.
void LogRenderFailure(const char16_t* operation, HRESULT hr) {
    LogPrintfW(u"%s: %S", operation, GetHResultText(hr));
}

}  // namespace

void D3DObject::SetFrameTransform(D3DMesh* mesh, D3DFrame* frame) {
    D3DXMATRIX m;
    // A skinned mesh gets the identity, because its frame's matrix is not applied again at drawing
    // time. Other meshes are placed by the combined matrix of their frame.
    if (mesh->pSkinInfo)
        D3DXMatrixIdentity(&m);
    else
        m = frame->combined;
    if (!g_D3DApplication)
        return;
    if (g_D3DApplication->device)
        g_D3DApplication->device->SetTransform(D3DTS_WORLD, &m);
    g_D3DApplication->world = m;
}

void D3DObject::RenderFrame(D3DXFRAME* start, HRESULT* result) {
    // Read without a check, so the caller must have made sure that the application and its device
    // exist, as Render does.
    gfx::Device* device = g_D3DApplication->device;
    // The frame, its next sibling's subtree, then its first child's.
    std::vector<D3DXFRAME*> stack;
    if (start)
        stack.push_back(start);
    while (!stack.empty()) {
        auto* frame = static_cast<D3DFrame*>(stack.back());
        stack.pop_back();
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* mesh = static_cast<D3DMesh*>(c);
            if (!mesh->MeshData.pMesh)
                continue;
            SetFrameTransform(mesh, frame);
            D3D_SkinMeshNow(mesh);
            std::vector<std::uint32_t> subsets;
            // Skinned meshes take their subset numbers from the attribute table, which may have
            // gaps: with ids 0, 2 and 5 and three materials, 0 and 2 are drawn and 5 is skipped.
            if (mesh->pSkinInfo) {
                for (const D3DXATTRIBUTERANGE& r : mesh->attribute_table)
                    subsets.push_back(r.AttribId);
            } else {
                for (std::uint32_t i = 0; i < mesh->NumMaterials; ++i)
                    subsets.push_back(i);
            }
            for (std::uint32_t attribute : subsets) {
                // A subset without a material of its own is not drawn.
                if (attribute >= mesh->NumMaterials)
                    continue;
                HRESULT hr = device->SetMaterial(&mesh->pMaterials[attribute].MatD3D);
                if (FAILED(hr)) {
                    LogRenderFailure(u"D3DMesh::Draw", hr);
                    *result = hr;
                    return;
                }
                const D3DTexture* texture =
                    attribute < mesh->textures.size() ? mesh->textures[attribute] : nullptr;
                // Null is set on purpose when there is no texture, since the stage would otherwise
                // keep the one from the previous subset.
                hr = device->SetTexture(0, texture ? texture->texture : nullptr);
                if (FAILED(hr)) {
                    LogRenderFailure(u"D3D_SetTexture", hr);
                    *result = hr;
                    return;
                }
                hr = mesh->MeshData.pMesh->DrawSubset(attribute);
                if (FAILED(hr)) {
                    LogRenderFailure(u"D3DMesh::Draw", hr);
                    *result = hr;
                    return;
                }
            }
        }
        // The child is pushed before the sibling because the stack hands back the last one pushed
        // first.
        if (frame->pFrameFirstChild)
            stack.push_back(frame->pFrameFirstChild);
        if (frame->pFrameSibling)
            stack.push_back(frame->pFrameSibling);
    }
}

HRESULT D3DObject::Render() {
    // The flush returns after waiting for the workers to go idle, so queued jobs are done before
    // drawing starts.
    if (D3D_SkinJobsPending()) {
        D3D_FlushSkinJobs();
    } else {
        // Passing through the lock: a worker that is just finishing is done.
        CCriticalSectionScope pass(D3D_SkinningLock());
    }
    HRESULT result = D3D_OK;
    if (!g_D3DApplication || !g_D3DApplication->device)
        result = E_FAIL;
    else
        RenderFrame(root, &result);
    if (FAILED(result))
        LogRenderFailure(u"D3DObject::Render", result);
    return result;
}
