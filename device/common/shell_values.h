#pragma once

// Values of the application shell that the device layer reads. The shell
// owns them: it sets them at start-up, when the window changes size and when
// an option changes; the device layer only reads them (and lets scope objects
// change ShaderPermission for a while).

#include <cstdint>

// 1 at start; shader-based drawing of models and of the field runs only
// while it is set.
extern std::int32_t ShaderPermission;
// The scale of the virtual 1280 x 720 screen in the window: the smaller of
// client width / 1280 and client height / 720. 1.0 until the shell measures
// the window.
extern float DisplayScale;

// Settings of section "main", as the shell read them:
// "MipMap" (1: file textures get their mip levels), 1 by default;
// "TextureFilterMin" and "TextureFilterMag": 0 point, 1 linear, n of 2 or
// more anisotropic with a maximum anisotropy of 2^(n-1); 1 by default.
extern std::int32_t MipMap;
extern std::int32_t TextureFilterMin;
extern std::int32_t TextureFilterMag;
