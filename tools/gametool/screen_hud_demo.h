#pragma once

// "gametool screen demo hud": the battle HUD's top band and companions'
// column over an empty scene (tools/gametool/screen_hud_demo.cpp): the
// player's panel at HP 25 of 100, the MP panel at 3 of 5, the TP panel at
// 80, the DP panel at 25 of a maximum of 30 (three rows) and two companions
// placed at y 78 and 104. The pictures, image fonts and portraits are made
// by our own code into a program folder of the demo.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/table_rows.h"

namespace tavrin::Interface {
class cockpit_t;
}

namespace gametool {

inline constexpr const char* kHudDemo = "hud";

// The colours of the demo's pictures that its test counts: the HP bars'
// frame is black and the bars take the HUD's own colour.
inline constexpr std::uint32_t kHudDemoPlayerFrame = 0xFF203050u;
inline constexpr std::uint32_t kHudDemoValetFrame = 0xFF302040u;
inline constexpr std::uint32_t kHudDemoLitPip = 0xFF40A0FFu;
inline constexpr std::uint32_t kHudDemoEmptyPip = 0xFF606060u;

// Writes the HUD's pictures, image fonts and portraits ("battle\ch001" to
// "ch003") into the program folder `folder` with its image table (the HUD's
// rows, then `more_images`, whose pictures another writer made), and with
// `actor_rows` the "btActor" rows of the player (actor 1) and the two
// companions (201, 202), whose characters are 1 to 3. False with the reason
// in `why`.
bool write_hud_demo_files(const std::filesystem::path& folder, bool actor_rows,
                          const std::vector<screen_kit::image_row_t>& more_images,
                          std::string& why);
// Sets `cockpit` up for the player of actor `player_actor` (HP 25 of 100,
// level 12, MP 3 of 5, TP 80), its DP 25 of 30, and adds the two companions
// with a jump.
void populate_hud_demo(tavrin::Interface::cockpit_t& cockpit, std::int32_t player_actor);

// Runs the demo with the driver's options and, when `shot` is not empty,
// writes the last frame there. 0 on success; otherwise the reason went to
// `err`.
int run_hud_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                 std::ostream& out, std::ostream& err);

}  // namespace gametool
