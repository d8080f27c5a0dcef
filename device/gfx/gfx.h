#pragma once

// The drawing device that the device layer talks to: a Direct3D-9-shaped
// interface of our own with two back ends, OpenGL 3.3 (device/gl_backend.h)
// and a recorder for tests (device/recording.h). The calls keep Direct3D's
// names, arguments and result codes, so the drawing code reads as it always
// has; they never throw.
//
// Objects are reference-counted as Direct3D's are: created with one
// reference, AddRef adds one, Release drops one and deletes at zero. A getter
// that hands out an object adds a reference for the caller.
//
// Device state (render, texture-stage and sampler states, transforms,
// viewport, material, lights, vertex format, textures) is kept by the device
// and reads back exactly as set; unknown state numbers and out-of-range
// stages are D3DERR_INVALIDCALL. Both back ends share those rules
// (device/device_state.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/gfx/d3d_records.h"

namespace gfx {

class Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    std::uint32_t AddRef() { return ++refs_; }
    // The count left; the object is gone when it is 0.
    std::uint32_t Release() {
        const std::uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    Unknown() = default;
    virtual ~Unknown() = default;

private:
    std::atomic<std::uint32_t> refs_{1};
};

class Device;

// A two-dimensional pixel surface: a back buffer, a depth-stencil buffer, an
// off-screen plain surface or one level (one face) of a texture.
class Surface : public Unknown {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // The device that made it, with a reference; D3DERR_INVALIDCALL once
    // that device is gone.
    virtual HRESULT GetDevice(Device** out) = 0;
    // Maps `rect` (null: all of it) for the CPU. Lockable are off-screen
    // plain surfaces and texture levels outside D3DPOOL_DEFAULT, and those
    // of D3DUSAGE_DYNAMIC textures; back buffers, depth buffers and other
    // default-pool surfaces are not. Block-compressed formats lock whole
    // 4x4 blocks: the rectangle's edges must lie on multiples of 4 (or on
    // the level's edge). A surface is locked at most once at a time.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

// What a texture stage can be bound to: a texture or a cube texture.
class BaseTexture : public Unknown {
public:
    virtual D3DRESOURCETYPE GetType() = 0;
    virtual std::uint32_t GetLevelCount() = 0;
    virtual HRESULT GetDevice(Device** out) = 0;
};

// A texture of one or more mip levels, each half the size of the one before
// (at least 1), in one pixel format.
class Texture : public BaseTexture {
public:
    virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
    // The level as a surface; it holds a reference to the texture.
    virtual HRESULT GetSurfaceLevel(std::uint32_t level, Surface** out) = 0;
    // As Surface::LockRect, for one level.
    virtual HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                             std::uint32_t flags) = 0;
    virtual HRESULT UnlockRect(std::uint32_t level) = 0;
    // Adds `rect` (level-0 pixels; null: the whole texture) to what the next
    // UpdateTexture from this system-memory texture copies. A new texture is
    // wholly dirty, a lock that may write adds its rectangle, and
    // UpdateTexture empties the record.
    virtual HRESULT AddDirtyRect(const RECT* rect) = 0;
};

// Six square faces (D3DCUBEMAP_FACES), each with the same mip levels.
class CubeTexture : public BaseTexture {
public:
    virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                      Surface** out) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                             const RECT* rect, std::uint32_t flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) = 0;
};

// Pixels read back from a render target: 0xAARRGGBB, rows from the top.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

// Figures of a back end's cache of generated fixed-function programs.
struct ProgramCacheStats {
    std::uint32_t programs = 0;  // held now
    std::uint32_t capacity = 0;  // held at most
    std::uint64_t lookups = 0;   // draws that asked for their program
    std::uint64_t hits = 0;      // of those, found already compiled
};

class Direct3D;
// Vertex and index buffers (device/gfx_buffers.h) and programs
// (device/gfx_program.h).
class IndexBuffer;
class Program;
class VertexBuffer;

class Device : public Unknown {
public:
    // --- Lifecycle -------------------------------------------------------
    // D3D_OK while the device can draw; D3DERR_DEVICELOST or
    // D3DERR_DEVICENOTRESET otherwise.
    virtual HRESULT TestCooperativeLevel() = 0;
    // New presentation parameters (filled in as at creation); the states
    // return to their defaults and the viewport covers the new back buffer.
    // `fullscreen_mode` is null in a window.
    virtual HRESULT ResetEx(D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreen_mode) = 0;
    // Shows the back buffer in the device window (no rectangles, no window
    // override).
    virtual HRESULT PresentEx(std::uint32_t flags) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(Direct3D** out) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    virtual HRESULT GetDisplayMode(std::uint32_t swap_chain, D3DDISPLAYMODE* mode) = 0;
    // What draws, as a person would name it, for the device report's
    // "Backend:" line (such as "OpenGL 4.5 core, Mesa llvmpipe (...)").
    virtual std::string BackendName() = 0;

    // --- Surfaces --------------------------------------------------------
    virtual HRESULT GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index,
                                  D3DBACKBUFFER_TYPE type, Surface** out) = 0;
    virtual HRESULT GetRenderTarget(std::uint32_t index, Surface** out) = 0;
    // `target` is the back buffer, a render-target surface or the level of
    // a render-target texture; later clears, fills and draws go into it.
    // Also sets the viewport to the whole target.
    virtual HRESULT SetRenderTarget(std::uint32_t index, Surface* target) = 0;
    // D3DERR_NOTFOUND when no depth-stencil surface is set.
    virtual HRESULT GetDepthStencilSurface(Surface** out) = 0;
    virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;
    // Clears the viewport of the current targets, or the given rectangles
    // cut to it.
    virtual HRESULT Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                          D3DCOLOR color, float z, std::uint32_t stencil) = 0;
    // Fills a rectangle (all of it for null) of a surface in the default
    // pool: the back buffer, an off-screen plain surface or a texture level.
    // Block-compressed surfaces are refused.
    virtual HRESULT ColorFill(Surface* surface, const RECT* rect, D3DCOLOR color) = 0;
    // A lockable surface of its own: D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM or
    // D3DPOOL_SCRATCH (D3DPOOL_MANAGED is refused).
    virtual HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                                D3DFORMAT format, D3DPOOL pool, Surface** out) = 0;
    // Copies `source_rect` (null: all) of a system-memory surface to
    // `destination_point` (null: the same place) of a default-pool surface
    // of the same format. Rectangles must lie inside both surfaces.
    virtual HRESULT UpdateSurface(Surface* source, const RECT* source_rect, Surface* destination,
                                  const POINT* destination_point) = 0;
    // Copies every level of a system-memory texture to a default-pool
    // texture of the same kind, format and level-0 size; a source with more
    // levels gives its first ones, one with fewer is refused. Only the
    // source's dirty rectangles are copied (Texture::AddDirtyRect); cube
    // textures copy whole levels.
    virtual HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) = 0;
    // Copies a default-pool surface (a texture level or off-screen surface;
    // the back buffer too) into a system-memory surface of the same size and
    // format.
    virtual HRESULT GetRenderTargetData(Surface* source, Surface* destination) = 0;
    // Copies `source_rect` (null: all) of the back buffer, a render-target
    // texture's surface or a default-pool off-screen surface into
    // `destination_rect` (null: all) of the back buffer or a render-target
    // texture's surface, scaled with D3DTEXF_NONE / D3DTEXF_POINT (nearest)
    // or D3DTEXF_LINEAR. Rectangles must lie inside their surfaces and may
    // not overlap within one surface; formats may differ.
    virtual HRESULT StretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                                const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter) = 0;
    // The current back buffer's pixels, for screenshots and tests.
    virtual HRESULT ReadBackBuffer(Image* out) = 0;

    // --- Cursor and dialogs ----------------------------------------------
    // The hardware cursor's picture: an A8R8G8B8 surface of at most 256 x 256
    // pixels with the hot spot (x, y) inside it; D3DERR_INVALIDCALL otherwise.
    virtual HRESULT SetCursorProperties(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                                        Surface* image) = 0;
    // Shows or hides the hardware cursor; returns whether it was shown.
    virtual bool ShowCursor(bool show) = 0;
    // Dialog-box mode: windows of the program may show over the device.
    virtual HRESULT SetDialogBoxMode(bool enable) = 0;
    // Runs `draw` with the back end's native drawing context current and
    // the back buffer bound as its target (width x height pixels; its first
    // row is the picture's top), for the dialogs drawn over the picture. The
    // callback leaves every state of the context as it found it. The
    // recording back end records the call and never runs `draw`.
    virtual HRESULT DrawOverlay(
        const std::function<void(std::uint32_t width, std::uint32_t height)>& draw) = 0;

    // --- States ----------------------------------------------------------
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) = 0;
    virtual HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t* value) = 0;
    virtual HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                    std::uint32_t value) = 0;
    virtual HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                    std::uint32_t* value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
    // The rectangle that draws are cut to while SCISSORTESTENABLE is set
    // (caps.RasterCaps has D3DPRASTERCAPS_SCISSORTEST); an inverted one is
    // D3DERR_INVALIDCALL. It covers the target after a reset and whenever
    // the render target changes.
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT GetScissorRect(RECT* rect) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
    // User clip plane `index` (below caps.MaxUserClipPlanes, 6) as (a, b,
    // c, d) in world space: while bit `index` of D3DRS_CLIPPLANEENABLE is
    // set, untransformed draws keep only what has a x + b y + c z + d >= 0.
    // A null plane or another index is D3DERR_INVALIDCALL.
    virtual HRESULT SetClipPlane(std::uint32_t index, const float* plane) = 0;
    virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT GetLight(std::uint32_t index, D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(std::uint32_t index, std::int32_t enable) = 0;
    virtual HRESULT GetLightEnable(std::uint32_t index, std::int32_t* enable) = 0;
    virtual HRESULT SetFVF(std::uint32_t fvf) = 0;
    virtual HRESULT GetFVF(std::uint32_t* fvf) = 0;
    // `texture` may be null (unbinds). The device holds a reference. A
    // texture of another device, or one outside the default and managed
    // pools, is D3DERR_INVALIDCALL.
    virtual HRESULT SetTexture(std::uint32_t sampler, BaseTexture* texture) = 0;
    virtual HRESULT GetTexture(std::uint32_t sampler, BaseTexture** out) = 0;

    // --- Resources -------------------------------------------------------
    // Textures of `levels` mip levels (0: the whole chain down to 1x1) in a
    // format that CheckDeviceFormat accepts for textures. Usage may hold
    // D3DUSAGE_DYNAMIC (lockable in the default pool). Render-target
    // textures and cube textures (D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
    // one level: `levels` 0 or 1) come in A8R8G8B8, X8R8G8B8, R5G6B5 and
    // X1R5G5B5, render-target textures also in R16F and R32F; their level
    // (each face's) is a surface for SetRenderTarget and StretchRect, read
    // back with GetRenderTargetData. Other render-target formats are
    // D3DERR_NOTAVAILABLE; depth textures are not offered. Sizes up to
    // caps.MaxTextureWidth.
    virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  Texture** out) = 0;
    virtual HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                      D3DFORMAT format, D3DPOOL pool, CubeTexture** out) = 0;

    // --- Drawing ---------------------------------------------------------
    // Draws `primitive_count` primitives from vertices in the caller's
    // memory, laid out by the current vertex format with `stride` bytes per
    // vertex.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitive_count,
                                    const void* vertices, std::uint32_t stride) = 0;

    // --- Vertex streams and programs (device/gfx_buffers.h, gfx_program.h)
    // A buffer of `length` bytes; `fvf` (0 for none) only describes it.
    virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                       D3DPOOL pool, VertexBuffer** out) = 0;
    virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IndexBuffer** out) = 0;
    // Streams 0..15; `buffer` may be null (unbinds). Each binding holds a
    // reference; a getter adds one for the caller.
    virtual HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer,
                                    std::uint32_t offset, std::uint32_t stride) = 0;
    virtual HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer,
                                    std::uint32_t* offset, std::uint32_t* stride) = 0;
    virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
    virtual HRESULT GetIndices(IndexBuffer** out) = 0;
    // Draws `primitive_count` primitives from stream 0, starting at vertex
    // `start_vertex`, laid out by the current vertex format. The vertices
    // read must lie inside the buffer.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                                  std::uint32_t primitive_count) = 0;
    // Draws `primitive_count` primitives whose vertices are named by the
    // bound index buffer (INDEX16 or INDEX32) from index `start_index` on:
    // index i reads vertex `base_vertex` + i of stream 0. Every index must
    // lie in min_index .. min_index + vertex_count - 1 and name a vertex
    // inside the buffer, and the indices must lie inside the index buffer;
    // D3DERR_INVALIDCALL otherwise, with nothing drawn.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                         std::uint32_t min_index, std::uint32_t vertex_count,
                                         std::uint32_t start_index,
                                         std::uint32_t primitive_count) = 0;
    // The same from the caller's memory: `indices` in `index_format`, index
    // i reading vertex i of `vertices` (`stride` bytes apart), which holds
    // at least min_index + vertex_count vertices.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                                           std::uint32_t vertex_count,
                                           std::uint32_t primitive_count, const void* indices,
                                           D3DFORMAT index_format, const void* vertices,
                                           std::uint32_t stride) = 0;
    // Builds a program from a vertex and a pixel source (device/gfx_program.h
    // says in which language); E_FAIL with the compiler's text in `errors`
    // (may be null) when it does not build.
    virtual HRESULT CreateProgram(const char* vertex_source, const char* pixel_source,
                                  Program** out, std::string* errors) = 0;
    // While a program is set (null: none) draws use it in place of the
    // texture stages, lighting, fog and alpha test (which the program may
    // apply itself, device/gfx/gfx_program.h); every other state still
    // applies.
    virtual HRESULT SetProgram(Program* program) = 0;
    virtual HRESULT GetProgram(Program** out) = 0;

    // --- Reset support and memory figures ---------------------------------
    // A render-target surface of its own in the default pool (D3DUSAGE_
    // RENDERTARGET), and a depth-stencil surface (D3DUSAGE_DEPTHSTENCIL);
    // D3DERR_NOTAVAILABLE where the back end offers none.
    virtual HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multisample,
                                       std::uint32_t multisample_quality, bool lockable,
                                       Surface** out) = 0;
    virtual HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                              D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                              std::uint32_t multisample_quality, bool discard,
                                              Surface** out) = 0;
    // Managed resources live in memory the device owns already: nothing to
    // evict, D3D_OK.
    virtual HRESULT EvictManagedResources() = 0;
    // The texture memory still free, in bytes; D3DERR_NOTAVAILABLE when the
    // driver does not tell.
    virtual HRESULT GetAvailableTextureMem(std::uint64_t* bytes) = 0;
    // The total and free bytes of a kind of video memory, named by DDSCAPS
    // bits (DDSCAPS_VIDEOMEMORY, DDSCAPS_LOCALVIDMEM, DDSCAPS_NONLOCALVIDMEM,
    // DDSCAPS_TEXTURE); D3DERR_NOTAVAILABLE when the driver does not tell.
    virtual HRESULT GetAvailableVidMem(std::uint32_t caps, std::uint64_t* total,
                                       std::uint64_t* free) = 0;

    // --- Generated programs ----------------------------------------------
    // Back ends that carry out the fixed-function stages with programs
    // generated from the states keep them in a cache. Its figures since the
    // device was made; D3DERR_NOTAVAILABLE where the back end has none.
    virtual HRESULT GetProgramCacheStats(ProgramCacheStats* stats) {
        return stats ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
    }
};

// The adapter-level object: adapters, modes, capabilities and device
// creation.
class Direct3D : public Unknown {
public:
    virtual std::uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                         D3DADAPTER_IDENTIFIER9* identifier) = 0;
    virtual HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type,
                                    D3DFORMAT display_format, D3DFORMAT back_buffer_format,
                                    bool windowed) = 0;
    virtual HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    // D3D_OK when resources of `type` (D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE,
    // D3DRTYPE_SURFACE) and `usage` can be made in `format`;
    // D3DERR_NOTAVAILABLE otherwise.
    virtual HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type,
                                      D3DFORMAT adapter_format, std::uint32_t usage,
                                      D3DRESOURCETYPE resource_type, D3DFORMAT format) = 0;
    // D3D_OK when depth-stencil surfaces of `depth_format` can be used with
    // render targets of `target_format`; D3DERR_NOTAVAILABLE otherwise.
    virtual HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type,
                                           D3DFORMAT adapter_format, D3DFORMAT target_format,
                                           D3DFORMAT depth_format) = 0;
    // Whether surfaces of `format` can be made with `multisample`; only
    // D3DMULTISAMPLE_NONE is offered (one quality level in `quality_levels`,
    // which may be null), so a back buffer asked for with another type stays
    // single-sampled.
    virtual HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type,
                                               D3DFORMAT format, bool windowed,
                                               D3DMULTISAMPLE_TYPE multisample,
                                               std::uint32_t* quality_levels) = 0;
    // `focus_window` is a native window or null; `params` is filled in (back
    // buffer size and format when left 0) as the device was made.
    virtual HRESULT CreateDeviceEx(std::uint32_t adapter, D3DDEVTYPE type, void* focus_window,
                                   std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS* params,
                                   D3DDISPLAYMODEEX* fullscreen_mode, Device** out) = 0;
};

}  // namespace gfx
