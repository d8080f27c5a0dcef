#pragma once

// The batch manager of one draw category: an effect (update and draw masks
// 0xFFFFFFFF) that steps the billboards of its category with the frame and
// draws them in batches of up to 256 quads from the runtime's shared vertex
// array and quad index table. Made by CBillboard::Register with the first
// billboard of its category, deleted by the registry in the first update
// that finds it empty.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/runtime/effect.h"

class D3DTexture;

namespace tavrin::effect {

class CBillboard;

// Quads per batch, and the vertices they take.
inline constexpr std::uint32_t kBatchQuads = 256;
inline constexpr std::uint32_t kBatchVertices = kBatchQuads * 4;

class CVertexMgr final : public CEffect {
public:
    // Category `category` (0..15), registered as by mode 5; fills the
    // runtime's quad index table the first time.
    CVertexMgr(runtime_t& runtime, std::int32_t category);
    // Deletes every billboard left that lacks the keep flag (kept ones are
    // only let go) and clears its entry of the manager table.
    ~CVertexMgr() override;

    // Every slot in order, the count read again after each: the delay runs
    // down by dt × speed whatever the update groups; then the step dt is dt
    // × speed when the billboard was updated before and its group runs,
    // else 0; time += step dt and its update runs. A dead billboard leaves
    // its slot (deleted unless kept). True while a billboard is left.
    bool Update(double dt) override;
    // Draws the billboards that have started and match the runtime's draw
    // mask, in batches broken by a change of texture, depth test or vertex
    // format and at 1024 vertices, under WRAP addressing, no depth test and
    // no lighting (restored afterwards) and the identity world. A billboard
    // never updated is updated with 0 first. True while a billboard is
    // left.
    bool Draw() override;

    // Takes the most recently freed slot, else a new one; returns it.
    std::int32_t Add(CBillboard* billboard);
    // Empties `slot` and puts it on the free list.
    void Remove(std::int32_t slot);
    // Slots that hold a billboard.
    std::int32_t live() const { return count - static_cast<std::int32_t>(free_slots.size()); }

    std::vector<std::int32_t> free_slots;
    // Grown by exactly one per append, like the registry.
    std::unique_ptr<CBillboard*[]> billboards;
    std::int32_t count = 0;
    std::int32_t billboard_category;
    // The current batch.
    std::uint32_t batch_fvf = 0;
    std::uint32_t batch_stride = 0;
    std::uint8_t batch_depth_test = 0;
    D3DTexture* batch_texture = nullptr;

private:
    // A billboard whose update reported the end: out of its slot, deleted
    // unless kept (then only marked updated).
    void retire(std::int32_t slot, CBillboard* billboard);
    // Draws the batch (when not empty) and empties it.
    void flush();
    void start_batch(const CBillboard& billboard);
};

// Fills the quad index table (quad i: 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3)
// when its first entry is still 0xFFFF.
void BuildQuadIndexTable(runtime_t& runtime);

}  // namespace tavrin::effect
