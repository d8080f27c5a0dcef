// Textures: creation from nothing or from image files, loading into level 0,
// the reset protocol, and the get-or-load entry points.

#include <algorithm>
#include <new>
#include <string_view>

#include "base/files/file_access.h"
#include "base/files/localized_path.h"
#include "base/hresult.h"
#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_image_cache.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "platform/image.h"
#include "platform/local_memory.h"

namespace {

// The named-object failure line: a colon, the code's text and the name.
void LogNamedFailure(HRESULT hr, std::u16string_view name) {
    LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr), name);
}

std::u16string_view OrNill(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view(u"(NILL)");
}

// Either code makes the creation methods try once more in system memory; other failures are
// reported at once.
bool OutOfMemory(HRESULT hr) {
    return hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY;
}

// The file-name part of a path: after its last '\', '/' or ':'.
const char16_t* TextureFileNamePart(const char16_t* path) {
    // Returns a pointer into `path`, not a copy, so the result lives as long as the argument.
    // "ui\icons\a.png" gives "a.png", a path without separators gives itself, and one ending in a
    // separator gives an empty name. `path` must not be null.
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p) {
        if (*p == u'\\' || *p == u'/' || *p == u':')
            name = p + 1;
    }
    return name;
}

// The requested format, or the image's, stepped down until the device offers
// it: A8R8G8B8 to A4R4G4B4, X8R8G8B8 to R5G6B5, any other to X8R8G8B8; when
// R5G6B5 is refused too, the check's code.
HRESULT ChooseFormat(D3DFORMAT requested, D3DFORMAT image_format, D3DFORMAT* chosen) {
    D3DApplication* app = g_D3DApplication;
    // Both formats arrive by value, so a caller may pass the address of its own requested format
    // as `chosen`. On failure `*chosen` is left as it was.
    D3DFORMAT format = requested != D3DFMT_UNKNOWN ? requested : image_format;
    for (;;) {
        const HRESULT hr = app->d3d->CheckDeviceFormat(app->adapter, D3DDEVTYPE_HAL,
                                                       app->present_parameters.BackBufferFormat, 0,
                                                       D3DRTYPE_TEXTURE, format);
        if (SUCCEEDED(hr)) {
            *chosen = format;
            return hr;
        }
        // The steps form a chain that ends: A8R8G8B8, A4R4G4B4, X8R8G8B8, R5G6B5, then the error.
        // A4R4G4B4 has no case of its own and goes through the default, which loses the alpha
        // channel. A new case must not lead back to an earlier format, or the loop would not end.
        switch (format) {
            case D3DFMT_A8R8G8B8:
                format = D3DFMT_A4R4G4B4;
                break;
            case D3DFMT_X8R8G8B8:
                format = D3DFMT_R5G6B5;
                break;
            case D3DFMT_R5G6B5:
                return hr;
            default:
                format = D3DFMT_X8R8G8B8;
        }
    }
}

std::uint32_t Divisor() {
    // At least 1 whatever a caller left behind.
    return static_cast<std::uint32_t>(std::max(D3D_TextureSizeDivisor, 1));
}

bool UseImageCache() {
    return D3D_EnableImageCache && D3D_ImageCacheBypass == 0;
}

// Copies level 0 (every face of a cube) from one texture to another.
HRESULT CopyLevel0(gfx::BaseTexture* from, gfx::BaseTexture* to, bool cube) {
    // `cube` must describe both textures, because the casts below are unchecked. Save and Restore
    // pass it from the kCube flag.
    const std::uint32_t faces = cube ? 6 : 1;
    for (std::uint32_t face = 0; face < faces; ++face) {
        gfx::Surface* source = nullptr;
        gfx::Surface* target = nullptr;
        HRESULT hr;
        if (cube) {
            const auto f = static_cast<D3DCUBEMAP_FACES>(face);
            hr = static_cast<gfx::CubeTexture*>(from)->GetCubeMapSurface(f, 0, &source);
            if (SUCCEEDED(hr))
                hr = static_cast<gfx::CubeTexture*>(to)->GetCubeMapSurface(f, 0, &target);
        } else {
            hr = static_cast<gfx::Texture*>(from)->GetSurfaceLevel(0, &source);
            if (SUCCEEDED(hr))
                hr = static_cast<gfx::Texture*>(to)->GetSurfaceLevel(0, &target);
        }
        if (SUCCEEDED(hr)) {
            // The null rectangles mean both whole surfaces, and without a filter nothing is
            // rescaled, so the two level 0 sizes are expected to match.
            hr = D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr,
                                            D3DX_FILTER_NONE, 0);
        }
        // The source may have been obtained even when getting the target failed, so both
        // references are dropped before the result is looked at.
        if (source)
            source->Release();
        if (target)
            target->Release();
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Where a picture of `width` x `height` placed at (x, y) lands in level 0 of
// `target`: the part inside, and the matching part of the picture.
struct ClippedPaste {
    gfx::Surface* surface = nullptr;
    RECT destination{};
    RECT source{};

    // Does nothing when no surface was obtained, so callers can run it on every path after a
    // ClipPaste, including a failed or empty one.
    void Release() {
        if (surface)
            surface->Release();
        surface = nullptr;
    }
};

// D3D_OK with the rectangles and the level's surface; S_FALSE when nothing of
// the picture lies inside; E_FAIL without a texture.
HRESULT ClipPaste(gfx::Texture* target, std::int32_t x, std::int32_t y, std::uint32_t width,
                  std::uint32_t height, ClippedPaste* out) {
    if (!D3D_CurrentDevice() || !target)
        return E_FAIL;
    D3DSURFACE_DESC desc{};
    HRESULT hr = target->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    // 64-bit edges: a position near the 32-bit limits does not wrap.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    // For a 100 x 50 picture at (-20, 230) in a 256 x 256 level, the edges are left 0, top 230,
    // right min(80, 256) = 80 and bottom min(280, 256) = 256.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, desc.Width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, desc.Height);
    // Also catches a picture of zero width or height. S_FALSE counts as success for SUCCEEDED, so
    // callers must compare with D3D_OK before they use the surface.
    if (left >= right || top >= bottom)
        return S_FALSE;
    out->destination = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    // Shifting by the placement turns level coordinates into picture coordinates: the example
    // above gives source {20, 0, 100, 26} for destination {0, 230, 80, 256}. Both are 80 x 26, so
    // the paste needs no scaling.
    out->source = {static_cast<std::int32_t>(left - x), static_cast<std::int32_t>(top - y),
                   static_cast<std::int32_t>(right - x), static_cast<std::int32_t>(bottom - y)};
    // The surface comes with a reference that the caller gives back through ClippedPaste::Release.
    return target->GetSurfaceLevel(0, &out->surface);
}

}  // namespace

HRESULT D3DTexture::Create(std::uint32_t width, std::uint32_t height, std::uint32_t new_usage,
                           D3DFORMAT new_format, D3DPOOL new_pool) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    // The old device texture goes before the new one is made, so a failed Create leaves this
    // object with none. The file loaders below work the other way round and keep the old one until
    // the new one exists.
    if (texture)
        texture->Release();
    texture = nullptr;
    // A plain assignment, not an OR: it also clears kCube, which would otherwise make later code
    // cast the new 2D texture to a cube.
    flags = kBlank;
    if (new_format == D3DFMT_UNKNOWN)
        new_format = g_D3DApplication->present_parameters.BackBufferFormat;
    if (new_pool == D3DPOOL_MANAGED)
        new_pool = D3DPOOL_DEFAULT;
    gfx::Texture* made = nullptr;
    HRESULT hr =
        D3DXCreateTexture(device, width, height, 1, new_usage, new_format, new_pool, &made);
    // Only the default pool has a fallback; a caller that asked for another pool gets the error.
    // `new_pool` is changed before the retry so that the field set below names the pool really
    // used.
    if (FAILED(hr) && new_pool == D3DPOOL_DEFAULT && OutOfMemory(hr)) {
        new_pool = D3DPOOL_SYSTEMMEM;
        hr = D3DXCreateTexture(device, width, height, 1, new_usage, new_format, new_pool, &made);
    }
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3DTexture::Create", hr);
        return hr;
    }
    // D3DX may round a size up to what the device supports, so the allocated size is read back. A
    // request for 300 texels that ends up as 512 gives texture_width 512 and used_width 300.
    D3DSURFACE_DESC desc{};
    made->GetLevelDesc(0, &desc);
    texture = made;
    texture_width = desc.Width;
    texture_height = desc.Height;
    used_width = image_width = width;
    used_height = image_height = height;
    // Restore passes these three to D3DX when it makes the texture again, so they record the
    // values after the substitutions above, not those the caller asked for.
    usage = new_usage;
    format = new_format;
    pool = new_pool;
    return hr;
}

HRESULT D3DTexture::CreateFromFileInMemory(const void* data, std::uint32_t size,
                                           std::uint32_t new_usage, D3DFORMAT new_format,
                                           D3DPOOL new_pool, const char16_t* message_name) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    // Reads the image's size and format before a texture is made; the format is what ChooseFormat
    // starts from when the caller gave none.
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
    if (SUCCEEDED(hr))
        hr = ChooseFormat(new_format, info.Format, &new_format);
    if (FAILED(hr)) {
        LogNamedFailure(hr, OrNill(message_name));
        return hr;
    }
    const std::uint32_t divisor = Divisor();
    // The division drops the remainder: a 101 pixel wide image at divisor 2 asks for 50.
    const std::uint32_t width = info.Width / divisor;
    const std::uint32_t height = info.Height / divisor;
    // At divisor 1 the pixels are copied unscaled; from 2 upwards the image has to shrink, which
    // needs a real filter.
    const std::uint32_t new_filter = divisor < 2 ? D3DX_FILTER_NONE : D3DX_FILTER_LINEAR;
    // This comes before the creation so that a managed request also qualifies for the system
    // memory retry, which tests for the default pool.
    if (new_pool == D3DPOOL_MANAGED)
        new_pool = D3DPOOL_DEFAULT;
    // Negative settings become 0, a full mip chain, instead of wrapping to a huge level count in
    // the cast.
    const auto levels = static_cast<std::uint32_t>(std::max(D3D_TextureMipLevels, 0));
    gfx::Texture* made = nullptr;
    hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, levels, new_usage,
                                             new_format, new_pool, new_filter, D3DX_DEFAULT, 0,
                                             nullptr, &made);
    if (FAILED(hr) && new_pool == D3DPOOL_DEFAULT && OutOfMemory(hr)) {
        new_pool = D3DPOOL_SYSTEMMEM;
        hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, levels,
                                                 new_usage, new_format, new_pool, new_filter,
                                                 D3DX_DEFAULT, 0, nullptr, &made);
    }
    // Up to here no field has changed, so a failure leaves the object with the texture and sizes
    // it had.
    if (FAILED(hr)) {
        LogNamedFailure(hr, OrNill(message_name));
        return hr;
    }
    // A texture made again lets go of the one it had.
    if (texture)
        texture->Release();
    D3DSURFACE_DESC desc{};
    made->GetLevelDesc(0, &desc);
    texture = made;
    texture_width = desc.Width;
    texture_height = desc.Height;
    // Covers both cases. Unscaled, a 300 pixel image in a 512 texel texture uses 300 and the rest
    // is padding; at divisor 2, a 512 pixel image in a 256 texel texture uses all 256. TexCoord
    // relies on used and image size differing in the second case.
    used_width = std::min(texture_width, info.Width);
    used_height = std::min(texture_height, info.Height);
    image_width = info.Width;
    image_height = info.Height;
    usage = new_usage;
    format = new_format;
    pool = new_pool;
    filter = new_filter;
    return hr;
}

HRESULT D3DTexture::CreateCubeFromFileInMemory(const void* data, std::uint32_t size) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    D3DFORMAT new_format = D3DFMT_UNKNOWN;
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
    if (SUCCEEDED(hr))
        hr = ChooseFormat(D3DFMT_UNKNOWN, info.Format, &new_format);
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3DTexture::CreateCubeTex(memory)", hr);
        return hr;
    }
    const std::uint32_t divisor = Divisor();
    // Cube faces are square, so the width alone gives the edge.
    const std::uint32_t edge = info.Width / divisor;
    const std::uint32_t new_filter = divisor < 2 ? D3DX_FILTER_NONE : D3DX_FILTER_LINEAR;
    const auto levels = static_cast<std::uint32_t>(std::max(D3D_TextureMipLevels, 0));
    D3DPOOL new_pool = D3DPOOL_DEFAULT;
    gfx::CubeTexture* made = nullptr;
    hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, edge, levels, 0, new_format,
                                                 new_pool, new_filter, D3DX_DEFAULT, 0, nullptr,
                                                 &made);
    // No pool test is needed here, since the first attempt is made in the default pool.
    if (FAILED(hr) && OutOfMemory(hr)) {
        new_pool = D3DPOOL_SYSTEMMEM;
        hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, edge, levels, 0,
                                                     new_format, new_pool, new_filter, D3DX_DEFAULT,
                                                     0, nullptr, &made);
    }
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3DTexture::CreateCubeTex(memory)", hr);
        return hr;
    }
    if (texture)
        texture->Release();
    D3DSURFACE_DESC desc{};
    made->GetLevelDesc(0, &desc);
    texture = made;
    // Set together with the pointer: from now on Save, Restore and ColorFill cast `texture` to a
    // cube and go through six faces.
    flags |= kCube;
    texture_width = desc.Width;
    texture_height = desc.Height;
    used_width = std::min(texture_width, info.Width);
    used_height = std::min(texture_height, info.Height);
    image_width = info.Width;
    image_height = info.Height;
    // Matches the usage of 0 passed at creation, so Restore makes the cube again in the same way.
    usage = 0;
    format = new_format;
    pool = new_pool;
    filter = new_filter;
    return hr;
}

HRESULT D3DTexture::Load(const void* data, std::uint32_t size, const RECT* destination) {
    if (!D3D_CurrentDevice())
        return E_FAIL;
    // A texture whose creation failed has nothing to load into.
    gfx::Texture* target = texture2d();
    // texture2d() also gives null for a cube, so loading into one ends here with E_FAIL and a log
    // line.
    HRESULT hr = target ? D3D_OK : E_FAIL;
    gfx::Surface* surface = nullptr;
    if (SUCCEEDED(hr))
        hr = target->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(hr)) {
        hr = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, destination, data, size, nullptr,
                                             D3DX_FILTER_NONE, 0, nullptr);
    }
    if (surface)
        surface->Release();
    if (FAILED(hr))
        LogDeviceFailure(u"D3DTexture::Load", hr);
    return hr;
}

HRESULT D3DTexture::LoadFileAt(const char16_t* file, std::int32_t x, std::int32_t y) {
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    D3D_LoadTextureFile(bytes, file, UseImageCache(), size);
    // A size of 0 comes with an empty record, so there is nothing to release on this path.
    if (size == 0)
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    HRESULT hr = D3DXGetImageInfoFromFileInMemory(bytes.data, size, &info);
    ClippedPaste paste;
    if (SUCCEEDED(hr))
        hr = ClipPaste(texture2d(), x, y, info.Width, info.Height, &paste);
    // Compared with D3D_OK and not through SUCCEEDED: S_FALSE means that the picture lies wholly
    // outside and `paste` holds no surface to load into.
    if (hr == D3D_OK) {
        hr = D3DXLoadSurfaceFromFileInMemory(paste.surface, nullptr, &paste.destination, bytes.data,
                                             size, &paste.source, D3DX_FILTER_NONE, 0, nullptr);
        if (FAILED(hr))
            LogDeviceFailure(u"D3DTexture::Load", hr);
    }
    // Reached by failed, empty and finished pastes alike; the file bytes must stay until the load
    // above has read them.
    paste.Release();
    bytes.Release();
    return hr;
}

HRESULT D3DTexture::DecodeAnimationPage(const char16_t* file, std::int32_t x, std::int32_t y) {
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    D3D_LoadTextureFile(bytes, file, UseImageCache(), size);
    if (size == 0)
        return E_FAIL;
    D3DAnimationPage page;
    page.x = x;
    page.y = y;
    const auto* begin = static_cast<const std::uint8_t*>(bytes.data);
    platform::image decoded;
    std::string why;
    HRESULT hr = S_OK;
    // Guards the decoding, the copy of the file bytes and the growth of the list. When memory runs
    // out no page is added, and the bytes are still released below.
    try {
        if (platform::decode_image({begin, size}, &decoded, &why)) {
            page.width = decoded.width;
            page.height = decoded.height;
            page.argb = std::move(decoded.argb);
        } else {
            LogPrintfW(u"%S: %S \"%s\"", "D3DTexture::DecodeAnimationPage", why.c_str(),
                       OrNill(file));
            // The page needs its own copy because `bytes` is released at the end of this method.
            page.fallback.assign(begin, begin + size);
            // S_FALSE tells the caller that decoding was put off, not that the page is absent: it
            // is still appended, so the indices of later pages do not shift.
            hr = S_FALSE;
        }
        animation_pages.push_back(std::move(page));
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    bytes.Release();
    return hr;
}

HRESULT D3DTexture::ApplyAnimationPage(std::size_t index) {
    if (index >= animation_pages.size())
        return E_INVALIDARG;
    const D3DAnimationPage& page = animation_pages[index];
    std::uint32_t width = page.width;
    std::uint32_t height = page.height;
    // Empty pixels mark a page that kept its file bytes. Its width and height are still 0, so the
    // size is measured from the bytes each time the page is applied.
    if (page.argb.empty()) {
        D3DXIMAGE_INFO info{};
        const auto size = static_cast<std::uint32_t>(page.fallback.size());
        const HRESULT hr = D3DXGetImageInfoFromFileInMemory(page.fallback.data(), size, &info);
        if (FAILED(hr))
            return hr;
        width = info.Width;
        height = info.Height;
    }
    // The page itself is not changed or removed, so the same index can be applied again, for
    // example when an animation loops.
    ClippedPaste paste;
    HRESULT hr = ClipPaste(texture2d(), page.x, page.y, width, height, &paste);
    if (hr == D3D_OK) {
        if (page.argb.empty()) {
            hr = D3DXLoadSurfaceFromFileInMemory(paste.surface, nullptr, &paste.destination,
                                                 page.fallback.data(),
                                                 static_cast<std::uint32_t>(page.fallback.size()),
                                                 &paste.source, D3DX_FILTER_NONE, 0, nullptr);
        } else {
            // Decoded pixels go in without another decompression; the page's full size is passed
            // because the source rectangle may cover just a part of it.
            hr = D3DXLoadSurfaceFromArgb(paste.surface, &paste.destination, page.argb.data(),
                                         page.width, page.height, &paste.source, D3DX_FILTER_NONE);
        }
        if (FAILED(hr))
            LogDeviceFailure(u"D3DTexture::Load", hr);
    }
    paste.Release();
    return hr;
}

HRESULT D3DTexture::QueueFileAt(const char16_t* file, std::int32_t x, std::int32_t y) {
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    D3D_LoadTextureFile(bytes, file, UseImageCache(), size);
    if (size == 0)
        return E_FAIL;
    D3DXIMAGE_INFO info{};
    const HRESULT hr = D3DXGetImageInfoFromFileInMemory(bytes.data, size, &info);
    if (FAILED(hr)) {
        bytes.Release();
        return hr;
    }
    // The rectangle is not clipped to level 0, unlike in LoadFileAt: a 64 x 32 picture at (10, 20)
    // is queued as {10, 20, 74, 52}.
    const RECT rect = {x, y, x + static_cast<std::int32_t>(info.Width),
                       y + static_cast<std::int32_t>(info.Height)};
    CCriticalSectionScope lock(D3DResourceLock);
    // The entry takes over the file bytes. D3DImageBytes has no destructor that frees them, so the
    // local record going out of scope is harmless, while calling Release on it here would free an
    // owned block that the entry still points to.
    pending_images.push_back({bytes, size, rect});
    return S_OK;
}

HRESULT D3DTexture::Save() {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    if (!texture)
        return S_OK;  // nothing to keep; Restore fills black
    const bool cube = (flags & kCube) != 0;
    HRESULT hr = D3D_OK;
    // The copy's surface is created at the first call and reused later, but its contents are
    // refreshed by every successful Save.
    if (!saved) {
        if (cube) {
            gfx::CubeTexture* copy = nullptr;
            hr = D3DXCreateCubeTexture(device, texture_width, 1, 0, format, D3DPOOL_SYSTEMMEM,
                                       &copy);
            saved.reset(copy);
        } else {
            gfx::Texture* copy = nullptr;
            hr = D3DXCreateTexture(device, texture_width, texture_height, 1, 0, format,
                                   D3DPOOL_SYSTEMMEM, &copy);
            saved.reset(copy);
        }
    }
    // Skipped when the copy could not be made, so a null `saved` does not reach CopyLevel0.
    if (SUCCEEDED(hr))
        hr = CopyLevel0(texture, saved.get(), cube);
    if (FAILED(hr))
        LogNamedFailure(hr, DisplayName(u"no name"));
    return hr;
}

HRESULT D3DTexture::Restore() {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return E_FAIL;
    const bool cube = (flags & kCube) != 0;
    HRESULT hr = D3D_OK;
    // A texture that still exists is not made again; its level 0 is just written over. A missing
    // one is rebuilt from the stored size, usage, format and pool, so these fields must survive
    // the loss of the device texture.
    if (!texture) {
        if (cube) {
            gfx::CubeTexture* made = nullptr;
            hr = D3DXCreateCubeTexture(device, texture_width, 1, usage, format, pool, &made);
            texture = made;
        } else {
            gfx::Texture* made = nullptr;
            hr = D3DXCreateTexture(device, texture_width, texture_height, 1, usage, format, pool,
                                   &made);
            texture = made;
        }
    }
    // The saved copy stays afterwards, so a later Restore brings back the same picture unless Save
    // ran in between. Without a copy, ColorFill handles the six faces of a cube by itself.
    if (SUCCEEDED(hr))
        hr = saved ? CopyLevel0(saved.get(), texture, cube) : ColorFill(nullptr, 0xFF000000u);
    if (FAILED(hr))
        LogNamedFailure(hr, DisplayName(u"no name"));
    return hr;
}

D3DImageBytes* D3D_LoadTextureFile(D3DImageBytes& bytes, const char16_t* path, bool useCache,
                                   std::uint32_t& size) {
    // Overwrites the record without freeing what it held, so a caller that reuses one must call
    // Release on it first.
    bytes = {};
    size = 0;
    // Resolved before the branch, so the cache and the plain read are given the same
    // language-specific path.
    const std::u16string resolved = ResolveLocalizedPath(path, nullptr);
    if (useCache) {
        D3D_ReadImageFileCached(bytes, resolved, size);
        return &bytes;
    }
    std::uint32_t read = 0;
    void* block = LoadLocalizedFile(resolved.c_str(), &read, 0);
    // The block passes to the record, whose Release frees it. An empty file can still return a
    // block; it is freed at once, which keeps the rule that size 0 leaves nothing to release.
    if (block && read > 0) {
        bytes.owned = block;
        bytes.data = block;
        bytes.size = read;
        size = read;
    } else if (block) {
        LocalFree(block);
    }
    return &bytes;
}

HRESULT D3D_CreateTexture(std::uint32_t width, D3DTexture** texture, std::uint32_t height,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) {
    if (!texture)
        return E_POINTER;
    *texture = nullptr;
    // The object starts with a count of 1, and on success that reference becomes the caller's.
    auto* made = new (std::nothrow) D3DTexture();
    if (!made)
        return E_OUTOFMEMORY;
    const HRESULT hr = made->Create(width, height, usage, format, pool);
    if (FAILED(hr)) {
        // Drops the sole reference, which destroys the object; the destructor is private, so
        // `delete` is not available here.
        made->Release();
        return hr;
    }
    *texture = made;
    return hr;
}

namespace {

// Steps 1 to 7 of the get-or-load, for plain (`cube` false) or cube textures.
HRESULT LoadRegistered(const char16_t* path, D3DTexture** texture, std::uint32_t flags,
                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, bool cube) {
    if (!texture)
        return E_POINTER;
    *texture = nullptr;
    if (!D3D_CurrentDevice())
        return E_FAIL;
    if (!(flags & 1)) {
        // Finding the texture and adding the reference happen under one hold of the lock, so the
        // entry cannot leave the registry between the two. The lock ends with this block and is
        // not held while the file is read and decoded.
        CCriticalSectionScope lock(D3DResourceLock);
        // Option 1 leaves out blank textures, whose contents do not come from the file. For a cube
        // no format is compared, since D3D_LoadCubeTexture takes none from its caller.
        if (D3DTexture* hit = D3DTexture::Find(path, 1, cube ? D3DFMT_UNKNOWN : format)) {
            hit->AddRef();
            *texture = hit;
            return S_OK;
        }
    }
    auto* made = new (std::nothrow) D3DTexture();
    if (!made)
        return E_OUTOFMEMORY;
    D3DImageBytes bytes;
    std::uint32_t size = 0;
    D3D_LoadTextureFile(bytes, path, UseImageCache(), size);
    // Checked before SetPath, so an unreadable file is not registered and the next load tries to
    // read it again.
    if (size == 0) {
        LogNamedFailure(E_FAIL, path ? ShownPath(path) : std::u16string(OrNill(path)));
        made->Release();
        return E_FAIL;
    }
    // Registers the texture before its contents are made. If decoding then fails, the object stays
    // registered, and a later load of this path that names no format returns it instead of reading
    // the file again.
    if (!made->SetPath(path)) {
        LogNamedFailure(E_OUTOFMEMORY, path ? ShownPath(path) : std::u16string(OrNill(path)));
        bytes.Release();
        made->Release();
        return E_OUTOFMEMORY;
    }
    const HRESULT hr =
        cube ? made->CreateCubeFromFileInMemory(bytes.data, size)
             : made->CreateFromFileInMemory(bytes.data, size, usage, format, pool, path);
    // `path` is not null here, because SetPath refuses a null one; TextureFileNamePart depends on
    // that.
    if (SUCCEEDED(hr) && !made->name)
        made->SetName(TextureFileNamePart(path));
    // The pixels are in the device texture by now or the creation has failed, so the file bytes
    // are no longer needed either way.
    bytes.Release();
    // Kept as it has always been: a file that reads but does not make a
    // device texture still gives S_OK and the registered texture (the
    // failure is logged; the texture draws untextured). Callers rely on it.
    *texture = made;
    return S_OK;
}

}  // namespace

HRESULT D3D_LoadTexture(const char16_t* path, D3DTexture** texture, std::uint32_t flags,
                        std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) {
    return LoadRegistered(path, texture, flags, usage, format, pool, false);
}

HRESULT D3D_LoadCubeTexture(const char16_t* path, D3DTexture** texture) {
    // Flags of 0 mean that the registry is searched first; this entry point offers no way to force
    // a fresh load.
    return LoadRegistered(path, texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, true);
}

HRESULT D3D_CreateTextureFromMemory(const void* data, std::uint32_t size, D3DTexture** texture,
                                    D3DFORMAT format) {
    if (!texture)
        return E_POINTER;
    *texture = nullptr;
    auto* made = new (std::nothrow) D3DTexture();
    if (!made)
        return E_OUTOFMEMORY;
    // The null name makes a failure line show the text from OrNill. Unlike the path loaders, this
    // one does not hand back an object without a device texture: a failed decode releases it and
    // returns the error.
    const HRESULT hr =
        made->CreateFromFileInMemory(data, size, 0, format, D3DPOOL_DEFAULT, nullptr);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *texture = made;
    return hr;
}
