/*
 * Hands hidden-window OpenGL contexts from one device to the next. Acquire takes a waiting context
 * or makes a new one, and leaves it current on the calling thread. Release cleans the context,
 * detaches it from the thread and queues it, or destroys it when the queue is full. The mutex
 * guards just the idle list and the counter, so SDL and OpenGL calls run outside it.
 */
#include "device/gfx/gl_context_pool.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace gfx {
namespace {

SDL_Window* AsWindow(void* w) {
    return static_cast<SDL_Window*>(w);
}

// Every OpenGL state that a device sets, back to OpenGL's defaults, with
// nothing bound; the errors the old device left are dropped.
void ResetContextState() {
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Texture and sampler bindings belong to each unit, so every unit is visited; unit 0 is made
    // active again afterwards because that is OpenGL's default.
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
    glActiveTexture(GL_TEXTURE0);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes; ++i)
        glVertexAttrib4f(static_cast<GLuint>(i), 0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // glGetError returns one flag per call, so it is repeated until none is left. The limit of 64
    // ends the loop even if errors keep being reported.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void DestroyWindowAndContext(GlContext& c) {
    if (c.context)
        SDL_GL_DeleteContext(c.context);
    if (c.window)
        SDL_DestroyWindow(AsWindow(c.window));
    c.context = nullptr;
    c.window = nullptr;
}

}  // namespace

std::unique_ptr<GlContext> GlContextPool::Acquire(std::string* error) {
    std::unique_ptr<GlContext> c;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            c = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (c) {
        // SDL returns 0 on success here. A context that cannot be made current is destroyed, and
        // control falls through to making a new one.
        if (SDL_GL_MakeCurrent(AsWindow(c->window), c->context) == 0)
            return c;
        // Unusable on this thread: made anew.
        Destroy(std::move(c));
    }
    c = std::make_unique<GlContext>();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    c->window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!c->window) {
        *error = SDL_GetError();
        return nullptr;
    }
    c->context = SDL_GL_CreateContext(AsWindow(c->window));
    if (!c->context) {
        *error = SDL_GetError();
        // The window already exists at this point and GlContext holds it as a plain pointer, so it
        // has to be destroyed explicitly.
        DestroyWindowAndContext(*c);
        return nullptr;
    }
    // Counted only once creation has succeeded; reused contexts return earlier and leave the count
    // alone.
    std::lock_guard<std::mutex> lock(mutex_);
    ++made_;
    return c;
}

void GlContextPool::Release(std::unique_ptr<GlContext> c) {
    if (!c)
        return;
    // The reset acts on whichever context is current, so it must come before the context is
    // detached below.
    ResetContextState();
    c->programs.ResetCounts();
    // Detached before it is queued, because a context can be current on only one thread and
    // another thread may acquire it as soon as it is in the list.
    SDL_GL_MakeCurrent(AsWindow(c->window), nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With kIdleCap at 2, a third context coming back finds the list full and is destroyed
        // after the lock is released.
        if (idle_.size() < kIdleCap) {
            idle_.push_back(std::move(c));
            return;
        }
    }
    Destroy(std::move(c));
}

void GlContextPool::Destroy(std::unique_ptr<GlContext> c) {
    if (!c)
        return;
    // Cached programs can be deleted only while their context is current. If that fails, the
    // window and context are still destroyed.
    if (c->context && SDL_GL_MakeCurrent(AsWindow(c->window), c->context) == 0) {
        c->programs.Clear();
        SDL_GL_MakeCurrent(AsWindow(c->window), nullptr);
    }
    DestroyWindowAndContext(*c);
}

std::uint32_t GlContextPool::contexts_made() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

}  // namespace gfx
