// Planes: the list, vertices and their transform, drawing and callbacks.
// Textures and surfaces are in d3d_plane_load.cpp.

#include "device/texture/d3d_plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "base/hresult.h"
#include "base/log.h"
#include "base/math/d3dx_math.h"
#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gfx_buffers.h"
#include "device/texture/d3d_texture.h"

namespace {

// Bytes per vertex: 16 for position and rhw, 4 for colour and 8 for each texture coordinate set,
// so 28 or 36. Zero marks a format that CreateVB refuses.
std::uint32_t StrideOf(std::uint32_t fvf) {
    if (fvf == D3DPlane::kFvfTex1)
        return 28;
    if (fvf == D3DPlane::kFvfTex2)
        return 36;
    return 0;
}

// The vertices are kept as raw bytes, so fields are copied in and out instead of being reached
// through a cast pointer, which would break the aliasing rules.
float ReadFloat(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

void WriteFloat(std::uint8_t* p, float f) {
    std::memcpy(p, &f, sizeof(f));
}

std::uint32_t ReadWord(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof(w));
    return w;
}

void WriteWord(std::uint8_t* p, std::uint32_t w) {
    std::memcpy(p, &w, sizeof(w));
}

// Field offsets of both vertex formats.
constexpr std::size_t kX = 0;
constexpr std::size_t kY = 4;
constexpr std::size_t kZ = 8;
// UpdateVertices copies everything from here to the end of the vertex in one block, so the fields
// it computes itself must stay in front.
constexpr std::size_t kRhw = 12;
constexpr std::size_t kColor = 16;
constexpr std::size_t kU = 20;

}  // namespace

// Holds plain pointers without references. A plane is in the list from its constructor to its
// destructor, and the list is used under D3DResourceLock.
D3DPlaneList& D3D_PlaneList() {
    static D3DPlaneList list;
    return list;
}

D3DPlane::D3DPlane() {
    CCriticalSectionScope lock(D3DResourceLock);
    D3D_PlaneList().push_back(this);
}

D3DPlane::~D3DPlane() {
    CCriticalSectionScope lock(D3DResourceLock);
    ReleaseSurfaces();
    ReleaseTexture();
    ReleaseVB();
    name.reset();
    flags &= ~(kHasTexture | kHasSurfaces | kHasVertexBuffer);
    D3DPlaneList& list = D3D_PlaneList();
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

std::int32_t D3DPlane::AddRef() {
    return ++reference_count;
}

std::int32_t D3DPlane::Release() {
    const std::int32_t left = --reference_count;
    // Planes are freed from here, so they must be created with new.
    if (left == 0)
        delete this;
    return left;
}

std::u16string D3DPlane::NameOr(const char16_t* fallback) const {
    return name ? *name : std::u16string(fallback);
}

void D3DPlane::LogFailure(HRESULT hr) const {
    LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), NameOr(u"no name"));
}

void D3DPlane::ReleaseTexture() {
    texture.reset();
    flags &= ~kHasTexture;
}

void D3DPlane::ReleaseSurfaces() {
    surface.reset();
    shadow_surface.reset();
    flags &= ~kHasSurfaces;
}

// Also gives back the memory of the vertex copy. The count, stride and format keep their old
// values, which is why UpdateVertices tests the buffer before using them.
void D3DPlane::ReleaseVB() {
    if (vertex_buffer) {
        vertex_buffer->Release();
        vertex_buffer = nullptr;
    }
    vertex_copy.clear();
    vertex_copy.shrink_to_fit();
    flags &= ~kHasVertexBuffer;
}

// Replaces the plane's vertices and keeps a private copy, from which later transforms are
// computed. The old data is dropped first, so a failure leaves the plane without a vertex buffer,
// and the vertices passed in must not point into the plane's own copy.
HRESULT D3DPlane::CreateVB(D3DPRIMITIVETYPE type, std::uint32_t new_fvf, const void* vertices,
                           std::uint32_t count, std::uint32_t usage, D3DPOOL new_pool) {
    ReleaseVB();
    const std::uint32_t stride = StrideOf(new_fvf);
    if (stride == 0) {
        LogPrintfW(u"%s: invalid fvf format.", u"D3DPlane::CreateVB");
        return E_INVALIDARG;
    }
    // Multiplied in 64 bits: 200,000,000 vertices of 28 bytes would wrap in 32 bits and could slip
    // under the size limit.
    const std::uint64_t bytes = std::uint64_t{count} * stride;
    if ((!vertices && count > 0) || bytes > gfx::kMaxBufferBytes) {
        LogFailure(E_INVALIDARG);
        return E_INVALIDARG;
    }
    try {
        const auto* first = static_cast<const std::uint8_t*>(vertices);
        vertex_copy.assign(first, first + bytes);
    } catch (const std::bad_alloc&) {
        LogFailure(E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
    gfx::Device* device = D3D_CurrentDevice();
    HRESULT hr = device ? device->CreateVertexBuffer(static_cast<std::uint32_t>(bytes), usage,
                                                     new_fvf, new_pool, &vertex_buffer)
                        : E_FAIL;
    if (FAILED(hr)) {
        vertex_buffer = nullptr;
        LogFailure(hr);
        return hr;
    }
    flags |= kHasVertexBuffer;
    // These fields must be set before UpdateVertices runs, since it reads the count and the stride
    // to fill the new buffer.
    primitive_type = type;
    fvf = new_fvf;
    vertex_stride = stride;
    vertex_count = count;
    return UpdateVertices(true);
}

// Recomputes the device buffer from the untouched copy, so repeated changes do not pile up
// rounding errors. With all set, every field is written; otherwise only what the change flags ask
// for.
HRESULT D3DPlane::UpdateVertices(bool all) {
    D3DXMATRIX m, step;
    // Steps apply in the order written: pivot to the origin, flip, scale, rotate, move. With pivot
    // (16, 16), scale 2, no angle and position (100, 50), the vertex (32, 0) becomes (16, -16),
    // then (32, -32), then (132, 18).
    D3DXMatrixTranslation(&m, -pivot[0], -pivot[1], 0.0f);
    // A negative scale is a half turn about the other axis, which mirrors the flat plane; the
    // scaling step then uses the absolute value.
    if (scale[0] < 0.0f)
        m *= *D3DXMatrixRotationY(&step, std::numbers::pi_v<float>);
    if (scale[1] < 0.0f)
        m *= *D3DXMatrixRotationX(&step, std::numbers::pi_v<float>);
    m *= *D3DXMatrixScaling(&step, std::fabs(scale[0]), std::fabs(scale[1]), 1.0f);
    m *= *D3DXMatrixRotationZ(&step, angle);
    m *= *D3DXMatrixTranslation(&step, position[0], position[1], position[2]);

    // Starts as an inside-out rectangle that the first vertex replaces. It stays that way when
    // there are no vertices or when a check below fails.
    bounds[0] = FLT_MAX;
    bounds[1] = FLT_MAX;
    bounds[2] = -FLT_MAX;
    bounds[3] = -FLT_MAX;
    const std::size_t needed = std::size_t{vertex_count} * vertex_stride;
    if (!vertex_buffer || vertex_copy.size() < needed) {
        LogFailure(E_FAIL);
        return E_FAIL;
    }
    void* locked = nullptr;
    // An offset and size of 0 lock the whole buffer.
    HRESULT hr = vertex_buffer->Lock(0, 0, &locked, 0);
    if (FAILED(hr)) {
        LogFailure(hr);
        return hr;
    }
    const bool transform = all || (flags & kTransformChanged);
    const bool centres = (flags & kPixelCentres) != 0;
    const std::uint32_t alpha_only = color & 0xFF000000u;
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        const std::uint8_t* source = vertex_copy.data() + std::size_t{i} * vertex_stride;
        auto* out = static_cast<std::uint8_t*>(locked) + std::size_t{i} * vertex_stride;
        if (all) {
            // rhw, colour and the texture sets as given.
            std::memcpy(out + kRhw, source + kRhw, vertex_stride - kRhw);
        }
        if (transform) {
            // The shift makes the transform act on pixel centres and is undone afterwards.
            // Doubling x = 10 about the origin gives 10.5 * 2 - 0.5 = 20.5, while an unchanged
            // plane keeps its exact coordinates.
            const float offset = centres ? 0.5f : 0.0f;
            const D3DXVECTOR2 p(ReadFloat(source + kX) + offset, ReadFloat(source + kY) + offset);
            D3DXVECTOR4 r;
            D3DXVec2Transform(&r, &p, &m);
            WriteFloat(out + kX, r.x - offset);
            WriteFloat(out + kY, r.y - offset);
            // The transform takes the input's z as 0, so depth comes from the plane's position and
            // not from the source vertex.
            WriteFloat(out + kZ, std::clamp(r.z, 0.0f, 1.0f));
        }
        // A full colour change wins over an alpha change. For alpha alone the red, green and blue
        // come from the copy: 0x80FFFFFF over a vertex of 0xFF336699 writes 0x80336699.
        if (flags & kColorChanged) {
            WriteWord(out + kColor, color);
        } else if (flags & kAlphaChanged) {
            WriteWord(out + kColor, alpha_only | (ReadWord(source + kColor) & 0x00FFFFFFu));
        }
        // Read back from the buffer because a pass that only changes colour leaves the positions
        // in place, and the bounds must still cover them.
        const float x = ReadFloat(out + kX);
        const float y = ReadFloat(out + kY);
        bounds[0] = std::min(bounds[0], x);
        bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x);
        bounds[3] = std::max(bounds[3], y);
    }
    hr = vertex_buffer->Unlock();
    // The failing returns above skip this, so the pending changes are tried again at the next
    // draw.
    flags &= ~kChangedFlags;
    if (FAILED(hr))
        LogFailure(hr);
    return hr;
}

// Gives the plane a second texture coordinate set that starts as a copy of the first. A plane
// already in that format is left alone, and one without vertices fails.
HRESULT D3DPlane::ConvertToTex2() {
    if (vertex_copy.empty())
        return E_FAIL;
    if (fvf == kFvfTex2)
        return S_OK;
    if (fvf != kFvfTex1)
        return E_FAIL;
    std::vector<std::uint8_t> converted;
    try {
        converted.resize(std::size_t{vertex_count} * 36);
    } catch (const std::bad_alloc&) {
        LogFailure(E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        const std::uint8_t* source = vertex_copy.data() + std::size_t{i} * 28;
        std::uint8_t* out = converted.data() + std::size_t{i} * 36;
        std::memcpy(out, source, 28);
        std::memcpy(out + 28, source + kU, 8);
    }
    // Usage and pool must be read now, because CreateVB releases the present buffer before it
    // makes the new one.
    D3DVERTEXBUFFER_DESC desc{};
    std::uint32_t usage = 0;
    D3DPOOL buffer_pool = D3DPOOL_SYSTEMMEM;
    if (vertex_buffer && SUCCEEDED(vertex_buffer->GetDesc(&desc))) {
        usage = desc.Usage;
        buffer_pool = desc.Pool;
    }
    return CreateVB(primitive_type, kFvfTex2, converted.data(), vertex_count, usage, buffer_pool);
}

// The first failing device call skips those after it, and its code is returned. The primitive
// count is the vertex count less 2, as a strip or fan needs: 4 vertices draw 2 triangles.
HRESULT D3DPlane::Draw(bool set_blend) {
    gfx::Device* device = D3D_CurrentDevice();
    HRESULT hr = device ? D3D_OK : E_FAIL;
    if (SUCCEEDED(hr) && (flags & kChangedFlags))
        UpdateVertices(false);
    // D3DTEXF_NONE means the sampler's present filters are kept.
    if (SUCCEEDED(hr) && filter != D3DTEXF_NONE) {
        hr = device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        if (SUCCEEDED(hr))
            hr = device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    }
    // Without set_blend the blend factors already on the device stay in force.
    if (SUCCEEDED(hr) && set_blend) {
        hr = device->SetRenderState(D3DRS_SRCBLEND, source_blend);
        if (SUCCEEDED(hr))
            hr = device->SetRenderState(D3DRS_DESTBLEND, destination_blend);
    }
    if (SUCCEEDED(hr))
        hr = device->SetStreamSource(0, vertex_buffer, 0, vertex_stride);
    if (SUCCEEDED(hr))
        hr = device->SetFVF(fvf);
    if (SUCCEEDED(hr)) {
        hr = device->SetTexture(0, texture ? texture->texture : nullptr);
        if (FAILED(hr)) {
            LogDeviceFailure(u"D3D_SetTexture", hr);
            // Returns at once because the failure has been logged here; falling through would log
            // it twice.
            return hr;
        }
    }
    // A plane without vertices has nothing to draw; the device says so.
    if (SUCCEEDED(hr))
        hr = device->DrawPrimitive(primitive_type, 0, vertex_count >= 2 ? vertex_count - 2 : 0);
    if (FAILED(hr))
        LogFailure(hr);
    return hr;
}

HRESULT D3DPlane::RunCallback(double elapsed) {
    if (!callback)
        return S_OK;
    // Held across the call, so a callback that lets its plane go does not
    // leave this call on a freed plane.
    AddRef();
    HRESULT hr = S_OK;
    // A callback reports failure by returning 0.
    if (callback(this, elapsed, user_data) == 0) {
        hr = E_FAIL;
        LogFailure(hr);
    }
    // This may free the plane, so no member may be used after it; the result is kept in a local.
    Release();
    return hr;
}

void D3D_RunPlaneCallbacks(double elapsed) {
    CCriticalSectionScope lock(D3DResourceLock);
    D3DPlaneList& list = D3D_PlaneList();
    // Marking first settles which planes are due before any callback can alter the list.
    for (D3DPlane* plane : list) {
        if (plane->callback)
            plane->flags |= D3DPlane::kCallbackPending;
    }
    for (;;) {
        // The search restarts from the front each time because a callback may create or free
        // planes, which can invalidate iterators. If one callback frees another marked plane, its
        // destructor removes it from the list and it is simply not found.
        const auto it = std::find_if(list.begin(), list.end(), [](const D3DPlane* plane) {
            return (plane->flags & D3DPlane::kCallbackPending) != 0;
        });
        if (it == list.end())
            break;
        D3DPlane* plane = *it;
        // Cleared before the call, both so that the loop comes to an end and because the plane may
        // be gone afterwards.
        plane->flags &= ~D3DPlane::kCallbackPending;
        plane->RunCallback(elapsed);
    }
}

void D3D_DrawOverlayPlanes() {
    CCriticalSectionScope lock(D3DResourceLock);
    // Drawing does not change the list; a copy keeps the walk safe anyway.
    const std::vector<D3DPlane*> planes(D3D_PlaneList().begin(), D3D_PlaneList().end());
    // The constructor appends to the list, so planes created later are drawn over earlier ones. A
    // plane that fails to draw logs it and does not stop the rest.
    for (D3DPlane* plane : planes) {
        if (plane->flags & D3DPlane::kOverlay)
            plane->Draw(true);
    }
}
