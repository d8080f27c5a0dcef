/*
 * Converts paths between the Windows-style form and the native one, and finds the program, home,
 * data and settings folders. The program folder is worked out on first use and kept in a global
 * string under a mutex, where an empty string means "not known yet". The other folders are looked
 * up again on each call.
 */
#include "platform/path.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/codepage.h"

namespace platform {

namespace {

std::u16string with_trailing_separator(std::u16string folder) {
    if (folder.empty() || !is_path_separator(folder.back()))
        folder += u'\\';
    return folder;
}

std::string without_trailing_slashes(std::string path) {
    // Stops at one character, so that "/" stays the root instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string executable_folder() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return "./";
        // readlink cuts a long target without an error and adds no closing zero. A completely
        // filled buffer may therefore hold a cut path, and the call is repeated with twice the
        // room.
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<std::size_t>(n));
            const std::size_t slash = exe.rfind('/');
            return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

std::u16string default_program_folder() {
    const char* env = std::getenv("ORBELLE_PROGRAM_FOLDER");
    if (env && env[0] != '\0') {
        std::error_code ec;
        // A relative value is tied to the folder that is current at this moment, so a later change
        // of folder does not move the program folder.
        std::filesystem::path absolute = std::filesystem::absolute(env, ec);
        return with_trailing_separator(from_native(ec ? std::string(env) : absolute.string()));
    }
    return with_trailing_separator(from_native(executable_folder()));
}

std::mutex g_program_folder_mutex;
std::u16string g_program_folder;  // empty until first use or after a reset

std::string xdg_folder(const char* variable, const char* under_home) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return without_trailing_slashes(value);
    return home_folder() + "/" + under_home;
}

}  // namespace

bool is_path_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool has_drive_letter(std::u16string_view p) {
    return p.size() >= 2 && p[1] == u':' &&
           ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return without_trailing_slashes(home);
    // Holds the strings that `pw` points to, so pw_dir has to be copied before this buffer goes
    // away. If the entry does not fit, the lookup fails and "/tmp" is used.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return without_trailing_slashes(found->pw_dir);
    }
    return "/tmp";
}

std::string to_native(std::u16string_view windows_path) {
    // Only the two characters go: "C:\a" becomes "/a", while "C:a" becomes the relative "a".
    if (has_drive_letter(windows_path))
        windows_path.remove_prefix(2);
    std::string native = utf16_to_utf8(windows_path).value_or(std::string());
    // In UTF-8 the bytes of a non-ASCII character are all 0x80 or above, so this cannot hit the
    // middle of one.
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::u16string from_native(std::string_view native_path) {
    std::u16string wide = utf8_to_utf16(native_path).value_or(std::u16string());
    std::replace(wide.begin(), wide.end(), u'/', u'\\');
    return wide;
}

std::u16string display_path(std::u16string_view windows_path) {
    std::u16string shown(windows_path);
    if (has_drive_letter(shown))
        shown.erase(0, 2);
    std::replace(shown.begin(), shown.end(), u'\\', u'/');
    return shown;
}

std::u16string program_folder() {
    // Held while the default is worked out, so default_program_folder must not call back into this
    // function. The result is a copy, which a later set_program_folder leaves alone.
    std::lock_guard lock(g_program_folder_mutex);
    if (g_program_folder.empty())
        g_program_folder = default_program_folder();
    return g_program_folder;
}

void set_program_folder(std::u16string_view windows_folder) {
    std::u16string folder(windows_folder);
    std::replace(folder.begin(), folder.end(), u'/', u'\\');
    std::lock_guard lock(g_program_folder_mutex);
    // Emptiness is tested first because with_trailing_separator would turn an empty path into "\",
    // and the reset would be lost.
    g_program_folder = folder.empty() ? std::u16string() : with_trailing_separator(folder);
}

std::string user_data_folder() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::string user_config_folder() {
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

}  // namespace platform
