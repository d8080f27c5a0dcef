/*
 * Finds the documents and temporary folders from environment variables, the user-dirs.dirs
 * settings file and fixed fallbacks. documents_folder tries its sources in order and takes the
 * first that yields an absolute path; the helpers signal "not usable" with nullopt so that the
 * next source is tried. Whether a folder exists is not checked, and none is created.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "platform/path.h"

namespace platform {

namespace {

std::string folder_without_trailing_slashes(std::string path) {
    // Stops at one character so that the root "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Unset, empty and relative values all give nullopt, because each fails the test for a leading
// '/'.
std::optional<std::string> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return folder_without_trailing_slashes(value);
    return std::nullopt;
}

// One value of user-dirs.dirs: a double-quoted shell word that is either
// "$HOME/..." or an absolute path; a backslash takes the next character as
// it is.
std::optional<std::string> parse_user_dir_value(std::string_view value) {
    if (value.size() < 2 || value.front() != '"')
        return std::nullopt;
    std::string text;
    bool closed = false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            text += value[++i];
        } else if (c == '"') {
            closed = true;
            // Whatever follows the closing quote is ignored.
            break;
        } else {
            text += c;
        }
    }
    if (!closed)
        return std::nullopt;
    constexpr std::string_view kHome = "$HOME";
    // The name must end there or be followed by '/': "$HOME/Docs" is expanded, while
    // "$HOMEDIR/Docs" stays as it is and is then refused for not starting with '/'.
    if (text.compare(0, kHome.size(), kHome) == 0 &&
        (text.size() == kHome.size() || text[kHome.size()] == '/')) {
        text = home_folder() + text.substr(kHome.size());
    }
    if (text.empty() || text[0] != '/')
        return std::nullopt;
    return folder_without_trailing_slashes(text);
}

std::optional<std::string> documents_from_user_dirs() {
    // If the file cannot be opened, the first getline fails and the result stays nullopt.
    std::ifstream in(user_config_folder() + "/user-dirs.dirs");
    std::optional<std::string> result;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view view(line);
        while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
            view.remove_prefix(1);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        // The key must start the line after blanks, so a line commented out with '#' does not
        // match.
        if (view.compare(0, kKey.size(), kKey) != 0)
            continue;
        view.remove_prefix(kKey.size());
        while (!view.empty() && (view.back() == '\r' || view.back() == ' ' || view.back() == '\t'))
            view.remove_suffix(1);
        // As with a shell reading the file, a later assignment wins.
        if (std::optional<std::string> value = parse_user_dir_value(view))
            result = value;
    }
    return result;
}

}  // namespace

std::string documents_folder() {
    if (std::optional<std::string> dir = absolute_variable("XDG_DOCUMENTS_DIR"))
        return *dir;
    if (std::optional<std::string> dir = documents_from_user_dirs())
        return *dir;
    return home_folder() + "/Documents";
}

std::string temp_folder() {
    return absolute_variable("TMPDIR").value_or("/tmp");
}

}  // namespace platform
