#include "shell/variable_index.h"

#include <regex>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/files/localized_path.h"
#include "base/files/text_file.h"
#include "base/text/localized_text.h"
#include "base/trans_code.h"

namespace shell {

namespace {

constexpr std::uint32_t kMarkerText = 224;
constexpr int kScriptKind = 6;
constexpr const char* kCodePageLine = "^\\s*//\\s*codepage\\s+(\\d+).*$";

bool IsWordBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == u'\t';
}

bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsNamePart(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

// Where the entries begin: just after the first word equal to `marker`;
// npos without one.
std::size_t AfterMarker(std::u16string_view text, std::u16string_view marker) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsWordBreak(text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !IsWordBreak(text[end]))
            ++end;
        if (end > i && text.substr(i, end - i) == marker)
            return end;
        i = end;
    }
    return std::u16string_view::npos;
}

std::size_t LineEnd(std::u16string_view text, std::size_t i) {
    while (i < text.size() && !IsLineEnd(text[i]))
        ++i;
    return i;
}

// Past one line end (CR LF, LF or CR) at `i`.
std::size_t SkipLineEnd(std::u16string_view text, std::size_t i) {
    if (i < text.size() && text[i] == u'\r')
        ++i;
    if (i < text.size() && text[i] == u'\n')
        ++i;
    return i;
}

}  // namespace

std::vector<VariableIndexEntry> ParseVariableIndex(std::u16string_view text,
                                                   std::u16string_view marker) {
    std::vector<VariableIndexEntry> entries;
    if (marker.empty())
        return entries;
    std::size_t i = AfterMarker(text, marker);
    if (i == std::u16string_view::npos)
        return entries;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'/') {
            i = LineEnd(text, i);
            continue;
        }
        if (!IsNameStart(c)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsNamePart(text[end]))
            ++end;
        const std::u16string_view name = text.substr(i, end - i);
        if (name == u"end")
            break;
        VariableIndexEntry entry;
        entry.name.assign(name.begin(), name.end());  // letters, digits and '_' only
        // Mend: the comment is sought on the name's own line only (a name
        // without one took the next line's comment and lost the next name),
        // and one line end, CR LF or LF, is skipped after it (skipping two
        // characters cut an LF file's next name and read past a last line
        // without a line end).
        const std::size_t line_end = LineEnd(text, end);
        const std::size_t slash = text.substr(end, line_end - end).find(u'/');
        if (slash != std::u16string_view::npos) {
            std::size_t from = end + slash;
            while (from < line_end &&
                   (text[from] == u'/' || text[from] == u' ' || text[from] == u'\t')) {
                ++from;
            }
            entry.comment = std::u16string(text.substr(from, line_end - from));
        }
        entries.push_back(std::move(entry));
        i = SkipLineEnd(text, line_end);
    }
    return entries;
}

std::u16string ReadVariableIndexText() {
    const char16_t* path = CreateFileName(GetReadKindTable(), kScriptKind, u"_variable.esc");
    if (!path)
        return {};
    const std::u16string resolved = ResolveLocalizedPath(path, nullptr);
    if (resolved.empty())
        return {};
    // The code-page line is asked for only when the first line is one:
    // without it the language's code page holds.
    const platform::local_buffer block = ReadWholeFileOwned(resolved.c_str());
    if (block.empty())
        return {};
    const auto* bytes = reinterpret_cast<const char*>(block.data());
    std::size_t end = 0;
    while (end < block.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
        ++end;
    const std::string first_line(bytes, end);
    const bool names_code_page = std::regex_search(first_line, std::regex(kCodePageLine));
    return ReadTextFile(resolved.c_str(), TRANS_CODE::GetThreadAnsiCodePage(),
                        names_code_page ? kCodePageLine : nullptr);
}

std::u16string VariableIndexMarker() {
    const char16_t* marker = LocalizedTextTable::get(TextTable::system, kMarkerText);
    return marker ? marker : u"";
}

}  // namespace shell
