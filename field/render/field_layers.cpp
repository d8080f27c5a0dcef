// The layer draws of the field: the draw-order table's lookup, the plain
// and the depth-sorted layer draws, and the sampler filters.

#include <vector>

#include "base/lock.h"
#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_skinning.h"
#include "device/model/model_instance.h"
#include "field/render/field_draw.h"

namespace tavrin::field {

namespace {

// No draw reads bone matrices that the skinning workers are computing: the
// queued jobs are run and waited for, or, with none queued, the skinning
// lock is passed once (a worker just finishing is done then).
void SettleSkinning() {
    // With jobs queued, the flush both runs and awaits them, so the lock is needed just for the
    // other case.
    if (D3D_SkinJobsPending()) {
        D3D_FlushSkinJobs();
    } else {
        // The scope object takes the lock and gives it back at the closing brace. Nothing is done
        // under it; waiting for the holder to leave is the whole purpose.
        CCriticalSectionScope pass(D3D_SkinningLock());
    }
}

// The orders a layer draw walks: 0 to the mode's highest for all orders.
std::vector<std::int32_t> OrdersOf(std::int32_t blend, std::int32_t order) {
    std::vector<std::int32_t> orders;
    // A single order is passed on without comparing it with the layer's highest.
    if (order != kModelAllOrders) {
        orders.push_back(order);
        return orders;
    }
    // The highest order is included, so 2 gives 0, 1, 2. An unknown layer gives -1 and therefore
    // an empty list.
    const std::int32_t highest = GetFieldLayerMaxOrder(blend);
    for (std::int32_t o = 0; o <= highest; ++o)
        orders.push_back(o);
    return orders;
}

bool InTable(std::int32_t blend) {
    // The sign is tested before the cast, so a negative layer is refused as such and not as a huge
    // unsigned number.
    return blend >= 0 && static_cast<std::uint32_t>(blend) < kModelLayers;
}

}  // namespace

// Returns -1 for a layer outside the table, which makes a loop from 0 up to the result run zero
// times.
std::int32_t GetFieldLayerMaxOrder(std::int32_t blend) {
    return InTable(blend) ? CModel::LayerOrders()[static_cast<std::size_t>(blend)] : -1;
}

// Draws order by order and, within an order, model by model, so all models finish order 0 before
// one of them starts order 1. A failing model does not stop the others; the first failure is what
// the caller gets.
HRESULT DrawFieldLayer(D3DApplication&, std::int32_t blend, std::int32_t order, std::uint32_t kind,
                       ::CFieldMap* map) {
    if (!InTable(blend))
        return D3D_OK;
    SettleSkinning();
    ModelRenderContext* context = map ? map->render_context() : nullptr;
    HRESULT first = D3D_OK;
    for (const std::int32_t o : OrdersOf(blend, order)) {
        for (CModel* model : CModel::Instances()) {
            if (!(model->flags & CModel::kVisible))
                continue;
            const HRESULT hr = model->Draw(static_cast<std::uint32_t>(blend), o, kind, context);
            if (SUCCEEDED(first) && FAILED(hr))
                first = hr;
        }
    }
    return first;
}

// Unlike DrawFieldLayer, gathers the subsets of all visible models for an order, sorts them by
// depth and draws them interleaved across models. Sorting stays within one order, so the orders
// keep their sequence.
HRESULT DrawFieldLayerSorted(D3DApplication& owner, std::int32_t blend, std::int32_t order,
                             std::uint32_t kind, ::CFieldMap* map) {
    gfx::Device* device = owner.device;
    if (!InTable(blend) || !device)
        return D3D_OK;
    SettleSkinning();
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    // The matrix starts as identity, so it holds defined values even if the device does not fill
    // it.
    device->GetTransform(D3DTS_VIEW, &view);
    ModelRenderContext own;
    // Collecting needs a context to write into, so without a map a local one serves for this call.
    ModelRenderContext* context = map ? map->render_context() : &own;
    const auto layer = static_cast<std::uint32_t>(blend);
    HRESULT first = D3D_OK;
    for (const std::int32_t o : OrdersOf(blend, order)) {
        // Shared state, held by reference: it is filled before Collect, which receives nothing but
        // the context.
        ModelPassState& pass = CModel::Pass();
        pass.layer = layer;
        pass.order = o;
        pass.mask = kind;
        pass.context = context;
        context->matrix = view;
        context->entries.clear();
        for (CModel* model : CModel::Instances()) {
            if (model->flags & CModel::kVisible)
                model->Collect(context);
        }
        // The callbacks may collect again into the context: the order's
        // entries are taken out first.
        std::vector<ModelDrawEntry> entries;
        entries.swap(context->entries);
        SortDrawEntriesByDepth(entries);

        // Points into the local entries, which stay unchanged during the loop even when a callback
        // refills the context.
        const ModelDrawEntry* previous = nullptr;
        for (const ModelDrawEntry& entry : entries) {
            CModel* model = entry.model;
            D3DSubsetRecord* record = entry.record;
            // Neighbouring entries with the same model, frame and mesh need placing once. For a
            // sorted run A, A, B, A the frame is placed at the first, third and fourth entry,
            // since B has changed it in between.
            const bool new_place = !previous || previous->model != model ||
                                   previous->frame != entry.frame || previous->mesh != entry.mesh;
            if (new_place)
                model->PlaceFrame(entry.frame, entry.mesh);
            if (!previous || previous->mesh != entry.mesh ||
                previous->record->subset != record->subset) {
                const HRESULT prepared = D3D_SkinMeshNow(entry.mesh);
                // A failed skinning ends the whole call, though an earlier failure still takes
                // precedence as the result.
                if (FAILED(prepared))
                    return SUCCEEDED(first) ? prepared : first;
            }
            // Set before the hook may skip the entry, because its placing and skinning are done by
            // now.
            previous = &entry;
            // Written again per entry, as a callback of the previous one may have changed the
            // shared state.
            pass.layer = layer;
            pass.order = o;
            pass.mask = kind;
            pass.context = context;
            // The hook is called with 1 before the draw; a non-zero answer skips both the draw and
            // the closing call with 0.
            if (model->draw_hook &&
                model->draw_hook(model, 1, layer, o, kind, context, model->hook_user))
                continue;
            HRESULT hr = D3D_OK;
            // A callback returning 0 has not handled the subset, so the default draw steps in.
            // DrawFieldMaterial relies on this.
            if (!record->draw || !record->draw(model, entry.frame, entry.mesh, record, context))
                hr = DrawSubsetDefault(entry.mesh, record->subset);
            if (model->draw_hook)
                model->draw_hook(model, 0, layer, o, kind, context, model->hook_user);
            if (FAILED(hr)) {
                if (SUCCEEDED(first))
                    first = hr;
                // Gives up the rest of this order; the next order is still drawn.
                break;
            }
        }
    }
    return first;
}

void SetFieldSamplerFilters(D3DApplication& owner, std::uint32_t first, std::uint32_t last,
                            std::uint32_t min_filter, std::uint32_t mag_filter,
                            std::uint32_t anisotropy) {
    gfx::Device* device = owner.device;
    if (!device)
        return;
    for (std::uint32_t sampler = first; sampler <= last; ++sampler) {
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, min_filter);
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, mag_filter);
        device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, anisotropy);
        // Leaves before the increment: if last were the highest 32-bit value, the counter would
        // wrap to 0 and the loop condition would hold forever.
        if (sampler == last)
            break;
    }
}

}  // namespace tavrin::field
