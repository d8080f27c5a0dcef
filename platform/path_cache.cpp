// Case-insensitive lookup of loose files through cached folder listings.

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/path.h"

namespace platform {

namespace {

// A listing read less than this long after its folder's last change may miss
// a change made within the same tick of the file system's clock; such a
// listing is read again on its next use. Two seconds covers file systems that
// keep whole seconds.
constexpr long long kSettleNanoseconds = 2'000'000'000;
// Listings kept at most; the cache starts over beyond this.
constexpr std::size_t kMaxListings = 4096;

long long to_nanoseconds(const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Simple Unicode case folding of UTF-8 text, as UTF-16.
std::u16string fold_case(std::string_view utf8) {
    const std::u16string wide = utf8_to_utf16(utf8).value_or(std::u16string());
    std::u16string folded;
    folded.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size();) {
        UChar32 c;
        U16_NEXT(wide.data(), i, wide.size(), c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(c)) {
            folded += static_cast<char16_t>(c);
        } else {
            folded += static_cast<char16_t>(U16_LEAD(c));
            folded += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return folded;
}

struct folder_listing {
    dev_t device = 0;
    ino_t inode = 0;
    long long modified = 0;  // the folder's mtime when read, in ns
    long long read_at = 0;   // wall-clock time of the read, in ns
    // Entry names by their folded form, each list in byte order.
    std::unordered_map<std::u16string, std::vector<std::string>> by_folded;

    bool current(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode &&
               to_nanoseconds(st.st_mtim) == modified && read_at - modified >= kSettleNanoseconds;
    }
};

std::optional<folder_listing> read_listing(const std::string& folder, const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    folder_listing listing;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = to_nanoseconds(st.st_mtim);
    listing.read_at = to_nanoseconds(now);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        listing.by_folded[fold_case(name)].emplace_back(name);
    }
    ::closedir(dir);
    for (auto& [folded, names] : listing.by_folded)
        std::sort(names.begin(), names.end());
    return listing;
}

std::mutex g_cache_mutex;
std::unordered_map<std::string, folder_listing> g_cache;  // by native folder path

// The names under which `component` exists in `folder`: the exact spelling
// first when present, then the other case-insensitive matches in byte order.
std::vector<std::string> find_in_folder(const std::string& folder, const std::string& component) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    std::lock_guard lock(g_cache_mutex);
    auto it = g_cache.find(folder);
    if (it == g_cache.end() || !it->second.current(st)) {
        std::optional<folder_listing> listing = read_listing(folder, st);
        if (!listing) {
            if (it != g_cache.end())
                g_cache.erase(it);
            return {};
        }
        if (it == g_cache.end() && g_cache.size() >= kMaxListings)
            g_cache.clear();
        it = g_cache.insert_or_assign(folder, std::move(*listing)).first;
    }
    const auto match = it->second.by_folded.find(fold_case(component));
    if (match == it->second.by_folded.end())
        return {};
    std::vector<std::string> names = match->second;
    const auto exact = std::find(names.begin(), names.end(), component);
    if (exact != names.end())
        std::rotate(names.begin(), exact, exact + 1);
    return names;
}

bool exists(const std::string& native) {
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

// Splits a native path into its components, dropping empty and "." ones.
std::vector<std::string> split_components(const std::string& native) {
    std::vector<std::string> components;
    std::size_t pos = 0;
    while (pos <= native.size()) {
        std::size_t end = native.find('/', pos);
        if (end == std::string::npos)
            end = native.size();
        std::string component = native.substr(pos, end - pos);
        if (!component.empty() && component != ".")
            components.push_back(std::move(component));
        pos = end + 1;
    }
    return components;
}

std::string join(const std::string& base, const std::string& name) {
    if (base.empty())
        return name;
    return base.back() == '/' ? base + name : base + '/' + name;
}

// Matches components[index..] below `base`; when two entries of a folder differ
// only by case, the later ones are tried when the first leads nowhere.
std::optional<std::string> resolve_from(const std::string& base,
                                        const std::vector<std::string>& components,
                                        std::size_t index) {
    if (index == components.size())
        return base;
    const std::string& component = components[index];
    if (component == "..")
        return resolve_from(join(base, component), components, index + 1);
    const std::string folder = base.empty() ? std::string(".") : base;
    for (const std::string& name : find_in_folder(folder, component)) {
        std::optional<std::string> found = resolve_from(join(base, name), components, index + 1);
        if (found)
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> resolve_path(std::u16string_view windows_path) {
    const std::string native = to_native(windows_path);
    if (native.empty())
        return std::nullopt;
    if (exists(native))
        return native;

    std::optional<std::string> resolved =
        resolve_from(native.front() == '/' ? "/" : "", split_components(native), 0);
    if (!resolved)
        return std::nullopt;
    if (resolved->empty())
        resolved->push_back('.');  // empty: the current folder
    if (native.back() == '/' && resolved->back() != '/')
        *resolved += '/';
    // A listing can lag behind a removal made within the same clock tick; the
    // trailing '/' also makes this fail for anything but a folder.
    if (!exists(*resolved))
        return std::nullopt;
    return resolved;
}

void invalidate_path_cache() {
    std::lock_guard lock(g_cache_mutex);
    g_cache.clear();
}

}  // namespace platform
