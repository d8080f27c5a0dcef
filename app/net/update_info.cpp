/*
 * Turns the text answers of the update and information servers into values the program can use.
 * AddAnswer cuts an answer into lines and stores the value of each known key in a multimap under
 * the key's field number; the reading methods then pick a field's first or last value, and text
 * becomes a number only when it is read. UpdateFileName and ParseUploadAnswer stand apart and keep
 * no state.
 */
#include "app/net/update_info.h"

#include <array>
#include <climits>

namespace {

struct Key {
    std::string_view name;
    UpdateField field;
};

// Compared in this order; the first that matches takes the line.
constexpr std::array<Key, 6> kKeys = {{
    {"name", UpdateField::kName},
    {"major", UpdateField::kMajor},
    {"minor", UpdateField::kMinor},
    {"revision", UpdateField::kRevision},
    {"file", UpdateField::kFile},
    {"exec", UpdateField::kExec},
}};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// `key` must be given in lower case, since only the line's characters are folded. The size test
// comes first so that `line[key.size()]` is in range; "file=" still matches, with an empty value.
bool StartsWithKey(std::string_view line, std::string_view key) {
    if (line.size() <= key.size() || line[key.size()] != '=')
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (Lower(line[i]) != key[i])
            return false;
    }
    return true;
}

// Leading blanks, a sign, then digits up to the first other character,
// held to the 32-bit range; `digits` tells whether there was one.
std::int64_t DecimalPrefix(std::string_view text, bool* digits) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        value = value * 10 + (text[i] - '0');
        // Held at INT_MAX + 1, not INT_MAX, so that "-2147483648" comes out exactly. Clamping in
        // every round also keeps the next multiplication by ten inside 64 bits.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (digits != nullptr)
        *digits = any;
    if (negative)
        return -value;
    return value > INT_MAX ? INT_MAX : value;
}

}  // namespace

void UpdateInfo::AddAnswer(std::string_view answer) {
    answer = answer.substr(0, answer.find('\0'));
    // The first token is the answer's code; the lines follow it.
    const std::size_t start = answer.find_first_not_of(" \r\n");
    if (start == std::string_view::npos)
        return;
    // In "101\r\nname=X" this finds the CR, so the rest starts with the LF. That gives one empty
    // line, which matches no key, before "name=X" is read.
    const std::size_t after = answer.find_first_of(" \r\n", start);
    if (after == std::string_view::npos)
        return;
    std::string_view rest = answer.substr(after + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        for (const Key& key : kKeys) {
            if (StartsWithKey(line, key.name)) {
                Add(key.field, std::string(line.substr(key.name.size() + 1)));
                break;
            }
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

void UpdateInfo::Add(UpdateField field, std::string value) {
    // A multimap puts a new value behind those with an equal key, so answer order is kept within a
    // field; LastNumber depends on it.
    values_.emplace(static_cast<std::int32_t>(field), std::move(value));
}

std::string UpdateInfo::First(UpdateField field) const {
    const auto it = values_.find(static_cast<std::int32_t>(field));
    return it == values_.end() ? std::string() : it->second;
}

std::uint16_t UpdateInfo::LastNumber(UpdateField field) const {
    const auto range = values_.equal_range(static_cast<std::int32_t>(field));
    if (range.first == range.second)
        return 0;
    const std::string& last = std::prev(range.second)->second;
    // The mask keeps the low 16 bits of negative numbers too: "65537" gives 1 and "-1" gives
    // 65535.
    return static_cast<std::uint16_t>(DecimalPrefix(last, nullptr) & 0xFFFF);
}

std::size_t UpdateInfo::Count(UpdateField field) const {
    return values_.count(static_cast<std::int32_t>(field));
}

char16_t UpdateInfo::RevisionCharacter() const {
    const std::uint16_t revision = LastNumber(UpdateField::kRevision);
    if (revision == 0)
        return u' ';
    return static_cast<char16_t>(u'a' + revision - 1);
}

std::optional<std::string> UpdateFileName(std::string_view url) {
    // The query and fragment go before the slash is searched, because they may hold slashes
    // themselves: "a/b.zip?x=/c" gives "b.zip", not "c".
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    // Mend: the name comes from the server; only a plain name may become a
    // path in the download folder.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    for (const char c : name) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    return std::string(name);
}

UploadAnswer ParseUploadAnswer(std::string_view answer) {
    answer = answer.substr(0, answer.find('\0'));
    UploadAnswer parsed;
    const std::size_t space = answer.find(' ');
    bool digits = false;
    // Without a space the whole answer is read, and the digits end at the CR or LF: "0\r\n" gives
    // code 0 and an empty message. An answer that starts with a space has an empty code part and
    // so no code.
    const std::int64_t code = DecimalPrefix(answer.substr(0, space), &digits);
    if (!digits)
        return parsed;
    parsed.has_code = true;
    parsed.code = static_cast<std::int32_t>(code);
    if (space != std::string_view::npos) {
        const std::string_view rest = answer.substr(space + 1);
        parsed.message = std::string(rest.substr(0, rest.find_first_of("\r\n")));
    }
    return parsed;
}
