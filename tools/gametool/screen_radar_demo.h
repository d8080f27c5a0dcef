#pragma once

// "gametool screen demo radar": the battle HUD's radar over an open-room
// floor of 25 x 20 cells, drawn twice on one screen: small (5 pixels a cell)
// against the bottom-right corner and large (8 pixels a cell) in the
// centre, each with the same five markers (kinds 1, 2, 4, 8 and 13) and the
// ping rings of kinds 1, 8 and 13 from the first frame's pulse. The left
// half of the room is visited, a band of it revealed only. The markers'
// atlas is made by our own code into a program folder of the demo.

#include <ostream>
#include <string>

#include "tools/screen_kit/frame_driver.h"

namespace gametool {

inline constexpr const char* kRadarDemo = "radar";

// Runs the demo with the driver's options and, when `shot` is not empty,
// writes the last frame there. 0 on success; otherwise the reason went to
// `err`.
int run_radar_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                   std::ostream& out, std::ostream& err);

}  // namespace gametool
