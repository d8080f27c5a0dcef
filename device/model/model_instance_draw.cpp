// Model instances: the visibility test, collecting draw entries, drawing
// layers and orders, and the world box of a frame tree.

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/frame_walk.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_texture.h"

namespace {

// Inverts the cull mode while an instance marked mirrored draws (its
// placement flips the winding); culling off stays off.
class CullInvertGuard {
public:
    // Every early return leaves `device_` null, which is what tells the destructor to restore
    // nothing: not mirrored, no device, a failed read, or a mode that is neither CW nor CCW.
    explicit CullInvertGuard(bool mirrored) {
        gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
        if (!mirrored || !device)
            return;
        std::uint32_t mode = 0;
        if (FAILED(device->GetRenderState(D3DRS_CULLMODE, &mode)))
            return;
        if (mode != D3DCULL_CW && mode != D3DCULL_CCW)
            return;
        device_ = device;
        previous_ = mode;
        device->SetRenderState(D3DRS_CULLMODE, mode == D3DCULL_CW ? D3DCULL_CCW : D3DCULL_CW);
    }
    ~CullInvertGuard() {
        if (device_)
            device_->SetRenderState(D3DRS_CULLMODE, previous_);
    }
    // A copy would write the saved cull mode back a second time, possibly after someone else had
    // changed it.
    CullInvertGuard(const CullInvertGuard&) = delete;
    CullInvertGuard& operator=(const CullInvertGuard&) = delete;

private:
    gfx::Device* device_ = nullptr;
    std::uint32_t previous_ = 0;
};

// Whether a record takes part in the current pass.
bool Matches(const D3DSubsetRecord& r, const ModelPassState& pass, bool any_order) {
    // One shared bit is enough: a record mask of 6 takes part in a pass with mask 4, a record mask
    // of 0 in none. `any_order` serves Collect; DrawFrame passes false because DrawOrders has
    // already put a single order into the pass state.
    return !r.indices.empty() && (r.pass_mask & pass.mask) && r.layer == pass.layer &&
           (any_order || r.order == pass.order);
}

void WaitForSkinning() {
    if (D3D_SkinJobsPending()) {
        D3D_FlushSkinJobs();
    } else {
        // Passing through the lock: a worker that is just finishing is done.
        CCriticalSectionScope pass(D3D_SkinningLock());
    }
}

// Widens the box by both corners, component by component (a rotated corner
// may no longer be the smaller one).
void Widen(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    // Only widens, so the caller must seed both corners. Turning the box (0,0,0)-(2,1,0) by 90
    // degrees about z gives the corners (0,0,0) and (-1,2,0); taking both into both ends yields
    // (-1,0,0)-(0,2,0).
    D3DXVec3Minimize(minimum, minimum, &a);
    D3DXVec3Maximize(maximum, maximum, &a);
    D3DXVec3Minimize(minimum, minimum, &b);
    D3DXVec3Maximize(maximum, maximum, &b);
}

}  // namespace

void SortDrawEntriesByOrder(std::vector<ModelDrawEntry>& entries) {
    // Stability keeps entries of equal order in the sequence they were collected in. Each entry's
    // record pointer is followed here, so the records must still exist.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ModelDrawEntry& a, const ModelDrawEntry& b) {
                         return a.record->order < b.record->order;
                     });
}

void SortDrawEntriesByDepth(std::vector<ModelDrawEntry>& entries) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ModelDrawEntry& a, const ModelDrawEntry& b) { return a.point.z > b.point.z; });
}

bool CModel::IsVisible() const {
    const D3DApplication* app = g_D3DApplication;
    // Collect and Draw rely on this test: once it has passed they use the object, its extent and
    // the application without checking again.
    if (!object || !object->extent || !app)
        return false;
    const D3DModelExtent& e = *object->extent;
    D3DXMATRIX to_view;
    // Row-vector order: the local matrix applies first, then the placement, then the view, so `c`
    // ends up in view space, where z is depth.
    D3DXMatrixMultiply(&to_view, &local_matrix, &model_matrix);
    D3DXMatrixMultiply(&to_view, &to_view, &app->view);
    D3DXVECTOR3 c;
    D3DXVec3TransformCoord(&c, &e.centre, &to_view);
    const float r = e.radius;
    const float near_z = app->projection_near;
    const float far_z = app->projection_far;
    // Rejects only a sphere lying wholly outside the depth range. With near 1 and radius 2, a
    // centre at z = -3 reaches -1 and is dropped, while one at z = 0 reaches 2 and stays.
    if (near_z > c.z + r || c.z - r > far_z)
        return false;
    if (app->device) {
        std::uint32_t fog = 0;
        std::uint32_t fog_end = 0;
        // The fog end is a float kept as raw bits in an integer render state, so it is
        // reinterpreted, not converted: 1.0 is stored as 0x3F800000. If either read fails, the fog
        // test is skipped.
        if (SUCCEEDED(app->device->GetRenderState(D3DRS_FOGENABLE, &fog)) && fog &&
            SUCCEEDED(app->device->GetRenderState(D3DRS_FOGEND, &fog_end)) &&
            c.z - r > std::bit_cast<float>(fog_end))
            return false;
    }
    // Grows the margin with the steepness of the view: a y of 0 gives 1, and -0.8 gives 1.4.
    const float k = 1.0f + 0.5f * std::fabs(app->view_direction.y);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Clamping the depths keeps both points between the planes even when the sphere reaches behind
    // the camera, where the perspective divide would flip or blow up. The y is negative because
    // projection turns y downwards, so `s.y` grows with the radius.
    const D3DXVECTOR3 edge(r * k, -r * k, std::clamp(c.z - r, near_z, far_z));
    const D3DXVECTOR3 middle(c.x, c.y, std::clamp(c.z, near_z, far_z));
    D3DXVECTOR3 s, p;
    D3DXVec3Project(&s, &edge, &app->viewport, &app->projection, &identity, &identity);
    D3DXVec3Project(&p, &middle, &app->viewport, &app->projection, &identity, &identity);
    const auto width = static_cast<float>(app->present_parameters.BackBufferWidth);
    const auto height = static_cast<float>(app->present_parameters.BackBufferHeight);
    // `s` is a pixel position used as the margin on each side, so it includes the viewport centre.
    // On an 800 wide screen with a centred projection, an edge 50 pixels off centre gives 450 and
    // accepts `p.x` between -450 and 1250.
    return -s.x < p.x && p.x < width + s.x && -s.y < p.y && p.y < height + s.y;
}

void CModel::Collect(ModelRenderContext* context) {
    if (!context || !IsVisible())
        return;
    PlaceObject();
    CullInvertGuard mirror((flags & kMirrored) != 0);
    const ModelPassState& pass = Pass();
    const bool any_order = pass.order == kModelAllOrders;
    ForEachMesh(object->root, [&](D3DFrame* frame, D3DMesh* mesh) {
        if (!mesh->subset_records)
            return true;
        bool placed = false;
        for (D3DSubsetRecord& record : mesh->subset_records->records) {
            if (!Matches(record, pass, any_order))
                continue;
            // The frame transform is set at the first matching record only, so meshes without a
            // match leave it alone. It must come before the world matrix is read below.
            if (!placed) {
                object->SetFrameTransform(mesh, frame);
                placed = true;
            }
            D3DXMATRIX to_context;
            D3DXMatrixMultiply(&to_context, &g_D3DApplication->world, &context->matrix);
            ModelDrawEntry entry;
            D3DXVec3TransformCoord(&entry.point, &record.centre, &to_context);
            entry.model = this;
            entry.frame = frame;
            entry.mesh = mesh;
            // Points into the container's record vector and takes no reference, so an entry is
            // good only while the records and this instance stay in place.
            entry.record = &record;
            context->entries.push_back(entry);
        }
        return true;
    });
}

HRESULT DrawSubsetDefault(D3DMesh* mesh, std::uint32_t subset) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    // `subset` is used both as the material index and as the attribute id given to DrawSubset.
    if (!device || !mesh || !mesh->MeshData.pMesh || subset >= mesh->NumMaterials ||
        !mesh->pMaterials)
        return E_FAIL;
    HRESULT hr = device->SetMaterial(&mesh->pMaterials[subset].MatD3D);
    if (SUCCEEDED(hr)) {
        // The texture list may be shorter than the material list. A missing texture still sets
        // stage 0 to null, so the texture of the previous subset does not carry over.
        const D3DTexture* texture =
            subset < mesh->textures.size() ? mesh->textures[subset] : nullptr;
        hr = device->SetTexture(0, texture ? texture->texture : nullptr);
        if (FAILED(hr))
            LogPrintfW(u"%s: %S", u"D3D_SetTexture", GetHResultText(hr));
    }
    if (SUCCEEDED(hr))
        hr = mesh->MeshData.pMesh->DrawSubset(subset);
    return hr;
}

void CModel::PlaceFrame(D3DFrame* frame, D3DMesh* mesh) {
    // Unlike Draw, this neither waits for skinning, inverts the cull mode nor calls the draw hook.
    if (!object || !frame || !mesh)
        return;
    PlaceObject();
    D3DObject::SetFrameTransform(mesh, frame);
}

HRESULT CModel::DrawFrame(D3DXFRAME* root) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return E_FAIL;
    const ModelPassState& pass = Pass();
    HRESULT result = D3D_OK;
    ForEachMesh(root, [&](D3DFrame* frame, D3DMesh* mesh) {
        if (!mesh->subset_records || !mesh->MeshData.pMesh)
            return true;
        bool placed = false;
        std::vector<D3DSubsetRecord>& records = mesh->subset_records->records;
        // The index picks the record, the material and the attribute alike, hence both bounds.
        for (std::uint32_t i = 0; i < records.size() && i < mesh->NumMaterials; ++i) {
            D3DSubsetRecord& record = records[i];
            if (!Matches(record, pass, false))
                continue;
            if (!placed) {
                object->SetFrameTransform(mesh, frame);
                placed = true;
            }
            if (render_callback) {
                const ModelRenderRecord heard{
                    this,
                    record.data.get(),
                    static_cast<std::int32_t>(record.layer),
                    {static_cast<std::uint32_t>(record.order), record.pass_mask},
                    render_user};
                // The instance's callback is asked first, then the record's own draw function; the
                // default drawing runs only if both decline.
                if (render_callback(heard))
                    continue;
            }
            if (record.draw && record.draw(this, frame, mesh, &record, pass.context))
                continue;
            const HRESULT hr = DrawSubsetDefault(mesh, i);
            if (FAILED(hr)) {
                result = hr;
                return false;
            }
        }
        return true;
    });
    return result;
}

HRESULT CModel::DrawOrders(std::uint32_t layer, std::int32_t order) {
    ModelPassState& pass = Pass();
    if (order != kModelAllOrders) {
        pass.order = order;
        return DrawFrame(object->root);
    }
    // Each order is a full walk of the tree, so order 0 of every mesh is drawn before order 1 of
    // any. A highest order of 2 makes three walks; -1, or a layer of 32 and above, makes none.
    // Negative orders are drawn only when asked for directly.
    const std::int32_t highest = layer < kModelLayers ? object->extent->layer_orders[layer] : -1;
    for (std::int32_t o = 0; o <= highest; ++o) {
        pass.order = o;
        const HRESULT hr = DrawFrame(object->root);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

HRESULT CModel::Draw(std::uint32_t layer, std::int32_t order, std::uint32_t mask,
                     ModelRenderContext* context) {
    // An instance out of view counts as success; the hook is not called and the pass state stays
    // as it was.
    if (!IsVisible())
        return 0;
    ModelPassState& pass = Pass();
    pass.layer = layer;
    pass.order = order;
    pass.mask = mask;
    pass.context = context;
    PlaceObject();
    // Must precede any drawing, since the workers may still be writing skinned vertices.
    WaitForSkinning();
    // A non-zero answer also leaves out the closing phase 0 call.
    if (draw_hook && draw_hook(this, 1, layer, order, mask, context, hook_user))
        return 0;
    HRESULT hr = D3D_OK;
    {
        // The inner scope restores the cull mode before the phase 0 hook runs.
        CullInvertGuard mirror((flags & kMirrored) != 0);
        hr = DrawOrders(layer, order);
    }
    // DrawOrders overwrites the pass order while stepping through a layer; this puts back the
    // requested value for the hook and later readers.
    pass.order = order;
    if (draw_hook)
        draw_hook(this, 0, layer, order, mask, context, hook_user);
    return hr;
}

HRESULT ComputeBoundingBoxMesh(D3DXFRAME* root, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
    if (!minimum || !maximum)
        return D3DERR_INVALIDCALL;
    HRESULT result = D3D_OK;
    ForEachMesh(root, [&](D3DFrame* frame, D3DMesh* mesh) {
        if (D3D_SkinJobsPending())
            D3D_FlushSkinJobs();
        if (!mesh->MeshData.pMesh)
            return true;
        D3DXVECTOR3 lo, hi;
        const HRESULT hr = ComputeMeshBoundingBox(mesh->MeshData.pMesh, nullptr, &lo, &hi);
        if (FAILED(hr)) {
            // A failed mesh is left out of the box but the walk goes on, so the caller can get an
            // error together with a box of the other meshes. The last failure is the one returned.
            result = hr;
            return true;
        }
        // The container's world transform as drawn, its skinning done.
        if (g_D3DApplication && g_D3DApplication->device) {
            D3DObject::SetFrameTransform(mesh, frame);
            if (SUCCEEDED(D3D_SkinMeshNow(mesh))) {
                const D3DXVECTOR3 a = lo;
                const D3DXVECTOR3 b = hi;
                D3DXVec3TransformCoord(&lo, &a, &g_D3DApplication->world);
                D3DXVec3TransformCoord(&hi, &b, &g_D3DApplication->world);
                Widen(minimum, maximum, lo, hi);
                return true;
            }
        }
        if (LogEnabled)
            LogPrintf("ComputeBoundingBoxMesh: warning.");
        // Reached without a device or when skinning fails: the box is joined untransformed, in the
        // mesh's own space, and the result is not turned into an error.
        Widen(minimum, maximum, lo, hi);
        return true;
    });
    return result;
}
