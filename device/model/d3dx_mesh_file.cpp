// Loading a whole .x file as one mesh: every mesh of the frame tree placed
// by its frames' matrices, the materials of all meshes in one list.

#include <cstring>
#include <string>
#include <vector>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_frame.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/x_file.h"

namespace {

// Copies the terminator too, so "abc" takes 4 bytes. Null stays null, which keeps a missing name
// distinct from an empty one. The Destroy methods below free the copy with delete[].
char* CopyText(const char* text) {
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// Plain frames and containers holding what the merge needs.
class PlainAllocator : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        auto* f = new D3DXFRAME{};
        f->Name = CopyText(name);
        // Identity means a frame that never receives a matrix of its own leaves its meshes and
        // children in its parent's space.
        D3DXMatrixIdentity(&f->TransformationMatrix);
        *out = f;
        return D3D_OK;
    }

    // Shares the mesh by taking a reference but copies names and materials, so the container
    // outlives the loader's arguments. Effects, adjacency and skin info are ignored, because the
    // merge uses none of them.
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                std::uint32_t material_count, const std::uint32_t*, D3DXSkinInfo*,
                                D3DXMESHCONTAINER** out) override {
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = CopyText(name);
        c->MeshData = *mesh_data;
        if (c->MeshData.pMesh)
            c->MeshData.pMesh->AddRef();
        c->NumMaterials = material_count;
        // With no materials one blank record is still allocated, but NumMaterials stays 0, so the
        // loops over the array never reach it.
        c->pMaterials = new D3DXMATERIAL[material_count > 0 ? material_count : 1]{};
        for (std::uint32_t i = 0; i < material_count; ++i) {
            c->pMaterials[i].MatD3D = materials[i].MatD3D;
            c->pMaterials[i].pTextureFilename = CopyText(materials[i].pTextureFilename);
        }
        *out = c;
        return D3D_OK;
    }

    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        delete[] frame->Name;
        delete frame;
        return D3D_OK;
    }

    // Undoes CreateMeshContainer. The texture names must go before the array, since only its
    // records point to them.
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        if (c->MeshData.pMesh)
            c->MeshData.pMesh->Release();
        for (std::uint32_t i = 0; i < c->NumMaterials; ++i)
            delete[] c->pMaterials[i].pTextureFilename;
        delete[] c->pMaterials;
        delete[] c->Name;
        delete c;
        return D3D_OK;
    }
};

// The container is borrowed from the frame tree, so a Placed is usable only until D3DXFrameDestroy
// runs. The matrix is a copy.
struct Placed {
    const D3DXMESHCONTAINER* container;
    D3DXMATRIX matrix;  // the combined matrix of its frame
};

// The meshes in frame order (the frame, its children, its siblings).
void CollectMeshes(const D3DXFRAME* root, std::vector<Placed>* out) {
    // Each entry pairs a frame with the combined matrix of its parent, not its own. An explicit
    // stack keeps deep trees off the call stack.
    std::vector<std::pair<const D3DXFRAME*, D3DXMATRIX>> stack;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (root)
        stack.emplace_back(root, identity);
    while (!stack.empty()) {
        const auto [frame, parent] = stack.back();
        stack.pop_back();
        D3DXMATRIX combined;
        // Vectors are rows, so the frame's own matrix comes first and the parent's second. A child
        // moved by (1,0,0) under a parent scaling by 2 has its origin at (2,0,0).
        D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
        for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            // Containers without a mesh are dropped here, which is why UnionFvf and Merge use
            // pMesh without testing it.
            if (c->MeshData.pMesh)
                out->push_back({c, combined});
        }
        // The sibling goes on the stack before the child so that the child comes off first. It
        // gets parent rather than combined, because it stands beside this frame, not below it.
        if (frame->pFrameSibling)
            stack.emplace_back(frame->pFrameSibling, parent);
        if (frame->pFrameFirstChild)
            stack.emplace_back(frame->pFrameFirstChild, combined);
    }
}

// The materials as one buffer: the records, then their texture names, which
// the records point to.
HRESULT MakeMaterialBuffer(const std::vector<D3DXMATERIAL>& materials, D3DXBuffer** out) {
    std::size_t size = materials.size() * sizeof(D3DXMATERIAL);
    for (const D3DXMATERIAL& m : materials)
        size += m.pTextureFilename ? std::strlen(m.pTextureFilename) + 1 : 0;
    // Checked while the size is still a size_t, before the cast to 32 bits could cut it.
    if (size > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    HRESULT hr = D3DXBuffer::Create(static_cast<std::uint32_t>(size > 0 ? size : 1), out);
    if (FAILED(hr))
        return hr;
    auto* bytes = static_cast<std::uint8_t*>((*out)->GetBufferPointer());
    auto* records = reinterpret_cast<D3DXMATERIAL*>(bytes);
    // Names start right after the last record. Two materials, one of them with the texture
    // "a.bmp", need two records plus 6 bytes.
    char* names = reinterpret_cast<char*>(bytes + materials.size() * sizeof(D3DXMATERIAL));
    for (std::size_t i = 0; i < materials.size(); ++i) {
        records[i].MatD3D = materials[i].MatD3D;
        records[i].pTextureFilename = nullptr;
        if (const char* name = materials[i].pTextureFilename) {
            const std::size_t n = std::strlen(name) + 1;
            std::memcpy(names, name, n);
            // The pointer leads into the same buffer, so one Release frees records and names
            // together. Bytes copied elsewhere would still point back here.
            records[i].pTextureFilename = names;
            names += n;
        }
    }
    return D3D_OK;
}

// The vertex layout that holds what every mesh has.
std::uint32_t UnionFvf(const std::vector<Placed>& meshes) {
    std::uint32_t fvf = D3DFVF_XYZ;
    for (const Placed& p : meshes) {
        const std::uint32_t f = p.container->MeshData.pMesh->GetFVF();
        // One mesh with normals or colours is enough to give them to the whole result. Several
        // texture coordinate sets shrink to one: XYZ|NORMAL and XYZ|TEX2 together give
        // XYZ|NORMAL|TEX1.
        fvf |= f & (D3DFVF_NORMAL | D3DFVF_DIFFUSE);
        if ((f & D3DFVF_TEXCOUNT_MASK) != 0)
            fvf |= D3DFVF_TEX1;
    }
    return fvf;
}

// Converts each mesh to the common layout, then appends its vertices, indices and attributes with
// their numbers shifted by what came before. *out is written only on success.
HRESULT Merge(const std::vector<Placed>& meshes, std::uint32_t options, gfx::Device* device,
              D3DXMesh** out) {
    const std::uint32_t fvf = UnionFvf(meshes);
    std::uint64_t faces = 0;
    std::uint64_t vertices = 0;
    for (const Placed& p : meshes) {
        faces += p.container->MeshData.pMesh->GetNumFaces();
        vertices += p.container->MeshData.pMesh->GetNumVertices();
    }
    // The sums are 64-bit so they cannot wrap before this test. The limit also keeps three indices
    // per face within 32 bits.
    if (faces > 0x3FFFFFFF || vertices > 0x3FFFFFFF)
        return E_OUTOFMEMORY;
    // Above 65535 vertices 16-bit indices no longer suffice. Below that the caller's own choice
    // stands, so the index width is read back from options afterwards.
    if (vertices > 0xFFFF)
        options |= D3DXMESH_32BIT;
    D3DXMesh* merged = nullptr;
    HRESULT hr =
        D3DXMesh::CreateFVF(static_cast<std::uint32_t>(faces), static_cast<std::uint32_t>(vertices),
                            options, fvf, device, &merged);
    if (FAILED(hr))
        return hr;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    const std::uint32_t stride = merged->GetNumBytesPerVertex();
    void* to_vertices = nullptr;
    void* to_indices = nullptr;
    std::uint32_t* to_attributes = nullptr;
    merged->LockVertexBuffer(0, &to_vertices);
    merged->LockIndexBuffer(0, &to_indices);
    merged->LockAttributeBuffer(0, &to_attributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    // Running totals of the meshes already copied. After one with 100 vertices, 50 faces and 2
    // materials, index 7 becomes 107, face 3 becomes 53 and attribute 1 becomes 3.
    std::uint32_t vertex_base = 0;
    std::uint32_t face_base = 0;
    std::uint32_t material_base = 0;
    for (const Placed& p : meshes) {
        D3DXMesh* part = nullptr;
        // The clone has the merged mesh's layout, so vertices can be copied as one block, and it
        // has 32-bit indices whatever the source used, as the index loop below expects.
        hr = p.container->MeshData.pMesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, fvf,
                                                       device, &part);
        if (FAILED(hr))
            break;
        const std::uint32_t n = part->GetNumVertices();
        const std::uint32_t f = part->GetNumFaces();
        void* from = nullptr;
        part->LockVertexBuffer(D3DLOCK_READONLY, &from);
        auto* dst = static_cast<std::uint8_t*>(to_vertices) + std::size_t{vertex_base} * stride;
        std::memcpy(dst, from, std::size_t{n} * stride);
        part->UnlockVertexBuffer();
        for (std::uint32_t v = 0; v < n; ++v) {
            auto* at = dst + std::size_t{v} * stride;
            D3DXVECTOR3 position;
            std::memcpy(&position, at, sizeof position);
            // An FVF vertex starts with its position, so it is read at offset 0, and the normal
            // follows at byte 12.
            D3DXVec3TransformCoord(&position, &position, &p.matrix);
            std::memcpy(at, &position, sizeof position);
            if (fvf & D3DFVF_NORMAL) {
                D3DXVECTOR3 normal;
                std::memcpy(&normal, at + 12, sizeof normal);
                // Normals turn with the frame but ignore its translation. Normalising afterwards
                // takes the frame's scale out of their length.
                D3DXVec3TransformNormal(&normal, &normal, &p.matrix);
                D3DXVec3Normalize(&normal, &normal);
                std::memcpy(at + 12, &normal, sizeof normal);
            }
        }
        void* indices = nullptr;
        part->LockIndexBuffer(D3DLOCK_READONLY, &indices);
        for (std::size_t i = 0; i < std::size_t{f} * 3; ++i) {
            const std::uint32_t index = static_cast<const std::uint32_t*>(indices)[i] + vertex_base;
            const std::size_t at = std::size_t{face_base} * 3 + i;
            if (wide)
                static_cast<std::uint32_t*>(to_indices)[at] = index;
            else
                static_cast<std::uint16_t*>(to_indices)[at] = static_cast<std::uint16_t>(index);
        }
        part->UnlockIndexBuffer();
        std::uint32_t* attributes = nullptr;
        part->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
        for (std::uint32_t i = 0; i < f; ++i)
            to_attributes[face_base + i] = attributes[i] + material_base;
        part->UnlockAttributeBuffer();
        std::uint32_t ranges = 0;
        // The first call, with null, only asks for the number of ranges; the second fills the
        // array sized from it.
        part->GetAttributeTable(nullptr, &ranges);
        std::vector<D3DXATTRIBUTERANGE> own(ranges);
        part->GetAttributeTable(own.data(), &ranges);
        for (D3DXATTRIBUTERANGE r : own) {
            r.AttribId += material_base;
            r.FaceStart += face_base;
            // Only the starting points and the id shift. FaceCount and VertexCount are lengths and
            // stay as they are.
            r.VertexStart += vertex_base;
            table.push_back(r);
        }
        part->Release();
        vertex_base += n;
        face_base += f;
        // Must advance by the full material count, used or not, because the caller joins the
        // material lists in this same mesh order.
        material_base += p.container->NumMaterials;
    }
    // A failed clone leaves the loop by break, not return, so the buffers are unlocked on that
    // path too.
    merged->UnlockAttributeBuffer();
    merged->UnlockIndexBuffer();
    merged->UnlockVertexBuffer();
    if (SUCCEEDED(hr))
        hr = merged->SetAttributeTable(table.data(), static_cast<std::uint32_t>(table.size()));
    if (FAILED(hr)) {
        merged->Release();
        return hr;
    }
    *out = merged;
    return D3D_OK;
}

}  // namespace

// Loads the frame tree, flattens it, merges its meshes and destroys the tree. The mesh, materials
// and count outputs are cleared at the start and filled only when every step has succeeded; all
// outputs but mesh may be null.
HRESULT D3DXLoadMeshFromXInMemory(const void* data, std::uint32_t size, std::uint32_t options,
                                  gfx::Device* device, std::vector<std::uint32_t>* adjacency,
                                  D3DXBuffer** materials, std::uint32_t* material_count,
                                  D3DXMesh** mesh) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (materials)
        *materials = nullptr;
    if (material_count)
        *material_count = 0;
    PlainAllocator allocator;
    D3DXFRAME* root = nullptr;
    HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(data, size, options, device, &allocator,
                                                    nullptr, &root, nullptr);
    if (FAILED(hr))
        return hr;
    std::vector<Placed> meshes;
    CollectMeshes(root, &meshes);
    std::vector<D3DXMATERIAL> all;
    // These are shallow copies whose texture names still belong to the containers, so the material
    // buffer has to be made before the tree is destroyed.
    for (const Placed& p : meshes)
        all.insert(all.end(), p.container->pMaterials,
                   p.container->pMaterials + p.container->NumMaterials);
    D3DXMesh* merged = nullptr;
    D3DXBuffer* buffer = nullptr;
    // A file with no mesh fails here, and the steps below are then skipped because hr is already a
    // failure.
    hr = meshes.empty() ? D3DXFERR_NOTFOUND : Merge(meshes, options, device, &merged);
    if (SUCCEEDED(hr) && materials)
        hr = MakeMaterialBuffer(all, &buffer);
    if (SUCCEEDED(hr) && adjacency) {
        adjacency->resize(std::size_t{merged->GetNumFaces()} * 3);
        hr = merged->GenerateAdjacency(0.0f, adjacency->data());
    }
    // Runs on success and failure alike. The merged mesh and the buffer hold their own copies and
    // do not need the tree.
    D3DXFrameDestroy(root, &allocator);
    if (FAILED(hr)) {
        if (merged)
            merged->Release();
        if (buffer)
            buffer->Release();
        return hr;
    }
    *mesh = merged;
    if (materials)
        *materials = buffer;
    if (material_count)
        *material_count = static_cast<std::uint32_t>(all.size());
    return D3D_OK;
}
