// The camera-facing billboard: construction, the track update, the screen
// rectangle, drawing one at once, and registration with its manager.

#include "effect/runtime/billboard.h"

#include <cstring>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/vertex_mgr.h"

namespace tavrin::effect {
namespace {

// Runs a colour track: base = the base colour as four floats, the result
// packed into the current colour.
bool run_colour(CBillboard& b) {
    float base[4];
    float value[4];
    UnpackColor4f(b.base.colour, base);
    // The output starts as the current colour, so a channel the track function leaves unwritten
    // keeps its present value.
    UnpackColor4f(b.current.colour, value);
    const bool running = EvaluateTrack(value, base, b.time, b.colour_track, b.lifetime);
    b.current.colour = PackColor4f(value);
    return running;
}

// Runs an alpha track: base = the base alpha, the result × 255 (truncated)
// the current colour's alpha.
bool run_alpha(CBillboard& b) {
    float value = static_cast<float>(b.current.colour >> 24) / 255.0f;
    const bool running = EvaluateTrack(&value, &b.base_alpha, b.time, b.alpha_track, b.lifetime);
    // Only the top byte is replaced. Red, green and blue stay as the colour track left them.
    b.current.colour = (b.current.colour & 0x00FFFFFFu) | ColourByte(value) << 24;
    return running;
}

}  // namespace

CBillboard::CBillboard(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
                       double lifetime)
    : category(category),
      base(param),
      lifetime(lifetime),
      base_alpha(static_cast<float>(param.colour >> 24) / 255.0f),
      update_group(runtime.spawn_scope != 0 ? 2u : 1u),
      current(param),
      runtime_(&runtime) {
    const call_scope_t reported(runtime, this, "CBillboard", param, category, lifetime);
}

CBillboard::CBillboard(const CBillboard& other) = default;

CBillboard::~CBillboard() {
    // The copy constructor copies flags and slot too, so a copy must have kRegistered cleared or
    // its deletion would remove the original's slot. The range test guards the table of 16
    // managers.
    if ((flags & kRegistered) == 0 || category < 0 || category >= 16)
        return;
    if (CVertexMgr* const manager = runtime_->vertex_managers[static_cast<std::size_t>(category)])
        manager->Remove(slot);
}

bool CBillboard::Update(double) {
    // Time is not advanced here, and a negative time (a start delay) also takes this branch.
    if (time < lifetime) {
        EvaluateTrack(current.position, base.position, time, position_track, lifetime);
        EvaluateTrack(current.size, base.size, time, size_track, lifetime);
        EvaluateTrack(current.pivot, base.pivot, time, pivot_track, lifetime);
        EvaluateTrack(&current.rotation, &base.rotation, time, rotation_track, lifetime);
        if (colour_track.function != TrackDefault)
            run_colour(*this);
        // The colour track writes alpha as well. Running the alpha track after it lets the alpha
        // track have the last word.
        if (alpha_track.function != TrackDefault)
            run_alpha(*this);
        EvaluateTrack(current.uv, base.uv, time, uv_track, lifetime);
        return true;
    }
    // With no running bit set, which is the default, the first update at or past the lifetime ends
    // the billboard.
    if (running == 0)
        return false;
    // Bits are only ever cleared here. A track that returns false has still written its last
    // value, which then stays in the current record because the track is not evaluated again.
    const auto keep = [this](std::uint32_t bit, bool still) {
        if (!still)
            running &= ~bit;
    };
    if (running & kRunPosition)
        keep(kRunPosition,
             EvaluateTrack(current.position, base.position, time, position_track, lifetime));
    if (running & kRunSize)
        keep(kRunSize, EvaluateTrack(current.size, base.size, time, size_track, lifetime));
    if (running & kRunPivot)
        keep(kRunPivot, EvaluateTrack(current.pivot, base.pivot, time, pivot_track, lifetime));
    if (running & kRunRotation)
        keep(kRunRotation,
             EvaluateTrack(&current.rotation, &base.rotation, time, rotation_track, lifetime));
    // Past the lifetime the bit alone decides. The track is not compared with TrackDefault as it
    // is above.
    if (running & kRunColour)
        keep(kRunColour, run_colour(*this));
    if (running & kRunAlpha)
        keep(kRunAlpha, run_alpha(*this));
    if (running & kRunUV)
        keep(kRunUV, EvaluateTrack(current.uv, base.uv, time, uv_track, lifetime));
    return running != 0;
}

void CBillboard::DrawNow() {
    draw_now(D3DPT_TRIANGLESTRIP, 2);
}

void CBillboard::draw_now(std::uint32_t type, std::uint32_t primitives) {
    // Room for four screen vertices of 32 bytes, 128 in all, which also holds four world vertices
    // of 28 bytes.
    alignas(16) std::uint8_t vertices[kMaxBillboardVertices * sizeof(screen_vertex_t)];
    // No vertices means the device is left untouched.
    if (WriteVertices(vertices) == 0)
        return;
    effect_device_t* const owner = runtime_->device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    if (device == nullptr)
        return;
    device->SetFVF(GetFVF());
    const D3DTexture* const bound = texture.get();
    // A null texture unbinds stage 0, so an untextured billboard does not pick up the texture of
    // an earlier draw.
    const HRESULT set = device->SetTexture(0, bound != nullptr ? bound->texture : nullptr);
    // A failure is only logged, and the draw still goes ahead.
    if (FAILED(set))
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(set).c_str());
    // The stride has to describe the same vertex layout as the FVF set above, so a class that
    // overrides one of the two must override the other.
    device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), primitives, vertices, GetStride());
}

std::uint32_t CBillboard::vertex_colour(std::uint32_t argb) const {
    return category == 6 ? PremultiplyAlpha(argb) : argb;
}

void CBillboard::scaled_uv(float uv[4]) const {
    std::memcpy(uv, current.uv, sizeof(current.uv));
    const D3DTexture* const t = texture.get();
    if (t == nullptr)
        return;
    // An image 200 wide in a texture 256 wide gives 0.78125, so a u of 1 ends at the image's edge
    // and not in the padding. A zero texture size leaves the coordinate unscaled.
    const float su = t->texture_width != 0
                         ? static_cast<float>(t->image_width) / static_cast<float>(t->texture_width)
                         : 1.0f;
    const float sv = t->texture_height != 0 ? static_cast<float>(t->image_height) /
                                                  static_cast<float>(t->texture_height)
                                            : 1.0f;
    uv[0] *= su;
    uv[2] *= su;
    uv[1] *= sv;
    uv[3] *= sv;
}

std::uint32_t CBillboard::GetFVF() const {
    return kScreenVertexFVF;
}

std::uint32_t CBillboard::GetStride() const {
    return sizeof(screen_vertex_t);
}

void CBillboard::GetScreenRect(float out[4]) const {
    const float x = current.position[0];
    const float y = current.position[1];
    const float w = current.size[0];
    const float h = current.size[1];
    // The size counts from the centre, so it is half the full extent: x 100, w 20 and pivot 0 give
    // 80 to 120, while pivot 1 gives 60 to 100. Y grows upward, which puts the top at the larger
    // value.
    out[0] = x - (current.pivot[0] + 1.0f) * w;
    out[1] = y + (current.pivot[1] + 1.0f) * h;
    out[2] = x + (1.0f - current.pivot[0]) * w;
    out[3] = y - (1.0f - current.pivot[1]) * h;
}

CBillboard* CBillboard::Register(CBillboard* billboard) {
    if (billboard == nullptr)
        return nullptr;
    if (billboard->category < 0 || billboard->category >= 16) {
        // Mended: a category past the table of 16 managers wrote beyond it.
        LogPrintf("CBillboard::Register: category %d has no batch manager", billboard->category);
        // The billboard is gone after this, so callers must go on with the returned pointer and
        // not the one they passed in. The destructor makes the same range test and does not touch
        // the table.
        delete billboard;
        return nullptr;
    }
    runtime_t& runtime = billboard->runtime();
    // A reference to the table entry, so the assignment below stores the new manager for later
    // billboards of this category.
    CVertexMgr*& manager = runtime.vertex_managers[static_cast<std::size_t>(billboard->category)];
    if (manager == nullptr) {
        // The batch manager is the registry's own, not a call of the caller.
        const call_hidden_t hidden(runtime);
        manager = new CVertexMgr(runtime, billboard->category);
    }
    // Registering twice keeps the first slot. A second Add would leave an entry behind, since the
    // destructor removes just one.
    if ((billboard->flags & kRegistered) == 0) {
        billboard->slot = manager->Add(billboard);
        billboard->flags |= kRegistered;
    }
    return billboard;
}

}  // namespace tavrin::effect
