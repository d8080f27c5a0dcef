#pragma once

// "gametool screen demo hud": the battle HUD's top band and companions'
// column over an empty scene (tools/gametool/screen_hud_demo.cpp): the
// player's panel at HP 25 of 100, the MP panel at 3 of 5, the TP panel at
// 80, the DP panel at 25 of a maximum of 30 (three rows) and two companions
// placed at y 78 and 104. The pictures, image fonts and portraits are made
// by our own code into a program folder of the demo.

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/screen_kit/frame_driver.h"

namespace gametool {

inline constexpr const char* kHudDemo = "hud";

// The colours of the demo's pictures that its test counts: the HP bars'
// frame is black and the bars take the HUD's own colour.
inline constexpr std::uint32_t kHudDemoPlayerFrame = 0xFF203050u;
inline constexpr std::uint32_t kHudDemoValetFrame = 0xFF302040u;
inline constexpr std::uint32_t kHudDemoLitPip = 0xFF40A0FFu;
inline constexpr std::uint32_t kHudDemoEmptyPip = 0xFF606060u;

// Runs the demo with the driver's options and, when `shot` is not empty,
// writes the last frame there. 0 on success; otherwise the reason went to
// `err`.
int run_hud_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                 std::ostream& out, std::ostream& err);

}  // namespace gametool
