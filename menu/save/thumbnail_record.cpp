/*
 * Builds, checks and takes apart the record that rides between a BMP's headers and its pixels.
 * Writing goes through MakeThumbnailRecord, which fills and seals the 132 bytes, and
 * InsertThumbnailRecord, which splices them in and raises two header fields. ReadThumbnailFile
 * runs the other way: it computes the record's place from the headers, checks it step by step and
 * rebuilds the bare image. The offset it reports is what RetargetThumbnailRecord needs to change
 * the slot in place. CleanThumbnailText is separate and works only on text that has already been
 * read.
 */
#include "menu/save/thumbnail_record.h"

#include <algorithm>
#include <cstring>

#include "base/crc32.h"
#include "base/trans_code.h"
#include "menu/save/save_bytes.h"
#include "menu/save/save_format.h"

using save_bytes::GetU16;
using save_bytes::GetU32;
using save_bytes::PutU32;

namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'X', 'S', 'S'};
constexpr std::size_t kTextAt = 0x14;
constexpr std::size_t kTextBytes = 0x80 - kTextAt;  // 108: 54 UTF-16 units
constexpr std::size_t kCrcAt = 0x80;
constexpr std::size_t kCrcSpan = 128;
constexpr std::size_t kPixelOffsetAt = 10;
constexpr std::size_t kFileSizeAt = 2;

// The span ends right before the CRC field (bytes 128-131), so the sum does not depend on what
// that field holds at the time.
std::uint32_t CrcOf(const std::uint8_t* record) {
    return Crc32Of128(std::span<const std::uint8_t, kCrcSpan>(record, kCrcSpan));
}

std::u16string WideText(const std::uint8_t* field) {
    std::u16string out;
    // Ends at the first zero or after 54 units, so a field with no terminator never runs on into
    // the CRC.
    for (std::size_t i = 0; i < kThumbnailTextUnits; ++i) {
        const char16_t c = static_cast<char16_t>(field[2 * i] | field[2 * i + 1] << 8);
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

// A version-2 text: narrow, converted whole into 53 characters or empty.
std::u16string NarrowText(const std::uint8_t* field, unsigned code_page) {
    const char* text = reinterpret_cast<const char*>(field);
    // The search is bounded by the field: a text without a zero takes all 108 bytes.
    const void* zero = std::memchr(text, 0, kTextBytes);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : kTextBytes;
    if (length == 0)
        return {};
    TRANS_CODE::Source source;
    source.code_page = SaveCodePage(code_page);
    source.text = text;
    source.length = static_cast<std::int32_t>(length);
    std::array<char16_t, kThumbnailTextUnits> wide{};
    const TRANS_CODE::Result r = source.ToWide(wide.data(), static_cast<int>(wide.size()));
    // A result that fills all 54 units is refused along with errors, so an accepted text has 1 to
    // 53.
    if (r.hr < 0 || r.count <= 0 || r.count >= static_cast<int>(wide.size()))
        return {};
    return std::u16string(wide.data(), static_cast<std::size_t>(r.count));
}

}  // namespace

std::array<std::uint8_t, kThumbnailRecordSize> MakeThumbnailRecord(std::uint32_t slot,
                                                                   std::uint32_t flags,
                                                                   std::u16string_view text) {
    // Zeroed first, so the unused end of the text field has fixed bytes, which the CRC covers too.
    std::array<std::uint8_t, kThumbnailRecordSize> r{};
    std::memcpy(r.data(), kMagic, 4);
    PutU32(r.data() + 4, kThumbnailRecordSize);
    PutU32(r.data() + 8, kThumbnailRecordVersion);
    PutU32(r.data() + 12, slot);
    PutU32(r.data() + 16, flags);
    // The cut at 52 leaves the last two of the 54 units zero, so a written text is always
    // terminated.
    const std::size_t units = std::min(text.size(), kThumbnailTextWritten);
    for (std::size_t i = 0; i < units; ++i) {
        r[kTextAt + 2 * i] = static_cast<std::uint8_t>(text[i]);
        r[kTextAt + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    // Must stay the last write: a change to an earlier byte after this makes the record fail with
    // kBadCrc.
    PutU32(r.data() + kCrcAt, CrcOf(r.data()));
    return r;
}

const char* ThumbnailProblemText(ThumbnailProblem problem) {
    switch (problem) {
        case ThumbnailProblem::kNone:
            return "ok";
        case ThumbnailProblem::kTooShort:
            return "the file is too short";
        case ThumbnailProblem::kBadPlace:
            return "the record lies outside the file";
        case ThumbnailProblem::kBadMagic:
            return "no thumbnail record";
        case ThumbnailProblem::kBadVersion:
            return "unknown record version";
        case ThumbnailProblem::kBadCrc:
            return "the record's CRC does not match";
        case ThumbnailProblem::kWrongSlot:
            return "the record belongs to another slot";
    }
    return "unknown";
}

ThumbnailProblem ReadThumbnailFile(std::span<const std::uint8_t> file,
                                   std::optional<std::uint32_t> slot, unsigned code_page,
                                   ThumbnailFile* out) {
    // More than 54 bytes also makes the fixed header reads below, up to byte 29, lie inside the
    // file.
    if (file.size() <= kBmpHeadSize)
        return ThumbnailProblem::kTooShort;
    const std::uint8_t* bytes = file.data();
    // Where the headers and the palette end, as the info header tells.
    const std::uint64_t info_size = GetU32(bytes + 14);
    const std::uint32_t bit_count = GetU16(bytes + 28);
    // Four bytes per palette entry: 8 bits give 4 << 8 = 1024 bytes, 24 bits give none. With a
    // 40-byte info header the record is then at 14 + 40 + 1024 = 1078, or at 54. The sums are
    // 64-bit so that a huge header size cannot wrap round to a small offset.
    const std::uint64_t palette = bit_count <= 8 ? std::uint64_t{4} << bit_count : 0;
    const std::uint64_t record_at = 14 + info_size + palette;
    const std::uint64_t pixel_offset = GetU32(bytes + kPixelOffsetAt);
    // Neither the header sizes nor the pixel offset are trusted: the record
    // must lie inside the file and end where the pixels begin.
    if (record_at + kThumbnailRecordSize > file.size() ||
        pixel_offset != record_at + kThumbnailRecordSize)
        return ThumbnailProblem::kBadPlace;
    const std::uint8_t* record = bytes + record_at;
    if (std::memcmp(record, kMagic, 4) != 0 || GetU32(record + 4) != kThumbnailRecordSize)
        return ThumbnailProblem::kBadMagic;
    const std::uint32_t version = GetU32(record + 8);
    if (version != kThumbnailRecordVersion && version != kThumbnailRecordV2Version)
        return ThumbnailProblem::kBadVersion;
    // Checked before the slot, so kWrongSlot is reported only for a record that is intact.
    if (GetU32(record + kCrcAt) != CrcOf(record))
        return ThumbnailProblem::kBadCrc;
    if (slot && GetU32(record + 12) != *slot)
        return ThumbnailProblem::kWrongSlot;
    // With a null `out` the call is a pure check. On every failure above, `out` keeps its old
    // contents.
    if (!out)
        return ThumbnailProblem::kNone;
    out->record.version = version;
    out->record.slot = GetU32(record + 12);
    out->record.flags = GetU32(record + 16);
    out->record.text = version == kThumbnailRecordVersion ? WideText(record + kTextAt)
                                                          : NarrowText(record + kTextAt, code_page);
    out->record_offset = static_cast<std::size_t>(record_at);
    // Copies what lies before and after the record, so `file` must not be a view of out->bmp
    // itself. A 1000-byte file with its record at 54 gives an 868-byte image, whose pixel offset
    // goes from 186 back to 54.
    out->bmp.assign(bytes, record);
    out->bmp.insert(out->bmp.end(), record + kThumbnailRecordSize, bytes + file.size());
    PutU32(out->bmp.data() + kPixelOffsetAt,
           static_cast<std::uint32_t>(pixel_offset - kThumbnailRecordSize));
    // Files written before the header counted the record hold the bare
    // image's size; either way the image without the record is this long.
    PutU32(out->bmp.data() + kFileSizeAt, static_cast<std::uint32_t>(out->bmp.size()));
    return ThumbnailProblem::kNone;
}

std::optional<std::vector<std::uint8_t>> InsertThumbnailRecord(
    std::span<const std::uint8_t> bmp, std::span<const std::uint8_t, kThumbnailRecordSize> record) {
    if (bmp.size() <= kBmpHeadSize)
        return std::nullopt;
    const std::uint32_t pixel_offset = GetU32(bmp.data() + kPixelOffsetAt);
    // An offset equal to the length is allowed and puts the record at the very end.
    // ReadThumbnailFile finds the record again only if this offset is where the headers and
    // palette end by its own sum.
    if (pixel_offset < kBmpHeadSize || pixel_offset > bmp.size())
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(bmp.size() + kThumbnailRecordSize);
    out.insert(out.end(), bmp.begin(), bmp.begin() + pixel_offset);
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), bmp.begin() + pixel_offset, bmp.end());
    PutU32(out.data() + kPixelOffsetAt, pixel_offset + kThumbnailRecordSize);
    // The file header's size counts the record too, so that readers that
    // trust it (or check it against the file) see the whole file.
    PutU32(out.data() + kFileSizeAt, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Nothing is checked here: `record_offset` must come from a successful ReadThumbnailFile on these
// same bytes. The slot is written first because the CRC covers it.
void RetargetThumbnailRecord(std::span<std::uint8_t> file, std::size_t record_offset,
                             std::uint32_t slot) {
    std::uint8_t* record = file.data() + record_offset;
    PutU32(record + 12, slot);
    PutU32(record + kCrcAt, CrcOf(record));
}

// Three passes, each on the result of the one before: "a{b/c}[d]e" becomes "ab[d]e", then "abe".
// Tags inside a base text are therefore removed too, and line breaks go last, so a tag may span
// one.
std::u16string CleanThumbnailText(std::u16string_view text) {
    // Ruby groups "{base/reading}".
    std::u16string ruby;
    for (std::size_t at = 0;;) {
        const std::size_t open = text.find(u'{', at);
        if (open == std::u16string_view::npos) {
            ruby.append(text.substr(at));
            break;
        }
        ruby.append(text.substr(at, open - at));
        const std::size_t slash = text.find(u'/', open);
        const std::size_t close = text.find(u'}', open);
        // An unclosed group ends the pass: "x{ab" keeps its text and gives "xab", while "x{a/b"
        // gives just "x".
        if (close == std::u16string_view::npos) {
            if (slash == std::u16string_view::npos)
                ruby.append(text.substr(open + 1));
            break;
        }
        if (slash != std::u16string_view::npos)
            ruby.append(text.substr(open + 1, slash - open - 1));
        at = close + 1;
    }
    // Tags "[...]"; an unclosed one drops the rest.
    std::u16string plain;
    for (std::size_t at = 0;;) {
        const std::size_t open = ruby.find(u'[', at);
        if (open == std::u16string::npos) {
            plain.append(ruby, at);
            break;
        }
        plain.append(ruby, at, open - at);
        const std::size_t close = ruby.find(u']', open);
        if (close == std::u16string::npos)
            break;
        at = close + 1;
    }
    std::u16string out;
    for (char16_t c : plain) {
        if (c != u'\r' && c != u'\n')
            out.push_back(c);
    }
    return out;
}
