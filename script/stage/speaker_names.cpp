/*
 * Turns the speaker table file into records, looks them up by name and applies a record's format
 * to a name. The table is read on the first lookup and kept in static storage with at least one
 * record, so a lookup can fall back on record 0. Formats come from the data file and are checked
 * before use: UsableSpeakerFormat passes on only those that take at most the one name, and an
 * empty result makes FormatSpeakerName copy the name unchanged.
 */
#include "script/stage/speaker_names.h"

#include <set>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "platform/format.h"

namespace {

// Byte offsets within a record. A text field is 32 units of 2 bytes, 64 bytes in all, and the last
// field ends at 132 + 4 = 136, the record size.
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kFormatOffset = 64;
constexpr std::size_t kIndentOffset = 128;
constexpr std::size_t kColourOffset = 132;

std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A string field: up to its NUL, at most 32 characters.
std::u16string FieldAt(std::span<const std::uint8_t> b, std::size_t at) {
    std::u16string text;
    for (std::size_t i = 0; i < kSpeakerNameFieldChars; ++i) {
        const char16_t c = static_cast<char16_t>(b[at + 2 * i] | b[at + 2 * i + 1] << 8);
        if (c == u'\0')
            break;
        text.push_back(c);
    }
    return text;
}

void PutField(std::vector<std::uint8_t>& b, std::size_t at, const std::u16string& text) {
    // Stops after 31 characters and writes no terminator: the buffer must arrive zero-filled, and
    // the untouched last unit is the NUL. A 40-character name keeps its characters 0 to 30.
    for (std::size_t i = 0; i < text.size() && i + 1 < kSpeakerNameFieldChars; ++i) {
        b[at + 2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        b[at + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

bool IsNameDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::vector<SpeakerName>& Table() {
    static std::vector<SpeakerName> table;
    return table;
}

bool& Loaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

SpeakerName DefaultSpeakerName() {
    return {u"*", u"%s", 0, 0xFFFFFFFFu};
}

std::vector<SpeakerName> ParseSpeakerNames(std::span<const std::uint8_t> bytes) {
    std::vector<SpeakerName> records;
    // Only whole records count: 300 bytes give 2 records, and the last 28 bytes are ignored.
    const std::size_t count = bytes.size() / kSpeakerNameRecordSize;
    records.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
        const auto record = bytes.subspan(r * kSpeakerNameRecordSize, kSpeakerNameRecordSize);
        SpeakerName n;
        n.name = FieldAt(record, kNameOffset);
        n.format = FieldAt(record, kFormatOffset);
        n.indent = static_cast<std::int32_t>(U32At(record, kIndentOffset));
        n.colour = U32At(record, kColourOffset);
        records.push_back(std::move(n));
    }
    return records;
}

std::vector<std::uint8_t> WriteSpeakerNames(const std::vector<SpeakerName>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kSpeakerNameRecordSize, 0);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::size_t at = r * kSpeakerNameRecordSize;
        PutField(bytes, at + kNameOffset, records[r].name);
        PutField(bytes, at + kFormatOffset, records[r].format);
        PutU32(bytes, at + kIndentOffset, static_cast<std::uint32_t>(records[r].indent));
        PutU32(bytes, at + kColourOffset, records[r].colour);
    }
    return bytes;
}

std::vector<SpeakerName> LoadSpeakerNames() {
    // Data kind 4 ("data\%s"); the name carries its own extension.
    const char16_t* path = CreateFileName(GetReadKindTable(), 4, u"mainName.dat");
    std::vector<SpeakerName> records;
    if (path && *path) {
        const platform::local_buffer bytes = LoadLocalizedFileOwned(path);
        if (bytes)
            records = ParseSpeakerNames(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // Covers an empty path, a file that did not load and one below 136 bytes alike.
    // FindSpeakerName takes the front element without a test and depends on this.
    if (records.empty())
        records.push_back(DefaultSpeakerName());
    return records;
}

// The returned reference points into the static table and is valid until ReloadSpeakerNames
// empties it.
const SpeakerName& FindSpeakerName(const char16_t* name) {
    std::vector<SpeakerName>& table = Table();
    if (!Loaded()) {
        table = LoadSpeakerNames();
        Loaded() = true;
    }
    if (name) {
        const std::u16string_view wanted(name);
        for (std::size_t i = 1; i < table.size(); ++i)
            if (table[i].name == wanted)
                return table[i];
    }
    return table.front();
}

void ReloadSpeakerNames() {
    Table().clear();
    Loaded() = false;
}

// Reads each conversion in printf order: flags, width, precision, size letter, type. "%-10s:
// 100%%" passes, while "%d", "%s%s" and a lone "%" at the end fail. A text without any conversion
// passes too and is then shown in place of the name.
bool IsSpeakerFormatUsable(std::u16string_view f) {
    int strings = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != u'%')
            continue;
        if (++i >= f.size())
            return false;
        if (f[i] == u'%')
            continue;
        while (i < f.size() &&
               (f[i] == u'-' || f[i] == u'+' || f[i] == u' ' || f[i] == u'#' || f[i] == u'0'))
            ++i;
        std::size_t digits = 0;
        // Takes at most five digits; a sixth is left for the final test, which finds no 's' and
        // rejects the format. A '*' fails the same way, since it would ask for a further argument.
        while (i < f.size() && IsNameDigit(f[i]) && digits++ < 5)
            ++i;
        if (i < f.size() && f[i] == u'.') {
            ++i;
            digits = 0;
            while (i < f.size() && IsNameDigit(f[i]) && digits++ < 5)
                ++i;
        }
        if (i < f.size() && (f[i] == u'l' || f[i] == u'w'))
            ++i;
        if (i >= f.size() || f[i] != u's' || ++strings > 1)
            return false;
    }
    return true;
}

std::u16string UsableSpeakerFormat(const SpeakerName& record) {
    if (IsSpeakerFormatUsable(record.format))
        return record.format;
    // A format that asks for anything but the one name would format data it
    // was not given: the name is shown as it is.
    static std::set<std::u16string> logged;
    // insert reports true only for a format not seen before, so repeated lookups log once, and a
    // second speaker with the same format logs nothing.
    if (logged.insert(record.format).second)
        LogPrintfW(u"warning: mainName.dat: the format \"%s\" of \"%s\" is not used",
                   record.format.c_str(), record.name.c_str());
    return {};
}

std::u16string FormatSpeakerName(std::u16string_view format, std::u16string_view name) {
    if (format.empty())
        return std::u16string(name.substr(0, kShownNameCapacity - 1));
    char16_t buffer[kShownNameCapacity];
    // The format must have passed IsSpeakerFormatUsable, because the name is the one argument
    // supplied.
    platform::format_to(buffer, kShownNameCapacity, std::u16string(format).c_str(), name);
    return buffer;
}
