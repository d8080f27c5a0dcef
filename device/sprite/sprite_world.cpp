// Sprite drawing in the 3D scene: each part a screen-aligned quad around the
// projection of the sprite's world position, sized by its distance, with
// vertex depths from projected world points so that the flat figure is
// depth-tested against the scene.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_draw_local.h"
#include "device/sprite/sprite_world_local.h"
#include "device/texture/d3d_texture.h"

namespace {

// The z offset of a depth point per world unit of its height, and per part
// number, so that later parts of a frame lie in front of earlier ones.
constexpr float kDepthPerHeight = 0.15f;
constexpr float kDepthPerPart = -1.75f;

// Lit sprites: FVF XYZ | NORMAL | TEX1, 32 bytes.
struct WorldVertex {
    // The order must follow kWorldFvf: position, normal, texture. There is no color here because
    // DrawInWorld puts it in the material.
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(WorldVertex) == 32);
constexpr std::uint32_t kWorldFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct Projected {
    float x, y, depth, rhw;
};

// Divides by w by hand to reach screen coordinates; rhw shrinks as the point moves away. A w of 0
// gives infinities or NaN, which the depth range test turns away.
Projected Project(const D3DXMATRIX& scene_to_screen, const D3DXVECTOR3& p) {
    const D3DXVECTOR4 in(p, 1.0f);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &in, &scene_to_screen);
    return {out.x / out.w, out.y / out.w, out.z / out.w, 1.0f / out.w};
}

bool InDepthRange(const D3DVIEWPORT9& viewport, float depth) {
    // NaN (a point on the eye's plane) is outside.
    return depth >= viewport.MinZ && depth <= viewport.MaxZ;
}

// A part's edges in part sizes around the anchor, and its source rectangle,
// both with the mirrors applied.
struct PartEdges {
    float left, right, top, bottom;
    float source[4];
};

// False for a part without area.
bool EdgesOf(const ISprite::SSharedData::SPart& part, bool mirror_x, bool mirror_y, PartEdges* e) {
    const float width = static_cast<float>(part.source.right - part.source.left);
    const float height = static_cast<float>(part.source.bottom - part.source.top);
    if (width == 0.0f || height == 0.0f)
        return false;
    const float x = static_cast<float>(part.x);
    const float y = static_cast<float>(part.y);
    e->source[0] = static_cast<float>(part.source.left);
    e->source[1] = static_cast<float>(part.source.top);
    e->source[2] = static_cast<float>(part.source.right);
    e->source[3] = static_cast<float>(part.source.bottom);
    if (mirror_x) {
        // Mirroring reflects the part about the anchor, not about its own middle. With x -8 and
        // width 32 the edges -0.25 and 0.75 become -0.75 and 0.25; swapping the source sides then
        // flips the picture as well.
        e->left = -(x + width) / width;
        e->right = -x / width;
        std::swap(e->source[0], e->source[2]);
    } else {
        e->left = x / width;
        e->right = e->left + 1.0f;
    }
    if (mirror_y) {
        e->top = -(y + height) / height;
        e->bottom = -y / height;
        std::swap(e->source[1], e->source[3]);
    } else {
        e->top = y / height;
        e->bottom = e->top + 1.0f;
    }
    return true;
}

bool PartTransformed(const ISprite::SSharedData::SPart& p) {
    return p.rotation[0] != 0.0f || p.rotation[1] != 0.0f || p.rotation[2] != 0.0f ||
           p.scale[0] != 1.0f || p.scale[1] != 1.0f;
}

// Saves a sampler, render state or material and puts it back.
class WorldStateScope {
public:
    // Remembers which reads succeeded, so that the destructor writes back no value that was not
    // read. The material is touched for lit sprites alone.
    WorldStateScope(gfx::Device* device, bool lit) : device_(device), lit_(lit) {
        mip_ok_ = SUCCEEDED(device_->GetSamplerState(0, D3DSAMP_MIPFILTER, &mip_));
        cull_ok_ = SUCCEEDED(device_->GetRenderState(D3DRS_CULLMODE, &cull_));
        if (lit_)
            material_ok_ = SUCCEEDED(device_->GetMaterial(&material_));
    }
    ~WorldStateScope() {
        if (cull_ok_)
            device_->SetRenderState(D3DRS_CULLMODE, cull_);
        if (mip_ok_)
            device_->SetSamplerState(0, D3DSAMP_MIPFILTER, mip_);
        if (lit_ && material_ok_)
            device_->SetMaterial(&material_);
    }
    // A copy would put the state back twice, the first time too early.
    WorldStateScope(const WorldStateScope&) = delete;
    WorldStateScope& operator=(const WorldStateScope&) = delete;

private:
    gfx::Device* device_;
    bool lit_;
    std::uint32_t mip_ = 0, cull_ = 0;
    D3DMATERIAL9 material_{};
    bool mip_ok_ = false, cull_ok_ = false, material_ok_ = false;
};

}  // namespace

// Draws the parts of current_frame that belong to one blend pass, so a sprite with mixed blend
// modes takes a call per pass. Place and size come from projecting the anchor, depth from separate
// world points.
void ISprite::DrawInWorld(std::int32_t pass) {
    if (!shared)
        return;
    D3DApplication* app = g_D3DApplication;
    gfx::Device* device = app ? app->device : nullptr;
    if (!device)
        return;
    const bool lit = (flags & kLit) != 0;
    const bool mirror_x = (flags & kMirrorX) != 0;
    const bool mirror_y = (flags & kMirrorY) != 0;
    const bool ranged = (flags & kNoDepthRange) == 0;
    const D3DXVECTOR3 world = position + offset;
    const D3DXMATRIX& to_screen = app->scene_to_screen;
    const D3DVIEWPORT9& range = app->viewport;

    D3DVIEWPORT9 viewport{};
    D3DXMATRIX world_m, view_m, projection_m;
    D3DXVECTOR3 normal;
    WorldStateScope saved(device, lit);
    if (lit) {
        device->GetViewport(&viewport);
        device->GetTransform(D3DTS_WORLD, &world_m);
        device->GetTransform(D3DTS_VIEW, &view_m);
        device->GetTransform(D3DTS_PROJECTION, &projection_m);
        // With color channels of 0 to 255, a brightness of 1 maps 255 to 1.0. Alpha is not scaled
        // by brightness.
        const float k = brightness / 255.0f;
        const D3DCOLORVALUE c = {static_cast<float>((color >> 16) & 0xFF) * k,
                                 static_cast<float>((color >> 8) & 0xFF) * k,
                                 static_cast<float>(color & 0xFF) * k,
                                 static_cast<float>(color >> 24) / 255.0f};
        D3DMATERIAL9 material{};
        material.Diffuse = c;
        material.Ambient = c;
        device->SetMaterial(&material);
        normal = SpriteLightNormal(device, world, app->eye);
    }
    std::uint32_t min_filter = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &min_filter);
    // Mipmaps are used when the device can and minification is filtered at all; kPointMip then
    // picks the nearest level instead of blending two.
    const std::uint32_t mip = (SpriteDeviceCanMipmap() && min_filter > D3DTEXF_POINT)
                                  ? ((flags & kPointMip) ? D3DTEXF_POINT : D3DTEXF_LINEAR)
                                  : D3DTEXF_NONE;
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip);
    // A negative scale or a turn can reverse the order of the corners, and the quad must still
    // show.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    bool pivot_fixed = false;
    float pivot_x = 0.0f, pivot_y = 0.0f;
    std::int32_t number = -1;
    for (const SSharedData::SPart& part : shared->parts) {
        if (static_cast<std::int32_t>(part.frame) != current_frame)
            continue;
        // Every part of the frame is numbered, whatever its pass.
        ++number;
        // The pass kOwnBlend takes parts whose texture mode lies below it and ignores the
        // override; another pass takes parts whose resulting mode equals it.
        const std::int32_t own = shared->texture_blend[static_cast<std::size_t>(part.texture)];
        if (pass == kOwnBlend ? own >= kOwnBlend : SpriteBlendMode(own, blend_override) != pass)
            continue;
        const Projected anchor = Project(to_screen, world);
        PartEdges e;
        if ((ranged && !InDepthRange(range, anchor.depth)) ||
            !EdgesOf(part, mirror_x, mirror_y, &e))
            continue;
        const float width = static_cast<float>(part.source.right - part.source.left);
        const float height = static_cast<float>(part.source.bottom - part.source.top);
        // Screen pixels per texture pixel. If a world unit covers 64 pixels at this distance and
        // pixels_per_unit is 32, s is 2 and a part 16 wide covers 32 pixels at scale 1.
        const float s = anchor.rhw * app->unit_screen_size / pixels_per_unit;
        const float xl = anchor.x + e.left * s * width * scale.x;
        const float xr = anchor.x + e.right * s * width * scale.x;
        const float yt = anchor.y + e.top * s * height * scale.y;
        const float yb = anchor.y + e.bottom * s * height * scale.y;

        // Depth is measured from a point moved by scale.z against the view direction; the place on
        // the screen does not change with it.
        const D3DXVECTOR3 base = world - app->view_direction * scale.z;
        const float world_height = height / pixels_per_unit * scale.y;
        // Gives the depth at a world height y. With depth_scale 1, part number 2 adds -3.5 to z,
        // and a height of 10 adds 1.5.
        const auto depth_point = [&](float y, float z) {
            const float shifted = z + kDepthPerHeight * depth_scale * y +
                                  kDepthPerPart * depth_scale * static_cast<float>(number);
            return Project(to_screen, D3DXVECTOR3(base.x, y, shifted));
        };
        // Screen y grows downwards and world y upwards, hence the minus: an e.top of -1 lies one
        // world_height above the base.
        const Projected top = depth_point(base.y - e.top * world_height, base.z);
        const Projected bottom = depth_point(base.y - e.bottom * world_height, base.z);
        if (ranged && (!InDepthRange(range, top.depth) || !InDepthRange(range, bottom.depth)))
            continue;

        float uv[4];
        SpriteTextureCoords(shared->textures[static_cast<std::size_t>(part.texture)], e.source[0],
                            e.source[1], e.source[2], e.source[3], uv);
        // Strip order: upper left, upper right, lower left, lower right. The four share one rhw,
        // which keeps the texture mapping free of perspective although the depths differ.
        SpriteScreenVertex v[6] = {
            {xl, yt, top.depth, top.rhw, color, uv[0], uv[1]},
            {xr, yt, top.depth, top.rhw, color, uv[2], uv[1]},
            {xl, yb, bottom.depth, top.rhw, color, uv[0], uv[3]},
            {xr, yb, bottom.depth, top.rhw, color, uv[2], uv[3]},
        };
        std::uint32_t count = 4;
        const bool transformed = PartTransformed(part);
        if (transformed) {
            const float cx = (xl + xr) * 0.5f;
            const float cy = (yt + yb) * 0.5f;
            for (int i = 0; i < 4; ++i) {
                // The part's own scale and turn go about its middle and come before the sprite's
                // angle, which turns the result about a common pivot.
                v[i].x = cx + (v[i].x - cx) * part.scale[0];
                v[i].y = cy + (v[i].y - cy) * part.scale[1];
            }
            SpriteTurnAbout(v, 4, cx, cy, SpritePartTurn(part, mirror_x, mirror_y));
        }
        if (angle != 0.0f) {
            // The first part to get here sets the pivot and later ones in this call reuse it, so
            // the figure turns as one. Without a pivot_height it is the middle of that first part;
            // otherwise it lies that height above the anchor, or below it when mirrored in y.
            if (!pivot_fixed) {
                pivot_x = anchor.x;
                const float h = s * pivot_height * scale.y;
                pivot_y =
                    std::isnan(pivot_height) ? (yt + yb) * 0.5f : anchor.y + (mirror_y ? h : -h);
                pivot_fixed = true;
            }
            D3DXMATRIX turn;
            D3DXMatrixRotationZ(&turn, angle);
            SpriteTurnAbout(v, 4, pivot_x, pivot_y, turn);
        }

        if (flags & (kLean | kSubPixel)) {
            // How far the lower edge is set back in z: 0 when looking straight down, where
            // view_direction.y is -1, and largest for a level view.
            const float lean = (1.0f - std::fabs(app->view_direction.y)) *
                               std::numbers::pi_v<float> * e.bottom * world_height;
            const Projected level = depth_point(base.y, base.z);
            const Projected back = depth_point(base.y, base.z - lean);
            if (ranged && (!InDepthRange(range, level.depth) || !InDepthRange(range, back.depth)))
                continue;
            // The share of the part above the anchor: an e.top of -0.75 gives 0.75.
            const float split = -e.top;
            // From 1 up nothing lies below the anchor to lean, and the corners of a transformed or
            // turned part no longer match the upright edges used for the split. Such parts just
            // take the anchor's depth at their lower corners.
            if (split >= 1.0f || transformed || angle != 0.0f) {
                v[2].z = level.depth;
                v[3].z = level.depth;
            } else {
                // A part wholly below the anchor leans from its top edge.
                const float f = std::max(split, 0.0f);
                // The texture is cut at the same share: v from 0 to 0.5 with f at 0.75 gives
                // 0.375.
                const float split_v = uv[1] + (uv[3] - uv[1]) * f;
                const float split_y = std::max(anchor.y, std::min(yt, yb));
                v[0] = {xl, yt, top.depth, level.rhw, color, uv[0], uv[1]};
                v[1] = {xr, yt, top.depth, level.rhw, color, uv[2], uv[1]};
                v[2] = {xl, split_y, level.depth, level.rhw, color, uv[0], split_v};
                v[3] = {xr, split_y, level.depth, level.rhw, color, uv[2], split_v};
                v[4] = {xl, yb, back.depth, level.rhw, color, uv[0], uv[3]};
                v[5] = {xr, yb, back.depth, level.rhw, color, uv[2], uv[3]};
                // Six corners make a strip of four triangles: an upright quad down to the anchor
                // and a leaning one below it.
                count = 6;
            }
            // Sends lines from the eye through the two lower corners to the horizontal plane at
            // the sprite's height and projects the hits back for their depth. The nearer one
            // replaces the lower edge's depth if it lies in front of the leaning edge. This needs
            // the eye above that plane and a valid inverse matrix.
            if ((flags & kSubPixel) && app->inverse_valid && app->eye.y > world.y) {
                D3DXPLANE ground;
                const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
                D3DXPlaneFromPointNormal(&ground, &world, &up);
                float nearest = std::numeric_limits<float>::infinity();
                for (std::uint32_t i = count - 2; i < count; ++i) {
                    const D3DXVECTOR3 on_screen(v[i].x, v[i].y, v[i].z);
                    D3DXVECTOR3 in_scene, hit, again;
                    D3DXVec3TransformCoord(&in_scene, &on_screen, &app->screen_to_scene);
                    // A line parallel to the plane has no hit; if both miss, nearest stays
                    // infinite and the depths are kept.
                    if (!D3DXPlaneIntersectLine(&hit, &ground, &app->eye, &in_scene))
                        continue;
                    D3DXVec3TransformCoord(&again, &hit, &to_screen);
                    nearest = std::min(nearest, again.z);
                }
                if (nearest < back.depth) {
                    v[count - 2].z = nearest;
                    v[count - 1].z = nearest;
                }
            }
        }

        // With an alpha of 0 no part is drawn, yet drawn is set below, so DrawAll passes the
        // sprite over too.
        if ((color >> 24) == 0)
            continue;
        const D3DTexture* texture = shared->textures[static_cast<std::size_t>(part.texture)];
        SpriteBindTexture(device, texture);
        if (!lit) {
            SpriteDrawStrip(device, kSpriteScreenFvf, v, sizeof(SpriteScreenVertex), count - 2);
            continue;
        }
        // Lighting needs untransformed vertices, so the finished screen corners are taken back
        // through the device's own matrices; drawing then projects them to the same pixels again.
        D3DXVECTOR3 on_screen[6];
        for (std::uint32_t i = 0; i < count; ++i)
            on_screen[i] = D3DXVECTOR3(v[i].x, v[i].y, v[i].z);
        D3DXVECTOR3 positions[6];
        D3DXVec3UnprojectArray(positions, sizeof(D3DXVECTOR3), on_screen, sizeof(D3DXVECTOR3),
                               &viewport, &projection_m, &view_m, &world_m, count);
        WorldVertex out[6];
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = {positions[i].x, positions[i].y, positions[i].z, normal.x,
                      normal.y,       normal.z,       v[i].u,         v[i].v};
        SpriteDrawStrip(device, kWorldFvf, out, sizeof(WorldVertex), count - 2);
    }
    drawn = 1;
}

// Appends left, top, right and bottom of each matching part to `out`, without clearing it, and
// returns the greatest anchor depth, or 0 when nothing matched. The sprite's angle and the part
// rotations are left out, and the depth range is tested whatever kNoDepthRange says.
float ISprite::GetWorldPartRects(std::int32_t pass, std::vector<std::array<float, 4>>& out) const {
    if (!shared || !g_D3DApplication)
        return 0.0f;
    const D3DApplication& app = *g_D3DApplication;
    const D3DXVECTOR3 world = position + offset;
    float deepest = 0.0f;
    for (const SSharedData::SPart& part : shared->parts) {
        if (static_cast<std::int32_t>(part.frame) != current_frame)
            continue;
        const std::int32_t own = shared->texture_blend[static_cast<std::size_t>(part.texture)];
        if (SpriteBlendMode(own, blend_override) != pass)
            continue;
        const Projected anchor = Project(app.scene_to_screen, world);
        PartEdges e;
        if (!InDepthRange(app.viewport, anchor.depth) ||
            !EdgesOf(part, (flags & kMirrorX) != 0, (flags & kMirrorY) != 0, &e))
            continue;
        const float width = static_cast<float>(part.source.right - part.source.left);
        const float height = static_cast<float>(part.source.bottom - part.source.top);
        const float s = anchor.rhw * app.unit_screen_size / pixels_per_unit;
        std::array<float, 4> r = {
            anchor.x + e.left * s * width * scale.x, anchor.y + e.top * s * height * scale.y,
            anchor.x + e.right * s * width * scale.x, anchor.y + e.bottom * s * height * scale.y};
        // Scales about the part's middle as DrawInWorld does: edges 10 and 30 with a scale of 0.5
        // become 15 and 25. A scale of 0, 0 leaves the rectangle as it is.
        if (part.scale[0] != 0.0f || part.scale[1] != 0.0f) {
            const float cx = (r[0] + r[2]) * 0.5f;
            const float cy = (r[1] + r[3]) * 0.5f;
            r = {cx + (r[0] - cx) * part.scale[0], cy + (r[1] - cy) * part.scale[1],
                 cx + (r[2] - cx) * part.scale[0], cy + (r[3] - cy) * part.scale[1]};
        }
        out.push_back(r);
        deepest = std::max(deepest, anchor.depth);
    }
    return deepest;
}
