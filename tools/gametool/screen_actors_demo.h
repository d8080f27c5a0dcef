#pragma once

// "gametool screen demo actors": battle actors of the three figure kinds on
// a 10 x 10 floor, "gametool screen demo footers": the footer gauges of
// three categories on that floor, and "gametool screen demo throw": an item
// thrown between two models on it under a white flash, and "gametool screen
// demo still": the footers' floor under the battle HUD (its panels and two
// companions) and three lines of the battle log
// (tools/gametool/screen_actors_demo.cpp).

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/screen_kit/frame_driver.h"

namespace gametool {

inline constexpr const char* kActorsDemo = "actors";
inline constexpr std::int32_t kActorsDemoSteps = 45;
inline constexpr const char* kFootersDemo = "footers";
inline constexpr const char* kThrowDemo = "throw";
inline constexpr const char* kStillDemo = "still";
// The still demo's log lines, in the order they are added.
inline constexpr int kStillDemoLogLines = 3;

// Which of the demos on the floor runs.
enum class floor_demo_t { actors, footers, thrown, still };

// The throw demo: the item flies for kThrowSeconds from 1.5 above cell
// (3, 5) to 1.5 above cell (7, 5), rising kThrowRise above the middle of
// the two heights; the flash comes in on the first step (no fade-in, no
// hold) and fades out over kThrowFlashFade seconds. The core's clock counts
// no time on its first frame, so the default 30 steps of 1/60 s pass 29/60
// s: the item is halfway (1.25 times its size) and the flash at half its
// strength.
inline constexpr float kThrowSeconds = 29.0f / 30.0f;
inline constexpr float kThrowRise = 3.0f;
inline constexpr double kThrowFlashFade = 29.0 / 30.0;
// The colour of the thrown item's picture, a disc.
inline constexpr std::uint32_t kThrowItemColour = 0xFFE02020u;
// Runs the demo `demo` with the driver's options and, when `shot` is not
// empty, writes the last frame there. 0 on success; otherwise the reason
// went to `err`.
int run_actors_demo(const screen_kit::driver_options_t& options, const std::string& shot,
                    std::ostream& out, std::ostream& err, floor_demo_t demo = floor_demo_t::actors);

}  // namespace gametool
