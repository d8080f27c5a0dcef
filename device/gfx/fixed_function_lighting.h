#pragma once

// Direct3D 9's fixed-function vertex lighting and fog, once on the CPU: the
// light and fog parameters that the OpenGL back end's generated programs
// take as uniforms (in the camera space that they light in), and a
// reference of the same formulas for a single vertex, which the recording
// back end offers and the pixel tests compare with.
//
// Lighting happens in camera space (world x view), with the vertex normal
// taken through the inverse transpose of world x view. Per enabled light:
//   directional: L = -direction, attenuation 1;
//   point, spot: L = normalise(position - P), d = |position - P|,
//     attenuation 1 / (a0 + a1 d + a2 d^2), 0 beyond Range;
//   spot: rho = dot(-direction, L); 1 inside theta/2, 0 outside phi/2 and
//     ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2)))^falloff between.
// diffuse  = Ca (AMBIENT + sum(La att spot)) + Cd sum(Ld max(N.L, 0) att spot)
//            + Ce, alpha Cd.a;
// specular = Cs sum(Ls (N.H)^power att spot) over the lights with N.L > 0,
//            H = normalise(L + V), V = normalise(-P) with LOCALVIEWER, else
//            (0, 0, -1); 0 unless SPECULARENABLE.
// Both are clamped to 0..1. The material colours Cd, Cs, Ca, Ce come from
// the material or, with COLORVERTEX, from the vertex colour that their
// source state names when the vertex has it.
//
// A light that cannot shine gives nothing: a point or spot light with a
// range of 0 or less, a spot with phi below theta, or attenuation factors
// that are all 0 (their sum would divide by zero). LightFault names why.

#include <cstdint>

#include "device/gfx/d3d_records.h"

namespace gfx {

class DeviceState;

// The vec4 rows of one light as the programs take it (u_lights[7 i + row]).
inline constexpr std::uint32_t kLightRows = 7;
// Rows: 0 diffuse, 1 specular, 2 ambient, 3 camera position and range,
// 4 camera direction (normalised, where it points) and falloff,
// 5 attenuation 0, 1, 2, 6 cos(theta / 2), cos(phi / 2).
struct CameraLight {
    float rows[kLightRows][4] = {};
};

// Null when `light` can shine, else why not (for the log line).
const char* LightFault(const D3DLIGHT9& light);

// The lights that shine in a draw with `state`: the enabled lights without
// a fault, in ascending index order, at most kMaxActiveLights.
std::uint32_t ShiningLights(const DeviceState& state, std::uint32_t indices[8]);

CameraLight CameraLightOf(const D3DLIGHT9& light, const D3DXMATRIX& view);

// Where a colour of the lighting equation comes from.
enum class ColorSource : std::uint8_t { kMaterial = 0, kDiffuse = 1, kSpecular = 2 };

// The source of a material colour for a vertex with (or without) diffuse and
// specular colours: `state_value` is a D3DMCS_ value; without COLORVERTEX,
// or when the vertex lacks the named colour, the material.
ColorSource MaterialSourceOf(const DeviceState& state, std::uint32_t state_value, bool has_diffuse,
                             bool has_specular);

// The inverse transpose of world x view, for normals (world x view itself
// when it has no inverse).
D3DXMATRIX NormalMatrixOf(const D3DXMATRIX& world_view);

// One untransformed vertex as the lighting reads it.
struct LightingVertex {
    D3DXVECTOR3 position;  // model space
    bool has_normal = false;
    D3DXVECTOR3 normal;
    bool has_diffuse = false;
    D3DCOLOR diffuse = 0xFFFFFFFFu;
    bool has_specular = false;
    D3DCOLOR specular = 0;
};

struct LitColors {
    D3DCOLORVALUE diffuse{};
    D3DCOLORVALUE specular{};
};

// The colours that lighting gives `vertex` under `state` (LIGHTING is not
// consulted: the caller lights).
LitColors LightVertex(const DeviceState& state, const LightingVertex& vertex);

// The fog factor (1: no fog, 0: all fog colour) of D3DFOG_ `mode` at
// `distance`. Linear fog with start = end is 1 before the end and 0 from
// it on.
float FogFactor(std::uint32_t mode, float start, float end, float density, float distance);

// The vertex fog distance of a model-space position: camera-space z, or the
// distance from the camera with RANGEFOGENABLE.
float VertexFogDistance(const DeviceState& state, const D3DXVECTOR3& position);

}  // namespace gfx
