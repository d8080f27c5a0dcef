#pragma once

// Paths at the operating-system boundary.
//
// Inside the program paths are Windows-style: wide text, '\' between
// components, no drive, compared without regard to case. A path that begins
// with '\' (or '/') is absolute; any other is relative to the current folder.
// Native paths are UTF-8 bytes with '/'. Files on disk are found
// case-insensitively through cached folder listings, so "Circle_11" and
// "circle_11" name one file.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// '\' or '/': either separates the components of a Windows-style path.
bool is_path_separator(char16_t c);
// The path begins with a drive letter and a colon ("C:").
bool has_drive_letter(std::u16string_view path);

// Windows form to native form: UTF-8, '\' becomes '/', and a leading drive
// ("C:") is dropped. Unpaired surrogates become U+FFFD.
std::string to_native(std::u16string_view windows_path);

// Native form to Windows form: '/' becomes '\'. Bytes that are not UTF-8
// become U+FFFD.
std::u16string from_native(std::string_view native_path);

// A Windows-form path as a person reads it on this system: the native form
// ('/' between components, no drive) as the shell prints it, in UTF-16, for
// log lines and messages.
std::u16string display_path(std::u16string_view windows_path);

// The native path of an existing file or folder named by `windows_path`, each
// component matched without regard to case (simple Unicode case folding).
// When the exact spelling exists it wins; among several entries that differ
// only by case, none of them exact, the one first in byte order is taken.
// Empty and "." components are skipped; ".." is followed as the system does.
// A trailing separator is kept and then requires a folder. nullopt when
// nothing matches.
//
// A folder is listed only when the exact spelling of its component is
// missing or leads nowhere. Listings are cached per folder and read again
// when the folder's modification time differs from the cached one, or while
// that time is too recent to tell later changes apart.
std::optional<std::string> resolve_path(std::u16string_view windows_path);

// Forgets every cached folder listing. Code that creates, renames or removes
// files calls it, so the next lookup sees the change at once.
void invalidate_path_cache();

// The program's folder in Windows form, ending with '\'. In order of
// preference: the folder given to set_program_folder, the native folder in the
// environment variable ORBELLE_PROGRAM_FOLDER, the executable's folder. The
// environment and the executable are consulted once, on first use.
std::u16string program_folder();
// Sets the program folder (Windows form; a missing trailing '\' is added). An
// empty path returns to the default, consulting the environment again.
void set_program_folder(std::u16string_view windows_folder);

// The user's data and settings folders (native, without a trailing '/'):
// $XDG_DATA_HOME or ~/.local/share, and $XDG_CONFIG_HOME or ~/.config. A
// variable that is empty or not absolute is ignored, as the XDG rules say.
std::string user_data_folder();
std::string user_config_folder();
// The user's home folder (native, without a trailing '/'): $HOME when it is
// absolute, else the password entry's folder, else "/tmp" (somewhere
// writable rather than a relative path).
std::string home_folder();

}  // namespace platform
