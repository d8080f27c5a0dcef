// See-through materials: their draw while faded and the per-frame fade
// toward the camera's line of sight.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/texture/d3d_texture.h"
#include "field/map/material_extend.h"
#include "field/render/field_material_draw.h"
#include "field/render/field_shader.h"
#include "field/render/material_scene.h"

namespace tavrin::field {

namespace {

// The cull mode as the see-through draw found it, put back at its end.
class cull_restore_t {
public:
    explicit cull_restore_t(gfx::Device& device) : device_(device) {
        saved_ = SUCCEEDED(device.GetRenderState(D3DRS_CULLMODE, &cull_));
    }
    ~cull_restore_t() {
        if (saved_)
            device_.SetRenderState(D3DRS_CULLMODE, cull_);
    }
    cull_restore_t(const cull_restore_t&) = delete;
    cull_restore_t& operator=(const cull_restore_t&) = delete;

private:
    gfx::Device& device_;
    std::uint32_t cull_ = D3DCULL_NONE;
    bool saved_ = false;
};

// A "copy" material's depth alone: its material and base texture (with the
// plain technique of the field shader outside the reflection and
// under-water passes), no colour written.
void DrawDepthOnly(const material_scene_t& scene, CModel* model, D3DMesh& mesh,
                   const D3DSubsetRecord& record) {
    gfx::Device& device = scene.device;
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    if (mesh.pMaterials && record.subset < mesh.NumMaterials)
        device.SetMaterial(&mesh.pMaterials[record.subset].MatD3D);
    D3DTexture* base = BaseTexture(scene.extend, model, mesh, record.subset);
    device.SetTexture(0, base ? base->texture : nullptr);
    SFieldShader* shader = scene.state.field_shader.get();
    const bool with_shader = shader && !(scene.state.passes & (kPassReflection | kPassUnderWater));
    if (with_shader) {
        shader->Begin(FIELD_TECHNIQUE_DEFAULT);
        shader->SetParameters(base, nullptr, nullptr, nullptr, nullptr, 0.06f, 0.02f, 0.03f);
    }
    mesh.MeshData.pMesh->DrawSubset(record.subset);
    if (with_shader)
        shader->End();
}

// Whether the ray from `start` along `direction` meets one of the faces of
// the container's subset `subset` (the drawn mesh's vertices).
bool RayMeetsSubset(D3DMesh& mesh, std::uint32_t subset, const D3DXVECTOR3& start,
                    const D3DXVECTOR3& direction) {
    D3DXMesh* drawn = mesh.MeshData.pMesh;
    const int position = D3D_GetVertexElementOffset(drawn, D3DDECLUSAGE_POSITION, 0);
    if (position < 0)
        return false;
    void* vertex_data = nullptr;
    void* index_data = nullptr;
    if (FAILED(drawn->LockVertexBuffer(D3DLOCK_READONLY, &vertex_data)))
        return false;
    if (FAILED(drawn->LockIndexBuffer(D3DLOCK_READONLY, &index_data))) {
        drawn->UnlockVertexBuffer();
        return false;
    }
    const bool wide = (drawn->GetOptions() & D3DXMESH_32BIT) != 0;
    const std::uint32_t faces = drawn->GetNumFaces();
    const std::uint32_t vertices = drawn->GetNumVertices();
    const std::uint32_t stride = drawn->GetNumBytesPerVertex();
    const auto index = [&](std::size_t i) -> std::uint32_t {
        return wide ? static_cast<const std::uint32_t*>(index_data)[i]
                    : static_cast<const std::uint16_t*>(index_data)[i];
    };
    const auto point = [&](std::uint32_t v) {
        D3DXVECTOR3 p;
        std::memcpy(
            &p, static_cast<const std::uint8_t*>(vertex_data) + std::size_t{v} * stride + position,
            sizeof p);
        return p;
    };
    bool hit = false;
    for (const D3DXATTRIBUTERANGE& range : mesh.attribute_table) {
        if (hit || range.AttribId != subset || range.FaceStart >= faces)
            continue;
        const std::uint32_t end =
            range.FaceStart + std::min(range.FaceCount, faces - range.FaceStart);
        for (std::uint32_t face = range.FaceStart; face < end && !hit; ++face) {
            const std::uint32_t a = index(std::size_t{face} * 3);
            const std::uint32_t b = index(std::size_t{face} * 3 + 1);
            const std::uint32_t c = index(std::size_t{face} * 3 + 2);
            if (a >= vertices || b >= vertices || c >= vertices)
                continue;
            const D3DXVECTOR3 p0 = point(a);
            const D3DXVECTOR3 p1 = point(b);
            const D3DXVECTOR3 p2 = point(c);
            hit = D3DXIntersectTri(&p0, &p1, &p2, &start, &direction, nullptr, nullptr, nullptr);
        }
    }
    drawn->UnlockIndexBuffer();
    drawn->UnlockVertexBuffer();
    return hit;
}

// Whether the camera's line of sight, from its look-at point toward the
// eye, passes through the subset: its box first, then its faces.
bool SightBlocked(const material_scene_t& scene, D3DMesh& mesh, const D3DSubsetRecord& record) {
    D3DXMATRIX inverse;
    // A world transform without an inverse counts no hit.
    if (!D3DXMatrixInverse(&inverse, nullptr, &scene.owner.world))
        return false;
    D3DXVECTOR3 look;
    D3DXVECTOR3 eye;
    D3DXVec3TransformCoord(&look, &scene.owner.look_at, &inverse);
    D3DXVec3TransformCoord(&eye, &scene.owner.eye, &inverse);
    const D3DXVECTOR3 direction = eye - look;
    const float* box = scene.extend.draw_box;
    const D3DXVECTOR3 low(box[0], box[1], box[2]);
    const D3DXVECTOR3 high(box[3], box[4], box[5]);
    return D3DXBoxBoundProbe(&low, &high, &look, &direction) &&
           RayMeetsSubset(mesh, record.subset, look, direction);
}

// The alpha byte of every listed vertex's diffuse colour, in the
// container's meshes (the source and the drawn one of a skinned container).
void WriteVertexAlpha(D3DMesh& mesh, const std::vector<std::uint32_t>& indices,
                      std::uint8_t alpha) {
    D3DXMesh* meshes[2] = {mesh.source_mesh, mesh.MeshData.pMesh};
    for (D3DXMesh* target : meshes) {
        if (!target)
            continue;
        const int offset = D3D_GetVertexElementOffset(target, D3DDECLUSAGE_COLOR, 0);
        void* vertices = nullptr;
        // A mesh without vertex colours has no alpha to write.
        if (offset < 0 || FAILED(target->LockVertexBuffer(0, &vertices)))
            continue;
        const std::uint32_t stride = target->GetNumBytesPerVertex();
        for (const std::uint32_t v : indices) {
            // Mended: indices past the vertices (a list made for another
            // mesh) would write beyond the buffer.
            if (v >= target->GetNumVertices())
                continue;
            std::uint8_t* color =
                static_cast<std::uint8_t*>(vertices) + std::size_t{v} * stride + offset;
            color[3] = alpha;  // D3DCOLOR is B, G, R, A in memory
        }
        target->UnlockVertexBuffer();
    }
}

}  // namespace

int DrawSeeThroughMaterial(CModel* model, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                           ModelRenderContext* context) {
    const std::optional<material_scene_t> scene = MaterialScene(context, record);
    if (!scene)
        return 0;
    if ((scene->state.passes & (kPassCasting | kPassReceiving)) ||
        scene->extend.fade_level == 1.0f || !mesh || !mesh->MeshData.pMesh)
        return DrawMaterial(*scene, model, mesh, *record);
    gfx::Device& device = scene->device;
    cull_restore_t cull(device);
    if (scene->extend.blend == BLEND_COPY) {
        DrawDepthOnly(*scene, model, *mesh, *record);
        device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
        return DrawMaterial(*scene, model, mesh, *record);
    }
    // The opaque texels with their depth, then the translucent ones over
    // them without.
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    DrawMaterial(*scene, model, mesh, *record);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    DrawMaterial(*scene, model, mesh, *record);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    return 1;
}

void UpdateSeeThroughFade(CModel*, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                          ModelRenderContext* context, double seconds) {
    const std::optional<material_scene_t> scene = MaterialScene(context, record);
    if (!scene || !mesh || !mesh->MeshData.pMesh)
        return;
    SFieldMaterialExtend& extend = scene->extend;
    const float before = extend.fade_level;
    const auto step = static_cast<float>(2.0 * seconds);
    if (SightBlocked(*scene, *mesh, *record))
        extend.fade_level = std::max(extend.trans_value2, before - step);
    else
        extend.fade_level = std::min(1.0f, before + step);
    record->layer =
        static_cast<std::uint32_t>(extend.fade_level < 1.0f ? BLEND_ALPHA : extend.blend);
    if (extend.fade_level == before)
        return;
    const float alpha = extend.fade_level * extend.material_alpha * 255.0f;
    const std::uint8_t byte = static_cast<std::uint8_t>(
        std::clamp(std::isfinite(alpha) ? std::trunc(alpha) : 0.0f, 0.0f, 255.0f));
    WriteVertexAlpha(*mesh, record->indices, byte);
}

}  // namespace tavrin::field
