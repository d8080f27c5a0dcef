/*
 * Decides whether a device call's arguments and bound objects are acceptable, and works out what
 * the caller needs to carry the call out: clipped rectangles, vertex counts, gathered vertices or
 * the objects behind the pointers. Surfaces are resolved to the device's own buffers through
 * OwnBuffer or to stored levels through OwnStored, then judged by usage, pool or format. The draw
 * checks share CheckShape, which must accept the layout and byte count before the offsets into
 * buffers are trusted. Indexed draws end in GatherIndexed, which turns them into plain vertex
 * runs.
 */
#include "device/gfx/call_rules.h"

#include <algorithm>
#include <cstring>

#include "device/gfx/device_state.h"
#include "device/gfx/gfx_buffers.h"
#include "device/gfx/pixel_format.h"
#include "device/gfx/present_rules.h"
#include "device/gfx/stored_resources.h"
#include "device/gfx/stream_state.h"

namespace gfx {

HRESULT BufferSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// Reads the host through the shared link under its mutex, since the surface may outlive the
// device. The pointer returned carries no reference; GetDevice is the call that adds one.
const Device* BufferSurface::owner() const {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    return link_->host ? link_->host->HostDevice() : nullptr;
}

HRESULT BufferSurface::GetDevice(Device** out) {
    // The lock spans both the lookup and the AddRef inside HandOut, so the host is not read under
    // one lock and used under another.
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    Device* device = link_->host ? link_->host->HostDevice() : nullptr;
    // HandOut is skipped when the device is gone, so the caller's pointer has to be cleared here.
    if (out && !device)
        *out = nullptr;
    return device ? HandOut(device, out) : D3DERR_INVALIDCALL;
}

BufferSurface* OwnBuffer(Surface* surface, const Device* device) {
    auto* own = dynamic_cast<BufferSurface*>(surface);
    // The cast yields null for a null surface or another kind of surface, and the owner comparison
    // then turns away buffers made by a different device.
    return own && own->owner() == device ? own : nullptr;
}

void DescribeBuffers(const D3DPRESENT_PARAMETERS& params, BufferSurface* back,
                     BufferSurface* depth) {
    // The values follow the field order of D3DSURFACE_DESC, so the two must change together. The
    // usage flag written here is what IsRenderTarget and IsDepthStencil test later.
    back->set_desc({params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                    D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality,
                    params.BackBufferWidth, params.BackBufferHeight});
    depth->set_desc({params.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                     D3DPOOL_DEFAULT, params.MultiSampleType, params.MultiSampleQuality,
                     params.BackBufferWidth, params.BackBufferHeight});
}

void TargetBinding::Set(Surface* target, BufferSurface* depth) {
    // References first, so that rebinding the same objects keeps them.
    target_ = Ref<Surface>::share(target);
    depth_ = Ref<BufferSurface>::share(depth);
    // The description is a snapshot taken at binding time. If set_desc changes the surface
    // afterwards, width() and height() keep the old size until Set is called again.
    target_desc_ = {};
    if (target_)
        target_->GetDesc(&target_desc_);
}

HRESULT TargetBinding::GetRenderTarget(std::uint32_t index, Surface** out) const {
    if (out)
        *out = nullptr;
    if (index != 0 || !out)
        return D3DERR_INVALIDCALL;
    if (!target_)
        return D3DERR_NOTFOUND;
    // HandOut adds a reference for the caller, separate from the one the binding holds, so a later
    // Set does not invalidate the caller's pointer.
    return HandOut(target_.get(), out);
}

HRESULT TargetBinding::GetDepthStencilSurface(Surface** out) const {
    if (out)
        *out = nullptr;
    if (!out)
        return D3DERR_INVALIDCALL;
    if (!depth_)
        return D3DERR_NOTFOUND;
    // The template argument is spelled out because deduction would find BufferSurface from the
    // first argument and Surface from the second, and fail.
    return HandOut<Surface>(depth_.get(), out);
}

// The flag belongs to the caller and changes only on success, so a refused nested begin leaves the
// open scene open.
HRESULT BeginSceneRule(bool& in_scene) {
    if (in_scene)
        return D3DERR_INVALIDCALL;
    in_scene = true;
    return D3D_OK;
}

HRESULT EndSceneRule(bool& in_scene) {
    if (!in_scene)
        return D3DERR_INVALIDCALL;
    in_scene = false;
    return D3D_OK;
}

HRESULT CheckGetBackBuffer(std::uint32_t swap_chain, std::uint32_t index,
                           std::uint32_t back_buffer_count, Surface** out) {
    if (out)
        *out = nullptr;
    // Indices count from 0, so with a back_buffer_count of 1 only index 0 passes, and with 0 none
    // does.
    return swap_chain != 0 || index >= back_buffer_count || !out ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CheckGetDisplayMode(std::uint32_t swap_chain, const D3DDISPLAYMODE* mode) {
    return swap_chain != 0 || !mode ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CheckCursorImage(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                         const D3DSURFACE_DESC* image) {
    if (!image || image->Format != D3DFMT_A8R8G8B8 || image->Width == 0 || image->Height == 0 ||
        image->Width > 256 || image->Height > 256) {
        return D3DERR_INVALIDCALL;
    }
    // The hot spot is a pixel position, hence the strict comparison: a 32 x 32 image accepts 31
    // but refuses 32.
    return hot_spot_x < image->Width && hot_spot_y < image->Height ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckSetRenderTarget(std::uint32_t index, Surface* target, const Device* device,
                             const ResourceHost* host) {
    const BufferSurface* buffer = OwnBuffer(target, device);
    // A buffer is judged by its usage flag alone. Only when the target is not one of this device's
    // buffers is it looked up among the host's stored resources.
    const bool usable =
        buffer ? buffer->IsRenderTarget() : target && IsRenderTargetLevel(OwnStored(target, host));
    return index == 0 && usable ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckSetDepthStencil(Surface* surface, const Device* device, BufferSurface** depth) {
    *depth = nullptr;
    // Null is a valid request to unbind, so it succeeds with `depth` left null; callers must look
    // at the result code to tell it from a refusal.
    if (!surface)
        return D3D_OK;
    BufferSurface* own = OwnBuffer(surface, device);
    if (!own || !own->IsDepthStencil())
        return D3DERR_INVALIDCALL;
    *depth = own;
    return D3D_OK;
}

HRESULT CheckClear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags, float z,
                   const BufferSurface* depth) {
    // Both mismatches are refused: a count without rectangles and rectangles with a count of 0.
    if ((rect_count != 0) != (rects != nullptr))
        return D3DERR_INVALIDCALL;
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    // This must come before the stencil test, which reads the format through `depth`.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && StencilBitsOf(depth->desc().Format) == 0)
        return D3DERR_INVALIDCALL;
    // The condition is written as a negated range because comparisons with NaN are false; testing
    // z < 0 or z > 1 instead would let NaN through.
    if (!(z >= 0.0f && z <= 1.0f))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

std::vector<RECT> ClearAreas(const D3DVIEWPORT9& viewport, std::uint32_t width,
                             std::uint32_t height, std::uint32_t rect_count, const D3DRECT* rects) {
    // The edges are kept in 64 bits because X + Width can exceed 32 bits, and because rectangle
    // corners are signed while the viewport is unsigned.
    const std::int64_t vl = viewport.X, vt = viewport.Y;
    const std::int64_t vr = vl + viewport.Width, vb = vt + viewport.Height;
    // Without rectangles the loop runs once, with the viewport itself as the area.
    const std::uint32_t count = rects ? rect_count : 1;
    std::vector<RECT> areas;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int64_t l = vl, t = vt, r = vr, b = vb;
        if (rects) {
            // Intersection takes the larger left and top and the smaller right and bottom. With a
            // viewport from 0 to 640, a rectangle from 600 to 700 becomes 600 to 640, and one
            // starting at -10 starts at 0.
            l = std::max<std::int64_t>(l, rects[i].x1);
            t = std::max<std::int64_t>(t, rects[i].y1);
            r = std::min<std::int64_t>(r, rects[i].x2);
            b = std::min<std::int64_t>(b, rects[i].y2);
        }
        r = std::min<std::int64_t>(r, width);
        b = std::min<std::int64_t>(b, height);
        // Pieces that miss the viewport or the target come out reversed or empty. They are dropped
        // before the narrowing casts, so the result may hold fewer areas than rectangles given, or
        // none.
        if (r <= l || b <= t)
            continue;
        areas.push_back(RECT{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                             static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)});
    }
    return areas;
}

bool FillRectWithin(const D3DSURFACE_DESC& d, const RECT* rect, RECT* out) {
    if (!rect) {
        *out = RECT{0, 0, static_cast<std::int32_t>(d.Width), static_cast<std::int32_t>(d.Height)};
        return true;
    }
    // The sign and order tests come first: they prove right and bottom are not negative, which
    // makes the unsigned casts sound. Right and bottom are exclusive, so right may equal Width,
    // and an empty rectangle passes.
    if (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > d.Width ||
        static_cast<std::uint32_t>(rect->bottom) > d.Height)
        return false;
    *out = *rect;
    return true;
}

HRESULT CheckBufferFill(const BufferSurface* surface, const RECT* rect, RECT* out) {
    // The order matters: the null test guards the later two, and `out` is written only once the
    // surface is known to be a render target.
    if (!surface || !surface->IsRenderTarget() || !FillRectWithin(surface->desc(), rect, out))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CheckStoredCopy(Unknown* source, Unknown* destination, const ResourceHost* host,
                        StoredResource** from, StoredResource** to) {
    *from = OwnStored(source, host);
    *to = OwnStored(destination, host);
    // Both results are stored before the verdict, so after a refusal one of them may still be set.
    return *from && *to ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckTextureBinding(BaseTexture* texture, const ResourceHost* host) {
    if (!texture)
        return D3D_OK;
    StoredResource* own = OwnStored(texture, host);
    // This relies on the numeric order of the Direct3D pools: default is 0 and managed is 1, while
    // system memory (2) and scratch (3) lie above and are refused.
    return own && own->Store()->pool() <= D3DPOOL_MANAGED ? D3D_OK : D3DERR_INVALIDCALL;
}

namespace {

// Fills `shape` before judging it, so its contents count only when the result is a success. Six
// vertices at a stride of 20 make 120 bytes, which is held against kMaxDrawBytes; GatherIndexed
// relies on that bound when it sizes its output.
HRESULT CheckShape(D3DPRIMITIVETYPE type, std::uint32_t primitive_count, std::uint32_t stride,
                   std::uint32_t fvf, DrawShape* shape) {
    shape->layout = DecodeFvf(fvf);
    shape->vertex_count = VertexCountOf(type, primitive_count);
    const FvfLayout& layout = shape->layout;
    if (shape->vertex_count == 0 || !layout.valid || layout.position_floats == 0 ||
        stride < layout.size || shape->vertex_count * stride > kMaxDrawBytes)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

HRESULT CheckDraw(D3DPRIMITIVETYPE type, std::uint32_t primitive_count, const void* vertices,
                  std::uint32_t stride, std::uint32_t fvf, DrawShape* shape) {
    // The shape is computed even when `vertices` is null, so `shape` is written on that path too.
    const HRESULT hr = CheckShape(type, primitive_count, stride, fvf, shape);
    return vertices ? hr : D3DERR_INVALIDCALL;
}

HRESULT CheckStreamDraw(const StreamState& streams, D3DPRIMITIVETYPE type,
                        std::uint32_t start_vertex, std::uint32_t primitive_count,
                        std::uint32_t fvf, DrawShape* shape, const std::uint8_t** first) {
    *first = nullptr;
    const StreamState::Stream& s = streams.stream(0);
    // The cast is unchecked: whatever is bound to stream 0 must be a MemoryVertexBuffer. A null
    // binding stays null and is refused below.
    const auto* buffer = static_cast<const MemoryVertexBuffer*>(s.buffer.get());
    const HRESULT hr = CheckShape(type, primitive_count, s.stride, fvf, shape);
    if (FAILED(hr) || !buffer)
        return D3DERR_INVALIDCALL;
    // Widening before multiplying keeps a large start_vertex from wrapping in 32 bits. With offset
    // 0, stride 20, start_vertex 4 and 6 vertices, reading starts at byte 80 and ends at 200, so
    // the buffer needs at least 200 bytes.
    const std::uint64_t offset = std::uint64_t{s.offset} + std::uint64_t{start_vertex} * s.stride;
    if (offset + shape->vertex_count * s.stride > buffer->bytes().size())
        return D3DERR_INVALIDCALL;
    *first = buffer->bytes().data() + offset;
    return D3D_OK;
}

namespace {

// Gathers the vertices named by `index_count` indices at `indices`; index i
// reads `vertices` + (base + i) * stride, which must end within
// `vertex_bytes`.
HRESULT GatherIndexed(const std::uint8_t* indices, std::uint64_t index_count,
                      D3DFORMAT index_format, const std::uint8_t* vertices,
                      std::uint64_t vertex_bytes, std::uint32_t stride, std::int64_t base,
                      std::uint32_t min_index, std::uint32_t vertex_count,
                      std::vector<std::uint8_t>* gathered) {
    const std::uint32_t index_size = index_format == D3DFMT_INDEX32 ? 4 : 2;
    // Sized once up front so each vertex can be copied straight to its slot. A refusal partway
    // leaves the vector at full size with only some slots filled, so callers must not use it after
    // a failure.
    gathered->resize(index_count * stride);
    for (std::uint64_t k = 0; k < index_count; ++k) {
        std::uint32_t index = 0;
        if (index_size == 4) {
            // The index is copied out bytewise because the caller's index memory need not be
            // aligned.
            std::memcpy(&index, indices + k * 4, 4);
        } else {
            std::uint16_t narrow = 0;
            std::memcpy(&narrow, indices + k * 2, 2);
            index = narrow;
        }
        // The first test keeps the subtraction from wrapping below zero. With min_index 2 and
        // vertex_count 4, indices 2 to 5 pass, and 6 fails because 6 - 2 is 4.
        if (index < min_index || index - min_index >= vertex_count)
            return D3DERR_INVALIDCALL;
        // The sum is signed and 64 bits wide because a base may be negative; the sign is tested
        // before the cast to unsigned. With base 10, index 3 and stride 20, vertex 13 covers bytes
        // 260 to 279, so vertex_bytes must be at least 280.
        const std::int64_t vertex = base + index;
        if (vertex < 0 || static_cast<std::uint64_t>(vertex) * stride + stride > vertex_bytes)
            return D3DERR_INVALIDCALL;
        std::memcpy(gathered->data() + k * stride,
                    vertices + static_cast<std::uint64_t>(vertex) * stride, stride);
    }
    return D3D_OK;
}

bool IsIndexFormat(D3DFORMAT format) {
    return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32;
}

}  // namespace

HRESULT CheckIndexedStreamDraw(const StreamState& streams, D3DPRIMITIVETYPE type,
                               std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index,
                               std::uint32_t primitive_count, std::uint32_t fvf, DrawShape* shape,
                               std::vector<std::uint8_t>* gathered) {
    gathered->clear();
    const StreamState::Stream& s = streams.stream(0);
    const auto* buffer = static_cast<const MemoryVertexBuffer*>(s.buffer.get());
    const auto* index_buffer = static_cast<const MemoryIndexBuffer*>(streams.indices());
    const HRESULT hr = CheckShape(type, primitive_count, s.stride, fvf, shape);
    // GatherIndexed reads anything but INDEX32 as 16-bit, so other formats have to be stopped
    // here.
    if (FAILED(hr) || !buffer || !index_buffer || !IsIndexFormat(index_buffer->format()))
        return D3DERR_INVALIDCALL;
    const std::uint32_t index_size = index_buffer->format() == D3DFMT_INDEX32 ? 4 : 2;
    const std::uint64_t index_count = shape->vertex_count;
    // The index range is proved to fit before any index is read: start_index 6 plus 6 indices of 2
    // bytes needs 24 bytes.
    if ((std::uint64_t{start_index} + index_count) * index_size > index_buffer->bytes().size())
        return D3DERR_INVALIDCALL;
    const std::uint64_t size = buffer->bytes().size();
    // An offset at or past the end would make `size - s.offset` below zero or wrap to a huge
    // limit, which would defeat the bounds test in GatherIndexed.
    if (s.offset >= size)
        return D3DERR_INVALIDCALL;
    return GatherIndexed(index_buffer->bytes().data() + std::uint64_t{start_index} * index_size,
                         index_count, index_buffer->format(), buffer->bytes().data() + s.offset,
                         size - s.offset, s.stride, base_vertex, min_index, vertex_count, gathered);
}

HRESULT CheckIndexedDrawUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                           std::uint32_t vertex_count, std::uint32_t primitive_count,
                           const void* indices, D3DFORMAT index_format, const void* vertices,
                           std::uint32_t stride, std::uint32_t fvf, DrawShape* shape,
                           std::vector<std::uint8_t>* gathered) {
    gathered->clear();
    const HRESULT hr = CheckDraw(type, primitive_count, vertices, stride, fvf, shape);
    if (FAILED(hr) || !indices || !IsIndexFormat(index_format))
        return D3DERR_INVALIDCALL;
    // The caller's memory holds vertices 0 .. min_index + vertex_count - 1.
    const std::uint64_t vertex_bytes = (std::uint64_t{min_index} + vertex_count) * stride;
    // With a base of 0, index i names vertex i from the start of the caller's memory, not from
    // min_index. For min_index 2, vertex_count 4 and stride 20 the limit is 120 bytes, exactly
    // where vertex 5, the last one allowed, ends.
    return GatherIndexed(static_cast<const std::uint8_t*>(indices), shape->vertex_count,
                         index_format, static_cast<const std::uint8_t*>(vertices), vertex_bytes,
                         stride, 0, min_index, vertex_count, gathered);
}

HRESULT CheckStretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                         const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter,
                         const Device* device, const ResourceHost* host, StretchEnds* ends) {
    *ends = StretchEnds{};
    ends->source_buffer = OwnBuffer(source, device);
    ends->destination_buffer = OwnBuffer(destination, device);
    // A surface already recognised as a buffer is not looked up again, so at most one of the
    // buffer and the level is set for each end.
    StoredResource* from = ends->source_buffer ? nullptr : OwnStored(source, host);
    StoredResource* to = ends->destination_buffer ? nullptr : OwnStored(destination, host);
    const bool source_ok =
        (ends->source_buffer && ends->source_buffer->IsRenderTarget()) ||
        (from && from->Store()->pool() == D3DPOOL_DEFAULT &&
         (IsRenderTargetLevel(from) || from->Store()->type() == D3DRTYPE_SURFACE) &&
         !IsBlockFormat(from->Store()->format()));
    const bool destination_ok =
        (ends->destination_buffer && ends->destination_buffer->IsRenderTarget()) ||
        IsRenderTargetLevel(to);
    if (!source_ok || !destination_ok)
        return D3DERR_INVALIDCALL;
    // The levels are handed back only once both ends are accepted, whereas the buffer pointers
    // above are set even when the call is refused.
    ends->source_level = from;
    ends->destination_level = to;
    D3DSURFACE_DESC a{};
    D3DSURFACE_DESC b{};
    source->GetDesc(&a);
    destination->GetDesc(&b);
    // Two stored surfaces count as the same when store, face and level all agree, even if the
    // surface objects differ. Two levels of one texture therefore count as different.
    const bool same =
        (ends->source_buffer && ends->source_buffer == ends->destination_buffer) ||
        (from && to && from->Store() == to->Store() && from->StoreFace() == to->StoreFace() &&
         from->StoreLevel() == to->StoreLevel());
    return CheckStretch(a, source_rect, b, destination_rect, same, filter, &ends->source_rect,
                        &ends->destination_rect);
}

HRESULT CheckRenderTargetData(Surface* source, Surface* destination, const Device* device,
                              const ResourceHost* host, BufferSurface** buffer,
                              StoredResource** level) {
    *buffer = nullptr;
    *level = nullptr;
    StoredResource* to = OwnStored(destination, host);
    if (!to)
        return D3DERR_INVALIDCALL;
    if (BufferSurface* own = OwnBuffer(source, device)) {
        // A buffer's format must equal the destination's exactly, as no conversion is arranged
        // here.
        if (!own->IsRenderTarget() || to->Store()->format() != own->desc().Format)
            return D3DERR_INVALIDCALL;
        *buffer = own;
        return D3D_OK;
    }
    *level = OwnStored(source, host);
    return *level ? D3D_OK : D3DERR_INVALIDCALL;
}

D3DCAPS9 DeviceCapsFor(const AdapterLimits& limits) {
    // Zeroing first means a capability not set below is reported as absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
    caps.ZCmpCaps = 0xFF;  // every comparison
    caps.AlphaCmpCaps = 0xFF;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                             D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    // A limit of 1 means no anisotropy, so the filter bits are offered only above it, in step with
    // MaxAnisotropy.
    if (limits.max_anisotropy > 1) {
        caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    }
    caps.MaxTextureWidth = limits.max_texture_size;
    caps.MaxTextureHeight = limits.max_texture_size;
    caps.MaxAnisotropy = limits.max_anisotropy;
    // These limits come from the shared constants rather than literals, so the reported values
    // follow them when they change.
    caps.MaxTextureBlendStages = kTextureStageCount;
    caps.MaxSimultaneousTextures = kTextureStageCount;
    caps.MaxActiveLights = kMaxActiveLights;
    caps.MaxUserClipPlanes = kMaxClipPlanes;
    caps.MaxPointSize = limits.max_point_size;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.NumSimultaneousRTs = 1;
    caps.NumberOfAdaptersInGroup = 1;
    return caps;
}

}  // namespace gfx
