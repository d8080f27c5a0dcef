/*
 * Turns a folder name in Windows form into a native path, reads that directory to its end and
 * returns each name in UTF-16 with a flag for folders. A name that does not resolve, or a
 * directory that does not open, sets the last error and gives nullopt.
 */
#include "platform/folder_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/path.h"
#include "platform/win32_types.h"

namespace platform {

std::optional<std::vector<folder_item>> list_folder(std::u16string_view windows_folder) {
    const std::optional<std::string> native =
        resolve_path(windows_folder.empty() ? std::u16string_view(u".") : windows_folder);
    if (!native) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    DIR* dir = ::opendir(native->c_str());
    if (!dir) {
        set_last_error_from_errno();
        return std::nullopt;
    }
    std::vector<folder_item> items;
    // Adds the separator when it is missing: "/" stays "/", "/home" becomes "/home/".
    const std::string prefix = *native + (native->ends_with('/') ? "" : "/");
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        folder_item item;
        item.name = from_native(entry->d_name);
        if (entry->d_type == DT_DIR) {
            item.is_folder = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Follows links, as opening the name would.
            struct stat st {};
            // When stat fails, as for a dangling link, the entry is still listed, as a non-folder.
            item.is_folder =
                ::stat((prefix + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        items.push_back(std::move(item));
    }
    ::closedir(dir);
    return items;
}

}  // namespace platform
