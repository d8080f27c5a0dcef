#pragma once

// The state key of the OpenGL back end's fixed-function programs: everything
// of the device state and the vertex format that changes the code of the
// program a draw needs, and nothing that only changes a value (constants,
// texture factor, alpha reference, matrices and sizes stay uniforms). Two
// draws with equal keys use one program.
//
// Keys are normalised so that states which draw alike give equal keys:
// stages end at the first colour op DISABLE, a stage's arguments that its
// operation does not read are 0, unknown operations read as SELECTARG1,
// unknown argument selectors as D3DTA_CURRENT, and a stage without a texture
// whose operation reads one passes the current value on (the back end's
// rule for untextured draws).

#include <cstddef>
#include <cstdint>

#include "device/gfx/d3d_constants.h"

namespace gfx {

class DeviceState;
struct FvfLayout;

inline constexpr std::uint32_t kKeyStageCount = 8;
inline constexpr std::uint32_t kKeyLightCount = 8;

// Where a draw's fog factor comes from: none; the vertex's specular alpha
// (pre-transformed vertices, or no vertex fog formula); computed per vertex
// from the camera-space depth (D3DRS_FOGVERTEXMODE); computed per pixel
// (D3DRS_FOGTABLEMODE, which wins over the vertex mode).
enum class FogKind : std::uint8_t { kNone = 0, kSpecularAlpha = 1, kVertex = 2, kTable = 3 };

// What a stage samples.
enum class StageTexture : std::uint8_t { kNone = 0, k2D = 1, kCube = 2 };

// A stage's texture coordinates are absent from the vertex format.
inline constexpr std::uint8_t kNoCoordinates = 0xFF;

struct FixedFunctionStage {
    std::uint8_t color_op = 0;  // D3DTOP_ (never DISABLE inside the active stages)
    std::uint8_t alpha_op = 0;  // D3DTOP_; DISABLE keeps the current alpha
    // Arguments arg1, arg2, arg0: a D3DTA_ selector (0..6) with
    // D3DTA_COMPLEMENT and D3DTA_ALPHAREPLICATE.
    std::uint8_t color_args[3] = {};
    std::uint8_t alpha_args[3] = {};
    bool result_to_temp = false;                 // D3DTSS_RESULTARG is D3DTA_TEMP
    StageTexture texture = StageTexture::kNone;  // only when the stage reads it
    // The vertex's coordinate set the stage samples with (D3DTSS_TEXCOORDINDEX),
    // kNoCoordinates when the format lacks it; 0 when the stage samples nothing.
    std::uint8_t coordinates = 0;
    // D3DTSS_TEXTURETRANSFORMFLAGS: the count (0..4) and, in bit 3, PROJECTED.
    // With a count the stage's coordinates go through its texture transform
    // (D3DTS_TEXTURE0 + stage), the set padded as Direct3D pads it.
    std::uint8_t transform_flags = 0;
    // The floats of the coordinate set a transformed stage reads (1..4); 0
    // without a transform.
    std::uint8_t coordinate_floats = 0;

    bool operator==(const FixedFunctionStage&) const = default;
};

struct FixedFunctionKey {
    std::uint8_t stage_count = 0;               // stages before the first colour op DISABLE
    FixedFunctionStage stages[kKeyStageCount];  // unused stages stay zero
    // D3DCMP_ of the alpha test; D3DCMP_ALWAYS when the test is off.
    std::uint8_t alpha_func = D3DCMP_ALWAYS;
    // The vertex format's components that the code reads.
    bool pretransformed = false;  // XYZRHW
    bool diffuse = false;         // without it the diffuse colour is white
    bool specular = false;        // read by an argument or by the specular add
    bool specular_add = false;    // D3DRS_SPECULARENABLE with a specular colour
    // D3DRS_SHADEMODE FLAT: each primitive takes its first vertex's colours.
    bool flat_shading = false;

    // Vertex lighting (D3DRS_LIGHTING with untransformed vertices); the
    // fields below it are 0 without it. The colours that it gives replace
    // the vertex's diffuse and specular colours.
    bool lighting = false;
    std::uint8_t light_count = 0;  // the lights that shine (ShiningLights)
    // Their D3DLIGHT_ types, in ascending index order; the rest 0.
    std::uint8_t light_types[kKeyLightCount] = {};
    bool normal = false;  // the vertex has a normal; without one N = 0
    bool normalize_normals = false;
    bool local_viewer = false;
    bool specular_lighting = false;  // D3DRS_SPECULARENABLE
    // The material colours' sources (ColorSource of device/gfx/
    // fixed_function_lighting.h), after COLORVERTEX and the vertex format.
    std::uint8_t diffuse_source = 0;
    std::uint8_t ambient_source = 0;
    std::uint8_t specular_source = 0;
    std::uint8_t emissive_source = 0;

    // Fog (D3DRS_FOGENABLE): where the factor comes from, and its D3DFOG_
    // formula for kVertex and kTable.
    FogKind fog = FogKind::kNone;
    std::uint8_t fog_mode = 0;
    bool range_fog = false;  // kVertex only: distance rather than depth

    // The user clip planes that cut the draw (D3DRS_CLIPPLANEENABLE's bits
    // 0..5, untransformed vertices only).
    std::uint8_t clip_planes = 0;

    bool operator==(const FixedFunctionKey&) const = default;
};

// The key of a draw with `state` and vertex `layout`. `textures[s]` says
// what is bound at sampler s.
FixedFunctionKey FixedFunctionKeyOf(const DeviceState& state, const FvfLayout& layout,
                                    const StageTexture textures[kKeyStageCount]);

// Whether a stage reads the D3DTA_ selector `selector` (colour or alpha side).
bool KeyStageReads(const FixedFunctionStage& stage, std::uint8_t selector);

struct FixedFunctionKeyHash {
    std::size_t operator()(const FixedFunctionKey& key) const;
};

}  // namespace gfx
