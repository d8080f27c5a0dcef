#pragma once

// The screen demos: small scenes a mode draws, run by the fixed-step driver
// on the drawing device and shot after their last step ("gametool screen
// demo NAME"). Later screens add their demos here.
//
//   "empty": a mode core with its 3D scene (core::has_3d_t) and no field
//            and no effect; every pixel is the frame's clear colour
//            (kEmptyDemoClearColour). 30 steps unless told.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/shot.h"

namespace screen_kit {

// The colour a mode core clears its frame to.
inline constexpr std::uint32_t kEmptyDemoClearColour = 0xFF000000u;

// Sets the shell's screen values (size, content rectangle, game view and
// display scale) as the shell sets them for a device of the shot's size.
void set_shot_screen();

// The names of the demos, in the order the tool lists them.
std::vector<std::string> screen_demo_names();
// The steps a demo runs when the driver is given none.
std::int32_t screen_demo_default_steps(std::string_view name);

// Runs demo `name` with the driver's options (options.steps frames; each
// frame one step of the mode's core, then its draw) on a 1280 x 720
// drawing device opened for it and closed after, and reads the last frame
// into `shot`. False, with the reason in `error`, for an unknown demo, no
// step to run, or a device that cannot be opened or read.
bool run_screen_demo(std::string_view name, const driver_options_t& options, shot_t& shot,
                     std::string& error);

}  // namespace screen_kit
