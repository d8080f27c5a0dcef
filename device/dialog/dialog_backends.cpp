/*
 * Shows dialogs either over the game's back buffer or in a window with its own OpenGL context;
 * both ways hand the dialog system to a DialogPainter and then present. The overlay keeps the
 * game's frame in one target, copies it into a second, paints the dialogs there and copies the
 * result to the back buffer, so repeated presents start from a picture without dialogs. The window
 * back end makes its context current for each present and then puts the caller's back. OpenGL
 * objects belong to a context, so both destructors release theirs with the right one in place.
 */
#include "device/dialog/dialog_backends.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <utility>

#include "device/dialog/dialog_painter.h"
#include "device/gfx/gfx.h"
#include "platform/dialog/dialog_system.h"
#include "platform/window.h"

namespace gfx {

namespace {

// The states the overlay's own copies change, put back afterwards.
class BlitStates {
public:
    BlitStates() {
        scissor_ = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
        // The scissor test clips framebuffer blits too; left on, it could cut off part of the
        // full-size copies.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ~BlitStates() {
        if (scissor_)
            glEnable(GL_SCISSOR_TEST);
        glColorMask(mask_[0], mask_[1], mask_[2], mask_[3]);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    }
    // The draw framebuffer that was bound at construction. It stays valid as the copy destination
    // after MakeTarget and the copies have bound others.
    GLuint target() const { return static_cast<GLuint>(draw_); }

private:
    GLboolean scissor_ = GL_FALSE;
    GLboolean mask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint read_ = 0;
    GLint draw_ = 0;
};

// A colour texture with a framebuffer around it.
void MakeTarget(int width, int height, unsigned* texture, unsigned* framebuffer) {
    // The caller's texture binding is put back below, but the new framebuffer stays bound for
    // drawing; in present, BlitStates restores that one at the end.
    GLint bound_texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_texture);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // A null pointer allocates storage without filling it, so the contents are undefined until the
    // first copy into the target.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mip levels; with level 0 alone the texture would be
    // incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_texture));
    GLuint f = 0;
    glGenFramebuffers(1, &f);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    *texture = t;
    *framebuffer = f;
}

void FreeTarget(unsigned* texture, unsigned* framebuffer) {
    // Zero means no object. Both names are zeroed at the end, so freeing a target twice, or one
    // that was never made, does nothing.
    if (*framebuffer) {
        const GLuint f = *framebuffer;
        glDeleteFramebuffers(1, &f);
    }
    if (*texture) {
        const GLuint t = *texture;
        glDeleteTextures(1, &t);
    }
    *texture = 0;
    *framebuffer = 0;
}

// Copies `from` into `to`, both width x height, upside down.
void CopyFlipped(GLuint from, GLuint to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // The destination's vertical range runs from height down to 0, which turns the picture: at
    // height 720, source row 0 lands in row 719. The sizes are equal, so no pixel is scaled. Both
    // framebuffers stay bound afterwards.
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

// --- Over the device -------------------------------------------------------------------

DialogOverlayBackend::DialogOverlayBackend(
    Device* device, void* window,
    std::function<platform::dialog::point(platform::dialog::point)> to_back_buffer)
    : device_(device),
      window_(window),
      to_back_buffer_(std::move(to_back_buffer)),
      painter_(std::make_unique<DialogPainter>()) {}

DialogOverlayBackend::~DialogOverlayBackend() {
    if (!device_)
        return;
    // The OpenGL objects go on the device's context; the dialogs' last
    // picture is not presented again: the game's next frame replaces it.
    device_->DrawOverlay([&](std::uint32_t, std::uint32_t) {
        painter_->Release();
        FreeTarget(&saved_texture_, &saved_framebuffer_);
        FreeTarget(&work_texture_, &work_framebuffer_);
    });
}

// Without a mapping function, client coordinates are taken as back buffer coordinates unchanged.
platform::dialog::point DialogOverlayBackend::to_screen(platform::dialog::point client) {
    return to_back_buffer_ ? to_back_buffer_(client) : client;
}

platform::dialog::size DialogOverlayBackend::screen_size() {
    if (!device_)
        return {1280, 720};
    Surface* back = nullptr;
    // The size is asked for on each call, so it follows a device reset. GetBackBuffer hands over a
    // reference, which has to be released once the description is copied.
    if (SUCCEEDED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        back->Release();
        return {static_cast<int>(desc.Width), static_cast<int>(desc.Height)};
    }
    return {1280, 720};
}

void DialogOverlayBackend::present(platform::dialog::dialog_system& system) {
    if (!device_)
        return;
    device_->DrawOverlay([&](std::uint32_t w, std::uint32_t h) {
        const int width = static_cast<int>(w);
        const int height = static_cast<int>(h);
        BlitStates states;
        // Taken before MakeTarget and the copies below change the draw binding.
        const GLuint back_buffer = states.target();
        if (kept_ && (width != width_ || height != height_)) {
            // A reset changed the back buffer: its new frame is kept.
            FreeTarget(&saved_texture_, &saved_framebuffer_);
            FreeTarget(&work_texture_, &work_framebuffer_);
            kept_ = false;
        }
        // Without a serial function this stays 0, so the kept frame is then replaced only when the
        // back buffer changes size.
        const std::uint32_t serial = frame_serial_ ? frame_serial_() : 0;
        if (!kept_) {
            width_ = width;
            height_ = height;
            MakeTarget(width, height, &saved_texture_, &saved_framebuffer_);
            MakeTarget(width, height, &work_texture_, &work_framebuffer_);
            // The back buffer's first row is the picture's top; the kept
            // frame is turned the way OpenGL draws.
            CopyFlipped(back_buffer, saved_framebuffer_, width, height);
            kept_ = true;
        } else if (serial != kept_serial_) {
            // The game drew a frame since: it lies under the dialogs now.
            CopyFlipped(back_buffer, saved_framebuffer_, width, height);
        }
        // This call leaves dialogs in the back buffer. The next call with the same serial must
        // therefore not copy it, or old dialogs would become part of the kept frame and leave
        // trails when they move or close.
        kept_serial_ = serial;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, saved_framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, work_framebuffer_);
        // Copied without turning, since both targets share one row order. Painting on the copy
        // keeps the saved frame free of dialogs.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, work_framebuffer_);
        painter_->Draw(system, width, height);
        // The second turn cancels the first: at height 720, back buffer row 0 was kept as row 719
        // and returns to row 0.
        CopyFlipped(work_framebuffer_, back_buffer, width, height);
    });
    device_->PresentEx(0);
}

bool DialogOverlayBackend::ReadPixels(platform::image* out) {
    if (!device_ || !out)
        return false;
    Image picture;
    // On failure `out` keeps its former contents; it is written only after a successful read.
    if (FAILED(device_->ReadBackBuffer(&picture)))
        return false;
    out->width = picture.width;
    out->height = picture.height;
    out->argb.assign(picture.pixels.begin(), picture.pixels.end());
    return true;
}

// --- A window of its own ----------------------------------------------------------------

DialogWindowBackend::DialogWindowBackend(const std::u16string& title, platform::dialog::size size,
                                         DialogWindowOptions options)
    : size_(size), painter_(std::make_unique<DialogPainter>()) {
    // The OpenGL driver stays loaded for the rest of the process, as the
    // window layer keeps its video layer: the window system would unload it
    // with its last OpenGL window, and the driver's own allocations with
    // it. Each back end's load is never given back.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_GL_LoadLibrary(nullptr);
    platform::window::create_params params;
    params.title = title;
    params.width = size.width;
    params.height = size.height;
    params.drawable = true;
    params.x = options.x;
    params.y = options.y;
    // Messages of the window reach the dialogs through the queue; what
    // the dialog loops dispatch to it goes to the caller's procedure.
    platform::window::procedure procedure = std::move(options.procedure);
    // Calling an empty std::function throws, so a caller that gives no procedure gets one that
    // answers 0 to every message.
    if (!procedure)
        procedure = [](void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
            return std::intptr_t{0};
        };
    // A failure does not throw: window_ stays null, SetIcon and ShowWithoutFocus then return at
    // once, and screen_size gives the requested size.
    window_ = platform::window::create_window(params, std::move(procedure), &error_);
    if (!window_)
        return;
    if (options.resizable)
        SDL_SetWindowResizable(static_cast<SDL_Window*>(window_), SDL_TRUE);
    if (options.on_top)
        SDL_SetWindowAlwaysOnTop(static_cast<SDL_Window*>(window_), SDL_TRUE);
    // Creating a context also makes it current, so the caller's window and context are remembered
    // and put back below.
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // SDL applies these attributes when a context is created, so they must be set before the call.
    // They stay set for contexts created later.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window_));
    if (!context_)
        error_ = SDL_GetError();
    if (previous)
        SDL_GL_MakeCurrent(previous_window, previous);
}

DialogWindowBackend::~DialogWindowBackend() {
    if (context_) {
        SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        // The painter's OpenGL objects live in this context, so they are released only if it could
        // be made current, and before it is deleted.
        if (SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_) == 0)
            painter_->Release();
        SDL_GL_MakeCurrent(previous ? previous_window : nullptr, previous);
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
        platform::window::destroy_window(window_);
}

void DialogWindowBackend::SetIcon(const platform::image& icon) {
    // SDL would read past the end of an array shorter than width x height; a 32 x 32 icon needs
    // 1024 words. The product is formed in size_t so that large sizes do not wrap in 32 bits.
    if (!window_ || icon.width == 0 || icon.height == 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * icon.height) {
        return;
    }
    // 0xAARRGGBB words: SDL's ARGB8888.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(icon.argb.data()), static_cast<int>(icon.width),
        static_cast<int>(icon.height), 32, static_cast<int>(icon.width) * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    // The surface only borrows the icon's pixels. SDL makes its own copy for the window, so the
    // surface can be freed straight away and `icon` need not outlive the call.
    SDL_SetWindowIcon(static_cast<SDL_Window*>(window_), surface);
    SDL_FreeSurface(surface);
}

void DialogWindowBackend::ShowWithoutFocus(void* window) {
    if (!window_)
        return;
    // Raising can also take the input focus, so the focus is handed to `window` afterwards,
    // provided that window still exists.
    SDL_RaiseWindow(static_cast<SDL_Window*>(window_));
    if (window && platform::window::is_window(window))
        SDL_SetWindowInputFocus(static_cast<SDL_Window*>(window));
}

platform::dialog::size DialogWindowBackend::screen_size() {
    if (window_) {
        const platform::window::size client = platform::window::client_size(window_);
        // A client area without width or height is not reported; the size asked for at
        // construction stands in for it.
        if (client.width > 0 && client.height > 0)
            return {client.width, client.height};
    }
    return size_;
}

void DialogWindowBackend::present(platform::dialog::dialog_system& system) {
    if (!ok())
        return;
    SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* window = static_cast<SDL_Window*>(window_);
    if (SDL_GL_MakeCurrent(window, context_) != 0)
        return;
    int width = 0;
    int height = 0;
    // The size in pixels, which on high-density displays can be larger than the window's size in
    // screen units.
    SDL_GL_GetDrawableSize(window, &width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.35f, 0.37f, 0.40f, 1.0f);
    // The back buffer's contents are undefined after a swap, so the whole picture is cleared and
    // painted again on each present.
    glClear(GL_COLOR_BUFFER_BIT);
    painter_->Draw(system, width, height);
    // Read before the swap, after which the back buffer need not hold this picture any more.
    if (keep_pixels_ && width > 0 && height > 0) {
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * height);
        // A row is width * 4 bytes, already a multiple of 4, so OpenGL adds no padding and the
        // rows lie end to end in the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        pixels_.width = static_cast<std::uint32_t>(width);
        pixels_.height = static_cast<std::uint32_t>(height);
        pixels_.argb.resize(rows.size());
        // OpenGL's first row is the bottom.
        for (int y = 0; y < height; ++y) {
            // At height 720, y = 0 copies OpenGL's row 719, making the top row the first in the
            // kept picture.
            std::memcpy(pixels_.argb.data() + static_cast<std::size_t>(y) * width,
                        rows.data() + static_cast<std::size_t>(height - 1 - y) * width,
                        static_cast<std::size_t>(width) * 4);
        }
    }
    SDL_GL_SwapWindow(window);
    if (previous)
        SDL_GL_MakeCurrent(previous_window, previous);
}

bool DialogWindowBackend::ReadPixels(platform::image* out) const {
    // A width of 0 means no present has kept its pixels yet. Otherwise the last kept picture is
    // copied, without touching OpenGL.
    if (!out || pixels_.width == 0)
        return false;
    *out = pixels_;
    return true;
}

}  // namespace gfx
