// The .x reader's plain parts: GUIDs, member sizes, template sets and the
// bounded data reader.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/model/x_file.h"
#include "platform/hex_digit.h"

namespace {

// Unlike std::tolower this does not depend on the C locale: bytes above 0x7F come back unchanged,
// so names in an ANSI code page still compare byte for byte.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The brackets are stripped before the blanks, so blanks inside them are accepted, while blanks
// outside leave the brackets in place and fail the length test. *out is written only on success.
bool ParseXGuid(std::string_view text, XGuid* out) {
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // 8-4-4-4-12 hex digits.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        return false;
    std::uint8_t bytes[16];
    std::size_t n = 0;
    // Each pass takes two digits, and the extra step at its end moves i past the second. The
    // groups have even lengths, so a pair neither straddles a dash nor reads past character 35.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const int hi = platform::hex_digit(text[i]);
        const int lo = platform::hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
    }
    XGuid g;
    // The first three fields are numbers with their leading digits most significant:
    // "DC2BED6E-02A4" gives the bytes DC 2B ED 6E 02 A4, so data1 is 0xDC2BED6E and data2 is
    // 0x02A4. The last eight bytes keep their written order.
    g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.data4, bytes + 8, 8);
    *out = g;
    return true;
}

std::string FormatXGuid(const XGuid& g) {
    // 36 characters and the NUL take 37 of these 40 bytes.
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::uint32_t XMemberSize(XMemberType type) {
    switch (type) {
        case XMemberType::kWord:
        case XMemberType::kSword:
            return 2;
        case XMemberType::kDword:
        case XMemberType::kSdword:
        case XMemberType::kFloat:
            return 4;
        case XMemberType::kDouble:
            return 8;
        case XMemberType::kChar:
        case XMemberType::kUchar:
            return 1;
        default:
            return 0;
    }
}

// Names that differ only in case count as different here, and a GUID already in the set does not
// stop the addition.
void XTemplateSet::Add(XTemplate t) {
    if (by_name_.contains(t.name))
        return;
    // This comes before push_back because size() is still the index the template will get and
    // t.name has not been moved away yet.
    by_name_.emplace(t.name, templates_.size());
    templates_.push_back(std::move(t));
}

const XTemplate* XTemplateSet::FindByName(std::string_view name) const {
    const auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : &templates_[it->second];
}

const XTemplate* XTemplateSet::FindByNameNoCase(std::string_view name) const {
    // The four-iterator std::equal compares lengths too, so "Mesh" does not match "MeshNormals".
    const auto same = [name](const std::string& other) {
        return std::equal(name.begin(), name.end(), other.begin(), other.end(),
                          [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    };
    for (const XTemplate& t : templates_) {
        if (same(t.name))
            return &t;
    }
    return nullptr;
}

// Scans in order of addition; if templates share a GUID, the earliest one is returned.
const XTemplate* XTemplateSet::FindByGuid(const XGuid& guid) const {
    for (const XTemplate& t : templates_) {
        if (t.guid == guid)
            return &t;
    }
    return nullptr;
}

// A result from registered_ points into a set the document does not own, so it is valid only while
// that set lives.
const XTemplate* XFileDocument::FindTemplate(std::string_view name) const {
    if (const XTemplate* t = declared_.FindByName(name))
        return t;
    if (const XTemplate* t = registered_ ? registered_->FindByName(name) : nullptr)
        return t;
    // Exporters spell some standard names in another case ("TextureFileName"
    // for TextureFilename); the exact spelling above always wins.
    if (const XTemplate* t = declared_.FindByNameNoCase(name))
        return t;
    return registered_ ? registered_->FindByNameNoCase(name) : nullptr;
}

// at_ stays at or below size_, so the subtraction cannot wrap. With 3 bytes left this fails
// without touching *out or at_, and a later Byte fails too although it would fit.
bool XDataReader::Dword(std::uint32_t* out) {
    if (!ok_ || size_ - at_ < 4)
        return ok_ = false;
    // Packed data gives no alignment, hence memcpy; the value is right only on a little-endian
    // host.
    std::memcpy(out, data_ + at_, 4);
    at_ += 4;
    return true;
}

bool XDataReader::Word(std::uint16_t* out) {
    if (!ok_ || size_ - at_ < 2)
        return ok_ = false;
    std::memcpy(out, data_ + at_, 2);
    at_ += 2;
    return true;
}

bool XDataReader::Byte(std::uint8_t* out) {
    if (!ok_ || size_ - at_ < 1)
        return ok_ = false;
    *out = data_[at_++];
    return true;
}

bool XDataReader::Float(float* out) {
    if (!ok_ || size_ - at_ < 4)
        return ok_ = false;
    std::memcpy(out, data_ + at_, 4);
    at_ += 4;
    return true;
}

bool XDataReader::String(std::string* out) {
    // The end test comes first so that memchr is not handed the pointer of an empty buffer.
    if (!ok_ || at_ >= size_)
        return ok_ = false;
    const void* nul = std::memchr(data_ + at_, 0, size_ - at_);
    if (!nul)
        return ok_ = false;
    const std::size_t n = static_cast<const std::uint8_t*>(nul) - (data_ + at_);
    out->assign(reinterpret_cast<const char*>(data_ + at_), n);
    // Steps over the NUL as well: "arm" has n = 3 and moves at_ by 4, and an empty string moves it
    // by 1.
    at_ += n + 1;
    return true;
}

bool XDataReader::Skip(std::size_t bytes) {
    // Comparing with what remains, instead of adding to at_, keeps a huge count from wrapping
    // around.
    if (!ok_ || size_ - at_ < bytes)
        return ok_ = false;
    at_ += bytes;
    return true;
}
