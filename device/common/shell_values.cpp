/*
 * Holds shared drawing settings, constant-initialised, so static initialisers can read them.
 */
#include "device/common/shell_values.h"

std::int32_t ShaderPermission = 1;
float DisplayScale = 1.0f;
std::int32_t MipMap = 1;
std::int32_t TextureFilterMin = 1;
std::int32_t TextureFilterMag = 1;
