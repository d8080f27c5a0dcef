// The field scene's background: the image flat over the viewport, as a
// pipe or a sphere around the camera, or as a landscape ground plane with
// its fog; without an image the clear to the background colour.

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/fixed_function_lighting.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "field/render/field_scene.h"
#include "field/render/scene_local.h"

namespace tavrin::field {

namespace {

// Paints what lies behind the field scene, before anything else has to be drawn over it.
// DrawFieldBackground picks one path by bg_form: screen-space quads whose texture coordinates
// follow the camera's heading and pitch, a flat rectangle, or a ground plane intersected with the
// view rays. The landscape path runs through DrawLandscapeBackground, which reads the fog states
// back from the device, so they must be set before it is called. Colours come from the
// environment, with the saved fog colour as a fallback for the landscape and for a scene without
// an image.
enum background_form_t : std::int32_t { kFlat = 0, kPipe = 1, kSphere = 2, kLandscape = 3 };

// FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct screen_vertex_t {
    // The member order follows the FVF layout, and sizeof this struct is the stride given to
    // DrawStrip, so a member added or moved here needs a matching change in kScreenFvf.
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1: the
// fog factor in the specular alpha.
struct ground_vertex_t {
    // Direct3D 9 takes the vertex fog factor of pretransformed vertices from the alpha of the
    // specular colour, which is why this layout carries one more colour than screen_vertex_t.
    float x, y, z, rhw;
    std::uint32_t color;
    std::uint32_t specular;
    float u, v;
};
constexpr std::uint32_t kGroundFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Direct3D hands float render states over as the raw bits of a DWORD, so the bits are
// reinterpreted; a numeric conversion would turn 1.0f into 1065353216.
float AsFloat(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The viewport as a screen quad with pixel centres at -0.5, texture
// coordinates (u0, v0) at the top left to (u1, v1) at the bottom right.
void DrawScreenQuad(D3DTexture* texture, const D3DVIEWPORT9& viewport, std::uint32_t color,
                    float u0, float v0, float u1, float v1) {
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels. A viewport 800 wide at X 0 runs from -0.5 to 799.5.
    const float left = static_cast<float>(viewport.X) - 0.5f;
    const float top = static_cast<float>(viewport.Y) - 0.5f;
    const float right = left + static_cast<float>(viewport.Width);
    const float bottom = top + static_cast<float>(viewport.Height);
    const screen_vertex_t quad[4] = {
        {left, top, 0.0f, 1.0f, color, u0, v0},
        {right, top, 0.0f, 1.0f, color, u1, v0},
        {left, bottom, 0.0f, 1.0f, color, u0, v1},
        {right, bottom, 0.0f, 1.0f, color, u1, v1},
    };
    D3DTexture::DrawStrip(texture, kScreenFvf, quad, sizeof(screen_vertex_t));
}

// The share of the texture the image covers across and down, times the
// environment's two image values.
float Across(const D3DTexture& texture, const SFieldEnvironment& e) {
    // An image can be smaller than the texture that holds it: 640 texels in a texture 1024 wide,
    // with an image value of 1, give 0.625. A zero width gives 0 instead of a division by zero.
    return texture.texture_width == 0
               ? 0.0f
               : static_cast<float>(texture.image_width) /
                     static_cast<float>(texture.texture_width) * e.bg_image_values[0];
}
float Down(const D3DTexture& texture, const SFieldEnvironment& e) {
    return texture.texture_height == 0
               ? 0.0f
               : static_cast<float>(texture.image_height) /
                     static_cast<float>(texture.texture_height) * e.bg_image_values[1];
}

// The camera's heading as a share of a turn, times `s`.
float Heading(const D3DApplication& owner, float s) {
    // The angle is 0 when looking along +z and grows toward +x, so a look along +x gives 0.25 * s.
    // The result runs from -0.5 * s to 0.5 * s; the negative half relies on the mirror addressing
    // set by the callers.
    const double heading = std::atan2(owner.look_at.x - owner.eye.x, owner.look_at.z - owner.eye.z);
    return static_cast<float>(heading / kTwoPi * s);
}

// The fog factor of a point `depth` away under the device's fog mode (the
// table mode, else the vertex mode).
float FogFactor(gfx::Device& device, float depth) {
    std::uint32_t mode = D3DFOG_NONE;
    device.GetRenderState(D3DRS_FOGTABLEMODE, &mode);
    // The vertex mode counts only when the table mode is D3DFOG_NONE. If both are, D3DFOG_NONE
    // itself goes to gfx::FogFactor.
    if (mode == D3DFOG_NONE)
        device.GetRenderState(D3DRS_FOGVERTEXMODE, &mode);
    const auto state = [&device](D3DRENDERSTATETYPE which) {
        std::uint32_t bits = 0;
        device.GetRenderState(which, &bits);
        return AsFloat(bits);
    };
    return gfx::FogFactor(mode, state(D3DRS_FOGSTART), state(D3DRS_FOGEND), state(D3DRS_FOGDENSITY),
                          depth);
}

}  // namespace

std::uint32_t ScaleColor(std::uint32_t color, float scale) {
    std::uint32_t out = 0;
    // All four bytes are scaled, alpha included. A byte of 0x80 at scale 0.5 reaches ColorByte as
    // about 0.25.
    for (int shift = 0; shift < 32; shift += 8) {
        const float channel = static_cast<float>((color >> shift) & 0xFFu) / 255.0f * scale;
        out |= ColorByte(channel) << shift;
    }
    return out;
}

std::uint32_t LandscapeColor(const SFieldEnvironment& environment, const saved_lighting_t& saved) {
    std::uint32_t color = environment.bg_color;
    // A bg_color of 0 means unset here: the fog colour stands in when fog was on, else opaque
    // black. The substitute is scaled by light_scale like a colour that was given.
    if (color == 0)
        color = saved.fog ? saved.fog_color : 0xFF000000u;
    if (environment.light_scale != 1.0f)
        color = ScaleColor(color, environment.light_scale);
    return color;
}

void DrawFieldBackground(D3DApplication& owner, gfx::Device& device,
                         const SFieldEnvironment& environment, D3DTexture* background,
                         const D3DVIEWPORT9& viewport, const saved_lighting_t& saved,
                         std::uint32_t clear) {
    const SFieldEnvironment& e = environment;
    // This path returns before any render state is changed, so it has nothing to put back.
    if (!background) {
        device.Clear(0, nullptr, D3DCLEAR_TARGET | clear, LandscapeColor(e, saved), 1.0f, 0);
        return;
    }
    // Outside the landscape form a bg_color of 0 is used as it is, without the fog colour
    // fallback.
    std::uint32_t color = e.bg_color;
    if (e.bg_form == kLandscape)
        color = LandscapeColor(e, saved);
    else if (e.light_scale != 1.0f)
        color = ScaleColor(color, e.light_scale);
    // The ground covers the viewport only below the horizon, so the colour cleared here stays
    // visible above it, and everywhere if the ground cannot be drawn. The flat, pipe and sphere
    // forms cover the whole viewport and leave the target uncleared.
    if (e.bg_form == kLandscape)
        device.Clear(0, nullptr, D3DCLEAR_TARGET | clear, color, 1.0f, 0);
    else
        device.Clear(0, nullptr, clear, 0, 1.0f, 0);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device.SetRenderState(D3DRS_LIGHTING, 0);
    device.SetRenderState(D3DRS_FOGENABLE, 0);
    device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    const auto address = [&device](std::uint32_t u, std::uint32_t v) {
        device.SetSamplerState(0, D3DSAMP_ADDRESSU, u);
        device.SetSamplerState(0, D3DSAMP_ADDRESSV, v);
    };
    const double fov = owner.projection_fov;
    switch (e.bg_form) {
        case kFlat: {
            address(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
            // The source rectangle is in texels of the image, not in 0 to 1 coordinates, so the
            // image values act as a share of the image: 0.5 across shows its left half.
            const float source[4] = {
                0.0f, 0.0f, e.bg_image_values[0] * static_cast<float>(background->image_width),
                e.bg_image_values[1] * static_cast<float>(background->image_height)};
            const float whole[4] = {static_cast<float>(viewport.X), static_cast<float>(viewport.Y),
                                    static_cast<float>(viewport.X + viewport.Width),
                                    static_cast<float>(viewport.Y + viewport.Height)};
            background->DrawRectF(whole, source, color, 0.0f);
            break;
        }
        case kPipe: {
            device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
            const float s = Across(*background, e);
            const float a = Heading(owner, s);
            // The left edge sits at the heading and the width is the field of view's share of a
            // turn: with s = 1 and a quarter-turn fov, u spans 0.25. Pitch has no influence, as v
            // runs from 0 to 1.
            DrawScreenQuad(background, viewport, color, a, 0.0f,
                           a + static_cast<float>(fov / kTwoPi * s), 1.0f);
            break;
        }
        case kSphere: {
            address(D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR);
            const float s = Across(*background, e);
            const float t = Down(*background, e);
            const float a = Heading(owner, s);
            const auto half_u = static_cast<float>(s * fov / kTwoPi);
            const D3DXVECTOR3 line = owner.look_at - owner.eye;
            const float distance = D3DXVec3Length(&line);
            // Rounding can push the ratio just past 1, where asin would return NaN, hence the
            // clamp. Coinciding eye and look-at points count as a level view.
            const float sine =
                distance > 0.0f
                    ? std::clamp((owner.eye.y - owner.look_at.y) / distance, -1.0f, 1.0f)
                    : 0.0f;
            // Maps the pitch from -90..90 degrees to 0..t: a level view gives t / 2, looking
            // straight down gives t, straight up gives 0.
            const auto middle =
                static_cast<float>((std::asin(sine) / (std::numbers::pi / 2.0) + 1.0) * 0.5 * t);
            const auto half_v = static_cast<float>(fov / kTwoPi * owner.projection_aspect * t);
            DrawScreenQuad(background, viewport, color, a - half_u, middle - half_v, a + half_u,
                           middle + half_v);
            break;
        }
        case kLandscape:
            address(D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR);
            // Fog was switched off above, but DrawLandscapeBackground reads D3DRS_FOGENABLE to
            // place the horizon and its vertices carry fog factors, so the saved state has to be
            // back before the call.
            device.SetRenderState(D3DRS_FOGENABLE, saved.fog);
            DrawLandscapeBackground(owner, viewport, background, color, e);
            break;
        default:
            break;
    }
    // The pipe changed only the U addressing, so only U is put back to wrap.
    if (e.bg_form == kPipe)
        device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    else
        address(D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    // Lighting and fog return to their saved values, while depth test and depth write are switched
    // on whatever they were before. The blend and alpha test states stay as set above.
    device.SetRenderState(D3DRS_LIGHTING, saved.lighting);
    device.SetRenderState(D3DRS_FOGENABLE, saved.fog);
    device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

HRESULT DrawLandscapeBackground(D3DApplication& owner, const D3DVIEWPORT9& viewport,
                                D3DTexture* background, std::uint32_t color,
                                const SFieldEnvironment& environment) {
    gfx::Device* device = owner.device;
    if (!device || viewport.Width == 0 || viewport.Height == 0)
        return E_FAIL;
    const float ground = environment.landscape;
    const D3DXVECTOR3 eye = owner.eye;
    const D3DXMATRIX view_projection = owner.view * owner.projection;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);

    std::uint32_t fog = 0;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    std::uint32_t end_bits = 0;
    device->GetRenderState(D3DRS_FOGEND, &end_bits);
    const float fog_end = AsFloat(end_bits);

    const auto top_edge = static_cast<float>(viewport.Y);
    const float bottom_edge = top_edge + static_cast<float>(viewport.Height);
    const auto left_edge = static_cast<float>(viewport.X);
    const float right_edge = left_edge + static_cast<float>(viewport.Width);

    // The horizon: the ray from the eye toward the look-at point, level at
    // the look-at height, to the fog's end or without end.
    float top = top_edge;
    D3DXVECTOR3 level(owner.look_at.x - eye.x, 0.0f, owner.look_at.z - eye.z);
    if (D3DXVec3Length(&level) > 0.0f) {
        D3DXVec3Normalize(&level, &level);
        const D3DXVECTOR3 from(eye.x, owner.look_at.y, eye.z);
        D3DXVECTOR4 clip;
        // With fog the horizon is the projected point at fog_end; without it a direction with w =
        // 0 is projected, which drops the translation and gives the vanishing point.
        if (fog && fog_end > 0.0f) {
            const D3DXVECTOR3 far_point = from + level * fog_end;
            D3DXVec3Transform(&clip, &far_point, &view_projection);
        } else {
            const D3DXVECTOR4 direction(level.x, 0.0f, level.z, 0.0f);
            D3DXVec4Transform(&clip, &direction, &view_projection);
        }
        // A w of 0 or less lies behind the camera and has no usable screen position. Otherwise
        // clip y / w of 0.5 in a viewport 600 high lands 150 pixels below its top. A horizon
        // outside the viewport leaves the search starting at the top edge.
        if (clip.w > 0.0f) {
            const float y =
                top_edge + (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(viewport.Height);
            if (y > top_edge && y < bottom_edge)
                top = y;
        }
    }

    // A screen point's ray meets the ground plane ahead of the eye: the
    // point hit.
    const auto hit = [&](float x, float y, D3DXVECTOR3& point) {
        // Depth 1 unprojects to the far plane, which gives the ray its direction from the eye.
        const D3DXVECTOR3 screen(x, y, 1.0f);
        D3DXVECTOR3 far_point;
        if (!D3DXVec3Unproject(&far_point, &screen, &viewport, &owner.projection, &owner.view,
                               &world))
            return false;
        const D3DXVECTOR3 ray = far_point - eye;
        if (std::fabs(ray.y) < 1e-12f)
            return false;
        // With the eye at height 10, ground at 0 and ray.y of -2, t is 5. A negative t is a hit
        // behind the eye, and the negated comparison also rejects NaN.
        const float t = (ground - eye.y) / ray.y;
        if (!(t > 0.0f) || !std::isfinite(t))
            return false;
        point = eye + ray * t;
        return std::isfinite(point.x) && std::isfinite(point.z);
    };

    // Mend: a corner ray level with the ground plane divided by zero; only
    // rays that meet the plane are used, so the covered part starts just
    // below the horizon.
    D3DXVECTOR3 corners[4];
    // Moves down a pixel row at a time until both upper corners hit the ground in the same row;
    // reaching the bottom edge means no ground is in view.
    while (top < bottom_edge &&
           !(hit(left_edge, top, corners[0]) && hit(right_edge, top, corners[1])))
        top += 1.0f;
    if (top >= bottom_edge || !hit(left_edge, bottom_edge, corners[2]) ||
        !hit(right_edge, bottom_edge, corners[3]))
        return E_FAIL;

    const float across = environment.bg_image_values[0];
    const float down = environment.bg_image_values[1];
    // The screen positions are in the same order as corners: upper left, upper right, lower left,
    // lower right, as the strip needs.
    const float xs[4] = {left_edge, right_edge, left_edge, right_edge};
    const float ys[4] = {top, top, bottom_edge, bottom_edge};
    ground_vertex_t quad[4];
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &corners[i], &view_projection);
        D3DXVECTOR3 in_view;
        D3DXVec3TransformCoord(&in_view, &corners[i], &owner.view);
        const float w = clip.w != 0.0f ? clip.w : 1.0f;
        const std::uint32_t fog_byte = ColorByte(FogFactor(*device, in_view.z));
        // The position is already on screen, so 1 / w is what keeps the texture
        // perspective-correct across the strip. The image values are world units per copy here: x
        // = 30 with across = 20 gives u = 1.5. Negating down makes v fall as z grows.
        quad[i] = {xs[i] - 0.5f,
                   ys[i] - 0.5f,
                   std::clamp(clip.z / w, 0.0f, 1.0f),
                   1.0f / w,
                   color,
                   fog_byte << 24,
                   across != 0.0f ? corners[i].x / across : 0.0f,
                   down != 0.0f ? corners[i].z / -down : 0.0f};
    }
    return D3DTexture::DrawStrip(background, kGroundFvf, quad, sizeof(ground_vertex_t));
}

}  // namespace tavrin::field
