// The OpenGL device's drawing: clears, colour fills, read-back and draws
// from user memory, with the render states carried over into OpenGL.
//
// The back buffer is stored with Direct3D's top row first, so Direct3D's
// pixel rectangles (viewport, clear rectangles) are OpenGL's as they stand.
// Seen by OpenGL that picture is upside down, which turns every triangle's
// winding around: Direct3D's clockwise front faces are OpenGL's
// counter-clockwise ones.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "device/gfx/depth_bias.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gl_device.h"
#include "device/gfx/present_rules.h"

namespace gfx {
namespace {

GLenum CompareOf(std::uint32_t func) {
    switch (func) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum StencilOpOf(std::uint32_t op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum BlendFactorOf(std::uint32_t blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR:
            return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum BlendOpOf(std::uint32_t op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Source and destination factors; BOTHSRCALPHA and BOTHINVSRCALPHA set both.
void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum* gl_src, GLenum* gl_dst) {
    if (src == D3DBLEND_BOTHSRCALPHA) {
        *gl_src = GL_SRC_ALPHA;
        *gl_dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        *gl_src = GL_ONE_MINUS_SRC_ALPHA;
        *gl_dst = GL_SRC_ALPHA;
    } else {
        *gl_src = BlendFactorOf(src);
        *gl_dst = BlendFactorOf(dst);
    }
}

GLenum PrimitiveOf(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

}  // namespace

void ColorOf(D3DCOLOR c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

void GlDevice::ApplyDrawState(bool pretransformed) {
    const DeviceState& s = state_;
    // The fixed-function program turns on the clip planes its key names.
    for (std::uint32_t i = 0; i < kMaxClipPlanes; ++i)
        glDisable(GL_CLIP_DISTANCE0 + i);
    const D3DVIEWPORT9& vp = s.viewport();
    const auto vx = static_cast<GLint>(vp.X);
    const auto vy = static_cast<GLint>(vp.Y);
    const auto vw = static_cast<GLsizei>(vp.Width);
    const auto vh = static_cast<GLsizei>(vp.Height);

    // Pre-transformed vertices are target pixels: the whole target is the
    // OpenGL viewport and Direct3D's viewport only clips.
    if (pretransformed) {
        glViewport(0, 0, static_cast<GLsizei>(TargetWidth()), static_cast<GLsizei>(TargetHeight()));
        glDepthRange(0.0, 1.0);
    } else {
        glViewport(vx, vy, vw, vh);
        glDepthRange(vp.MinZ, vp.MaxZ);
    }
    // Draws stay inside the viewport, and with the scissor test inside the
    // scissor rectangle too.
    RECT clip{vx, vy, vx + vw, vy + vh};
    if (s.render_state(D3DRS_SCISSORTESTENABLE)) {
        const RECT& r = s.scissor_rect();
        clip = {std::max(clip.left, r.left), std::max(clip.top, r.top),
                std::min(clip.right, r.right), std::min(clip.bottom, r.bottom)};
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.left, clip.top, std::max(clip.right - clip.left, 0),
              std::max(clip.bottom - clip.top, 0));

    // The stencil test needs a depth buffer with stencil bits.
    const bool stencil = depth_attached_ && s.render_state(D3DRS_STENCILENABLE) &&
                         StencilBitsOf(targets_.depth()->desc().Format) > 0;
    if (stencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareOf(s.render_state(D3DRS_STENCILFUNC)),
                      static_cast<GLint>(s.render_state(D3DRS_STENCILREF) & 0xFF),
                      s.render_state(D3DRS_STENCILMASK) & 0xFF);
        glStencilOp(StencilOpOf(s.render_state(D3DRS_STENCILFAIL)),
                    StencilOpOf(s.render_state(D3DRS_STENCILZFAIL)),
                    StencilOpOf(s.render_state(D3DRS_STENCILPASS)));
        glStencilMask(s.render_state(D3DRS_STENCILWRITEMASK) & 0xFF);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    const bool depth = depth_attached_ && s.render_state(D3DRS_ZENABLE) != D3DZB_FALSE;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(s.render_state(D3DRS_ZFUNC)));
        glDepthMask(s.render_state(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    const D3DFORMAT depth_format = depth_attached_ ? targets_.depth()->desc().Format : D3DFMT_D24S8;
    const DepthOffset offset =
        DepthOffsetOf(s.render_state(D3DRS_DEPTHBIAS), s.render_state(D3DRS_SLOPESCALEDEPTHBIAS),
                      depth_format == D3DFMT_D16 || depth_format == D3DFMT_D16_LOCKABLE ||
                              depth_format == D3DFMT_D15S1
                          ? 16
                          : 24);
    if (offset.factor != 0.0f || offset.units != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(offset.factor, offset.units);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }

    switch (s.render_state(D3DRS_CULLMODE)) {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
    }
    glFrontFace(GL_CCW);

    switch (s.render_state(D3DRS_FILLMODE)) {
        case D3DFILL_POINT:
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
            break;
        case D3DFILL_WIREFRAME:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            break;
        default:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if (s.render_state(D3DRS_ALPHABLENDENABLE)) {
        glEnable(GL_BLEND);
        GLenum src, dst;
        BlendPair(s.render_state(D3DRS_SRCBLEND), s.render_state(D3DRS_DESTBLEND), &src, &dst);
        GLenum alpha_src = src, alpha_dst = dst;
        GLenum alpha_op = BlendOpOf(s.render_state(D3DRS_BLENDOP));
        if (s.render_state(D3DRS_SEPARATEALPHABLENDENABLE)) {
            BlendPair(s.render_state(D3DRS_SRCBLENDALPHA), s.render_state(D3DRS_DESTBLENDALPHA),
                      &alpha_src, &alpha_dst);
            alpha_op = BlendOpOf(s.render_state(D3DRS_BLENDOPALPHA));
        }
        glBlendFuncSeparate(src, dst, alpha_src, alpha_dst);
        glBlendEquationSeparate(BlendOpOf(s.render_state(D3DRS_BLENDOP)), alpha_op);
        float factor[4];
        ColorOf(s.render_state(D3DRS_BLENDFACTOR), factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }

    const std::uint32_t mask = s.render_state(D3DRS_COLORWRITEENABLE);
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0,
                TargetHasAlpha() && (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
}

HRESULT GlDevice::Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                        D3DCOLOR color, float z, std::uint32_t stencil) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    HRESULT hr = CheckClear(rect_count, rects, flags, z, targets_.depth());
    if (FAILED(hr))
        return hr;
    hr = EnterGl();
    if (FAILED(hr))
        return hr;

    GLbitfield bits = 0;
    if ((flags & D3DCLEAR_TARGET) && targets_.target()) {
        float c[4];
        ColorOf(color, c);
        glClearColor(c[0], c[1], c[2], TargetHasAlpha() ? c[3] : 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
        MarkTargetDrawn();
    }
    // A depth buffer smaller than the target is not attached: nothing of
    // it to clear.
    if (!depth_attached_)
        flags &= ~(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits == 0)
        return D3D_OK;

    glEnable(GL_SCISSOR_TEST);
    for (const RECT& r :
         ClearAreas(state_.viewport(), TargetWidth(), TargetHeight(), rect_count, rects)) {
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(bits);
    }
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT GlDevice::ColorFill(Surface* surface, const RECT* rect, D3DCOLOR color) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (StoredResource* stored = OwnStored(surface, this)) {
        if (IsRenderTargetLevel(stored))
            return FillTargetLevel(stored, rect, color);
        return StoredColorFill(stored, rect, color);  // uploaded when next drawn
    }
    RECT r{};
    const BufferSurface* buffer = OwnBuffer(surface, this);
    HRESULT hr = CheckBufferFill(buffer, rect, &r);
    if (FAILED(hr))
        return hr;
    hr = EnterGl();
    if (FAILED(hr))
        return hr;
    if (r.right == r.left || r.bottom == r.top)
        return D3D_OK;
    // A buffer is filled whether or not it is the current target.
    glBindFramebuffer(GL_FRAMEBUFFER, draw_framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              ColorBufferOf(buffer));
    float c[4];
    ColorOf(color, c);
    glClearColor(c[0], c[1], c[2], FormatKeepsAlpha(buffer->desc().Format) ? c[3] : 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT GlDevice::ReadBackBuffer(Image* out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!out)
        return D3DERR_INVALIDCALL;
    return ReadBuffer(back_buffer_.get(), out);
}

HRESULT GlDevice::ReadBuffer(const BufferSurface* surface, Image* out) {
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    const std::uint32_t w = surface->desc().Width;
    const std::uint32_t h = surface->desc().Height;
    out->width = w;
    out->height = h;
    // Every pixel is read below: an image read into again keeps its memory
    // and needs no fill first.
    out->pixels.resize(std::size_t{w} * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              ColorBufferOf(surface));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA bytes are 0xAARRGGBB words on this little-endian machine.
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE,
                 out->pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!FormatKeepsAlpha(surface->desc().Format)) {
        for (std::uint32_t& p : out->pixels)
            p |= 0xFF000000u;
    }
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitive_count,
                                  const void* vertices, std::uint32_t stride) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DrawShape shape;
    HRESULT hr = CheckDraw(type, primitive_count, vertices, stride, state_.fvf(), &shape);
    if (FAILED(hr))
        return hr;
    hr = EnterGl();
    if (FAILED(hr))
        return hr;
    if (!targets_.target())
        return D3DERR_INVALIDCALL;
    const FvfLayout& layout = shape.layout;
    const std::uint64_t count = shape.vertex_count;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * stride), vertices,
                 GL_STREAM_DRAW);
    const auto gl_stride = static_cast<GLsizei>(stride);
    auto at = [](int offset) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
    };
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, static_cast<GLint>(layout.position_floats), GL_FLOAT,
                          GL_FALSE, gl_stride, at(0));
    if (layout.diffuse >= 0) {
        glEnableVertexAttribArray(kAttribDiffuse);
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, gl_stride,
                              at(layout.diffuse));
    } else {
        glDisableVertexAttribArray(kAttribDiffuse);
        glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.tex_count > 0) {
        glEnableVertexAttribArray(kAttribTexCoord0);
        glVertexAttribPointer(kAttribTexCoord0, static_cast<GLint>(layout.tex_floats[0]), GL_FLOAT,
                              GL_FALSE, gl_stride, at(layout.tex[0]));
    } else {
        glDisableVertexAttribArray(kAttribTexCoord0);
        glVertexAttrib4f(kAttribTexCoord0, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    ApplyDrawState(layout.pretransformed);
    ApplyStages(layout, stride);
    if (!streams_.program() && !ApplyFixedFunction(layout))
        return D3DERR_DRIVERINTERNALERROR;
    ApplyProgram(layout, stride, layout.pretransformed);
    glDrawArrays(PrimitiveOf(type), 0, static_cast<GLsizei>(count));
    MarkTargetDrawn();
    return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

}  // namespace gfx
