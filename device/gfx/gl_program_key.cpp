/*
 * Reduces device state, vertex layout and bound textures to a key of what shapes the generated
 * program. FixedFunctionKeyOf normalises the stages first, then adds alpha test, lighting, fog and
 * clip planes. Settings that would have no effect are folded to one fixed value, so that states
 * needing the same program share a key. The hash then walks the key's fields for the cache's
 * index.
 */
#include "device/gfx/gl_program_key.h"

#include <algorithm>

#include "device/gfx/device_state.h"
#include "device/gfx/fixed_function_lighting.h"
#include "device/gfx/fvf.h"

namespace gfx {
namespace {

// Which of a stage's arguments an operation reads: bit 0 arg1, bit 1 arg2,
// bit 2 arg0.
int ArgumentsOf(std::uint32_t op) {
    switch (op) {
        case D3DTOP_DISABLE:
            return 0;
        case D3DTOP_SELECTARG1:
            return 1;
        case D3DTOP_SELECTARG2:
            return 2;
        case D3DTOP_MULTIPLYADD:
        // These two read all three arguments, 7 being bits 0, 1 and 2. The bits follow the order
        // of the argument arrays: arg1, arg2, arg0.
        case D3DTOP_LERP:
            return 7;
        default:
            return 3;
    }
}

// Operations the generated code carries out; the rest give their first
// argument, as SELECTARG1 does.
std::uint32_t KnownOp(std::uint32_t op) {
    // Both 0 and values above D3DTOP_LERP lie outside the range and become SELECTARG1, so an
    // unknown operation does not end the stages as DISABLE would.
    return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP ? op : D3DTOP_SELECTARG1;
}

bool IsTexture(std::uint32_t arg) {
    return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

// Whether a stage operation reads its texture.
bool ReadsTexture(std::uint32_t op, const std::uint32_t args[3]) {
    // These operations count as reading the texture whatever their arguments name.
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM ||
        op == D3DTOP_PREMODULATE)
        return true;
    const int used = ArgumentsOf(op);
    return ((used & 1) && IsTexture(args[0])) || ((used & 2) && IsTexture(args[1])) ||
           ((used & 4) && IsTexture(args[2]));
}

// An argument as the key holds it: selectors past D3DTA_CONSTANT read the
// current value.
std::uint8_t KeyArgument(std::uint32_t arg) {
    // The modifier bits survive a replaced selector: 0x17 has selector 7, past D3DTA_CONSTANT, and
    // becomes 0x11, the complement of the current value.
    std::uint32_t selector = arg & D3DTA_SELECTMASK;
    if (selector > D3DTA_CONSTANT)
        selector = D3DTA_CURRENT;
    return static_cast<std::uint8_t>(selector | (arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)));
}

// One side (colour or alpha) of a stage: the operation and the arguments it
// reads, the others 0. Without a texture an operation that reads one
// becomes SELECTARG1 of the current value.
void KeySide(std::uint32_t op, std::uint32_t args[3], bool has_texture, std::uint8_t* key_op,
             std::uint8_t key_args[3]) {
    op = KnownOp(op);
    // MODULATE of texture and diffuse without a texture becomes SELECTARG1 with the arguments
    // current, 0, 0. The change is written into the caller's array, which is why the arguments are
    // passed as a scratch copy.
    if (!has_texture && op != D3DTOP_DISABLE && ReadsTexture(op, args)) {
        op = D3DTOP_SELECTARG1;
        args[0] = D3DTA_CURRENT;
    }
    *key_op = static_cast<std::uint8_t>(op);
    const int used = ArgumentsOf(op);
    for (int i = 0; i < 3; ++i)
        key_args[i] = (used & (1 << i)) ? KeyArgument(args[i]) : 0;
}

bool SideReads(std::uint8_t op, const std::uint8_t args[3], std::uint8_t selector) {
    // An unused argument is stored as 0, which is also D3DTA_DIFFUSE, so only the arguments the
    // operation uses may be compared.
    const int used = ArgumentsOf(op);
    for (int i = 0; i < 3; ++i) {
        if ((used & (1 << i)) && (args[i] & D3DTA_SELECTMASK) == selector)
            return true;
    }
    return false;
}

// A disabled test and an invalid function both give ALWAYS, so a leftover D3DRS_ALPHAFUNC does not
// split the key while the test is off.
std::uint8_t AlphaFuncOf(const DeviceState& state) {
    if (!state.render_state(D3DRS_ALPHATESTENABLE))
        return D3DCMP_ALWAYS;
    const std::uint32_t func = state.render_state(D3DRS_ALPHAFUNC);
    return static_cast<std::uint8_t>(func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? func
                                                                                   : D3DCMP_ALWAYS);
}

bool IsFogFormula(std::uint32_t mode) {
    return mode == D3DFOG_EXP || mode == D3DFOG_EXP2 || mode == D3DFOG_LINEAR;
}

// Fills the lighting fields and runs only when the key has lighting on. Light colours and
// positions stay out, as they are uniforms; the number and types of the lights go in.
void KeyLighting(const DeviceState& state, const FvfLayout& layout, FixedFunctionKey* key) {
    std::uint32_t indices[kMaxActiveLights];
    key->light_count = static_cast<std::uint8_t>(ShiningLights(state, indices));
    for (std::uint32_t i = 0; i < key->light_count; ++i)
        key->light_types[i] = static_cast<std::uint8_t>(state.light(indices[i]).Type);
    key->normal = layout.normal >= 0;
    key->normalize_normals = key->normal && state.render_state(D3DRS_NORMALIZENORMALS) != 0;
    key->specular_lighting = state.render_state(D3DRS_SPECULARENABLE) != 0;
    // Without a light that shines on it, the normal and the viewer change
    // nothing.
    key->local_viewer = key->specular_lighting && key->light_count > 0 && key->normal &&
                        state.render_state(D3DRS_LOCALVIEWER) != 0;
    // With no light or no normal, both normal flags are cleared, so layouts with and without a
    // normal can share a program when nothing shines.
    if (key->light_count == 0 || !key->normal) {
        key->normal = false;
        key->normalize_normals = false;
    }
    const bool d = layout.diffuse >= 0, s = layout.specular >= 0;
    auto source = [&](D3DRENDERSTATETYPE which) {
        // The source is resolved with the layout's diffuse and specular colours in view, not taken
        // straight from the render state.
        return static_cast<std::uint8_t>(MaterialSourceOf(state, state.render_state(which), d, s));
    };
    key->diffuse_source = source(D3DRS_DIFFUSEMATERIALSOURCE);
    key->ambient_source = source(D3DRS_AMBIENTMATERIALSOURCE);
    // With specular off its source is held at 0, so changing that render state makes no new key.
    key->specular_source = key->specular_lighting ? source(D3DRS_SPECULARMATERIALSOURCE) : 0;
    key->emissive_source = source(D3DRS_EMISSIVEMATERIALSOURCE);
}

// Picks one kind of fog in order of precedence: a table formula, then a vertex formula for
// untransformed vertices, then the vertex's specular alpha. If none applies, the fog fields keep
// their defaults even with fog enabled.
void KeyFog(const DeviceState& state, const FvfLayout& layout, FixedFunctionKey* key) {
    if (!state.render_state(D3DRS_FOGENABLE))
        return;
    const std::uint32_t table = state.render_state(D3DRS_FOGTABLEMODE);
    const std::uint32_t vertex = state.render_state(D3DRS_FOGVERTEXMODE);
    if (IsFogFormula(table)) {
        key->fog = FogKind::kTable;
        key->fog_mode = static_cast<std::uint8_t>(table);
    } else if (!layout.pretransformed && IsFogFormula(vertex)) {
        key->fog = FogKind::kVertex;
        key->fog_mode = static_cast<std::uint8_t>(vertex);
        // Range fog is recorded for vertex fog alone; with table fog the setting leaves the key
        // unchanged.
        key->range_fog = state.render_state(D3DRS_RANGEFOGENABLE) != 0;
    } else if (layout.specular >= 0) {
        key->fog = FogKind::kSpecularAlpha;
    }
}

}  // namespace

// Tells whether either side of a normalised stage reads the given source. Some operations blend by
// the texture's or the factor's alpha without naming it as an argument, so they are tested before
// the arguments.
bool KeyStageReads(const FixedFunctionStage& stage, std::uint8_t selector) {
    if (selector == D3DTA_TEXTURE &&
        (stage.color_op == D3DTOP_BLENDTEXTUREALPHA ||
         stage.color_op == D3DTOP_BLENDTEXTUREALPHAPM || stage.color_op == D3DTOP_PREMODULATE ||
         stage.alpha_op == D3DTOP_BLENDTEXTUREALPHA ||
         stage.alpha_op == D3DTOP_BLENDTEXTUREALPHAPM || stage.alpha_op == D3DTOP_PREMODULATE))
        return true;
    if (selector == D3DTA_TFACTOR &&
        (stage.color_op == D3DTOP_BLENDFACTORALPHA || stage.alpha_op == D3DTOP_BLENDFACTORALPHA))
        return true;
    return SideReads(stage.color_op, stage.color_args, selector) ||
           (stage.alpha_op != D3DTOP_DISABLE &&
            SideReads(stage.alpha_op, stage.alpha_args, selector));
}

// Two states that give equal keys share one program, so any new state that alters the generated
// code must be added to the key, and to the hash if it is to help tell keys apart.
FixedFunctionKey FixedFunctionKeyOf(const DeviceState& state, const FvfLayout& layout,
                                    const StageTexture textures[kKeyStageCount]) {
    FixedFunctionKey key;
    key.pretransformed = layout.pretransformed;
    key.diffuse = layout.diffuse >= 0;
    bool reads_specular = false;
    for (std::uint32_t s = 0; s < kKeyStageCount; ++s) {
        // The first stage with its colour operation disabled ends the chain: with stage 0 on,
        // stage 1 disabled and stage 2 on, stage_count is 1 and stage 2 leaves no trace.
        if (KnownOp(state.stage_state(s, D3DTSS_COLOROP)) == D3DTOP_DISABLE)
            break;
        FixedFunctionStage& stage = key.stages[s];
        const bool has_texture = textures[s] != StageTexture::kNone;
        std::uint32_t color_args[3] = {state.stage_state(s, D3DTSS_COLORARG1),
                                       state.stage_state(s, D3DTSS_COLORARG2),
                                       state.stage_state(s, D3DTSS_COLORARG0)};
        std::uint32_t alpha_args[3] = {state.stage_state(s, D3DTSS_ALPHAARG1),
                                       state.stage_state(s, D3DTSS_ALPHAARG2),
                                       state.stage_state(s, D3DTSS_ALPHAARG0)};
        KeySide(state.stage_state(s, D3DTSS_COLOROP), color_args, has_texture, &stage.color_op,
                stage.color_args);
        KeySide(state.stage_state(s, D3DTSS_ALPHAOP), alpha_args, has_texture, &stage.alpha_op,
                stage.alpha_args);
        stage.result_to_temp =
            (state.stage_state(s, D3DTSS_RESULTARG) & D3DTA_SELECTMASK) == D3DTA_TEMP;
        // Asked after KeySide has normalised both sides, so a texture that is bound but not read
        // does not change the key.
        if (KeyStageReads(stage, D3DTA_TEXTURE)) {
            stage.texture = textures[s];
            // The low 16 bits name the coordinate set; a set the layout does not have becomes
            // kNoCoordinates.
            const std::uint32_t set = state.stage_state(s, D3DTSS_TEXCOORDINDEX) & 0xFFFF;
            stage.coordinates =
                set < layout.tex_count ? static_cast<std::uint8_t>(set) : kNoCoordinates;
            const std::uint32_t flags = state.stage_state(s, D3DTSS_TEXTURETRANSFORMFLAGS);
            // The projected flag does not fit a byte, so it moves to bit 3 above the count: a
            // count of 3 with projection is stored as 11.
            stage.transform_flags =
                static_cast<std::uint8_t>((flags & 7) | ((flags & D3DTTFF_PROJECTED) ? 8 : 0));
            // Without a count or a coordinate set there is nothing to transform. This test also
            // keeps `set` within the layout when tex_floats is read below.
            if ((flags & 7) == 0 || stage.coordinates == kNoCoordinates)
                stage.transform_flags = 0;
            else
                stage.coordinate_floats = static_cast<std::uint8_t>(
                    std::clamp<std::uint32_t>(layout.tex_floats[set], 1, 4));
        }
        // Gathered over all the stages, since one that reads the specular colour is enough for the
        // program to need it.
        reads_specular = reads_specular || KeyStageReads(stage, D3DTA_SPECULAR);
        key.stage_count = static_cast<std::uint8_t>(s + 1);
    }
    key.alpha_func = AlphaFuncOf(state);
    const bool has_specular = layout.specular >= 0;
    const bool specular_enable = state.render_state(D3DRS_SPECULARENABLE) != 0;
    key.flat_shading = state.render_state(D3DRS_SHADEMODE) == D3DSHADE_FLAT;
    key.lighting = !layout.pretransformed && state.render_state(D3DRS_LIGHTING) != 0;
    if (key.lighting) {
        // The lit specular colour stands in for the vertex's.
        KeyLighting(state, layout, &key);
        key.specular_add = specular_enable;
        key.specular = specular_enable && (reads_specular || key.specular_add);
    } else {
        // Unlit draws can only take the specular colour from the vertex, so a layout without one
        // turns off both the input and the add.
        key.specular_add = has_specular && specular_enable;
        key.specular = has_specular && (reads_specular || key.specular_add);
    }
    KeyFog(state, layout, &key);
    // Planes are left out for pre-transformed vertices; otherwise six bits are kept, one for each
    // plane.
    if (!layout.pretransformed)
        key.clip_planes =
            static_cast<std::uint8_t>(state.render_state(D3DRS_CLIPPLANEENABLE) & 0x3F);
    return key;
}

// Equal keys must hash alike, so a field may be added here only if key equality compares it too.
// Leaving one out costs collisions, not wrong matches.
std::size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
    // FNV-1a over the fields (not the bytes: padding is not part of a key).
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](std::uint32_t byte) {
        h ^= byte & 0xFF;
        h *= 1099511628211ull;
    };
    add(key.stage_count);
    // Only the stages in use are hashed, and stage_count goes in ahead of them.
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const FixedFunctionStage& stage = key.stages[s];
        add(stage.color_op);
        add(stage.alpha_op);
        for (int i = 0; i < 3; ++i) {
            add(stage.color_args[i]);
            add(stage.alpha_args[i]);
        }
        add(stage.result_to_temp ? 1 : 0);
        add(static_cast<std::uint32_t>(stage.texture));
        add(stage.coordinates);
        add(stage.transform_flags);
        add(stage.coordinate_floats);
    }
    add(key.alpha_func);
    // add keeps just the low eight bits, so each flag has its own bit and a byte holds eight at
    // most.
    add((key.pretransformed ? 1 : 0) | (key.diffuse ? 2 : 0) | (key.specular ? 4 : 0) |
        (key.specular_add ? 8 : 0) | (key.flat_shading ? 16 : 0) | (key.lighting ? 32 : 0));
    if (key.lighting) {
        add(key.light_count);
        for (std::uint32_t i = 0; i < key.light_count; ++i)
            add(key.light_types[i]);
        add((key.normal ? 1 : 0) | (key.normalize_normals ? 2 : 0) | (key.local_viewer ? 4 : 0) |
            (key.specular_lighting ? 8 : 0));
        // Four sources of two bits each fill the byte: diffuse 1, ambient 0, specular 2 and
        // emissive 0 give 33.
        add(key.diffuse_source | (key.ambient_source << 2) | (key.specular_source << 4) |
            (key.emissive_source << 6));
    }
    add(static_cast<std::uint32_t>(key.fog));
    // The fog mode sits in the low bits and the range flag in the top one, so linear fog, mode 3,
    // with range gives 0x83.
    add(key.fog_mode | (key.range_fog ? 0x80 : 0));
    add(key.clip_planes);
    return static_cast<std::size_t>(h);
}

}  // namespace gfx
