#pragma once

// Helpers shared by the screen and world drawing of sprites.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"
#include "device/sprite/sprite.h"

namespace gfx {
class Device;
}

// Pre-transformed vertex: FVF XYZRHW | DIFFUSE | TEX1, 28 bytes.
struct SpriteScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SpriteScreenVertex) == 28);
inline constexpr std::uint32_t kSpriteScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Sets the source and destination blend factors of a blend mode: 2 additive,
// 3 and 4 darkening, others ordinary alpha blending.
void SpriteSetBlend(gfx::Device* device, std::int32_t mode);
bool SpriteDeviceCanMipmap();
// Texture pixels to coordinates over the texture's allocated size.
void SpriteTextureCoords(const D3DTexture* texture, float left, float top, float right,
                         float bottom, float* uv);
// A part's rotation with the mirrors' sign rules.
D3DXMATRIX SpritePartTurn(const ISprite::SSharedData::SPart& part, bool mirror_x, bool mirror_y);
// Turns the vertices' x and y about (cx, cy) by `m`.
void SpriteTurnAbout(SpriteScreenVertex* v, int count, float cx, float cy, const D3DXMATRIX& m);
// Binds the texture to stage 0, logging a failure (the drawing goes on).
void SpriteBindTexture(gfx::Device* device, const D3DTexture* texture);
// Draws a triangle strip of `triangles` triangles from the caller's
// vertices with the texture already bound; a failure is logged.
void SpriteDrawStrip(gfx::Device* device, std::uint32_t fvf, const void* vertices,
                     std::uint32_t stride, std::uint32_t triangles);
