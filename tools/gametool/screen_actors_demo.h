#pragma once

// "gametool screen demo actors": battle actors of the three figure kinds on
// a 10 x 10 floor, and "gametool screen demo footers": the footer gauges of
// three categories on that floor (tools/gametool/screen_actors_demo.cpp).

#include <ostream>
#include <string>

#include "tools/screen_kit/frame_driver.h"

namespace gametool {

inline constexpr const char* kActorsDemo = "actors";
inline constexpr std::int32_t kActorsDemoSteps = 45;
inline constexpr const char* kFootersDemo = "footers";

// Runs the actors demo (with `footers`, the footers demo) with the
// driver's options and, when `shot` is not empty, writes the last frame
// there. 0 on success; otherwise the reason went to
// `err`.
int run_actors_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                    std::ostream& out, std::ostream& err, bool footers = false);

}  // namespace gametool
