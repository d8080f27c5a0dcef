#pragma once

// Screen, file and system queries as script functions: the screen and
// visual sizes, the program version, the skip and screen-mode questions, the
// screen-mode switch, the settings sheet, whether a script label, a file, a
// loaded texture or a scenario picture or sprite exists, and the debug line
// `_DispDebugMsg` writes.

#include <cstdint>

struct FileVersionInfo;

namespace tavrin::api {

class binding_call_t;

void client_width_body(binding_call_t& call);
void client_height_body(binding_call_t& call);
void client_width_base_body(binding_call_t& call);
void client_height_base_body(binding_call_t& call);
void visual_width_body(binding_call_t& call);
void visual_height_body(binding_call_t& call);
void get_version_body(binding_call_t& call);
void is_effect_skip_body(binding_call_t& call);
void is_hscene_skip_body(binding_call_t& call);
void is_full_screen_body(binding_call_t& call);
void change_screen_body(binding_call_t& call);
void open_config_body(binding_call_t& call);
void is_exist_label_body(binding_call_t& call);
void is_exist_body(binding_call_t& call);
void disp_debug_msg_body(binding_call_t& call);

// `_GetVersion`: the product version packed into 16 bits, min(major, 255)
// in the high byte and min(minor x 10 + build, 255) in the low byte; 256
// (version 1.0) without version information.
std::int32_t packed_version(const FileVersionInfo* info);

// The settings sheet `_OpenConfig` opens: its page command.
inline constexpr std::uint16_t kConfigSheetPage = 41012;

}  // namespace tavrin::api
