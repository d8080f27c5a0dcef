#pragma once

// The names in one folder, for the callers that enumerate files by pattern.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct folder_item {
    std::u16string name;  // as the file system spells it; bytes that are not UTF-8 become U+FFFD
    bool is_folder = false;
};

// The entries of `windows_folder` (Windows form, found case-insensitively as
// resolve_path does), without "." and "..", in the order the system returns
// them. nullopt, with the last error set, when the folder does not exist or
// cannot be read.
std::optional<std::vector<folder_item>> list_folder(std::u16string_view windows_folder);

}  // namespace platform
