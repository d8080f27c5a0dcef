/*
 * Takes paths apart and rebuilds them by looking only at separators, dots and a leading drive.
 * combine passes each result through canonicalize, which sets the root aside and then folds the
 * remaining components; the other functions work on the text as given. No state is kept between
 * calls.
 */
#include "base/files/backslash_path.h"

#include <unicode/uchar.h>

#include <vector>

#include "platform/path.h"

namespace backslash_path {

using platform::has_drive_letter;
using platform::is_path_separator;

bool is_unc(std::u16string_view path) {
    return path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1]);
}

bool is_relative(std::u16string_view path) {
    return path.empty() || (!is_path_separator(path[0]) && !has_drive_letter(path));
}

std::u16string combine(std::u16string_view folder, std::u16string_view name) {
    // A name with a drive but no root, such as "C:x", also counts as not relative, so the folder
    // is ignored.
    if (!is_relative(name) || folder.empty())
        return canonicalize(name);
    std::u16string joined(folder);
    if (!is_path_separator(joined.back()))
        joined += u'\\';
    joined += name;
    return canonicalize(joined);
}

std::u16string canonicalize(std::u16string_view path) {
    std::u16string root;
    // This test must precede the single-separator one, which would turn "\\s" into "\s".
    if (is_unc(path)) {
        root = u"\\\\";
        path.remove_prefix(2);
    } else {
        if (has_drive_letter(path)) {
            root.assign(path.substr(0, 2));
            path.remove_prefix(2);
        }
        if (!path.empty() && is_path_separator(path[0])) {
            root += u'\\';
            path.remove_prefix(1);
        }
    }
    // Read after the root is removed, so "C:\" has no trailing separator to add again.
    const bool trailing = !path.empty() && is_path_separator(path.back());
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    // The bound includes size(), where substr still gives a valid empty part; the step past the
    // end then finishes the loop.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_path_separator(path[end]))
            ++end;
        const std::u16string_view part = path.substr(start, end - start);
        // The root is not among the parts, so "C:\..\a" keeps it and gives "C:\a".
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string result = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += u'\\';
        result += parts[i];
    }
    // Without the parts test, "a\..\" would become "\", a rooted path, instead of an empty one.
    if (trailing && !parts.empty())
        result += u'\\';
    return result;
}

std::size_t find_extension(std::u16string_view path) {
    // The index runs one ahead of the character, so the unsigned count can stop at zero. Meeting a
    // separator first ends the search: "a.b\c" has no extension.
    for (std::size_t i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1];
        if (is_path_separator(c))
            return std::u16string_view::npos;
        if (c == u'.')
            return i - 1;
    }
    return std::u16string_view::npos;
}

std::u16string remove_file_spec(std::u16string_view path) {
    std::size_t last = std::u16string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (is_path_separator(path[i]))
            last = i;
    }
    const bool drive = has_drive_letter(path);
    if (last == std::u16string_view::npos)
        return std::u16string(drive ? path.substr(0, 2) : std::u16string_view());
    // A separator that begins the path, or follows its drive or a leading
    // separator, is the root: it stays.
    if (last == 0 || (last == 1 && is_path_separator(path[0])) || (last == 2 && drive))
        return std::u16string(path.substr(0, last + 1));
    // Only the last separator is cut, so "a\\b" gives "a\".
    return std::u16string(path.substr(0, last));
}

std::u16string upper_case(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& c : result) {
        // Surrogates map to themselves, so units can be mapped one by one.
        c = static_cast<char16_t>(u_toupper(c));
    }
    return result;
}

bool starts_with_no_case(std::u16string_view path, std::u16string_view prefix) {
    // Keeps the prefix loop's indexes inside the path. The match is plain text: "C:\ab" begins
    // with "C:\a", and '/' does not equal '\'.
    if (path.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (u_toupper(path[i]) != u_toupper(prefix[i]))
            return false;
    }
    return true;
}

}  // namespace backslash_path
