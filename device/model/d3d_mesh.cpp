/*
 * Builds, copies, fades and tears down the mesh containers of models, and chooses between vertex
 * declarations and FVF codes when cloning meshes. LoadMaterials splits material texture names into
 * files and names; the textures it loads stay referenced, one per slot, until ReleaseResources
 * drops them. SetAlpha writes into the vertex colours of the mesh AlphaMesh picks, going through
 * AddColorElement when there are none, and scales from base_colors so that repeated calls do not
 * compound. The constructor enters the container in the process-wide list and ReleaseResources
 * takes it out, whether called directly or by the destructor, under the model lock.
 */
#include "device/model/d3d_mesh.h"

#include <algorithm>
#include <cstring>

#include "base/files/file_access.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_skin_info.h"
#include "device/texture/d3d_texture.h"

std::int32_t D3D_ShaderEnableSetting = 1;

namespace {

// Null stays null, so a missing name survives copying. The result comes from new[] and is owned by
// the container, which frees it with delete[] in ReleaseResources.
char* CopyName(const char* name) {
    if (!name)
        return nullptr;
    const std::size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Folds ASCII letters only: 'a' (97) becomes 65, while bytes from 0x80 up must match exactly, so
// the result does not depend on the locale.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        const auto ux = (x >= 'a' && x <= 'z') ? x - 32 : x;
        const auto uy = (y >= 'a' && y <= 'z') ? y - 32 : y;
        if (ux != uy)
            return false;
    }
    return true;
}

// The folder of a path, with its trailing separator; empty without one.
std::u16string FolderOf(const std::u16string& path) {
    // Either separator counts, whichever comes last: "data/obj\tree.x" gives "data/obj\".
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// A clone of `mesh` in the layout of the current drawing path.
HRESULT CloneForDevice(const D3DXMesh* mesh, gfx::Device* device, D3DXMesh** out) {
    // An FVF of 0 means the layout cannot be written as an FVF code, so such a mesh is cloned by
    // declaration even off the shader path.
    if (D3D_UseShaderPath() || mesh->GetFVF() == 0) {
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        mesh->GetDeclaration(declaration);
        return mesh->CloneMesh(mesh->GetOptions(), declaration, device, out);
    }
    return mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF(), device, out);
}

}  // namespace

bool D3D_UseShaderPath() {
    // The application pointer is tested before its caps are read, so the answer is false until an
    // application exists. Pixel shader versions carry 0xFFFF in the high word and major and minor
    // in the low bytes, so 0xFFFF0200 is 2.0.
    return D3D_ShaderEnableSetting != 0 && ShaderPermission != 0 && g_D3DApplication &&
           g_D3DApplication->caps.PixelShaderVersion >= 0xFFFF0200u;
}

int D3D_GetVertexElementOffset(const D3DXMesh* mesh, std::uint8_t usage, std::uint8_t usage_index) {
    if (!mesh)
        return -1;
    const D3DVERTEXELEMENT9* e = FindDeclElement(mesh->Declaration(), usage, usage_index);
    return e ? e->Offset : -1;
}

void D3D_AddVertexElement(D3DVERTEXELEMENT9* declaration, D3DVERTEXELEMENT9 element) {
    // The length leaves out the end marker, so index n is where the marker stands now.
    const std::uint32_t n = D3DXGetDeclLength(declaration);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (declaration[i].Usage == element.Usage &&
            declaration[i].UsageIndex == element.UsageIndex)
            return;
    }
    // Two slots are needed, n for the element and n + 1 for the moved end marker; a declaration
    // without that room is left unchanged.
    if (n + 1 >= MAX_FVF_DECL_SIZE)
        return;
    // Only elements of the same stream count towards the offset. With a position and a normal of
    // 12 bytes each in the stream, the new element starts at 24.
    element.Offset = static_cast<std::uint16_t>(D3DXGetDeclVertexSize(declaration, element.Stream));
    declaration[n] = element;
    declaration[n + 1] = D3DDECL_END;
}

D3DMesh::D3DMesh() : D3DXMESHCONTAINER{} {
    D3D_ListMesh(this);
}

D3DMesh::~D3DMesh() {
    CCriticalSectionScope lock(D3D_ModelLock());
    ReleaseResources();
}

// The decremented value is kept in a local because the member is gone after the delete.
std::int32_t D3DMesh::Release() {
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

// Can be called more than once: pointers are nulled, vectors emptied and unlisting checks its
// flag. The destructor relies on this when a holder's last Release follows an explicit teardown.
// The lock nests inside the destructor's own.
void D3DMesh::ReleaseResources() {
    CCriticalSectionScope lock(D3D_ModelLock());
    if (MeshData.pMesh) {
        MeshData.pMesh->Release();
        MeshData.pMesh = nullptr;
    }
    if (source_mesh) {
        source_mesh->Release();
        source_mesh = nullptr;
    }
    if (pSkinInfo) {
        pSkinInfo->Release();
        pSkinInfo = nullptr;
    }
    for (D3DTexture* t : textures) {
        if (t)
            t->Release();
    }
    textures.clear();
    for (D3DTexture* t : aux_textures) {
        if (t)
            t->Release();
    }
    aux_textures.clear();
    if (pMaterials) {
        // Needs NumMaterials as it was at allocation, so the count is zeroed only after the file
        // names are freed.
        for (std::uint32_t i = 0; i < NumMaterials; ++i)
            delete[] pMaterials[i].pTextureFilename;
        delete[] pMaterials;
        pMaterials = nullptr;
    }
    NumMaterials = 0;
    delete[] pAdjacency;
    pAdjacency = nullptr;
    delete[] Name;
    Name = nullptr;
    material_names.clear();
    material_flags.clear();
    base_colors.clear();
    attribute_table.clear();
    bone_matrices.clear();
    subset_records.reset();
    D3D_UnlistMesh(this);
}

// Only the array arguments are checked for failure; a texture that cannot be loaded leaves a null
// slot and the result is still D3D_OK. Names, flags and textures are sized to the count first, so
// the index of a material is valid in all of them.
HRESULT D3DMesh::LoadMaterials(const D3DXMATERIAL* materials, std::uint32_t count,
                               const char16_t* object_path) {
    if (count > 0 && !materials)
        return D3DERR_INVALIDCALL;
    // At least one entry is allocated, so the pointer is not null even for no materials. Zeroing
    // it keeps the file name pointers null for the later delete[].
    pMaterials = new D3DXMATERIAL[count > 0 ? count : 1]{};
    NumMaterials = count;
    material_names.assign(count, std::nullopt);
    material_flags.assign(count, 0);
    textures.assign(count, nullptr);

    std::u16string folder;
    bool has_folder = false;
    if (object_path) {
        folder = FolderOf(object_path);
        has_folder = true;
    } else if (path) {
        folder = FolderOf(*path);
        has_folder = true;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        pMaterials[i].MatD3D = materials[i].MatD3D;
        pMaterials[i].MatD3D.Ambient = pMaterials[i].MatD3D.Diffuse;
        pMaterials[i].pTextureFilename = nullptr;
        if (!materials[i].pTextureFilename)
            continue;
        // Any folder stored in the material is cut off; the texture is looked up beside the model
        // instead.
        std::string file = materials[i].pTextureFilename;
        const std::size_t slash = file.find_last_of("\\/");
        if (slash != std::string::npos)
            file = file.substr(slash + 1);
        // "@glass#Window.dds" splits into the stem "Window" and the extension ".dds", which gives
        // the material name "Window" and the file "@glass.dds". Without a dot after the '#', as in
        // "a.png#b", the extension is empty and the file is "a.png".
        const std::size_t hash = file.find('#');
        if (hash != std::string::npos) {
            const std::string after = file.substr(hash + 1);
            const std::size_t dot = after.find_last_of('.');
            const std::string stem = dot == std::string::npos ? after : after.substr(0, dot);
            const std::string extension = dot == std::string::npos ? "" : after.substr(dot);
            if (!stem.empty())
                material_names[i] = stem;
            file = hash == 0 ? std::string() : file.substr(0, hash) + extension;
        }
        if (file.empty() || !has_folder)
            continue;
        const std::unique_ptr<char16_t[]> wide = TransCode<char>(file.c_str());
        if (!wide)
            continue;
        const std::u16string texture_path = folder + wide.get();
        D3DTexture* texture = nullptr;
        if (SUCCEEDED(D3D_LoadTexture(texture_path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED)) &&
            texture) {
            // The slot takes over the reference that the load returned; ReleaseResources gives it
            // back.
            textures[i] = texture;
            if (file[0] == '@')
                material_flags[i] = 1;
        }
    }
    return D3D_OK;
}

// A list of a different length is ignored, which keeps material_names indexed like the materials.
void D3DMesh::SetMaterialNames(const std::vector<std::optional<std::string>>& names) {
    if (names.size() == NumMaterials)
        material_names = names;
}

// Puts a clone with a white diffuse colour in place of the mesh. On a skinned container the output
// mesh is rebuilt in the same layout, since skinning writes from one to the other. The old meshes
// are released only once the new ones exist, so a failed clone leaves them in the container.
// GetDevice adds a reference, which each later exit releases.
HRESULT D3DMesh::AddColorElement() {
    D3DXMesh* mesh = AlphaMesh();
    gfx::Device* device = nullptr;
    HRESULT hr = mesh->GetDevice(&device);
    if (FAILED(hr))
        return hr;
    D3DXMesh* clone = nullptr;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    mesh->GetDeclaration(declaration);
    if (D3D_UseShaderPath() || mesh->GetFVF() == 0) {
        D3D_AddVertexElement(declaration, {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT,
                                           D3DDECLUSAGE_COLOR, 0});
        hr = mesh->CloneMesh(mesh->GetOptions(), declaration, device, &clone);
    } else {
        hr =
            mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_DIFFUSE, device, &clone);
        // The FVF clone decides where the colour goes, so the declaration is read back for the
        // skin information and the output mesh below.
        if (SUCCEEDED(hr))
            clone->GetDeclaration(declaration);
    }
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    // Every vertex white: the colours the alpha is applied to.
    const int offset = D3D_GetVertexElementOffset(clone, D3DDECLUSAGE_COLOR, 0);
    void* vertices = nullptr;
    hr = clone->LockVertexBuffer(0, &vertices);
    if (SUCCEEDED(hr)) {
        const std::uint32_t stride = clone->GetNumBytesPerVertex();
        const D3DCOLOR white = 0xFFFFFFFFu;
        for (std::uint32_t v = 0; v < clone->GetNumVertices(); ++v)
            std::memcpy(static_cast<std::uint8_t*>(vertices) + std::size_t{v} * stride + offset,
                        &white, 4);
        clone->UnlockVertexBuffer();
    }
    // The new colours are known to be white, so SetAlpha finds a base of the right size and need
    // not capture one.
    base_colors.assign(clone->GetNumVertices(), 0xFFFFFFFFu);

    if (source_mesh) {
        D3DXMesh* output = nullptr;
        hr = pSkinInfo->SetDeclaration(declaration);
        // The output keeps its own creation options, which can differ from those of the source
        // mesh.
        if (SUCCEEDED(hr))
            hr = clone->CloneMesh(MeshData.pMesh->GetOptions(), declaration, device, &output);
        if (FAILED(hr)) {
            clone->Release();
            device->Release();
            return hr;
        }
        source_mesh->Release();
        source_mesh = clone;
        MeshData.pMesh->Release();
        MeshData.pMesh = output;
    } else {
        MeshData.pMesh->Release();
        MeshData.pMesh = clone;
    }
    device->Release();
    return D3D_OK;
}

// The colour element is added before the comparison with the current alpha, so even setting 255 on
// a mesh without colours gives it one. The new alpha is stored only after the vertices are
// written, so a failed lock can be retried with the same value.
HRESULT D3DMesh::SetAlpha(std::int32_t value) {
    const std::int32_t a = std::clamp(value, 0, 255);
    D3DXMesh* mesh = AlphaMesh();
    if (!mesh)
        return D3DERR_INVALIDCALL;
    if (D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0) < 0) {
        // Pending skin jobs are finished before the source mesh they work from is replaced, and
        // again below before its vertices are rewritten.
        if (source_mesh && D3D_SkinJobsPending())
            D3D_FlushSkinJobs();
        const HRESULT hr = AddColorElement();
        if (FAILED(hr))
            return hr;
        mesh = AlphaMesh();
    }
    if (a == alpha) {
        alpha = a;
        return D3D_OK;
    }
    if (source_mesh && D3D_SkinJobsPending())
        D3D_FlushSkinJobs();
    const int offset = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
    void* vertices = nullptr;
    const HRESULT hr = mesh->LockVertexBuffer(0, &vertices);
    if (FAILED(hr))
        return hr;
    const std::uint32_t count = mesh->GetNumVertices();
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    auto* bytes = static_cast<std::uint8_t*>(vertices);
    // Taken from the buffer the first time, before anything is scaled. Later calls start from
    // these values, so going from 255 to 0 and back restores the original colours.
    if (base_colors.size() != count) {
        base_colors.resize(count);
        for (std::uint32_t v = 0; v < count; ++v)
            std::memcpy(&base_colors[v], bytes + std::size_t{v} * stride + offset, 4);
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        const D3DCOLOR base = base_colors[v];
        // Only the top byte changes. A base alpha of 128 with a = 128 gives 128 * 128 / 255 = 64,
        // while red, green and blue pass through the mask.
        const D3DCOLOR color =
            (((base >> 24) * static_cast<std::uint32_t>(a) / 255) << 24) | (base & 0x00FFFFFFu);
        std::memcpy(bytes + std::size_t{v} * stride + offset, &color, 4);
    }
    mesh->UnlockVertexBuffer();
    alpha = a;
    return D3D_OK;
}

// The copy starts with its own count of 1 and owns its arrays, while textures are shared by adding
// a reference per filled slot. On failure the half-built copy is released, which frees whatever it
// got so far, and the output stays null.
HRESULT D3DMesh::Clone(gfx::Device* device, D3DMesh** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* copy = new D3DMesh();
    copy->Name = CopyName(Name);
    copy->MeshData.Type = MeshData.Type;
    copy->NumMaterials = NumMaterials;
    copy->pMaterials = new D3DXMATERIAL[NumMaterials > 0 ? NumMaterials : 1]{};
    for (std::uint32_t i = 0; i < NumMaterials; ++i) {
        copy->pMaterials[i].MatD3D = pMaterials[i].MatD3D;
        copy->pMaterials[i].pTextureFilename = CopyName(pMaterials[i].pTextureFilename);
    }
    copy->path = path;
    copy->alpha = alpha;
    copy->base_colors = base_colors;
    copy->material_names = material_names;
    copy->material_flags = material_flags;
    copy->textures = textures;
    for (D3DTexture* t : copy->textures) {
        if (t)
            t->AddRef();
    }
    copy->aux_textures = aux_textures;
    for (D3DTexture* t : copy->aux_textures) {
        if (t)
            t->AddRef();
    }
    HRESULT hr = D3D_OK;
    if (MeshData.pMesh) {
        hr = CloneForDevice(MeshData.pMesh, device, &copy->MeshData.pMesh);
        if (SUCCEEDED(hr) && pAdjacency) {
            // Adjacency holds three entries per face, one per edge: 100 faces need 300 values.
            const std::size_t n = std::size_t{MeshData.pMesh->GetNumFaces()} * 3;
            copy->pAdjacency = new std::uint32_t[n];
            std::memcpy(copy->pAdjacency, pAdjacency, n * sizeof(std::uint32_t));
        }
    }
    if (SUCCEEDED(hr) && source_mesh)
        hr = CloneForDevice(source_mesh, device, &copy->source_mesh);
    if (SUCCEEDED(hr) && pSkinInfo)
        hr = pSkinInfo->Clone(&copy->pSkinInfo);
    if (SUCCEEDED(hr) && pSkinInfo && copy->MeshData.pMesh) {
        std::uint32_t ranges = 0;
        // The first call only asks for the number of ranges; the second fills the table sized from
        // it.
        copy->MeshData.pMesh->GetAttributeTable(nullptr, &ranges);
        copy->attribute_table.resize(ranges);
        hr = copy->MeshData.pMesh->GetAttributeTable(copy->attribute_table.data(), &ranges);
    }
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    *out = copy;
    return D3D_OK;
}

int D3DMesh::SetAlphaVisitor(D3DMesh* mesh, void* argument) {
    // The result is dropped, so a container that fails does not keep the rest of the model from
    // being faded.
    mesh->SetAlpha(*static_cast<const std::int32_t*>(argument));
    return 1;
}

int D3DMesh::FindMaterial(D3DMesh* mesh, void* argument) {
    auto* search = static_cast<D3DMaterialSearch*>(argument);
    for (std::uint32_t i = 0; i < mesh->material_names.size(); ++i) {
        const std::optional<std::string>& n = mesh->material_names[i];
        if (n && SameTextIgnoringCase(*n, search->name)) {
            // One entry per container: the search stops at its first match, and returning 1 sends
            // the walk on to the next. The stored pointer carries no reference.
            search->found.emplace_back(mesh, i);
            break;
        }
    }
    return 1;
}
