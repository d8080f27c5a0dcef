#pragma once

// The mesh containers of models (`D3DMesh`): a D3DX mesh container with the
// program's own per-material data (names, textures, flags), vertex alpha,
// and for skinned meshes the unskinned source mesh, the attribute table of
// the output mesh and the bone matrix pointers. Reference-counted and listed
// in the process-wide mesh list while alive (device/d3d_object.h has the
// model lock that guards it).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/model/d3dx_frame.h"

class D3DTexture;
// The per-subset render records of the instance layer; this layer only
// keeps and shares them.
struct D3DSubsetRecords;

class D3DMesh : public D3DXMESHCONTAINER {
public:
    // Count 1, alpha 255, no meshes or materials; joins the mesh list.
    D3DMesh();
    D3DMesh(const D3DMesh&) = delete;
    D3DMesh& operator=(const D3DMesh&) = delete;

    std::int32_t AddRef() { return ++reference_count; }
    // At 0 the container is destroyed (under the model lock).
    std::int32_t Release();

    // Copies `count` materials (ambient set to diffuse, texture names
    // dropped) and loads each material's texture from the folder of `path`
    // (null: the container's path; none: no textures). A texture name
    // "body#skin.png" gives the texture "body.png" and the material name
    // "skin"; "#skin.png" gives no texture and the name "skin". A texture
    // that fails to load leaves its slot empty; one whose file name begins
    // with '@' sets the material's flag to 1.
    HRESULT LoadMaterials(const D3DXMATERIAL* materials, std::uint32_t count, const char16_t* path);
    // Takes `names` as the material names when there is one per material.
    void SetMaterialNames(const std::vector<std::optional<std::string>>& names);

    // Sets the alpha of every vertex colour to `alpha` (clamped to 0..255)
    // times the vertex's own alpha / 255, adding a colour element (white)
    // first when the mesh has none. The same alpha again changes nothing.
    HRESULT SetAlpha(std::int32_t alpha);

    // A copy for `device`: meshes cloned (by declaration on the shader path,
    // else by FVF), skin information cloned, names, materials and flags
    // copied, textures shared. Bone pointers are left for the owner to bind.
    HRESULT Clone(gfx::Device* device, D3DMesh** out) const;

    // Frees meshes, skin information, textures and materials, keeping the
    // container itself (the teardown of models while holders remain).
    void ReleaseResources();

    // Visitors for D3DObject::VisitMeshContainers (return 1 to go on).
    // `argument` points to the alpha (std::int32_t).
    static int SetAlphaVisitor(D3DMesh* mesh, void* argument);
    // `argument` points to a D3DMaterialSearch.
    static int FindMaterial(D3DMesh* mesh, void* argument);

    std::atomic<std::int32_t> reference_count{1};
    std::optional<std::u16string> path;
    std::int32_t alpha = 255;
    std::vector<D3DCOLOR> base_colors;  // captured when alpha is first applied
    std::vector<std::optional<std::string>> material_names;
    std::vector<D3DTexture*> textures;      // one shared reference each; may be null
    std::vector<D3DTexture*> aux_textures;  // the same; made by the instance layer
    std::vector<std::uint32_t> material_flags;
    std::shared_ptr<D3DSubsetRecords> subset_records;
    D3DXMesh* source_mesh = nullptr;  // skinned containers: the unskinned mesh
    // Skinned containers: the output mesh's ranges; the instance layer
    // reads the mesh's own for the others.
    std::vector<D3DXATTRIBUTERANGE> attribute_table;
    std::vector<const D3DXMATRIX*> bone_matrices;  // one per bone
    bool listed = false;                           // in the mesh list

private:
    ~D3DMesh();
    // The mesh alpha works on: the source of a skinned container, else the
    // mesh.
    D3DXMesh* AlphaMesh() const { return source_mesh ? source_mesh : MeshData.pMesh; }
    HRESULT AddColorElement();
};

// What D3DMesh::FindMaterial looks for and found: for each container with a
// material of that name (compared without regard to case), the container
// and the first such material's index.
struct D3DMaterialSearch {
    std::string name;
    std::vector<std::pair<D3DMesh*, std::uint32_t>> found;
};

// The offset of the element of `usage` and `usage_index` in the mesh's
// vertex declaration, or -1.
int D3D_GetVertexElementOffset(const D3DXMesh* mesh, std::uint8_t usage, std::uint8_t usage_index);
// Appends `element` before the end marker unless one of the same usage and
// usage index is there; its offset becomes the vertex size before the
// append. The declaration has room for MAX_FVF_DECL_SIZE elements.
void D3D_AddVertexElement(D3DVERTEXELEMENT9* declaration, D3DVERTEXELEMENT9 element);

// True when models are cloned and drawn by vertex declaration: the
// "ShaderEnable" setting and ShaderPermission are on and the device reports
// pixel shader 2.0 or later.
bool D3D_UseShaderPath();
// The "ShaderEnable" setting (1 by default); the application shell stores it.
extern std::int32_t D3D_ShaderEnableSetting;
