#pragma once

// The user's folders that the write roots of the file layer stand on, in
// native form without a trailing '/'. Each is looked up afresh on every call,
// so the environment decides (tests point them at temporary folders).

#include <string>

namespace platform {

// The user's documents folder, in order of preference: $XDG_DOCUMENTS_DIR;
// the XDG_DOCUMENTS_DIR line of user-dirs.dirs in the user's settings folder
// (user_config_folder(), with "$HOME" expanded); $HOME/Documents. Values that
// are empty or not absolute are passed over.
std::string documents_folder();

// The folder for temporary files: $TMPDIR when it is absolute, else "/tmp".
std::string temp_folder();

}  // namespace platform
