// Model instances: lifetime, the instance list and layer orders, loading
// with the subset preparation, and the per-frame advance.

#include "device/model/model_instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <list>
#include <string>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/frame_walk.h"

namespace {

// Raw pointers to the living models, entered by the constructor of CModel and taken out by its
// destructor, with the orders folded over them. An order of -1 marks a layer no record has
// reached; while `frozen` is set, UpdateLayerOrders leaves `layer_orders` alone.
struct InstanceList {
    std::list<CModel*> list;
    std::array<std::int32_t, kModelLayers> layer_orders;
    bool frozen = false;

    InstanceList() { layer_orders.fill(-1); }
};

InstanceList& TheInstances() {
    // Allocated once and not deleted, so a model destroyed while the process exits can still take
    // itself off the list.
    static InstanceList* instances = new InstanceList();
    return *instances;
}

// The matrix SetFrameTransform gives the container.
D3DXMATRIX FrameTransform(const D3DMesh* mesh, const D3DFrame* frame) {
    D3DXMATRIX m;
    if (mesh->pSkinInfo)
        D3DXMatrixIdentity(&m);
    else
        m = frame->combined;
    return m;
}

// Drops one share of a container's records; the last share deletes them.
void DropRecords(D3DMesh* mesh) {
    if (!mesh->subset_records)
        return;
    // `shares` counts the PrepareSubsets passes over the records, apart from the shared pointer's
    // own count, so each drop has to pair with one pass.
    if (--mesh->subset_records->shares <= 0)
        mesh->subset_records.reset();
}

// The attribute table of the container's drawn mesh, read when missing.
void ReadAttributeTable(D3DMesh* mesh) {
    if (!mesh->attribute_table.empty() || !mesh->MeshData.pMesh)
        return;
    std::uint32_t count = 0;
    mesh->MeshData.pMesh->GetAttributeTable(nullptr, &count);
    mesh->attribute_table.resize(count);
    mesh->MeshData.pMesh->GetAttributeTable(mesh->attribute_table.data(), &count);
    mesh->attribute_table.resize(count);
}

// The highest order of each layer over the object's records as they are
// now (the field's materials change their layer as they fade), every
// record folded as the load folds them.
void RecomputeLayerOrders(D3DObject* object) {
    D3DModelExtent& extent = *object->extent;
    // Starts again from -1 so that a layer falls back when its highest record has moved elsewhere;
    // folding alone could only raise it.
    extent.layer_orders.fill(-1);
    ForEachMesh(object->root, [&](D3DFrame*, D3DMesh* mesh) {
        if (!mesh->subset_records)
            return true;
        for (const D3DSubsetRecord& record : mesh->subset_records->records) {
            if (record.layer < kModelLayers)
                extent.layer_orders[record.layer] =
                    std::max(extent.layer_orders[record.layer], record.order);
        }
        return true;
    });
}

}  // namespace

// The box starts inside out so that the first point folded in sets both ends: x values 3 and -2
// give minimum -2 and maximum 3.
D3DModelExtent::D3DModelExtent()
    : minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX) {
    layer_orders.fill(-1);
}

ModelRenderContext::ModelRenderContext() {
    D3DXMatrixIdentity(&matrix);
}

ModelPassState& CModel::Pass() {
    static ModelPassState* state = new ModelPassState();
    return *state;
}

CModel::CModel() {
    D3DXMatrixIdentity(&model_matrix);
    D3DXMatrixIdentity(&local_matrix);
    TheInstances().list.push_back(this);
}

CModel::~CModel() {
    if (object) {
        // Without a release callback no OnObjectRelease will run, so the holder of the last
        // reference drops the records here, before Release can delete the frames. With a callback
        // set this is left to it; doing both would drop a share twice.
        if (object->reference_count == 1 && !object->release_callback) {
            FreeSubsets(object->root);
            object->extent.reset();
        }
        object->Release();
        object = nullptr;
    }
    TheInstances().list.remove(this);
    UpdateLayerOrders();
}

std::int32_t CModel::Release() {
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

std::vector<CModel*> CModel::Instances() {
    const auto& list = TheInstances().list;
    return {list.begin(), list.end()};
}

void CModel::FreezeLayerOrders(bool frozen) {
    TheInstances().frozen = frozen;
}

bool CModel::LayerOrdersFrozen() {
    return TheInstances().frozen;
}

const std::array<std::int32_t, kModelLayers>& CModel::LayerOrders() {
    return TheInstances().layer_orders;
}

void CModel::UpdateLayerOrders() {
    InstanceList& all = TheInstances();
    if (all.frozen)
        return;
    all.layer_orders.fill(-1);
    for (const CModel* m : all.list) {
        if (!m->object || !m->object->extent || !m->object->root)
            continue;
        // The object's orders are refreshed first, then folded: objects with 3 and 5 for one layer
        // give 5. Models sharing an object repeat the work with the same result.
        RecomputeLayerOrders(m->object);
        for (std::uint32_t i = 0; i < kModelLayers; ++i)
            all.layer_orders[i] = std::max(all.layer_orders[i], m->object->extent->layer_orders[i]);
    }
}

void CModel::AdvanceAll(double step, ModelRenderContext* context) {
    if (!context && Pass().default_context)
        context = Pass().default_context();
    D3D_BeginSkinBatch();
    // The clock moves before any model renders, since models with kFollowClock measure their step
    // against it. The skin batch is open around the loop because Render queues skin jobs, and the
    // orders are refreshed last because advance callbacks get the records to change.
    Pass().clock += step;
    for (CModel* m : Instances()) {
        if (m->flags & kAnimated)
            m->Render(step, context);
    }
    D3D_EndSkinBatch();
    UpdateLayerOrders();
}

void CModel::PlaceObject() {
    // Vectors are rows, so the left matrix applies first: `local_matrix`, then `model_matrix`. The
    // flag is cleared below because the frames have just been brought up to date.
    D3DXMatrixMultiply(&object->world, &local_matrix, &model_matrix);
    object->UpdateFrameMatrices();
    object->flags &= ~D3DObject::kRecomputeFrames;
}

void CModel::SetMatrix(const D3DXMATRIX* matrix) {
    // Null keeps the model matrix, yet the world matrix is still rebuilt. The frames are marked as
    // stale, not updated here.
    if (matrix)
        model_matrix = *matrix;
    if (!object)
        return;
    D3DXMatrixMultiply(&object->world, &local_matrix, &model_matrix);
    object->flags |= D3DObject::kRecomputeFrames;
}

HRESULT CModel::Load(const char16_t* path, ModelRenderContext* context, const D3DXMATRIX* matrix,
                     bool copy, std::uint32_t mesh_options) {
    // The old object goes first, so a null path or a file that does not load leaves the model
    // without an object.
    if (object) {
        D3DObject* old = object;
        object = nullptr;
        old->Release();
    }
    D3D_FlushSkinJobs();
    if (!path)
        return E_FAIL;
    const std::u16string p(path);
    const std::size_t slash = p.find_last_of(u"\\/");
    const std::u16string file = slash == std::u16string::npos ? p : p.substr(slash + 1);
    if (D3DObject* found = D3DObject::FindByName(file.c_str())) {
        // An object with a controller is duplicated even without `copy`, so that models do not
        // advance one shared animation. The duplicate starts without the source's event callback.
        if (copy || found->controller) {
            object = found->Duplicate();
            if (!object)
                return E_FAIL;
            object->event_callback = nullptr;
            object->event_user = 0;
        } else {
            found->AddRef();
            object = found;
        }
    } else {
        D3DObject* loaded = nullptr;
        const HRESULT hr = D3D_LoadObject(path, &loaded, mesh_options);
        if (!loaded)
            return FAILED(hr) ? hr : E_FAIL;
        object = loaded;
    }
    local_matrix = object->base;
    if (matrix)
        D3DXMatrixMultiply(&local_matrix, &local_matrix, matrix);
    // An extent means the object was prepared before; going on would measure it and take shares a
    // second time.
    if (object->extent)
        return D3D_OK;

    // The frames take their current animation pose and the world is the identity, so the box is
    // measured in the object's own space rather than where the model stands. The extent has to
    // exist before PrepareSubsets, which folds into it and fails without it.
    object->AdvanceAnimation(0.0);
    D3DXMatrixIdentity(&object->world);
    object->UpdateFrameMatrices();
    object->extent = std::make_shared<D3DModelExtent>();
    Pass().context = context;
    HRESULT hr = PrepareSubsets(object->root, context);
    UpdateLayerOrders();
    D3DModelExtent& e = *object->extent;
    e.centre = (e.minimum + e.maximum) * 0.5f;
    const D3DXVECTOR3 diagonal = e.maximum - e.minimum;
    // Half the diagonal reaches every corner of the box from its centre: sides of 2, 3 and 6 have
    // a diagonal of 7 and a radius of 3.5.
    e.radius = D3DXVec3Length(&diagonal) * 0.5f;
    // Set even when the preparation failed, in which case the object stays attached and the error
    // is returned.
    object->release_callback = &CModel::OnObjectRelease;
    object->release_user = nullptr;
    return hr;
}

HRESULT CModel::CollectSubsetIndices(D3DMesh* mesh, D3DSubsetRecord* record) {
    return ::CollectSubsetIndices(mesh, record->subset, &record->indices);
}

HRESULT CModel::PrepareSubsets(D3DXFRAME* root, ModelRenderContext* context) {
    HRESULT result = D3D_OK;
    ForEachMesh(root, [&](D3DFrame* frame, D3DMesh* mesh) {
        if (!mesh->subset_records)
            mesh->subset_records = std::make_shared<D3DSubsetRecords>();
        // The share is counted before any step that can fail, so FreeSubsets can take it back.
        // Records with an earlier share have had their pass and need no more than the count.
        if (++mesh->subset_records->shares >= 2)
            return true;
        if (!object->extent) {
            result = E_FAIL;
            return false;
        }
        ReadAttributeTable(mesh);
        if (mesh->aux_textures.size() != mesh->NumMaterials)
            mesh->aux_textures.resize(mesh->NumMaterials, nullptr);
        std::vector<D3DSubsetRecord>& records = mesh->subset_records->records;
        if (records.empty())
            records.resize(mesh->NumMaterials);
        object->SetFrameTransform(mesh, frame);
        // Skinned at once rather than queued, because the boxes below read the vertices.
        D3D_SkinMeshNow(mesh);
        D3DModelExtent& extent = *object->extent;
        if (mesh->MeshData.pMesh) {
            const D3DXMATRIX world = FrameTransform(mesh, frame);
            D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX);
            D3DXVECTOR3 hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
            if (SUCCEEDED(ComputeMeshBoundingBox(mesh->MeshData.pMesh, &world, &lo, &hi))) {
                D3DXVec3Minimize(&extent.minimum, &extent.minimum, &lo);
                D3DXVec3Maximize(&extent.maximum, &extent.maximum, &hi);
            }
        }
        for (std::uint32_t i = 0; i < records.size(); ++i) {
            D3DSubsetRecord& record = records[i];
            record.subset = i;
            CollectSubsetIndices(mesh, &record);
            // CollectSubsetIndices empties the list on failure too, so an unreadable subset and an
            // unused material are both passed over without the hook.
            if (record.indices.empty())
                continue;
            D3DXVECTOR3 lo, hi;
            // Unlike the extent, this centre is not transformed; it stays in the space of the
            // mesh's vertices.
            if (SUCCEEDED(ComputeIndexedBoundingBox(mesh, record.indices, &lo, &hi)))
                record.centre = (lo + hi) * 0.5f;
            if (ModelPrepareHook hook = Pass().prepare) {
                const HRESULT hr = hook(this, frame, mesh, &record, context);
                if (FAILED(hr)) {
                    result = hr;
                    return false;
                }
            }
        }
        // Runs after the hooks, which may set the layer and order of their record. A hook that
        // fails ends the walk before its container is folded.
        for (const D3DSubsetRecord& record : records) {
            // A layer outside the table has no entry to fold into.
            if (record.layer < kModelLayers)
                extent.layer_orders[record.layer] =
                    std::max(extent.layer_orders[record.layer], record.order);
        }
        return true;
    });
    return result;
}

void CModel::OnObjectRelease(D3DObject* released, void*) {
    FreeSubsets(released->root);
    released->extent.reset();
}

void CModel::FreeSubsets(D3DXFRAME* root) {
    ForEachMesh(root, [](D3DFrame*, D3DMesh* mesh) {
        DropRecords(mesh);
        return true;
    });
}

void CModel::Render(double step, ModelRenderContext* context) {
    if (!object)
        return;
    double animation_step = step;
    // Such a model ignores `step` and covers the whole gap to the shared clock: with time 2.0 and
    // clock 2.5 the animation moves by 0.5.
    if (flags & kFollowClock) {
        // A model ahead of the clock waits for it instead of running back.
        animation_step = std::max(0.0, Pass().clock - time);
        time = Pass().clock;
    } else {
        time += speed * step;
    }
    object->AdvanceAnimation(animation_step);
    // Has to follow the animation step, since the frame matrices are combined from the pose it
    // leaves, and precede AdvanceFrame, which hands them on.
    PlaceObject();
    ModelPassState& pass = Pass();
    pass.context = context;
    pass.advance_mask = 0xFFFFFFFFu;
    pass.advance_value = animation_step * speed;
    AdvanceFrame(object->root, context);
}

HRESULT CModel::AdvanceFrame(D3DXFRAME* root, ModelRenderContext* context) {
    HRESULT result = D3D_OK;
    const ModelPassState& pass = Pass();
    ForEachMesh(root, [&](D3DFrame* frame, D3DMesh* mesh) {
        const HRESULT hr = object->QueueSkinJob(mesh);
        if (FAILED(hr)) {
            result = hr;
            return false;
        }
        if (!mesh->subset_records)
            return true;
        // The frame transform is set once per container, and only when a record is due to advance.
        bool placed = false;
        for (D3DSubsetRecord& record : mesh->subset_records->records) {
            if (record.indices.empty() || !record.advance ||
                !(record.pass_mask & pass.advance_mask))
                continue;
            if (!placed) {
                object->SetFrameTransform(mesh, frame);
                placed = true;
            }
            record.advance(this, frame, mesh, &record, context, pass.advance_value);
        }
        return true;
    });
    return result;
}

HRESULT ComputeMeshBoundingBox(D3DXMesh* mesh, const D3DXMATRIX* matrix, D3DXVECTOR3* minimum,
                               D3DXVECTOR3* maximum) {
    if (!mesh || !minimum || !maximum)
        return D3DERR_INVALIDCALL;
    const int offset = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_POSITION, 0);
    if (offset < 0)
        return D3DERR_INVALIDCALL;
    void* data = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    const std::uint32_t stride = mesh->GetNumBytesPerVertex();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!matrix) {
        hr = D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(bytes + offset),
                                    mesh->GetNumVertices(), stride, minimum, maximum);
    } else {
        // Vertices are transformed before they are compared; transforming a finished box could
        // give a looser one under a rotation. A mesh without vertices leaves the box inside out,
        // which changes nothing when folded into an extent.
        D3DXVECTOR3 lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
        D3DXVECTOR3 hi(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
        for (std::uint32_t i = 0; i < mesh->GetNumVertices(); ++i) {
            D3DXVECTOR3 v;
            std::memcpy(&v, bytes + std::size_t{i} * stride + offset, sizeof v);
            D3DXVec3TransformCoord(&v, &v, matrix);
            D3DXVec3Minimize(&lo, &lo, &v);
            D3DXVec3Maximize(&hi, &hi, &v);
        }
        *minimum = lo;
        *maximum = hi;
    }
    mesh->UnlockVertexBuffer();
    return hr;
}

HRESULT CollectSubsetIndices(D3DMesh* mesh, std::uint32_t attribute,
                             std::vector<std::uint32_t>* indices) {
    if (!indices)
        return D3DERR_INVALIDCALL;
    indices->clear();
    D3DXMesh* m = mesh ? mesh->MeshData.pMesh : nullptr;
    if (!m)
        return E_FAIL;
    void* data = nullptr;
    const HRESULT hr = m->LockIndexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    const bool wide = (m->GetOptions() & D3DXMESH_32BIT) != 0;
    const std::uint32_t faces = m->GetNumFaces();
    std::vector<std::uint32_t> found;
    for (const D3DXATTRIBUTERANGE& r : mesh->attribute_table) {
        if (r.AttribId != attribute || r.FaceStart > faces)
            continue;
        // Clips the range to the faces there are, with no sum that could wrap: 10 faces, start 8
        // and count 5 give end 10, thus indices 24 to 29. The test above keeps the subtraction
        // from going below zero.
        const std::uint32_t end = r.FaceStart + std::min(r.FaceCount, faces - r.FaceStart);
        for (std::size_t i = std::size_t{r.FaceStart} * 3; i < std::size_t{end} * 3; ++i)
            found.push_back(wide ? static_cast<const std::uint32_t*>(data)[i]
                                 : static_cast<const std::uint16_t*>(data)[i]);
    }
    m->UnlockIndexBuffer();
    // `std::unique` removes only neighbouring repeats, hence the sort: 2, 1, 0, 2, 1, 3 becomes 0,
    // 1, 2, 3.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    *indices = std::move(found);
    return D3D_OK;
}

HRESULT ComputeIndexedBoundingBox(D3DMesh* mesh, const std::vector<std::uint32_t>& indices,
                                  D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
    D3DXMesh* m = mesh ? mesh->MeshData.pMesh : nullptr;
    if (!m || !minimum || !maximum || indices.empty())
        return E_FAIL;
    const int offset = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_POSITION, 0);
    if (offset < 0)
        return E_FAIL;
    const std::uint32_t count = m->GetNumVertices();
    // Checked before the lock, so a bad index needs no unlock, and the loop below can read without
    // a test.
    for (const std::uint32_t i : indices) {
        if (i >= count)
            return E_FAIL;
    }
    void* data = nullptr;
    const HRESULT hr = m->LockVertexBuffer(D3DLOCK_READONLY, &data);
    if (FAILED(hr))
        return hr;
    const std::uint32_t stride = m->GetNumBytesPerVertex();
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX);
    D3DXVECTOR3 hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (const std::uint32_t i : indices) {
        D3DXVECTOR3 v;
        std::memcpy(&v, bytes + std::size_t{i} * stride + offset, sizeof v);
        D3DXVec3Minimize(&lo, &lo, &v);
        D3DXVec3Maximize(&hi, &hi, &v);
    }
    m->UnlockVertexBuffer();
    *minimum = lo;
    *maximum = hi;
    return D3D_OK;
}
