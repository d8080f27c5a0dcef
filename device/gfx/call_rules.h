#pragma once

// The argument and state rules of the device calls, kept once for both back
// ends (the OpenGL device and the recorder): a back end checks a call here,
// then does the call's effect. The recorder is what every drawing test
// trusts, so a rule that held there and not on the real device (or the other
// way round) would let a test pass that the game fails. Rules of the state
// calls live in device/device_state.h and device/stream_state.h, those of
// formats and presentation parameters in device/present_rules.h, those of
// textures and plain surfaces in device/stored_resources.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/ref.h"
#include "device/gfx/d3d_records.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"

namespace gfx {

class ResourceHost;
class StoredResource;
struct HostLink;
class StreamState;

// The back buffer and depth-stencil buffer of a device, and the recorder's
// render-target and depth-stencil surfaces: never lockable. The device owns
// them, so they hold no reference to it.
// A buffer of a device: its back buffer, its automatic depth buffer or a
// stand-alone target or depth-stencil surface. It knows its device through
// the device's link, so it may outlive the device.
class BufferSurface final : public Surface {
public:
    BufferSurface(std::shared_ptr<HostLink> link, const D3DSURFACE_DESC& desc)
        : link_(std::move(link)), desc_(desc) {}
    ~BufferSurface() override {
        if (release_)
            release_();
    }

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT GetDevice(Device** out) override;
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, std::uint32_t) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

    // The device that made it; null once that device is gone.
    const Device* owner() const;
    const D3DSURFACE_DESC& desc() const { return desc_; }
    void set_desc(const D3DSURFACE_DESC& desc) { desc_ = desc; }
    bool IsRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsDepthStencil() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }

    // A back end's own name for the buffer (0: its device's own buffers),
    // and what it does when the surface goes; set once when it is made.
    std::uint32_t backend_name = 0;
    void set_release(std::function<void()> release) { release_ = std::move(release); }

private:
    std::shared_ptr<HostLink> link_;
    D3DSURFACE_DESC desc_;
    std::function<void()> release_;
};

// The buffer surface of `device` behind `surface`; null for anything else.
BufferSurface* OwnBuffer(Surface* surface, const Device* device);
// Describes the back buffer and the depth-stencil buffer made for `params`.
void DescribeBuffers(const D3DPRESENT_PARAMETERS& params, BufferSurface* back,
                     BufferSurface* depth);

// The render target and the depth-stencil surface in use, each held with a
// reference.
class TargetBinding {
public:
    // `target` is a buffer surface or a render-target texture's level.
    void Set(Surface* target, BufferSurface* depth);
    void Clear() { Set(nullptr, nullptr); }

    Surface* target() const { return target_.get(); }
    BufferSurface* depth() const { return depth_.get(); }
    const D3DSURFACE_DESC& target_desc() const { return target_desc_; }
    // The target's size; 0 without a target.
    std::uint32_t width() const { return target_ ? target_desc_.Width : 0; }
    std::uint32_t height() const { return target_ ? target_desc_.Height : 0; }

    // The Get calls: D3DERR_INVALIDCALL for a bad index or a null `out`,
    // D3DERR_NOTFOUND when nothing is bound; the caller gets a reference.
    HRESULT GetRenderTarget(std::uint32_t index, Surface** out) const;
    HRESULT GetDepthStencilSurface(Surface** out) const;

private:
    Ref<Surface> target_;
    Ref<BufferSurface> depth_;
    D3DSURFACE_DESC target_desc_{};
};

// Hands `object` (may be null) to the caller with a reference of its own;
// D3DERR_INVALIDCALL for a null `out`.
template <class T>
HRESULT HandOut(T* object, T** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    if (object)
        object->AddRef();
    *out = object;
    return D3D_OK;
}

// BeginScene and EndScene: scenes do not nest, and an end needs a begin.
HRESULT BeginSceneRule(bool& in_scene);
HRESULT EndSceneRule(bool& in_scene);

// GetBackBuffer's arguments against a device of `back_buffer_count` back
// buffers (`out` is cleared first).
HRESULT CheckGetBackBuffer(std::uint32_t swap_chain, std::uint32_t index,
                           std::uint32_t back_buffer_count, Surface** out);
HRESULT CheckGetDisplayMode(std::uint32_t swap_chain, const D3DDISPLAYMODE* mode);
// SetCursorProperties: an A8R8G8B8 image (its description) of 1..256
// pixels each way with the hot spot inside it.
HRESULT CheckCursorImage(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                         const D3DSURFACE_DESC* image);

// SetRenderTarget: index 0, and a render-target buffer surface of the
// device or the level of a render-target texture of `host`.
HRESULT CheckSetRenderTarget(std::uint32_t index, Surface* target, const Device* device,
                             const ResourceHost* host);
// SetDepthStencilSurface: null (none) or a depth-stencil buffer surface of
// the device, given back in `depth`.
HRESULT CheckSetDepthStencil(Surface* surface, const Device* device, BufferSurface** depth);

// Clear: rectangles and their count agree, known flags (at least one), a
// depth-stencil surface for depth and stencil, stencil bits for stencil,
// and a depth value in 0..1 (NaN is not).
HRESULT CheckClear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags, float z,
                   const BufferSurface* depth);
// What a clear covers: the viewport, or each rectangle cut to it, cut to the
// target's `width` x `height`; empty pieces are left out.
std::vector<RECT> ClearAreas(const D3DVIEWPORT9& viewport, std::uint32_t width,
                             std::uint32_t height, std::uint32_t rect_count, const D3DRECT* rects);

// The rectangle a colour fill of a `d`-sized surface covers: the whole
// surface for a null `rect`; false for a rectangle that is reversed or
// leaves the surface.
bool FillRectWithin(const D3DSURFACE_DESC& d, const RECT* rect, RECT* out);
// ColorFill of a buffer surface: a render-target buffer of the device and a
// rectangle inside it (`out`, the filled rectangle).
HRESULT CheckBufferFill(const BufferSurface* surface, const RECT* rect, RECT* out);

// UpdateSurface and UpdateTexture: both are textures or plain surfaces of
// `host`, given back in `from` and `to`.
HRESULT CheckStoredCopy(Unknown* source, Unknown* destination, const ResourceHost* host,
                        StoredResource** from, StoredResource** to);

// SetTexture: null (unbinds), or a texture of `host`'s device in the default
// or managed pool.
HRESULT CheckTextureBinding(BaseTexture* texture, const ResourceHost* host);

// The most vertex bytes one draw may read.
inline constexpr std::uint64_t kMaxDrawBytes = std::uint64_t{1} << 28;

// A draw's vertices as the rules take them.
struct DrawShape {
    FvfLayout layout;
    std::uint64_t vertex_count = 0;
};
// DrawPrimitiveUP: vertices given, a known type with primitives, a vertex
// format with a position, a stride that holds one vertex and at most
// kMaxDrawBytes in all.
HRESULT CheckDraw(D3DPRIMITIVETYPE type, std::uint32_t primitive_count, const void* vertices,
                  std::uint32_t stride, std::uint32_t fvf, DrawShape* shape);
// DrawPrimitive from stream 0: as CheckDraw, with the vertices read from
// `start_vertex` on lying inside the bound buffer. `first` receives the
// first vertex's bytes.
HRESULT CheckStreamDraw(const StreamState& streams, D3DPRIMITIVETYPE type,
                        std::uint32_t start_vertex, std::uint32_t primitive_count,
                        std::uint32_t fvf, DrawShape* shape, const std::uint8_t** first);

// Indexed draws: `primitive_count` primitives of `type` whose vertices are
// named by indices (INDEX16 or INDEX32). Every index must lie in
// min_index .. min_index + vertex_count - 1 and name a vertex inside the
// vertex memory; the indices must lie inside the index memory. The vertices
// are gathered in index order into `gathered` (`stride` bytes each), to be
// drawn as DrawPrimitiveUP draws them.
// DrawIndexedPrimitive: indices from `start_index` on in the bound index
// buffer; index i reads vertex base_vertex + i of stream 0.
HRESULT CheckIndexedStreamDraw(const StreamState& streams, D3DPRIMITIVETYPE type,
                               std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index,
                               std::uint32_t primitive_count, std::uint32_t fvf, DrawShape* shape,
                               std::vector<std::uint8_t>* gathered);
// DrawIndexedPrimitiveUP: indices and vertices in the caller's memory;
// index i reads vertex i of `vertices`, which holds min_index + vertex_count
// vertices.
HRESULT CheckIndexedDrawUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                           std::uint32_t vertex_count, std::uint32_t primitive_count,
                           const void* indices, D3DFORMAT index_format, const void* vertices,
                           std::uint32_t stride, std::uint32_t fvf, DrawShape* shape,
                           std::vector<std::uint8_t>* gathered);

// StretchRect's surfaces: sources are a render-target buffer, a render-target
// texture's level or a default-pool off-screen surface (not block-
// compressed); destinations a render-target buffer or a render-target
// texture's level. Then CheckStretch (device/stored_resources.h) on their
// rectangles. The buffer surfaces and stored levels found are given back
// (null where the surface is not one).
struct StretchEnds {
    BufferSurface* source_buffer = nullptr;
    BufferSurface* destination_buffer = nullptr;
    StoredResource* source_level = nullptr;
    StoredResource* destination_level = nullptr;
    RECT source_rect{};
    RECT destination_rect{};
};
HRESULT CheckStretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                         const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter,
                         const Device* device, const ResourceHost* host, StretchEnds* ends);

// GetRenderTargetData: the destination is a stored surface of `host`; a
// buffer source is the device's back buffer of the destination's format.
// `buffer` or `level` receives the source.
HRESULT CheckRenderTargetData(Surface* source, Surface* destination, const Device* device,
                              const ResourceHost* host, BufferSurface** buffer,
                              StoredResource** level);

// The capabilities both back ends report; the limits are the adapter's.
struct AdapterLimits {
    std::uint32_t max_texture_size = 4096;
    std::uint32_t max_anisotropy = 1;
    float max_point_size = 1.0f;
};
D3DCAPS9 DeviceCapsFor(const AdapterLimits& limits);

}  // namespace gfx
