/*
 * Keeps, bone by bone, the vertices moved and their weights beside one vertex layout, and blends a
 * source vertex array into a destination array from them. Create and SetFVF hand their layout to
 * SetDeclaration, whose test of the position lets UpdateSkinnedMesh use that element unchecked.
 * The number of vertices is fixed at creation and SetBoneInfluence holds vertex numbers below it,
 * so the loops over influences index per-vertex arrays directly. Results per vertex are gathered
 * by walking all bones.
 */
#include "device/model/d3dx_skin_info.h"

#include <cstring>

#include "device/gfx/d3d_constants.h"

std::uint32_t D3DXSkinInfo::Release() {
    // The count is read once, into `left`, because the object is gone after the delete and another
    // thread may change `refs_` in between.
    const std::uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT D3DXSkinInfo::Create(std::uint32_t vertices, const D3DVERTEXELEMENT9* declaration,
                             std::uint32_t bones, D3DXSkinInfo** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!declaration)
        return D3DERR_INVALIDCALL;
    auto* info = new D3DXSkinInfo();
    info->vertices_ = vertices;
    info->bones_.resize(bones);
    for (Bone& b : info->bones_)
        D3DXMatrixIdentity(&b.offset);
    const HRESULT hr = info->SetDeclaration(declaration);
    if (FAILED(hr)) {
        // The new object starts with one reference, so this Release deletes it; `*out` stays null.
        info->Release();
        return hr;
    }
    *out = info;
    return D3D_OK;
}

HRESULT D3DXSkinInfo::CreateFVF(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones,
                                D3DXSkinInfo** out) {
    if (out)
        *out = nullptr;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
    if (FAILED(hr))
        return hr;
    return Create(vertices, declaration, bones, out);
}

const char* D3DXSkinInfo::GetBoneName(std::uint32_t bone) const {
    if (bone >= bones_.size() || !bones_[bone].has_name)
        return nullptr;
    // Points into the stored name, so it holds until the bone is renamed or the object is deleted.
    return bones_[bone].name.c_str();
}

HRESULT D3DXSkinInfo::SetBoneName(std::uint32_t bone, const char* name) {
    if (bone >= bones_.size() || !name)
        return D3DERR_INVALIDCALL;
    bones_[bone].has_name = true;
    bones_[bone].name = name;
    return D3D_OK;
}

const D3DXMATRIX* D3DXSkinInfo::GetBoneOffsetMatrix(std::uint32_t bone) const {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

HRESULT D3DXSkinInfo::SetBoneOffsetMatrix(std::uint32_t bone, const D3DXMATRIX* matrix) {
    if (bone >= bones_.size() || !matrix)
        return D3DERR_INVALIDCALL;
    bones_[bone].offset = *matrix;
    return D3D_OK;
}

HRESULT D3DXSkinInfo::SetBoneInfluence(std::uint32_t bone, std::uint32_t count,
                                       const std::uint32_t* vertices, const float* weights) {
    if (bone >= bones_.size() || (count > 0 && (!vertices || !weights)))
        return D3DERR_INVALIDCALL;
    // Every vertex number is checked before anything is stored, so a refused call leaves the
    // bone's earlier influences as they were.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (vertices[i] >= vertices_)
            return D3DERR_INVALIDCALL;
    }
    // A count of 0 clears the bone, and null arrays are allowed then.
    bones_[bone].vertices.assign(vertices, vertices + count);
    bones_[bone].weights.assign(weights, weights + count);
    return D3D_OK;
}

std::uint32_t D3DXSkinInfo::GetNumBoneInfluences(std::uint32_t bone) const {
    return bone < bones_.size() ? static_cast<std::uint32_t>(bones_[bone].vertices.size()) : 0;
}

HRESULT D3DXSkinInfo::GetBoneInfluence(std::uint32_t bone, std::uint32_t* vertices,
                                       float* weights) const {
    if (bone >= bones_.size() || !vertices || !weights)
        return D3DERR_INVALIDCALL;
    const Bone& b = bones_[bone];
    std::memcpy(vertices, b.vertices.data(), b.vertices.size() * sizeof(std::uint32_t));
    std::memcpy(weights, b.weights.data(), b.weights.size() * sizeof(float));
    return D3D_OK;
}

std::uint32_t D3DXSkinInfo::GetMaxVertexInfluences() const {
    // Influences are stored by bone, so they are tallied by vertex: bones moving {0, 1} and {1, 2}
    // bring vertex 1 to 2, the result. Without influences it is 0.
    std::vector<std::uint32_t> counts(vertices_, 0);
    std::uint32_t most = 0;
    for (const Bone& b : bones_) {
        for (std::uint32_t v : b.vertices) {
            if (++counts[v] > most)
                most = counts[v];
        }
    }
    return most;
}

HRESULT D3DXSkinInfo::GetDeclaration(D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    CopyDeclaration(out, declaration_);
    return D3D_OK;
}

HRESULT D3DXSkinInfo::SetFVF(std::uint32_t fvf) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
    if (FAILED(hr))
        return hr;
    return SetDeclaration(declaration);
}

HRESULT D3DXSkinInfo::SetDeclaration(const D3DVERTEXELEMENT9* declaration) {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    // Nothing is stored until the position has passed, so a refused layout leaves the old one in
    // place. UpdateSkinnedMesh copies 12 bytes per position and relies on this test.
    const D3DVERTEXELEMENT9* position = FindDeclElement(declaration, D3DDECLUSAGE_POSITION, 0);
    if (!position || position->Type != D3DDECLTYPE_FLOAT3)
        return D3DERR_INVALIDCALL;
    CopyDeclaration(declaration_, declaration);
    stride_ = D3DXGetDeclVertexSize(declaration_, 0);
    D3DXFVFFromDeclarator(declaration_, &fvf_);
    return D3D_OK;
}

HRESULT D3DXSkinInfo::Clone(D3DXSkinInfo** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    auto* copy = new D3DXSkinInfo();
    // The reference count is not copied: the copy begins with one reference of its own, the
    // caller's.
    copy->vertices_ = vertices_;
    copy->bones_ = bones_;
    CopyDeclaration(copy->declaration_, declaration_);
    copy->fvf_ = fvf_;
    copy->stride_ = stride_;
    *out = copy;
    return D3D_OK;
}

HRESULT D3DXSkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* bone_transforms,
                                        const D3DXMATRIX* inverse_transposes, const void* source,
                                        void* destination) const {
    if (!bone_transforms || !source || !destination)
        return D3DERR_INVALIDCALL;
    const auto* src = static_cast<const std::uint8_t*>(source);
    auto* dst = static_cast<std::uint8_t*>(destination);
    // Copies all vertices first, so that texture coordinates and other elements, and vertices
    // without a bone, are already in place. The two arrays must not overlap.
    std::memcpy(dst, src, std::size_t{vertices_} * stride_);

    const std::uint32_t position = FindDeclElement(declaration_, D3DDECLUSAGE_POSITION, 0)->Offset;
    const D3DVERTEXELEMENT9* normal_element = FindDeclElement(declaration_, D3DDECLUSAGE_NORMAL, 0);
    // A normal of another type than three floats is left as copied from the source.
    const bool has_normal = normal_element && normal_element->Type == D3DDECLTYPE_FLOAT3;
    const std::uint32_t normal = has_normal ? normal_element->Offset : 0;

    std::vector<D3DXVECTOR3> positions(vertices_);
    std::vector<D3DXVECTOR3> normals(has_normal ? vertices_ : 0);
    std::vector<std::uint8_t> moved(vertices_, 0);
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        const Bone& bone = bones_[b];
        const D3DXMATRIX& m = bone_transforms[b];
        const D3DXMATRIX& n = inverse_transposes ? inverse_transposes[b] : m;
        for (std::size_t i = 0; i < bone.vertices.size(); ++i) {
            const std::uint32_t v = bone.vertices[i];
            const float w = bone.weights[i];
            const std::uint8_t* s = src + std::size_t{v} * stride_;
            D3DXVECTOR3 p;
            std::memcpy(&p, s + position, 12);
            D3DXVECTOR3 moved_p;
            D3DXVec3TransformCoord(&moved_p, &p, &m);
            // Weights are used as given, with no division by their sum. A vertex with weights 0.25
            // and 0.75 whose x is moved to 4 and to 8 ends at 0.25 * 4 + 0.75 * 8 = 7.
            positions[v] += moved_p * w;
            if (has_normal) {
                D3DXVECTOR3 nv;
                std::memcpy(&nv, s + normal, 12);
                D3DXVECTOR3 moved_n;
                D3DXVec3TransformNormal(&moved_n, &nv, &n);
                normals[v] += moved_n * w;
            }
            // A flag is needed because a sum of zero can be a real result, a vertex moved to the
            // origin.
            moved[v] = 1;
        }
    }
    for (std::uint32_t v = 0; v < vertices_; ++v) {
        if (!moved[v])
            continue;
        std::uint8_t* d = dst + std::size_t{v} * stride_;
        std::memcpy(d + position, &positions[v], 12);
        if (has_normal)
            std::memcpy(d + normal, &normals[v], 12);
    }
    return D3D_OK;
}
