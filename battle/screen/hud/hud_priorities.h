#pragma once

// The draw priorities of the HUD's nodes in the battle core's draw
// container: lower draws first (the pictures under the scene's 2D band,
// the panels above it).

#include <cstdint>

namespace tavrin::Interface::hud_priority {

inline constexpr std::int32_t kMiasma = 3;
inline constexpr std::int32_t kAlert = 4;
inline constexpr std::int32_t kAnacoustic = 5;
inline constexpr std::int32_t kScope = 0x7FFF8004;
inline constexpr std::int32_t kExclamation = 0x7FFF8005;
inline constexpr std::int32_t kPopUpFigure = 0x7FFF8006;
inline constexpr std::int32_t kDynamicLog = 0x7FFF8008;
inline constexpr std::int32_t kRadar = 0x7FFF8009;
inline constexpr std::int32_t kCaptions = 0x7FFF800A;
inline constexpr std::int32_t kMpPanel = 0x7FFF800D;
// The player, valet, DP and TP panels and the floor plate; also every
// movable drawer.
inline constexpr std::int32_t kPanels = 0x7FFF800E;
// The operation guide and the stable log.
inline constexpr std::int32_t kGuide = 0x7FFF800F;

}  // namespace tavrin::Interface::hud_priority
