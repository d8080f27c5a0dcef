// The OpenGL device's fixed-function programs: the program of a draw's
// state key from the context's cache with its per-draw uniforms, the
// programs made ahead of the first frame, and the cache's figures.

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

#include "base/log.h"
#include "device/gfx/fixed_function_lighting.h"
#include "device/gfx/gl_context_pool.h"
#include "device/gfx/gl_device.h"

namespace gfx {
namespace {

// The cache fills the error only when it has just tried to build, so an empty string means the key
// was already held as a failure and later draws log nothing more.
void LogProgramFailure(const std::string& error) {
    if (!error.empty())
        LogPrintfW(u"%s: %s", u"OpenGL program", error);
}

// A draw whose program is made when the device is: pre-transformed quads
// with a diffuse colour and, when textured, a 2D texture at stage 0 with
// one coordinate set, under the default states but for stage 0's
// operations.
struct StartDraw {
    bool textured;
    std::uint32_t color_op, color_arg1, color_arg2;
    std::uint32_t alpha_op, alpha_arg1, alpha_arg2;
};

// The draws of the shell's first frames: pictures, planes, sprites and
// glyph pages under the default stage states; the message window's frame
// and back picture, texture times vertex colour and alpha; and untextured
// quads (colour fills and fades).
constexpr StartDraw kStartDraws[] = {
    {true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_CURRENT},
    {true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
     D3DTA_DIFFUSE},
    {false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
     D3DTA_CURRENT},
};

}  // namespace

// Keys the current state, takes that key's program from the cache and puts it in use. On false no
// GL state has been changed here and no program has been selected for the draw. Uniform values are
// no part of the key, so draws that share a program still need them set each time.
bool GlDevice::ApplyFixedFunction(const FvfLayout& layout) {
    const DeviceState& s = state_;
    const FixedFunctionKey key = FixedFunctionKeyOf(s, layout, stage_textures_);
    std::string error;
    const GlProgram* program = gl_->programs.Find(key, &error);
    if (!program) {
        LogProgramFailure(error);
        return false;
    }
    // glUniform calls act on the program in use, so this must come before every upload below,
    // those of ApplyLightingAndFog included.
    glUseProgram(program->program);
    if (program->target_size >= 0) {
        glUniform2f(program->target_size, static_cast<float>(TargetWidth()),
                    static_cast<float>(TargetHeight()));
    }
    if (program->viewport_size >= 0) {
        const D3DVIEWPORT9& vp = s.viewport();
        // A zero width or height is sent as 1, so the program never receives an empty size.
        glUniform2f(program->viewport_size,
                    static_cast<float>(std::max<std::uint32_t>(vp.Width, 1)),
                    static_cast<float>(std::max<std::uint32_t>(vp.Height, 1)));
    }
    if (program->world_view_projection >= 0) {
        // Direct3D multiplies row vectors, so the world matrix comes first. The rows go up
        // untransposed and OpenGL reads them as columns, which gives the same product for a column
        // vector.
        D3DXMATRIX wvp = D3DXMATRIX(s.transform(D3DTS_WORLD)) *
                         D3DXMATRIX(s.transform(D3DTS_VIEW)) *
                         D3DXMATRIX(s.transform(D3DTS_PROJECTION));
        glUniformMatrix4fv(program->world_view_projection, 1, GL_FALSE, &wvp._11);
    }
    if (program->alpha_ref >= 0) {
        // Only the low eight bits count, and they stay on the 0 to 255 scale: 0x180 is sent as
        // 128.
        glUniform1f(program->alpha_ref, static_cast<float>(s.render_state(D3DRS_ALPHAREF) & 0xFF));
    }
    GLfloat color[4];
    if (program->texture_factor >= 0) {
        ColorOf(s.render_state(D3DRS_TEXTUREFACTOR), color);
        glUniform4fv(program->texture_factor, 1, color);
    }
    // Stages from stage_count on are not in the key, and their locations keep the default of -1.
    for (std::uint32_t stage = 0; stage < key.stage_count; ++stage) {
        if (program->constants[stage] >= 0) {
            ColorOf(s.stage_state(stage, D3DTSS_CONSTANT), color);
            glUniform4fv(program->constants[stage], 1, color);
        }
        if (program->texture_transforms[stage] >= 0) {
            const D3DMATRIX& m =
                s.transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage));
            glUniformMatrix4fv(program->texture_transforms[stage], 1, GL_FALSE, &m._11);
        }
    }
    ApplyLightingAndFog(*program, key);
    // Direct3D takes fixed-function clip planes in world space, so the world matrix is also needed
    // apart from the combined one.
    if (program->world >= 0)
        glUniformMatrix4fv(program->world, 1, GL_FALSE, &s.transform(D3DTS_WORLD)._11);
    if (program->clip_planes >= 0) {
        GLfloat planes[kMaxClipPlanes][4];
        // All the planes are uploaded, enabled or not, so that plane i stays at index i of the
        // uniform array.
        for (std::uint32_t i = 0; i < kMaxClipPlanes; ++i) {
            for (std::uint32_t c = 0; c < 4; ++c)
                planes[i][c] = s.clip_plane(i)[c];
        }
        glUniform4fv(program->clip_planes, kMaxClipPlanes, &planes[0][0]);
    }
    for (std::uint32_t i = 0; i < kMaxClipPlanes; ++i) {
        // Bit i of the mask stands for plane i: a mask of 5 enables distances 0 and 2.
        // Pre-transformed draws have no planes in their key.
        if ((key.clip_planes >> i & 1) != 0)
            glEnable(GL_CLIP_DISTANCE0 + i);
    }
    return true;
}

// Sets the uniforms that depend on lighting and fog, for the program ApplyFixedFunction has just
// put in use. A location of -1 skips both the upload and the work of finding its value.
void GlDevice::ApplyLightingAndFog(const GlProgram& program, const FixedFunctionKey& key) {
    const DeviceState& s = state_;
    if (key.lighting)
        LogLightFaults();
    const D3DXMATRIX view(s.transform(D3DTS_VIEW));
    const D3DXMATRIX world_view = D3DXMATRIX(s.transform(D3DTS_WORLD)) * view;
    if (program.world_view >= 0)
        glUniformMatrix4fv(program.world_view, 1, GL_FALSE, &world_view._11);
    if (program.normal_matrix >= 0) {
        const D3DXMATRIX normal = NormalMatrixOf(world_view);
        glUniformMatrix4fv(program.normal_matrix, 1, GL_FALSE, &normal._11);
    }
    GLfloat color[4];
    if (program.ambient >= 0) {
        ColorOf(s.render_state(D3DRS_AMBIENT), color);
        glUniform4fv(program.ambient, 1, color);
    }
    if (program.material >= 0) {
        const D3DMATERIAL9& m = s.material();
        // The order of the rows is a contract with the generated source: diffuse, ambient,
        // specular, emissive, then the power in the first float of the fifth row.
        const GLfloat rows[5][4] = {{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a},
                                    {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a},
                                    {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a},
                                    {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a},
                                    {m.Power, 0.0f, 0.0f, 0.0f}};
        glUniform4fv(program.material, 5, &rows[0][0]);
    }
    if (program.lights >= 0) {
        std::uint32_t indices[kMaxActiveLights];
        // KeyLighting makes the same selection from the same state, so light i here is the one
        // whose type stands at light_types[i] in the key. Choosing or ordering lights differently
        // in one place would pair a light's data with another type's code.
        const std::uint32_t count = ShiningLights(s, indices);
        CameraLight lights[kMaxActiveLights];
        for (std::uint32_t i = 0; i < count; ++i)
            lights[i] = CameraLightOf(s.light(indices[i]), view);
        glUniform4fv(program.lights, static_cast<GLsizei>(kLightRows * count),
                     &lights[0].rows[0][0]);
    }
    if (program.fog >= 0) {
        const D3DMATRIX& projection = s.transform(D3DTS_PROJECTION);
        // The fourth figure tells the program whether the projection carries z into w: _34 is
        // nonzero in a perspective matrix and 0 in an orthographic one.
        glUniform4f(program.fog, s.render_state_float(D3DRS_FOGSTART),
                    s.render_state_float(D3DRS_FOGEND), s.render_state_float(D3DRS_FOGDENSITY),
                    projection._34 != 0.0f ? 1.0f : 0.0f);
    }
    if (program.fog_color >= 0) {
        ColorOf(s.render_state(D3DRS_FOGCOLOR), color);
        glUniform4fv(program.fog_color, 1, color);
    }
}

// Goes through the enabled lights, not the shining ones the key is made from, to report those
// whose settings have a fault.
void GlDevice::LogLightFaults() {
    std::uint32_t indices[kMaxActiveLights];
    const std::uint32_t count = state_.EnabledLights(indices);
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* fault = LightFault(state_.light(indices[i]));
        // insert gives true only for an index not yet in the set, so a faulty light is logged once
        // and not at every draw.
        if (fault && logged_light_faults_.insert(indices[i]).second) {
            LogPrintfW(u"%s: light %u has %S and gives no light", u"OpenGL lighting", indices[i],
                       fault);
        }
    }
}

// Builds keys with the same function the draws use, from a scratch state, so the device's own
// state is untouched. A later draw gains from this only if its key comes out equal in every field.
// Prepare may compile, so the context must be current.
void GlDevice::PrepareStartPrograms() {
    DeviceState state;
    for (const StartDraw& draw : kStartDraws) {
        // Starting each round from a reset keeps one draw's stage settings out of the next draw's
        // key.
        state.Reset(false, 1, 1);
        state.SetTextureStageState(0, D3DTSS_COLOROP, draw.color_op);
        state.SetTextureStageState(0, D3DTSS_COLORARG1, draw.color_arg1);
        state.SetTextureStageState(0, D3DTSS_COLORARG2, draw.color_arg2);
        state.SetTextureStageState(0, D3DTSS_ALPHAOP, draw.alpha_op);
        state.SetTextureStageState(0, D3DTSS_ALPHAARG1, draw.alpha_arg1);
        state.SetTextureStageState(0, D3DTSS_ALPHAARG2, draw.alpha_arg2);
        const std::uint32_t fvf =
            D3DFVF_XYZRHW | D3DFVF_DIFFUSE | (draw.textured ? D3DFVF_TEX1 : 0);
        StageTexture textures[kKeyStageCount] = {};
        // With kNone the key drops the texture arguments: the third draw's MODULATE of texture and
        // current becomes SELECTARG1 of current.
        textures[0] = draw.textured ? StageTexture::k2D : StageTexture::kNone;
        std::string error;
        // A failure is only logged and the loop goes on. The cache keeps the failed key, so draws
        // that need it are refused without another message.
        if (!gl_->programs.Prepare(FixedFunctionKeyOf(state, DecodeFvf(fvf), textures), &error))
            LogProgramFailure(error);
    }
}

HRESULT GlDevice::GetProgramCacheStats(ProgramCacheStats* stats) {
    if (!stats)
        return D3DERR_INVALIDCALL;
    // The lock is taken before gl_ is tested. Without a context the figures are all zero and the
    // call still succeeds.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *stats = gl_ ? gl_->programs.Stats() : ProgramCacheStats{};
    return D3D_OK;
}

}  // namespace gfx
