#pragma once

// Skin information of a skinned mesh: for each bone its name, its offset
// matrix (mesh space to the bone's space) and the vertices it moves with
// their weights, plus the vertex layout of the meshes it skins. Skinning
// writes each vertex as the weighted sum of its position (and normal) moved
// by the matrices of its bones. Reference-counted.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_vertex_declaration.h"

class D3DXSkinInfo {
public:
    // Skin information for `vertices` vertices and `bones` bones, every bone
    // unnamed, with the identity as offset and no influences.
    // D3DERR_INVALIDCALL for a layout without a 3-float position.
    static HRESULT Create(std::uint32_t vertices, const D3DVERTEXELEMENT9* declaration,
                          std::uint32_t bones, D3DXSkinInfo** out);
    static HRESULT CreateFVF(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones,
                             D3DXSkinInfo** out);

    D3DXSkinInfo(const D3DXSkinInfo&) = delete;
    D3DXSkinInfo& operator=(const D3DXSkinInfo&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    std::uint32_t Release();

    std::uint32_t GetNumBones() const { return static_cast<std::uint32_t>(bones_.size()); }
    std::uint32_t GetNumVertices() const { return vertices_; }
    // Null for an unnamed bone or a bone number out of range.
    const char* GetBoneName(std::uint32_t bone) const;
    HRESULT SetBoneName(std::uint32_t bone, const char* name);
    // Null for a bone number out of range.
    const D3DXMATRIX* GetBoneOffsetMatrix(std::uint32_t bone) const;
    HRESULT SetBoneOffsetMatrix(std::uint32_t bone, const D3DXMATRIX* matrix);
    // Replaces the bone's influences. D3DERR_INVALIDCALL for a vertex
    // number out of range.
    HRESULT SetBoneInfluence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                             const float* weights);
    std::uint32_t GetNumBoneInfluences(std::uint32_t bone) const;
    // Copies the bone's vertices and weights into arrays of
    // GetNumBoneInfluences entries.
    HRESULT GetBoneInfluence(std::uint32_t bone, std::uint32_t* vertices, float* weights) const;
    // The largest number of bones that move one vertex.
    std::uint32_t GetMaxVertexInfluences() const;

    // The vertex layout of the skinned meshes.
    std::uint32_t GetFVF() const { return fvf_; }
    std::uint32_t GetNumBytesPerVertex() const { return stride_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) const;
    HRESULT SetFVF(std::uint32_t fvf);
    HRESULT SetDeclaration(const D3DVERTEXELEMENT9* declaration);

    // A deep copy.
    HRESULT Clone(D3DXSkinInfo** out) const;

    // Writes the skinned vertices: each vertex of `source` is copied whole to
    // `destination`, then its position (and normal, when the layout has one)
    // is replaced by the weighted sum over its bones of the value moved by
    // the bone's matrix (`bone_transforms[bone]`; normals by
    // `inverse_transposes[bone]` when given, else by the bone's matrix
    // without translation). A vertex that no bone moves keeps its source
    // values. Both arrays of vertices hold GetNumVertices vertices of the
    // layout.
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* bone_transforms,
                              const D3DXMATRIX* inverse_transposes, const void* source,
                              void* destination) const;

private:
    struct Bone {
        bool has_name = false;
        std::string name;
        D3DXMATRIX offset;
        std::vector<std::uint32_t> vertices;
        std::vector<float> weights;
    };

    D3DXSkinInfo() = default;
    ~D3DXSkinInfo() = default;

    std::atomic<std::uint32_t> refs_{1};
    std::uint32_t vertices_ = 0;
    std::vector<Bone> bones_;
    D3DVERTEXELEMENT9 declaration_[MAX_FVF_DECL_SIZE] = {};
    std::uint32_t fvf_ = 0;
    std::uint32_t stride_ = 0;
};
