/*
 * Finds which language variant of a file exists by building candidate paths and testing them in a
 * fixed order: current language, neutral, fallback. ResolveLocalizedPath takes paths with a
 * placeholder and puts the folder in its place, while LocalizeFileName takes plain names and
 * inserts the folder itself at up to two positions. Both get the folder names from the same two
 * helpers, whose empty result means that this language is left out. When nothing is found, the
 * first returns the neutral path and the second the full path with S_FALSE.
 */
#include "base/files/localized_path.h"
#include "base/files/path_exists.h"

#include <string_view>
#include <vector>

#include "base/files/backslash_path.h"
#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/lang/language_settings.h"
#include "platform/path.h"

namespace {

constexpr HRESULT kPathInsufficientBuffer = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
// The work area in which LocalizeFileName builds its candidates.
constexpr std::size_t kCandidateCapacity = 32768;
// ERANGE as the C run-time numbers it: a bounded copy that does not fit.
constexpr int kPathCrtErange = 34;

// The current language's folder, or "" while this thread is still building
// the language settings.
std::u16string CurrentLanguageFolder() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    return info ? info->folder : std::u16string();
}

std::u16string FallbackLanguageFolder() {
    const char16_t* folder = GetFallbackLanguageFolder();
    return folder ? std::u16string(folder) : std::u16string();
}

// `capacity` must be at least 1, because the failure path writes a terminator; LocalizeFileName
// turns 0 away first. Nine characters need a capacity of 10.
HRESULT CopyOut(char16_t* buffer, std::size_t capacity, std::u16string_view text) {
    if (text.size() + 1 > capacity) {
        buffer[0] = u'\0';
        return ErrcToHResult(kPathCrtErange);
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = u'\0';
    return S_OK;
}

// True when `relative` starts with `folder` (which ends with '\') or holds it
// right after a '\', compared without regard to case.
bool NamesLanguageFolder(std::u16string_view relative, std::u16string_view folder) {
    if (backslash_path::starts_with_no_case(relative, folder))
        return true;
    // A backslash on both sides makes this a match of a whole component: "lang_ja-JP\" is found in
    // "script\lang_ja-JP\x.esc" but not in "script\my_lang_ja-JP\x.esc".
    for (std::size_t i = 0; i < relative.size(); ++i) {
        if (relative[i] == u'\\' &&
            backslash_path::starts_with_no_case(relative.substr(i + 1), folder)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string ResolveLocalizedPath(const char16_t* path, LocalizedPathStatus* status) {
    // Cleared before the null check, so both flags are defined on every return. `find` and
    // `in_archive` are the caller's input and stay as they are.
    if (status) {
        status->has_placeholder = 0;
        status->found = 0;
    }
    if (!path)
        return std::u16string();
    const std::u16string_view view(path);
    const std::size_t at = view.find(kLocalizePoint);
    if (at == std::u16string_view::npos)
        return std::u16string(view);
    if (status)
        status->has_placeholder = 1;
    const std::u16string_view before = view.substr(0, at);
    const std::u16string_view after = view.substr(at + kLocalizePointLength);

    // With "script\" before and "x.esc" after the placeholder, the neutral path is "script\x.esc"
    // and a language candidate is "script\lang_ja-JP\x.esc". A second placeholder would stay in
    // `after`.
    std::u16string neutral(before);
    neutral += after;
    const std::u16string folders[] = {CurrentLanguageFolder(), std::u16string(),
                                      FallbackLanguageFolder()};
    for (int i = 0; i < 3; ++i) {
        // Index 1 is the neutral path, whose folder is empty on purpose; elsewhere an empty folder
        // would add a stray backslash.
        if (i != 1 && folders[i].empty())
            continue;
        std::u16string candidate;
        if (i == 1) {
            candidate = neutral;
        } else {
            candidate.assign(before);
            candidate += folders[i];
            candidate += u'\\';
            candidate += after;
        }
        if (TestPathExists(candidate.c_str(), status ? status->find : nullptr,
                           status ? status->in_archive : nullptr, false)) {
            if (status)
                status->found = 1;
            return candidate;
        }
    }
    return neutral;
}

std::u16string ShownPath(const char16_t* path) {
    return path ? ResolveLocalizedPath(path, nullptr) : std::u16string(u"(NULL)");
}

HRESULT LocalizeFileName(char16_t* buffer, std::size_t capacity, const char16_t* name) {
    if (!buffer || !name)
        return E_INVALIDARG;
    if (capacity == 0)
        return kPathInsufficientBuffer;
    // Failures from here on leave an empty string. `name` is read only after this write, so it
    // must not share memory with `buffer`.
    buffer[0] = u'\0';

    const std::u16string program = platform::program_folder();
    const std::u16string_view given(name);
    std::u16string full;
    std::u16string_view relative;
    if (backslash_path::is_relative(given)) {
        // Joined without a separator, so the program folder has to end with a backslash.
        full = program;
        full += given;
        relative = given;
    } else {
        full.assign(given);
        if (backslash_path::starts_with_no_case(given, program))
            relative = given.substr(program.size());
    }
    if (relative.empty() || relative.find(kLocalizePoint) != std::u16string_view::npos) {
        const HRESULT hr = CopyOut(buffer, capacity, full);
        return FAILED(hr) ? hr : S_FALSE;
    }

    const std::u16string current = CurrentLanguageFolder();
    const std::u16string fallback = FallbackLanguageFolder();
    std::vector<std::u16string> folders;
    if (!current.empty())
        folders.push_back(current + u'\\');
    if (!fallback.empty())
        folders.push_back(fallback + u'\\');
    for (const std::u16string& folder : folders) {
        // Without this check the search would put a second language folder into the name. Only the
        // current and fallback folders are recognised.
        if (NamesLanguageFolder(relative, folder)) {
            const HRESULT hr = CopyOut(buffer, capacity, full);
            return FAILED(hr) ? hr : S_FALSE;
        }
    }

    // Current language, neutral, English fallback.
    const std::u16string order[] = {current.empty() ? current : current + u'\\', std::u16string(),
                                    fallback.empty() ? fallback : fallback + u'\\'};
    for (int i = 0; i < 3; ++i) {
        if (i != 1 && order[i].empty())
            continue;
        std::vector<std::u16string> candidates;
        if (i == 1) {
            candidates.push_back(full);
        } else {
            candidates.push_back(program + order[i] + std::u16string(relative));
            // For "script\x.esc" the candidates below the program folder are
            // "lang_ja-JP\script\x.esc" and then "script\lang_ja-JP\x.esc"; a name without a
            // backslash has only the first.
            const std::size_t slash = relative.find(u'\\');
            if (slash != std::u16string_view::npos) {
                candidates.push_back(program + std::u16string(relative.substr(0, slash + 1)) +
                                     order[i] + std::u16string(relative.substr(slash + 1)));
            }
        }
        for (const std::u16string& candidate : candidates) {
            if (candidate.size() + 1 > kCandidateCapacity)
                return kPathInsufficientBuffer;
            // A candidate holds no placeholder, so the loose-or-archive test
            // is the whole of the file-exists query.
            if (TestPathExists(candidate.c_str(), nullptr, nullptr, true)) {
                const HRESULT hr = CopyOut(buffer, capacity, candidate);
                return FAILED(hr) ? hr : S_OK;
            }
        }
    }
    // S_FALSE is a success code, so a caller has to compare with S_OK to learn that a variant was
    // found.
    const HRESULT hr = CopyOut(buffer, capacity, full);
    return FAILED(hr) ? hr : S_FALSE;
}
