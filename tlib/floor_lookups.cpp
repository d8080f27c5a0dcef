#include "tlib/floor_lookups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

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

fieldinf_t find_fieldinf(const char* name) {
    if (!name || !*name)
        return *default_fieldinf();
    const std::size_t length = std::strlen(name);
    if (length >= kKeyCapacity)
        return *default_fieldinf();
    char key[kKeyCapacity];
    std::memcpy(key, name, length + 1);
    // The C runtime's upper-casing in its default locale: ASCII letters.
    for (char* c = key; *c; ++c) {
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - ('a' - 'A'));
    }
    const fieldinf_t* found = lower_bound_name(key);
    if (!has_name(found, key))
        return *default_fieldinf();
    fieldinf_t copy = *found;
    if (std::isnan(copy.value()))
        copy.set_value(default_fieldinf()->value());
    return copy;
}

basic_string_t<char> terrain_path(const char* text) {
    if (!text || !*text)
        return {};
    const char* name = find_file_name(text);
    std::string folder;
    if (name != text) {
        folder.assign(text, static_cast<std::size_t>(name - text));
        if (folder.size() > kFolderCapacity - 1)
            folder.resize(kFolderCapacity - 1);
        if (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
    } else {
        folder = text;
    }
    std::string path = folder + '\\' + name;
    if (path.size() > kPathCapacity - 1)
        path.resize(kPathCapacity - 1);
    return basic_string_t<char>(std::string_view(path));
}

}  // namespace tavrin::stratum
