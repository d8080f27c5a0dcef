/*
 * Makes the paths of the save files and converts the save header between its struct and its
 * little-endian bytes. ToBytes and FromBytes share one set of offsets, so version 6 bytes survive
 * a round trip unchanged. ReadSaveHeader is the way in for file data: it checks length and
 * version, then takes version 6 through FromBytes or rebuilds a version 5 header field by field.
 * The setters and that conversion share helpers that start from a zeroed field.
 */
#include "menu/save/save_format.h"

#include <algorithm>
#include <cstring>

#include "base/files/file_kinds.h"
#include "base/lang/language_settings.h"
#include "base/trans_code.h"
#include "menu/save/save_bytes.h"

using save_bytes::GetU32;
using save_bytes::PutU32;

namespace {

// Write kind 1: "save\save%03d" with ".dat" below the save folder.
constexpr std::int32_t kSaveWriteKind = 1;

// Header offsets, version 6.
constexpr std::size_t kProductNameAt = 0x10;
constexpr std::size_t kTitleAt = 0x50;
// The title's 64 UTF-16 units take 128 bytes, so this field starts at 0x50 + 0x80 = 0xD0. The
// label's 32 bytes at 0xF0 then end at 0x110 = 272, the header size.
constexpr std::size_t kScriptNameAt = 0xD0;
constexpr std::size_t kLabelAt = 0xF0;
// Version 5.
constexpr std::size_t kV5TitleAt = 0x50;
// One byte per character here, so the fields after the title sit 64 bytes lower than in version 6,
// and the header ends at 0xB0 + 32 = 208.
constexpr std::size_t kV5TitleBytes = 64;
constexpr std::size_t kV5ScriptNameAt = 0x90;
constexpr std::size_t kV5LabelAt = 0xB0;

// The bytes of a field up to its first NUL or its end.
std::size_t BoundedLength(const char* field, std::size_t size) {
    // The search is bounded by the field size because a field filled to its last byte has no NUL.
    const void* zero = std::memchr(field, 0, size);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size;
}

// Copies `text` into `field` when it fits with its NUL; otherwise the field
// stays empty. The rest is zeroed either way.
template <std::size_t N>
void CopyWhole(std::array<char, N>& field, std::string_view text) {
    field.fill(0);
    if (text.size() < N)
        std::copy(text.begin(), text.end(), field.begin());
}

// Keeps the first N - 1 bytes, so the zero fill leaves a closing NUL: a 70-byte name in a 64-byte
// field keeps 63.
template <std::size_t N>
void CopyCut(std::array<char, N>& field, std::string_view text) {
    field.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

}  // namespace

unsigned SaveCodePage(unsigned code_page) {
    if (code_page != 0)
        return code_page;
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    // Without language information the reader falls back to Windows-1252.
    return info ? info->codepage : 1252;
}

std::u16string SaveFileName(std::int32_t file_number) {
    return CreateWriteFileName(GetWriteKindTable(), kSaveWriteKind, file_number);
}

std::u16string SlotFilePath(std::int32_t file_number, std::u16string_view extension) {
    std::u16string path = SaveFileName(file_number);
    if (path.empty())
        return path;
    const std::size_t folder_end = path.find_last_of(u"\\/");
    const std::size_t dot = path.find_last_of(u'.');
    // The dot must follow the last separator. Otherwise a dot in a folder name would cut the path
    // there when the file name has none.
    if (dot != std::u16string::npos && (folder_end == std::u16string::npos || dot > folder_end))
        path.erase(dot);
    path.append(extension);
    return path;
}

std::array<std::uint8_t, kSaveHeaderSize> SaveHeader::ToBytes() const {
    std::array<std::uint8_t, kSaveHeaderSize> out{};
    PutU32(out.data(), image_length);
    // Writes the version the struct holds. Nothing is validated here, and image_length too is
    // stored as it stands, so BuildSaveImage patches it afterwards.
    PutU32(out.data() + 4, version);
    PutU32(out.data() + 8, marker);
    PutU32(out.data() + 12, product_version);
    std::memcpy(out.data() + kProductNameAt, product_name.data(), product_name.size());
    for (std::size_t i = 0; i < title.size(); ++i) {
        // Low byte first whatever the host's byte order: 0x3042 is stored as 42 30.
        out[kTitleAt + 2 * i] = static_cast<std::uint8_t>(title[i]);
        out[kTitleAt + 2 * i + 1] = static_cast<std::uint8_t>(title[i] >> 8);
    }
    std::memcpy(out.data() + kScriptNameAt, script_name.data(), script_name.size());
    std::memcpy(out.data() + kLabelAt, label.data(), label.size());
    return out;
}

SaveHeader SaveHeader::FromBytes(std::span<const std::uint8_t, kSaveHeaderSize> bytes) {
    SaveHeader h;
    h.image_length = GetU32(bytes.data());
    h.version = GetU32(bytes.data() + 4);
    h.marker = GetU32(bytes.data() + 8);
    h.product_version = GetU32(bytes.data() + 12);
    std::memcpy(h.product_name.data(), bytes.data() + kProductNameAt, h.product_name.size());
    for (std::size_t i = 0; i < h.title.size(); ++i) {
        h.title[i] =
            static_cast<char16_t>(bytes[kTitleAt + 2 * i] | bytes[kTitleAt + 2 * i + 1] << 8);
    }
    std::memcpy(h.script_name.data(), bytes.data() + kScriptNameAt, h.script_name.size());
    std::memcpy(h.label.data(), bytes.data() + kLabelAt, h.label.size());
    return h;
}

std::string_view SaveHeader::ProductName() const {
    return {product_name.data(), BoundedLength(product_name.data(), product_name.size())};
}

std::u16string_view SaveHeader::Title() const {
    const auto end = std::find(title.begin(), title.end(), u'\0');
    return {title.data(), static_cast<std::size_t>(end - title.begin())};
}

std::string_view SaveHeader::ScriptName() const {
    return {script_name.data(), BoundedLength(script_name.data(), script_name.size())};
}

std::string_view SaveHeader::Label() const {
    return {label.data(), BoundedLength(label.data(), label.size())};
}

void SaveHeader::SetProductName(std::string_view name) {
    CopyCut(product_name, name);
}

void SaveHeader::SetTitle(std::u16string_view text) {
    title.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), title.size() - 1), title.begin());
}

void SaveHeader::SetScriptName(std::string_view utf8) {
    // Too long a name becomes empty instead of being cut, since a shortened name could match a
    // different script.
    CopyWhole(script_name, utf8);
}

void SaveHeader::SetLabel(std::string_view text) {
    CopyWhole(label, text);
}

const std::uint8_t* ReadSaveHeader(const std::uint8_t* data, std::size_t length, unsigned code_page,
                                   SaveHeader* out) {
    // Eight bytes cover the image length and the version, which must be known before the size
    // needed can be chosen.
    if (!data || length < 8)
        return nullptr;
    const std::uint32_t version = GetU32(data + 4);
    if (version == kSaveHeaderVersion) {
        if (length < kSaveHeaderSize)
            return nullptr;
        if (out)
            *out = SaveHeader::FromBytes(
                std::span<const std::uint8_t, kSaveHeaderSize>(data, kSaveHeaderSize));
        return data + kSaveHeaderSize;
    }
    if (version != kSaveHeaderV5Version || length < kSaveHeaderV5Size)
        return nullptr;
    if (!out)
        return data + kSaveHeaderV5Size;
    // Converted into a local header, so the caller's header changes only once the conversion is
    // complete.
    SaveHeader h;
    h.image_length = GetU32(data);
    // The struct now claims version 6, but the returned position still skips only the 208 bytes
    // present in the data.
    h.version = kSaveHeaderVersion;
    h.marker = GetU32(data + 8);
    h.product_version = GetU32(data + 12);
    const auto field = [&](std::size_t at, std::size_t size) {
        const char* text = reinterpret_cast<const char*>(data + at);
        return std::string_view(text, BoundedLength(text, size));
    };
    CopyWhole(h.product_name, field(kProductNameAt, SaveHeader::kProductNameBytes));
    CopyWhole(h.script_name, field(kV5ScriptNameAt, SaveHeader::kScriptNameBytes));
    CopyWhole(h.label, field(kV5LabelAt, SaveHeader::kLabelBytes));
    // The title converts whole into 63 characters and a NUL, or not at all.
    const std::string_view ansi_title = field(kV5TitleAt, kV5TitleBytes);
    if (!ansi_title.empty()) {
        TRANS_CODE::Source source;
        source.code_page = SaveCodePage(code_page);
        source.text = ansi_title.data();
        source.length = static_cast<std::int32_t>(ansi_title.size());
        std::array<char16_t, SaveHeader::kTitleUnits> wide{};
        const TRANS_CODE::Result r = source.ToWide(wide.data(), static_cast<int>(wide.size()));
        // A count of 64 would leave no room for the NUL, so 63 is the most accepted. On failure
        // the title keeps its zeroes and the header is still accepted.
        if (r.hr >= 0 && r.count > 0 && r.count < static_cast<int>(wide.size()))
            std::copy_n(wide.begin(), r.count, h.title.begin());
    }
    *out = h;
    return data + kSaveHeaderV5Size;
}
