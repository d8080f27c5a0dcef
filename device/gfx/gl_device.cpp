// The OpenGL device: creation, reset, presentation, surfaces and state calls.
// Drawing and clearing are in gl_draw.cpp.

#include "device/gfx/gl_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "device/common/d3d_log.h"
#include "device/gfx/gl_context_pool.h"
#include "device/gfx/present_rules.h"
#include "platform/window.h"

namespace gfx {
namespace {

// The header keeps SDL handles as void*, so each SDL call in this file casts the window back here.
SDL_Window* DeviceWindow(void* w) {
    return static_cast<SDL_Window*>(w);
}

// Storage of a back-buffer format; X formats keep an alpha channel that the
// device holds at 1 (see BackBufferHasAlpha).
GLenum ColorStorageOf(D3DFORMAT format) {
    // The choice has no failure answer: a format without a case of its own gets RGBA8. A caller
    // with an unchecked format must refuse it beforehand, as BufferStorageOf does.
    switch (format) {
        case D3DFMT_R5G6B5:
            return GL_RGB565;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return GL_RGB5_A1;
        case D3DFMT_A2R10G10B10:
            return GL_RGB10_A2;
        default:
            return GL_RGBA8;
    }
}

// Formats without stencil get depth-only storage; D24FS8 and whatever reaches the default get a
// packed stencil of 8 bits. D32 is held at 24 bits, like D24X8. As with colours, an unknown format
// is not refused here.
GLenum DepthStorageOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            return GL_DEPTH_COMPONENT16;
        case D3DFMT_D24X8:
        case D3DFMT_D32:
            return GL_DEPTH_COMPONENT24;
        case D3DFMT_D32F_LOCKABLE:
            return GL_DEPTH_COMPONENT32F;
        case D3DFMT_D24FS8:
            return GL_DEPTH32F_STENCIL8;
        default:
            return GL_DEPTH24_STENCIL8;
    }
}

std::string GlText(GLenum name) {
    // glGetString answers null on an error, and building a std::string from null is undefined, so
    // null becomes an empty text.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// "OpenGL 4.5 core, Mesa llvmpipe (LLVM 15.0.6, 256 bits)": the current
// context's version and profile, vendor and renderer.
std::string ContextName() {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Contexts older than 3.2 do not know the profile query. It then leaves the variable
    // untouched, so the 0 set here means that "core" is not added.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    std::string name = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                       ((profile & GL_CONTEXT_CORE_PROFILE_BIT) ? " core" : "");
    const std::string vendor = GlText(GL_VENDOR);
    const std::string renderer = GlText(GL_RENDERER);
    if (!vendor.empty() || !renderer.empty())
        name += ",";
    // An empty part is skipped together with its space: with no vendor and the renderer
    // "llvmpipe", a 4.5 core context reads "OpenGL 4.5 core, llvmpipe".
    for (const std::string* part : {&vendor, &renderer}) {
        if (!part->empty())
            name += " " + *part;
    }
    return name;
}

}  // namespace

// The constructing thread becomes the only one that EnterGl lets through. No OpenGL call is made
// here, so every object name stays 0 until Init. The two surfaces are given link_, which therefore
// has to exist before them; their descriptions are empty until ApplyParameters fills them in.
GlDevice::GlDevice(Direct3D* parent, const GlAdapter& adapter)
    : parent_(Ref<Direct3D>::share(parent)),
      adapter_(adapter),
      gl_thread_(std::this_thread::get_id()),
      link_(std::make_shared<HostLink>()) {
    link_->host = this;
    back_buffer_.reset(new BufferSurface(link_, {}));
    depth_.reset(new BufferSurface(link_, {}));
}

// Teardown runs in a fixed order: cut the link to resources, drop bindings and surfaces, then
// delete OpenGL names while the context is current, and last hand the context back. It also runs
// after a failed Init, so it has to cope with a null gl_ and with names that are still 0.
GlDevice::~GlDevice() {
    {
        // Resources that outlive the device keep their pixels, nothing more.
        std::lock_guard<std::recursive_mutex> lock(link_->mutex);
        // A surface's release callback tests host under this same mutex. It therefore either
        // finishes while the device is whole or finds null and leaves the name to the deletions
        // below.
        link_->host = nullptr;
    }
    // The binding is emptied before the surfaces it points at are let go.
    targets_.Clear();
    back_buffer_.reset();
    depth_.reset();
    state_.Reset(false, 0, 0);  // lets go of bound textures
    ReleaseStreamsAndPrograms();
    // Null when no context could be acquired; then there are no names to delete.
    if (gl_) {
        if (SDL_GL_MakeCurrent(DeviceWindow(window_), context_) == 0) {
            // The context outlives the device: every name the device made
            // goes with it.
            DeleteProgramsStillAlive();
            // Runs before the loop over texture_names_, which then takes the names of textures
            // still alive or not yet deleted.
            DeleteForgottenTextures();
            for (const std::uint32_t name : texture_names_)
                glDeleteTextures(1, &name);
            texture_names_.clear();
            for (const std::uint32_t name : buffer_names_)
                glDeleteRenderbuffers(1, &name);
            buffer_names_.clear();
            // From here on names may still be 0 if Init stopped early; the glDelete calls ignore
            // zeros.
            glDeleteSamplers(static_cast<GLsizei>(kPixelSamplerCount), samplers_);
            glDeleteBuffers(1, &vertex_buffer_);
            glDeleteVertexArrays(1, &vertex_array_);
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteFramebuffers(1, &read_framebuffer_);
            glDeleteFramebuffers(1, &draw_framebuffer_);
            glDeleteRenderbuffers(1, &color_buffer_);
            glDeleteRenderbuffers(1, &depth_buffer_);
            // The context was current on the caller's window, which may be destroyed once the
            // device is gone. It is moved to its own window before another device can take it from
            // the pool.
            if (window_ != gl_->window)
                SDL_GL_MakeCurrent(DeviceWindow(gl_->window), context_);
            adapter_.contexts->Release(std::move(gl_));
        } else {
            // Without a current context the names cannot be deleted one by one. Destroying the
            // context frees them with it, and keeps a context with leftover objects out of the
            // pool.
            GlContextPool::Destroy(std::move(gl_));
        }
    }
    parent_.reset();
}

// `out` is written only on success. When Init fails, the device is released rather than deleted,
// and its destructor undoes whatever part of Init had been done.
HRESULT GlDevice::Create(Direct3D* parent, const GlAdapter& adapter, void* window,
                         const D3DPRESENT_PARAMETERS& params,
                         const D3DDISPLAYMODEEX* fullscreen_mode, Device** out) {
    auto* device = new GlDevice(parent, adapter);
    const HRESULT hr = device->Init(window, params, fullscreen_mode);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

// Takes a context, makes it current on the right window, creates the OpenGL objects, and only then
// lets ApplyParameters give them storage. It may return at any step without cleaning up, since
// Create releases the device on failure.
HRESULT GlDevice::Init(void* window, const D3DPRESENT_PARAMETERS& params,
                       const D3DDISPLAYMODEEX* fullscreen_mode) {
    std::string error;
    gl_ = adapter_.contexts->Acquire(&error);
    if (!gl_) {
        // Also the answer when no window can be made.
        LogPrintfW(u"%s: %s", u"OpenGL context", error);
        return D3DERR_NOTAVAILABLE;
    }
    context_ = gl_->context;
    // With no window from the caller, the context's own is used and no MakeCurrent follows, so the
    // calls below rely on Acquire handing over a context that is already current.
    own_window_ = window == nullptr;
    window_ = own_window_ ? gl_->window : window;
    if (!own_window_ && SDL_GL_MakeCurrent(DeviceWindow(window_), context_) != 0) {
        // A window made without SDL_WINDOW_OPENGL.
        LogPrintfW(u"%s: %s", u"OpenGL context", SDL_GetError());
        // The destructor makes the context current on window_. Pointing it back at the context's
        // own window lets that succeed, so the context can return to the pool instead of being
        // destroyed.
        window_ = gl_->window;
        return D3DERR_INVALIDCALL;
    }
    backend_name_ = ContextName();
    // The program cache belongs to the context and may already have served another device, so its
    // counts start again for this one while the programs stay.
    gl_->programs.ResetCounts();
    glGenVertexArrays(1, &vertex_array_);
    // A core profile refuses to draw without a bound vertex array, so this one is bound at once.
    glBindVertexArray(vertex_array_);
    glGenBuffers(1, &vertex_buffer_);
    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &read_framebuffer_);
    glGenFramebuffers(1, &draw_framebuffer_);
    glGenRenderbuffers(1, &color_buffer_);
    glGenRenderbuffers(1, &depth_buffer_);
    // One sampler object for each pixel sampler, so filter and address settings stay apart from
    // the textures themselves.
    glGenSamplers(static_cast<GLsizei>(kPixelSamplerCount), samplers_);
    anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    // Flat shading takes a primitive's first vertex, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    const HRESULT hr = ApplyParameters(params, fullscreen_mode);
    if (FAILED(hr))
        return hr;
    // Left until the back buffer is known to be complete, so a device that fails to start compiles
    // nothing ahead.
    PrepareStartPrograms();
    return D3D_OK;
}

// Shared by Init and ResetEx. The OpenGL names and the two surface objects stay the same across a
// reset; only their storage and descriptions change, so the back-buffer surface that GetBackBuffer
// handed out is still the device's own afterwards.
HRESULT GlDevice::ApplyParameters(const D3DPRESENT_PARAMETERS& params,
                                  const D3DDISPLAYMODEEX* fullscreen_mode) {
    SDL_Window* window = DeviceWindow(window_);
    if (own_window_) {
        SDL_SetWindowSize(window, static_cast<int>(params.BackBufferWidth),
                          static_cast<int>(params.BackBufferHeight));
    } else if (!params.Windowed && fullscreen_mode) {
        // The display keeps its own mode: the back buffer is shown scaled
        // into it with its aspect kept (PresentEx), and the pointer maps
        // through the same rectangle.
        if (!platform::window::set_fullscreen(window_, true)) {
            LogPrintfW(u"%s: %s", u"OpenGL full screen", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
    } else if (platform::window::is_fullscreen(window_)) {
        platform::window::set_fullscreen(window_, false);
    }
    // A window of our own is never shown, so nothing is gained by waiting.
    SDL_GL_SetSwapInterval(
        own_window_ || params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    const GLsizei width = static_cast<GLsizei>(params.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(params.BackBufferHeight);
    // Giving storage to an existing render buffer replaces the old storage and loses its pixels.
    // The name is kept, which is why the clear at the end is needed after a reset too.
    glBindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, ColorStorageOf(params.BackBufferFormat), width, height);
    // Without an automatic depth buffer, depth_buffer_ keeps whatever storage it had. That does
    // not matter, because the binding below gets null for depth.
    if (params.EnableAutoDepthStencil) {
        glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, DepthStorageOf(params.AutoDepthStencilFormat), width,
                              height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    // From here the device reports the new parameters. The surfaces are described before they are
    // bound, and the targets are set before AttachTargets, which works from targets_.
    params_ = params;
    DescribeBuffers(params, back_buffer_.get(), depth_.get());
    targets_.Set(back_buffer_.get(), params.EnableAutoDepthStencil ? depth_.get() : nullptr);
    state_.Reset(params.EnableAutoDepthStencil != 0, params.BackBufferWidth,
                 params.BackBufferHeight);
    streams_.Reset();
    AttachTargets();
    // Checked after attaching, since completeness depends on the colour and depth storage
    // together; some drivers may refuse a pairing.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        LogPrintfW(u"%s: %s", u"OpenGL back buffer", u"incomplete frame buffer");
        return D3DERR_NOTAVAILABLE;
    }
    // A new back buffer starts black (an X format's alpha reads as 1), its
    // depth buffer at the far plane.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    // The stencil bit is harmless with a depth-only format such as D16: clearing a buffer that is
    // not there has no effect.
    glClear(GL_COLOR_BUFFER_BIT |
            (targets_.depth() ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    return D3D_OK;
}

// Asks the Direct3D format, not the storage: X8R8G8B8 is stored as RGBA8 and so has an alpha
// channel in OpenGL, yet the answer is false.
bool GlDevice::BackBufferHasAlpha() const {
    const D3DFORMAT f = params_.BackBufferFormat;
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A2R10G10B10;
}

// Called before OpenGL work in the public methods, with mutex_ held. The lock alone is not enough,
// because an OpenGL context is current on one thread at a time. MakeCurrent is called only when
// another context has taken over, for example that of a second device on this thread; if it fails,
// the answer is D3DERR_DRIVERINTERNALERROR.
HRESULT GlDevice::EnterGl() {
    if (std::this_thread::get_id() != gl_thread_)
        return D3DERR_INVALIDCALL;
    if (SDL_GL_GetCurrentContext() != context_ &&
        SDL_GL_MakeCurrent(DeviceWindow(window_), context_) != 0)
        return D3DERR_DRIVERINTERNALERROR;
    return D3D_OK;
}

// --- Lifecycle -------------------------------------------------------------

HRESULT GlDevice::TestCooperativeLevel() {
    // The device keeps no lost state, so there is nothing to test.
    return D3D_OK;
}

// Everything is checked before anything changes: a refused reset leaves the buffers, the states
// and an open scene as they were. Only ApplyParameters, the last step, can fail with changes
// already made.
HRESULT GlDevice::ResetEx(D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreen_mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // Full screen needs both a window from the caller and a display mode; the hidden window of our
    // own can only be windowed.
    if (!params || (!params->Windowed && (own_window_ || !fullscreen_mode)))
        return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE desktop{};
    hr = parent_->GetAdapterDisplayMode(adapter_.index, &desktop);
    if (FAILED(hr))
        return hr;
    // The size offered to CompletePresentParameters is the drawable area of the caller's window,
    // in pixels. The hidden window has no size of its own that matters, so the current back-buffer
    // size stands in for it.
    int width = static_cast<int>(params_.BackBufferWidth);
    int height = static_cast<int>(params_.BackBufferHeight);
    if (!own_window_)
        SDL_GL_GetDrawableSize(DeviceWindow(window_), &width, &height);
    // Works on the caller's own structure, and the same structure is then applied.
    hr = CompletePresentParameters(params, desktop.Format, static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height),
                                   adapter_.caps.MaxTextureWidth);
    if (FAILED(hr))
        return hr;
    in_scene_ = false;
    return ApplyParameters(*params, fullscreen_mode);
}

// Copies the back buffer to the window with a blit, scaled into the rectangle from PresentRect,
// then swaps. The flags are ignored. Scissor test and colour mask are left changed, which is
// allowed because the device state is applied again when drawing.
HRESULT GlDevice::PresentEx(std::uint32_t) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(DeviceWindow(window_), &width, &height);
    const GLint bw = static_cast<GLint>(params_.BackBufferWidth);
    const GLint bh = static_cast<GLint>(params_.BackBufferHeight);
    // The back buffer is shown even while a texture is the target.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              color_buffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test would cut both the clear and the blit, and the colour mask would hold back
    // channels of the clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const RECT shown = PresentRect(bw, bh, width, height);
    if (shown.left > 0 || shown.top > 0 || shown.right < width || shown.bottom < height) {
        // The margins around the picture are black.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The back buffer holds the top row first; the window wants it last.
    const GLint shown_width = shown.right - shown.left;
    const GLint shown_height = shown.bottom - shown.top;
    // The destination's y values are given in reverse, which makes the blit flip the picture. With
    // a window 1080 high and a shown rectangle from top 0 to bottom 1080, source row 0 goes to y
    // 1080, the window's top edge, and the last row to y 0. Equal sizes are copied exactly; only a
    // scaled picture is filtered.
    glBlitFramebuffer(0, 0, bw, bh, shown.left, height - shown.top, shown.right,
                      height - shown.bottom, GL_COLOR_BUFFER_BIT,
                      bw == shown_width && bh == shown_height ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(DeviceWindow(window_));
    // Later draws expect the device's own frame buffer to be bound, and its attachments are still
    // in place.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// --- Cursor and dialogs ------------------------------------------------------

// The picture becomes the window system's colour cursor.
HRESULT GlDevice::SetCursorProperties(std::uint32_t hot_spot_x, std::uint32_t hot_spot_y,
                                      Surface* image) {
    D3DSURFACE_DESC desc{};
    if (image)
        image->GetDesc(&desc);
    // A null image is passed on as a null description. The code below uses `image` without another
    // test, so it depends on this check refusing null.
    if (const HRESULT hr = CheckCursorImage(hot_spot_x, hot_spot_y, image ? &desc : nullptr);
        FAILED(hr)) {
        return hr;
    }
    D3DLOCKED_RECT locked{};
    if (const HRESULT hr = image->LockRect(&locked, nullptr, D3DLOCK_READONLY); FAILED(hr))
        return hr;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height);
    // Rows are copied one at a time because the locked pitch may be wider than the picture. For a
    // 32 by 32 image with a pitch of 256, row 2 is read at byte 512 and written at pixel 64. Four
    // bytes per pixel are assumed.
    for (std::uint32_t y = 0; y < desc.Height; ++y) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * desc.Width,
                    static_cast<const std::uint8_t*>(locked.pBits) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.Pitch),
                    desc.Width * 4u);
    }
    image->UnlockRect();
    return platform::window::set_color_cursor(
               pixels.data(), static_cast<int>(desc.Width), static_cast<int>(desc.Height),
               static_cast<int>(hot_spot_x), static_cast<int>(hot_spot_y))
               ? D3D_OK
               : D3DERR_OUTOFVIDEOMEMORY;
}

// Returns the previous setting, not the new one, as Direct3D callers expect.
bool GlDevice::ShowCursor(bool show) {
    const bool was = cursor_shown_;
    platform::window::show_color_cursor(show);
    cursor_shown_ = show;
    return was;
}

// Dialogs are windows of their own here; the mode is only remembered.
HRESULT GlDevice::SetDialogBoxMode(bool enable) {
    dialog_box_mode_ = enable;
    return D3D_OK;
}

// Runs `draw` with the back buffer bound for drawing and mutex_ held; the mutex is recursive, so
// the callback may call the device again on this thread. Only the frame-buffer binding is put back
// afterwards. The callback gets the size but no viewport is set for it, and other OpenGL state it
// changes stays changed.
HRESULT GlDevice::DrawOverlay(
    const std::function<void(std::uint32_t width, std::uint32_t height)>& draw) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    if (!draw)
        return D3DERR_INVALIDCALL;
    // The back buffer itself, even while a texture is the render target.
    glBindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_buffer_);
    draw(params_.BackBufferWidth, params_.BackBufferHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// The scene calls deal only with in_scene_ and touch no OpenGL, so they skip EnterGl and do not
// insist on the device's thread.
HRESULT GlDevice::BeginScene() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return BeginSceneRule(in_scene_);
}

HRESULT GlDevice::EndScene() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return EndSceneRule(in_scene_);
}

HRESULT GlDevice::GetDirect3D(Direct3D** out) {
    return HandOut(parent_.get(), out);
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = adapter_.caps;
    return D3D_OK;
}

HRESULT GlDevice::GetDisplayMode(std::uint32_t swap_chain, D3DDISPLAYMODE* mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (const HRESULT hr = CheckGetDisplayMode(swap_chain, mode); FAILED(hr))
        return hr;
    // A windowed device reports the desktop's mode. A full-screen one reports the mode of its
    // window, with the back buffer's format in place of SDL's; an unknown or negative refresh rate
    // becomes 0.
    if (params_.Windowed)
        return parent_->GetAdapterDisplayMode(adapter_.index, mode);
    SDL_DisplayMode m{};
    if (SDL_GetWindowDisplayMode(DeviceWindow(window_), &m) != 0)
        return D3DERR_NOTAVAILABLE;
    *mode = {static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
             static_cast<std::uint32_t>(m.refresh_rate > 0 ? m.refresh_rate : 0),
             params_.BackBufferFormat};
    return D3D_OK;
}

// --- Surfaces --------------------------------------------------------------

HRESULT GlDevice::GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, D3DBACKBUFFER_TYPE,
                                Surface** out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = CheckGetBackBuffer(swap_chain, index, params_.BackBufferCount, out);
    if (FAILED(hr))
        return hr;
    // There is a single back-buffer surface, whatever BackBufferCount says: each index that passes
    // the check gets the same one.
    return HandOut<Surface>(back_buffer_.get(), out);
}

HRESULT GlDevice::GetRenderTarget(std::uint32_t index, Surface** out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return targets_.GetRenderTarget(index, out);
}

// --- Stand-alone surfaces ----------------------------------------------------

namespace {

// Render-buffer storage of a stand-alone surface of `usage` and `format`;
// 0 for what is not offered.
GLenum BufferStorageOf(std::uint32_t usage, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample) {
    // The check has to come first, because the two storage functions answer with a default for
    // formats they do not know. 0 is free to mean refusal, since none of their results is 0.
    if (FAILED(CheckBufferSurfaceFormat(usage, format, multisample)))
        return 0;
    return usage == D3DUSAGE_DEPTHSTENCIL ? DepthStorageOf(format) : ColorStorageOf(format);
}

}  // namespace

// Shared by render targets and depth buffers; the caller has already turned the format into
// `storage`. Sizes are judged before the format, so a width of 0 with an unsupported format gives
// D3DERR_INVALIDCALL, not D3DERR_NOTAVAILABLE. `out` is set to null first and stays null on each
// failure.
HRESULT GlDevice::CreateBufferSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      std::uint32_t usage, D3DMULTISAMPLE_TYPE multisample,
                                      std::uint32_t quality, std::uint32_t storage, Surface** out) {
    if (out)
        *out = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!out || width == 0 || height == 0 || width > adapter_.caps.MaxTextureWidth ||
        height > adapter_.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (storage == 0)
        return D3DERR_NOTAVAILABLE;
    HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // Textures that are gone may still hold video memory until their names are deleted, so that is
    // done before asking for more.
    DeleteForgottenTextures();
    // Errors left by earlier calls are drained, or the test after the allocation would take one of
    // them for a lack of memory and delete a good buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteRenderbuffers(1, &name);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Recorded so that the destructor can delete the buffer if the surface outlives the device.
    buffer_names_.insert(name);
    auto* surface = new BufferSurface(link_, {format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT,
                                              multisample, quality, width, height});
    // A name other than 0 marks the surface as stand-alone: ColorBufferOf and DepthBufferOf then
    // use it instead of the device's own buffers, whose surfaces keep 0.
    surface->backend_name = name;
    // Any thread may let it go; the name is deleted on ours, or with the
    // device's other names when the device has gone first.
    surface->set_release([link = link_, name] {
        std::lock_guard<std::recursive_mutex> link_lock(link->mutex);
        if (link->host)
            link->host->BufferDestroyed(name);
    });
    *out = surface;
    return D3D_OK;
}

// The lockable flag is ignored. The sample type and quality are recorded in the surface's
// description, while the storage itself has one sample per pixel.
HRESULT GlDevice::CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multisample,
                                     std::uint32_t multisample_quality, bool, Surface** out) {
    return CreateBufferSurface(width, height, format, D3DUSAGE_RENDERTARGET, multisample,
                               multisample_quality,
                               BufferStorageOf(D3DUSAGE_RENDERTARGET, format, multisample), out);
}

HRESULT GlDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                            D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                            std::uint32_t multisample_quality, bool,
                                            Surface** out) {
    return CreateBufferSurface(width, height, format, D3DUSAGE_DEPTHSTENCIL, multisample,
                               multisample_quality,
                               BufferStorageOf(D3DUSAGE_DEPTHSTENCIL, format, multisample), out);
}

HRESULT GlDevice::GetDepthStencilSurface(Surface** out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return targets_.GetDepthStencilSurface(out);
}

// Replaces the depth buffer and passes the current colour target back unchanged. The surface is
// checked before OpenGL is entered, so a refused one changes nothing. Attaching happens at once
// rather than at the next draw.
HRESULT GlDevice::SetDepthStencilSurface(Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    BufferSurface* depth = nullptr;
    HRESULT hr = CheckSetDepthStencil(surface, this, &depth);
    if (FAILED(hr))
        return hr;
    hr = EnterGl();
    if (FAILED(hr))
        return hr;
    targets_.Set(targets_.target(), depth);
    AttachTargets();
    return D3D_OK;
}

// --- States (kept here, applied when drawing) -------------------------------

#define GL_DEVICE_STATE_CALL(expr)                          \
    do {                                                    \
        std::lock_guard<std::recursive_mutex> lock(mutex_); \
        return state_.expr;                                 \
    } while (0)

// The state calls from here on only read or write state_ under the lock, without EnterGl, so they
// work from any thread and need no current context. The macro returns from inside the lock's
// scope, which means the result is computed before the mutex is let go.
HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    GL_DEVICE_STATE_CALL(SetRenderState(state, value));
}
HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) {
    GL_DEVICE_STATE_CALL(GetRenderState(state, value));
}
HRESULT GlDevice::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                       std::uint32_t value) {
    GL_DEVICE_STATE_CALL(SetTextureStageState(stage, type, value));
}
HRESULT GlDevice::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                       std::uint32_t* value) {
    GL_DEVICE_STATE_CALL(GetTextureStageState(stage, type, value));
}
HRESULT GlDevice::SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                  std::uint32_t value) {
    GL_DEVICE_STATE_CALL(SetSamplerState(sampler, type, value));
}
HRESULT GlDevice::GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                  std::uint32_t* value) {
    GL_DEVICE_STATE_CALL(GetSamplerState(sampler, type, value));
}
HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    GL_DEVICE_STATE_CALL(SetTransform(type, matrix));
}
HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    GL_DEVICE_STATE_CALL(GetTransform(type, matrix));
}
HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    // The target's size is read inside the macro, under the lock, so the viewport is judged
    // against the target that is bound at that moment.
    GL_DEVICE_STATE_CALL(SetViewport(viewport, TargetWidth(), TargetHeight()));
}
HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
    GL_DEVICE_STATE_CALL(GetViewport(viewport));
}
HRESULT GlDevice::SetScissorRect(const RECT* rect) {
    GL_DEVICE_STATE_CALL(SetScissorRect(rect));
}
HRESULT GlDevice::GetScissorRect(RECT* rect) {
    GL_DEVICE_STATE_CALL(GetScissorRect(rect));
}
HRESULT GlDevice::SetMaterial(const D3DMATERIAL9* material) {
    GL_DEVICE_STATE_CALL(SetMaterial(material));
}
HRESULT GlDevice::GetMaterial(D3DMATERIAL9* material) {
    GL_DEVICE_STATE_CALL(GetMaterial(material));
}
HRESULT GlDevice::SetClipPlane(std::uint32_t index, const float* plane) {
    GL_DEVICE_STATE_CALL(SetClipPlane(index, plane));
}
HRESULT GlDevice::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
    GL_DEVICE_STATE_CALL(SetLight(index, light));
}
HRESULT GlDevice::GetLight(std::uint32_t index, D3DLIGHT9* light) {
    GL_DEVICE_STATE_CALL(GetLight(index, light));
}
HRESULT GlDevice::LightEnable(std::uint32_t index, std::int32_t enable) {
    GL_DEVICE_STATE_CALL(LightEnable(index, enable));
}
HRESULT GlDevice::GetLightEnable(std::uint32_t index, std::int32_t* enable) {
    GL_DEVICE_STATE_CALL(GetLightEnable(index, enable));
}
HRESULT GlDevice::SetFVF(std::uint32_t fvf) {
    GL_DEVICE_STATE_CALL(SetFVF(fvf));
}
HRESULT GlDevice::GetFVF(std::uint32_t* fvf) {
    GL_DEVICE_STATE_CALL(GetFVF(fvf));
}
// Written out instead of using the macro, because the texture is first checked against this
// device; check and binding share one lock, and a refused texture leaves the old binding in place.
HRESULT GlDevice::SetTexture(std::uint32_t sampler, BaseTexture* texture) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const HRESULT hr = CheckTextureBinding(texture, this);
    return FAILED(hr) ? hr : state_.SetTexture(sampler, texture);
}
HRESULT GlDevice::GetTexture(std::uint32_t sampler, BaseTexture** out) {
    GL_DEVICE_STATE_CALL(GetTexture(sampler, out));
}

#undef GL_DEVICE_STATE_CALL

}  // namespace gfx
