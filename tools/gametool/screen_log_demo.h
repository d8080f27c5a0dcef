#pragma once

// "gametool screen demo log": the battle log's five lines over its band at
// the bottom-left corner; "gametool screen demo msgbox": a notice with an
// item row left of the middle and a yes/no question in the middle
// (tools/gametool/screen_log_demo.cpp).

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/screen_kit/frame_driver.h"

namespace gametool {

inline constexpr const char* kLogDemo = "log";
inline constexpr const char* kMsgboxDemo = "msgbox";

enum class log_demo_t { log, msgbox };

// The demos' texts and places.
inline constexpr std::int32_t kLogDemoLines = 5;
inline constexpr float kNoticeShift = -0.5f;

// Runs the demo with the driver's options on a mode core without a scene
// and, when `shot` is not empty, writes the last frame there. The menus'
// frame pictures come from "picture.pak" of `program_folder` (empty: the
// build tree's data folder, "../../data" from the tool's folder). 0 on
// success; otherwise the reason went to `err`.
int run_log_demo(log_demo_t demo, const screen_kit::driver_options_t& options,
                 const std::string& shot, const std::string& program_folder, std::ostream& out,
                 std::ostream& err);

}  // namespace gametool
