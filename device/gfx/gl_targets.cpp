// The OpenGL device's render targets: the back buffer or the level of a
// render-target texture attached to the device's frame buffer, colour fills
// of such levels, StretchRect, and reading drawn levels back into memory.
//
// A render-target texture's OpenGL texture holds Direct3D's top row at row 0,
// as the back buffer does: drawing, sampling on a later draw, blits and
// read-backs all use Direct3D's rows as they stand.

#include <epoxy/gl.h>

#include <vector>

#include "device/gfx/gl_device.h"
#include "device/gfx/pixel_format.h"
#include "device/gfx/present_rules.h"

namespace gfx {
namespace {

// The OpenGL image of a render-target level: the 2D texture, or the face of
// a cube map.
GLenum ImageTargetOf(StoredResource* level) {
    // The six face targets are consecutive and in Direct3D's face order, so face 2 gives
    // GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
    return level->Store()->type() == D3DRTYPE_CUBETEXTURE
               ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + level->StoreFace()
               : GL_TEXTURE_2D;
}

}  // namespace

// For formats outside this list, fills and blits write alpha as 1, because the RGBA8 image behind
// them has an alpha channel all the same.
bool FormatKeepsAlpha(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A2R10G10B10 ||
           format == D3DFMT_A4R4G4B4;
}

bool GlDevice::TargetHasAlpha() const {
    return targets_.target() && FormatKeepsAlpha(targets_.target_desc().Format);
}

// Null doesn't mean that there is no target: the back buffer gives null too, and AttachTargets
// then looks for a buffer.
StoredResource* GlDevice::TargetLevel() const {
    if (!targets_.target() || targets_.target() == back_buffer_.get())
        return nullptr;
    return OwnStored(targets_.target(), this);
}

void GlDevice::AttachTargets() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    StoredResource* level = TargetLevel();
    if (level) {
        // The texture must exist, with what was written into its memory.
        UploadStore(level->Store());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ImageTargetOf(level),
                               level->Store()->backend_name, 0);
    } else {
        // Without a buffer the name 0 detaches whatever colour image was there.
        const BufferSurface* buffer = OwnBuffer(targets_.target(), this);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffer ? ColorBufferOf(buffer) : 0);
    }
    // OpenGL would cut every draw to the smaller attachment; a depth buffer
    // smaller than the target stays off instead.
    const BufferSurface* depth = targets_.depth();
    // Both dimensions must reach the target's: an 800x600 depth buffer stays off for a 1024x512
    // target although it is tall enough. Without a colour target there is nothing to compare, and
    // it is attached.
    depth_attached_ = depth && (!targets_.target() || (depth->desc().Width >= TargetWidth() &&
                                                       depth->desc().Height >= TargetHeight()));
    const bool stencil = depth_attached_ && StencilBitsOf(depth->desc().Format) > 0;
    // Clears the depth and stencil points together. Otherwise a depth-only buffer that follows a
    // depth-stencil one would leave the old stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth_attached_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, DepthBufferOf(depth));
    }
}

// Tells the store that OpenGL now holds newer pixels than its memory; SyncFromGpu clears the mark
// when it has read them back. The back buffer has no such memory and needs no mark.
void GlDevice::MarkTargetDrawn() {
    StoredResource* level = TargetLevel();
    if (!level)
        return;
    PixelStore* store = level->Store();
    std::lock_guard<std::mutex> lock(store->mutex());
    if (PixelLevel* p = store->Level(level->StoreFace(), level->StoreLevel()))
        p->stale = true;
}

HRESULT GlDevice::SyncBeforeStoredAccess(StoredResource* level) {
    // OpenGL draws only into render targets, so for other resources memory is already current and
    // the context isn't needed.
    if (!level->Store()->IsRenderTarget())
        return D3D_OK;
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    return SyncFromGpu(level);
}

// Expects the context to be current. It leaves dirty alone, because after the read memory and
// texture hold the same pixels.
HRESULT GlDevice::SyncFromGpu(StoredResource* level) {
    PixelStore* store = level->Store();
    if (!store->IsRenderTarget())
        return D3D_OK;
    std::lock_guard<std::mutex> lock(store->mutex());
    PixelLevel* p = store->Level(level->StoreFace(), level->StoreLevel());
    // A level that isn't stale, or whose texture was never made, has its newest pixels in memory
    // already.
    if (!p || !p->stale || store->backend_name == 0)
        return D3D_OK;
    const bool cube = store->type() == D3DRTYPE_CUBETEXTURE;
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, store->backend_name);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (IsFloatFormat(store->format())) {
        // Float levels read back as they are stored, without a round trip
        // through 8-bit colour.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Alignment 1 keeps rows tight: an R16F row of 3 pixels takes 6 bytes, which alignment 4
        // would pad to 8.
        glGetTexImage(ImageTargetOf(level), static_cast<GLint>(level->StoreLevel()), GL_RED,
                      store->format() == D3DFMT_R16F ? GL_HALF_FLOAT : GL_FLOAT, p->bytes.data());
        // The level stays stale on failure, so the next access tries the read again.
        if (glGetError() != GL_NO_ERROR)
            return D3DERR_DRIVERINTERNALERROR;
        p->stale = false;
        return D3D_OK;
    }
    std::vector<std::uint32_t> argb(std::size_t{p->width} * p->height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    glGetTexImage(ImageTargetOf(level), static_cast<GLint>(level->StoreLevel()), GL_BGRA,
                  GL_UNSIGNED_BYTE, argb.data());
    if (glGetError() != GL_NO_ERROR)
        return D3DERR_DRIVERINTERNALERROR;
    // Converts into the store's own format and row pitch, which the packed argb rows need not
    // share.
    WritePixels(store->format(), argb.data(), p->width, p->height, p->bytes.data(), p->pitch);
    p->stale = false;
    return D3D_OK;
}

// Clears a rectangle of one level through draw_framebuffer_, so the attachments of the device's
// current target stay as they are.
HRESULT GlDevice::FillTargetLevel(StoredResource* level, const RECT* rect, D3DCOLOR color) {
    PixelStore* store = level->Store();
    D3DSURFACE_DESC d{};
    if (!store->Desc(level->StoreLevel(), &d))
        return D3DERR_INVALIDCALL;
    RECT r{};
    if (!FillRectWithin(d, rect, &r))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // An empty rectangle succeeds without an upload and without marking the level stale.
    if (r.right == r.left || r.bottom == r.top)
        return D3D_OK;
    // Creates the texture if needed and sends pending memory writes first: the pixels outside the
    // rectangle must be right, and a later upload would overwrite the fill.
    UploadStore(store);
    glBindFramebuffer(GL_FRAMEBUFFER, draw_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ImageTargetOf(level),
                           store->backend_name, static_cast<GLint>(level->StoreLevel()));
    GLfloat c[4];
    ColorOf(color, c);
    // A fill of 0x00FF0000 stores alpha 0 in A8R8G8B8, but 1 in X8R8G8B8.
    glClearColor(c[0], c[1], c[2], FormatKeepsAlpha(store->format()) ? c[3] : 1.0f);
    // glClear obeys the colour mask, and the last draw may have left channels switched off.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    // Row 0 is the top row, so no flip is needed: the rectangle (10, 20)-(110, 70) becomes x 10, y
    // 20, width 100, height 50.
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(GL_COLOR_BUFFER_BIT);
    // An attachment would keep the texture's storage alive after its name is deleted.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    {
        std::lock_guard<std::mutex> lock(store->mutex());
        store->Level(level->StoreFace(), level->StoreLevel())->stale = true;
    }
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT GlDevice::SetRenderTarget(std::uint32_t index, Surface* target) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    HRESULT hr = CheckSetRenderTarget(index, target, this, this);
    if (FAILED(hr))
        return hr;
    hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // The depth buffer stays set; AttachTargets decides again whether it is large enough for the
    // new target.
    targets_.Set(target, targets_.depth());
    AttachTargets();
    // The driver may refuse to draw into this format. The back buffer then becomes the target, not
    // the previous one, and the state is fitted to its size.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        targets_.Set(back_buffer_.get(), targets_.depth());
        AttachTargets();
        state_.FitToTarget(TargetWidth(), TargetHeight());
        return D3DERR_NOTAVAILABLE;
    }
    state_.FitToTarget(TargetWidth(), TargetHeight());
    return D3D_OK;
}

// Copies by a blit between two private framebuffers. Each end is either a texture level, uploaded
// first, or a renderbuffer.
HRESULT GlDevice::StretchRect(Surface* source, const RECT* source_rect, Surface* destination,
                              const RECT* destination_rect, D3DTEXTUREFILTERTYPE filter) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StretchEnds ends;
    HRESULT hr = CheckStretchRect(source, source_rect, destination, destination_rect, filter, this,
                                  this, &ends);
    if (FAILED(hr))
        return hr;
    StoredResource* stored_source = ends.source_level;
    StoredResource* stored_destination = ends.destination_level;
    const RECT& s = ends.source_rect;
    const RECT& t = ends.destination_rect;
    D3DSURFACE_DESC to{};
    destination->GetDesc(&to);
    hr = EnterGl();
    if (FAILED(hr))
        return hr;

    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    if (stored_source) {
        UploadStore(stored_source->Store());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               ImageTargetOf(stored_source), stored_source->Store()->backend_name,
                               static_cast<GLint>(stored_source->StoreLevel()));
    } else {
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  ColorBufferOf(ends.source_buffer));
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_framebuffer_);
    if (stored_destination) {
        // The destination's pending writes must go up before the blit, or the next upload would
        // cover the copied pixels.
        UploadStore(stored_destination->Store());
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               ImageTargetOf(stored_destination),
                               stored_destination->Store()->backend_name,
                               static_cast<GLint>(stored_destination->StoreLevel()));
    } else {
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  ColorBufferOf(ends.destination_buffer));
    }
    // Blits obey the scissor, so one left over from a draw would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    // Both rectangles use Direct3D's rows, so nothing is flipped; rectangles of different sizes
    // scale with the chosen filter.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, t.left, t.top, t.right, t.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (!FormatKeepsAlpha(to.Format)) {
        // A blit writes the source's alpha; a target without alpha reads 1.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        // With just alpha writable, this clear sets alpha to 1 inside the destination rectangle
        // and leaves the copied colours alone.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(t.left, t.top, t.right - t.left, t.bottom - t.top);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // GL_FRAMEBUFFER sets the read and the draw binding at once, which undoes both binds above.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (stored_destination) {
        PixelStore* store = stored_destination->Store();
        std::lock_guard<std::mutex> store_lock(store->mutex());
        // The blit changed the texture alone, so the level's memory is now out of date.
        store->Level(stored_destination->StoreFace(), stored_destination->StoreLevel())->stale =
            true;
    }
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

}  // namespace gfx
