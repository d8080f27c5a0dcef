// Planes: their textures and surfaces, and plane creation.

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "platform/local_buffer.h"

namespace {

// One vertex of kFvfTex1.
struct QuadVertex {
    // CreateVB receives these bytes through an untyped pointer, so the field order has to follow
    // kFvfTex1: position and rhw, then colour, then one coordinate pair. Swapping fields would
    // garble the quad without a compile error.
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// Catches padding or an added field, but not two fields of equal size that trade places.
static_assert(sizeof(QuadVertex) == 28);

// A strip quad from (left, top) to (right, bottom) in pixels, shifted by
// half a pixel, showing u0..u1 and v0..v1.
void MakeQuad(QuadVertex quad[4], float left, float top, float right, float bottom, float u0,
              float v0, float u1, float v1) {
    // Direct3D 9 puts pixel centres on whole coordinates, so a quad of 0..64 is stored as
    // -0.5..63.5 to land texel centres on pixel centres. The order top left, top right, bottom
    // left, bottom right lets the strip form its two triangles from vertices 0-1-2 and 1-2-3.
    quad[0] = {left - 0.5f, top - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v0};
    quad[1] = {right - 0.5f, top - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v0};
    quad[2] = {left - 0.5f, bottom - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v1};
    quad[3] = {right - 0.5f, bottom - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1};
}

// `part` of `whole` as a texture coordinate; 0 for a texture without a size
// (one whose image did not load).
float Ratio(std::uint32_t part, std::uint32_t whole) {
    // A picture 100 wide in a texture 128 wide gives 0.78125. Nothing is clamped, so a part larger
    // than the whole gives more than 1.
    return whole ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

// Takes rectangle edges, which may be negative: -16 of 64 gives -0.25, where the unsigned overload
// would turn the edge into a huge value.
float Ratio(std::int32_t part, std::uint32_t whole) {
    return whole ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

// The part of a path after its last '\', '/' or ':'.
std::u16string PlaneFileNamePart(const char16_t* path) {
    // The path must not be null; both callers have ruled that out. A path without a separator is
    // returned whole, and one that ends in a separator gives an empty name.
    const std::u16string_view view(path);
    const std::size_t slash = view.find_last_of(u"\\/:");
    return std::u16string(slash == std::u16string_view::npos ? view : view.substr(slash + 1));
}

void LogNamed(HRESULT hr, const char16_t* object) {
    LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), object ? object : u"(NILL)");
}

// The next format to try when the device refuses `format` for a surface:
// A8R8G8B8 to A4R4G4B4, X8R8G8B8 to R5G6B5, R5G6B5 to none, any other to
// X8R8G8B8.
D3DFORMAT StepDown(D3DFORMAT format) {
    // From A8R8G8B8 the chain runs over A4R4G4B4, X8R8G8B8 and R5G6B5 to none. Every other start
    // joins it further down, so the loop in ChooseSurfaceFormat ends after at most four checks.
    switch (format) {
        case D3DFMT_A8R8G8B8:
            return D3DFMT_A4R4G4B4;
        case D3DFMT_X8R8G8B8:
            return D3DFMT_R5G6B5;
        case D3DFMT_R5G6B5:
            return D3DFMT_UNKNOWN;
        default:
            return D3DFMT_X8R8G8B8;
    }
}

// A surface format that the device offers, starting from `format`; the last
// check's code when none is.
HRESULT ChooseSurfaceFormat(D3DFORMAT* format) {
    if (!g_D3DApplication || !g_D3DApplication->d3d)
        return E_FAIL;
    for (;;) {
        // The check is made against the back buffer format of the present parameters, so those
        // must be filled in before a surface is loaded.
        const HRESULT hr = g_D3DApplication->d3d->CheckDeviceFormat(
            g_D3DApplication->adapter, D3DDEVTYPE_HAL,
            g_D3DApplication->present_parameters.BackBufferFormat, 0, D3DRTYPE_SURFACE, *format);
        if (SUCCEEDED(hr))
            return hr;
        const D3DFORMAT next = StepDown(*format);
        // On this exit `*format` holds the last refused format, so callers should use it only
        // after a success code.
        if (next == D3DFMT_UNKNOWN)
            return hr;
        *format = next;
    }
}

}  // namespace

HRESULT D3DPlane::CreateTexture(std::uint32_t new_width, std::uint32_t new_height,
                                std::uint32_t usage, D3DFORMAT format, bool keep_size) {
    // The old texture and vertices go first, so a failed creation leaves the plane with neither.
    ReleaseTexture();
    ReleaseVB();
    HRESULT hr =
        D3D_CreateTexture(new_width, texture.out(), new_height, usage, format, D3DPOOL_DEFAULT);
    if (FAILED(hr)) {
        texture.reset();
        LogPrintfW(u"%s: %s", u"D3DPlane::CreateTexture", GetHResultText(hr));
        return hr;
    }
    flags |= kHasTexture;
    float u0 = 0.0f;
    // The allocated texture can be larger than the size asked for; the ratio keeps the quad on the
    // requested part.
    float u1 = Ratio(new_width, texture->texture_width);
    // Mirroring follows the flag already on the plane, whereas LoadTexture sets or clears that
    // flag from its own argument.
    if (flags & kMirrorU)
        std::swap(u0, u1);
    QuadVertex quad[4];
    MakeQuad(quad, 0.0f, 0.0f, static_cast<float>(new_width), static_cast<float>(new_height), u0,
             0.0f, u1, Ratio(new_height, texture->texture_height));
    // Raised before CreateVB because that call already runs UpdateVertices(true), so the flag is
    // in place for the first transform.
    flags |= kBlankQuad;
    hr = CreateVB(D3DPT_TRIANGLESTRIP, kFvfTex1, quad, 4, 0, D3DPOOL_SYSTEMMEM);
    // Runs even when CreateVB failed, and the texture stays on the plane as well; only the
    // returned code tells of the missing vertices.
    if (keep_size) {
        width = texture->used_width;
        height = texture->used_height;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(hr))
        LogPrintfW(u"%s: %s", u"D3DPlane::CreateTexture", GetHResultText(hr));
    return hr;
}

HRESULT D3DPlane::LoadTexture(const char16_t* path, std::uint32_t load_flags, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL new_pool) {
    ReleaseTexture();
    ReleaseVB();
    HRESULT hr = D3D_LoadTexture(path, texture.out(), load_flags, usage, format, new_pool);
    // A success code without a texture becomes E_FAIL, so the code below can dereference
    // `texture`.
    if (FAILED(hr) || !texture) {
        texture.reset();
        if (SUCCEEDED(hr))
            hr = E_FAIL;
        LogNamed(hr, path);
        return hr;
    }
    flags |= kHasTexture;
    // Only the first load names the plane; loading another file later keeps the earlier name.
    if (!name && path)
        name = PlaneFileNamePart(path);
    const D3DTexture& t = *texture;
    float u0 = 0.0f;
    float u1 = Ratio(t.used_width, t.texture_width);
    // The flag follows this load alone, so loading again without kMirrorU undoes an earlier
    // mirroring. Swapping turns u from 0..0.75 into 0.75..0, which puts the picture's right edge
    // on the left.
    if (load_flags & kMirrorU) {
        flags |= kMirrorU;
        std::swap(u0, u1);
    } else {
        flags &= ~kMirrorU;
    }
    QuadVertex quad[4];
    // An image of 100 x 60 in a texture of 128 x 64 gives a quad of 100 x 60 pixels with u up to
    // 0.78125 and v up to 0.9375, which leaves the unused border out.
    MakeQuad(quad, 0.0f, 0.0f, static_cast<float>(t.used_width), static_cast<float>(t.used_height),
             u0, 0.0f, u1, Ratio(t.used_height, t.texture_height));
    hr = CreateVB(D3DPT_TRIANGLESTRIP, kFvfTex1, quad, 4, 0, D3DPOOL_SYSTEMMEM);
    width = t.used_width;
    height = t.used_height;
    pool = new_pool;
    if (FAILED(hr))
        LogNamed(hr, path);
    return hr;
}

HRESULT D3DPlane::CreateSurface(std::uint32_t new_width, std::uint32_t new_height, D3DFORMAT format,
                                D3DPOOL new_pool, const char16_t* object) {
    ReleaseSurfaces();
    gfx::Device* device = D3D_CurrentDevice();
    HRESULT hr = device ? device->CreateOffscreenPlainSurface(new_width, new_height, format,
                                                              new_pool, surface.out())
                        : E_FAIL;
    // UpdateSurface copies only from system memory to the default pool and between equal formats,
    // so the shadow repeats the size and format exactly.
    if (SUCCEEDED(hr) && new_pool == D3DPOOL_DEFAULT) {
        hr = device->CreateOffscreenPlainSurface(new_width, new_height, format, D3DPOOL_SYSTEMMEM,
                                                 shadow_surface.out());
    }
    // If either creation fails both surfaces go, so a default-pool surface is not kept without its
    // shadow. Width, height and pool keep their former values.
    if (FAILED(hr)) {
        ReleaseSurfaces();
        LogNamed(hr, object);
        return hr;
    }
    flags |= kHasSurfaces;
    width = new_width;
    height = new_height;
    pool = new_pool;
    return hr;
}

HRESULT D3DPlane::LoadSurface(const char16_t* path, D3DFORMAT format, D3DPOOL new_pool) {
    // A null path takes the same way out as an empty file: E_FAIL, with the existing surfaces
    // untouched.
    const platform::local_buffer file =
        path ? LoadLocalizedFileOwned(path) : platform::local_buffer();
    if (file.empty())
        return E_FAIL;
    const void* bytes = file.data();
    const auto size = static_cast<std::uint32_t>(file.size());
    HRESULT hr = S_OK;
    // A surface that exists already is reused with its own size, format and pool; `format` and
    // `new_pool` then have no effect.
    if (!surface) {
        D3DXIMAGE_INFO info{};
        hr = D3DXGetImageInfoFromFileInMemory(bytes, size, &info);
        D3DFORMAT chosen = format != D3DFMT_UNKNOWN ? format : info.Format;
        if (SUCCEEDED(hr))
            hr = ChooseSurfaceFormat(&chosen);
        if (SUCCEEDED(hr)) {
            // Direct3D 9 does not allow off-screen plain surfaces in the managed pool, so that
            // request becomes the default pool, which also brings a shadow.
            hr = CreateSurface(info.Width, info.Height, chosen,
                               new_pool == D3DPOOL_MANAGED ? D3DPOOL_DEFAULT : new_pool, path);
            if (FAILED(hr))
                return hr;  // CreateSurface has logged it
        }
    }
    if (SUCCEEDED(hr)) {
        // The image is decoded into the shadow when there is one, and into the surface itself
        // otherwise. Filter none means no scaling, and colour key 0 turns keying off.
        hr = D3DXLoadSurfaceFromFileInMemory(shadow_surface ? shadow_surface.get() : surface.get(),
                                             palette, nullptr, bytes, size, nullptr,
                                             D3DX_FILTER_NONE, 0, nullptr);
    }
    // Null rectangle and point copy the whole shadow to the surface that the device uses.
    if (SUCCEEDED(hr) && shadow_surface)
        hr = D3D_CurrentDevice() ? D3D_CurrentDevice()->UpdateSurface(shadow_surface.get(), nullptr,
                                                                      surface.get(), nullptr)
                                 : E_FAIL;
    // This also drops surfaces that existed before the call, so a failed reload leaves the plane
    // without a picture.
    if (FAILED(hr)) {
        ReleaseSurfaces();
        LogNamed(hr, path);
        return hr;
    }
    if (!name)
        name = PlaneFileNamePart(path);
    return hr;
}

HRESULT D3D_CreatePlane(const char16_t* path, D3DPlane** out, bool as_texture, std::uint32_t flags,
                        D3DFORMAT format, D3DPOOL pool) {
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) D3DPlane();
    if (!*out)
        return E_OUTOFMEMORY;
    // `flags` reach only the texture path; LoadSurface has no use for them.
    return as_texture ? (*out)->LoadTexture(path, flags, 0, format, pool)
                      : (*out)->LoadSurface(path, format, pool);
}

HRESULT D3D_CreatePlaneFromTexture(D3DTexture* texture, D3DPlane** out, const RECT* source) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!texture)
        return E_INVALIDARG;
    D3DPlane* plane = new (std::nothrow) D3DPlane();
    if (!plane)
        return E_OUTOFMEMORY;
    const RECT r = source ? *source
                          : RECT{0, 0, static_cast<std::int32_t>(texture->texture_width),
                                 static_cast<std::int32_t>(texture->texture_height)};
    // Shared before CreateVB, so that the Release on the failure path gives this reference back
    // through the destructor.
    plane->texture = Ref<D3DTexture>::share(texture);
    plane->flags |= D3DPlane::kHasTexture;
    // Widened to 64 bits because the edges can lie further apart than a signed 32-bit value holds.
    const std::int64_t rw = std::int64_t{r.right} - r.left;
    const std::int64_t rh = std::int64_t{r.bottom} - r.top;
    const float w = static_cast<float>(rw);
    const float h = static_cast<float>(rh);
    QuadVertex quad[4];
    // Edges 32 and 96 on a texture 128 wide give u 0.25..0.75 on a quad 64 pixels wide.
    MakeQuad(quad, 0.0f, 0.0f, w, h, Ratio(r.left, texture->texture_width),
             Ratio(r.top, texture->texture_height), Ratio(r.right, texture->texture_width),
             Ratio(r.bottom, texture->texture_height));
    const HRESULT hr =
        plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad, 4, 0, D3DPOOL_DEFAULT);
    if (FAILED(hr)) {
        plane->Release();
        return hr;
    }
    // A rectangle with right less than left records width 0 instead of wrapping to a huge unsigned
    // number.
    plane->width = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rw, 0, UINT32_MAX));
    plane->height = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rh, 0, UINT32_MAX));
    *out = plane;
    return hr;
}
