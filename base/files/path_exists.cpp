/*
 * Answers whether a path names something on disk or, failing that, in the archives. TestPathExists
 * makes the path absolute and gives it to FindLoose, which returns the name found together with
 * its status. A loose match fills the caller's structure or, without one, counts only if it is not
 * a folder; otherwise control falls through to FindPakEntry. That lookup takes the path as the
 * caller gave it, folded by ArchiveLookupPath, and not the one joined to the program folder.
 */
#include "base/files/path_exists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/backslash_path.h"
#include "base/files/file_find_data.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_tree.h"
#include "platform/path.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFileTimeEpochSeconds = 11644473600;

// Counts 100-nanosecond units from 1601, so 1970-01-01 00:00:00 becomes 11644473600 * 10000000 =
// 116444736000000000. A time before 1601 has no unsigned form and gives 0.
std::uint64_t ToFileTime(const struct timespec& time) {
    const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kFileTimeEpochSeconds;
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 10000000u +
           static_cast<std::uint64_t>(time.tv_nsec) / 100u;
}

bool HasWildcard(std::u16string_view text) {
    return text.find_first_of(u"*?") != std::u16string_view::npos;
}

// The loose file or folder that `full` (an absolute Windows path) names: its
// Windows path and its status. A last component with wildcards takes the
// first matching name of its folder in byte order.
std::optional<std::pair<std::u16string, struct stat>> FindLoose(const std::u16string& full) {
    struct stat st {};
    // As with the system's find-first call, a path ending with a separator
    // names nothing.
    if (full.empty() || full.back() == u'\\' || full.back() == u'/')
        return std::nullopt;
    const std::size_t slash = full.find_last_of(u"\\/");
    const std::u16string_view last = slash == std::u16string::npos
                                         ? std::u16string_view(full)
                                         : std::u16string_view(full).substr(slash + 1);
    // Without wildcards no folder is read, and the name returned is the caller's own spelling.
    if (!HasWildcard(last)) {
        const std::optional<std::string> native = platform::resolve_path(full);
        if (!native || ::stat(native->c_str(), &st) != 0)
            return std::nullopt;
        return std::make_pair(full, st);
    }
    // The folder keeps its trailing separator, so the found name can be appended to it directly.
    const std::u16string folder =
        slash == std::u16string::npos ? std::u16string() : full.substr(0, slash + 1);
    const std::optional<std::string> native_folder =
        platform::resolve_path(folder.empty() ? u"." : folder);
    // Wildcards are matched in the last component only; one further up makes the whole path name
    // nothing.
    if (!native_folder || HasWildcard(folder))
        return std::nullopt;
    DIR* dir = ::opendir(native_folder->c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so the names are sorted to make the first match the same on each
    // run.
    std::sort(names.begin(), names.end());
    // Pattern and name are both upper-cased, which makes the match ignore case.
    const std::u16string pattern = PakUpperCase(last);
    for (const std::string& name : names) {
        const std::u16string wide = platform::from_native(name);
        if (!WildcardMatch(pattern, PakUpperCase(wide)))
            continue;
        std::string native_path = *native_folder;
        if (native_path.empty() || native_path.back() != '/')
            native_path += '/';
        native_path += name;
        // A match whose status cannot be read, such as a dangling link, is passed over and the
        // next name is tried.
        if (::stat(native_path.c_str(), &st) == 0)
            return std::make_pair(folder + wide, st);
    }
    return std::nullopt;
}

}  // namespace

std::u16string ArchiveLookupPath(std::u16string_view path) {
    // This one search covers "..\" as well, since that also ends in ".\".
    if (path.find(u".\\") != std::u16string_view::npos)
        return backslash_path::canonicalize(path);
    return std::u16string(path);
}

bool TestPathExists(const char16_t* path, FileFindData* find, int* in_archive, bool archives) {
    if (!path)
        return false;
    const std::u16string_view given(path);
    const std::u16string full = backslash_path::is_unc(given) || !backslash_path::is_relative(given)
                                    ? std::u16string(given)
                                    : backslash_path::combine(platform::program_folder(), given);

    if (const auto loose = FindLoose(full)) {
        const struct stat& st = loose->second;
        if (find) {
            if (in_archive)
                *in_archive = 0;
            // The pattern is the last component as asked for, while the name is the path found:
            // "C:\g\*.png" may give the name "C:\g\a.png" and the pattern "*.png".
            const std::size_t slash = full.find_last_of(u"\\/");
            find->name = loose->first;
            find->size = static_cast<std::uint64_t>(st.st_size);
            find->last_write_time = ToFileTime(st.st_mtim);
            find->pattern = slash == std::u16string::npos ? full : full.substr(slash + 1);
            find->folder = nullptr;
            find->node = 0;
            return true;
        }
        // On this way out *in_archive keeps the value the caller gave it.
        if (!S_ISDIR(st.st_mode))
            return true;
    }

    if (!archives)
        return false;
    // Set before the lookup, so it is 1 even when the archives do not hold the path either.
    if (in_archive)
        *in_archive = 1;
    FileFindData local;
    return FindPakEntry(find ? find : &local, ArchiveLookupPath(given)) != 0;
}
