// The billboards' batch manager: stepping its billboards, drawing them in
// batches, and the quad index table.

#include "effect/runtime/vertex_mgr.h"

#include <cstring>

#include "base/hresult.h"
#include "base/log.h"
#include "base/math/d3dx_math.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

void BuildQuadIndexTable(runtime_t& runtime) {
    // 0xFFFF in the first entry marks a table not yet built. Building puts 0 there, so the
    // managers created later return at once.
    if (runtime.quad_indices[0] != 0xFFFFu)
        return;
    for (std::uint32_t quad = 0; quad < kBatchQuads; ++quad) {
        std::uint16_t* const six = &runtime.quad_indices[quad * 6];
        // The last index, quad × 4 + 3, has to fit 16 bits, which limits kBatchQuads to 16384.
        // Quad 1 gives 4, 5, 6, 6, 5, 7: two triangles sharing the edge 5-6, so a billboard has to
        // write its four corners in zigzag order, not around the edge.
        const auto first = static_cast<std::uint16_t>(quad * 4);
        six[0] = first;
        six[1] = static_cast<std::uint16_t>(first + 1);
        six[2] = static_cast<std::uint16_t>(first + 2);
        six[3] = static_cast<std::uint16_t>(first + 2);
        six[4] = static_cast<std::uint16_t>(first + 1);
        six[5] = static_cast<std::uint16_t>(first + 3);
    }
}

CVertexMgr::CVertexMgr(runtime_t& runtime, std::int32_t category)
    : CEffect(runtime, category, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0, 5), billboard_category(category) {
    const call_scope_t reported(runtime, this, "CVertexMgr", category);
    BuildQuadIndexTable(runtime);
}

CVertexMgr::~CVertexMgr() {
    for (std::int32_t i = 0; i < count; ++i) {
        CBillboard* const billboard = billboards[i];
        if (billboard == nullptr)
            continue;
        // Slot and flag are cleared before the delete, so code that runs during it finds the
        // billboard no longer registered. One with kKeep is only let go and lives on after the
        // manager.
        billboards[i] = nullptr;
        billboard->flags &= ~CBillboard::kRegistered;
        if ((billboard->flags & CBillboard::kKeep) == 0)
            delete billboard;
    }
    CVertexMgr*& entry = runtime().vertex_managers[static_cast<std::size_t>(billboard_category)];
    // The entry may by now hold another manager of this category, which must stay registered.
    if (entry == this)
        entry = nullptr;
}

// Slots are not compacted, so a slot number stays valid until its Remove. The most recently freed
// slot is reused first; otherwise the array is replaced by one that is longer by one, so a pointer
// into the old array does not survive this call.
std::int32_t CVertexMgr::Add(CBillboard* billboard) {
    if (!free_slots.empty()) {
        const std::int32_t slot = free_slots.back();
        free_slots.pop_back();
        billboards[slot] = billboard;
        return slot;
    }
    std::unique_ptr<CBillboard*[]> grown(new CBillboard*[static_cast<std::size_t>(count) + 1]);
    for (std::int32_t i = 0; i < count; ++i)
        grown[i] = billboards[i];
    grown[count] = billboard;
    billboards = std::move(grown);
    return count++;
}

void CVertexMgr::Remove(std::int32_t slot) {
    // The null test keeps a slot from entering free_slots twice, which would let Add give it to
    // two billboards, the second overwriting the first.
    if (slot < 0 || slot >= count || billboards[slot] == nullptr)
        return;
    billboards[slot] = nullptr;
    free_slots.push_back(slot);
}

// Remove only empties the slot, so the billboard's flags can still be read after it. Without kKeep
// the billboard is gone on return, and the caller must not touch it again.
void CVertexMgr::retire(std::int32_t slot, CBillboard* billboard) {
    billboard->flags &= ~CBillboard::kRegistered;
    Remove(slot);
    if ((billboard->flags & CBillboard::kKeep) != 0)
        billboard->flags |= CBillboard::kUpdated;
    else
        delete billboard;
}

bool CVertexMgr::Update(double dt) {
    const std::uint32_t run_mask = runtime().run_mask;
    // The loop goes by index and reads count and the array anew each time, so an Add made during a
    // billboard's Update does not break it.
    for (std::int32_t i = 0; i < count; ++i) {
        CBillboard* const billboard = billboards[i];
        if (billboard == nullptr)
            continue;
        const double scaled = dt * billboard->speed;
        // A negative time is a start delay. It runs down whatever the run mask says, and until it
        // reaches 0 the billboard is not updated.
        if (billboard->time < 0.0) {
            billboard->time += scaled;
            if (billboard->time < 0.0)
                continue;
        }
        // A billboard not yet updated, or in a group that is not running, gets a step of 0. It is
        // still updated, so it stands still but can be retired.
        const bool runs = (billboard->flags & CBillboard::kUpdated) != 0 &&
                          (billboard->update_group & run_mask) != 0;
        const double step = runs ? scaled : 0.0;
        billboard->time += step;
        if (billboard->Update(step))
            billboard->flags |= CBillboard::kUpdated;
        else
            retire(i, billboard);
    }
    return live() > 0;
}

void CVertexMgr::start_batch(const CBillboard& billboard) {
    batch_texture = billboard.texture_object();
    batch_depth_test = billboard.depth_test;
    batch_fvf = billboard.GetFVF();
    batch_stride = billboard.GetStride();
}

void CVertexMgr::flush() {
    runtime_t& rt = runtime();
    const std::uint32_t n = rt.vertex_count;
    if (n == 0)
        return;
    // Reset before the device is looked up, so without a device the vertices are dropped and the
    // next batch still starts at the front of the buffer.
    rt.vertex_count = 0;
    effect_device_t* const owner = rt.device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    if (device == nullptr)
        return;
    device->SetFVF(batch_fvf);
    const HRESULT set =
        device->SetTexture(0, batch_texture != nullptr ? batch_texture->texture : nullptr);
    if (FAILED(set))
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(set).c_str());
    device->SetRenderState(D3DRS_ZENABLE, batch_depth_test);
    // Four vertices make two triangles, hence n / 2: 12 vertices are 6 triangles. This holds only
    // while each billboard writes whole quads.
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n, n / 2, rt.quad_indices.data(),
                                   D3DFMT_INDEX16, rt.vertex_buffer.data(), batch_stride);
}

bool CVertexMgr::Draw() {
    if (live() <= 0)
        return false;
    runtime_t& rt = runtime();
    const std::uint32_t pass_mask = rt.draw_mask;
    {
        graphic::sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        graphic::sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        graphic::render_state_guard_t depth(D3DRS_ZENABLE, 0);
        graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
        if (effect_device_t* const owner = rt.device()) {
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            owner->set_world(identity);
        }
        // Opens the first batch, so that the comparisons and the stride below have values that
        // belong to this pass. A billboard still in its delay may be picked; that draws nothing,
        // as the vertex count is 0.
        for (std::int32_t i = 0; i < count; ++i) {
            if (billboards[i] != nullptr && (billboards[i]->draw_mask & pass_mask) != 0) {
                start_batch(*billboards[i]);
                break;
            }
        }
        rt.vertex_count = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            CBillboard* const billboard = billboards[i];
            if (billboard == nullptr || billboard->time < 0.0 ||
                (billboard->draw_mask & pass_mask) == 0)
                continue;
            // A billboard added since the last Update gets a step of 0 here before its vertices
            // are written. If that ends it, it is retired undrawn.
            if ((billboard->flags & CBillboard::kUpdated) == 0) {
                if (!billboard->Update(0.0)) {
                    retire(i, billboard);
                    continue;
                }
                billboard->flags |= CBillboard::kUpdated;
            }
            // Billboards are drawn in slot order and not sorted, so textures A, A, B, A take three
            // draw calls. Room for the largest billboard is checked beforehand, as the number of
            // vertices is known only once they are written.
            if (billboard->texture_object() != batch_texture ||
                billboard->depth_test != batch_depth_test || billboard->GetFVF() != batch_fvf ||
                rt.vertex_count + kMaxBillboardVertices > kBatchVertices) {
                // The flush has to come first: it draws the collected vertices with the old batch
                // state, which start_batch overwrites.
                flush();
                start_batch(*billboard);
            }
            rt.vertex_count += billboard->WriteVertices(
                &rt.vertex_buffer[static_cast<std::size_t>(rt.vertex_count) * batch_stride]);
        }
        // Draws the last batch, which no later change of state would flush, while the state guards
        // above are still in scope.
        flush();
    }
    return live() > 0;
}

}  // namespace tavrin::effect
