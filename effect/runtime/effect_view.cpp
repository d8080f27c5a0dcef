/*
 * Copies fog, viewport and camera from the device into the view's fields, and turns the stored fog
 * into a colour's alpha byte. Refresh takes the viewport before the camera, because
 * UpdateFromCamera multiplies the projection by whatever half width is stored at that moment.
 * FogAlpha works from the stored fog alone and asks the device nothing, so it answers as of the
 * last Refresh.
 */
#include "effect/runtime/effect_view.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "effect/runtime/effect_device.h"

namespace tavrin::effect {
namespace {

std::uint32_t read_state(effect_device_t& device, D3DRENDERSTATETYPE state) {
    std::uint32_t value = 0;
    if (!device.render_state(state, value))
        return 0;
    return value;
}

// The fog factor as an alpha byte: clamped to 0..1 (no fog reading counts
// as 0), times 255, truncated.
std::uint32_t factor_byte(float factor) {
    // The negated test also catches NaN, which would otherwise reach the integer cast below, where
    // its result is undefined.
    if (!(factor > 0.0f))
        return 0;
    if (factor >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(factor * 255.0f);
}

}  // namespace

void CEffectView::Refresh(effect_device_t& device) {
    fog.enabled = read_state(device, D3DRS_FOGENABLE) != 0 ? 1 : 0;
    fog.mode_state =
        read_state(device, D3DRS_RANGEFOGENABLE) != 0 ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE;
    fog.mode = read_state(device, fog.mode_state);
    // Direct3D hands float states over as raw bits, so they are reinterpreted, not converted:
    // 0x3F800000 is 1.0, not 1065353216.
    fog.density_or_start = std::bit_cast<float>(
        read_state(device, fog.mode == D3DFOG_LINEAR ? D3DRS_FOGSTART : D3DRS_FOGDENSITY));
    fog.end = std::bit_cast<float>(read_state(device, D3DRS_FOGEND));
    fog.colour = read_state(device, D3DRS_FOGCOLOR);

    D3DVIEWPORT9 viewport{};
    if (device.viewport(viewport)) {
        half_width = static_cast<float>(viewport.Width) * 0.5f;
        half_height = static_cast<float>(viewport.Height) * 0.5f;
        // An 800 wide viewport at X 100 has half width 400 and gives 100 / 400 + 1 = 1.25.
        offset_x = half_width != 0.0f ? static_cast<float>(viewport.X) / half_width + 1.0f : 1.0f;
        offset_y = half_height != 0.0f ? static_cast<float>(viewport.Y) / half_height + 1.0f : 1.0f;
    }
    UpdateFromCamera(device);
    refreshed = 1;
}

void CEffectView::UpdateFromCamera(effect_device_t& device) {
    device_camera_t camera;
    if (!device.camera(camera))
        return;
    eye = camera.eye;
    D3DXVECTOR3 toward;
    D3DXVec3Subtract(&toward, &camera.look_at, &camera.eye);
    distance = D3DXVec3Length(&toward);
    if (distance > 0.0f) {
        direction = D3DXVECTOR3(toward.x / distance, toward.y / distance, toward.z / distance);
        // Looking along +z gives yaw 0, along +x a quarter turn.
        yaw = std::atan2(direction.x, direction.z);
        // Rounding can take |y| / length a hair past 1 straight up or down.
        pitch = std::asin(std::clamp(-toward.y / distance, -1.0f, 1.0f));
        D3DXVec3Cross(&right, &camera.up, &direction);
    }
    roll = 0.0f;
    D3DXMatrixMultiply(&view_projection, &camera.view, &camera.projection);
    projection_scale = camera.projection._11 * half_width;
}

// Goes by fog.mode and does not look at fog.enabled.
std::uint32_t CEffectView::FogAlpha(float distance_to_point, std::uint32_t colour) const {
    float factor = 0.0f;
    switch (fog.mode) {
        case D3DFOG_EXP:
            factor = std::exp(-(distance_to_point * fog.density_or_start));
            break;
        case D3DFOG_EXP2: {
            const float scaled = distance_to_point * fog.density_or_start;
            factor = std::exp(-(scaled * scaled));
            break;
        }
        // With start 100 and end 300, distance 250 gives 50 / 200 = 0.25, so alpha 63. Distance 50
        // gives 1.25, which factor_byte clamps to 255.
        case D3DFOG_LINEAR:
            if (fog.end == fog.density_or_start)
                factor = distance_to_point <= fog.density_or_start ? 1.0f : 0.0f;
            else
                factor = (fog.end - distance_to_point) / (fog.end - fog.density_or_start);
            break;
        default:
            return colour;
    }
    return (colour & 0x00FFFFFFu) | (factor_byte(factor) << 24);
}

}  // namespace tavrin::effect
