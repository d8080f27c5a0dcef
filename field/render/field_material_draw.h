#pragma once

// How a field material draws its mesh subset: the callbacks that the
// material preparation (field/map/field_material.h) attaches to the subset
// records, and the pieces they are made of. The field draw
// (field/render/field_draw.h) calls them while it walks the blend modes;
// they read the field state of the map whose render context they are
// handed (its pass flags, render targets, field shader and shadow map) and
// draw through its device owner. With a context of no field they leave the
// subset to the model layer's default draw (answer 0).
//
// The standard draw, in order: skipped (answered drawn) in passes the
// material takes no part in; fog and lighting off where the material says;
// the animation frame; the light-facing normals; the material; the depth
// bias; the scrolling texture transforms; the camera-facing rotation
// ("@trace"); then the shadow-casting or -receiving pass with the shadow
// effect, or the colour pass with the field shader's technique, the second
// texture layer or the two-stage scroll; the subset with its depth,
// culling and blending states; everything it changed put back.
//
// User-interface thread only, inside the frame's draw or advance.

#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "field/map/field_material.h"
#include "platform/win32_types.h"

class D3DMesh;
namespace gfx {
class Device;
}

namespace tavrin::field {

// The standard draw: plain, pocket and water materials (and the fallback).
int DrawFieldMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                      ModelRenderContext* context);
// The subset alone, without states (the clip materials' stencil mask).
int DrawClipMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                     ModelRenderContext* context);
// The see-through draw: the standard draw in the shadow passes and while
// opaque (fade 1); faded, a "copy" material first writes its depth alone
// and then draws blended over it, any other draws its opaque texels with
// depth and then its translucent ones (alpha below the reference) without.
int DrawSeeThroughMaterial(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                           ModelRenderContext* context);
// The see-through fade's step by `seconds`: down by 2 per second (to no
// lower than transparency value 2) while the ray from the camera's look-at
// point toward the eye meets the subset (its box, then one of its faces),
// up by 2 per second to 1 otherwise; blend mode "alpha" while below 1;
// each change written into the alpha of the subset's vertex colours.
void UpdateSeeThroughFade(CModel* model, D3DFrame* frame, D3DMesh* mesh, D3DSubsetRecord* record,
                          ModelRenderContext* context, double seconds);

// The callbacks above, for the preparation.
extern const field_material_draws_t kFieldMaterialDraws;

// The subset of `record` drawn with the material's depth and culling
// states, b = back_faces_first xor mirrored: a set depth test mode applied;
// a set depth write mode applied, "only" (2) writing depth alone (ZERO /
// ONE). Unset culling: "copya" (blend 2, unless depth write is "only")
// draws a depth-only pass first, blends 8 to 11 draw twice with the cull
// modes b + 2 and then (b xor 1) + 2, others once. Set culling: "cw_ccw"
// (12) draws with b + 2 then (b xor 1) + 2, "ccw_cw" (13) the other way
// round; "cw" and "ccw" exchanged when mirrored; others as they are. Every
// state changed is put back. The first failed draw, or 0.
HRESULT DrawSubsetWithStates(gfx::Device& device, D3DMesh* mesh, const D3DSubsetRecord& record,
                             bool back_faces_first, bool mirrored);

// Writes `normal` into the normal of every listed vertex of the
// container's meshes (the source and the drawn one of a skinned
// container). Indices at or past a mesh's vertex count are skipped; a
// mesh without normals is left alone.
void SetSubsetNormals(D3DMesh* mesh, const std::vector<std::uint32_t>& indices,
                      const D3DXVECTOR3& normal);

// The texture transform of scrolling stage `stage` at time `t`: du, dv =
// the fractions (keeping their sign) of speed u x t and speed v x t; stage
// 0 the identity moved by (du, dv) in its third row, other stages a scale
// (0.98, 0.98) with animation frames, else (0.6, 0.5), times a rotation
// about z by 0.0628319, moved the same way.
D3DXMATRIX MakeScrollMatrix(const float speeds[2], bool animated, double t, std::uint32_t stage);

// The scroll time of a model at `model_time`: the time itself, or with a
// period |cos(2 pi (time mod period) / period)|, `speeds` negated when the
// cosine is negative.
double ScrollTime(double model_time, float period, float speeds[2]);

// The animation frame shown at `model_time`: the integer part of frames x
// time / cycle, modulo frames; 0 for a cycle time that is not above 0, or
// a time that gives no finite frame.
std::size_t AnimationFrame(std::size_t frames, double model_time, float cycle);

}  // namespace tavrin::field
