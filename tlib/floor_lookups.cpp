#include "tlib/floor_lookups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/lead_byte.h"

namespace tavrin::stratum {

constinit field_table_t field_table(u"btField");

namespace {

// Longest key find_fieldinf looks up (its buffer holds 256 bytes).
constexpr std::size_t kKeyCapacity = 256;
// Longest folder part of terrain_path (a path buffer of 260 bytes).
constexpr std::size_t kFolderCapacity = 260;
// Longest result of terrain_path.
constexpr std::size_t kPathCapacity = 32768;

char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

struct remembered_default_t {
    bool found = false;
    fieldinf_t record{};
};

remembered_default_t& remembered_default() {
    static remembered_default_t remembered;
    return remembered;
}

const fieldinf_t& zero_fieldinf() {
    static const fieldinf_t zeros{};
    return zeros;
}

// The first record whose name does not compare below `key`.
const fieldinf_t* lower_bound_name(const char* key) {
    field_table.ensure_loaded();
    return std::lower_bound(
        field_table.begin(), field_table.end(), key, [](const fieldinf_t& record, const char* k) {
            return std::string_view(record.name(), record.name_length()) < std::string_view(k);
        });
}

bool has_name(const fieldinf_t* record, const char* key) {
    return record && record != field_table.end() &&
           std::string_view(record->name(), record->name_length()) == std::string_view(key);
}

// Where the file name of `text` begins: after the last separator ('\\', '/'
// or ':') that is followed by something other than a separator. Trail bytes
// of double-byte characters are never separators.
const char* find_file_name(const char* text) {
    const unsigned cp = platform::ansi_code_page();
    const char* name = text;
    for (const char* p = text; *p;) {
        const char* next = platform::char_next(cp, p);
        if ((*p == '\\' || *p == '/' || *p == ':') && *next && *next != '\\' && *next != '/')
            name = next;
        p = next;
    }
    return name;
}

}  // namespace

std::size_t fieldinf_t::name_length() const noexcept {
    return fld::bounded_text_length(bytes + kNameOffset, kNameBytes);
}

double fieldinf_t::value() const noexcept {
    double v;
    std::memcpy(&v, bytes + kValueOffset, sizeof(v));
    return v;
}

void fieldinf_t::set_value(double v) noexcept {
    std::memcpy(bytes + kValueOffset, &v, sizeof(v));
}

void fieldinf_t::presort_t::operator()(fieldinf_t* first, fieldinf_t* last) const noexcept {
    for (fieldinf_t* record = first; record != last; ++record) {
        unsigned char* name = record->bytes + kNameOffset;
        if (record->terrain() == kColonTerrain) {
            name[0] = ':';
            name[1] = 0;
            continue;
        }
        const std::size_t length = record->name_length();
        for (std::size_t i = 0; i < length; ++i)
            name[i] = static_cast<unsigned char>(upper_ascii(static_cast<char>(name[i])));
    }
}

bool fieldinf_t::fld_less::operator()(const fieldinf_t& a, const fieldinf_t& b) const noexcept {
    return std::string_view(a.name(), a.name_length()) <
           std::string_view(b.name(), b.name_length());
}

const fieldinf_t* default_fieldinf() {
    remembered_default_t& remembered = remembered_default();
    if (remembered.found)
        return &remembered.record;
    const fieldinf_t* candidate = lower_bound_name("");
    if (has_name(candidate, "")) {
        // A copy, so that reloading the table cannot leave it dangling.
        remembered.record = *candidate;
        remembered.found = true;
        return &remembered.record;
    }
    return &zero_fieldinf();
}

void forget_default_fieldinf() {
    remembered_default().found = false;
}

namespace {

// Which bytes of a found record take the default record's when unset.
enum class unset_rule_t { value_at_20, pair_at_32 };

fieldinf_t find_by_name(const char* name, unset_rule_t rule) {
    if (!name || !*name)
        return *default_fieldinf();
    const std::size_t length = std::strlen(name);
    if (length >= kKeyCapacity)
        return *default_fieldinf();
    char key[kKeyCapacity];
    std::memcpy(key, name, length + 1);
    // The C runtime's upper-casing in its default locale: ASCII letters.
    for (char* c = key; *c; ++c)
        *c = upper_ascii(*c);
    const fieldinf_t* found = lower_bound_name(key);
    if (!has_name(found, key))
        return *default_fieldinf();
    fieldinf_t copy = *found;
    const fieldinf_t* fallback = default_fieldinf();
    if (rule == unset_rule_t::value_at_20) {
        if (std::isnan(copy.value()))
            copy.set_value(fallback->value());
    } else if (std::isnan(copy.pair(0)) || std::isnan(copy.pair(1))) {
        std::memcpy(copy.bytes + fieldinf_t::kPairOffset, fallback->bytes + fieldinf_t::kPairOffset,
                    8);
    }
    return copy;
}

}  // namespace

fieldinf_t find_fieldinf(const char* name) {
    return find_by_name(name, unset_rule_t::value_at_20);
}

fieldinf_t find_field_row(const char* name) {
    return find_by_name(name, unset_rule_t::pair_at_32);
}

split_path_t split_path(std::string_view path) {
    // The separators are found on a terminated copy (double-byte aware).
    const std::string text(path.substr(0, path.find('\0')));
    const char* name = find_file_name(text.c_str());
    split_path_t split;
    split.name = name;
    bool cut = false;
    if (name != text.c_str()) {
        split.folder.assign(text.c_str(), static_cast<std::size_t>(name - text.c_str()));
        if (split.folder.size() > kFolderCapacity - 1) {
            split.folder.resize(kFolderCapacity - 1);
            cut = true;
        }
        if (!split.folder.empty() && split.folder.back() == '\\')
            split.folder.pop_back();
    } else {
        split.folder = text;
    }
    split.joined = split.folder + '\\' + split.name;
    if (split.joined.size() > kPathCapacity - 1) {
        split.joined.resize(kPathCapacity - 1);
        cut = true;
    }
    // Kept from the stored form's fixed buffers: a longer path is cut, not
    // refused, and the cut is said once.
    if (cut)
        LogPrintf("error: split_path: the path is too long (%u bytes) and was cut.",
                  static_cast<std::uint32_t>(text.size()));
    return split;
}

basic_string_t<char> terrain_path(const char* text) {
    if (!text || !*text)
        return {};
    return basic_string_t<char>(std::string_view(split_path(text).joined));
}

}  // namespace tavrin::stratum
