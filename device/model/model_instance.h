#pragma once

// Model instances (`CModel`): a placed, animated instance of a loaded model
// (device/d3d_object.h) with its own placement, clock, speed and display
// flags. The field map creates one per mesh, advances the animated ones once
// per frame inside a skinning batch (CModel::AdvanceAll) and draws them in
// layered passes: each subset (material) of each mesh container carries a
// render record with a draw layer, an order inside the layer, a pass mask
// and optional callbacks, filled by the field map's preparation hook.
//
// Instances of one file share the loaded object when it has no animation;
// animated ones get a copy of their own. What layers, orders, masks and
// callbacks mean is the field map's; this layer stores and honours them.
//
// Everything here runs on the user-interface thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

class CModel;
class D3DMesh;
class D3DObject;
class D3DXMesh;
struct D3DFrame;
struct D3DSubsetRecord;
struct D3DXFRAME;
struct ModelRenderContext;

inline constexpr std::uint32_t kModelLayers = 32;
// The draw order that stands for every order of a layer.
inline constexpr std::int32_t kModelAllOrders = 0x7FFFFFFF;

// The extent of a model's object, made by the first instance that loads it
// and owned by the object.
struct D3DModelExtent {
    D3DModelExtent();
    D3DXVECTOR3 minimum;  // starts at the largest float
    D3DXVECTOR3 maximum;  // starts at minus the largest float
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    // For each draw layer the highest draw order a subset uses; -1: none.
    std::array<std::int32_t, kModelLayers> layer_orders;
};

// Data the field map hangs on a subset record; deleted with the records.
class ModelSubsetData {
public:
    virtual ~ModelSubsetData() = default;
};

// Called once per frame for a subset during the advance.
using ModelAdvanceCallback = void (*)(CModel* model, D3DFrame* frame, D3DMesh* mesh,
                                      D3DSubsetRecord* record, ModelRenderContext* context,
                                      double value);
// Draws a subset instead of the default drawing when it returns non-zero.
using ModelDrawCallback = int (*)(CModel* model, D3DFrame* frame, D3DMesh* mesh,
                                  D3DSubsetRecord* record, ModelRenderContext* context);
// The field map's preparation of one subset record; a failure ends the
// preparation.
using ModelPrepareHook = HRESULT (*)(CModel* model, D3DFrame* frame, D3DMesh* mesh,
                                     D3DSubsetRecord* record, ModelRenderContext* context);
// Called around an instance's draw with phase 1 before and 0 after; a
// non-zero answer before skips the drawing.
using ModelDrawHook = int (*)(CModel* model, int phase, std::uint32_t layer, std::int32_t order,
                              std::uint32_t mask, ModelRenderContext* context, std::uint32_t user);

// What an instance's render callback hears of one subset about to be
// drawn: the instance, the subset record's own data (the second object; null
// when the record has none), the subset's kind (its draw layer), its draw
// order and pass mask, and the callback's context.
struct ModelRenderRecord {
    CModel* model = nullptr;
    ModelSubsetData* second = nullptr;
    std::int32_t kind = 0;
    std::uint32_t values[2] = {0, 0};
    void* user = nullptr;
};
// Called for each subset an instance draws; true: the subset is drawn
// already (the default drawing is skipped).
using ModelRenderCallback = bool (*)(const ModelRenderRecord& record);

// The render record of one subset of a mesh container.
struct D3DSubsetRecord {
    std::uint32_t subset = 0;  // the attribute id
    std::uint32_t layer = 1;   // 0..31
    std::int32_t order = 0;    // inside the layer
    std::uint32_t pass_mask = 0;
    // The distinct vertices the subset's faces use, ascending. A subset
    // without any is never advanced, collected or drawn. 32-bit, so that the
    // vertices of a 32-bit indexed mesh beyond 65535 are listed too.
    std::vector<std::uint32_t> indices;
    D3DXVECTOR3 centre;  // the middle of the box of those vertices
    ModelAdvanceCallback advance = nullptr;
    ModelDrawCallback draw = nullptr;
    std::uint32_t values[3] = {0, 0, 0};
    std::unique_ptr<ModelSubsetData> data;
};

// The records of one container, one per material, shared by the instances
// that prepared the container.
struct D3DSubsetRecords {
    std::int32_t shares = 0;
    std::vector<D3DSubsetRecord> records;
};

// One subset to draw in a pass.
struct ModelDrawEntry {
    D3DXVECTOR3 point;  // the subset centre in the render context's space
    CModel* model = nullptr;
    D3DFrame* frame = nullptr;
    D3DMesh* mesh = nullptr;
    D3DSubsetRecord* record = nullptr;
};

// The field map's record of a pass: the matrix depth is measured in and the
// entries collected for it.
struct ModelRenderContext {
    ModelRenderContext();
    D3DXMATRIX matrix;  // identity
    std::vector<ModelDrawEntry> entries;
    // While a model loads with this context: what the preparation hook
    // works with (the field map's load context); null otherwise.
    void* preparation = nullptr;
    // What the subsets' callbacks draw for: the state of the field whose
    // map owns the context; null for a context of no field.
    void* field = nullptr;
};

// Draw-entry orderings, both stable: by the record's draw order ascending,
// or by depth (the point's z) descending.
void SortDrawEntriesByOrder(std::vector<ModelDrawEntry>& entries);
void SortDrawEntriesByDepth(std::vector<ModelDrawEntry>& entries);

// Process-wide state of the running pass, set by its caller.
struct ModelPassState {
    std::uint32_t layer = 0;
    std::int32_t order = 0;
    std::uint32_t mask = 0;
    ModelRenderContext* context = nullptr;
    std::uint32_t advance_mask = 0;  // all bits during an advance
    double advance_value = 0.0;
    double clock = 0.0;  // the global model clock, seconds
    ModelPrepareHook prepare = nullptr;
    // The render context AdvanceAll takes when given none: the field's
    // first map's (null when there is no map). Filled by the field.
    ModelRenderContext* (*default_context)() = nullptr;
};

class alignas(16) CModel {
public:
    // Flag byte bits.
    static constexpr std::uint8_t kVisible = 0x1;      // drawn by the passes
    static constexpr std::uint8_t kAnimated = 0x2;     // advanced by AdvanceAll
    static constexpr std::uint8_t kFollowClock = 0x4;  // the global clock, not its own time
    static constexpr std::uint8_t kMirrored = 0x8;     // cull mode inverted while drawn

    // Count 1, no object, identity matrices, time 0, speed 1, flags 3; joins
    // the instance list.
    CModel();
    // Releases the object and leaves the instance list.
    virtual ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    std::int32_t AddRef() { return ++reference_count; }
    std::int32_t Release();

    // Loads the model at `path`, or shares the object already loaded under
    // its file name (a copy of it when `copy` is set or it has animation).
    // The local matrix is the object's base matrix times `matrix` when given.
    // The first instance of an object prepares its subsets with the pass
    // state's preparation hook and `context`, and measures its extent.
    HRESULT Load(const char16_t* path, ModelRenderContext* context, const D3DXMATRIX* matrix,
                 bool copy, std::uint32_t mesh_options);
    // Places the instance: the object's world matrix becomes local x
    // `matrix`, its frame matrices to be recomputed.
    void SetMatrix(const D3DXMATRIX* matrix);
    // The per-frame step: advances the clock and animation, places the
    // object, queues its skinning and calls the subsets' advance callbacks.
    void Render(double step, ModelRenderContext* context);
    // Whether the extent sphere can be on the screen with the device owner's
    // camera, projection, fog and back buffer.
    bool IsVisible() const;
    // Appends the draw entries of the current pass (layer, order, mask) to
    // `context`.
    void Collect(ModelRenderContext* context);
    // Draws the subsets of `layer` and `order` (kModelAllOrders: every order
    // up to the object's highest of the layer) sharing a bit with `mask`.
    HRESULT Draw(std::uint32_t layer, std::int32_t order, std::uint32_t mask,
                 ModelRenderContext* context);
    // For drawing one collected entry of this instance: places the object
    // as this instance does (its frame matrices recomputed, since instances
    // share objects) and sets the device's world transform for `mesh` of
    // `frame` (the frame's combined matrix; identity for a skinned mesh).
    void PlaceFrame(D3DFrame* frame, D3DMesh* mesh);

    // The field map's frame step: opens a skinning batch (nested calls
    // share the outermost one, which alone waits for the workers), adds
    // `step` to the global clock, runs Render for every animated instance
    // against `context` (null: the pass state's default context), closes
    // the batch and recomputes the layer orders.
    static void AdvanceAll(double step, ModelRenderContext* context);
    // Unless frozen: each instance's object recomputes its highest order of
    // each layer from its records as they are now, and the table takes the
    // highest of every layer over all instances.
    static void UpdateLayerOrders();
    static void FreezeLayerOrders(bool frozen);
    static bool LayerOrdersFrozen();
    static const std::array<std::int32_t, kModelLayers>& LayerOrders();
    // The older name of ::CollectSubsetIndices for a record: fills the
    // record's index list for the record's subset.
    static HRESULT CollectSubsetIndices(D3DMesh* mesh, D3DSubsetRecord* record);
    // The live instances in order of construction.
    static std::vector<CModel*> Instances();
    static ModelPassState& Pass();

    std::int32_t reference_count = 1;
    D3DObject* object = nullptr;  // one reference
    D3DXMATRIX model_matrix;
    D3DXMATRIX local_matrix;
    double time = 0.0;
    double speed = 1.0;
    std::uint8_t flags = kVisible | kAnimated;
    ModelDrawHook draw_hook = nullptr;
    std::uint32_t hook_user = 0;
    // The per-subset render callback and its context.
    ModelRenderCallback render_callback = nullptr;
    void* render_user = nullptr;

private:
    // World := local x model, then the frame matrices.
    void PlaceObject();
    HRESULT PrepareSubsets(D3DXFRAME* frame, ModelRenderContext* context);
    HRESULT AdvanceFrame(D3DXFRAME* frame, ModelRenderContext* context);
    void CollectFrame(D3DXFRAME* frame, ModelRenderContext* context);
    HRESULT DrawFrame(D3DXFRAME* frame);
    HRESULT DrawOrders(std::uint32_t layer, std::int32_t order);
    static void OnObjectRelease(D3DObject* object, void* user);
    static void FreeSubsets(D3DXFRAME* frame);
};

// The default draw of subset `subset` of a container: its material, its
// texture on stage 0 (a failure logged as "%s: %s" with "D3D_SetTexture")
// and the subset. E_FAIL without a device, a mesh or that material.
HRESULT DrawSubsetDefault(D3DMesh* mesh, std::uint32_t subset);

// Widens `minimum` and `maximum` by the box of every mesh of the frame tree
// in world space.
HRESULT ComputeBoundingBoxMesh(D3DXFRAME* frame, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);

// The box of all vertex positions of `mesh` (the vertex buffer locked
// read-only): without `matrix` the box of the positions as they are
// (D3DXComputeBoundingBox); with it the component-wise minimum and maximum
// of each position transformed by it (D3DXVec3TransformCoord), starting
// from +3.4028235e38 and -3.4028235e38. D3DERR_INVALIDCALL without a mesh,
// an output or a position element.
HRESULT ComputeMeshBoundingBox(D3DXMesh* mesh, const D3DXMATRIX* matrix, D3DXVECTOR3* minimum,
                               D3DXVECTOR3* maximum);
// The distinct vertices of the faces of every attribute range of the
// container's mesh whose id is `attribute`, ascending, each once, read from
// the index buffer locked read-only (16- or 32-bit indices alike). E_FAIL
// without a mesh; `indices` is emptied first.
HRESULT CollectSubsetIndices(D3DMesh* mesh, std::uint32_t attribute,
                             std::vector<std::uint32_t>* indices);
// The box of the positions of the listed vertices of the container's mesh,
// starting from +FLT_MAX and -FLT_MAX. E_FAIL for an empty list or an index
// beyond the mesh.
HRESULT ComputeIndexedBoundingBox(D3DMesh* mesh, const std::vector<std::uint32_t>& indices,
                                  D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);

// The older names of the two boxes.
inline HRESULT ComputeMeshBox(D3DXMesh* mesh, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum,
                              const D3DXMATRIX* transform) {
    return ComputeMeshBoundingBox(mesh, transform, minimum, maximum);
}
inline HRESULT ComputeSubsetBox(D3DMesh* mesh, const D3DSubsetRecord& record, D3DXVECTOR3* minimum,
                                D3DXVECTOR3* maximum) {
    return ComputeIndexedBoundingBox(mesh, record.indices, minimum, maximum);
}
