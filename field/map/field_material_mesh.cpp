// The vertex work of the field material preparation: the vertex layout a
// material needs, the saved colours of bump materials, the second texture
// coordinates and the steepest normal of a water subset.

#include <cstring>

#include "base/log.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/d3d_vertex_declaration.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/model_instance.h"
#include "field/map/field_material_local.h"
#include "field/map/material_extend.h"

namespace tavrin::field {

namespace {

// Stream and offset are both 0: callers name only type, usage and index, and leave the element's
// place in the vertex to D3D_AddVertexElement.
constexpr D3DVERTEXELEMENT9 Element(std::uint8_t type, std::uint8_t usage, std::uint8_t index) {
    return {0, 0, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

// Every vertex's colour white.
void PaintWhite(D3DXMesh* mesh) {
    // A negative offset means the layout has no colour. It is tested before the lock, so that
    // early return owes no unlock.
    const int offset = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
    void* vertices = nullptr;
    if (offset < 0 || FAILED(mesh->LockVertexBuffer(0, &vertices)))
        return;
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    const D3DCOLOR white = 0xFFFFFFFFu;
    // The byte position is vertex times stride plus offset: with stride 36 and offset 24, vertex
    // 2's colour starts at byte 96. The copy by memcpy asks for no alignment of the vertex data.
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        std::memcpy(static_cast<std::uint8_t*>(vertices) + std::size_t{v} * stride + offset, &white,
                    sizeof white);
    mesh->UnlockVertexBuffer();
}

// The grown mesh in place of the container's: a skinned container takes it
// as its source, tells its skin information the layout and remakes its
// drawn mesh from it. False (nothing changed) when that fails.
bool ReplaceMesh(D3DMesh& mesh, D3DXMesh* grown, const D3DVERTEXELEMENT9* declaration,
                 gfx::Device* device) {
    // A container without a source mesh draws the grown mesh itself. It takes over the caller's
    // reference, so after true the caller must not release `grown`.
    if (!mesh.source_mesh) {
        mesh.MeshData.pMesh->Release();
        mesh.MeshData.pMesh = grown;
        return true;
    }
    // The steps that can fail come before the first release, and the clone still reads its options
    // from the old drawn mesh. Moving a release up would leave the container with a dead pointer
    // on failure.
    D3DXMesh* output = nullptr;
    if (!mesh.pSkinInfo || FAILED(mesh.pSkinInfo->SetDeclaration(declaration)) ||
        FAILED(grown->CloneMesh(mesh.MeshData.pMesh->GetOptions(), declaration, device, &output)))
        return false;
    mesh.source_mesh->Release();
    mesh.source_mesh = grown;
    mesh.MeshData.pMesh->Release();
    mesh.MeshData.pMesh = output;
    return true;
}

// The meshes whose vertices a material changes: the source of a skinned
// container and its drawn mesh, or the drawn mesh alone.
std::vector<D3DXMesh*> VertexMeshes(D3DMesh& mesh) {
    // The pointers are borrowed from the container without added references, so the list must not
    // outlive a ReplaceMesh.
    std::vector<D3DXMesh*> meshes;
    if (mesh.source_mesh)
        meshes.push_back(mesh.source_mesh);
    if (mesh.MeshData.pMesh)
        meshes.push_back(mesh.MeshData.pMesh);
    return meshes;
}

}  // namespace

void GrowVertexLayout(D3DMesh& mesh, std::uint32_t flags, bool shaders) {
    // For a skinned container the source mesh is the one to grow, because ReplaceMesh makes the
    // drawn mesh from it.
    D3DXMesh* target = mesh.source_mesh ? mesh.source_mesh : mesh.MeshData.pMesh;
    if (!target)
        return;
    // Queued skin jobs are flushed before the meshes are cloned here and released in ReplaceMesh.
    if (mesh.source_mesh && D3D_SkinJobsPending())
        D3D_FlushSkinJobs();
    // Both answers must come from the old layout: once cloned, the mesh has the elements either
    // way, and new, unfilled data could not be told from the model's own.
    const bool had_color = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_COLOR, 0) >= 0;
    const bool had_normal = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_NORMAL, 0) >= 0;
    const bool normal_map = shaders && (flags & MATERIAL_NORMAL_MAP);
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    target->GetDeclaration(declaration);
    gfx::Device* device = nullptr;
    // GetDevice hands out a reference, so each way out below this point releases the device.
    if (FAILED(target->GetDevice(&device)))
        return;
    D3DXMesh* grown = nullptr;
    HRESULT hr = S_OK;
    // A vertex format of 0 means the layout cannot be written as a format code, so such a mesh is
    // grown by declaration even without shaders. It then gets no normal or tangent elements, since
    // `normal_map` needs `shaders`.
    if (shaders || target->GetFVF() == 0) {
        const std::uint32_t before = D3DXGetDeclLength(declaration);
        D3D_AddVertexElement(declaration, Element(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0));
        if (flags & MATERIAL_MULTI)
            D3D_AddVertexElement(declaration,
                                 Element(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1));
        if (normal_map) {
            D3D_AddVertexElement(declaration, Element(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0));
            D3D_AddVertexElement(declaration, Element(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0));
            D3D_AddVertexElement(declaration,
                                 Element(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0));
        }
        // An unchanged length means the layout already had what the flags need, so the costly
        // clone is skipped.
        if (D3DXGetDeclLength(declaration) == before) {
            device->Release();
            return;
        }
        hr = target->CloneMesh(target->GetOptions(), declaration, device, &grown);
    } else {
        // The vertex format's bit 0x100 (one texture coordinate set) is what
        // the second layer asks for here; a mesh with texture coordinates
        // has it already.
        const std::uint32_t fvf =
            target->GetFVF() | D3DFVF_DIFFUSE | ((flags & MATERIAL_MULTI) ? D3DFVF_TEX1 : 0);
        // For example 0x112 (position, normal, one texture set) becomes 0x152 with the diffuse bit
        // 0x40, and the mesh is cloned; 0x152 itself stays as it is.
        if (fvf == target->GetFVF()) {
            device->Release();
            return;
        }
        hr = target->CloneMeshFVF(target->GetOptions(), fvf, device, &grown);
        // `declaration` still holds the old layout here; ReplaceMesh passes it to the skin
        // information and the drawn mesh, so it is read back from the clone.
        if (SUCCEEDED(hr))
            grown->GetDeclaration(declaration);
    }
    if (FAILED(hr)) {
        device->Release();
        return;
    }
    // Normals come before the tangent frame, and only a mesh that had none gets computed ones, so
    // the model's own normals survive. A failure is logged and the growth goes on.
    if (normal_map) {
        if (!had_normal && FAILED(D3DXComputeNormals(grown, nullptr)))
            LogPrintf("D3DXComputeNormals: error.");
        RebuildMeshTangentFrame(grown);
    }
    if (!had_color)
        PaintWhite(grown);
    // On success the container owns `grown`; on failure the reference is still held here and must
    // be dropped.
    if (!ReplaceMesh(mesh, grown, declaration, device))
        grown->Release();
    device->Release();
}

// SetupFieldMaterial calls this after GrowVertexLayout, so that a colour added there is saved too.
// On an early return `colors` is left untouched.
void SaveVertexColors(D3DMesh& mesh, std::vector<D3DCOLOR>& colors) {
    D3DXMesh* source = mesh.source_mesh ? mesh.source_mesh : mesh.MeshData.pMesh;
    const int offset = D3D_GetVertexElementOffset(source, D3DDECLUSAGE_COLOR, 0);
    void* vertices = nullptr;
    if (offset < 0 || FAILED(source->LockVertexBuffer(D3DLOCK_READONLY, &vertices)))
        return;
    const std::uint32_t stride = source->GetNumBytesPerVertex();
    // The whole mesh is saved, not just one subset, so an entry's index is its vertex number.
    colors.resize(source->GetNumVertices());
    for (std::uint32_t v = 0; v < source->GetNumVertices(); ++v)
        std::memcpy(&colors[v],
                    static_cast<const std::uint8_t*>(vertices) + std::size_t{v} * stride + offset,
                    sizeof(D3DCOLOR));
    source->UnlockVertexBuffer();
}

// The result is computed from set 0, which stays unchanged, so a repeated index or a second call
// does not scale twice. With scale (4, 2), set 0 at (0.5, 0.25) gives set 1 at (2, 0.5). A skinned
// container has both its meshes written, which keeps them in step.
void ScaleSecondTexcoords(D3DMesh& mesh, const D3DSubsetRecord& record, const float scale[2]) {
    for (D3DXMesh* target : VertexMeshes(mesh)) {
        const D3DVERTEXELEMENT9* first =
            FindDeclElement(target->Declaration(), D3DDECLUSAGE_TEXCOORD, 0);
        const D3DVERTEXELEMENT9* second =
            FindDeclElement(target->Declaration(), D3DDECLUSAGE_TEXCOORD, 1);
        void* vertices = nullptr;
        if (!first || !second || FAILED(target->LockVertexBuffer(0, &vertices)))
            continue;
        const std::uint32_t stride = target->GetNumBytesPerVertex();
        for (const std::uint32_t v : record.indices) {
            if (v >= target->GetNumVertices())
                continue;
            std::uint8_t* at = static_cast<std::uint8_t*>(vertices) + std::size_t{v} * stride;
            float uv[4];
            ReadElementFloats(at + first->Offset, first->Type, uv);
            float scaled[4];
            // The old value is read first so that components beyond u and v, in a wider element
            // type, are written back as they were.
            ReadElementFloats(at + second->Offset, second->Type, scaled);
            scaled[0] = uv[0] * scale[0];
            scaled[1] = uv[1] * scale[1];
            WriteElementFloats(at + second->Offset, second->Type, scaled);
        }
        target->UnlockVertexBuffer();
    }
}

// `normal` is a running maximum carried from one water subset to the next through the load. It
// starts at zero there, so normals that are level or point down are passed over. On a tie the
// earlier one stays: y values 0.6, 0.9, 0.9 keep the second vertex's normal.
void SteepestNormal(D3DMesh& mesh, const D3DSubsetRecord& record, D3DXVECTOR3& normal) {
    D3DXMesh* drawn = mesh.MeshData.pMesh;
    const D3DVERTEXELEMENT9* element =
        drawn ? FindDeclElement(drawn->Declaration(), D3DDECLUSAGE_NORMAL, 0) : nullptr;
    void* vertices = nullptr;
    if (!element || FAILED(drawn->LockVertexBuffer(D3DLOCK_READONLY, &vertices)))
        return;
    const std::uint32_t stride = drawn->GetNumBytesPerVertex();
    for (const std::uint32_t v : record.indices) {
        if (v >= drawn->GetNumVertices())
            continue;
        float n[4];
        ReadElementFloats(
            static_cast<const std::uint8_t*>(vertices) + std::size_t{v} * stride + element->Offset,
            element->Type, n);
        if (n[1] > normal.y)
            normal = D3DXVECTOR3(n[0], n[1], n[2]);
    }
    drawn->UnlockVertexBuffer();
}

}  // namespace tavrin::field
