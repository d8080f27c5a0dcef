#pragma once

// The effect engine's picture of the camera, with which every effect
// projects its points: the view-projection, the viewport, the camera's
// direction and distance and the fog settings, refreshed from the device
// before effects are updated or drawn. The runtime owns one
// (runtime_t::view).

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"

namespace tavrin::effect {

class effect_device_t;

struct EffectFog {
    std::uint8_t enabled = 0;  // D3DRS_FOGENABLE
    // The render state that carries the fog mode: D3DRS_FOGVERTEXMODE while
    // D3DRS_RANGEFOGENABLE is set, else D3DRS_FOGTABLEMODE.
    D3DRENDERSTATETYPE mode_state = D3DRS_FOGTABLEMODE;
    std::uint32_t mode = D3DFOG_NONE;  // a D3DFOGMODE
    float density_or_start = 0.0f;     // the start for D3DFOG_LINEAR, else the density
    float end = 0.0f;
    std::uint32_t colour = 0;
};

class CEffectView {
public:
    // Reads the fog states (a state that cannot be read counts as 0), stores
    // half the viewport's width and height and the two offsets, runs
    // UpdateFromCamera and sets `refreshed`. Without a viewport the viewport
    // figures stay as they were.
    void Refresh(effect_device_t& device);

    // From the device owner's eye, look-at and up vectors and its view and
    // projection matrices: direction, distance, yaw, pitch, roll 0, right
    // vector, projection scale and view-projection. Nothing without a device
    // owner.
    //
    // Mended: with the eye on the look-at point the direction has no length;
    // the direction, yaw, pitch and right vector of the last refresh are
    // kept (distance 0) instead of dividing by zero.
    void UpdateFromCamera(effect_device_t& device);

    // `colour` with its alpha byte replaced by the fog factor at `distance`
    // (clamped to 0..1, times 255, truncated): D3DFOG_EXP e^(-distance ×
    // density), D3DFOG_EXP2 e^(-(distance × density)²), D3DFOG_LINEAR
    // (end - distance) / (end - start); any other mode gives the colour
    // unchanged. Billboards and beams put the result into the specular
    // colour of their vertices (vertex fog).
    //
    // Mended: LINEAR fog with end = start divided by zero; the factor is 1 up
    // to the start and 0 beyond it.
    std::uint32_t FogAlpha(float distance, std::uint32_t colour) const;

    // Set by Refresh; the caller clears it after each update or draw that
    // used the view.
    std::uint8_t refreshed = 0;
    EffectFog fog;
    float yaw = 0.0f;                         // atan2 of the direction's x over its z
    float pitch = 0.0f;                       // arcsine of minus the direction's y
    float roll = 0.0f;                        // always 0
    D3DXVECTOR3 direction{0.0f, 0.0f, 1.0f};  // normalised look-at - eye
    D3DXVECTOR3 right{1.0f, 0.0f, 0.0f};      // up × direction
    float distance = 0.0f;                    // |look-at - eye|
    // The camera's eye, toward which face-camera world quads turn.
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXMATRIX view_projection;  // view × projection
    // The projection's horizontal scale in pixels per world unit at distance
    // 1: projection _11 × half width.
    float projection_scale = 0.0f;
    float half_width = 0.0f;
    float half_height = 0.0f;
    // Viewport X / half width + 1 and viewport Y / half height + 1 (1 for a
    // viewport of no width or height).
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};

}  // namespace tavrin::effect
