#pragma once

// The placeholder assets of the committed manifest
// (data/placeholder/manifest.txt), made in memory by the screen kit as the
// build makes them.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/screen_kit/placeholders.h"

namespace screen_testing {

// The assets of the manifest at `manifest` and their files. False with the
// reason.
bool make_manifest_placeholders(const std::filesystem::path& manifest,
                                std::vector<screen_kit::placeholder_t>& assets,
                                std::vector<screen_kit::placeholder_file_t>& files,
                                std::string& error);

}  // namespace screen_testing
