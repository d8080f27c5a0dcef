#pragma once

// Inside the OpenGL back end: the device and its surfaces. OpenGL object
// names are kept as plain unsigned numbers and SDL handles as void*, so this
// header stays free of SDL and OpenGL types.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/ref.h"
#include "device/gfx/call_rules.h"
#include "device/gfx/device_state.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_program.h"
#include "device/gfx/stored_resources.h"
#include "device/gfx/stream_state.h"
#include "platform/fill_free_allocator.h"

namespace gfx {

class GlContextPool;
struct GlContext;

// What the device needs to know of its adapter.
struct GlAdapter {
    std::uint32_t index = 0;
    D3DCAPS9 caps{};
    GlContextPool* contexts = nullptr;  // where the device takes its context from
};

struct GlProgramOwner;

// A colour as OpenGL's red, green, blue and alpha in 0..1.
void ColorOf(D3DCOLOR c, float out[4]);
// Whether pixels of `format` keep the alpha that is drawn into them (X
// formats and R5G6B5 read alpha as 1).
bool FormatKeepsAlpha(D3DFORMAT format);

// Textures and plain surfaces are stored resources (device/stored_resources.h)
// whose changed levels are uploaded when a draw binds them; every texture is
// RGBA8 to OpenGL, block-compressed ones decompressed by our own code, and
// 16-bit render targets widened (they take their format's precision when
// read back).
// Sampler s's texture is bound to texture unit s (2D or cube map, for
// programs); the fixed-function stages read cube maps from unit 16 + s.
class GlDevice final : public Device, public ResourceHost {
public:
    // Makes the device on `window` (an SDL window made with OpenGL, or null
    // for a hidden window of its own) with completed `params`.
    static HRESULT Create(Direct3D* parent, const GlAdapter& adapter, void* window,
                          const D3DPRESENT_PARAMETERS& params,
                          const D3DDISPLAYMODEEX* fullscreen_mode, Device** out);

    HRESULT TestCooperativeLevel() override;
    HRESULT ResetEx(D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreen_mode) override;
    HRESULT PresentEx(std::uint32_t flags) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(Direct3D** out) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(std::uint32_t swap_chain, D3DDISPLAYMODE* mode) override;
    std::string BackendName() override { return backend_name_; }

    HRESULT GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          Surface** out) override;
    HRESULT GetRenderTarget(std::uint32_t index, Surface** out) override;
    HRESULT SetRenderTarget(std::uint32_t index, Surface* target) override;
    HRESULT GetDepthStencilSurface(Surface** out) override;
    HRESULT SetDepthStencilSurface(Surface* surface) override;
    HRESULT Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                  D3DCOLOR color, float z, std::uint32_t stencil) override;
    HRESULT ColorFill(Surface* surface, const RECT* rect, D3DCOLOR color) override;
    // Resources: gl_textures.cpp.
    HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, Surface** out) override;
    HRESULT UpdateSurface(Surface* source, const RECT* source_rect, Surface* destination,
                          const POINT* destination_point) override;
    HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) override;
    HRESULT GetRenderTargetData(Surface* source, Surface* destination) override;
    // Render-target textures: gl_targets.cpp.
    HRESULT StretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                        const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          Texture** out) override;
    HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, CubeTexture** out) override;

    Device* HostDevice() override { return this; }
    HRESULT ResourceCall(const char*, std::vector<std::uint32_t>) override { return D3D_OK; }
    void StoreDestroyed(PixelStore* store) override;
    void BufferDestroyed(std::uint32_t name) override;
    HRESULT ReadBackBuffer(Image* out) override;
    HRESULT SetCursorProperties(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                                Surface* image) override;
    bool ShowCursor(bool show) override;
    HRESULT SetDialogBoxMode(bool enable) override;
    HRESULT DrawOverlay(
        const std::function<void(std::uint32_t width, std::uint32_t height)>& draw) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override;
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t value) override;
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t* value) override;
    HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t value) override;
    HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t* value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetClipPlane(std::uint32_t index, const float* plane) override;
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) override;
    HRESULT GetLight(std::uint32_t index, D3DLIGHT9* light) override;
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override;
    HRESULT GetLightEnable(std::uint32_t index, std::int32_t* enable) override;
    HRESULT SetFVF(std::uint32_t fvf) override;
    HRESULT GetFVF(std::uint32_t* fvf) override;
    HRESULT SetTexture(std::uint32_t sampler, BaseTexture* texture) override;
    HRESULT GetTexture(std::uint32_t sampler, BaseTexture** out) override;

    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitive_count,
                            const void* vertices, std::uint32_t stride) override;

    // Vertex streams and programs: gl_shader_program.cpp.
    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               D3DPOOL pool, VertexBuffer** out) override;
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IndexBuffer** out) override;
    HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride) override;
    HRESULT GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride) override;
    HRESULT SetIndices(IndexBuffer* buffer) override;
    HRESULT GetIndices(IndexBuffer** out) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                          std::uint32_t primitive_count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                 std::uint32_t min_index, std::uint32_t vertex_count,
                                 std::uint32_t start_index, std::uint32_t primitive_count) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                                   std::uint32_t vertex_count, std::uint32_t primitive_count,
                                   const void* indices, D3DFORMAT index_format,
                                   const void* vertices, std::uint32_t stride) override;
    HRESULT CreateProgram(const char* vertex_source, const char* pixel_source, Program** out,
                          std::string* errors) override;
    HRESULT SetProgram(Program* program) override;
    HRESULT GetProgram(Program** out) override;
    // Reset support and memory figures: gl_memory.cpp.
    HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multisample, std::uint32_t multisample_quality,
                               bool lockable, Surface** out) override;
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multisample,
                                      std::uint32_t multisample_quality, bool discard,
                                      Surface** out) override;
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetAvailableTextureMem(std::uint64_t* bytes) override;
    HRESULT GetAvailableVidMem(std::uint32_t caps, std::uint64_t* total,
                               std::uint64_t* free) override;

    // The fixed-function programs (gl_fixed_function.cpp).
    HRESULT GetProgramCacheStats(ProgramCacheStats* stats) override;

private:
    GlDevice(Direct3D* parent, const GlAdapter& adapter);
    ~GlDevice() override;

    // The OpenGL objects and window of one device; made by Create.
    HRESULT Init(void* window, const D3DPRESENT_PARAMETERS& params,
                 const D3DDISPLAYMODEEX* fullscreen_mode);
    // Sizes the back buffer and depth buffer for `params` and resets the
    // state. The context must be current.
    HRESULT ApplyParameters(const D3DPRESENT_PARAMETERS& params,
                            const D3DDISPLAYMODEEX* fullscreen_mode);
    // D3D_OK when this thread may use OpenGL now (the context made current),
    // D3DERR_INVALIDCALL on another thread.
    HRESULT EnterGl();
    // Attaches the current targets to the device's frame buffer and binds
    // it; the context must be current.
    void AttachTargets();
    bool BackBufferHasAlpha() const;
    // Whether the current target keeps an alpha channel; X formats and
    // R5G6B5 read alpha as 1, so their alpha is never written.
    bool TargetHasAlpha() const;
    // Sets the OpenGL state that the draw needs from the device state.
    void ApplyDrawState(bool pretransformed);
    std::uint32_t TargetWidth() const { return targets_.width(); }
    std::uint32_t TargetHeight() const { return targets_.height(); }

    // Render-target textures (gl_targets.cpp). Their OpenGL texture holds
    // Direct3D's top row first, as the back buffer does, so pixel
    // rectangles carry over unchanged.
    // The render-target texture level being drawn, or null for the back
    // buffer.
    StoredResource* TargetLevel() const;
    // Marks the current render-target texture as drawn by OpenGL.
    void MarkTargetDrawn();
    // Reads a drawn render-target level back into its memory (the context
    // current), so the stored operations see what was drawn.
    HRESULT SyncFromGpu(StoredResource* level);
    // SyncFromGpu with the context made current first, for a level of a
    // render-target texture; nothing to do for other levels.
    HRESULT SyncBeforeStoredAccess(StoredResource* level);
    // ColorFill of a render-target texture's level, in OpenGL.
    HRESULT FillTargetLevel(StoredResource* level, const RECT* rect, D3DCOLOR color);

    Ref<Direct3D> parent_;
    GlAdapter adapter_;
    std::thread::id gl_thread_;
    std::recursive_mutex mutex_;
    DeviceState state_;
    D3DPRESENT_PARAMETERS params_{};

    void* window_ = nullptr;  // SDL_Window*: the caller's, or the context's own
    bool cursor_shown_ = false;
    bool dialog_box_mode_ = false;
    bool own_window_ = false;
    // The context's version, vendor and renderer, for the device report.
    std::string backend_name_;
    // The context, from the pool and back to it when the device goes; its
    // program cache holds the fixed-function programs.
    std::unique_ptr<GlContext> gl_;
    void* context_ = nullptr;  // SDL_GLContext of gl_
    std::uint32_t framebuffer_ = 0;
    std::uint32_t color_buffer_ = 0;
    std::uint32_t depth_buffer_ = 0;
    std::uint32_t vertex_array_ = 0;
    std::uint32_t vertex_buffer_ = 0;
    // The fixed-function program of the draw's state key, made current with
    // its per-draw uniforms (gl_fixed_function.cpp); false (logged once per
    // key) when it does not build.
    bool ApplyFixedFunction(const FvfLayout& layout);
    // The lighting and fog uniforms of `program` (key `key`).
    void ApplyLightingAndFog(const GlProgram& program, const FixedFunctionKey& key);
    // Logs each enabled light that cannot shine, once per light index.
    void LogLightFaults();
    std::unordered_set<std::uint32_t> logged_light_faults_;
    // Compiles the programs of the shell's first draws ahead of them, so
    // that the first frame does not wait for them.
    void PrepareStartPrograms();
    // What each stage's sampler holds, from ApplyStages.
    StageTexture stage_textures_[kKeyStageCount] = {};
    // The set program's part of a draw, after ApplyDrawState: the extra
    // vertex inputs of `layout` and, with a program set, the program and its
    // uniforms in place of the fixed-function one (gl_shader_program.cpp).
    void ApplyProgram(const FvfLayout& layout, std::uint32_t stride, bool pretransformed);
    // Deletes the names of programs that are gone (the context current).
    void DeleteForgottenPrograms();
    // Before the context goes: unbinds streams and programs, and tells the
    // programs still alive that their device is gone.
    void ReleaseStreamsAndPrograms();
    // After ReleaseStreamsAndPrograms (the context current): deletes the
    // names of every program the device made, released or not.
    void DeleteProgramsStillAlive();
    StreamState streams_;
    // Shared with this device's programs, which leave their OpenGL names in
    // it to be deleted on the device's thread.
    std::shared_ptr<GlProgramOwner> program_owner_;

    Ref<BufferSurface> back_buffer_;
    Ref<BufferSurface> depth_;
    // The back buffer or a render-target texture's level, and the depth
    // buffer when one is set.
    TargetBinding targets_;
    // The depth buffer is attached only while it covers the target.
    bool depth_attached_ = false;
    // For fills, blits and read-backs outside the current targets.
    std::uint32_t read_framebuffer_ = 0;
    std::uint32_t draw_framebuffer_ = 0;
    bool in_scene_ = false;

    // Textures, samplers and the texture stages of a draw, after
    // ApplyDrawState (gl_textures.cpp): uploads what changed in the bound
    // textures, binds them with their sampler states, notes what each
    // stage's sampler holds and sets the fixed-function program's inputs.
    void ApplyStages(const FvfLayout& layout, std::uint32_t stride);
    // Uploads the changed levels of `store`, making its texture first.
    void UploadStore(PixelStore* store);
    void ApplySampler(std::uint32_t sampler);
    // Deletes the texture names of stores that are gone (the context current).
    void DeleteForgottenTextures();
    // Shared with this device's resources; cleared when the device goes.
    HostLinkPtr link_;
    std::uint32_t samplers_[kPixelSamplerCount] = {};  // OpenGL sampler objects
    bool anisotropy_ = false;                          // GL_EXT_texture_filter_anisotropic
    std::mutex forgotten_mutex_;
    std::vector<std::uint32_t> forgotten_textures_;
    // Texture names made and not yet deleted; deleted when the device goes,
    // as its context lives on.
    std::unordered_set<std::uint32_t> texture_names_;
    // The same for the render buffers of stand-alone surfaces.
    std::vector<std::uint32_t> forgotten_buffers_;
    std::unordered_set<std::uint32_t> buffer_names_;
    // The converted pixels of the level being uploaded, kept between uploads
    // (a screen-sized texture may be uploaded every frame).
    std::vector<std::uint32_t, platform::default_init_allocator<std::uint32_t>> upload_argb_;
    // The OpenGL render buffer behind a colour or depth buffer surface.
    std::uint32_t ColorBufferOf(const BufferSurface* surface) const {
        return surface->backend_name ? surface->backend_name : color_buffer_;
    }
    std::uint32_t DepthBufferOf(const BufferSurface* surface) const {
        return surface->backend_name ? surface->backend_name : depth_buffer_;
    }
    // A stand-alone surface in a render buffer of `storage`.
    HRESULT CreateBufferSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                std::uint32_t usage, D3DMULTISAMPLE_TYPE multisample,
                                std::uint32_t quality, std::uint32_t storage, Surface** out);
    // Reads a colour buffer's pixels as ReadBackBuffer reads the back buffer.
    HRESULT ReadBuffer(const BufferSurface* surface, Image* out);
};

}  // namespace gfx
