#pragma once

// What the field scene's files share: the device states the scene saved
// at its start, colour helpers and the background step. Local to the
// field renderer.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

class D3DApplication;
class D3DTexture;
struct SFieldEnvironment;
namespace gfx {
class Device;
}

namespace tavrin::field {

// The lighting, ambient, fog-enable and fog-colour states as the scene
// found them.
struct saved_lighting_t {
    std::uint32_t lighting = 0;
    std::uint32_t ambient = 0;
    std::uint32_t fog = 0;
    std::uint32_t fog_color = 0;
};

// Each channel of `color` (alpha included) times `scale` as the ambient
// colour is scaled: channel / 255 x scale through ColorByte.
std::uint32_t ScaleColor(std::uint32_t color, float scale);

// The colour the background is cleared to where no image covers it: the
// environment's background colour, or for 0 the fog colour with fog on,
// else opaque black; scaled by the light scale when that is not 1.
std::uint32_t LandscapeColor(const SFieldEnvironment& environment, const saved_lighting_t& saved);

// The background of the final pass into the bound target within
// `viewport`: the image in the environment's form, or without an image the
// clear to LandscapeColor. `clear` holds the depth (and stencil) clear
// flags.
void DrawFieldBackground(D3DApplication& owner, gfx::Device& device,
                         const SFieldEnvironment& environment, D3DTexture* background,
                         const D3DVIEWPORT9& viewport, const saved_lighting_t& saved,
                         std::uint32_t clear);

}  // namespace tavrin::field
