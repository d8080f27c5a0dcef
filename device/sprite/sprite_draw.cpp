// Sprite drawing in screen space.

#include <algorithm>
#include <cmath>
#include <utility>

#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_draw_local.h"
#include "device/sprite/sprite_local.h"
#include "device/texture/d3d_texture.h"

// Draws the current frame of a sprite as textured quads in screen coordinates. ISprite::Draw walks
// the shared parts in order, skips those of other frames, and works out blend factors, a mirrored
// and scaled rectangle and sampler filters for each one it keeps. Upright parts go to
// D3DTexture::DrawRectF. Turned parts become a four-vertex strip that SpriteTurnAbout rotates on
// the CPU, and the texture must be bound before SpriteDrawStrip submits it. The sprite's bounds
// are rebuilt during the same walk.
void SpriteSetBlend(gfx::Device* device, std::int32_t mode) {
    D3DBLEND source = D3DBLEND_SRCALPHA;
    D3DBLEND destination = D3DBLEND_INVSRCALPHA;
    switch (mode) {
        case 2:
            destination = D3DBLEND_ONE;
            break;
        // The result is target * (1 - source): a source channel of 0.25 over a target of 0.8
        // leaves 0.6, and black texels change nothing.
        case 3:
            source = D3DBLEND_ZERO;
            destination = D3DBLEND_INVSRCCOLOR;
            break;
        // The result is target * (1 - target), whatever colour the texture has: 0.8 becomes 0.16.
        case 4:
            source = D3DBLEND_ZERO;
            destination = D3DBLEND_INVDESTCOLOR;
            break;
        default:
            break;
    }
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

bool SpriteDeviceCanMipmap() {
    return g_D3DApplication && (g_D3DApplication->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
}

// Pixels 32 to 64 of a 256-wide texture give 0.125 to 0.25. Swapped edges pass straight through,
// which is how Draw mirrors the picture. With no texture or a zero size the divisor is 1, so
// nothing divides by zero.
void SpriteTextureCoords(const D3DTexture* texture, float left, float top, float right,
                         float bottom, float* uv) {
    float w = 1.0f, h = 1.0f;
    if (texture && texture->texture_width && texture->texture_height) {
        w = static_cast<float>(texture->texture_width);
        h = static_cast<float>(texture->texture_height);
    }
    uv[0] = left / w;
    uv[1] = top / h;
    uv[2] = right / w;
    uv[3] = bottom / h;
}

// A single mirror flips the roll and two mirrors cancel out, while yaw follows only mirror_y and
// pitch only mirror_x. Rotation (0.1, 0.2, 0.3) gives yaw 0.2, pitch -0.1, roll -0.3 unmirrored,
// and -0.2, 0.1, -0.3 with both mirrors.
D3DXMATRIX SpritePartTurn(const ISprite::SSharedData::SPart& part, bool mirror_x, bool mirror_y) {
    const float yaw = mirror_y ? -part.rotation[1] : part.rotation[1];
    const float pitch = mirror_x ? part.rotation[0] : -part.rotation[0];
    const float roll = (mirror_x != mirror_y) ? part.rotation[2] : -part.rotation[2];
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    return m;
}

// The turned z is dropped, so each vertex keeps its depth and rhw. A tilt out of the screen plane
// therefore shows as plain foreshortening without perspective: a pitch of 60 degrees halves the
// height.
void SpriteTurnAbout(SpriteScreenVertex* v, int count, float cx, float cy, const D3DXMATRIX& m) {
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 p(v[i].x - cx, v[i].y - cy, 0.0f);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &p, &m);
        v[i].x = out.x + cx;
        v[i].y = out.y + cy;
    }
}

void SpriteBindTexture(gfx::Device* device, const D3DTexture* texture) {
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture : nullptr);
    if (FAILED(hr))
        LogDeviceFailure(u"D3D_SetTexture", hr);
}

// A strip needs `triangles` + 2 vertices at `vertices`. If the vertex format can't be set the draw
// is skipped, and either failure is logged under the same label.
void SpriteDrawStrip(gfx::Device* device, std::uint32_t fvf, const void* vertices,
                     std::uint32_t stride, std::uint32_t triangles) {
    HRESULT hr = device->SetFVF(fvf);
    if (SUCCEEDED(hr))
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, triangles, vertices, stride);
    if (FAILED(hr))
        LogDeviceFailure(u"ISprite::Draw", hr);
}

namespace {

// The mip filter of sampler 0 for the sprite's filter settings, restored
// when the part is done.
class MipFilterScope {
public:
    MipFilterScope(gfx::Device* device, std::uint32_t filter) : device_(device) {
        // If the old value can't be read there is nothing valid to put back, so the destructor
        // then leaves the filter alone.
        saved_ok_ = SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &saved_));
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
    }
    ~MipFilterScope() {
        if (saved_ok_)
            device_->SetSamplerState(0, D3DSAMP_MIPFILTER, saved_);
    }
    MipFilterScope(const MipFilterScope&) = delete;
    MipFilterScope& operator=(const MipFilterScope&) = delete;

private:
    gfx::Device* device_;
    std::uint32_t saved_ = 0;
    bool saved_ok_ = false;
};

}  // namespace

void ISprite::Draw(bool setBlend) {
    if (!shared)
        return;
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    // An inside-out rectangle, so the first part drawn replaces all four edges through min and
    // max. It stays inside out when no part belongs to the current frame.
    bounds = RECT{0x7FFFFFFF, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000001u),
                  static_cast<std::int32_t>(0x80000001u)};
    if (!device)
        return;
    const float depth = (flags & kScreenDepth) ? position.z : 0.0f;
    const bool mirror_x = (flags & kMirrorX) != 0;
    const bool mirror_y = (flags & kMirrorY) != 0;
    const bool sub_pixel = (flags & kSubPixel) != 0;
    bool pivot_fixed = false;
    float pivot_x = 0.0f, pivot_y = 0.0f;

    for (const SSharedData::SPart& part : shared->parts) {
        if (static_cast<std::int32_t>(part.frame) != current_frame)
            continue;
        const D3DTexture* texture = shared->textures[static_cast<std::size_t>(part.texture)];
        if (setBlend) {
            const std::int32_t own = shared->texture_blend[static_cast<std::size_t>(part.texture)];
            SpriteSetBlend(device, SpriteBlendMode(own, blend_override));
        }
        const std::int32_t width = part.source.right - part.source.left;
        const std::int32_t height = part.source.bottom - part.source.top;
        float src[4] = {static_cast<float>(part.source.left), static_cast<float>(part.source.top),
                        static_cast<float>(part.source.right),
                        static_cast<float>(part.source.bottom)};
        std::int32_t x = part.x, y = part.y;
        // Mirrors the part about the sprite's origin: x = 3 with width 10 covers 3 to 13 and
        // becomes -13 to -3. Swapping the source edges flips the picture itself.
        if (mirror_x) {
            x = -width - part.x;
            std::swap(src[0], src[2]);
        }
        if (mirror_y) {
            y = -height - part.y;
            std::swap(src[1], src[3]);
        }
        float local[4] = {static_cast<float>(x) * scale.x, static_cast<float>(y) * scale.y,
                          static_cast<float>(x + width) * scale.x,
                          static_cast<float>(y + height) * scale.y};
        float rect[4];
        // Even entries are x edges and odd ones y edges. Without kSubPixel the offset and the
        // position are truncated separately, so 5.7 and 10.6 give 15 rather than 16.3, and a part
        // keeps its whole-pixel offset wherever the sprite stands.
        for (int i = 0; i < 4; ++i) {
            const float base = (i % 2 == 0) ? position.x : position.y;
            rect[i] = sub_pixel ? local[i] + base
                                : static_cast<float>(tavrin::SaturatingTruncate(local[i]) +
                                                     tavrin::SaturatingTruncate(base));
        }
        // Zero keeps whatever filters the device already has. Unlike the mip filter, these two are
        // not put back after the part.
        if (texture_filter != 0) {
            device->SetSamplerState(0, D3DSAMP_MINFILTER,
                                    static_cast<std::uint32_t>(texture_filter));
            device->SetSamplerState(0, D3DSAMP_MAGFILTER,
                                    static_cast<std::uint32_t>(texture_filter));
        }
        const std::uint32_t mip = (SpriteDeviceCanMipmap() && texture_filter > 1)
                                      ? ((flags & kPointMip) ? D3DTEXF_POINT : D3DTEXF_LINEAR)
                                      : D3DTEXF_NONE;
        {
            MipFilterScope mip_scope(device, mip);
            // The pivot is fixed by the first part drawn, so the whole frame turns about one
            // point. A NaN pivot_height means that part's middle. Otherwise position.y = 200,
            // height 40 and scale 1.5 put it at 140, or at 260 when mirrored vertically.
            if (angle != 0.0f && !pivot_fixed) {
                pivot_x = position.x;
                if (std::isnan(pivot_height)) {
                    pivot_y = (rect[1] + rect[3]) * 0.5f;
                } else {
                    const float h = pivot_height * scale.y;
                    pivot_y = position.y + (mirror_y ? h : -h);
                }
                pivot_fixed = true;
            }
            const bool rotated =
                part.rotation[0] != 0.0f || part.rotation[1] != 0.0f || part.rotation[2] != 0.0f;
            if (rotated || angle != 0.0f) {
                float uv[4];
                SpriteTextureCoords(texture, src[0], src[1], src[2], src[3], uv);
                SpriteScreenVertex quad[4] = {
                    {rect[0], rect[1], depth, 1.0f, color, uv[0], uv[1]},
                    {rect[2], rect[1], depth, 1.0f, color, uv[2], uv[1]},
                    {rect[0], rect[3], depth, 1.0f, color, uv[0], uv[3]},
                    {rect[2], rect[3], depth, 1.0f, color, uv[2], uv[3]},
                };
                // The part's own turn about its centre must come before the sprite's turn about
                // the pivot, because its centre is taken from the unturned rectangle.
                if (rotated) {
                    SpriteTurnAbout(quad, 4, (rect[0] + rect[2]) * 0.5f, (rect[1] + rect[3]) * 0.5f,
                                    SpritePartTurn(part, mirror_x, mirror_y));
                }
                if (angle != 0.0f) {
                    D3DXMATRIX turn;
                    D3DXMatrixRotationZ(&turn, angle);
                    SpriteTurnAbout(quad, 4, pivot_x, pivot_y, turn);
                }
                SpriteBindTexture(device, texture);
                SpriteDrawStrip(device, kSpriteScreenFvf, quad, sizeof(SpriteScreenVertex), 2);
            } else {
                // The rectangle drawing puts its quads at the 2D depth.
                const float saved_depth = D3D_Depth2D;
                D3D_Depth2D = depth;
                D3DTexture::DrawRectF(texture, rect, src, color, 0.0f);
                D3D_Depth2D = saved_depth;
            }
        }
        // The bounds take in the rectangles before any turning. The inner min and max keep the
        // edges in order when a negative scale swaps them.
        bounds.left = std::min(bounds.left, tavrin::SaturatingTruncate(std::min(rect[0], rect[2])));
        bounds.top = std::min(bounds.top, tavrin::SaturatingTruncate(std::min(rect[1], rect[3])));
        bounds.right =
            std::max(bounds.right, tavrin::SaturatingTruncate(std::max(rect[0], rect[2])));
        bounds.bottom =
            std::max(bounds.bottom, tavrin::SaturatingTruncate(std::max(rect[1], rect[3])));
    }
    drawn = 1;
}
