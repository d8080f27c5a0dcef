// Case-insensitive lookup of loose files through cached folder listings.

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

bool is_ascii(std::string_view text) {
    // A plain loop: this runs over every entry of every folder listed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    for (const unsigned char* end = p + text.size(); p != end; ++p) {
        if (*p >= 0x80)
            return false;
    }
    return true;
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Simple Unicode case folding of UTF-8 text, written back as UTF-8 (an
// unpaired surrogate as its own three bytes, so that two texts fold alike
// exactly when their folded UTF-16 forms are equal). Within ASCII the folding
// only lowers A-Z, which is done without ICU.
std::string fold_case(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    if (is_ascii(utf8)) {
        for (const char c : utf8)
            folded += lower_ascii(c);
        return folded;
    }
    const std::u16string wide = utf8_to_utf16(utf8).value_or(std::u16string());
    for (std::size_t i = 0; i < wide.size();) {
        UChar32 c;
        U16_NEXT(wide.data(), i, wide.size(), c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        char bytes[U8_MAX_LENGTH];
        std::size_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        folded.append(bytes, length);
    }
    return folded;
}

// A folder's entries as read, kept in one block of text: each ASCII name is
// folded while it is compared, every other name's folded form is kept beside
// it. A folder is listed again whenever it may have changed, so reading one
// costs no more than the names themselves.
struct folder_listing {
    struct entry {
        std::size_t name_at = 0;
        std::size_t name_size = 0;
        std::size_t folded_at = 0;  // non-ASCII names only
        std::size_t folded_size = 0;
        bool ascii = true;
    };

    dev_t device = 0;
    ino_t inode = 0;
    long long modified = 0;  // the folder's mtime when read, in ns
    long long read_at = 0;   // wall-clock time of the read, in ns
    std::string text;
    std::vector<entry> entries;

    bool current(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode &&
               to_nanoseconds(st.st_mtim) == modified && read_at - modified >= kSettleNanoseconds;
    }

    std::string_view name(const entry& e) const { return {text.data() + e.name_at, e.name_size}; }

    void add(std::string_view name) {
        entry e;
        e.name_at = text.size();
        e.name_size = name.size();
        e.ascii = is_ascii(name);
        text.append(name);
        if (!e.ascii) {
            const std::string folded = fold_case(name);
            e.folded_at = text.size();
            e.folded_size = folded.size();
            text.append(folded);
        }
        entries.push_back(e);
    }

    // Whether the entry folds to `folded`.
    bool matches(const entry& e, std::string_view folded) const {
        if (!e.ascii)
            return std::string_view(text.data() + e.folded_at, e.folded_size) == folded;
        if (e.name_size != folded.size())
            return false;
        const char* name = text.data() + e.name_at;
        for (std::size_t i = 0; i < e.name_size; ++i) {
            if (lower_ascii(name[i]) != folded[i])
                return false;
        }
        return true;
    }
};

// Reads `folder` into `listing`, reusing the memory of what it held before.
bool read_listing(const std::string& folder, const struct stat& st, folder_listing& listing) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = to_nanoseconds(st.st_mtim);
    listing.read_at = to_nanoseconds(now);
    listing.text.clear();
    listing.entries.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        listing.add(name);
    }
    ::closedir(dir);
    return true;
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
        if (it == g_cache.end()) {
            if (g_cache.size() >= kMaxListings)
                g_cache.clear();
            it = g_cache.try_emplace(folder).first;
        }
        if (!read_listing(folder, st, it->second)) {
            g_cache.erase(it);
            return {};
        }
    }
    const std::string folded = fold_case(component);
    std::vector<std::string> names;
    for (const folder_listing::entry& e : it->second.entries) {
        if (it->second.matches(e, folded))
            names.emplace_back(it->second.name(e));
    }
    std::sort(names.begin(), names.end());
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
    // The exact spelling comes first; while it exists no listing is needed,
    // unless it leads nowhere and the other spellings are tried.
    const std::string exact = join(base, component);
    const bool exact_exists = exists(exact);
    if (exact_exists) {
        if (std::optional<std::string> found = resolve_from(exact, components, index + 1))
            return found;
    }
    const std::string folder = base.empty() ? std::string(".") : base;
    for (const std::string& name : find_in_folder(folder, component)) {
        if (exact_exists && name == component)
            continue;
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
