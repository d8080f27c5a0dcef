#pragma once

// Planes: screen-space pictures. A plane is a quad of pre-transformed
// vertices kept in a system-memory vertex buffer, showing a `D3DTexture` or
// an off-screen surface, with its own pivot, scale, mirror, rotation,
// position, colour, filter and blend, and an optional per-frame callback.
// The scenario's display layers derive from it; the frame function runs the
// callbacks (D3D_RunPlaneCallbacks) and draws the planes marked as overlays
// (D3D_DrawOverlayPlanes).
//
// Game code sets the position, pivot, scale, angle, colour, filter and blend
// fields directly and raises the matching changed flag; the next Draw
// brings the vertices up to date.
//
// Every constructed plane is in the plane list, in order of construction;
// the list changes under D3DResourceLock.

#include <cfloat>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "base/ref.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/d3dx_texture.h"  // PALETTEENTRY

class D3DTexture;

namespace gfx {
class Surface;
class VertexBuffer;
}  // namespace gfx

class D3DPlane {
public:
    // Flag bits.
    static constexpr std::uint32_t kHasTexture = 0x1;
    static constexpr std::uint32_t kHasSurfaces = 0x2;
    static constexpr std::uint32_t kHasVertexBuffer = 0x4;
    static constexpr std::uint32_t kTransformChanged = 0x10000;
    static constexpr std::uint32_t kColorChanged = 0x20000;  // replace the vertex colours
    static constexpr std::uint32_t kAlphaChanged = 0x40000;  // replace only their alpha
    static constexpr std::uint32_t kCallbackPending = 0x80000;
    static constexpr std::uint32_t kOverlay = 0x100000;       // drawn by the frame function
    static constexpr std::uint32_t kBlankQuad = 0x200000;     // quad of a blank texture
    static constexpr std::uint32_t kMirrorU = 0x400000;       // u runs right to left
    static constexpr std::uint32_t kPixelCentres = 0x800000;  // transform about pixel centres
    static constexpr std::uint32_t kChangedFlags =
        kTransformChanged | kColorChanged | kAlphaChanged;

    // The vertex formats: x, y, z, rhw, colour, u, v (28 bytes), and the
    // same with u2, v2 (36 bytes).
    static constexpr std::uint32_t kFvfTex1 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr std::uint32_t kFvfTex2 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

    // Called once per frame with (plane, elapsed seconds, user data); 0
    // reports a failure.
    using Callback = std::int32_t (*)(D3DPlane* plane, double elapsed, void* data);

    // The defaults below, count 1; appended to the plane list.
    D3DPlane();
    // Under the lock: releases both surfaces, the texture reference, the
    // vertex buffer and copy, and leaves the plane list.
    virtual ~D3DPlane();
    D3DPlane(const D3DPlane&) = delete;
    D3DPlane& operator=(const D3DPlane&) = delete;

    std::int32_t AddRef();
    // Drops one reference; at zero the plane is deleted. Returns the count
    // left.
    std::int32_t Release();

    // Replaces the vertices with a copy of `count` vertices of `fvf`
    // (kFvfTex1 or kFvfTex2; any other is E_INVALIDARG) in a new vertex
    // buffer, then transforms them all (UpdateVertices(true)).
    HRESULT CreateVB(D3DPRIMITIVETYPE type, std::uint32_t fvf, const void* vertices,
                     std::uint32_t count, std::uint32_t usage, D3DPOOL pool);
    // Releases the vertex buffer and the copy.
    void ReleaseVB();
    // Writes the vertex buffer from the copy through the plane's transform:
    // with `all` every field; otherwise what the changed flags ask for. The
    // changed flags are cleared and the bounds recomputed.
    HRESULT UpdateVertices(bool all);
    // Gives every vertex a second texture set equal to the first (FVF
    // kFvfTex2), keeping the buffer's usage and pool. Nothing to do for
    // kFvfTex2; E_FAIL without vertices or for another format.
    HRESULT ConvertToTex2();

    // A blank texture in the default pool shown by a quad of width x height
    // pixels. With `keep_size` the plane's size becomes the texture's used
    // size and its pool the default pool.
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                          D3DFORMAT format, bool keep_size);
    // A texture through the texture cache (flags bit 0: a fresh load; flags
    // kMirrorU: mirrored in u) shown by a quad of its used size.
    HRESULT LoadTexture(const char16_t* path, std::uint32_t flags, std::uint32_t usage,
                        D3DFORMAT format, D3DPOOL pool);
    // An off-screen surface, with a system-memory shadow when `pool` is the
    // default pool. `name` is for the failure line only.
    HRESULT CreateSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                          const char16_t* name);
    // An image file into the surface (made in the image's size and format,
    // or `format`, when there is none yet).
    HRESULT LoadSurface(const char16_t* path, D3DFORMAT format, D3DPOOL pool);

    // Draws the quad with the texture on stage 0 (and the plane's filter on
    // sampler 0, and its blend with `set_blend`); the caller sets every other
    // state.
    HRESULT Draw(bool set_blend);
    // Calls the callback; a zero result is E_FAIL, logged.
    HRESULT RunCallback(double elapsed);

    std::int32_t reference_count = 1;
    std::uint32_t flags = 0;
    std::optional<std::u16string> name;  // for messages
    Ref<gfx::Surface> surface;
    Ref<gfx::Surface> shadow_surface;  // system-memory copy of a default-pool surface
    PALETTEENTRY palette[256] = {};
    D3DPRIMITIVETYPE primitive_type = D3DPT_POINTLIST;
    std::uint32_t vertex_stride = 0;
    std::uint32_t fvf = 0;
    std::vector<std::uint8_t> vertex_copy;  // the vertices as given
    gfx::VertexBuffer* vertex_buffer = nullptr;
    std::uint32_t vertex_count = 0;
    Ref<D3DTexture> texture;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    Callback callback = nullptr;
    void* user_data = nullptr;
    // Minimum x, minimum y, maximum x, maximum y of the transformed vertices.
    float bounds[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    float position[3] = {0.0f, 0.0f, 0.0f};  // z clamped to 0..1 is the depth
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float pivot[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};  // a negative value mirrors
    float angle = 0.0f;             // radians about z
    D3DCOLOR color = 0xFFFFFFFFu;
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;  // none: sampler filters left alone
    D3DBLEND source_blend = D3DBLEND_SRCALPHA;
    D3DBLEND destination_blend = D3DBLEND_INVSRCALPHA;

private:
    // Drops the texture reference (flag kHasTexture cleared).
    void ReleaseTexture();
    // Releases both surfaces (flag kHasSurfaces cleared).
    void ReleaseSurfaces();
    // The name for failure lines, or `fallback`.
    std::u16string NameOr(const char16_t* fallback) const;
    void LogFailure(HRESULT hr) const;
};

// Every constructed plane in order of construction; read and change it only
// under D3DResourceLock.
using D3DPlaneList = std::list<D3DPlane*>;
D3DPlaneList& D3D_PlaneList();

// A new plane (E_OUTOFMEMORY when none can be made) loaded from `path` as a
// texture or as a surface. The plane is handed out also on failure, for the
// caller to release.
HRESULT D3D_CreatePlane(const char16_t* path, D3DPlane** plane, bool as_texture,
                        std::uint32_t flags, D3DFORMAT format, D3DPOOL pool);
// A new plane showing `source` (null: the whole allocated texture) of
// `texture`, which it holds a reference to. On failure no plane.
HRESULT D3D_CreatePlaneFromTexture(D3DTexture* texture, D3DPlane** plane, const RECT* source);

// The frame function's plane work, each under D3DResourceLock. Callbacks:
// every plane that has a callback when the walk begins is called once, in
// list order, even when callbacks add or remove planes; planes added during
// the walk are first called in the next frame. Overlays: every plane with
// kOverlay is drawn with Draw(true).
void D3D_RunPlaneCallbacks(double elapsed);
void D3D_DrawOverlayPlanes();
