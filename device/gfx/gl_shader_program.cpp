// The OpenGL device's vertex streams and programs: buffers kept in memory
// and drawn through DrawPrimitiveUP's path, and GLSL programs that take the
// fixed-function program's place while they are set.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "device/gfx/gfx_buffers.h"
#include "device/gfx/gfx_program.h"
#include "device/gfx/gl_compile.h"
#include "device/gfx/gl_device.h"

namespace gfx {

// Keeps vertex and index buffers in memory, funnels stream and indexed draws into DrawPrimitiveUP,
// and lets a GLSL program replace the fixed-function one. CreateProgram links a program,
// SetProgram places it in streams_, and ApplyProgram sends the frame values and kept uniforms at a
// draw. A program may be released on a thread without the context, so its destructor makes no
// OpenGL call and just moves the name from alive to forgotten, to be deleted later. At teardown
// ReleaseStreamsAndPrograms must run before DeleteProgramsStillAlive, or a program released
// afterwards would queue a name already deleted.
struct GlProgramOwner {
    const GlDevice* device;  // null once the device is gone
    std::vector<GLuint> forgotten;
    std::vector<GLuint> alive;  // names of programs not yet released
};

namespace {

// Guards every GlProgramOwner. Taken after a device's own lock, never
// before it.
std::mutex& OwnerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Direct3D 9 puts pixel centres on whole coordinates, so both helpers shift by half a pixel.
// d3d_clip adds 1 / size (a pixel is 2 / size wide) times w, to survive the perspective divide,
// flips y so that Direct3D's top row is row 0, and maps depth 0..w to -w..w. d3d_screen maps x = 0
// on a target 640 wide to 0.5 * 2 / 640 - 1 = -0.9984375, the centre of the first pixel. #version
// must stay the first line of the joined source.
constexpr const char* kCommonPreamble = R"(#version 330 core
uniform vec2 d3d_target_size;
uniform vec2 d3d_viewport_size;
vec4 d3d_clip(vec4 clip) {
    return vec4(clip.x + clip.w / d3d_viewport_size.x, -clip.y + clip.w / d3d_viewport_size.y,
                2.0 * clip.z - clip.w, clip.w);
}
vec4 d3d_screen(vec4 p) {
    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
    vec2 ndc = (p.xy + 0.5) * 2.0 / d3d_target_size - 1.0;
    return vec4(ndc * w, (2.0 * p.z - 1.0) * w, w);
}
)";

// What a pixel program may call of the states that Direct3D applies after
// its pixel shader: the alpha test and the fog blend.
constexpr const char* kPixelPreamble = R"(uniform int d3d_alpha_func;
uniform float d3d_alpha_ref;
uniform bool d3d_fog_enable;
uniform vec4 d3d_fog_color;
void d3d_alpha_test(float alpha) {
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    bool pass = true;
    if (d3d_alpha_func == 1) pass = false;
    else if (d3d_alpha_func == 2) pass = a < d3d_alpha_ref;
    else if (d3d_alpha_func == 3) pass = a == d3d_alpha_ref;
    else if (d3d_alpha_func == 4) pass = a <= d3d_alpha_ref;
    else if (d3d_alpha_func == 5) pass = a > d3d_alpha_ref;
    else if (d3d_alpha_func == 6) pass = a != d3d_alpha_ref;
    else if (d3d_alpha_func == 7) pass = a >= d3d_alpha_ref;
    if (!pass) discard;
}
vec3 d3d_fog(vec3 color, float factor) {
    return d3d_fog_enable ? mix(d3d_fog_color.rgb, color, clamp(factor, 0.0, 1.0)) : color;
}
)";

// A vertex source must not declare these inputs itself. The closing #line makes compiler messages
// count from the caller's first line instead of from the preamble's.
constexpr const char* kVertexInputs = R"(layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec4 a_tex0;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in vec4 a_tex1;
layout(location = 5) in vec4 a_specular;
#line 1
)";

// These three must equal the layout locations in kVertexInputs; a mismatch would feed the wrong
// element without an error.
constexpr GLuint kAttribNormal = 3;
constexpr GLuint kAttribTexCoord1 = 4;
constexpr GLuint kAttribSpecular = 5;

// The device's values that a program receives at every draw.
struct ProgramFrame {
    float target_w = 1.0f;
    float target_h = 1.0f;
    float viewport_w = 1.0f;
    float viewport_h = 1.0f;
    GLint alpha_func = D3DCMP_ALWAYS;  // ALWAYS while the alpha test is off
    float alpha_ref = 0.0f;            // 0..255
    bool fog = false;
    GLfloat fog_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One active uniform as OpenGL reports it: size counts array elements and is 1 for a plain
// uniform, type is the GLSL type that Upload converts to.
struct Uniform {
    GLint location = -1;
    GLenum type = 0;
    GLint size = 0;
};

// A linked program with the uniform values set on it. The setters just record values, so they need
// no context and may be called while the program is not bound; Use sends all of them again at each
// draw.
class GlShaderProgram final : public Program {
public:
    GlShaderProgram(std::shared_ptr<GlProgramOwner> owner, GLuint name,
                    std::map<std::string, Uniform> uniforms)
        : owner_(std::move(owner)), name_(name), uniforms_(std::move(uniforms)) {}

    // The name goes to exactly one of two deleters. While the device lives it moves to forgotten;
    // once device is null it stays in alive, where DeleteProgramsStillAlive picks it up.
    ~GlShaderProgram() override {
        std::lock_guard<std::mutex> lock(OwnerMutex());
        if (owner_->device) {
            owner_->forgotten.push_back(name_);
            std::erase(owner_->alive, name_);
        }
    }

    // The program's own lock keeps a value from changing while Use walks the kept values, without
    // making the caller wait for the device's lock.
    HRESULT SetFloats(const char* name, const float* values, std::uint32_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.SetFloats(name, values, count);
    }
    HRESULT SetInts(const char* name, const std::int32_t* values, std::uint32_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_.SetInts(name, values, count);
    }

    // Reads device under OwnerMutex because teardown sets it to null there; a program that
    // outlived its device therefore belongs to no device.
    bool OwnedBy(const GlDevice* device) const {
        std::lock_guard<std::mutex> lock(OwnerMutex());
        return owner_->device == device;
    }

    // Makes the program current with the device's frame values and every
    // kept uniform.
    void Use(const ProgramFrame& frame) {
        // Must come first: the glUniform calls below act on the current program.
        glUseProgram(name_);
        SetVec2("d3d_target_size", frame.target_w, frame.target_h);
        SetVec2("d3d_viewport_size", frame.viewport_w, frame.viewport_h);
        // The linker drops uniforms that the source doesn't use, so each frame value is sent only
        // if the program has a place for it.
        if (const Uniform* u = Find("d3d_alpha_func"))
            glUniform1i(u->location, frame.alpha_func);
        if (const Uniform* u = Find("d3d_alpha_ref"))
            glUniform1f(u->location, frame.alpha_ref);
        if (const Uniform* u = Find("d3d_fog_enable"))
            glUniform1i(u->location, frame.fog ? 1 : 0);
        if (const Uniform* u = Find("d3d_fog_color"))
            glUniform4fv(u->location, 1, frame.fog_color);
        // Just the kept values need the lock: uniforms_ doesn't change after construction, and the
        // frame belongs to the caller.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [name, value] : values_.values())
            Upload(name, value);
    }

private:
    const Uniform* Find(const std::string& name) const {
        auto it = uniforms_.find(name);
        // OpenGL lists an array under its first element, so a caller's "bones" is found as
        // "bones[0]".
        if (it == uniforms_.end())
            it = uniforms_.find(name + "[0]");
        return it == uniforms_.end() ? nullptr : &it->second;
    }

    void SetVec2(const char* name, float x, float y) {
        if (const Uniform* u = Find(name))
            glUniform2f(u->location, x, y);
    }

    // Sends a kept value in the uniform's own type; a value shorter than the
    // uniform leaves the rest as it was, a longer one is cut.
    void Upload(const std::string& name, const ProgramValues::Value& value) {
        // A name that the linked program lacks is skipped without an error, since the linker may
        // have removed an unused uniform.
        const Uniform* u = Find(name);
        if (!u)
            return;
        // Both vectors end up with the same length, so elements can count by f alone. Floats sent
        // to an integer uniform lose their fraction: 2.9 becomes 2.
        std::vector<float> f = value.floats;
        std::vector<GLint> n(value.ints.begin(), value.ints.end());
        if (value.is_float)
            n.assign(f.begin(), f.end());
        else
            f.assign(n.begin(), n.end());
        // Counts the whole elements to send, at most the uniform's array size. For a vec4[3], 10
        // floats give 10 / 4 = 2 elements and 20 floats give 5, cut to 3. Fewer floats than one
        // element give 0, and the cases below then send nothing.
        auto elements = [&](std::size_t per) {
            return static_cast<GLsizei>(std::min<std::size_t>(f.size() / per, u->size));
        };
        switch (u->type) {
            case GL_FLOAT:
                if (elements(1) > 0)
                    glUniform1fv(u->location, elements(1), f.data());
                break;
            case GL_FLOAT_VEC2:
                if (elements(2) > 0)
                    glUniform2fv(u->location, elements(2), f.data());
                break;
            case GL_FLOAT_VEC3:
                if (elements(3) > 0)
                    glUniform3fv(u->location, elements(3), f.data());
                break;
            case GL_FLOAT_VEC4:
                if (elements(4) > 0)
                    glUniform4fv(u->location, elements(4), f.data());
                break;
            // No transpose: GLSL takes the first four floats as the first column.
            case GL_FLOAT_MAT4:
                if (elements(16) > 0)
                    glUniformMatrix4fv(u->location, elements(16), GL_FALSE, f.data());
                break;
            // OpenGL sets booleans and samplers through the integer call; a sampler's value is the
            // number of its texture unit.
            case GL_INT:
            case GL_BOOL:
            case GL_SAMPLER_2D:
            case GL_SAMPLER_CUBE:
                if (elements(1) > 0)
                    glUniform1iv(u->location, elements(1), n.data());
                break;
            // Values for other types, such as mat3 or ivec2, stay recorded but are not sent.
            default:
                break;
        }
    }

    // Shared with the device, so that the destructor can still ask whether the device exists after
    // it is gone.
    std::shared_ptr<GlProgramOwner> owner_;
    GLuint name_;
    std::map<std::string, Uniform> uniforms_;
    // Guards values_. Use holds it during the uploads, after the caller's device lock.
    std::mutex mutex_;
    ProgramValues values_;
};

// Builds the lookup table of a linked program once, so that draws need not ask OpenGL for
// locations by name.
std::map<std::string, Uniform> ActiveUniforms(GLuint program) {
    std::map<std::string, Uniform> uniforms;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLsizei length = 0;
        Uniform u;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name) - 1, &length, &u.size,
                           &u.type, name);
        // The index i is not a location, so it has to be asked for by name. Members of uniform
        // blocks have location -1 and are left out, as glUniform cannot set them.
        u.location = glGetUniformLocation(program, name);
        if (u.location >= 0)
            uniforms[name] = u;
    }
    return uniforms;
}

// A negative offset means that the vertex format lacks the element. With its array disabled, the
// shader reads the constant last set by glVertexAttrib for that index.
void SetAttribute(GLuint index, int offset, GLint size, GLenum type, GLboolean normalized,
                  std::uint32_t stride) {
    if (offset < 0) {
        glDisableVertexAttribArray(index);
        return;
    }
    glEnableVertexAttribArray(index);
    // The pointer argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER, so the
    // vertices must be bound before this runs.
    glVertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)));
}

}  // namespace

HRESULT GlDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                     D3DPOOL pool, VertexBuffer** out) {
    return NewMemoryVertexBuffer(this, length, usage, fvf, pool, out);
}

HRESULT GlDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                                    D3DPOOL pool, IndexBuffer** out) {
    return NewMemoryIndexBuffer(this, length, usage, format, pool, out);
}

HRESULT GlDevice::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                  std::uint32_t stride) {
    // The mutex is recursive, so a thread that holds it can enter another locking method of the
    // device.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streams_.SetStreamSource(stream, buffer, offset, stride, this);
}

HRESULT GlDevice::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer,
                                  std::uint32_t* offset, std::uint32_t* stride) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streams_.GetStreamSource(stream, buffer, offset, stride);
}

HRESULT GlDevice::SetIndices(IndexBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streams_.SetIndices(buffer, this);
}

HRESULT GlDevice::GetIndices(IndexBuffer** out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streams_.GetIndices(out);
}

// The check finds the address of the first vertex in stream 0, and the draw goes on as one from
// user memory. Holding the lock across both keeps another thread from changing the stream in
// between.
HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start_vertex,
                                std::uint32_t primitive_count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DrawShape shape;
    const std::uint8_t* first = nullptr;
    const HRESULT hr = CheckStreamDraw(streams_, type, start_vertex, primitive_count, state_.fvf(),
                                       &shape, &first);
    if (FAILED(hr))
        return hr;
    return DrawPrimitiveUP(type, primitive_count, first, streams_.stream(0).stride);
}

// Indexed draws gather their vertices in index order and draw them as a
// draw from user memory does.
HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t base_vertex,
                                       std::uint32_t min_index, std::uint32_t vertex_count,
                                       std::uint32_t start_index, std::uint32_t primitive_count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DrawShape shape;
    // Must outlive the DrawPrimitiveUP call below, which reads the vertices from it. Indices 0 1 2
    // 2 1 3 of a two-triangle list gather six vertices, the shared ones repeated.
    std::vector<std::uint8_t> gathered;
    const HRESULT hr =
        CheckIndexedStreamDraw(streams_, type, base_vertex, min_index, vertex_count, start_index,
                               primitive_count, state_.fvf(), &shape, &gathered);
    if (FAILED(hr))
        return hr;
    return DrawPrimitiveUP(type, primitive_count, gathered.data(), streams_.stream(0).stride);
}

// Gathers as DrawIndexedPrimitive does, but from the caller's arrays and with the caller's stride;
// the bound streams are not read.
HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t min_index,
                                         std::uint32_t vertex_count, std::uint32_t primitive_count,
                                         const void* indices, D3DFORMAT index_format,
                                         const void* vertices, std::uint32_t stride) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DrawShape shape;
    std::vector<std::uint8_t> gathered;
    const HRESULT hr =
        CheckIndexedDrawUP(type, min_index, vertex_count, primitive_count, indices, index_format,
                           vertices, stride, state_.fvf(), &shape, &gathered);
    if (FAILED(hr))
        return hr;
    return DrawPrimitiveUP(type, primitive_count, gathered.data(), stride);
}

HRESULT GlDevice::CreateProgram(const char* vertex_source, const char* pixel_source, Program** out,
                                std::string* errors) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Cleared before the argument check, so that no failure leaves the text of an earlier call
    // behind.
    if (errors)
        errors->clear();
    if (!out || !vertex_source || !pixel_source)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const HRESULT hr = EnterGl();
    if (FAILED(hr))
        return hr;
    // The context is current here, which makes this a chance to delete the programs released since
    // the last draw.
    DeleteForgottenPrograms();
    // The common preamble leads in both sources because it holds #version. The pixel source gets
    // its #line here, the vertex source from kVertexInputs.
    const GLuint program = CompileAndLinkProgram(
        std::string(kCommonPreamble) + kVertexInputs + vertex_source,
        std::string(kCommonPreamble) + kPixelPreamble + "#line 1\n" + pixel_source, errors);
    if (!program)
        return E_FAIL;
    // Made with the first program; the other methods treat a null owner as a device that never had
    // one.
    if (!program_owner_)
        program_owner_ = std::make_shared<GlProgramOwner>(GlProgramOwner{this, {}, {}});
    {
        // The name enters alive before its object exists, because the destructor expects to find
        // it there.
        std::lock_guard<std::mutex> lock(OwnerMutex());
        program_owner_->alive.push_back(program);
    }
    *out = new GlShaderProgram(program_owner_, program, ActiveUniforms(program));
    return D3D_OK;
}

HRESULT GlDevice::SetProgram(Program* program) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Null is allowed and brings back the fixed-function program. Any other value must be a
    // GlShaderProgram of this device, a rule on which ApplyProgram's static_cast relies.
    auto* own = dynamic_cast<GlShaderProgram*>(program);
    if (program && (!own || !own->OwnedBy(this)))
        return D3DERR_INVALIDCALL;
    return streams_.SetProgram(program);
}

HRESULT GlDevice::GetProgram(Program** out) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return streams_.GetProgram(out);
}

// Needs the context current. Swapping under the lock and deleting after it keeps OpenGL calls out
// of OwnerMutex and takes each name once.
void GlDevice::DeleteForgottenPrograms() {
    if (!program_owner_)
        return;
    std::vector<GLuint> names;
    {
        std::lock_guard<std::mutex> lock(OwnerMutex());
        names.swap(program_owner_->forgotten);
    }
    for (const GLuint name : names)
        glDeleteProgram(name);
}

void GlDevice::ApplyProgram(const FvfLayout& layout, std::uint32_t stride, bool pretransformed) {
    DeleteForgottenPrograms();
    auto* program = static_cast<GlShaderProgram*>(streams_.program());
    if (!program) {
        // Arrays left enabled by an earlier programmed draw would still point at that draw's
        // layout.
        glDisableVertexAttribArray(kAttribNormal);
        glDisableVertexAttribArray(kAttribTexCoord1);
        glDisableVertexAttribArray(kAttribSpecular);
        return;
    }
    SetAttribute(kAttribNormal, layout.normal, 3, GL_FLOAT, GL_FALSE, stride);
    // With fewer than two coordinate sets the offset is -1, and SetAttribute returns before it
    // uses the size 2.
    SetAttribute(kAttribTexCoord1, layout.tex_count > 1 ? layout.tex[1] : -1,
                 static_cast<GLint>(layout.tex_count > 1 ? layout.tex_floats[1] : 2), GL_FLOAT,
                 GL_FALSE, stride);
    // GL_BGRA as the size reorders a D3DCOLOR's bytes into RGBA. OpenGL accepts it only with
    // normalisation, which turns 255 into 1.0.
    SetAttribute(kAttribSpecular, layout.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride);
    // The constants are context state that anything may have changed, so they are set again for
    // each missing element.
    if (layout.normal < 0)
        glVertexAttrib3f(kAttribNormal, 0.0f, 0.0f, 0.0f);
    if (layout.tex_count < 2)
        glVertexAttrib4f(kAttribTexCoord1, 0.0f, 0.0f, 0.0f, 1.0f);
    if (layout.specular < 0)
        glVertexAttrib4f(kAttribSpecular, 0.0f, 0.0f, 0.0f, 0.0f);
    const D3DVIEWPORT9& vp = state_.viewport();
    // Pre-transformed vertices see the whole target as their viewport.
    const float vw =
        pretransformed ? static_cast<float>(TargetWidth()) : static_cast<float>(vp.Width);
    const float vh =
        pretransformed ? static_cast<float>(TargetHeight()) : static_cast<float>(vp.Height);
    ProgramFrame frame;
    frame.target_w = static_cast<float>(TargetWidth());
    frame.target_h = static_cast<float>(TargetHeight());
    // d3d_clip divides by these, so a viewport of width or height 0 is raised to 1.
    frame.viewport_w = std::max(vw, 1.0f);
    frame.viewport_h = std::max(vh, 1.0f);
    if (state_.render_state(D3DRS_ALPHATESTENABLE)) {
        const std::uint32_t func = state_.render_state(D3DRS_ALPHAFUNC);
        // The shader's cases use Direct3D's numbers from 1 (never) to 7; 8 (always) matches no
        // case and passes. A value outside 1..8 counts as always.
        frame.alpha_func = static_cast<GLint>(
            func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? func : D3DCMP_ALWAYS);
        frame.alpha_ref = static_cast<float>(state_.render_state(D3DRS_ALPHAREF) & 0xFF);
    }
    frame.fog = state_.render_state(D3DRS_FOGENABLE) != 0;
    ColorOf(state_.render_state(D3DRS_FOGCOLOR), frame.fog_color);
    program->Use(frame);
}

void GlDevice::ReleaseStreamsAndPrograms() {
    // Runs outside OwnerMutex, since it may release the last reference to a program, whose
    // destructor takes that mutex. It also comes before device is cleared, so such a program is
    // still queued in forgotten.
    streams_.Reset();
    if (program_owner_) {
        std::lock_guard<std::mutex> lock(OwnerMutex());
        program_owner_->device = nullptr;
    }
}

// Needs the context current. A name is in alive or in forgotten, never both, as the destructor
// moves it under the lock; joining the lists therefore deletes each name once.
void GlDevice::DeleteProgramsStillAlive() {
    if (!program_owner_)
        return;
    std::vector<GLuint> names;
    {
        std::lock_guard<std::mutex> lock(OwnerMutex());
        names.swap(program_owner_->alive);
        names.insert(names.end(), program_owner_->forgotten.begin(),
                     program_owner_->forgotten.end());
        program_owner_->forgotten.clear();
    }
    for (const GLuint name : names)
        glDeleteProgram(name);
}

}  // namespace gfx
