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
    // Texture transforms do not yet change the picture; the flags are here so
    // that their code joins the key when they do.
    std::uint8_t transform_flags = 0;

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
    // Lighting and fog join the key here.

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
