/*
 * Turns a fixed-function state key into the text of two GLSL 3.30 shaders, one for vertices and
 * one for pixels. Each generator walks the key once, gathers declarations and main-body statements
 * in separate strings and joins them at the end, while small helpers return expressions or
 * statements to paste in. The output depends on nothing but the key, and values that vary between
 * draws appear as uniforms which the caller has to set by name. The two shaders meet in their v_
 * variables, so a condition that declares one on the vertex side must match the condition that
 * reads it on the pixel side.
 */
#include "device/gfx/gl_program_source.h"

#include "device/gfx/fixed_function_lighting.h"

namespace gfx {
namespace {

// Compares against sampling stages alone, because a stage without a texture keeps coordinates 0
// and would otherwise claim set 0. Callers pass sets 0 to 7, so a stage marked kNoCoordinates
// (0xFF) matches none of them.
bool UsesSet(const FixedFunctionKey& key, std::uint8_t set) {
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const FixedFunctionStage& stage = key.stages[s];
        if (stage.texture != StageTexture::kNone && stage.coordinates == set)
            return true;
    }
    return false;
}

// Looks at active stages only, so a uniform is declared when a stage that is really emitted names
// it.
bool AnyStageReads(const FixedFunctionKey& key, std::uint8_t selector) {
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        if (KeyStageReads(key.stages[s], selector))
            return true;
    }
    return false;
}

// A material colour by its ColorSource: the material's row, or a vertex
// colour.
std::string MaterialColor(std::uint8_t source, int row) {
    // Source 1 or 2 names a vertex attribute, which VertexSource declares under its own
    // conditions: a_diffuse needs key.diffuse, while a_specular is declared for any source equal
    // to 2. A key with source 1 must therefore also have diffuse set, or the shader will not
    // compile.
    switch (source) {
        case 1:
            return "a_diffuse";
        case 2:
            return "a_specular";
        default:
            return "u_material[" + std::to_string(row) + "]";
    }
}

// One light's terms added to the sums, its type fixed by the key and its
// values read from u_lights (rows of device/gfx/fixed_function_lighting.h).
std::string LightTerms(const FixedFunctionKey& key, std::uint32_t i) {
    // Indexes are written as literals. Light i owns kLightRows consecutive rows, so row k of light
    // 1 is u_lights[kLightRows + k]; the uniform's declared size in VertexSource relies on the
    // same packing.
    auto row = [&](std::uint32_t k) {
        return "u_lights[" + std::to_string(kLightRows * i + k) + "]";
    };
    // Each light gets its own GLSL block so that l, factor and the other locals can be declared
    // again for the next light. Only the three sums outlive the block.
    std::string c = "    {\n";
    if (key.light_types[i] == D3DLIGHT_DIRECTIONAL) {
        // A directional light has no position and no attenuation. Its direction is negated to
        // point towards the light and is used as stored, so row 4 must hold a unit vector for
        // n_dot_l to be a cosine.
        c += "        vec3 l = -" + row(4) + ".xyz;\n        float factor = 1.0;\n";
    } else {
        c += "        vec3 to_light = " + row(3) + ".xyz - eye;\n";
        c += "        float d = length(to_light);\n";
        // A vertex exactly at the light has no direction to it. The zero vector avoids a division
        // by zero and makes n_dot_l 0, leaving just the light's ambient term.
        c += "        vec3 l = d > 0.0 ? to_light / d : vec3(0.0);\n";
        c += "        float sum = dot(" + row(5) + ".xyz, vec3(1.0, d, d * d));\n";
        // Row 5 holds the constant, linear and quadratic attenuation, row 3's w the range. With
        // (1, 0, 0.25) and d = 2 the sum is 2 and the factor 0.5; beyond the range, or with a sum
        // that is not positive, the light adds nothing.
        c += "        float factor = d <= " + row(3) + ".w && sum > 0.0 ? 1.0 / sum : 0.0;\n";
        if (key.light_types[i] == D3DLIGHT_SPOT) {
            c += "        float rho = dot(-" + row(4) + ".xyz, l);\n";
            c += "        float inner = " + row(6) + ".x;\n";
            c += "        float outer = " + row(6) + ".y;\n";
            // Full strength inside the inner cosine, none outside the outer one, a power curve
            // between them. With inner 0.9, outer 0.7, exponent 1 and rho 0.8 the light is halved.
            // When inner equals outer the middle case cannot be reached, so the division by their
            // difference never runs with 0.
            c += "        factor *= rho > inner ? 1.0 : (rho > outer ? pow((rho - outer) / "
                 "(inner - outer), " +
                 row(4) + ".w) : 0.0);\n";
        }
    }
    c += "        float n_dot_l = dot(normal, l);\n";
    // Ambient light ignores the surface's direction but is still scaled by attenuation and the
    // spot cone.
    c += "        ambient_sum += " + row(2) + ".rgb * factor;\n";
    c += "        diffuse_sum += " + row(0) + ".rgb * (max(n_dot_l, 0.0) * factor);\n";
    if (key.specular_lighting) {
        // Only the lit side shines.
        c += "        vec3 half_way = l + to_viewer;\n";
        // The sum is zero when the light lies exactly opposite the viewer, and GLSL leaves
        // normalize undefined for a zero vector.
        c += "        half_way = length(half_way) > 0.0 ? normalize(half_way) : half_way;\n";
        c += "        float n_dot_h = dot(normal, half_way);\n";
        // Testing n_dot_h also keeps pow away from a base of 0 or less, where GLSL may leave its
        // result undefined. u_material[4].x is the specular exponent.
        c += "        specular_sum += " + row(1) +
             ".rgb * (n_dot_l > 0.0 && n_dot_h > 0.0 ? pow(n_dot_h, u_material[4].x) * factor "
             ": 0.0);\n";
    }
    c += "    }\n";
    return c;
}

// The formula of D3DFOG_ `mode` at distance `d` with u_fog = (start, end,
// density, -): linear fog with start = end is 1 before the end, 0 from it.
std::string FogFormula(std::uint8_t mode, const std::string& d) {
    // The result is the share of the pixel's own colour that stays: 1 is no fog, 0 is fog colour
    // only. Linear fog from 10 to 50 gives (50 - 20) / 40 = 0.75 at distance 20. The text of d is
    // pasted in several times without parentheses, so callers pass a plain variable name.
    switch (mode) {
        case D3DFOG_LINEAR:
            return "(u_fog.y == u_fog.x ? (" + d + " < u_fog.y ? 1.0 : 0.0) : clamp((u_fog.y - " +
                   d + ") / (u_fog.y - u_fog.x), 0.0, 1.0))";
        case D3DFOG_EXP:
            return "clamp(exp(-u_fog.z * " + d + "), 0.0, 1.0)";
        default:
            // Squared exponential fog, used for any mode other than the two above. A density times
            // distance of 0.5 gives exp(-0.25), about 0.78.
            return "clamp(exp(-(u_fog.z * " + d + ") * (u_fog.z * " + d + ")), 0.0, 1.0)";
    }
}

// Positions: pre-transformed vertices are render-target pixels whose centres
// lie on integers, with z as depth and 1/w as fourth value; transformed ones
// go through the row-vector matrix into Direct3D's clip space (y up, z 0..1)
// and are moved half a pixel so that pixel centres fall where Direct3D puts
// them. The render target is stored with Direct3D's top row first, so clip y
// is turned over for transformed vertices only.
std::string VertexSource(const FixedFunctionKey& key) {
    // in, out and body grow side by side, so a feature can add its declarations and its statements
    // in one place and the declarations still come before main.
    std::string in = "#version 330 core\nlayout(location = 0) in vec4 a_position;\n";
    std::string out;
    std::string body;
    if (key.pretransformed) {
        in += "uniform vec2 u_target_size;\n";
        // Multiplying by w cancels the GPU's later divide, so the position stays where it was
        // given while w still drives perspective-correct interpolation. At width 640, x = 0
        // becomes 0.5 * 2 / 640 - 1, the centre of the first pixel. A fourth value of 0 is taken
        // as w = 1.
        body +=
            "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
            "    vec2 ndc = (a_position.xy + 0.5) * 2.0 / u_target_size - 1.0;\n"
            "    gl_Position = vec4(ndc * w, (2.0 * a_position.z - 1.0) * w, w);\n";
    } else {
        in += "uniform vec2 u_viewport_size;\nuniform mat4 u_world_view_projection;\n";
        // A pixel is 2 / size wide in normalised coordinates, so w / size is half a pixel once the
        // GPU divides by w. The z line maps Direct3D's 0..w to OpenGL's -w..w. The variable clip
        // keeps the unshifted values, which table fog reads further down.
        body +=
            "    vec4 clip = u_world_view_projection * vec4(a_position.xyz, 1.0);\n"
            "    gl_Position = vec4(clip.x + clip.w / u_viewport_size.x,\n"
            "                       -clip.y + clip.w / u_viewport_size.y,\n"
            "                       2.0 * clip.z - clip.w, clip.w);\n";
    }
    const std::string shading = key.flat_shading ? "flat " : "";
    // Camera-space position is needed by lighting, by vertex fog and by table fog on transformed
    // vertices. Leaving out one of these cases would make the later text name an undeclared
    // variable.
    const bool eye = key.lighting || key.fog == FogKind::kVertex ||
                     (key.fog == FogKind::kTable && !key.pretransformed);
    if (eye) {
        in += "uniform mat4 u_world_view;\n";
        body += "    vec3 eye = (u_world_view * vec4(a_position.xyz, 1.0)).xyz;\n";
    }
    if (key.diffuse)
        in += "layout(location = 1) in vec4 a_diffuse;\n";
    // The attribute is needed even when no v_specular is passed on: the fog factor may sit in its
    // alpha, or a material colour may be taken from it.
    if (key.specular || key.fog == FogKind::kSpecularAlpha ||
        (key.lighting && (key.diffuse_source == 2 || key.ambient_source == 2 ||
                          key.specular_source == 2 || key.emissive_source == 2)))
        in += "layout(location = 14) in vec4 a_specular;\n";
    if (key.lighting) {
        in +=
            "uniform mat4 u_normal_matrix;\nuniform vec4 u_ambient;\nuniform vec4 "
            "u_material[5];\n";
        // GLSL does not allow an array of size 0. With no lights the loop below emits nothing that
        // names u_lights, and the ambient and emissive terms still apply.
        if (key.light_count > 0) {
            in += "uniform vec4 u_lights[" + std::to_string(kLightRows * key.light_count) + "];\n";
        }
        if (key.normal) {
            in += "layout(location = 15) in vec3 a_normal;\n";
            // Taking the 3x3 part drops any translation, which must not affect a direction.
            body += "    vec3 normal = mat3(u_normal_matrix) * a_normal;\n";
            if (key.normalize_normals)
                body += "    normal = length(normal) > 0.0 ? normalize(normal) : normal;\n";
        } else {
            // A zero normal makes every n_dot_l 0, so lights add their ambient terms and nothing
            // else.
            body += "    vec3 normal = vec3(0.0);\n";
        }
        // The camera sits at the origin of camera space, so -eye points to it from the vertex.
        // Without a local viewer one fixed direction serves all vertices, which suits a camera
        // looking along +z.
        body += key.local_viewer
                    ? "    vec3 to_viewer = length(eye) > 0.0 ? normalize(-eye) : vec3(0.0);\n"
                    : "    vec3 to_viewer = vec3(0.0, 0.0, -1.0);\n";
        body +=
            "    vec3 ambient_sum = vec3(0.0);\n    vec3 diffuse_sum = vec3(0.0);\n"
            "    vec3 specular_sum = vec3(0.0);\n";
        for (std::uint32_t i = 0; i < key.light_count; ++i)
            body += LightTerms(key, i);
        // Material rows are 0 diffuse, 1 ambient, 2 specular, 3 emissive and 4 the exponent; the
        // uniform's uploader must keep this order.
        body += "    vec4 cd = " + MaterialColor(key.diffuse_source, 0) + ";\n";
        body += "    vec4 ca = " + MaterialColor(key.ambient_source, 1) + ";\n";
        body += "    vec4 ce = " + MaterialColor(key.emissive_source, 3) + ";\n";
        out += shading + "out vec4 v_diffuse;\n";
        // Alpha comes from the diffuse colour alone, so lights never change transparency. With ca
        // 0.5, u_ambient and ambient_sum 0.2 each, cd 0.9 and a diffuse sum of 1, a channel
        // reaches 1.1 and is clamped to 1.
        body +=
            "    v_diffuse = clamp(vec4(ca.rgb * (u_ambient.rgb + ambient_sum) + cd.rgb * "
            "diffuse_sum + ce.rgb, cd.a), 0.0, 1.0);\n";
        // Written under the same test as the pixel shader's input v_specular. An input that is
        // read but has no matching output fails at link time.
        if (key.specular) {
            body += "    vec4 cs = " + MaterialColor(key.specular_source, 2) + ";\n";
            out += shading + "out vec4 v_specular;\n";
            body += "    v_specular = clamp(vec4(cs.rgb * specular_sum, cs.a), 0.0, 1.0);\n";
        }
    } else {
        if (key.diffuse) {
            out += shading + "out vec4 v_diffuse;\n";
            body += "    v_diffuse = a_diffuse;\n";
        }
        if (key.specular) {
            out += shading + "out vec4 v_specular;\n";
            body += "    v_specular = a_specular;\n";
        }
    }
    switch (key.fog) {
        case FogKind::kSpecularAlpha:
            // Fog outputs carry no flat qualifier, so fog keeps varying across a primitive even
            // with flat shading.
            out += "out float v_fog;\n";
            body += "    v_fog = a_specular.a;\n";
            break;
        case FogKind::kVertex:
            in += "uniform vec4 u_fog;\n";
            out += "out float v_fog;\n";
            // For a vertex at (3, 0, 4) in camera space range fog uses distance 5, depth fog 4.
            body += std::string("    float fog_distance = ") +
                    (key.range_fog ? "length(eye)" : "eye.z") + ";\n";
            body += "    v_fog = " + FogFormula(key.fog_mode, "fog_distance") + ";\n";
            break;
        case FogKind::kTable:
            out += "out float v_fog_depth;\n";
            if (key.pretransformed) {
                body += "    v_fog_depth = a_position.z;\n";
            } else {
                // u_fog.w: 1 for depth from the eye (perspective projections),
                // 0 for the device depth.
                in += "uniform vec4 u_fog;\n";
                // clip is read before the remapping to OpenGL's depth range, so clip.z / clip.w is
                // still Direct3D's 0..1 depth.
                body += "    v_fog_depth = mix(clip.z / clip.w, eye.z, u_fog.w);\n";
            }
            break;
        default:
            break;
    }
    // Going by set rather than by stage declares an attribute once even when several stages share
    // it. Sets 0 to 7 take locations 6 to 13, clear of the diffuse colour at 1, the specular
    // colour at 14 and the normal at 15; the vertex array setup must use the same numbers.
    for (std::uint8_t set = 0; set < kKeyStageCount; ++set) {
        if (!UsesSet(key, set))
            continue;
        const std::string n = std::to_string(set);
        in += "layout(location = " + std::to_string(6 + set) + ") in vec4 a_tex" + n + ";\n";
        out += "out vec4 v_tex" + n + ";\n";
        body += "    v_tex" + n + " = a_tex" + n + ";\n";
    }
    // Transformed stages: the set padded as Direct3D pads it (1 after the
    // last given float, 0 beyond), times the stage's row-vector matrix.
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const FixedFunctionStage& stage = key.stages[s];
        if (stage.texture == StageTexture::kNone || stage.coordinate_floats == 0)
            continue;
        // The output is named after the stage and not the set, since two stages may put one set
        // through different matrices.
        const std::string n = std::to_string(s);
        const std::string a = "a_tex" + std::to_string(stage.coordinates);
        // Indexed by the number of floats, 1 to 4; the empty entry for 0 is skipped by the test
        // above. A capital A stands for the attribute: two floats of set 1 give vec4(a_tex1.xy,
        // 1.0, 0.0). The replacement loop ends because the attribute's name contains no capital A.
        static const char* const kPadded[] = {"", "vec4(A.x, 1.0, 0.0, 0.0)",
                                              "vec4(A.xy, 1.0, 0.0)", "vec4(A.xyz, 1.0)", "A"};
        std::string padded = kPadded[stage.coordinate_floats];
        for (std::size_t at = padded.find('A'); at != std::string::npos; at = padded.find('A'))
            padded.replace(at, 1, a);
        in += "uniform mat4 u_texture_transform" + n + ";\n";
        out += "out vec4 v_stage_tex" + n + ";\n";
        body += "    v_stage_tex" + n + " = u_texture_transform" + n + " * " + padded + ";\n";
    }
    if (key.clip_planes != 0) {
        // Direct3D's planes are in world space.
        in += "uniform mat4 u_world;\nuniform vec4 u_clip_planes[6];\n";
        body += "    vec4 world_position = u_world * vec4(a_position.xyz, 1.0);\n";
        for (int i = 0; i < 6; ++i) {
            // Bits select planes, so 5 writes distances 0 and 2. OpenGL cuts where a distance is
            // negative, but only for distances the caller has enabled, and an enabled one that is
            // not written is undefined. The enables must therefore match this mask.
            if ((key.clip_planes >> i & 1) != 0) {
                const std::string n = std::to_string(i);
                // The index is a literal because GLSL requires constant indexes for
                // gl_ClipDistance while its size is not declared.
                body += "    gl_ClipDistance[" + n + "] = dot(u_clip_planes[" + n +
                        "], world_position);\n";
            }
        }
    }
    return in + out + "void main() {\n" + body + "}\n";
}

// An argument: its selector's value, then COMPLEMENT, then ALPHAREPLICATE.
std::string Argument(std::uint8_t arg, const std::string& stage) {
    // Operation appends .rgb or .a and multiplies the result, so the text returned must bind as a
    // single operand; that is why the complement is put in parentheses.
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
            v = "diffuse";
            break;
        case D3DTA_TEXTURE:
            v = "tex" + stage;
            break;
        case D3DTA_TFACTOR:
            v = "u_texture_factor";
            break;
        case D3DTA_SPECULAR:
            v = "specular";
            break;
        case D3DTA_TEMP:
            v = "temp";
            break;
        case D3DTA_CONSTANT:
            v = "u_constant" + stage;
            break;
        default:
            v = "current";
    }
    if (arg & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    // Runs after the complement: with both flags and an alpha of 0.25, all four channels become
    // 0.75.
    if (arg & D3DTA_ALPHAREPLICATE)
        v = "vec4(" + v + ".a)";
    return v;
}

// An operation on its arguments a1, a2, a0 (D3DTOP_ numbers); the
// bump-mapping ones and PREMODULATE give their first argument.
std::string Operation(std::uint8_t op, const std::uint8_t args[3], const std::string& stage) {
    // All three arguments are built whatever the operation needs. That is harmless, as an unused
    // one never reaches the shader text.
    const std::string a1 = Argument(args[0], stage);
    const std::string a2 = Argument(args[1], stage);
    const std::string a0 = Argument(args[2], stage);
    // The variable texN exists only when the stage has a texture, so the key must not pair a
    // texture-alpha operation with StageTexture::kNone.
    const std::string tex_alpha = "tex" + stage + ".a";
    switch (op) {
        case D3DTOP_SELECTARG2:
            return a2;
        case D3DTOP_MODULATE:
            return a1 + " * " + a2;
        case D3DTOP_MODULATE2X:
            return "2.0 * " + a1 + " * " + a2;
        case D3DTOP_MODULATE4X:
            return "4.0 * " + a1 + " * " + a2;
        case D3DTOP_ADD:
            return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED:
            // Sums are returned without outer parentheses, so a caller that appends a swizzle has
            // to add them, as PixelSource does for the alpha side. Example: 0.7 + 0.4 - 0.5 = 0.6.
            return a1 + " + " + a2 + " - 0.5";
        case D3DTOP_ADDSIGNED2X:
            return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
        case D3DTOP_SUBTRACT:
            return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH:
            return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        case D3DTOP_BLENDDIFFUSEALPHA:
            // GLSL's mix returns its first operand at weight 0, so a2 comes first and an alpha of
            // 1 selects a1. The other mix cases follow the same order.
            return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
        case D3DTOP_BLENDTEXTUREALPHA:
            return "mix(" + a2 + ", " + a1 + ", " + tex_alpha + ")";
        case D3DTOP_BLENDFACTORALPHA:
            return "mix(" + a2 + ", " + a1 + ", u_texture_factor.a)";
        case D3DTOP_BLENDTEXTUREALPHAPM:
            // The first argument is already multiplied by its alpha, so only the second one is
            // weighted.
            return a1 + " + " + a2 + " * (1.0 - " + tex_alpha + ")";
        case D3DTOP_BLENDCURRENTALPHA:
            return "mix(" + a2 + ", " + a1 + ", current.a)";
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + " + a1 + ".a, " + a1 + ".a)";
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            return "vec4((1.0 - " + a1 + ".rgb) * " + a2 + ".rgb + " + a1 + ".a, " + a1 + ".a)";
        case D3DTOP_DOTPRODUCT3:
            // Subtracting 0.5 and scaling by 4 treats colours as signed vectors packed into 0..1.
            // Two colours of (1, 0.5, 0.5) give 4 * 0.25 = 1, and the result fills all four
            // channels.
            return "vec4(4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5))";
        case D3DTOP_MULTIPLYADD:
            return a0 + " + " + a1 + " * " + a2;
        case D3DTOP_LERP:
            // a0 is the weight of a1, channel by channel: 0.25 gives a quarter of a1 and three
            // quarters of a2.
            return a0 + " * " + a1 + " + (1.0 - " + a0 + ") * " + a2;
        default:
            return a1;
    }
}

// Alpha test: Direct3D compares the 8-bit alpha with the reference 0..255.
std::string AlphaTest(std::uint8_t func) {
    const char* compare = nullptr;
    switch (func) {
        case D3DCMP_NEVER:
            // Needs no reference value, which is why PixelSource leaves u_alpha_ref undeclared for
            // this case.
            return "    discard;\n";
        case D3DCMP_LESS:
            compare = "<";
            break;
        case D3DCMP_EQUAL:
            compare = "==";
            break;
        case D3DCMP_LESSEQUAL:
            compare = "<=";
            break;
        case D3DCMP_GREATER:
            compare = ">";
            break;
        case D3DCMP_NOTEQUAL:
            compare = "!=";
            break;
        case D3DCMP_GREATEREQUAL:
            compare = ">=";
            break;
        default:
            // D3DCMP_ALWAYS and unknown values emit no test; PixelSource takes the empty string to
            // mean that no reference uniform is needed.
            return "";
    }
    // Rounding to a whole number lets == and != work on floats: an alpha of 0.5 becomes
    // floor(128.0) = 128. u_alpha_ref must be set on the same 0..255 scale.
    return std::string(
               "    float alpha_byte = floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5);\n"
               "    if (!(alpha_byte ") +
           compare + " u_alpha_ref)) discard;\n";
}

// Each stage combines into the current value (or temp): the colour from
// the colour side, the alpha from the alpha side (or the current alpha for
// an alpha op of DISABLE), clamped to 0..1.
std::string PixelSource(const FixedFunctionKey& key) {
    std::string head = "#version 330 core\n";
    std::string body;
    const std::string shading = key.flat_shading ? "flat " : "";
    // Lighting always writes v_diffuse, even for a vertex format without a diffuse colour, so
    // either flag brings in the input.
    if (key.diffuse || key.lighting) {
        head += shading + "in vec4 v_diffuse;\n";
        body += "    vec4 diffuse = v_diffuse;\n";
    } else {
        body += "    vec4 diffuse = vec4(1.0);\n";
    }
    if (key.specular) {
        head += shading + "in vec4 v_specular;\n";
        body += "    vec4 specular = v_specular;\n";
    } else {
        body += "    vec4 specular = vec4(0.0);\n";
    }
    for (std::uint8_t set = 0; set < kKeyStageCount; ++set) {
        if (UsesSet(key, set))
            head += "in vec4 v_tex" + std::to_string(set) + ";\n";
    }
    // BLENDFACTORALPHA uses the factor without an argument selecting it, so KeyStageReads has to
    // report that operation as well.
    if (AnyStageReads(key, D3DTA_TFACTOR))
        head += "uniform vec4 u_texture_factor;\n";
    // With no active stages this value goes straight on to the specular add, fog and alpha test,
    // so the draw shows its diffuse colour.
    body += "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    // Stages must be emitted in ascending order, because each may read the current and temp values
    // left by those before it.
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const FixedFunctionStage& stage = key.stages[s];
        const std::string n = std::to_string(s);
        if (KeyStageReads(stage, D3DTA_CONSTANT))
            head += "uniform vec4 u_constant" + n + ";\n";
        if (stage.texture != StageTexture::kNone) {
            const bool cube = stage.texture == StageTexture::kCube;
            head +=
                std::string(cube ? "uniform samplerCube u_cube" : "uniform sampler2D u_texture") +
                n + ";\n";
            std::string coordinates;
            if (stage.coordinates == kNoCoordinates) {
                // Without coordinates the whole primitive samples one fixed point.
                coordinates = cube ? "vec3(0.0)" : "vec2(0.0)";
            } else if (stage.coordinate_floats != 0) {
                // The transform's first `count` results; the ones beyond
                // are 0, and PROJECTED divides by the last one given.
                const std::uint32_t count = stage.transform_flags & 7u;
                const std::string t = "v_stage_tex" + n;
                head += "in vec4 v_stage_tex" + n + ";\n";
                // Multiplying by the mask zeroes the components past the count; a count of 4 needs
                // no mask.
                const std::string mask = count >= 4   ? ""
                                         : count == 3 ? "vec4(1.0, 1.0, 1.0, 0.0)"
                                         : count == 2 ? "vec4(1.0, 1.0, 0.0, 0.0)"
                                                      : "vec4(1.0, 0.0, 0.0, 0.0)";
                std::string value = mask.empty() ? t : "(" + t + " * " + mask + ")";
                // Bit 3 is PROJECTED. With count 3 and (2, 4, 2) the stage samples at (1, 2). The
                // division is done per pixel because a quotient does not interpolate linearly, a
                // zero divisor is replaced by 1, and a count below 2 has nothing left to divide.
                if ((stage.transform_flags & 8u) && count >= 2) {
                    const std::string last = t + "[" + std::to_string(count - 1) + "]";
                    value = "(" + value + " / (" + last + " != 0.0 ? " + last + " : 1.0))";
                }
                coordinates = value + (cube ? ".xyz" : ".xy");
            } else {
                coordinates = "v_tex" + std::to_string(stage.coordinates) + (cube ? ".xyz" : ".xy");
            }
            body += "    vec4 tex" + n + " = texture(" + (cube ? "u_cube" : "u_texture") + n +
                    ", " + coordinates + ");\n";
        }
        // Colour and alpha go into locals first, so both sides see the values from before this
        // stage.
        body +=
            "    vec4 color" + n + " = " + Operation(stage.color_op, stage.color_args, n) + ";\n";
        body += "    float alpha" + n + " = " +
                (stage.alpha_op == D3DTOP_DISABLE
                     ? std::string("current.a")
                     : "(" + Operation(stage.alpha_op, stage.alpha_args, n) + ").a") +
                ";\n";
        // Clamping after each stage limits what the next one reads, so 2X and 4X results do not
        // carry over above 1. A stage that writes temp leaves current as it was, and only current
        // reaches the output.
        body += std::string("    ") + (stage.result_to_temp ? "temp" : "current") +
                " = clamp(vec4(color" + n + ".rgb, alpha" + n + "), 0.0, 1.0);\n";
    }
    // Added after the last stage and before fog, so highlights are fogged too; alpha stays
    // untouched.
    if (key.specular_add)
        body += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fog != FogKind::kNone) {
        head += "uniform vec4 u_fog_color;\n";
        if (key.fog == FogKind::kTable) {
            // For transformed vertices the vertex shader declares u_fog as well. Within one linked
            // program both are the same uniform, so their types must stay equal.
            head += "uniform vec4 u_fog;\nin float v_fog_depth;\n";
            body += "    float fog = " + FogFormula(key.fog_mode, "v_fog_depth") + ";\n";
        } else {
            head += "in float v_fog;\n";
            body += "    float fog = clamp(v_fog, 0.0, 1.0);\n";
        }
        // A factor of 0.75 keeps three quarters of the colour. Alpha is left out, so fog cannot
        // change the outcome of the alpha test.
        body += "    current.rgb = mix(u_fog_color.rgb, current.rgb, fog);\n";
    }
    const std::string alpha_test = AlphaTest(key.alpha_func);
    if (!alpha_test.empty() && key.alpha_func != D3DCMP_NEVER)
        head += "uniform float u_alpha_ref;\n";
    body += alpha_test;
    head += "out vec4 o_color;\n";
    return head + "void main() {\n" + body + "    o_color = current;\n}\n";
}

}  // namespace

// Both texts must come from the same key, since their v_ variables are matched by name when the
// program is linked.
FixedFunctionSource FixedFunctionSourceOf(const FixedFunctionKey& key) {
    return {VertexSource(key), PixelSource(key)};
}

}  // namespace gfx
